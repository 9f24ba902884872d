// Creates a host database file (optionally with the demo data) or checks an
// existing one.
#include "hostdb/HostDb.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

int Usage()
{
    std::fprintf(stderr, "uso: hostdb_tool create <arquivo> [--demo]\n"
                         "     hostdb_tool check <arquivo>\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return Usage();
    const QString command = args.at(0);
    const QString path = args.at(1);
    try {
        if (command == QLatin1String("create") && args.size() <= 3) {
            const bool demo = args.size() == 3 && args.at(2) == QLatin1String("--demo");
            if (args.size() == 3 && !demo)
                return Usage();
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
