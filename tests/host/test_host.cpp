// The stand-in host against a temporary database file, with the module
// library and with a module carrying a test contracts screen.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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
Execucao Host(const QStringList &arguments, const QTemporaryDir *home = nullptr,
              const std::function<void(QProcessEnvironment &)> &ambiente = {}, const QString &programa = QStringLiteral(CAMBIO_HOST))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (ambiente)
        ambiente(env);
    if (home) {
        for (const char *folder : {"tmp", "runtime", "data"})
            QDir().mkpath(home->filePath(QLatin1String(folder)));
        QFile::setPermissions(home->filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("TMPDIR"), home->filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home->filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home->filePath(QStringLiteral("data")));
    }
    p.setProcessEnvironment(env);
    p.start(programa, arguments);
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

// A first run as a newcomer makes it: no display, the version, a company
// the database does not have.
TEST(Host, WithoutADisplaySaysHowToRunItAndCreatesNothing)
{
    QTemporaryDir home;
    const QString db = home.filePath(QStringLiteral("banco/c.db"));
    struct Caso {
        const char *nome;
        std::function<void(QProcessEnvironment &)> ambiente;
    };
    const Caso casos[] = {
        {"nada definido", [](QProcessEnvironment &e) {
             for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                 e.remove(QLatin1String(v));
         }},
        {"xcb sem DISPLAY", [](QProcessEnvironment &e) {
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
        EXPECT_FALSE(r.err.contains(QStringLiteral("qt.qpa"))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("TelaTeste")));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(db).absolutePath()));
    }
    // Help and version need no display.
    auto semTela = [](QProcessEnvironment &e) {
        for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            e.remove(QLatin1String(v));
    };
    Execucao r = Host({"--version"}, &home, semTela);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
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
    EXPECT_TRUE(!QFileInfo::exists(pasta) || QDir(pasta).isEmpty()) << QDir(pasta).entryList(QDir::Files).join(' ').toStdString();

    // On an existing database whose sequences were lost, nothing is remade either.
    r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", db}, &home);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_TRUE(QFile::remove(db + QStringLiteral("-sequences")));
    r = Host({"--module", QStringLiteral(TEST_MODULE), "--database", db, "--company", "999"}, &home);
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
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
    install.start(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefixo, "-P",
                                                  QStringLiteral(MODULE_BINARY_DIR "/host/cmake_install.cmake")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    const QString host = prefixo + QStringLiteral("/bin/cambio_host");
    EXPECT_TRUE(QFileInfo(host).isExecutable());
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
    for (const char *linha : {"[Desktop Entry]", "\nType=Application\n", "\nExec=cambio_host\n", "\nName="})
        EXPECT_TRUE(desktop.contains(QString::fromUtf8(linha))) << linha;
    EXPECT_TRUE(QFileInfo::exists(prefixo + QStringLiteral("/share/doc/CambioModule/README.md")));

    // The installed host loads the installed module by default; a module
    // with the test screen stands in for it, so that the run ends by itself.
    ASSERT_TRUE(QFile::remove(modulos[0]));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_MODULE), modulos[0]));
    const Execucao r = Host({"--database", home.filePath(QStringLiteral("c.db"))}, &home, {}, host);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TelaTeste modal"))) << r.out.toStdString() << r.err.toStdString();
}

// The run command builds what it starts, not the tests and benchmarks.
TEST(Host, RunCommandBuildsOnlyTheHostAndTheModule)
{
    QTemporaryDir home;
    const QString bin = home.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString registro = home.filePath(QStringLiteral("cmake.log"));
    auto falso = [&](const QString &nome, const QString &corpo) {
        QFile f(bin + QLatin1Char('/') + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + corpo + "\n").toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    // Every package present; cmake only notes how it was called.
    falso(QStringLiteral("dpkg-query"), QStringLiteral("printf 'install ok installed'"));
    falso(QStringLiteral("cmake"), QStringLiteral("echo \"$*\" >> '%1'").arg(registro));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("BUILD_DIR"), home.filePath(QStringLiteral("build")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {QStringLiteral(MODULE_SOURCE_DIR "/scripts/run.sh")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1) << "nothing built, nothing to start";
    QFile log(registro);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList chamadas = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(chamadas.size(), 2) << chamadas.join('\n').toStdString();
    EXPECT_TRUE(chamadas[0].startsWith(QStringLiteral("-S "))) << chamadas[0].toStdString();
    EXPECT_TRUE(chamadas[1].startsWith(QStringLiteral("--build ") + home.filePath(QStringLiteral("build"))));
    EXPECT_TRUE(chamadas[1].endsWith(QStringLiteral(" --target cambio_host cambio_module"))) << chamadas[1].toStdString();
}
