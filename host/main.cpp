// The stand-in host: plays the ERP that loads the module. It opens (or
// creates) the database file, or connects to the database server, prepares
// its session, leaves the hand-over rows for the module, loads the module
// library and calls its entry points.
#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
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
    // Installed, beside it, or in the build tree.
    for (const QString &candidate : {dir + QStringLiteral("/" CAMBIO_MODULE_FROM_BIN "/libcambio_module.so"),
                                     dir + QStringLiteral("/libcambio_module.so"),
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
    bool userGiven = false;   // --user on the command line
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

// Refuses with the option and the value named; exit code 2.
bool Refuse(int &exitCode, const QString &message)
{
    Print(stderr, message + QStringLiteral(" Veja --help."));
    exitCode = 2;
    return false;
}

bool ParseOptions(const QStringList &arguments, Options &o, int &exitCode)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Host de teste do módulo de câmbio: abre o banco de dados, "
                                                    "entrega a sessão e abre a tela de contratos de câmbio."));
    // --help and --help-all alike: the host has no options beyond its own.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all")},
                                  QStringLiteral("Mostra estas opções e termina."));
    const QCommandLineOption database({QStringLiteral("d"), QStringLiteral("database")},
                                      QStringLiteral("Arquivo do banco de dados, criado com dados de demonstração quando "
                                                     "não existe ou está vazio (padrão %1); ou um banco PostgreSQL, por URI "
                                                     "(postgresql://usuario@servidor/banco) ou serviço (service=nome), com o "
                                                     "esquema criado por hostdb_tool create. A senha vem de ~/.pgpass, do "
                                                     "arquivo de serviço ou de PGPASSWORD, nunca da linha de comando.")
                                          .arg(DefaultDatabase()),
                                      QStringLiteral("banco"), DefaultDatabase());
    const QCommandLineOption company({QStringLiteral("c"), QStringLiteral("company")},
                                     QStringLiteral("Empresa da sessão, uma das cadastradas (padrão 1)."), QStringLiteral("código"),
                                     QStringLiteral("1"));
    const QCommandLineOption user({QStringLiteral("u"), QStringLiteral("user")},
                                  QStringLiteral("Usuário do banco de dados (padrão TOLVA; num servidor, o usuário com que "
                                                 "a conexão entra)."),
                                  QStringLiteral("nome"), QStringLiteral("TOLVA"));
    const QCommandLineOption language({QStringLiteral("l"), QStringLiteral("language")},
                                      QStringLiteral("Idioma: 1 português, 2 espanhol, 3 inglês (padrão 1)."),
                                      QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption modeless(QStringLiteral("modeless"), QStringLiteral("Abre a tela de contratos sem ser modal."));
    const QCommandLineOption module(QStringLiteral("module"), QStringLiteral("Biblioteca do módulo a carregar."),
                                    QStringLiteral("arquivo"), DefaultModule());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Mostra a versão e termina."));
    parser.addOptions({help, version, database, company, user, language, modeless, module});
    if (!parser.parse(arguments))
        return Refuse(exitCode, parser.errorText());
    if (parser.isSet(help)) {
        // No application object yet: the usage line gets the program's name here.
        Print(stdout, parser.helpText().replace(QLatin1String("<executable_name>"),
                                                QFileInfo(arguments.value(0, QStringLiteral("cambio_host"))).fileName()));
        exitCode = 0;
        return false;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("cambio_host %1").arg(QStringLiteral(CAMBIO_VERSION)));
        exitCode = 0;
        return false;
    }
    if (!parser.positionalArguments().isEmpty())
        return Refuse(exitCode, QStringLiteral("Argumento não reconhecido: \"%1\".").arg(parser.positionalArguments().first()));
    bool okCompany = false, okLanguage = false;
    o.database = parser.value(database);
    o.module = parser.value(module);
    o.user = parser.value(user).trimmed().toUpper();
    o.company = parser.value(company).trimmed().toInt(&okCompany);
    o.language = parser.value(language).trimmed().toInt(&okLanguage);
    o.modeless = parser.isSet(modeless);
    o.userGiven = parser.isSet(user);
    if (!okCompany || o.company <= 0)
        return Refuse(exitCode, QStringLiteral("Empresa inválida em --company: \"%1\".").arg(parser.value(company)));
    if (!okLanguage || o.language < 1 || o.language > 3)
        return Refuse(exitCode, QStringLiteral("Idioma desconhecido em --language: \"%1\" (1 português, 2 espanhol, 3 inglês).")
                                    .arg(parser.value(language)));
    if (o.user.isEmpty())
        return Refuse(exitCode, QStringLiteral("Usuário vazio em --user."));
    if (o.database.trimmed().isEmpty())
        return Refuse(exitCode, QStringLiteral("Arquivo vazio em --database."));
    return true;
}

// Why the database cannot be used as given, or empty. A missing or empty
// file is made anew; the folder must take the database's own files (the
// journal and the sequences) beside it.
QString DatabaseProblem(const QString &path, bool &create)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    create = !file.exists() || (file.isFile() && file.size() == 0);
    if (file.isDir())
        return QStringLiteral("O banco de dados \"%1\" é uma pasta, não um arquivo.").arg(path);
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("O banco de dados \"%1\" não pode ser criado: \"%2\" é um arquivo, não uma pasta.")
            .arg(path, folder.filePath());
    if (!create && !(file.isReadable() && file.isWritable()))
        return QStringLiteral("Sem permissão de leitura e gravação no banco de dados \"%1\".").arg(path);
    if (folder.exists() && !folder.isWritable())
        return QStringLiteral("Sem permissão de gravação na pasta \"%1\" do banco de dados.").arg(folder.filePath());
    if (!create) {
        const hostdb::CheckResult check = hostdb::CheckDatabaseFile(path);
        if (!check.ok)
            return QStringLiteral("O banco de dados \"%1\" não passou na verificação e não será aberto:\n  %2")
                .arg(path, check.problems.join(QLatin1String("\n  ")));
    }
    return QString();
}

// Room for a new database: an empty file at its name goes, its folder is made.
QString MakeRoom(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists() && !QFile::remove(path))
        return QStringLiteral("Sem permissão para substituir o arquivo vazio \"%1\".").arg(path);
    if (!hostdb::MakePrivateFolder(file.absolutePath()))
        return QStringLiteral("Sem permissão para criar a pasta \"%1\" do banco de dados.").arg(file.absolutePath());
    return QString();
}

const char kEmpresaSelect[] = "SELECT COUNT(*) FROM \"TOLVA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = ?1";

QString UnknownCompany(int company)
{
    return QStringLiteral("Empresa desconhecida em --company: \"%1\". Veja --help.").arg(company);
}

// A new database holds the demo companies: one of them must be asked for
// before the file is made.
bool DemoHasCompany(int company)
{
    const auto demo = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), true);
    return demo->SelectValue(QString::fromLatin1(kEmpresaSelect), {company}).toLongLong() > 0;
}

// Connects to the server database and checks it before anything is
// written: the module's schema complete, the company known, the login a
// user of the module. Gives the problem for the user, or empty.
QString OpenServer(Options &o, std::unique_ptr<db::Connection> &connection)
{
    static const QRegularExpression code(QStringLiteral("^ORA-\\d+: "));
    try {
        // Its message names the database and what failed, never a password.
        connection = db::Connection::Open(o.database, o.user);
        // The server knows who logged in: the session is that user's, and a
        // --user that names someone else would lend the clerk another's rights.
        const QString role = hostdb::ServerValue(*connection, QStringLiteral("SELECT session_user::text")).toString();
        // Matched as the server authenticated it: "Clerk" is a role of its
        // own, not the clerk's login in other letters.
        if (const QString problem = hostdb::LoginProblem(role, o.database); !problem.isEmpty())
            return problem;
        const QString login = hostdb::ModuleUserOfLogin(role);
        if (login != o.user) {
            if (o.userGiven)
                return QStringLiteral("Usuário \"%1\" em --user não é o da conexão ao banco de dados %2 (\"%3\"): num servidor, "
                                      "o usuário vem da conexão (user= ou o URI). Veja --help.")
                    .arg(o.user, o.database, login);
            o.user = login;
            connection = db::Connection::Open(o.database, o.user);
        }
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()).remove(code);
    }
    try {
        const QStringList missing = hostdb::ServerSchemaProblems(*connection);
        if (!missing.isEmpty()) {
            const int shown = 8;
            QString list = QStringList(missing.mid(0, shown)).join(QLatin1String(", "));
            if (missing.size() > shown)
                list += QStringLiteral(" e mais %1").arg(missing.size() - shown);
            return QStringLiteral("O banco de dados %1 não contém o esquema do módulo de câmbio (falta: %2). "
                                  "Crie-o num banco vazio com: hostdb_tool create \"%1\" --demo")
                .arg(o.database, list);
        }
        if (connection->SelectValue(QString::fromLatin1(kEmpresaSelect), {o.company}).toLongLong() == 0)
            return UnknownCompany(o.company);
        // A login the module does not know would open on empty screens.
        return hostdb::ModuleUserProblem(*connection, o.user, o.company, o.database);
    } catch (const std::exception &e) {
        return QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(o.database, QString::fromUtf8(e.what()).remove(code));
    }
}

// The screens need a display. Qt, finding none, stops the process with its
// platform error and a core dump; the host says instead how to run it. A
// platform given by name that needs no display (offscreen, vnc, ...) is
// left to Qt.
bool HasDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariable("DISPLAY").isEmpty();
    const bool wayland = !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
    if (platform.trimmed().isEmpty())
        return x11 || wayland;
    for (QString candidate : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        candidate = candidate.section(QLatin1Char(':'), 0, 0).trimmed();
        if (candidate == QLatin1String("xcb") ? x11 : candidate.startsWith(QLatin1String("wayland")) ? wayland : true)
            return true;
    }
    return false;
}

const char kSemTela[] =
    "Não há tela para abrir o módulo: nem DISPLAY nem WAYLAND_DISPLAY estão definidos.\n"
    "Rode o programa numa sessão gráfica (ou com ssh -X). Para experimentar sem tela, as telas abrem\n"
    "fora da vista com:\n"
    "  QT_QPA_PLATFORM=offscreen %1 [opções]\n"
    "(nada aparece; termine com Ctrl+C). Veja --help.";

} // namespace

int main(int argc, char **argv)
{
    // Options first: --help needs no display.
    QCoreApplication::setApplicationName(QStringLiteral("cambio"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tolva"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CAMBIO_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Options o;
    int exitCode = 0;
    if (!ParseOptions(arguments, o, exitCode))
        return exitCode;
    if (!HasDisplay()) {
        Print(stderr, QString::fromUtf8(kSemTela).arg(QFileInfo(arguments.value(0)).fileName()));
        return 2;
    }
    // The ERP's application object exists before the module is loaded.
    QApplication app(argc, argv);

    hostdb::Install();
    std::unique_ptr<db::Connection> connection;
    const bool server = db::Connection::IsServerLocation(o.database);
    if (server) {
        const QString problem = OpenServer(o, connection);
        if (!problem.isEmpty()) {
            Print(stderr, problem);
            return 2;
        }
    }
    try {
        if (server) {
            PrepareSession(*connection, o);
        } else {
            bool create = false;
            const QString problem = DatabaseProblem(o.database, create);
            if (!problem.isEmpty()) {
                Print(stderr, problem);
                return 1;
            }
            if (create) {
                if (!DemoHasCompany(o.company)) {
                    Print(stderr, UnknownCompany(o.company));
                    return 2;
                }
                const QString room = MakeRoom(o.database);
                if (!room.isEmpty()) {
                    Print(stderr, room);
                    return 1;
                }
                hostdb::CreateDatabaseFile(o.database, true);
                Print(stdout, QStringLiteral("Banco de dados %1 criado com dados de demonstração.").arg(o.database));
            }
            connection = db::Connection::Open(o.database, o.user);
            if (connection->SelectValue(QString::fromLatin1(kEmpresaSelect), {o.company}).toLongLong() == 0) {
                Print(stderr, UnknownCompany(o.company));
                return 2;
            }
            // A login the module does not know would open on empty screens.
            const QString stranger = hostdb::ModuleUserProblem(*connection, o.user, o.company, o.database);
            if (!stranger.isEmpty()) {
                Print(stderr, stranger);
                return 2;
            }
            hostdb::AlignSequences(*connection);
            PrepareSession(*connection, o);
        }
    } catch (const std::exception &e) {
        Print(stderr, QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(o.database, QString::fromUtf8(e.what())));
        return 1;
    }

    void *library = dlopen(QFile::encodeName(o.module).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        Print(stderr, QStringLiteral("Não foi possível carregar o módulo: %1").arg(QString::fromLocal8Bit(dlerror())));
        return 1;
    }
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(library, "DBSync"));
    auto exContrato = reinterpret_cast<ExContratoFn>(dlsym(library, "Ex_F_ContratoCambio"));
    auto libExit = reinterpret_cast<LibExitFn>(dlsym(library, "LibExit"));
    if (!dbSync || !exContrato || !libExit) {
        Print(stderr, QStringLiteral("O módulo %1 não tem os seus pontos de entrada.").arg(o.module));
        dlclose(library);
        return 1;
    }

    int result = dbSync(nullptr, connection.get(), nullptr);
    if (result == 0) {
        result = exContrato(nullptr, !o.modeless);
        if (result == kTelaNaoConstruida)
            Print(stderr, QStringLiteral("A tela de contratos de câmbio ainda não foi construída."));
        else if (result == 0 && o.modeless)
            result = RunUntilNoWindowShows(app);
    }
    libExit();
    dlclose(library);
    connection.reset();
    return result;
}
