// Creates a host database file or an empty server database's schema
// (optionally with the demo data), checks an existing file, or writes the
// server's creation script.
#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <cstdio>

namespace {

int Usage()
{
    std::fprintf(stderr, "uso: hostdb_tool create <arquivo | postgresql://...> [--demo]\n"
                         "     hostdb_tool check <arquivo>\n"
                         "     hostdb_tool script-servidor [--demo]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The server's creation script on standard output, for a DBA who
    // creates the schemas himself.
    if (!args.isEmpty() && args.at(0) == QLatin1String("script-servidor") && args.size() <= 2) {
        const bool demo = args.size() == 2 && args.at(1) == QLatin1String("--demo");
        if (args.size() == 2 && !demo)
            return Usage();
        try {
            hostdb::Install();
            std::fputs(hostdb::ServerCreationScript(demo, QDate::currentDate()).toUtf8().constData(), stdout);
            return 0;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (args.size() < 2)
        return Usage();
    const QString command = args.at(0);
    const QString path = args.at(1);
    try {
        if (command == QLatin1String("create") && args.size() <= 3) {
            const bool demo = args.size() == 3 && args.at(2) == QLatin1String("--demo");
            if (args.size() == 3 && !demo)
                return Usage();
            if (db::Connection::IsServerLocation(path)) {
                hostdb::CreateServerDatabase(path, demo);
                std::printf("%s\n", qPrintable(QStringLiteral("Esquema criado no servidor.")));
                return 0;
            }
            hostdb::CreateDatabaseFile(path, demo);
            std::printf("%s\n", qPrintable(QStringLiteral("Banco criado: %1").arg(path)));
            return 0;
        }
        if (command == QLatin1String("check") && args.size() == 2) {
            const hostdb::CheckResult result = hostdb::CheckDatabaseFile(path);
            for (const QString &problem : result.problems)
                std::printf("%s\n", qPrintable(problem));
            if (result.ok)
                std::printf("ok\n");
            return result.ok ? 0 : 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return Usage();
}
