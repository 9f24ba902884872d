/*
 * Builds, fills and checks the module's database and keeps its users' rights, in SQLite files or
 * on a PostgreSQL server. The embedded SQL scripts define the schema; Install registers them and
 * the routines with the database layer once per process, so the functions here that create or
 * check a database call it first. A new file is built under a temporary name, filled, has its
 * sequences raised past the loaded keys, and is then renamed into place with its sequence store.
 * Checks gather problems as text for the user, while broken preconditions throw.
 */
#include "hostdb/HostDb.h"
#include "platform/db/OracleFunctions.h"

#include "hostdb/EmbeddedSql.h"
#include "hostdb/RoutineSupport.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/Errors.h"
#include "platform/db/Routines.h"
#include "platform/db/Sequences.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sqlite3.h>

namespace hostdb {

namespace {

// Each name in lower case is also the name of its script, so "TOLVA_FIN" is read from
// "tolva_fin.sql". A name added here without an embedded script makes Install throw.
const char *const kSchemas[] = {"TOLVA", "TOLVA_FIN", "TOLVA_FIS", "TOLVA_GER", "TOLVA_MAT",
                                "TOLVA_VEN", "TOLVA_RH", "TOLVA_PCP", "TOLVA_PEC", "TOLVA_ACAD"};

QString Embedded(const QString &file)
{
    for (const detail::EmbeddedFile &f : detail::EmbeddedSqlFiles())
        if (file == QLatin1String(f.name))
            return QString::fromUtf8(f.text);
    // Throwing keeps an absent script from passing as an empty one, which would run without error
    // and create nothing.
    throw rtl::Exception(QStringLiteral("missing embedded SQL source %1").arg(file));
}

// Keys handed out by sequences, so that new rows continue after the demo rows.
struct SequenceKey {
    // All three names are bare; the code that uses them puts the TOLVA_FIN schema in front.
    const char *sequence, *table, *column;
};
// The names are spelled out because they cannot be derived from each other:
// SQ_HISTOR_CONCILIACAO_EXTRATO serves HISTORICO_CONCILIACAO_EXTRATO, and some key columns start
// with SEQUENCIAL instead of ID. A sequence left out of this table is not moved past rows loaded
// with fixed keys, so its next value could repeat one of them.
const SequenceKey kSequenceKeys[] = {
    {"SQ_CONTRATO_CAMBIO", "CONTRATO_CAMBIO", "ID_CONTRATO_CAMBIO"},
    {"SQ_CONTRATO_CAMBIO_MOVIMENTO", "CONTRATO_CAMBIO_MOVIMENTO", "ID_CONTRATO_CAMBIO_MOVIMENTO"},
    {"SQ_MOVIMENTO_CONTRATO_CAMBIO", "MOVIMENTO_CONTRATO_CAMBIO", "ID_MOVIMENTO_CONTRATO_CAMBIO"},
    {"SQ_ORDEM_PAGAMENTO_CONTRATO", "ORDEM_PAGAMENTO_CONTRATO", "ID_ORDEM_PAGAMENTO_CONTRATO"},
    {"SQ_TITULO_PAGAR", "TITULO_PAGAR", "SEQUENCIAL_TITULO_PAGAR"},
    {"SQ_TITULO_PAGAR_MODALIDADE", "TITULO_PAGAR_MODALIDADE", "ID_TITULO_PAGAR_MODALIDADE"},
    {"SQ_HISTORICO_OCORRENCIA", "HISTORICO_OCORRENCIA", "ID_HISTORICO_OCORRENCIA"},
    {"SQ_TITULO_PAGAR_ANEXOS", "TITULO_PAGAR_ANEXOS", "ID_TITULO_PAGAR_ANEXOS"},
    {"SQ_CUSTO_TITULO_PAGAR", "CUSTO_TITULO_PAGAR", "ID_CUSTO_TITULO_PAGAR"},
    {"SQ_BANCO_PRODUTO_FINANCEIRO", "BANCO_PRODUTO_FINANCEIRO", "ID_BANCO_PRODUTO_FINANCEIRO"},
    {"SQ_CONTA_CORRENTE", "CONTA_CORRENTE", "SEQUENCIAL_CONTA_CORRENTE"},
    {"SQ_TIPO_CODBAR", "TIPO_CODBAR", "ID_TIPO_CODBAR"},
    {"SQ_CONFIG_BOLETO", "CONFIG_BOLETO", "SEQUENCIAL_CONFIG_BOLETO"},
    {"SQ_HISTOR_CONCILIACAO_EXTRATO", "HISTORICO_CONCILIACAO_EXTRATO", "ID_HISTOR_CONCILIACAO_EXTRATO"},
};

// Names of the objects the schema scripts create.
QStringList SchemaObjects()
{
    // Finds just quoted upper-case names that directly follow the keyword. An object written in
    // another form in the scripts would not be looked for by CheckDatabaseFile.
    static const QRegularExpression create(QStringLiteral("CREATE (?:TABLE|VIEW|TRIGGER) \"([A-Z_0-9.]+)\""));
    QStringList names;
    for (const QString &schema : SchemaNames()) {
        auto it = create.globalMatch(SchemaScript(schema));
        while (it.hasNext())
            names << it.next().captured(1);
    }
    return names;
}

// Runs `work` in the caller's transaction, or in one of its own.
void InTransaction(db::Connection &c, const std::function<void()> &work)
{
    // An open transaction belongs to the caller, so committing or rolling back is left to it. This
    // lets LoadDemoData and AddModuleUser run alone or as part of a larger unit of work.
    const bool own = !c.InTransaction();
    if (own)
        c.Begin();
    try {
        work();
        if (own)
            c.Commit();
    } catch (...) {
        if (own)
            c.Rollback();
        // The caller still gets the error, and when the transaction is its own it decides what to
        // undo.
        throw;
    }
}

} // namespace

QStringList SchemaNames()
{
    QStringList names;
    for (const char *s : kSchemas)
        names << QString::fromLatin1(s);
    return names;
}

QString SchemaScript(const QString &schema)
{
    return Embedded(schema.toLower() + QStringLiteral(".sql"));
}

// The shared part comes first, then the SQLite additions. A server gets the shared part alone,
// through ServerSessionScript.
QString SessionScript()
{
    return Embedded(QStringLiteral("session.sql")) + Embedded(QStringLiteral("session_sqlite.sql"));
}

QString ServerSessionScript()
{
    return Embedded(QStringLiteral("session.sql"));
}

QString ServerRoutinesScript()
{
    return Embedded(QStringLiteral("routines.pg.sql"));
}

QString ServerGrantsSource()
{
    // What the role may reach, then what the server checks on every row it
    // reaches and what it stamps itself.
    return Embedded(QStringLiteral("grants.pg.sql")) + Embedded(QStringLiteral("policies.pg.sql")) + Embedded(QStringLiteral("audit.pg.sql"));
}

QString ServerDatabaseSource()
{
    return Embedded(QStringLiteral("database.pg.sql"));
}

// Returns the statements as text and runs nothing. A sequence only moves forward: with a largest
// key of 40 and a sequence at 50, the WHERE finds no row and setval is not called. An empty table
// gives a null maximum, which also leaves its sequence alone.
QString ServerAlignSequencesScript()
{
    QString s;
    for (const SequenceKey &k : kSequenceKeys) {
        // PostgreSQL folds unquoted names to lower case, so the names are written that way here.
        const QString sequence = QStringLiteral("tolva_fin.") + QString::fromLatin1(k.sequence).toLower();
        // A sequence not yet used reports last_value 1 with is_called false and therefore counts
        // as 0. A table whose largest key is 1 then still triggers setval to 1, and the next value
        // handed out is 2 instead of a second 1.
        s += QStringLiteral("SELECT setval('%1', CAST(m AS bigint)) FROM (SELECT max(%2) AS m FROM tolva_fin.%3) x "
                            "WHERE m > (SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM %1);\n")
                 .arg(sequence, QString::fromLatin1(k.column).toLower(), QString::fromLatin1(k.table).toLower());
    }
    return s;
}

QString DemoScript()
{
    return Embedded(QStringLiteral("demo.sql"));
}

void Install()
{
    // Safe to call from several places and threads. If a script is missing and the registration
    // throws, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const QString &schema : SchemaNames())
            db::RegisterSchemaScript(schema, SchemaScript(schema));
        detail::RegisterTolvaRoutines();
        detail::RegisterFinRoutines();
        detail::RegisterOtherRoutines();
        // Read once and copied into the callback, which outlives this function. Connections of
        // another engine are skipped because the text includes the SQLite part.
        const QString session = SessionScript();
        db::RegisterConnectionSetup([session](db::Connection &c) {
            if (c.Kind() == db::Engine::Sqlite)
                c.ExecuteScript(session);
        });
    });
}

// Runs on the test server when TestServer names one, otherwise in memory, so the same caller can
// work against either engine.
std::unique_ptr<db::Connection> OpenTestDatabase(const QString &userName, bool withDemoData, const QString &name)
{
    Install();
    const QString server = TestServer();
    if (!server.isEmpty())
        return OpenServerTestDatabase(server, userName, withDemoData, name);
    static QAtomicInt counter;
    // The process id and a counter keep unnamed databases apart: process 4711 gets
    // hostdb_test_4711_0, then hostdb_test_4711_1. A name passed in is used as it stands.
    const QString dbName = name.isEmpty()
                               ? QStringLiteral("hostdb_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1))
                               : name;
    auto c = db::Connection::Create(db::Connection::MemoryLocation(dbName), userName);
    if (withDemoData)
        LoadDemoData(*c);
    return c;
}

void LoadDemoData(db::Connection &c)
{
    // One row in any of these five tables is enough to refuse, since the demo rows carry fixed
    // keys and belong in a new database. The test comes before the transaction, so a refusal
    // changes nothing.
    if (c.SelectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM \"TOLVA_FIS.EMPRESA\") + (SELECT COUNT(*) FROM \"TOLVA_FIN.BANCO\") "
                                     "     + (SELECT COUNT(*) FROM \"TOLVA_FIN.INDICE\") + (SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\") "
                                     "     + (SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\")")).toLongLong() > 0)
        throw db::EDatabaseError(QStringLiteral("ORA-20001: o banco de dados já contém dados; os dados de demonstração "
                                                "só são carregados num banco novo"));
    // The whole day number of the connection's own clock, not of this machine's. It takes the
    // place of $HOJE in the script, which keeps the demo data relative to the day it is loaded.
    const qint64 today = qint64(detail::Day(c.ServerNow()));
    QString script = DemoScript();
    script.replace(QStringLiteral("$HOJE"), QString::number(today));
    InTransaction(c, [&] {
        c.ExecuteScript(script);
        // Must follow the script, because the largest keys are read from the rows it has just
        // inserted.
        AlignSequences(c);
    });
}

// Raises each stored sequence to the largest key in its table and never lowers one. A stored 12
// with a largest key of 20 becomes 20; a stored 30 stays, because the update's WHERE fails.
// Running it again changes nothing.
void AlignSequences(db::Connection &c)
{
    for (const SequenceKey &k : kSequenceKeys) {
        const QString name = QStringLiteral("TOLVA_FIN.") + QLatin1String(k.sequence);
        // An empty table counts as 0, so its sequence still gets a row when it has none.
        const qint64 largest = c.SelectValue(QStringLiteral("SELECT IFNULL(MAX(%1), 0) FROM \"TOLVA_FIN.%2\"")
                                                 .arg(QLatin1String(k.column), QLatin1String(k.table)))
                                   .toLongLong();
        // The keys are read through the main connection, but the values are written through the
        // sequence store, which for a database file is a file of its own.
        c.Sequences().Execute(QStringLiteral("INSERT INTO \"SYS.SEQUENCES\"(NAME, VALUE) VALUES (?1, ?2) "
                                             "ON CONFLICT(NAME) DO UPDATE SET VALUE = MAX(VALUE, excluded.VALUE) WHERE VALUE < excluded.VALUE"),
                              {name, largest});
    }
}

// Makes the folder and any missing parents, readable by their owner alone. Folders that already
// exist keep their permissions. For /a/b/c with only /a present, the recursion stops at /a, then
// makes b and c on the way back.
bool MakePrivateFolder(const QString &path)
{
    // Absolute and cleaned, so that path() below gives the real parent; with a trailing slash it
    // would give the same folder again.
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    // The root is its own parent, which ends the recursion when no folder on the path exists.
    if (parent == folder || !MakePrivateFolder(parent))
        return false;
    // mkdir also fails when another process made the folder in the meantime; the second look
    // accepts that as success.
    return QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(folder).isDir();
}

void CreateDatabaseFile(const QString &path, bool withDemoData)
{
    Install();
    const QFileInfo target(path);
    // An early refusal that spares the work of building; the rename further down decides for a
    // file that appears later. An empty file is refused too, so the caller has to remove it first.
    if (target.exists())
        throw rtl::Exception(QStringLiteral("O arquivo \"%1\" já existe; nada foi alterado.").arg(path));
    if (!MakePrivateFolder(target.absolutePath()))
        throw rtl::Exception(QStringLiteral("Sem permissão para criar a pasta \"%1\" do banco de dados.").arg(target.absolutePath()));
    // Built under a name of its own and renamed into place, so a file that
    // appears meanwhile is never replaced and a failed build leaves nothing.
    const QString building = target.absoluteFilePath() + QStringLiteral(".criando-%1").arg(QCoreApplication::applicationPid());
    // Covers the database and its sequence store, each with the side files SQLite may leave: two
    // names times four suffixes. Removing a name that does not exist merely returns false.
    auto removeBuilding = [&building] {
        for (const QString &file : {building, db::Connection::SequenceLocation(building)})
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(file + QLatin1String(suffix));
    };
    // An interrupted run with the same process id may have left files under these names.
    removeBuilding();
    try {
        // The connection lives only inside this block, so the files are closed before they are
        // renamed, or before the handler deletes them.
        auto c = db::Connection::Create(building, QStringLiteral("TOLVA"));
        if (withDemoData)
            LoadDemoData(*c);
        // Leaving WAL mode writes the log back into the main file and removes the side files.
        // Without this, renaming the main file alone could leave rows behind in its log.
        c->ExecuteScript(QStringLiteral("PRAGMA journal_mode=DELETE;"));
        c->Sequences().ExecuteScript(QStringLiteral("PRAGMA journal_mode=DELETE;"));
    } catch (...) {
        removeBuilding();
        throw;
    }
    // QFile::rename refuses to overwrite, unlike the rename used for the sequences below, and that
    // refusal is what protects a file that appeared during the build.
    if (!QFile::rename(building, target.absoluteFilePath())) {
        removeBuilding();
        throw rtl::Exception(QStringLiteral("O arquivo \"%1\" já existe; nada foi alterado.").arg(path));
    }
    // The sequences follow; one left by a removed database of the same name
    // belongs to nothing any more and is replaced.
    const QString sequences = db::Connection::SequenceLocation(target.absoluteFilePath());
    // The C function replaces an existing target, which is wanted here and which QFile::rename
    // would not do.
    if (std::rename(QFile::encodeName(db::Connection::SequenceLocation(building)).constData(),
                    QFile::encodeName(sequences).constData()) != 0) {
        removeBuilding();
        throw rtl::Exception(QStringLiteral("Não foi possível gravar \"%1\".").arg(sequences));
    }
}

namespace {

// The check only reads: a file of another program, or a damaged one, is
// left as it was. Opened for writing where allowed all the same, so that a
// WAL file's companions go away with the connection instead of staying.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        // Without the create flag a missing file is an error and not a new empty database.
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite hands back a handle even when opening fails, and it must be closed before the
            // variable is used for the second attempt.
            sqlite3_close(m_db);
            m_db = nullptr;
            if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                Fail();
        }
        // Makes SQLite refuse changes on this connection even where the file was opened for
        // writing.
        sqlite3_exec(m_db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
        // The integrity check evaluates the tables' CHECK constraints.
        db::RegisterValueChecks(m_db);
    }
    ~ReadOnlyFile() { sqlite3_close(m_db); }
    // Returns the whole result as text, with a null value as an empty string. Any error while
    // preparing or stepping throws, so a returned list is complete.
    QList<QStringList> Rows(const QString &sql, const QString &bind = {})
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            Fail();
        const QByteArray value = bind.toUtf8();
        // A null string means the statement has no parameter, while an empty one that is not null
        // is still bound.
        if (!bind.isNull())
            sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        QList<QStringList> rows;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
            rows << row;
        }
        // Released before the error is raised, so that a throw leaves no statement open on the
        // connection.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            Fail();
        return rows;
    }

private:
    [[noreturn]] void Fail() { throw rtl::Exception(QString::fromUtf8(sqlite3_errmsg(m_db))); }
    sqlite3 *m_db = nullptr;
};

// Before SQLite reads it: a folder, a missing or unreadable file, or a file
// that is no SQLite database at all.
QString FileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("\"%1\" é uma pasta, não um arquivo de banco de dados.").arg(path);
    if (!info.exists())
        return QStringLiteral("O arquivo \"%1\" não existe.").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Sem permissão de leitura no arquivo \"%1\".").arg(path);
    // The header is fifteen characters and a closing zero byte, hence the explicit length of 16. A
    // file shorter than that, an empty one included, does not match either.
    if (file.read(16) != QByteArray("SQLite format 3", 16))
        return QStringLiteral("O arquivo \"%1\" não é um banco de dados SQLite.").arg(path);
    return QString();
}

} // namespace

// Does not throw for a bad file: what is wrong ends up in the result's list. The tests go from
// cheap to deep, and the first two return early because later ones would have nothing sensible to
// read.
CheckResult CheckDatabaseFile(const QString &path)
{
    Install();
    CheckResult result;
    const QString problem = FileProblem(path);
    if (!problem.isEmpty()) {
        result.problems << problem;
        return result;
    }
    try {
        ReadOnlyFile file(path);
        const QString present = QStringLiteral("SELECT COUNT(*) FROM main.sqlite_schema WHERE name = ?1");
        int own = 0;
        // Each name adds 0 or 1, so 3 means that all were found. The nested value calls turn a
        // missing row into 0.
        for (const char *object : {"DUAL", "TOLVA_FIS.EMPRESA", "TOLVA_FIN.TITULO_PAGAR"})
            own += file.Rows(present, QLatin1String(object)).value(0).value(0).toInt();
        // Returning here gives another program's database one clear message instead of a long list
        // of absent objects.
        if (own < 3) {
            result.problems << QStringLiteral("O arquivo \"%1\" não contém o banco de dados do módulo de câmbio.").arg(path);
            return result;
        }
        // SQLite answers with the single row "ok" when it finds nothing, otherwise with one row
        // per problem.
        for (const QStringList &row : file.Rows(QStringLiteral("PRAGMA integrity_check")))
            if (row.value(0) != QLatin1String("ok"))
                result.problems << QStringLiteral("integridade: %1").arg(row.value(0));
        for (const QStringList &row : file.Rows(QStringLiteral("PRAGMA foreign_key_check")))
            result.problems << QStringLiteral("chave estrangeira: linha %1 de %2 sem %3").arg(row.value(1), row.value(0), row.value(2));
        // The expected names come from the scripts themselves, so a table added there is at once
        // required of existing files too.
        for (const QString &object : SchemaObjects())
            if (file.Rows(present, object).value(0).value(0).toInt() == 0)
                result.problems << QStringLiteral("objeto ausente: %1").arg(object);
    } catch (const std::exception &e) {
        // Problems found before the error stay in the list, and the sequence store is still
        // checked afterwards.
        result.problems << QStringLiteral("O arquivo \"%1\" está danificado: %2").arg(path, QString::fromUtf8(e.what()));
    }
    // The sequences beside it, checked the same way; a missing store is
    // made again from the tables when the database opens.
    const QString store = db::Connection::SequenceLocation(path);
    const QFileInfo storeInfo(store);
    // An empty store is treated like a missing one and is no problem.
    if (storeInfo.exists() && !(storeInfo.isFile() && storeInfo.size() == 0)) {
        QString problem = FileProblem(store);
        if (problem.isEmpty()) {
            try {
                ReadOnlyFile file(store);
                // The answer is the rest of a sentence, as is the text in the handler below, and
                // both are completed with the file's name. FileProblem already returns a full
                // sentence, so its text skips that step.
                problem = db::SequenceStoreProblem([&file](const QString &sql) { return file.Rows(sql); });
            } catch (const std::exception &e) {
                problem = QStringLiteral("está danificado (%1)").arg(QString::fromUtf8(e.what()));
            }
            if (!problem.isEmpty())
                problem = QStringLiteral("O arquivo de sequências \"%1\" %2.").arg(store, problem);
        }
        if (!problem.isEmpty())
            result.problems << problem;
    }
    result.ok = result.problems.isEmpty();
    return result;
}

// Sets the user's companies and rights to exactly what is passed, so a second call with other
// rights replaces the first. The name is stored in upper case and compared without regard to case.
void AddModuleUser(db::Connection &c, const QString &name, const ModuleUserRights &rights)
{
    const QString user = name.trimmed().toUpper();
    if (user.isEmpty())
        throw rtl::Exception(QStringLiteral("Usuário vazio; nada foi alterado."));
    InTransaction(c, [&] {
        // An empty list means every company in the database at the time of the call; companies
        // added later are not included.
        QList<int> companies = rights.companies;
        if (companies.isEmpty())
            for (const QVariantList &row : c.SelectRows(QStringLiteral("SELECT CODIGO_EMPRESA FROM \"TOLVA_FIS.EMPRESA\" ORDER BY 1")))
                companies << row.value(0).toInt();
        if (companies.isEmpty())
            throw rtl::Exception(QStringLiteral("O banco de dados não tem empresas; nada foi alterado."));
        // All companies are checked before the first delete, so an unknown one leaves the user as
        // it was.
        for (int company : companies)
            if (c.SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = ?1"), {company}).toLongLong() == 0)
                throw rtl::Exception(QStringLiteral("Empresa desconhecida: %1; nada foi alterado.").arg(company));
        // Deleting first takes away companies that are not in the new list.
        c.Execute(QStringLiteral("DELETE FROM \"TOLVA.EMPRESA_USUARIO\" WHERE UPPER(USUARIO) = ?1"), {user});
        for (int company : companies)
            c.Execute(QStringLiteral("INSERT INTO \"TOLVA.EMPRESA_USUARIO\" (USUARIO, CODIGO_EMPRESA) VALUES (?1, ?2)"), {user, company});
        c.Execute(QStringLiteral("DELETE FROM \"TOLVA.DIREITO_USUARIO\" WHERE UPPER(USUARIO) = ?1"), {user});
        // The table records what is forbidden, so the flags are turned round: a user who may
        // insert gets NO_INSERT 0.
        c.Execute(QStringLiteral("INSERT INTO \"TOLVA.DIREITO_USUARIO\" (USUARIO, NO_INSERT, NO_UPDATE, NO_DELETE) VALUES (?1, ?2, ?3, ?4)"),
                  {user, rights.insert ? 0 : 1, rights.update ? 0 : 1, rights.remove ? 0 : 1});
        // The order must match parameters 1 to 5 of both statements below. The first value is
        // inverted: a user limited to their own titles gets VISUALIZAR_TITULO_PAGAR 0.
        const QVariantList employee{rights.ownTitlesOnly ? 0 : 1, rights.changeAllocation ? 1 : 0, rights.deleteOccurrence ? 1 : 0,
                                    rights.deleteAllocation ? 1 : 0, user};
        // An existing employee is updated and keeps its id, which the cost object rows refer to.
        // Only when no row was changed is one inserted, with the largest id plus one, or 1 in an
        // empty table.
        if (c.Execute(QStringLiteral("UPDATE \"TOLVA_RH.FUNCIONARIO\" SET VISUALIZAR_TITULO_PAGAR = ?1, ALTERAR_DISTRIBUICAO = ?2, "
                                     "PERMITE_EXCLUIR_OCORRENCIA = ?3, PERMITE_EXCLUIR_DISTRIB_FIN = ?4 WHERE UPPER(USERNAME) = ?5"),
                      employee) == 0)
            c.Execute(QStringLiteral("INSERT INTO \"TOLVA_RH.FUNCIONARIO\" (ID_FUNCIONARIO, VISUALIZAR_TITULO_PAGAR, ALTERAR_DISTRIBUICAO, "
                                     "PERMITE_EXCLUIR_OCORRENCIA, PERMITE_EXCLUIR_DISTRIB_FIN, USERNAME) "
                                     "SELECT IFNULL(MAX(ID_FUNCIONARIO), 0) + 1, ?1, ?2, ?3, ?4, ?5 FROM \"TOLVA_RH.FUNCIONARIO\""),
                      employee);
        // The species and cost objects it may use: all of them, as for
        // the demo's own user; a DBA narrows them in those tables.
        c.Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.ESPECIE_TITULO_USUARIO\" (ID_ESPECIE_TITULO, USUARIO) "
                                 "SELECT E.SEQUENCIAL_ESPECIE_TITULO, ?1 FROM \"TOLVA_FIN.ESPECIE_TITULO\" E "
                                 " WHERE NOT EXISTS (SELECT 1 FROM \"TOLVA_FIN.ESPECIE_TITULO_USUARIO\" U "
                                 "                    WHERE U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND UPPER(U.USUARIO) = ?2)"),
                  {user, user});
        // Must come after the employee row exists, since its id is read from there. Pairs already
        // present are skipped, so a repeated call adds just the objects that are new.
        c.Execute(QStringLiteral("INSERT INTO \"TOLVA_GER.OBJETO_CUSTO_FUNCIONARIO\" (CODIGO_OBJETO_CUSTO, ID_FUNCIONARIO) "
                                 "SELECT O.CODIGO_OBJETO_CUSTO, F.ID_FUNCIONARIO FROM \"TOLVA_GER.OBJETO_CUSTO\" O, \"TOLVA_RH.FUNCIONARIO\" F "
                                 " WHERE UPPER(F.USERNAME) = ?1 AND NOT EXISTS (SELECT 1 FROM \"TOLVA_GER.OBJETO_CUSTO_FUNCIONARIO\" X "
                                 "   WHERE X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND X.ID_FUNCIONARIO = F.ID_FUNCIONARIO)"),
                  {user});
    });
}

namespace {

// `location` as the role `user` gives it: the user of a URI or of the
// libpq words replaced, or added; a service file's user gives way to it.
QString LocationAsUser(const QString &location, const QString &user)
{
    const QString l = location.trimmed();
    static const QRegularExpression uri(QStringLiteral("^(postgres(?:ql)?://)(?:[^@/?#]*@)?(.*)$"));
    if (const QRegularExpressionMatch m = uri.match(l); m.hasMatch()) {
        QString rest = m.captured(2);
        rest.replace(QRegularExpression(QStringLiteral("([?&])user=[^&#]*")), QStringLiteral("\\1user=") + user);
        return m.captured(1) + QString::fromLatin1(QUrl::toPercentEncoding(user)) + QLatin1Char('@') + rest;
    }
    // The word must start the text or follow a blank, so a longer name that ends in "user" is not
    // touched. A quoted value is matched up to its closing quote, blanks and escapes included.
    static const QRegularExpression word(QStringLiteral("(^|\\s)user\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|\\S+)"));
    QString value = user;
    // An empty value, or one with a blank, quote or backslash, needs quotes in libpq's syntax.
    // Backslashes are doubled before quotes are escaped; in the other order the escapes would be
    // doubled as well. The name d'a comes out as 'd\'a'.
    if (value.isEmpty() || value.contains(QRegularExpression(QStringLiteral("[\\s'\\\\]"))))
        value = QLatin1Char('\'') + QString(value).replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"))
                + QLatin1Char('\'');
    if (word.match(l).hasMatch())
        return QString(l).replace(word, QStringLiteral("\\1user=") + value);
    // With no user given, as in service=cambio, the word is added at the end: service=cambio
    // user=dba.
    return l + QStringLiteral(" user=") + value;
}

} // namespace

// Accepts a login only when it is the lower-case form of a module user. "ana" gives "ANA", while
// "Ana" gives an empty result because lowering "ANA" does not lead back to it.
QString ModuleUserOfLogin(const QString &login)
{
    const QString user = login.toUpper();
    return user.toLower() == login ? user : QString();
}

// An empty result means that ModuleUserOfLogin has a name for this login, so a caller that tests
// this first can use that name directly.
QString LoginProblem(const QString &login, const QString &location)
{
    if (!ModuleUserOfLogin(login).isEmpty())
        return QString();
    return QStringLiteral("O login \"%1\" não é usuário do módulo de câmbio no banco de dados %2: o módulo reconhece um "
                          "usuário pelo login do seu nome em minúsculas (\"%3\"), e o servidor autenticou \"%1\", que é "
                          "outro papel.")
        .arg(login, location, login.toUpper().toLower());
}

// Tells two cases apart: a user with no companies at all is unknown to the module, and one with
// companies but not this one is told which it may choose. Empty means access is granted.
QString ModuleUserProblem(db::Connection &c, const QString &name, int company, const QString &location)
{
    const QString user = name.trimmed().toUpper();
    QStringList companies;
    for (const QVariantList &row : c.SelectRows(QStringLiteral("SELECT CODIGO_EMPRESA FROM \"TOLVA.EMPRESA_USUARIO\" "
                                                               "WHERE UPPER(USUARIO) = ?1 ORDER BY 1"), {user}))
        companies << QString::number(row.value(0).toLongLong());
    if (companies.isEmpty()) {
        // Only the DBA writes the users' rights: the command connects as
        // the role that owns the module's schema, not as this login.
        QString where = location;
        // A database file has no roles, so there the command names the location as given. On a
        // server the owner of the tolva schema is looked up, and the location stays unchanged when
        // none is found.
        if (c.Kind() != db::Engine::Sqlite) {
            const QString dba = ServerValue(c, QStringLiteral("SELECT pg_catalog.pg_get_userbyid(nspowner)::text "
                                                              "FROM pg_catalog.pg_namespace WHERE nspname = 'tolva'")).toString();
            if (!dba.isEmpty())
                where = LocationAsUser(location, dba);
        }
        return QStringLiteral("O usuário \"%1\" não é usuário do módulo de câmbio no banco de dados %2: não tem empresas nem "
                              "direitos cadastrados. Peça ao administrador do banco de dados que o cadastre com: "
                              "hostdb_tool usuario \"%3\" %4")
            .arg(user, location, where, user.toLower());
    }
    // Both sides are compared as plain decimal text, the same form in which the list is shown to
    // the user.
    if (!companies.contains(QString::number(company)))
        return QStringLiteral("O usuário \"%1\" não tem acesso à empresa %2 em --company (tem acesso a: %3). Veja --help.")
            .arg(user)
            .arg(company)
            .arg(companies.join(QStringLiteral(", ")));
    return QString();
}

// Keeps the three values as connection state under the names of the DIREITO_USUARIO columns. They
// are prohibitions, so 1 forbids the action, and they are passed on without conversion.
void SetSessionRights(db::Connection &c, const QVariant &noInsert, const QVariant &noUpdate, const QVariant &noDelete)
{
    c.SetState(QStringLiteral("NO_INSERT"), noInsert);
    c.SetState(QStringLiteral("NO_UPDATE"), noUpdate);
    c.SetState(QStringLiteral("NO_DELETE"), noDelete);
}

} // namespace hostdb
