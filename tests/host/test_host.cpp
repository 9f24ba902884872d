// The stand-in host against a temporary database file, with the module
// library and with a module carrying a test contracts screen.
#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "support/ArquivoSqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// What one run of a program left behind. The code stays -1 when the process crashed or did not
// finish in time, so it equals none of the exit codes 0, 1 and 2 that the tests expect. A test
// that asks only for a code other than 0 has to check the message as well.
struct Execucao {
    int code = -1;
    QString out, err;
};

// The temporary folder and the data folders of the host are the test's own.
Execucao Host(const QStringList &arguments, const QTemporaryDir *home = nullptr,
              const std::function<void(QProcessEnvironment &)> &ambiente = {}, const QString &programa = QStringLiteral(CAMBIO_HOST))
{
    // Runs any program to its end, not the host alone: tests pass hostdb_tool, bash or psql as
    // `programa` and get the same time limit and the same decoding of what was printed.
    QProcess p;
    // A copy of the tester's own environment, changed for the child alone. Whatever is set there
    // and not replaced here reaches the child, which is why the tests that depend on the
    // PostgreSQL variables set or remove them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set before `ambiente` runs, so that a test about displays can remove or replace the
    // platform. In the other order the runs without a display would get the offscreen platform
    // back.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (ambiente)
        ambiente(env);
    // Applied after `ambiente`, so the folders of `home` win over whatever a test put in these
    // variables. Without a `home` the child keeps the temporary and data folders of the tester's
    // environment.
    if (home) {
        for (const char *folder : {"tmp", "runtime", "data"})
            QDir().mkpath(home->filePath(QLatin1String(folder)));
        // The XDG rules ask for a runtime folder that its owner alone can enter, and Qt warns on
        // standard error about other permissions. Such a warning would upset the tests that
        // compare or count the lines of that output.
        QFile::setPermissions(home->filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("TMPDIR"), home->filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home->filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home->filePath(QStringLiteral("data")));
    }
    p.setProcessEnvironment(env);
    p.start(programa, arguments);
    Execucao r;
    // A false result covers a program that could not be started as well as one that ran past 30
    // seconds; both come back as code -1 with "timed out".
    if (!p.waitForFinished(30000)) {
        // The second wait lets the killed process end before `p` is destroyed, since a QProcess
        // must not go away while its child is running.
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1 instead of
    // passing on a stray number.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

// Covers creation and reopening with one file. The first run makes the database and takes user,
// company and language from the command line; the second leaves them out, so its expected line
// also fixes the defaults: user TOLVA, language 1, company 1.
TEST(Host, OpensTheContractsScreenOfTheModuleOnANewDatabase)
{
    QTemporaryDir dir;
    // The folder `sub` does not exist yet, so the host has to make it along with the file.
    const QString db = dir.filePath(QStringLiteral("sub/cambio.db"));
    const QStringList base{QStringLiteral("--module"), QStringLiteral(TEST_MODULE), QStringLiteral("--database"), db};

    // The user is given in lower case and expected as TOLVA in the output, both for the module's
    // user and for the user of the database session.
    Execucao r = Host(base + QStringList{"--user", "tolva", "--company", "2", "--language", "3"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("criado com dados de demonstração"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modal user=TOLVA server=set language=3 company=2 rows=0 dbuser=TOLVA")))
        << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(db));
    // The suppliers' bank accounts are for the user's eyes only.
    for (const QString &made : {QFileInfo(db).absolutePath(), db, db + QStringLiteral("-sequences")}) {
        // Only the nine permission bits are compared. A regular file with mode 0100600 gives 0600
        // after the mask, and the folder has to give 0700, so one bit for group or others is
        // enough to fail.
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0) << made.toStdString();
        EXPECT_EQ(st.st_mode & 0777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << made.toStdString();
    }

    // The same file again, modeless: it is opened, not created.
    r = Host(base + QStringList{"--modeless"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("criado")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modeless user=TOLVA server=set language=1 company=1 rows=0")))
        << r.out.toStdString() << r.err.toStdString();
}

TEST(Host, SaysWhenTheContractsScreenIsNotBuilt)
{
    QTemporaryDir dir;
    const Execucao r = Host({QStringLiteral("--module"), QStringLiteral(BARE_MODULE), QStringLiteral("--database"),
                        dir.filePath(QStringLiteral("cambio.db"))});
    // This alone would also accept a crash or a time-out, which give -1. The exact comparison of
    // the message below settles it, and it leaves no room for a second line on standard error.
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("A tela de contratos de câmbio ainda não foi construída.")) << r.err.toStdString();
}

// The steps share one database file and build on each other. The help runs must not create it, and
// the later runs, including the tool's, work on the file that the host has made by then.
TEST(Host, EveryOptionItListsWorksAndBadValuesAreRefusedByName)
{
    QTemporaryDir home;
    const QString db = home.filePath(QStringLiteral("c.db"));
    const QStringList base{QStringLiteral("--module"), QStringLiteral(TEST_MODULE), QStringLiteral("--database"), db};
    for (const char *help : {"--help", "--help-all", "-h"}) {
        SCOPED_TRACE(help);
        // The help option comes on top of a complete and valid command line, so the run shows that
        // help takes precedence over opening the screen.
        const Execucao r = Host(base + QStringList{QLatin1String(help)}, &home);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.out.contains(QStringLiteral("cambio_host [options]"))) << r.out.toStdString();
        for (const char *option : {"--database", "--company", "--user", "--language", "--modeless", "--module", "--help-all"})
            EXPECT_TRUE(r.out.contains(QLatin1String(option))) << option;
        EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste")));
        EXPECT_FALSE(QFileInfo::exists(db));
        // Host() itself makes the `data` folder before the run, so what is checked is that the
        // program put nothing into it.
        EXPECT_TRUE(QDir(home.filePath(QStringLiteral("data"))).isEmpty());
    }
    // One command line the host must turn down. Both strings are searched for separately in the
    // error output, so a message may word and order them as it likes as long as it carries both.
    struct Recusa {
        QStringList arguments;
        const char *named;   // the option and the value the message names
        const char *value;
    };
    const Recusa recusas[] = {
        {{"--language", "7"}, "--language", "7"},
        {{"--language", "x"}, "--language", "x"},
        {{"--company", "abc"}, "--company", "abc"},
        {{"--company", "9"}, "--company", "9"},
        {{"--user", " "}, "--user", ""},
        {{"avulso"}, "", "avulso"},
        {{"--idioma", "2"}, "", "idioma"},
        // A login the database knows nothing of would open on empty screens.
        {{"--user", "ana"}, "\"ANA\" não é usuário do módulo", "hostdb_tool usuario"},
        {{"--user", "consulta", "--company", "3"}, "--company", "3"},
    };
    for (const Recusa &c : recusas) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Execucao r = Host(base + c.arguments, &home);
        // Code 2 is the answer to arguments the host cannot accept. A database file it cannot use
        // gives 1 instead, as the test of damaged files expects, so the two must not be merged.
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named)) && r.err.contains(QString::fromUtf8(c.value))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste"))) << r.out.toStdString();
    }
    // Every option at once, in its short form where it has one.
    Execucao r = Host({"-d", db, "-c", "2", "-u", "consulta", "-l", "2", "--modeless", "--module", QStringLiteral(TEST_MODULE)}, &home);
    // The login "consulta" was refused for company 3 in the table above and opens on company 2
    // here, so that refusal did not concern the login itself.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modeless user=CONSULTA server=set language=2 company=2"))) << r.out.toStdString();
    // Made a user of the module by the tool, with one company, the login opens on it alone.
    r = Host({"usuario", db, "ana", "--empresas", "2"}, nullptr, {}, QStringLiteral(HOSTDB_TOOL));
    // The tool writes to the same file the host uses, and the two runs after it depend on that
    // change. An ASSERT stops the test here, as their failures would say nothing new.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = Host(base + QStringList{"--user", "ana", "--company", "2"}, &home);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modal user=ANA server=set language=1 company=2"))) << r.out.toStdString();
    // Without --company the host takes company 1, which "ana" was not given. The message has to
    // name the company it tried and list the ones open to the login, here just 2.
    r = Host(base + QStringList{"--user", "ana"}, &home);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"ANA\" não tem acesso à empresa 1")) && r.err.contains(QStringLiteral("acesso a: 2")))
        << r.err.toStdString();
}

// The tool's commands for users and rights refuse what they cannot do by
// name, and write nothing.
TEST(Host, TheToolsUserAndRightsCommandsRefuseByName)
{
    QTemporaryDir home;
    const QString db = home.filePath(QStringLiteral("c.db"));
    const QString tool = QStringLiteral(HOSTDB_TOOL);
    // The database exists before the first refusal, so the cases meet a file they could have
    // written to; the counts at the end show that they did not.
    ASSERT_EQ(Host({"create", db, "--demo"}, nullptr, {}, tool).code, 0);
    // The code tells a list that cannot be read from one that names something the database lacks.
    // With --empresas, "1,x" is refused with 2 because "x" is no number, while "1,9" reads well
    // and fails with 1 because there is no company 9.
    const struct {
        QStringList arguments;
        int code;
        const char *message;
    } casos[] = {
        {{"usuario", db, "ana", "--direitos", "inserir,voar"}, 2, "Direito desconhecido em --direitos: \"voar\""},
        {{"usuario", db, "ana", "--empresas", "1,x"}, 2, "Empresa inválida em --empresas: \"x\""},
        {{"usuario", db, "ana", "--empresas", "1,9"}, 1, "Empresa desconhecida: 9"},
        {{"usuario", db, "ana", "--ajuda"}, 2, "uso: hostdb_tool"},
        {{"usuario", home.filePath(QStringLiteral("outro.db")), "ana"}, 1, "não existe"},
        {{"conceder", db, "caixas"}, 1, "só existem num servidor"},
        {{"script-servidor", "--conceder", "x\"y"}, 1, "Nome de papel inválido"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Execucao r = Host(c.arguments, nullptr, {}, tool);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // A refusal goes to standard error alone. Text on standard output would suggest that part
        // of the command was carried out.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // From here the test process reads the file itself through the db classes instead of asking
    // the tool what it did.
    hostdb::Install();
    // Two counts added in one value: neither can be negative, so 0 means that "ana" is in neither
    // table. The case "1,9" matters most here, as a tool that wrote company by company would have
    // left a row for company 1 before it met the 9.
    EXPECT_EQ(db::Connection::Open(db, QStringLiteral("TOLVA"))
                  ->SelectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM \"TOLVA.EMPRESA_USUARIO\" WHERE USUARIO = 'ANA') "
                                               "+ (SELECT COUNT(*) FROM \"TOLVA_RH.FUNCIONARIO\" WHERE USERNAME = 'ANA')"))
                  .toInt(),
              0);
    // SQLite creates a missing file when it is opened in its default way, so the tool has to look
    // for the file first; this shows that it did.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("outro.db"))));
}

namespace {


// A file that cannot be opened reads as empty. For a path that is a folder, or that lies below a
// regular file, the comparison before and after is therefore between two empty arrays, and the
// list of files in the folder carries the check.
QByteArray Conteudo(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Host, StopsWithOneClearMessageOnAFileThatFailsItsCheck)
{
    QTemporaryDir home;
    const QString modelo = home.filePath(QStringLiteral("modelo/c.db"));
    // The bare module has no contracts screen, so this run ends with an error after it has made
    // the database. That is why only the word "criado" is checked and not the exit code.
    ASSERT_EQ(Host({"--module", QStringLiteral(BARE_MODULE), "--database", modelo}, &home).out.contains(QStringLiteral("criado")), true);
    // Read once and kept in memory as the model. Each damaged copy starts from these bytes, so no
    // case inherits what another one did.
    const QByteArray bom = Conteudo(modelo);
    // The damaged stretch is 8192 bytes from the middle on. Above 64 KiB the middle lies past byte
    // 32768 and the stretch ends well inside the file, so the header stays intact and the length
    // does not change.
    ASSERT_GT(bom.size(), 64 * 1024);
    struct Caso {
        const char *nome;
        std::function<QString(const QString &folder)> prepare;   // gives the path handed to the host
        const char *message;
    };
    // Writes a copy of the model, altered by `change`, as c.db in the folder of the case and
    // returns its path. The file is closed when `f` goes out of scope, before the host is started.
    // The sequences file is not copied, so one that appears beside the copy was made by the host.
    auto copia = [&](const QString &folder, const std::function<void(QByteArray &)> &change) {
        QByteArray bytes = bom;
        change(bytes);
        QFile f(folder + QStringLiteral("/c.db"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const Caso casos[] = {
        {"página danificada", [&](const QString &folder) {
             // As many bytes go in as come out, so the size still fits and the header still says
             // SQLite. Only a check of the contents can find this.
             return copia(folder, [](QByteArray &b) { b.replace(b.size() / 2, 8192, QByteArray(8192, '\x5a')); });
         }, "não passou na verificação"},
        {"tabela ausente", [&](const QString &folder) {
             const QString file = copia(folder, [](QByteArray &) {});
             // The file stays a sound SQLite database with one table less, which calls for a
             // comparison with the expected schema; the message has to name the table.
             testsupport::ExecutaNoArquivo(file, "DROP TABLE \"TOLVA_FIN.HISTORICO_CONCILIACAO_EXTRATO\"");
             return file;
         }, "objeto ausente: TOLVA_FIN.HISTORICO_CONCILIACAO_EXTRATO"},
        {"SQLite sem tabelas", [&](const QString &folder) {
             const QString file = folder + QStringLiteral("/c.db");
             // Setting user_version makes SQLite write a first page, which gives a valid database
             // without tables. It differs from the file of zero bytes at the end of this test,
             // which the host does accept.
             testsupport::ExecutaNoArquivo(file, "PRAGMA user_version = 7");
             return file;
         }, "não contém o banco de dados do módulo"},
        {"SQLite de outro programa", [&](const QString &folder) {
             const QString file = folder + QStringLiteral("/c.db");
             testsupport::ExecutaNoArquivo(file, "CREATE TABLE clientes(nome TEXT); INSERT INTO clientes VALUES ('x')");
             return file;
         }, "não contém o banco de dados do módulo"},
        {"texto", [&](const QString &folder) {
             QFile f(folder + QStringLiteral("/c.db"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("isto nao e um banco de dados\n");
             return f.fileName();
         }, "não é um banco de dados SQLite"},
        {"pasta", [&](const QString &folder) { return folder; }, "é uma pasta, não um arquivo"},
        {"dentro de um arquivo", [&](const QString &folder) {
             // An ordinary file stands where the path needs a folder, so c.db cannot be made below
             // it. The message has to speak of the file in the way and not merely of a failed
             // open.
             QFile f(folder + QStringLiteral("/arquivo"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             return f.fileName() + QStringLiteral("/c.db");
         }, "é um arquivo, não uma pasta"},
        {"sem permissão", [&](const QString &folder) {
             const QString file = copia(folder, [](QByteArray &) {});
             // The owner can still read the copy, so Conteudo() works on it before and after the
             // run, while the host, which wants to write too, has to refuse.
             QFile::setPermissions(file, QFileDevice::ReadOwner);
             return file;
         }, "Sem permissão de leitura e gravação"},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (QByteArray(c.nome) == "sem permissão" && geteuid() == 0)
            continue;   // the superuser reads and writes every file
        // A folder for each case, so the list of files compared below holds nothing from an
        // earlier one.
        const QString folder = home.filePath(QStringLiteral("caso%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = c.prepare(folder);
        // The contents and the list of files are taken after `prepare` and before the host starts,
        // so any difference found later comes from the host.
        const QByteArray antes = Conteudo(path);
        const QStringList arquivos = QDir(folder).entryList(QDir::Files);
        // Run with the module that has the test screen: a file accepted by mistake would print
        // "TelaTeste" and be noticed.
        const Execucao r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", path}, &home);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste"))) << r.out.toStdString();
        // Nothing written to a file the host refused, nothing left beside it.
        EXPECT_EQ(Conteudo(path), antes);
        // Catches files the host could make beside the database, such as a sequences file or an
        // SQLite journal, even when the database itself is unchanged.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), arquivos);
    }

    // An empty file stands for a database yet to be made.
    const QString vazio = home.filePath(QStringLiteral("vazio/c.db"));
    QDir().mkpath(QFileInfo(vazio).absolutePath());
    // The temporary QFile creates the file and closes it at the end of the statement, leaving zero
    // bytes for the host to find.
    QFile(vazio).open(QIODevice::WriteOnly);
    const Execucao r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", vazio}, &home);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("criado com dados de demonstração"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modal"))) << r.out.toStdString();
}

TEST(Host, NeedsNoTemporaryFolderAndLeavesNothingBehind)
{
    QTemporaryDir home;
    const QString db = home.filePath(QStringLiteral("banco/c.db"));
    // Both modes use the same path, in this order: the modal run creates the database and the
    // modeless run opens it again, so the clean folder is checked after each of the two.
    for (const char *mode : {"modal", "modeless"}) {
        SCOPED_TRACE(mode);
        QStringList arguments{"--module", QStringLiteral(TEST_MODULE), "--database", db};
        if (QByteArray(mode) == "modeless")
            arguments << QStringLiteral("--modeless");
        const Execucao r = Host(arguments, &home);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // While the session runs, its temporary folder holds nothing of it.
        EXPECT_TRUE(r.out.contains(QStringLiteral("dbuser=TOLVA tmp=0"))) << r.out.toStdString();
        EXPECT_TRUE(QDir(home.filePath(QStringLiteral("tmp"))).isEmpty());
        // Hidden files are included and the whole list has to match, so a leftover journal, lock
        // or temporary file of any name fails the test. The entries come sorted by name, which the
        // expected order relies on.
        EXPECT_EQ(QDir(QFileInfo(db).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("c.db"), QStringLiteral("c.db-sequences")}));
    }
}

TEST(Host, SaysWhenTheModuleCannotBeLoaded)
{
    QTemporaryDir dir;
    const Execucao r = Host({QStringLiteral("--module"), dir.filePath(QStringLiteral("none.so")), QStringLiteral("--database"),
                             dir.filePath(QStringLiteral("c.db"))});
    EXPECT_EQ(r.code, 1);
    // Only the start is fixed, because what follows depends on the path and on the reason the
    // loader gives.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Não foi possível carregar o módulo"))) << r.err.toStdString();
}

// A first run as a newcomer makes it: no display, the version, a company
// the database does not have.
TEST(Host, WithoutADisplaySaysHowToRunItAndCreatesNothing)
{
    QTemporaryDir home;
    const QString db = home.filePath(QStringLiteral("banco/c.db"));
    struct Caso {
        const char *nome;
        // Host() calls this after it has set the offscreen platform, so removing QT_QPA_PLATFORM
        // here really leaves the child without one.
        std::function<void(QProcessEnvironment &)> ambiente;
    };
    const Caso casos[] = {
        {"nada definido", [](QProcessEnvironment &e) {
             for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                 e.remove(QLatin1String(v));
         }},
        {"xcb sem DISPLAY", [](QProcessEnvironment &e) {
             // Here a platform is named, but the display it needs is missing. A check that looks
             // only for an empty QT_QPA_PLATFORM would miss this case.
             e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
             e.remove(QStringLiteral("DISPLAY"));
             e.remove(QStringLiteral("WAYLAND_DISPLAY"));
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const Execucao r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", db}, &home, c.ambiente);
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("DISPLAY"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen cambio_host"))) << r.err.toStdString();
        // "qt.qpa" is the category under which Qt logs trouble with its platform plugins. Its
        // absence, together with the normal exit code 2, shows that the host noticed the missing
        // display before Qt tried to start one and aborted.
        EXPECT_FALSE(r.err.contains(QStringLiteral("qt.qpa"))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste")));
        // Even the folder of the database must be missing, so the check for a display has to come
        // before any preparation of the path.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(db).absolutePath()));
    }
    // Help and version need no display.
    auto semTela = [](QProcessEnvironment &e) {
        for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            e.remove(QLatin1String(v));
    };
    Execucao r = Host({"--version"}, &home, semTela);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Anchored at both ends, so the version line is the whole output: "cambio_host 1.2.3" with its
    // line break matches, while an added word or a second line does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^cambio_host \\d+\\.\\d+\\.\\d+\n$")).match(r.out).hasMatch()) << r.out.toStdString();
    r = Host({"--help"}, &home, semTela);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("--version"))) << r.out.toStdString();
}

TEST(Host, AnUnknownCompanyIsRefusedBeforeAnyFileIsMade)
{
    QTemporaryDir home;
    const QString pasta = home.filePath(QStringLiteral("banco"));
    const QString db = pasta + QStringLiteral("/c.db");
    Execucao r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", db, "--company", "999"}, &home);
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--company")) && r.err.contains(QStringLiteral("999"))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("criado"))) << r.out.toStdString();
    // An empty folder is tolerated here, but no file in it.
    EXPECT_TRUE(!QFileInfo::exists(pasta) || QDir(pasta).isEmpty()) << QDir(pasta).entryList(QDir::Files).join(' ').toStdString();

    // On an existing database whose sequences were lost, nothing is remade either.
    r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", db}, &home);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Leaves a database whose companion file is gone. A normal start might make it anew, so the
    // next run shows that the company is checked before that happens.
    ASSERT_TRUE(QFile::remove(db + QStringLiteral("-sequences")));
    r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", db, "--company", "999"}, &home);
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    // Exactly one file, hidden ones included: the refused run neither restored the sequences file
    // nor left anything else.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("c.db")});
}

// Installed where the system keeps programs, libraries and menus, the host
// finds its module without being told.
TEST(Host, InstallsHostModuleAndMenuEntryInTheUsualPlaces)
{
    QTemporaryDir home;
    const QString prefixo = home.filePath(QStringLiteral("usr"));
    // What "cmake --install" runs, without the list of installed files it
    // leaves in the build folder.
    QProcess install;
    // cmake reads the -D definitions before it runs the script named by -P, so the prefix has to
    // come first on the command line. It points the whole installation at the temporary folder,
    // and nothing reaches the real system folders.
    install.start(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefixo, "-P",
                                                  QStringLiteral(MODULE_BINARY_DIR "/host/cmake_install.cmake")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    const QString host = prefixo + QStringLiteral("/bin/cambio_host");
    EXPECT_TRUE(QFileInfo(host).isExecutable());
    // The library folder differs between distributions: lib, lib64, or a folder for the
    // architecture below lib. The search tries each lib* folder with both endings and collects
    // what it finds; exactly one copy must turn up, wherever that is.
    QStringList modulos;
    for (const QString &lib : QDir(prefixo).entryList({QStringLiteral("lib*")}, QDir::Dirs))
        for (const QString &sub : {QStringLiteral("/cambio"), QStringLiteral("/x86_64-linux-gnu/cambio")}) {
            const QString m = prefixo + QLatin1Char('/') + lib + sub + QStringLiteral("/libcambio_module.so");
            if (QFileInfo::exists(m))
                modulos << m;
        }
    ASSERT_EQ(modulos.size(), 1) << "the module under lib*/cambio";
    QFile entrada(prefixo + QStringLiteral("/share/applications/cambio_host.desktop"));
    ASSERT_TRUE(entrada.open(QIODevice::ReadOnly));
    const QString desktop = QString::fromUtf8(entrada.readAll());
    // The line breaks inside the strings demand whole lines. "Exec=cambio_host" followed by an
    // option would fail, while for the name any value will do.
    for (const char *linha : {"[Desktop Entry]", "\nType=Application\n", "\nExec=cambio_host\n", "\nName="})
        EXPECT_TRUE(desktop.contains(QString::fromUtf8(linha))) << linha;
    EXPECT_TRUE(QFileInfo::exists(prefixo + QStringLiteral("/share/doc/CambioModule/README.md")));

    // The installed host loads the installed module by default; a module
    // with the test screen stands in for it, so that the run ends by itself.
    ASSERT_TRUE(QFile::remove(modulos[0]));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_MODULE), modulos[0]));
    // The one run without --module: the installed program, started from the temporary prefix, has
    // to find the library by its own rule.
    const Execucao r = Host({"--database", home.filePath(QStringLiteral("c.db"))}, &home, {}, host);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modal"))) << r.out.toStdString() << r.err.toStdString();
}

// The run command builds what it starts, not the tests and benchmarks.
TEST(Host, RunCommandBuildsOnlyTheHostTheModuleAndTheDatabaseTool)
{
    // The script runs for real, but with small shell scripts in place of dpkg-query and cmake.
    // Nothing is compiled, and the log of the cmake calls is the result to examine.
    QTemporaryDir home;
    const QString bin = home.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString registro = home.filePath(QStringLiteral("cmake.log"));
    // Makes an executable shell script called `nome`. It returns nothing because ASSERT_TRUE needs
    // a void function; a failure there leaves the lambda only, and the test goes on.
    auto falso = [&](const QString &nome, const QString &corpo) {
        QFile f(bin + QLatin1Char('/') + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + corpo + "\n").toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    // Every package present; cmake only notes how it was called.
    falso(QStringLiteral("dpkg-query"), QStringLiteral("printf 'install ok installed'"));
    // "$*" puts all the arguments of a call on one line and ">>" appends it, so the log has one
    // line for each call, in the order they were made.
    falso(QStringLiteral("cmake"), QStringLiteral("echo \"$*\" >> '%1'").arg(registro));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The folder goes in front of the old PATH: the replacements are found first, and bash and the
    // other commands the script uses are still there.
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("BUILD_DIR"), home.filePath(QStringLiteral("build")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {QStringLiteral(MODULE_SOURCE_DIR "/scripts/run.sh")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The false cmake reports success without producing a program, so the script comes as far as
    // starting the host and must end with 1.
    EXPECT_EQ(p.exitCode(), 1) << "nothing built, nothing to start";
    QFile log(registro);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList chamadas = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two calls and no more: first the configuration, then the build. A second build step for
    // other targets would show up as a third line.
    ASSERT_EQ(chamadas.size(), 2) << chamadas.join('\n').toStdString();
    EXPECT_TRUE(chamadas[0].startsWith(QStringLiteral("-S "))) << chamadas[0].toStdString();
    EXPECT_TRUE(chamadas[1].startsWith(QStringLiteral("--build ") + home.filePath(QStringLiteral("build"))));
    // Comparing the end of the line fixes the whole list of targets, so one more target at its end
    // fails as well.
    EXPECT_TRUE(chamadas[1].endsWith(QStringLiteral(" --target cambio_host cambio_module hostdb_tool"))) << chamadas[1].toStdString();
}

// ---- A server database

namespace {

// A server that answers only the start of a session, on a Unix socket in a
// folder of the test: it asks for a password and refuses it, or it lets the
// session in as a server of another major version.
class ServidorFalso {
public:
    enum Modo { RecusaSenha, OutraVersao };
    // The socket is bound and listening before the thread starts, so a client that connects as
    // soon as the constructor returns waits in the queue instead of being turned away. The thread
    // reads m_fd and m_modo, which are set by then and not changed again.
    ServidorFalso(const QString &folder, Modo modo) : m_modo(modo)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The name libpq looks for in a folder given as `host`, with the default port 5432.
        // Connection strings in the tests therefore need the folder alone.
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.s.PGSQL.5432"));
        // Copies at most one byte less than the field holds. The structure was zeroed above, so a
        // terminating zero remains.
        std::memcpy(address.sun_path, path.constData(), std::min(size_t(path.size()), sizeof(address.sun_path) - 1));
        // Reported with ADD_FAILURE because the fatal ASSERT macros cannot be used in a
        // constructor.
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(m_fd, 4) != 0)
            ADD_FAILURE() << "no socket at " << path.constData();
        m_thread = std::thread([this] { Atende(); });
    }
    // Shutting the socket down makes the blocked accept() return an error, which is how the loop
    // in Atende() ends. The join has to follow, since destroying a std::thread that is still
    // joinable terminates the program.
    ~ServidorFalso()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }

private:
    // Reads exactly `n` bytes. A stream socket may hand over a message in pieces, hence the loop;
    // the end of the stream or an error before the last byte gives false, and the session is
    // dropped. With `n` at 0 it succeeds without reading.
    static bool Le(int fd, char *into, size_t n)
    {
        while (n > 0) {
            const ssize_t got = ::read(fd, into, n);
            if (got <= 0)
                return false;
            into += got;
            n -= size_t(got);
        }
        return true;
    }
    // The protocol sends its integers with the high byte first.
    static quint32 Inteiro(const char *at) { return qFromBigEndian<quint32>(at); }
    // Sends one message: a type byte, a length and the body. The length counts its own four bytes
    // but not the type byte, so 'Z' with the body "I" goes out as 'Z', the number 5 and "I", six
    // bytes in all.
    static void Envia(int fd, char type, const QByteArray &body)
    {
        QByteArray m(1, type);
        char length[4];
        qToBigEndian<quint32>(quint32(body.size() + 4), length);
        m.append(length, 4).append(body);
        [[maybe_unused]] const ssize_t sent = ::write(fd, m.constData(), size_t(m.size()));
    }
    // Joins strings in the protocol's form, each closed by a zero byte. "server_version" and
    // "14.9" become 14 + 1 + 4 + 1 = 20 bytes.
    static QByteArray Campos(std::initializer_list<const char *> fields)
    {
        QByteArray b;
        for (const char *f : fields)
            b.append(f).append('\0');
        return b;
    }
    // Serves one connection after another on the single thread, until accept() fails. The client
    // socket is closed here, so Sessao() may return at any point without cleaning up.
    void Atende()
    {
        for (;;) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            Sessao(client);
            ::close(client);
        }
    }
    void Sessao(int client)
    {
        // The start-up message, after any request for encryption (refused).
        for (;;) {
            // The first message of a client has no type byte: four bytes of length, which count
            // themselves, and four bytes of code. The body is therefore the length less 8, and for
            // a request of exactly 8 bytes there is nothing more to read.
            char head[8];
            if (!Le(client, head, 8))
                return;
            QByteArray rest(int(Inteiro(head)) - 8, '\0');
            if (!Le(client, rest.data(), size_t(rest.size())))
                return;
            const quint32 code = Inteiro(head + 4);
            // Any other code is taken as the real start-up message. After the "N" the client
            // carries on without encryption over the same connection, so the loop waits for its
            // next message; it may ask for encryption more than once.
            if (code != 80877103 && code != 80877104)
                break;
            [[maybe_unused]] const ssize_t sent = ::write(client, "N", 1);
        }
        char integer[4];
        if (m_modo == RecusaSenha) {
            qToBigEndian<quint32>(3, integer);   // a password in clear text
            Envia(client, 'R', QByteArray(integer, 4));
            char head[5];
            // The reply has a type byte and a length again, so the password takes the length less
            // 4. A client that has no password hangs up instead; the read then fails and the
            // session ends without the error message.
            if (!Le(client, head, 5))
                return;
            QByteArray password(int(Inteiro(head + 1)) - 4, '\0');
            Le(client, password.data(), size_t(password.size()));
            // Each field starts with a letter for its kind: severity twice, the SQLSTATE 28P01 for
            // a wrong password, and the text. One more zero byte ends the list. Whatever password
            // came is refused, and the user named is fixed, so the case that expects this answer
            // has to connect as "clerk".
            Envia(client, 'E', Campos({"SFATAL", "VFATAL", "C28P01", "Mpassword authentication failed for user \"clerk\""}) + '\0');
            return;
        }
        // Zero means that the login is accepted without a password.
        qToBigEndian<quint32>(0, integer);
        Envia(client, 'R', QByteArray(integer, 4));
        // The settings a server reports at the start of a session. The one that counts here is
        // server_version: its major number 14 is below the 15 the module requires.
        for (const auto &[name, value] : {std::pair{"server_version", "14.9"}, {"server_encoding", "UTF8"}, {"client_encoding", "UTF8"},
                                          {"integer_datetimes", "on"}, {"DateStyle", "ISO, MDY"}})
            Envia(client, 'S', Campos({name, value}));
        Envia(client, 'K', QByteArray(8, '\1'));
        // Tells the client that the session is ready and idle, so its connection attempt ends
        // successfully.
        Envia(client, 'Z', QByteArray("I"));
        char discard[256];
        // Whatever the client sends now is read and never answered. The host has to judge the
        // version by what it was told at the start, as a query would keep it waiting until Host()
        // gives up.
        while (::read(client, discard, sizeof discard) > 0) {
        }
    }
    Modo m_modo;
    int m_fd = -1;
    std::thread m_thread;
};

const char kSegredo[] = "segredo";

// Whatever the host leaves in its folders, the folder it runs in included.
QStringList Deixados(const QTemporaryDir &home)
{
    // Paths relative to the home folder, sorted because the iterator gives no fixed order and two
    // lists are compared with each other. Folders are not listed, so the empty ones that Host()
    // makes do not count as leftovers.
    QStringList files;
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(home.path().size() + 1);
    files.sort();
    return files;
}

} // namespace

// Each way a server database cannot be reached is one message in Portuguese
// that names it, exit code 2, no screen, and no file made for it; a password
// is never taken from the command line nor shown, whatever its source.
TEST(HostServidor, EachFailureToReachTheServerIsOneMessageAndExitCode2)
{
    QTemporaryDir home;
    // A folder without a socket in it, which for the client is the same as a server that is not
    // running.
    const QString fechado = home.filePath(QStringLiteral("fechado"));
    const QString recusa = home.filePath(QStringLiteral("recusa"));
    const QString antigo = home.filePath(QStringLiteral("antigo"));
    for (const QString &folder : {fechado, recusa, antigo})
        QDir().mkpath(folder);
    ServidorFalso senhaErrada(recusa, ServidorFalso::RecusaSenha);
    ServidorFalso versao14(antigo, ServidorFalso::OutraVersao);
    const QString servicos = home.filePath(QStringLiteral("pg_service.conf"));
    {
        QFile f(servicos);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file defines a service, but not the "erp" that the cases ask for. That keeps an
        // unknown service apart from a missing service file, which has a message of its own.
        f.write("[outro]\nhost=/nenhum\n");
    }
    struct Caso {
        const char *nome;
        QString database;
        const char *password;   // PGPASSWORD of the host's environment, or none
        const char *message;
        const char *serviceFile = nullptr;   // in place of the test's own
    };
    // The unreadable URI is the delicate case: "%zz" is no valid escape, so parsing fails with the
    // password already in the text, and a message that quoted the URI would reveal it. The call to
    // arg() replaces "%1" and leaves "%zz" alone.
    const Caso casos[] = {
        {"servidor parado", QStringLiteral("host=%1 dbname=erp user=clerk").arg(fechado), nullptr,
         "o servidor de banco de dados não está respondendo"},
        {"senha no URI", QStringLiteral("postgresql://clerk:%1@/erp?host=%2").arg(QLatin1String(kSegredo), fechado), nullptr,
         "a senha não pode vir nos parâmetros de conexão"},
        {"senha nas palavras", QStringLiteral("host=%1 dbname=erp password=%2").arg(fechado, QLatin1String(kSegredo)), nullptr,
         "a senha não pode vir nos parâmetros de conexão"},
        {"URI ilegível com a senha", QStringLiteral("postgresql://clerk:%1%zz@/erp").arg(QLatin1String(kSegredo)), nullptr,
         "os parâmetros de conexão são inválidos"},
        {"serviço desconhecido", QStringLiteral("service=erp"), nullptr, "o serviço \"erp\" não está definido"},
        {"arquivo de serviços ausente", QStringLiteral("service=erp"), nullptr, "o arquivo de serviços", "sem-servicos.conf"},
        {"senha errada", QStringLiteral("host=%1 dbname=erp user=clerk").arg(recusa), kSegredo,
         "o servidor recusou o usuário ou a senha (usuário \"clerk\")"},
        {"sem senha", QStringLiteral("host=%1 dbname=erp user=clerk").arg(recusa), nullptr,
         "o servidor pede uma senha e nenhuma foi encontrada"},
        {"outra versão", QStringLiteral("host=%1 dbname=erp user=clerk").arg(antigo), nullptr,
         "o servidor é PostgreSQL 14 e o módulo requer a versão 15"},
    };
    // Taken once, before the first run, and compared after every case, so a file left by any of
    // them shows at the case that made it.
    const QStringList antes = Deixados(home);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const Execucao r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", c.database}, &home, [&](QProcessEnvironment &e) {
            e.insert(QStringLiteral("PGSERVICEFILE"), c.serviceFile ? home.filePath(QLatin1String(c.serviceFile)) : servicos);
            // Points to a file that does not exist, so a password file of the tester cannot supply
            // a password. With PGPASSWORD removed below, the case without a password really has
            // none.
            e.insert(QStringLiteral("PGPASSFILE"), home.filePath(QStringLiteral("sem-pgpass")));
            e.remove(QStringLiteral("PGPASSWORD"));
            if (c.password)
                e.insert(QStringLiteral("PGPASSWORD"), QLatin1String(c.password));
        });
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // The client library often explains a failure over several lines, which the host has to
        // bring down to one. Trimming takes off the final line break first.
        EXPECT_FALSE(r.err.trimmed().contains(QLatin1Char('\n'))) << "one line: " << r.err.toStdString();
        EXPECT_FALSE((r.err + r.out).contains(QLatin1String(kSegredo))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste"))) << r.out.toStdString();
        EXPECT_EQ(Deixados(home), antes);
    }
}

namespace {

// Databases of the suite's test server for one test, dropped at its end.
class HostNoServidor : public ::testing::Test {
protected:
    // GTEST_SKIP leaves SetUp at once, so m_admin is still empty and the test body does not run.
    // TearDown runs all the same; it copes because no database has been recorded by then and its
    // loop never touches m_admin.
    void SetUp() override
    {
        m_server = hostdb::TestServer();
        if (m_server.isEmpty())
            GTEST_SKIP() << "needs a database server: runs with MODULE_TEST_DATABASE=postgresql";
        m_admin = db::Connection::Open(m_server, QStringLiteral("TOLVA"));
    }
    // FORCE ends sessions still connected to a database. Without it, one connection left open by a
    // failed test would keep the database from being dropped.
    void TearDown() override
    {
        for (const QString &name : m_databases)
            m_admin->ExecuteNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }
    // A new, empty database sorted as the module needs it; its location.
    QString NovoBanco()
    {
        // The process number keeps test programs running at the same time apart, and the counter
        // does so within one program. It is static because each test gets a fresh fixture: process
        // 4242 makes host_4242_0, then host_4242_1.
        static int counter = 0;
        const QString name = QStringLiteral("host_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
        // PostgreSQL accepts a locale other than the template's only when the copy is made from
        // template0.
        m_admin->ExecuteNative(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8' "
                                              "TEMPLATE template0").arg(name));
        m_databases << name;
        return Local(name);
    }
    // The name goes at the end. If the server's words already hold a dbname, the later one
    // replaces it, and the tests that take the name out of the location rely on its being last.
    QString Local(const QString &database) const { return m_server + QStringLiteral(" dbname=") + database; }
    // The host tool as the README runs it.
    Execucao Ferramenta(const QStringList &arguments)
    {
        return Host(arguments, nullptr, {}, QStringLiteral(HOSTDB_TOOL));
    }
    // The module's relations on the database, and the titles it holds.
    QString Retrato(const QString &location)
    {
        // A short fingerprint, equal before and after when nothing was created or removed. An
        // empty database gives "0/", as there is no table of titles to count.
        auto c = db::Connection::Open(location, QStringLiteral("TOLVA"));
        // Counts everything in pg_class outside the system schemas, so indexes, views and
        // sequences count as well as tables. The backslash makes the underscore literal; bare, it
        // would match any character and hide a schema such as "pgx".
        const QString relations = hostdb::ServerValue(*c, QStringLiteral(
            "SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
            " WHERE n.nspname NOT LIKE 'pg\\_%' AND n.nspname <> 'information_schema'")).toString();
        // to_regclass gives null for a missing table instead of an error, so the count of titles
        // is sent only when the table is there.
        const bool hasTitles = hostdb::ServerValue(*c, QStringLiteral("SELECT to_regclass('tolva_fin.titulo_pagar')::text")).isValid();
        const QString titles = hasTitles ? hostdb::ServerValue(*c, QStringLiteral("SELECT count(*) FROM tolva_fin.titulo_pagar")).toString()
                                         : QString();
        return relations + QLatin1Char('/') + titles;
    }
    QString m_server;
    // The session that creates and drops databases and roles. It stays empty when the test is
    // skipped.
    std::unique_ptr<db::Connection> m_admin;
    QStringList m_databases;
};

} // namespace

// A database the host cannot use as it is: one clear message, exit code 2,
// nothing written to it, no file made for it.
TEST_F(HostNoServidor, AnUnknownOrIncompleteDatabaseIsRefusedAndLeftAsItWas)
{
    QTemporaryDir home;
    const QString vazio = NovoBanco();
    const QString semTabela = NovoBanco();
    ASSERT_EQ(Ferramenta({"create", semTabela, "--demo"}).code, 0);
    {
        // The block closes this session before the host is started on the database.
        auto c = db::Connection::Open(semTabela, QStringLiteral("TOLVA"));
        c->ExecuteNative(QStringLiteral("DROP TABLE tolva_fin.historico_conciliacao_extrato"));
    }
    const QString completo = NovoBanco();
    ASSERT_EQ(Ferramenta({"create", completo, "--demo"}).code, 0);
    struct Caso {
        const char *nome;
        QString database;
        QStringList extra;
        QStringList messages;
    };
    // A case may list several texts, and all of them have to be in the one line of output. The
    // last case uses a sound database, so what is refused there is the company alone.
    const Caso casos[] = {
        {"banco desconhecido", Local(QStringLiteral("host_nao_existe")), {}, {"o banco de dados \"host_nao_existe\" não existe no servidor"}},
        {"banco vazio", vazio, {}, {"não contém o esquema do módulo de câmbio", "tolva_fin", "hostdb_tool create"}},
        {"tabela ausente", semTabela, {}, {"não contém o esquema do módulo de câmbio (falta: tolva_fin.historico_conciliacao_extrato)"}},
        {"empresa desconhecida", completo, {"--company", "999"}, {"--company", "999"}},
    };
    const QStringList antes = Deixados(home);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Retrato() opens a connection, which is impossible for the database that does not exist;
        // that case is checked by its message and by the files alone.
        const bool existe = c.database != Local(QStringLiteral("host_nao_existe"));
        const QString retrato = existe ? Retrato(c.database) : QString();
        const Execucao r = Host(QStringList{"--module", QStringLiteral(TEST_MODULE), "--database", c.database} + c.extra, &home);
        // Code 2 for a server database that is incomplete, where a database file with a missing
        // table gives 1.
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        for (const QString &message : c.messages)
            EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
        EXPECT_FALSE(r.err.trimmed().contains(QLatin1Char('\n'))) << "one line: " << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste"))) << r.out.toStdString();
        if (existe) {
            EXPECT_EQ(Retrato(c.database), retrato);
        }
        EXPECT_EQ(Deixados(home), antes);
    }
}

// The README's way: the tool creates the schema and the demo data on an
// empty database, once; the host opens the module on it by service name and
// by URI, its password never asked on the command line.
TEST_F(HostNoServidor, OpensTheContractsScreenOnADatabaseTheToolCreated)
{
    QTemporaryDir home;
    const QString location = NovoBanco();
    Execucao r = Ferramenta({"create", location, "--demo"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Esquema criado"))) << r.out.toStdString();

    const QString servicos = home.filePath(QStringLiteral("pg_service.conf"));
    {
        QFile f(servicos);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One line per word; a later word replaces an earlier one.
        QMap<QString, QString> words;
        // The key is what comes before the first "=", the value all that follows, further equal
        // signs included. "dbname=a dbname=b" ends up as b, as the client library would read it.
        for (const QString &word : location.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            words.insert(word.section(QLatin1Char('='), 0, 0), word.section(QLatin1Char('='), 1));
        f.write("[cambio]\n");
        for (auto it = words.cbegin(); it != words.cend(); ++it)
            f.write((it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n')).toUtf8());
    }
    const QRegularExpressionMatch host = QRegularExpression(QStringLiteral("host=(\\S+)")).match(location);
    const QRegularExpressionMatch user = QRegularExpression(QStringLiteral("user=(\\S+)")).match(location);
    // The login and the socket folder are needed below for the expected output and for the URI, so
    // without them the test cannot go on.
    ASSERT_TRUE(host.hasMatch() && user.hasMatch()) << "the test server's words name its host and user: " << location.toStdString();
    // Taken after the service file is written, so that file belongs to the expected state.
    const QStringList antes = Deixados(home);
    auto comServicos = [&](QProcessEnvironment &e) { e.insert(QStringLiteral("PGSERVICEFILE"), servicos); };
    // The session is the login's: the module sees the user the server let in,
    // once the tool has made it a user of the module; until then the host
    // says so by name.
    const QString login = user.captured(1).toUpper();
    r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", "service=cambio"}, &home, comServicos);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"%1\" não é usuário do módulo").arg(login))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste"))) << r.out.toStdString();
    r = Ferramenta({"usuario", location, user.captured(1), "--direitos", "todos"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString retrato = Retrato(location);
    r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", "service=cambio", "--company", "2", "--language", "3"}, &home, comServicos);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // arg() fills both places marked %1 with the login: the user the module sees and the user of
    // the database session have to be the same.
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modal user=%1 server=set language=3 company=2 rows=0 dbuser=%1").arg(login)))
        << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("criado"))) << r.out.toStdString();
    // Another user named on the command line would borrow that user's rights.
    r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", "service=cambio", "--user", "ana"}, &home, comServicos);
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"ANA\" em --user")) && r.err.contains(login)) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste"))) << r.out.toStdString();

    // Takes the text after the last "dbname=", which Local() put at the very end: "...
    // dbname=host_4242_0" gives host_4242_0.
    const QString database = location.section(QStringLiteral("dbname="), -1);   // the last one counts
    // The socket folder contains slashes, so it cannot stand between "@" and "/" in the URI and
    // goes into the `host` parameter instead.
    const QString uri = QStringLiteral("postgresql://%1@/%2?host=%3").arg(user.captured(1), database, host.captured(1));
    // Naming oneself with --user is allowed, and in lower case too; only another user's name is
    // refused, as the run before showed.
    r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", uri, "--modeless", "--user", login.toLower()}, &home);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modeless user=%1 server=set language=1 company=1 rows=0").arg(login)))
        << r.out.toStdString() << r.err.toStdString();
    // Sessions leave nothing behind: no file, no table, no title.
    EXPECT_EQ(Deixados(home), antes);
    EXPECT_EQ(Retrato(location), retrato);

    // A database that holds the schema already is not created again.
    r = Ferramenta({"create", location, "--demo"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("já contém tabelas"))) << r.err.toStdString();
    EXPECT_EQ(Retrato(location), retrato);
}

namespace {

// A database the tool made with the demo data and granted to a clerks'
// role, with a login in that role, one that differs from it in case, and
// one outside it; all of them gone at the end.
class HostComPapeis : public HostNoServidor {
protected:
    void SetUp() override
    {
        // A skip or a failure in the base method returns from that method alone, so it has to be
        // asked for here before m_admin is used.
        HostNoServidor::SetUp();
        if (IsSkipped())
            return;
        // Roles belong to the whole server and not to one database, so their names carry the
        // process number.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        papel = QStringLiteral("caixas_") + pid;
        clerk = QStringLiteral("clerk_") + pid;
        // Differs from `clerk` only in its first letter. SQL folds unquoted names to lower case,
        // so this one has to be quoted wherever it is used; without quotes it would name the other
        // role.
        maiusculo = QStringLiteral("Clerk_") + pid;
        outro = QStringLiteral("outro_") + pid;
        DropRoles();
        // The group comes first because the logins are created as its members. `outro` is left out
        // of the group on purpose.
        m_admin->ExecuteNative(QStringLiteral("CREATE ROLE %1 NOLOGIN; CREATE ROLE %2 LOGIN IN ROLE %1; "
                                              "CREATE ROLE \"%3\" LOGIN IN ROLE %1; CREATE ROLE %4 LOGIN")
                                   .arg(papel, clerk, maiusculo, outro));
        location = NovoBanco();
        ASSERT_EQ(Ferramenta({"create", location, "--demo"}).code, 0);
        const Execucao r = Ferramenta({"conceder", location, papel});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    // The databases go before the roles, since PostgreSQL refuses to drop a role that still holds
    // privileges in a database. A skipped test has no connection and nothing to drop.
    void TearDown() override
    {
        if (!m_admin)
            return;
        HostNoServidor::TearDown();
        m_databases.clear();
        DropRoles();
    }
    void DropRoles()
    {
        for (const QString &role : {outro, QLatin1Char('"') + maiusculo + QLatin1Char('"'), clerk, papel})
            m_admin->ExecuteNative(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    }
    // Adds a user after the words of the location; the later word replaces the test server's own
    // user, so the same database is opened as another login.
    QString Como(const QString &login) const { return location + QStringLiteral(" user='") + login + QLatin1Char('\''); }
    Execucao Modulo(const QString &login, QTemporaryDir &home)
    {
        return Host({"--module", QStringLiteral(TEST_MODULE), "--database", Como(login)}, &home);
    }
    // A psql session of `login`, fed `script` on its input.
    Execucao Psql(const QString &login, const QString &script)
    {
        // The folder lives until this function returns, which is after psql has ended, so the
        // script is there for the whole run.
        QTemporaryDir pasta;
        const QString entrada = pasta.filePath(QStringLiteral("entrada.sql"));
        QFile f(entrada);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
        f.close();
        // -X leaves out the tester's psqlrc and -At prints bare values, one row to a line.
        // ON_ERROR_STOP makes a failing statement end the script with a code other than 0; by
        // default psql would go on and report success.
        return Host({"-X", "-At", "-v", "ON_ERROR_STOP=1", "-f", entrada, Como(login)}, nullptr, {}, QStringLiteral("psql"));
    }
    QString location, papel, clerk, maiusculo, outro;
};

} // namespace

// A login is the module user of its own name only, as the server
// authenticated it; the host's refusal of a login that is no user gives
// the command that makes it one, which works as it is given.
TEST_F(HostComPapeis, ALoginIsTheUserOfItsOwnNameOnlyAndTheRefusalSaysHowToMakeIt)
{
    QTemporaryDir home;
    // The login belongs to the clerks' role and can connect, yet the module has no user of that
    // name, so connecting and being a user are two separate conditions.
    Execucao r = Modulo(clerk, home);
    EXPECT_EQ(r.code, 2);
    // Takes everything from "usuario" to the end of the message, so the command has to be the last
    // thing in it.
    const QRegularExpressionMatch comando = QRegularExpression(QStringLiteral("hostdb_tool (usuario .*)$")).match(r.err.trimmed());
    ASSERT_TRUE(comando.hasMatch()) << r.err.toStdString();
    // Goes through bash so that quotes in the suggested command are read as they would be at a
    // prompt. Only the tool's name is replaced by its full path.
    r = Host({QStringLiteral("-c"), QStringLiteral(HOSTDB_TOOL " ") + comando.captured(1)}, nullptr, {}, QStringLiteral("bash"));
    ASSERT_EQ(r.code, 0) << comando.captured(1).toStdString() << ": " << r.err.toStdString();
    r = Modulo(clerk, home);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modal user=%1 ").arg(clerk.toUpper()))) << r.out.toStdString();

    // The role that differs in case only is another, and no user of the
    // module; the tool does not take it for one either.
    r = Modulo(maiusculo, home);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("O login \"%1\" não é usuário do módulo de câmbio").arg(maiusculo))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste"))) << r.out.toStdString();
    // Upper case gives CLERK_ and the number, which the tool has to read as the lower-case login.
    // The run after it shows that the mixed-case role gained nothing by this.
    r = Ferramenta({"usuario", location, maiusculo.toUpper()});
    EXPECT_EQ(r.code, 0) << "a user's name in any case names the login in lower case: " << r.err.toStdString();
    r = Modulo(maiusculo, home);
    EXPECT_EQ(r.code, 2);
    // With the lower-case role gone, only the mixed-case one is left to resemble the name. The
    // tool has to report it as another role instead of accepting it.
    m_admin->ExecuteNative(QStringLiteral("DROP ROLE %1").arg(clerk));
    r = Ferramenta({"usuario", location, clerk});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"%1\" é outro papel").arg(maiusculo))) << r.err.toStdString();
}

// Only the clerks' role connects; a clerk's psql left in an open
// transaction is ended by the server, the module's session that keeps a
// list open for as long as the clerk looks at it is not.
TEST_F(HostComPapeis, OnlyTheClerksConnectAndAnIdleTransactionIsEnded)
{
    Execucao r = Psql(outro, QStringLiteral("SELECT 1;"));
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("permission denied for database"))) << r.err.toStdString();
    r = Psql(clerk, QStringLiteral("SHOW idle_in_transaction_session_timeout;\nSHOW lock_timeout;\n"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The two limits come in the order of the SHOW statements, and no one has set them in this
    // session, so they are what a clerk's connection starts with.
    EXPECT_EQ(r.out.split(u'\n', Qt::SkipEmptyParts), (QStringList{QStringLiteral("5min"), QStringLiteral("10s")}));

    // The DBA shortens the time-out, as the README says, for the test to
    // outlast it.
    const QString database = location.section(QStringLiteral("dbname="), -1);
    // A setting of the database applies to sessions opened later, so this has to come before the
    // psql and module connections below.
    m_admin->ExecuteNative(QStringLiteral("ALTER DATABASE %1 SET idle_in_transaction_session_timeout = '1s'").arg(database));
    // The transaction holds row locks and then sits idle for three seconds, beyond the limit of
    // one. The last SELECT therefore finds its session ended, and its text must not appear.
    r = Psql(clerk, QStringLiteral("BEGIN;\nSELECT count(*) FROM (SELECT 1 FROM tolva_fin.titulo_pagar FOR UPDATE) x;\n"
                                   "\\! sleep 3\nSELECT 'ainda aberta';\n"));
    EXPECT_NE(r.code, 0);
    EXPECT_FALSE(r.out.contains(QStringLiteral("ainda aberta"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("idle-in-transaction timeout"))) << r.err.toStdString();

    // The server shows a login only the titles of its companies: the clerk
    // is made a user of the module first.
    r = Ferramenta({"usuario", location, clerk});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    auto modulo = db::Connection::Open(Como(clerk), clerk.toUpper());
    db::TDatabase base(QStringLiteral("Data_Base_Lista"));
    // The TDatabase is given the plain pointer; `modulo` still owns the connection and has to
    // outlive its use. The handle is taken back at the end, after the query has gone out of scope.
    base.SetHandle(modulo.get());
    // Joining the table with itself four times raises the number of titles to the fourth power: 9
    // titles make 6561 rows and pass the limit of 5000 below, 8 make only 4096.
    const QString lista = QStringLiteral("SELECT A.SEQUENCIAL_TITULO_PAGAR FROM TOLVA_FIN.TITULO_PAGAR A, TOLVA_FIN.TITULO_PAGAR B, "
                                         "TOLVA_FIN.TITULO_PAGAR C, TOLVA_FIN.TITULO_PAGAR D");
    const qlonglong linhas = modulo->SelectValue(QStringLiteral("SELECT COUNT(*) FROM (") + lista + QStringLiteral(") X")).toLongLong();
    ASSERT_GT(linhas, 5000);
    // The server process of the clerk's reading session, provided it has a transaction open, asked
    // through the administrator's connection. No such session gives 0.
    auto leitora = [&] {
        return hostdb::ServerValue(*m_admin, QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = 'cambio (leitura)' "
                                                            "AND usename = $1 AND xact_start IS NOT NULL"), {clerk}).toLongLong();
    };
    {
        db::TQuery q;
        q.Database = &base;
        q.SQL().SetText(lista);
        q.Open();
        // Open() stands on the first row, so ten steps lead to the eleventh.
        EXPECT_EQ(q.MoveBy(10), 10);
        const qlonglong antes = leitora();
        ASSERT_GT(antes, 0);
        // Longer than the limit of one second that has just ended the psql session.
        QThread::sleep(3);
        // The same process number as before the pause: the session survived and was not quietly
        // replaced by a new one, which could not have continued the list.
        EXPECT_EQ(leitora(), antes);
        // Row 11 is the current one, so the count starts there and the loop begins with Next(). It
        // must end at the number the server counted, with no row lost or repeated after the pause.
        qlonglong lidas = 11;
        for (q.Next(); !q.Eof(); q.Next())
            ++lidas;
        EXPECT_EQ(lidas, linhas);
    }
    base.SetHandle(nullptr);
}

// The README's server section run as it is written, command by command, with
// the private test server in place of `dbserver` and the build folder in
// place of `build/`: each command succeeds, the clerk's host opens on the
// demo data as the clerk, and the clerk cannot change its own rights.
TEST_F(HostNoServidor, TheReadmesServerSectionWorksAsWritten)
{
    QFile readme(QStringLiteral(MODULE_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf(QStringLiteral("\n## A server database\n"));
    ASSERT_GE(from, 0);
    // Searches from one character further on, or it would find the same heading again. If no
    // heading follows, the section runs to the end of the text.
    const qsizetype to = text.indexOf(QStringLiteral("\n## "), from + 1);
    QStringList commands;
    // Every line indented by four spaces is taken as a command, as in a Markdown code block. The
    // section can therefore hold only complete commands in such lines, with no sample output and
    // no command spread over two lines.
    for (const QString &line : text.mid(from, to < 0 ? -1 : to - from).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("    ")) && !line.trimmed().isEmpty())
            commands << line.trimmed();
    // Keeps the test from passing on a section that has been emptied or set in another format.
    ASSERT_GE(commands.size(), 9) << commands.join('\n').toStdString();
    const QString socket = QRegularExpression(QStringLiteral("host=(\\S+)")).match(m_server).captured(1);
    ASSERT_FALSE(socket.isEmpty()) << m_server.toStdString();
    // The names the README uses, not names of this process, so whatever stands under them on the
    // test server is dropped here.
    const QStringList databases{QStringLiteral("erp"), QStringLiteral("erp_teste")};
    const QStringList roles{QStringLiteral("clerk"), QStringLiteral("caixas"), QStringLiteral("dba")};
    // Databases before roles, because a role with privileges in a database cannot be dropped. It
    // is called first as well as last, since a failed ASSERT leaves the test before the final
    // call.
    auto clean = [&] {
        for (const QString &database : databases)
            m_admin->ExecuteNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
        for (const QString &role : roles)
            m_admin->ExecuteNative(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    };
    clean();
    QTemporaryDir home;
    auto run = [&](QString command) {
        command.replace(QStringLiteral("-h dbserver"), QStringLiteral("-h ") + socket);
        // Turns "clerk@dbserver/erp" into "clerk@/erp?host=" followed by the socket folder.
        command.replace(QRegularExpression(QStringLiteral("@dbserver/(\\w+)")), QStringLiteral("@/\\1?host=") + socket);
        // Replaces "build" only as a word or the start of a path, with a space or the start of the
        // line before it. The option --build stays as it is, because a hyphen precedes it.
        command.replace(QRegularExpression(QStringLiteral("(^|\\s)build(/|\\s|$)")), QStringLiteral("\\1" MODULE_BINARY_DIR "\\2"));
        // Has to follow the replacement above, as it looks for the path which that one produces.
        // The test module makes the session print its line and end by itself.
        command.replace(QStringLiteral(MODULE_BINARY_DIR "/host/cambio_host"), QStringLiteral(CAMBIO_HOST " --module " TEST_MODULE));
        // With pipefail a pipeline fails if any part of it does; otherwise a tool that failed
        // while feeding psql would go unnoticed behind psql's own success.
        return Host({QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"), command}, &home,
                    [&](QProcessEnvironment &e) {
                        e.insert(QStringLiteral("PGPASSFILE"), home.filePath(QStringLiteral("sem-pgpass")));
                        e.remove(QStringLiteral("PGPASSWORD"));
                    },
                    QStringLiteral("bash"));
    };
    Execucao r;
    for (const QString &command : commands) {
        SCOPED_TRACE(command.toStdString());
        r = run(command);
        // The commands build on each other, so the test stops at the first that fails.
        ASSERT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
        // psql can meet an SQL error and still exit with 0, so the text is checked besides the
        // code.
        EXPECT_FALSE(r.err.contains(QStringLiteral("ERROR"))) << r.err.toStdString();
    }
    const QStringList hosts = commands.filter(QStringLiteral("cambio_host"));
    ASSERT_EQ(hosts.size(), 1);
    // Run a second time because the loop kept only the last command's output, and this line has to
    // be compared.
    r = run(hosts.first());
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modal user=CLERK server=set language=1 company=1"))) << r.out.toStdString();
    // What the README gives the clerk does not let it lift its restrictions,
    // and its script, run once more, refuses the database that holds it.
    r = run(QStringLiteral("psql -h dbserver -U clerk -d erp -c 'UPDATE tolva.direito_usuario SET no_insert = 0'"));
    // The update goes straight to the server, past the host and the module, so it is the server's
    // own privileges that have to stop it.
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("permission denied"))) << r.err.toStdString();
    const QStringList scripts = commands.filter(QStringLiteral("script-servidor"));
    ASSERT_EQ(scripts.size(), 1);
    r = run(scripts.first());
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("já contém tabelas"))) << r.err.toStdString();
    clean();
}
