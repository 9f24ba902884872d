/*
 * Sets up the in-memory database that the tests query, and turns query results into text that a
 * test can compare. RegisterFixture hands the clock, the schema script, the session tables and the
 * routines to the database layer once per process. After that, DbTest::SetUp creates a connection
 * at a new memory location for each test and attaches a TDatabase to it, which Query, Select and
 * Exec reach by name. The step counters are globals shared with the PASSO routine, and they keep
 * their values from one test to the next.
 */
#include "Fixture.h"

#include "platform/db/Routines.h"
#include "platform/rtl/DateTime.h"

#include <atomic>
#include <mutex>

namespace dbtest {

// The PostgreSQL suite sets tolva.server_clock to this same moment, and expected answers such as
// 14/03/2024 14:30 for SYSDATE - 1 are written from it, so all of them must change together.
double ServerNow()
{
    return rtl::EncodeDateTime(2024, 3, 15, 14, 30, 0);
}

// Nothing in this file resets the two counters, so a test that relies on PASSO has to set both
// first. With both at 0 no call fails, because the count is already 1 when the first comparison is
// made.
int StepCount = 0;
int FailAtStep = 0;

namespace {

// Dates are day counts: 45366.75 is 2024-03-15 18:00 and 45000.0 is 2023-03-15. The PostgreSQL
// suite cuts this script at each semicolon followed by a line break and replays the pieces that
// start with INSERT, so every statement must end its line with the semicolon and no literal may
// contain that pair. Suppliers are inserted before the titles that reference them.
const char *const kSchema = R"(
CREATE TABLE "TOLVA.CONFIG_TOLVA"(MOEDA_NACIONAL NUMERIC, MASCARA_CNPJ VARCHAR2(30));
INSERT INTO "TOLVA.CONFIG_TOLVA" VALUES (1, '00.000.000/0000-00');
CREATE TABLE "TOLVA_FIN.FORNECEDOR"(CODIGO NUMERIC PRIMARY KEY, NOME VARCHAR2(60), CIDADE VARCHAR2(40));
CREATE TABLE "TOLVA_FIN.TITULO_PAGAR"(
  SEQUENCIAL NUMERIC PRIMARY KEY,
  CODIGO_FORNECEDOR NUMERIC REFERENCES "TOLVA_FIN.FORNECEDOR"(CODIGO),
  NUMERO_TITULO VARCHAR2(20) NOT NULL,
  VALOR NUMERIC,
  DATA_VENCIMENTO DATE,
  OBSERVACAO VARCHAR2(200),
  ARQUIVO BLOB);
CREATE TABLE "TOLVA_FIS.LANCAMENTO"(ID NUMERIC PRIMARY KEY, SEQUENCIAL NUMERIC REFERENCES "TOLVA_FIN.TITULO_PAGAR"(SEQUENCIAL), VALOR NUMERIC);
CREATE VIEW "TOLVA_FIN.V_TITULO" AS SELECT SEQUENCIAL, NUMERO_TITULO FROM "TOLVA_FIN.TITULO_PAGAR";
INSERT INTO "SYS.SEQUENCES" VALUES ('TOLVA_FIN.SQ_TITULO_PAGAR', 100);
INSERT INTO "TOLVA_FIN.FORNECEDOR" VALUES (1, 'Ações Ômega', 'São Paulo'), (2, 'beta', NULL), (3, 'Gama', 'Rio');
INSERT INTO "TOLVA_FIN.TITULO_PAGAR" VALUES
  (10, 1, 'NF-123', 1500.5, 45366.0, NULL, NULL),
  (11, 1, 'NF-124', 0.1, 45366.75, 'obs', NULL),
  (12, 2, 'X', 2.675, 45000.0, NULL, NULL);
INSERT INTO "TOLVA_FIS.LANCAMENTO" VALUES (1, 10, 500);
)";

// Temporary tables belong to a single SQLite connection, so this script runs as a connection setup
// and not as part of the schema.
const char *const kSession = R"(
CREATE TEMP TABLE IF NOT EXISTS "TOLVA.CLAUSULA_IN"(CHAVE NUMERIC, NUMERO NUMERIC, DATA DATE, CARACTER VARCHAR2(4000));
CREATE TEMP TABLE IF NOT EXISTS "TOLVA.TOLVA_SESSION"(NAME VARCHAR2(100), C_VALUE VARCHAR2(4000), N_VALUE NUMERIC);
)";

} // namespace

const char *SchemaScript()
{
    return kSchema;
}

void RegisterFixture()
{
    // Every test's SetUp calls this function; the flag keeps the registrations to one per process.
    // If one of them throws, the flag stays unset and the next test tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        using db::Connection;
        db::SetServerClock(ServerNow);
        db::RegisterSchemaScript(QStringLiteral("FIXTURE"), QString::fromUtf8(kSchema));
        db::RegisterConnectionSetup([](Connection &c) { c.ExecuteScript(QString::fromUtf8(kSession)); });
        db::RegisterFunction(QStringLiteral("TOLVA.PKG_TOLVA.GET_EMPRESA"), 0,
                             [](Connection &c, QVariantList &) { return c.State(QStringLiteral("EMPRESA")); });
        db::RegisterProcedure(QStringLiteral("TOLVA.PKG_TOLVA.SET_EMPRESA"), {db::ParamMode::In},
                              [](Connection &c, QVariantList &a) {
                                  c.SetState(QStringLiteral("EMPRESA"), a[0]);
                                  return QVariant();
                              });
        db::RegisterProcedure(QStringLiteral("TOLVA.SET_NLS_PARAMETERS"), {}, [](Connection &c, QVariantList &) {
            c.SetState(QStringLiteral("NLS_SET"), 1);
            return QVariant();
        });
        // Overloads by arity: open amount, optionally as of a date.
        const char *open = "SELECT T.VALOR - IFNULL((SELECT SUM(L.VALOR) FROM \"TOLVA_FIS.LANCAMENTO\" L "
                           "WHERE L.SEQUENCIAL = T.SEQUENCIAL), 0) FROM \"TOLVA_FIN.TITULO_PAGAR\" T WHERE T.SEQUENCIAL = ?";
        // The lambda outlives this scope but copies only the pointer, and the string literal it
        // points to lasts as long as the program. Title 10 gives 1500.5 - 500 = 1000.5; title 11
        // has no entries, so IFNULL turns the missing sum into 0 and 0.1 remains.
        db::RegisterFunction(QStringLiteral("TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO"), 1,
                             [open](Connection &c, QVariantList &a) { return c.SelectValue(QString::fromUtf8(open), {a[0]}); });
        // The title number is ignored: a date after 45000 (2023-03-15) gives -1, any other gives
        // 0. The server's version of the function uses the same cut-off.
        db::RegisterFunction(QStringLiteral("TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO"), 2,
                             [](Connection &, QVariantList &a) { return QVariant(a[1].toDouble() > 45000 ? -1.0 : 0.0); });
        db::RegisterFunction(QStringLiteral("TOLVA.PERMISSAO_EMPRESA"), 1,
                             [](Connection &, QVariantList &a) { return QVariant(a[0].toInt() == 1 ? 1 : 0); });
        // The Out value travels back through the argument list, so the routine writes a[2] and
        // returns an empty variant.
        db::RegisterProcedure(QStringLiteral("TOLVA.PKG_TESTE.DIVIDE"),
                              {db::ParamMode::In, db::ParamMode::In, db::ParamMode::Out},
                              [](Connection &, QVariantList &a) {
                                  a[2] = a[0].toDouble() / a[1].toDouble();
                                  return QVariant();
                              });
        // The test is for equality after the increment: with FailAtStep at 3, calls one and two
        // answer 1, the third answers 0 and the fourth answers 1 again.
        db::RegisterFunction(QStringLiteral("TOLVA.PKG_TESTE.PASSO"), 0,
                             [](Connection &, QVariantList &) { return QVariant(++StepCount == FailAtStep ? 0 : 1); });
        // The return type is spelled out because the body only throws, and the compiler would
        // otherwise deduce void.
        db::RegisterProcedure(QStringLiteral("TOLVA.PKG_TESTE.FALHA"), {}, [](Connection &, QVariantList &) -> QVariant {
            throw db::EDatabaseError(QStringLiteral("ORA-20001: CTB_ONLINE falhou"));
        });
    });
}

// Fifteen significant digits hide binary rounding, so 0.1 prints as 0.1. The null test comes first
// so that a null of any type gives the same mark, and a blob shows only its size.
QString ValueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("~");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("blob:%1").arg(v.toByteArray().size());
    return v.toString();
}

// Rewinds the query before reading and leaves it at the end. No rows give an empty string.
QString Rows(db::TQuery &q)
{
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList values;
        for (int i = 0; i < q.FieldCount(); ++i)
            values << ValueText(q.Fields(i).Value());
        rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// Only the bare word counts. An unset variable or a full connection string answers false, so the
// tests on the in-memory file still run in those cases.
bool OnServerRun()
{
    return qEnvironmentVariable("MODULE_TEST_DATABASE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

void DbTest::SetUp()
{
    // The server's run answers the same statements in PostgresDialect, over
    // a copy of these rows made on the server.
    if (OnServerRun() && !ServerSide())
        GTEST_SKIP() << "the fixture is an in-memory file: the server run checks the dialect in PostgresDialect";
    RegisterFixture();
    // Each test gets its own name (dbtest1, dbtest2 and so on), so rows written by one test are
    // not seen by the next.
    static std::atomic<int> counter{0};
    location = db::Connection::MemoryLocation(QStringLiteral("dbtest%1").arg(++counter));
    host = db::Connection::Create(location, QStringLiteral("ana"));
    database = std::make_unique<db::TDatabase>(QStringLiteral("Data_Base"));
    database->SetParams({QStringLiteral("SERVER NAME=") + location, QStringLiteral("USER NAME=ana"),
                         QStringLiteral("PASSWORD=secret")});
    // The handle is a bare pointer; host keeps the ownership and must outlive the database.
    database->SetHandle(host.get());
}

// The database goes first because it holds a pointer to the host's connection. This also runs
// after a skipped SetUp, when both pointers are still empty and the resets do nothing.
void DbTest::TearDown()
{
    database.reset();
    host.reset();
}

std::unique_ptr<db::TQuery> DbTest::Query(const QString &sql)
{
    // The name differs in case from the one given in SetUp, so this helper depends on a lookup
    // that ignores case.
    auto q = std::make_unique<db::TQuery>(QStringLiteral("data_base"));
    q->Name = QStringLiteral("Q");
    q->SQL().SetText(sql);
    return q;
}

QString DbTest::Select(const QString &sql)
{
    auto q = Query(sql);
    q->Open();
    return Rows(*q);
}

void DbTest::Exec(const QString &sql)
{
    auto q = Query(sql);
    q->ExecSQL();
}

} // namespace dbtest
