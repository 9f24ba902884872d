// The stand-in host: plays the ERP that loads the module. It opens (or
// creates) the database file, prepares its session, leaves the hand-over
// rows for the module, loads the module library and calls its entry points.
#include "hostdb/HostDb.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <dlfcn.h>

namespace {

using DBSyncFn = int (*)(void *, void *, void *);
using ExContratoFn = int (*)(void *, bool);
using LibExitFn = void (*)();

// The module's result for "no contracts screen registered".
constexpr int kTelaNaoConstruida = 2;

void Print(FILE *to, const QString &line)
{
    std::fprintf(to, "%s\n", line.toLocal8Bit().constData());
    std::fflush(to);
}

QString DefaultDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/cambio.db");
}

QString DefaultModule()
{
    const QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    for (const QString &candidate : {dir + QStringLiteral("/libcambio_module.so"),
                                     dir + QStringLiteral("/../frame/libcambio_module.so")})
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    return dir + QStringLiteral("/libcambio_module.so");
}

struct Options {
    QString database, module, user;
    int company = 1;
    int language = 1;
    bool modeless = false;
};

// The session as the ERP leaves it for the module: NLS settings and the
// company set on the connection, then the hand-over rows.
void PrepareSession(db::Connection &connection, const Options &o)
{
    db::TDatabase host(QStringLiteral("Host_Session"));
    host.SetHandle(&connection);
    auto run = [&](const QString &sql, const QVariantMap &binds = {}) {
        db::TQuery q;
        q.Database = &host;
        q.SQL().Add(sql);
        for (auto it = binds.begin(); it != binds.end(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
        q.ExecSQL();
    };
    run(QStringLiteral("BEGIN TOLVA.SET_NLS_PARAMETERS; END;"));
    run(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("empresa"), double(o.company)}});
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("SERVER NAME"), o.database},
        {QStringLiteral("USER NAME"), o.user},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(o.company)},
        {QStringLiteral("LANGUAGE"), QString::number(o.language)},
    };
    int order = 0;
    for (const auto &row : rows)
        run(QStringLiteral("insert into tolva.tolva_session (name, c_value, n_value) values (:name, :c_value, :n_value)"),
            {{QStringLiteral("name"), QStringLiteral("*BDE*") + row.first},
             {QStringLiteral("c_value"), row.second},
             {QStringLiteral("n_value"), ++order}});
    host.SetHandle(nullptr);
}

bool AnyWindowShows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// The module's screens hide when they close; the session ends when none shows.
int RunUntilNoWindowShows(QApplication &app)
{
    if (!AnyWindowShows())
        return 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&app] {
        if (!AnyWindowShows())
            app.quit();
    });
    watch.start(250);
    return app.exec();
}

bool ParseOptions(const QStringList &arguments, Options &o, int &exitCode)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in host of the foreign-exchange module: opens the database, "
                                                    "hands the session over and opens the contracts screen."));
    parser.addHelpOption();
    const QCommandLineOption database({QStringLiteral("d"), QStringLiteral("database")},
                                      QStringLiteral("Database file; created with demo data when missing (default %1).")
                                          .arg(DefaultDatabase()),
                                      QStringLiteral("file"), DefaultDatabase());
    const QCommandLineOption company({QStringLiteral("c"), QStringLiteral("company")},
                                     QStringLiteral("Session company (default 1)."), QStringLiteral("code"), QStringLiteral("1"));
    const QCommandLineOption user({QStringLiteral("u"), QStringLiteral("user")},
                                  QStringLiteral("Database user (default TOLVA)."), QStringLiteral("name"), QStringLiteral("TOLVA"));
    const QCommandLineOption language({QStringLiteral("l"), QStringLiteral("language")},
                                      QStringLiteral("Interface language: 1 Portuguese, 2 Spanish, 3 English (default 1)."),
                                      QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption modeless(QStringLiteral("modeless"), QStringLiteral("Open the contracts screen modeless."));
    const QCommandLineOption module(QStringLiteral("module"), QStringLiteral("Module library to load."),
                                    QStringLiteral("file"), DefaultModule());
    parser.addOptions({database, company, user, language, modeless, module});
    if (!parser.parse(arguments)) {
        Print(stderr, parser.errorText());
        exitCode = 2;
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        Print(stdout, parser.helpText());
        exitCode = 0;
        return false;
    }
    bool ok1 = false, ok2 = false;
    o.database = parser.value(database);
    o.module = parser.value(module);
    o.user = parser.value(user).trimmed().toUpper();
    o.company = parser.value(company).toInt(&ok1);
    o.language = parser.value(language).toInt(&ok2);
    o.modeless = parser.isSet(modeless);
    if (!ok1 || !ok2 || o.user.isEmpty()) {
        Print(stderr, QStringLiteral("Invalid option value; see --help."));
        exitCode = 2;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Options first: --help needs no display.
    QCoreApplication::setApplicationName(QStringLiteral("cambio"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tolva"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Options o;
    int exitCode = 0;
    if (!ParseOptions(arguments, o, exitCode))
        return exitCode;
    // The ERP's application object exists before the module is loaded.
    QApplication app(argc, argv);

    hostdb::Install();
    std::unique_ptr<db::Connection> connection;
    try {
        if (!QFileInfo::exists(o.database)) {
            QDir().mkpath(QFileInfo(o.database).absolutePath());
            hostdb::CreateDatabaseFile(o.database, true);
            Print(stdout, QStringLiteral("Created the database %1 with demo data.").arg(o.database));
        } else {
            const hostdb::CheckResult check = hostdb::CheckDatabaseFile(o.database);
            for (const QString &problem : check.problems)
                Print(stderr, QStringLiteral("Database %1: %2").arg(o.database, problem));
        }
        connection = db::Connection::Open(o.database, o.user);
        PrepareSession(*connection, o);
    } catch (const std::exception &e) {
        Print(stderr, QStringLiteral("Cannot open the database %1: %2").arg(o.database, QString::fromUtf8(e.what())));
        return 1;
    }

    void *library = dlopen(QFile::encodeName(o.module).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        Print(stderr, QStringLiteral("Cannot load the module: %1").arg(QString::fromLocal8Bit(dlerror())));
        return 1;
    }
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(library, "DBSync"));
    auto exContrato = reinterpret_cast<ExContratoFn>(dlsym(library, "Ex_F_ContratoCambio"));
    auto libExit = reinterpret_cast<LibExitFn>(dlsym(library, "LibExit"));
    if (!dbSync || !exContrato || !libExit) {
        Print(stderr, QStringLiteral("The module %1 lacks its entry points.").arg(o.module));
        dlclose(library);
        return 1;
    }

    int result = dbSync(nullptr, connection.get(), nullptr);
    if (result == 0) {
        result = exContrato(nullptr, !o.modeless);
        if (result == kTelaNaoConstruida)
            Print(stderr, QStringLiteral("The contracts screen is not built yet."));
        else if (result == 0 && o.modeless)
            result = RunUntilNoWindowShows(app);
    }
    libExit();
    dlclose(library);
    connection.reset();
    return result;
}
