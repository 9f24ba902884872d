// The stand-in host against a temporary database file, with the module
// library and with a module carrying a test contracts screen.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct Execucao {
    int code = -1;
    QString out, err;
};

// The temporary folder and the data folders of the host are the test's own.
Execucao Host(const QStringList &arguments, const QTemporaryDir *home = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (home) {
        for (const char *folder : {"tmp", "runtime", "data"})
            QDir().mkpath(home->filePath(QLatin1String(folder)));
        QFile::setPermissions(home->filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("TMPDIR"), home->filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home->filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home->filePath(QStringLiteral("data")));
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CAMBIO_HOST), arguments);
    Execucao r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

TEST(Host, OpensTheContractsScreenOfTheModuleOnANewDatabase)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("sub/cambio.db"));
    const QStringList base{QStringLiteral("--module"), QStringLiteral(TEST_MODULE), QStringLiteral("--database"), db};

    Execucao r = Host(base + QStringList{"--user", "tolva", "--company", "2", "--language", "3"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("criado com dados de demonstração"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modal user=TOLVA server=set language=3 company=2 rows=0 dbuser=TOLVA")))
        << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(db));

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
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("A tela de contratos de câmbio ainda não foi construída.")) << r.err.toStdString();
}

TEST(Host, EveryOptionItListsWorksAndBadValuesAreRefusedByName)
{
    QTemporaryDir home;
    const QString db = home.filePath(QStringLiteral("c.db"));
    const QStringList base{QStringLiteral("--module"), QStringLiteral(TEST_MODULE), QStringLiteral("--database"), db};
    for (const char *help : {"--help", "--help-all", "-h"}) {
        SCOPED_TRACE(help);
        const Execucao r = Host(base + QStringList{QLatin1String(help)}, &home);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.out.contains(QStringLiteral("cambio_host [options]"))) << r.out.toStdString();
        for (const char *option : {"--database", "--company", "--user", "--language", "--modeless", "--module", "--help-all"})
            EXPECT_TRUE(r.out.contains(QLatin1String(option))) << option;
        EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste")));
        EXPECT_FALSE(QFileInfo::exists(db));
        EXPECT_TRUE(QDir(home.filePath(QStringLiteral("data"))).isEmpty());
    }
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
    };
    for (const Recusa &c : recusas) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Execucao r = Host(base + c.arguments, &home);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named)) && r.err.contains(QString::fromUtf8(c.value))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste"))) << r.out.toStdString();
    }
    // Every option at once, in its short form where it has one.
    const Execucao r = Host({"-d", db, "-c", "2", "-u", "ana", "-l", "2", "--modeless", "--module", QStringLiteral(TEST_MODULE)}, &home);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modeless user=ANA server=set language=2 company=2"))) << r.out.toStdString();
}

namespace {

void Sql(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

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
    ASSERT_EQ(Host({"--module", QStringLiteral(BARE_MODULE), "--database", modelo}, &home).out.contains(QStringLiteral("criado")), true);
    const QByteArray bom = Conteudo(modelo);
    ASSERT_GT(bom.size(), 64 * 1024);
    struct Caso {
        const char *nome;
        std::function<QString(const QString &folder)> prepare;   // gives the path handed to the host
        const char *message;
    };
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
             return copia(folder, [](QByteArray &b) { b.replace(b.size() / 2, 8192, QByteArray(8192, '\x5a')); });
         }, "não passou na verificação"},
        {"tabela ausente", [&](const QString &folder) {
             const QString file = copia(folder, [](QByteArray &) {});
             Sql(file, "DROP TABLE \"TOLVA_FIN.HISTORICO_CONCILIACAO_EXTRATO\"");
             return file;
         }, "objeto ausente: TOLVA_FIN.HISTORICO_CONCILIACAO_EXTRATO"},
        {"SQLite sem tabelas", [&](const QString &folder) {
             const QString file = folder + QStringLiteral("/c.db");
             Sql(file, "PRAGMA user_version = 7");
             return file;
         }, "não contém o banco de dados do módulo"},
        {"SQLite de outro programa", [&](const QString &folder) {
             const QString file = folder + QStringLiteral("/c.db");
             Sql(file, "CREATE TABLE clientes(nome TEXT); INSERT INTO clientes VALUES ('x')");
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
             QFile f(folder + QStringLiteral("/arquivo"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             return f.fileName() + QStringLiteral("/c.db");
         }, "é um arquivo, não uma pasta"},
        {"sem permissão", [&](const QString &folder) {
             const QString file = copia(folder, [](QByteArray &) {});
             QFile::setPermissions(file, QFileDevice::ReadOwner);
             return file;
         }, "Sem permissão de leitura e gravação"},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (QByteArray(c.nome) == "sem permissão" && geteuid() == 0)
            continue;   // the superuser reads and writes every file
        const QString folder = home.filePath(QStringLiteral("caso%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = c.prepare(folder);
        const QByteArray antes = Conteudo(path);
        const QStringList arquivos = QDir(folder).entryList(QDir::Files);
        const Execucao r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", path}, &home);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste"))) << r.out.toStdString();
        // Nothing written to a file the host refused, nothing left beside it.
        EXPECT_EQ(Conteudo(path), antes);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), arquivos);
    }

    // An empty file stands for a database yet to be made.
    const QString vazio = home.filePath(QStringLiteral("vazio/c.db"));
    QDir().mkpath(QFileInfo(vazio).absolutePath());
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
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Não foi possível carregar o módulo"))) << r.err.toStdString();
}
