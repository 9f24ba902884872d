// The stand-in host database: schema, dictionary, session-private objects,
// routines on a small fixture, demo data and the database file tool.
#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"
#include "hostdb/RoutineFixture.h"
#include "hostdb/ServerSchema.h"
#include "support/Catalogo.h"

#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"
#include "platform/db/Routines.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <sys/stat.h>

namespace {

using db::Connection;

// Dates here are day numbers counted from 30 December 1899, so 10 March 2026 is 46091, and a
// fraction is the time of day: 46091.5 is noon. Some expected texts below spell out calendar dates
// that follow from this day, such as 20/03/2026 for $T + 10, so moving it means changing them too.
const double kToday = double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 10)));

// The rows of a plain statement, each row's values written together, the
// rows joined by commas.
QString Joined(Connection &c, const QString &sql)
{
    QStringList rows;
    for (const QVariantList &r : c.SelectRows(sql)) {
        QString row;
        // Values of one row run together with nothing between them, and a NULL adds an empty text.
        // A query that needs its columns told apart selects ':' as a column of its own, as in
        // "0:15". Rows ('C', 2) and ('E', 2) give "C2,E2", and a query without rows gives an empty
        // string.
        for (const QVariant &v : r)
            row += v.toString();
        rows << row;
    }
    return rows.join(QLatin1Char(','));
}

// Gives each test a newly opened test connection and a clock that stands still, so that results
// depending on the day can be written as constants. The connection is owned here and reached by
// the tests as c.
class HostDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set before the database is opened, so work done while opening already sees
        // the fixed time. It stands at noon, 46091.5, which lets a test tell a stamp that carries
        // the time from one cut to the day.
        db::SetServerClock([] { return kToday + 0.5; });
        c = hostdb::OpenTestDatabase();
    }
    void TearDown() override
    {
        // The connection goes first, so nothing it does while closing can see another clock. The
        // clock is not part of the connection: left in place, it would reach into the tests that
        // run afterwards.
        c.reset();
        db::SetServerClock(nullptr);
    }
    // Runs a script with $T replaced by today's day number, in one
    // transaction so references are checked once at the end.
    void Fixture(QString script)
    {
        // The day is put in as a bare whole number, so "$T - 3" in a script becomes the sum "46091
        // - 3" that the database works out itself. The script is taken by value because it is
        // changed here.
        script.replace(QStringLiteral("$T"), QString::number(qint64(kToday)));
        c->Begin();
        c->ExecuteScript(script);
        c->Commit();
    }
    QVariant Value(const QString &sql, const QVariantList &binds = {}) { return c->SelectValue(sql, binds); }
    std::unique_ptr<Connection> c;
};

// --- Schema and dictionary ---------------------------------------------------

TEST_F(HostDb, EveryObjectOfTheInventoryExistsWithOracleTypesAndUpperCaseNames)
{
    const QList<catalogo::Objeto> objects = catalogo::Objetos(*c);
    // A floor, not an exact count: objects may be added freely, but the test fails when the
    // inventory shrinks below 120. It also keeps the loop below from passing on an empty list.
    EXPECT_GE(objects.size(), 120);
    int columns = 0;
    // Anchored at both ends, so the whole declaration has to match: VARCHAR2(44) passes, while
    // TEXT or NUMBER(7,2) does not. A new column type has to be admitted here first.
    static const QRegularExpression type(QStringLiteral("^(NUMBER|DATE|BLOB|CLOB|VARCHAR2\\(\\d+\\)|CHAR\\(\\d+\\))$"));
    for (const catalogo::Objeto &t : objects) {
        const QString &name = t.nome;
        EXPECT_EQ(name, name.toUpper());
        // The schema is the part before the first dot, TOLVA_FIN in TOLVA_FIN.TITULO_PAGAR. A name
        // without a dot would be looked up whole and so has to be a schema name itself to pass.
        EXPECT_TRUE(hostdb::SchemaNames().contains(name.section(QLatin1Char('.'), 0, 0))) << qPrintable(name);
        for (const catalogo::Coluna &col : catalogo::Colunas(*c, name)) {
            ++columns;
            EXPECT_EQ(col.nome, col.nome.toUpper()) << qPrintable(name);
            // A column may come without a declared type, and such a column is counted and checked
            // for its name only.
            if (!col.tipo.isEmpty()) {
                EXPECT_TRUE(type.match(col.tipo).hasMatch()) << qPrintable(name + "." + col.nome + " " + col.tipo);
            }
        }
    }
    EXPECT_GE(columns, 835);
    const QStringList names = catalogo::Nomes(objects);
    // Exactly one is asked for, so both a lost object (0) and one listed twice (2) fail.
    for (const char *name : {"TOLVA.CONFIG_TOLVA", "TOLVA.EMPRESAS_PERMITIDAS", "TOLVA.LOG_TOLVA", "TOLVA_FIN.TITULO_PAGAR",
                             "TOLVA_FIN.V_CONFIG_BOLETO", "TOLVA_FIN.V_TITULO_PAGAR", "TOLVA_FIS.EMPRESA",
                             "TOLVA_VEN.ENTIDADE", "TOLVA_VEN.V_ENTIDADE", "TOLVA_ACAD.CURSO", "TOLVA_PCP.PARAMETRO_BALANCA"})
        EXPECT_EQ(names.count(QString::fromLatin1(name)), 1) << name;
    // Columns the module computes must not be stored.
    const QList<catalogo::Coluna> title = catalogo::Colunas(*c, QStringLiteral("TOLVA_FIN.TITULO_PAGAR"));
    // Without this floor the loop below would pass on a table that has no columns at all, because
    // it only looks for names that must be absent.
    EXPECT_GE(title.size(), 20);
    for (const catalogo::Coluna &col : title)
        EXPECT_FALSE(QStringList({"VALOR_TITULO", "VALOR_ABERTO", "COTACAO_DIA", "SITUACAO"}).contains(col.nome)) << qPrintable(col.nome);
    // Every sequence of the inventory exists.
    EXPECT_EQ(catalogo::Sequencias(*c).filter(QRegularExpression(QStringLiteral("^TOLVA_FIN\\.SQ_"))).size(), 14);
}

// Loads each schema's script into an otherwise bare database. A script that leans on an object of
// another schema at load time fails here, although it would pass when all of them are loaded
// together.
TEST(HostDbScripts, EachSchemaScriptLoadsOnItsOwn)
{
    // This test opens its databases through Connection::Open and not through
    // hostdb::OpenTestDatabase, so it calls Install itself before the first one.
    hostdb::Install();
    int n = 0;
    for (const QString &schema : hostdb::SchemaNames()) {
        // One memory database for each schema, named after it, such as hostdb_script_TOLVA_FIN. A
        // shared name could let objects left by one script satisfy the next.
        auto bare = Connection::Open(Connection::MemoryLocation(QStringLiteral("hostdb_script_%1").arg(schema)), QStringLiteral("TOLVA"));
        // The two tables are put in by hand before the script runs. The query below then leaves
        // them out: DUAL has no dot in its name and SYS.SEQUENCES is excluded by its prefix.
        // Indexes are excluded because SQLite's automatic ones carry the table's dotted name
        // behind a prefix of their own.
        bare->ExecuteScript(QStringLiteral("CREATE TABLE DUAL(DUMMY VARCHAR2(1)); INSERT INTO DUAL VALUES ('X');"
                                           "CREATE TABLE \"SYS.SEQUENCES\"(NAME TEXT PRIMARY KEY, VALUE INTEGER NOT NULL DEFAULT 0);"));
        EXPECT_NO_THROW(bare->ExecuteScript(hostdb::SchemaScript(schema))) << qPrintable(schema);
        // Every object of the script carries the script's schema.
        for (const QVariantList &o : bare->SelectRows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type <> 'index' AND name LIKE '%.%' AND name NOT LIKE 'SYS.%'"))) {
            // The dot belongs to the comparison: without it an object of TOLVA_FIN would pass as
            // one of TOLVA.
            EXPECT_TRUE(o[0].toString().startsWith(schema + QLatin1Char('.'))) << qPrintable(o[0].toString());
            ++n;
        }
    }
    // The count runs over all schemas together, so a script that loads without an error but makes
    // hardly anything is noticed here.
    EXPECT_GE(n, 120);
}

TEST_F(HostDb, EveryReferenceNamesAnExistingKey)
{
    // SQLite accepts a reference to a missing table or a non-key column at
    // CREATE time and fails only when a row is written.
    int references = 0;
    for (const catalogo::Objeto &t : catalogo::Objetos(*c)) {
        for (const catalogo::Referencia &fk : catalogo::Referencias(*c, t.nome)) {
            ++references;
            const QString link = t.nome + " -> " + fk.tabela + "." + fk.chaves.join(',');
            EXPECT_EQ(fk.chaves.size(), 1) << qPrintable(link);
            // pkColumns counts the primary key columns of the referenced table, and position is
            // the place of the referenced column in that key. Both must be 1, which means the
            // column is the whole key. A column that does not exist leaves position at 0 and
            // fails, as does one half of a two-column key, where pkColumns is 2.
            int pkColumns = 0, position = 0;
            for (const catalogo::Coluna &col : catalogo::Colunas(*c, fk.tabela)) {
                pkColumns += col.chave > 0;
                if (col.nome == fk.chaves[0])
                    position = col.chave;
            }
            EXPECT_TRUE(position == 1 && pkColumns == 1) << qPrintable(link);
        }
    }
    // Keeps the test from passing on an empty list of references, where the loops above check
    // nothing.
    EXPECT_GE(references, 50);
    EXPECT_EQ(catalogo::Problemas(*c), QStringList());
}

// Reads the column dictionary the way Oracle's ALL_TAB_COLUMNS is read, with owner, table and
// column in separate fields, and covers permanent tables as well as the session tables CLAUSULA_IN
// and INCONSISTENCIA_CONTABILIZACAO.
TEST_F(HostDb, AllTabColumnsListsEverySchemaAndSessionColumn)
{
    // For a VARCHAR2 the length is the declared one, 44 for a boleto barcode. NUMBER and DATE
    // answer 22 and 7, the fixed sizes Oracle's own dictionary gives them, whatever the column is
    // used for.
    struct Case {
        const char *owner, *table, *column, *type;
        int length;
        const char *nullable;
    } cases[] = {
        {"TOLVA_FIN", "TITULO_PAGAR_MODALIDADE", "CODIGO_BARRA_BOLETO", "VARCHAR2", 44, "Y"},
        {"TOLVA_FIN", "TITULO_PAGAR_MODALIDADE", "ID_TITULO_PAGAR_MODALIDADE", "NUMBER", 22, "N"},
        {"TOLVA_FIN", "TITULO_PAGAR", "DATA_VENCIMENTO", "DATE", 7, "Y"},
        {"TOLVA_FIN", "TITULO_PAGAR_ANEXOS", "ARQUIVO", "BLOB", 4000, "Y"},
        {"TOLVA", "CLAUSULA_IN", "CARACTER", "VARCHAR2", 4000, "Y"},
        {"TOLVA_FIS", "INCONSISTENCIA_CONTABILIZACAO", "DESCRICAO_ERRO", "VARCHAR2", 4000, "Y"},
    };
    for (const Case &k : cases) {
        const QList<QVariantList> rows = c->SelectRows(
            QStringLiteral("SELECT DATA_TYPE, DATA_LENGTH, NULLABLE FROM ALL_TAB_COLUMNS "
                           "WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
            {QString::fromLatin1(k.owner), QString::fromLatin1(k.table), QString::fromLatin1(k.column)});
        // Stops the test when the column is absent, because the lines below index the first row.
        // More than one row is an error as well: the three names together must identify a column.
        ASSERT_EQ(rows.size(), 1) << k.column;
        EXPECT_EQ(rows[0][0].toString(), QLatin1String(k.type)) << k.column;
        EXPECT_EQ(rows[0][1].toInt(), k.length) << k.column;
        EXPECT_EQ(rows[0][2].toString(), QLatin1String(k.nullable)) << k.column;
    }
    // An exact count, so adding a column to this table or dropping one means changing the number
    // here too.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE OWNER = 'TOLVA_FIN' "
                                   "AND TABLE_NAME = 'TITULO_PAGAR_MODALIDADE'")).toInt(), 73);
    // Names are kept in upper case and compared exactly, so a lower-case literal finds nothing.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE COLUMN_NAME = 'nome_campo'")).toInt(), 0);
}

TEST_F(HostDb, DualKeepsOneRowInBothSchemas)
{
    // The update writes the value back onto itself and is run only for the number of rows it
    // touches: 1 proves that the table holds exactly one row and that updates are let through.
    EXPECT_EQ(c->Execute(QStringLiteral("UPDATE DUAL SET DUMMY = DUMMY")), 1);
    EXPECT_THROW(c->Execute(QStringLiteral("INSERT INTO DUAL VALUES ('Y')")), db::EDatabaseError);
    EXPECT_THROW(c->Execute(QStringLiteral("DELETE FROM DUAL")), db::EDatabaseError);
    // Count and value in one text: one row holding X gives "1X". It is read through the qualified
    // name, after the refused insert and delete were aimed at the plain one.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) || MAX(DUMMY) FROM \"TOLVA.DUAL\"")).toString(), QStringLiteral("1X"));
}

TEST_F(HostDb, CreationStampsComeFromTheServerClockAndUser)
{
    // Row 1 leaves both stamps out and must get them filled in. Row 2 gives its own, which must
    // survive. The title shows that a second table stamps its rows as well.
    Fixture(QStringLiteral(
        "INSERT INTO \"TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO\" (ID_MOVIMENTO_CONTRATO_CAMBIO, VALOR) VALUES (1, 10);"
        "INSERT INTO \"TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO\" (ID_MOVIMENTO_CONTRATO_CAMBIO, DATA_CRIACAO, USUARIO_CRIACAO) "
        "  VALUES (2, $T - 3, 'OUTRO');"
        "INSERT INTO \"TOLVA_FIN.TITULO_PAGAR\" (SEQUENCIAL_TITULO_PAGAR, VALOR) VALUES (1, 5);"));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT DATA_CRIACAO FROM \"TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO\" WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = 1")).toDouble(), kToday + 0.5);
    EXPECT_EQ(Value(QStringLiteral("SELECT USUARIO_CRIACAO FROM \"TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO\" WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = 1")).toString(), QStringLiteral("TOLVA"));
    const QList<QVariantList> given = c->SelectRows(QStringLiteral(
        "SELECT USUARIO_CRIACAO, DATA_CRIACAO FROM \"TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO\" WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = 2"));
    ASSERT_EQ(given.size(), 1);
    EXPECT_EQ(given[0][0].toString(), QStringLiteral("OUTRO"));
    // The day given in the insert, 46091 - 3 = 46088, is kept and not overwritten with the clock's
    // 46091.5.
    EXPECT_DOUBLE_EQ(given[0][1].toDouble(), kToday - 3);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT DATA_CRIACAO FROM \"TOLVA_FIN.TITULO_PAGAR\"")).toDouble(), kToday + 0.5);
    // Numeric affinity: digits typed as text are stored as numbers, whole numbers read back whole.
    c->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.TITULO_PAGAR\" SET PEDIDO_CHEQUE = '1', NUMERO_RECNO_DATAFLEX = '237'"));
    // The sum shows that the value behaves as a number inside the database too: the '1' stored
    // from text gives 2 when 1 is added.
    const QList<QVariantList> typed = c->SelectRows(QStringLiteral(
        "SELECT PEDIDO_CHEQUE, NUMERO_RECNO_DATAFLEX, PEDIDO_CHEQUE + 1 FROM \"TOLVA_FIN.TITULO_PAGAR\""));
    ASSERT_EQ(typed.size(), 1);
    // Either integer type will do, but a text or a double fails: a whole number must not come back
    // as one with decimals. The type's name is printed on failure.
    EXPECT_TRUE(typed[0][0].typeId() == QMetaType::LongLong || typed[0][0].typeId() == QMetaType::Int) << typed[0][0].typeName();
    EXPECT_EQ(typed[0][1].toString(), QStringLiteral("237"));
    EXPECT_EQ(typed[0][2].toString(), QStringLiteral("2"));
}

// --- Session-private objects and package state ------------------------------

TEST_F(HostDb, SessionObjectsArePrivateToTheirConnection)
{
    // The database gets a name of its own, so that the second connection, opened on its location,
    // reaches the same data. With two unrelated databases the separation checked below would prove
    // nothing.
    auto shared = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), false, QStringLiteral("hostdb_session_test"));
    auto other = Connection::Open(shared->Location(), QStringLiteral("OUTRO"));
    const char *tables[] = {"TOLVA.TOLVA_SESSION", "TOLVA.CLAUSULA_IN", "TOLVA_FIS.INCONSISTENCIA_CONTABILIZACAO"};
    shared->Execute(QStringLiteral("INSERT INTO \"TOLVA.TOLVA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*PASSWORD', 'segredo', 1)"));
    shared->Execute(QStringLiteral("INSERT INTO \"TOLVA.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (0, 10)"));
    shared->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIS.INCONSISTENCIA_CONTABILIZACAO\" (CODIGO_EMPRESA, CHAVE) VALUES (1, 'X')"));
    // Uses the same key 0 as the row of the first connection, so the rows could be mixed up if the
    // table were shared.
    other->Execute(QStringLiteral("INSERT INTO \"TOLVA.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (0, 20)"));
    // The second connection empties its tables and the first must still count its one row. In a
    // shared table the delete would leave 0. For CLAUSULA_IN the answer 1 also shows that the
    // other session's row was not added to this one's.
    for (const char *t : tables) {
        other->Execute(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(t)));
        EXPECT_EQ(shared->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(t))).toInt(), 1) << t;
    }
    // Permanent data is shared: a company written on one is read on the other.
    shared->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIS.EMPRESA\" (CODIGO_EMPRESA) VALUES (7)"));
    EXPECT_EQ(other->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIS.EMPRESA\"")).toInt(), 1);
}

TEST_F(HostDb, SessionCompanyAndRightsArePerConnection)
{
    // The three values after the user are the insert, update and delete denials. The NULL is
    // deliberate: it must come back as NULL from GET_NO_DELETE below and not turn into 0.
    Fixture(QStringLiteral("INSERT INTO \"TOLVA.DIREITO_USUARIO\" VALUES ('TOLVA', 0, 1, NULL);"));
    // Before a company is chosen the routine must give nothing. The condition accepts an invalid
    // QVariant as well as a null one and fails only on a real value.
    EXPECT_FALSE(Value(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_EMPRESA\"()")).isValid() &&
                 !Value(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_EMPRESA\"()")).isNull());
    // The routine is called through a SELECT for its effect on the session, and the result is
    // dropped. The company is bound as a double, 2.0, and must read back as the whole number 2.
    Value(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.SET_EMPRESA\"(?1)"), {2.0});
    EXPECT_EQ(Value(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_EMPRESA\"()")).toInt(), 2);
    // On this connection neither SET_EMPRESA nor SetSessionRights is called, so its company and
    // its insert denial must still be null after the first connection has set both.
    auto second = hostdb::OpenTestDatabase();
    EXPECT_TRUE(second->SelectValue(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_EMPRESA\"()")).isNull());

    EXPECT_EQ(Value(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_NO_INSERT\"()")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_NO_UPDATE\"()")).toInt(), 1);
    EXPECT_TRUE(Value(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_NO_DELETE\"()")).isNull());
    // Rights set on the session take precedence over the row in DIREITO_USUARIO: the stored 0, 1,
    // NULL is answered as 1, 0, 1 from here on, which Joined writes as "101".
    hostdb::SetSessionRights(*c, 1, 0, 1);
    EXPECT_EQ(Joined(*c, QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_NO_INSERT\"(), \"TOLVA.PKG_TOLVA.GET_NO_UPDATE\"(), "
                                        "\"TOLVA.PKG_TOLVA.GET_NO_DELETE\"()")), QStringLiteral("101"));
    EXPECT_TRUE(second->SelectValue(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_NO_INSERT\"()")).isNull());

    Value(QStringLiteral("SELECT \"TOLVA.SET_NLS_PARAMETERS\"()"));
    EXPECT_EQ(c->State(QStringLiteral("NLS_DATE_FORMAT")).toString(), QStringLiteral("DD/MM/YYYY"));
    // In Oracle's setting the first character is the decimal mark and the second the group
    // separator, so ",." reads 1.234,5 the Brazilian way.
    EXPECT_EQ(c->State(QStringLiteral("NLS_NUMERIC_CHARACTERS")).toString(), QStringLiteral(",."));
}

// Sends Oracle statements through translation and execution, one after the other on the same
// connection. The steps build on each other: the company set at the start is read again at the
// end, and rows inserted on the way are removed before the next check.
TEST_F(HostDb, OracleTextReachesThePackagesThroughTheDialect)
{
    // Translates one statement for the connection's engine and runs it. Binds are asked for by
    // upper-case name, whatever the case in the text: :empresa is looked up as EMPRESA and :Chave
    // as CHAVE. A name not in the map yields an invalid value. The ASSERT leaves only this lambda,
    // so the test itself carries on after a failed translation.
    auto run = [this](const QString &text, const QVariantMap &binds) {
        const auto t = db::Translate(text, c->Kind());
        ASSERT_TRUE(t->error.isEmpty()) << qPrintable(t->error);
        db::ExecuteTranslation(*c, *t, {[binds](const QString &n) { return binds.value(n); }, [](const QString &, const QVariant &) {}});
    };
    run(QStringLiteral("BEGIN TOLVA.SET_NLS_PARAMETERS; END;"), {});
    run(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("EMPRESA"), 3.0}});
    EXPECT_EQ(c->State(QStringLiteral("EMPRESA")).toInt(), 3);
    // The message waits in the pending table until grava_inconsistencia moves it into the
    // session's own table. Both sides are checked below: the row has arrived there with its key
    // and text, and the pending table is empty.
    c->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIS.INCONSISTENCIA_PENDENTE\" (CODIGO_EMPRESA, CHAVE, DESCRICAO_ERRO) "
                              "VALUES (3, '77', 'CTB_ONLINE: conta sem histórico')"));
    run(QStringLiteral("BEGIN  TOLVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"), {});
    EXPECT_EQ(Value(QStringLiteral("SELECT CHAVE || DESCRICAO_ERRO FROM \"TOLVA_FIS.INCONSISTENCIA_CONTABILIZACAO\"")).toString(),
              QStringLiteral("77CTB_ONLINE: conta sem histórico"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIS.INCONSISTENCIA_PENDENTE\"")).toInt(), 0);
    c->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIS.INCONSISTENCIA_PENDENTE\" (CHAVE) VALUES ('78')"));
    // One block does two clearings. The routine empties the pending table, and the DELETE, in
    // Oracle's form without FROM, empties the session table that still holds row 77. The sum of
    // both counts is 0 only if each has worked.
    run(QStringLiteral("BEGIN  TOLVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE TOLVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"), {});
    EXPECT_EQ(Value(QStringLiteral("SELECT (SELECT COUNT(*) FROM \"TOLVA_FIS.INCONSISTENCIA_PENDENTE\") "
                                   "     + (SELECT COUNT(*) FROM \"TOLVA_FIS.INCONSISTENCIA_CONTABILIZACAO\")")).toInt(), 0);

    // The hand-over and key-list statements as the module writes them reach
    // this connection's own rows.
    run(QStringLiteral("INSERT INTO TOLVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )"),
        {{QStringLiteral("CHAVE"), 0}, {QStringLiteral("DADOS"), QStringLiteral("15")}});
    // A second list under another key, deleted again right after. That "0:15" alone remains shows
    // that the delete kept to its own key.
    run(QStringLiteral("INSERT INTO TOLVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )"),
        {{QStringLiteral("CHAVE"), 12}, {QStringLiteral("DADOS"), QStringLiteral("16")}});
    run(QStringLiteral("DELETE TOLVA.CLAUSULA_IN WHERE CHAVE = :Chave"), {{QStringLiteral("CHAVE"), 12}});
    // The temp prefix names SQLite's own area for objects of one connection, so this proves where
    // the translated inserts have landed.
    EXPECT_EQ(Joined(*c, QStringLiteral("SELECT CHAVE, ':', NUMERO FROM temp.\"TOLVA.CLAUSULA_IN\"")), QStringLiteral("0:15"));
    // Dates and decimals bound as pt-BR text are stored as dates and numbers.
    run(QStringLiteral("INSERT INTO TOLVA.CLAUSULA_IN ( CHAVE , DATA ) VALUES ( :CHAVE , :DADOS )"),
        {{QStringLiteral("CHAVE"), 5}, {QStringLiteral("DADOS"), QStringLiteral("10/03/2026 14:30:00")}});
    // Adds another row under key 5, since each of the two inserts fills just one column. That is
    // why the queries below ask for the column that is not null.
    run(QStringLiteral("INSERT INTO TOLVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )"),
        {{QStringLiteral("CHAVE"), 5}, {QStringLiteral("DADOS"), QStringLiteral("1234,5")}});
    // Day first: 10/03/2026 is kToday, and 14:30 is 14.5 hours out of 24, so about 46091.6042 is
    // stored. Read month first, it would be a day in October.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT DATA FROM temp.\"TOLVA.CLAUSULA_IN\" WHERE CHAVE = 5 AND DATA IS NOT NULL")).toDouble(),
                     kToday + 14.5 / 24);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT NUMERO FROM temp.\"TOLVA.CLAUSULA_IN\" WHERE CHAVE = 5 AND NUMERO IS NOT NULL")).toDouble(), 1234.5);
    run(QStringLiteral("DELETE TOLVA.CLAUSULA_IN WHERE CHAVE = :Chave"), {{QStringLiteral("CHAVE"), 5}});
    c->Execute(QStringLiteral("INSERT INTO \"TOLVA.TOLVA_SESSION\" VALUES ('*BDE*USER NAME', 'TOLVA', 1), ('OUTRA', 'x', 2)"));
    // In a LIKE pattern only % and _ stand for other characters. The asterisks are plain text, so
    // the row OUTRA stays.
    run(QStringLiteral("delete tolva.tolva_session where name like '*BDE*%'"), {});
    EXPECT_EQ(Joined(*c, QStringLiteral("SELECT NAME FROM temp.\"TOLVA.TOLVA_SESSION\"")), QStringLiteral("OUTRA"));

    // Covers a select in the module's style: the routine in mixed case and without parentheses,
    // and an alias without AS. The step's text is then run directly, and must answer the company 3
    // set at the start of this test.
    const auto select = db::Translate(QStringLiteral("select TOLVA.PKG_TOLVA.Get_Empresa EMPRESA from dual"), c->Kind());
    ASSERT_TRUE(select->error.isEmpty()) << qPrintable(select->error);
    // The statement is expected to translate into a single step, which is what makes it right to
    // run steps[0] alone below.
    ASSERT_EQ(select->steps.size(), 1u);
    EXPECT_EQ(catalogo::Nativo(*c, select->steps[0].sql).value(0).value(0).toInt(), 3);
}

// --- Routines on a small fixture ---------------------------------------------


struct RoutineCase {
    const char *sql;   // $T is today
    QVariant expected; // invalid: NULL
};

// Runs each statement and picks the comparison from the type of the expected value: none means
// NULL, a double is compared with a tolerance, anything else as text. Amounts therefore have to be
// written as 1000.0 in the tables; as a text or an integer they would have to match character by
// character.
void ExpectCases(HostDb *, Connection &c, const std::vector<RoutineCase> &cases)
{
    for (const RoutineCase &k : cases) {
        QString sql = QString::fromUtf8(k.sql);
        // Here the day is written in the form catalogo::Dia gives for this connection, whereas
        // Fixture puts in a bare number.
        sql.replace(QStringLiteral("$T"), catalogo::Dia(c, kToday));
        const QVariant got = c.SelectValue(sql);
        if (!k.expected.isValid()) {
            EXPECT_TRUE(got.isNull()) << k.sql << " gave " << qPrintable(got.toString());
        } else if (k.expected.typeId() == QMetaType::Double) {
            // Needed beside the next check, because a NULL converts to 0.0 and would pass wherever
            // 0.0 is expected.
            EXPECT_FALSE(got.isNull()) << k.sql;
            // The tolerance is half a cent: 22222.2222 passes for an expected 22222.22, while an
            // amount one cent off fails.
            EXPECT_NEAR(got.toDouble(), k.expected.toDouble(), 0.005) << k.sql << " gave " << qPrintable(got.toString());
        } else {
            EXPECT_EQ(got.toString(), k.expected.toString()) << k.sql;
        }
    }
}

// Adds the small fixture of titles, invoices, contracts and accounts to the database of the base
// class. The numbers used as arguments in the tests below are keys in it.
class HostDbRoutines : public HostDb {
protected:
    void SetUp() override
    {
        // The base goes first: Fixture needs the open connection.
        HostDb::SetUp();
        Fixture(QString::fromUtf8(hostdb_test::kFixture));
    }
};

// The figures for title 1 fit together as 1000 plus 10 of expenses, less 1 for each day paid
// early, less 5% while the discount runs. Ten days early that is 1000 + 10 - 10 - 50 = 950; three
// days early, with the discount gone, 1007; on the due day 1010. Calls without a date must give
// the same as with $T.
TEST_F(HostDbRoutines, TitleValues)
{
    ExpectCases(this, *c, {
        // Open: face value less rebate and principal settled up to the day.
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"(1)", 1000.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"(2)", 500.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"(2, $T - 5)", 900.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"(2, $T + 2.9)", 500.0},   // paid and reversed that day
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"(3, $T)", 0.0},           // settled
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"(3, $T - 2)", 300.0},     // before the settlement
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"(4, $T)", 500.0},         // 2700 BRL at 5.4 = 500 USD
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"(99, $T)", QVariant()},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"('2', $T)", 500.0},       // keys bound as text
        // Settled, in the currency asked for.
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO\"(2, $T, 1)", 400.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO\"(2, $T - 4, 1)", 0.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO\"(4, $T, 2)", 500.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO\"(4, $T, NULL)", 500.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO\"(4, $T, 1)", 2700.0},
        // Cash paid: net of payments less reversals.
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO\"(2)", 420.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO\"(1)", 0.0},
        // Updated: on time with the 5% discount and 10 days of daily discount, plus expenses.
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO\"(1, $T)", 950.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO\"(1, $T + 7)", 1007.0},   // discount date passed
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO\"(1, $T + 10)", 1010.0},  // due day
        // Late 10 days: 500 + fine 20 + 2% (10) + fixed interest 5 + 10 x (0.50 + 0.1% of 500).
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO\"(2, $T)", 545.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO\"(3, $T)", 0.0},
        {"SELECT \"TOLVA_FIN.VALOR_LIQUIDO_PAGAR\"(1, $T)", 950.0},
        {"SELECT \"TOLVA_FIN.VALOR_LIQUIDO_PAGAR\"(2)", 545.0},
    });
}

// All of invoice 1 gives 10000 - 3000 - 2000 - 1000 = 4000. A link passed to a balance routine is
// left out: without link 2 it is 6000. With a date, later links do not count, so at $T the 2000
// due in three days is left in: 6000. 'E' counts only the 2000 of contract 2, from $T + 3 on. For
// contract 2 without its link, 22222.22 is 20000 / 0.9.
TEST_F(HostDbRoutines, ContractAndInvoiceBalancesInTheInvoiceCurrency)
{
    // Invoice 1 is worth 1000 kg x 5 + 100 units x 50 = 10000; links: 3000 (contract 1, 5 days ago),
    // 2000 (contract 2, in 3 days, rate 0.9), 1000 (contract 1, no link date, created 2.4 days ago).
    ExpectCases(this, *c, {
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_APLICACAO\"(1, NULL)", 4000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_APLICACAO\"(1, 2)", 6000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC\"(NULL, 1, $T)", 6000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC\"(1, 1, $T)", 9000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC\"(NULL, 1, $T - 3)", 6000.0},   // created on that day
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC\"(NULL, 1, $T - 4)", 7000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE\"(NULL, 1, $T, 'C')", 6000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE\"(NULL, 1, $T, 'E')", 10000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE\"(NULL, 1, $T + 3, 'E')", 8000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE\"(NULL, 99, $T, 'E')", QVariant()},
        // Contract 1: 8000 less its links; contract 2 in the invoice currency through the link's rate.
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO\"(NULL, 1)", 4000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO\"(3, 1)", 5000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO\"(2, 2)", 22222.22},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO\"(NULL, 9)", QVariant()},
        // Receipts and receivables.
        {"SELECT \"TOLVA_FIN.PKG_RECEBIMENTO_FATURA.VALOR_RECEBIMENTO_MOEDA\"(1)", 3006.0},
        {"SELECT \"TOLVA_FIN.PKG_RECEBIMENTO_FATURA.VALOR_RECEBIMENTO_MOEDA\"(9)", QVariant()},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO\"(1, $T)", 0.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO\"(1, $T - 2)", 3000.0},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO\"(1)", 0.0},
    });
}

// A day without a quotation gives NULL: the routine does not fall back to an earlier one. The four
// joined texts of payment 1 list the titles in the same order, T-1 before T-3, which is why the
// due dates read 20/03 before 09/03 and are not sorted. They are $T + 10 and $T - 1 written as
// calendar dates.
TEST_F(HostDbRoutines, IndexesDescriptionsAccountsAndSuppliers)
{
    ExpectCases(this, *c, {
        {"SELECT \"TOLVA_FIN.VALOR_INDICE\"(2, $T + 0.75)", 5.1234},   // time ignored
        {"SELECT \"TOLVA_FIN.VALOR_INDICE\"(2, $T - 1)", 5.0},
        {"SELECT \"TOLVA_FIN.VALOR_INDICE\"(2, $T - 2)", QVariant()},  // no value that day
        {"SELECT \"TOLVA_FIN.VALOR_INDICE\"(1, $T - 9)", 1.0},         // the national currency
        {"SELECT \"TOLVA_FIN.VALOR_INDICE\"(NULL, $T)", QVariant()},
        {"SELECT \"TOLVA_FIN.ESPECIE\"(1)", QStringLiteral("TIT - TITULO")},
        {"SELECT substr(\"TOLVA_FIN.ESPECIE\"(2), 1, 3)", QStringLiteral("NF ")},
        {"SELECT \"TOLVA_FIN.ESPECIE\"(0)", QVariant()},
        {"SELECT \"TOLVA_FIN.DESCRICAO_TITULO\"(1)", QStringLiteral("FORNECEDOR UM")},
        {"SELECT \"TOLVA_FIN.DESCRICAO_TITULO\"(2)", QStringLiteral("CLIENTE UM")},
        {"SELECT \"TOLVA_FIN.DESCRICAO_TITULO\"(3)", QStringLiteral("FAVORECIDO X")},
        {"SELECT \"TOLVA_FIN.PROCURA_CONTA_EMPENHO\"(3101, 1, NULL)", QStringLiteral("3101")},
        {"SELECT \"TOLVA_FIN.PROCURA_CONTA_EMPENHO\"(3101, 2, 10)", QStringLiteral("3101")},   // the branch's head company
        {"SELECT \"TOLVA_FIN.PROCURA_CONTA_EMPENHO\"(3102, 1, NULL)", QVariant()},             // inactive
        {"SELECT \"TOLVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS\"(1)", QStringLiteral("1")},
        {"SELECT \"TOLVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS\"(2)", QStringLiteral("1")},
        {"SELECT \"TOLVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS\"(3)", QStringLiteral("0")},
        {"SELECT \"TOLVA_MAT.SITUACAO_FORNECEDOR\"(1)", QStringLiteral("A")},
        {"SELECT \"TOLVA_MAT.SITUACAO_FORNECEDOR\"(2)", QStringLiteral("B")},                  // inactive entity
        {"SELECT \"TOLVA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA\"(1)", QVariant()},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO\"(1, $T)", QStringLiteral("T-1, T-3")},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO\"(1, $T)", QStringLiteral("20/03/2026, 09/03/2026")},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO\"(1, $T)", QStringLiteral("18/02/2026, 01/03/2026")},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO\"(1, $T)", QStringLiteral("PRIMEIRA, TERCEIRA")},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO\"(5, $T)", QVariant()},
    });
}

// The release cases find its last day at $T + 3: 3.6 still passes, as the time is dropped, and 4
// does not. The user name is taken without regard to case or surrounding blanks, but has to be the
// right user. A missing title number answers 0, not NULL.
TEST_F(HostDbRoutines, PermissionsAndReleasesFollowTheConnectedUser)
{
    ExpectCases(this, *c, {
        {"SELECT \"TOLVA.PERMISSAO_EMPRESA\"(1)", QStringLiteral("1")},
        {"SELECT \"TOLVA.PERMISSAO_EMPRESA\"('1')", QStringLiteral("1")},
        {"SELECT \"TOLVA.PERMISSAO_EMPRESA\"(2)", QStringLiteral("0")},
        {"SELECT COUNT(*) FROM \"TOLVA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA IN (SELECT * FROM \"TOLVA.EMPRESAS_PERMITIDAS\")", QStringLiteral("1")},
        {"SELECT \"TOLVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO\"(1)", QStringLiteral("1")},
        {"SELECT \"TOLVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO\"(2)", QStringLiteral("0")},
        {"SELECT \"TOLVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO\"(3)", QStringLiteral("1")},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR\"(1, 1, 'T-1', ' tolva ', $T + 3.6)", QStringLiteral("1")},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR\"(1, 1, 'T-1', 'TOLVA', $T + 4)", QStringLiteral("0")},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR\"(1, 1, 'T-1', 'OUTRO', $T + 3)", QStringLiteral("0")},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR\"(1, 1, NULL, 'TOLVA', $T + 3)", QStringLiteral("0")},
    });
    const QString permitted = QStringLiteral("SELECT CODIGO_EMPRESA FROM \"TOLVA.EMPRESAS_PERMITIDAS\" ORDER BY 1");
    EXPECT_EQ(Joined(*c, permitted), QStringLiteral("1"));
    // The same database opened as another user. The permitted companies and the right to
    // occurrence 2 both come out differently, so they depend on the connection's user and not on
    // anything set in the session. The name is given in lower case and still finds its rows.
    auto other = Connection::Open(c->Location(), QStringLiteral("outro"));
    EXPECT_EQ(Joined(*other, permitted), QStringLiteral("2"));
    EXPECT_EQ(other->SelectValue(QStringLiteral("SELECT \"TOLVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO\"(2)")).toInt(), 1);
}

// A known code is replaced by a sentence. For ORA-20001 the text after the code is kept, without
// the lines that follow, and an unknown code passes through with its code. The ORA-12899 cases
// leave out the column, the lengths or both, and the sentence must shrink to fit. The formatters
// return what they cannot format unchanged, such as a CPF of 15 digits.
TEST_F(HostDb, ErrorTextsAndDocumentFormats)
{
    ExpectCases(this, *c, {
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-00001: unique constraint (TOLVA_FIN.PK_BANCO) violated')",
         QStringLiteral("Registro já cadastrado: a chave informada já existe.")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-02292: integrity constraint violated - child record found')",
         QStringLiteral("O registro não pode ser excluído porque existem registros dependentes.")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-20001: Título bloqueado para alteração\nORA-06512: at line 3')",
         QStringLiteral("Título bloqueado para alteração")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('Falha qualquer\nsegunda linha')", QStringLiteral("Falha qualquer")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-12345: outra coisa')", QStringLiteral("ORA-12345: outra coisa")},
        // The server connection's own failures: lost, not made again, and a
        // time-out, which names its limit in the connection's words.
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-03113: end-of-file on communication channel: (server closed)')",
         QStringLiteral("A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada. Tente novamente.")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-03114: not connected to ORACLE: (no server)')",
         QStringLiteral("A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada. Tente novamente.")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-01013: O servidor não respondeu no tempo limite de 60 s.')",
         QStringLiteral("O servidor não respondeu no tempo limite de 60 s.")},
        // A lock not had in time, and a commit whose fate could not be
        // known: one sentence each, the technical line left out.
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-00054: resource busy and acquire with NOWAIT specified\n(SQLSTATE 55P03)')",
         QStringLiteral("O registro está em uso por outra sessão, que não o liberou a tempo; a operação não foi gravada. Tente novamente.")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-25408: can not safely replay call')",
         QStringLiteral("A conexão com o servidor de banco de dados caiu enquanto a gravação era confirmada, e não é possível saber se "
                        "ela foi gravada. Antes de gravar de novo, feche e abra a tela e confira se o registro já está lá: se estiver, "
                        "não grave outra vez.")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"(NULL)", QVariant()},
        // a text too long for its column, with what the database could tell of it
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-12899: value too large for column \"TOLVA_FIN\".\"TITULO_PAGAR\".\"NUMERO_TITULO\" "
         "(actual: 31, maximum: 30)')",
         QStringLiteral("O texto informado para o campo NUMERO_TITULO tem 31 caracteres; o máximo é 30.")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-12899: value too large for column (maximum: 20)')",
         QStringLiteral("O texto informado é maior do que o campo comporta (máximo de 20 caracteres).")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-12899: value too large for column \"OBS\"')",
         QStringLiteral("O texto informado para o campo OBS é maior do que o campo comporta.")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-12899: value too large for column')",
         QStringLiteral("O texto informado é maior do que o campo comporta.")},
        {"SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"('ORA-00911: invalid character: a NUL character in the value of :OBS')",
         QStringLiteral("O texto informado contém um caractere nulo (código 0), que não pode ser gravado.")},
        {"SELECT \"TOLVA.FORMATA_CNPJ\"('11222333000181')", QStringLiteral("11.222.333/0001-81")},
        {"SELECT \"TOLVA.FORMATA_CNPJ\"('11.222.333/0001-81')", QStringLiteral("11.222.333/0001-81")},
        {"SELECT \"TOLVA.FORMATA_CNPJ\"(1222333000181)", QStringLiteral("01.222.333/0001-81")},   // stored as a number
        {"SELECT \"TOLVA.FORMATA_CPF\"('12345678909')", QStringLiteral("123.456.789-09")},
        {"SELECT \"TOLVA.FORMATA_CPF\"('123456789012345')", QStringLiteral("123456789012345")},
        {"SELECT \"TOLVA.FORMATA_CPF\"(NULL)", QVariant()},
        {"SELECT \"TOLVA.FORMATA_RG_INSCRICAO\"('283456789')", QStringLiteral("283.456.789")},
        {"SELECT \"TOLVA.FORMATA_RG_INSCRICAO\"('ISENTO')", QStringLiteral("ISENTO")},
    });
}

TEST_F(HostDb, TextAggregateJoinsDistinctValuesWithinItsLimit)
{
    // Numbers in NUMERO, texts in CARACTER, one group per CHAVE.
    c->ExecuteScript(QStringLiteral("INSERT INTO \"TOLVA.CLAUSULA_IN\" (CHAVE, NUMERO, CARACTER) VALUES "
                                    "(1, 12, NULL), (1, 3, NULL), (1, 12, NULL), (1, NULL, NULL), (2, NULL, 'b'), (2, NULL, 'a '), "
                                    "(3, NULL, NULL), (4, NULL, 'aaaa'), (4, NULL, 'bbbb'), (4, NULL, 'cccc');"));
    // Joins one column of one group. The column's name has to be written into the text, since a
    // bind can only carry a value; the group and the limit are bound.
    auto grupo = [this](int g, int limite, const char *column = "CARACTER") {
        return Value(QStringLiteral("SELECT \"TOLVA.CONCATENA_DISTINTOS\"(%1, ?2) FROM \"TOLVA.CLAUSULA_IN\" WHERE CHAVE = ?1")
                         .arg(QLatin1String(column)), {g, limite});
    };
    // Sorted as text, 12 would come before 3. The duplicate 12 and the NULL of this group both
    // disappear.
    EXPECT_EQ(grupo(1, 100, "NUMERO").toString(), QStringLiteral("3, 12"));   // numbers in numeric order, once each
    // The trailing blank of 'a ' is cut, and the values are sorted although 'b' was inserted
    // first.
    EXPECT_EQ(grupo(2, 100).toString(), QStringLiteral("a, b"));
    // A group holding nothing but NULLs gives NULL, not an empty text.
    EXPECT_TRUE(grupo(3, 100).isNull());
    // A value that would pass the limit is left out whole.
    EXPECT_EQ(grupo(4, 11).toString(), QStringLiteral("aaaa, bbbb"));
    // The full text is 3 x 4 characters plus two separators of 2, which makes 16, so a text
    // exactly at the limit is kept. With a limit of 11 the first two values take 10 and the third
    // would not fit.
    EXPECT_EQ(grupo(4, 16).toString(), QStringLiteral("aaaa, bbbb, cccc"));
    // Grouped and reached from Oracle text.
    const auto t = db::Translate(QStringLiteral("SELECT CHAVE, TOLVA.CONCATENA_DISTINTOS(CARACTER, 100) L, TOLVA.CONCATENA_DISTINTOS(NUMERO) N "
                                                "FROM TOLVA.CLAUSULA_IN GROUP BY CHAVE ORDER BY CHAVE"), c->Kind());
    ASSERT_TRUE(t->error.isEmpty()) << qPrintable(t->error);
    const QList<QVariantList> rows = catalogo::Nativo(*c, t->steps[0].sql);
    // One row for each CHAVE from 1 to 4, so rows[0] is the group of numbers and rows[2] the one
    // with NULLs only. In the statement N is asked for without a limit, the form with a single
    // argument.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("3, 12"));
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("a, b"));
    EXPECT_TRUE(rows[2][1].isNull() && rows[2][2].isNull());
}

TEST_F(HostDbRoutines, CostDistributionProceduresAddUpToTheTitle)
{
    Fixture(QString::fromUtf8(hostdb_test::kCostFixture));
    // The fixture wrote cost line 1 with its own key: the sequence moves past it.
    EXPECT_EQ(c->NextSequenceValue(QStringLiteral("TOLVA_FIN.SQ_CUSTO_TITULO_PAGAR")), 1);
    // Sums up a title's cost lines as count and total, so "3:1000.0" stands for three lines that
    // add up to 1000. Lost lines and wrong amounts both show in the one comparison.
    auto lines = [this](int title) {
        const QList<QVariantList> r = c->SelectRows(
            QStringLiteral("SELECT COUNT(*), SUM(VALOR) FROM \"TOLVA_FIN.CUSTO_TITULO_PAGAR\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1"), {title});
        return QStringLiteral("%1:%2").arg(r.value(0).value(0).toInt()).arg(r.value(0).value(1).toDouble(), 0, 'f', 1);
    };
    // The 600 not yet distributed of title 1 (1000) is shared 1/3 : 2/3.
    Value(QStringLiteral("SELECT \"TOLVA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR\"(1, 1)"));
    // The line of 400 from the fixture stays, and 200 and 400 are added, which brings the title to
    // its 1000.
    EXPECT_EQ(lines(1), QStringLiteral("3:1000.0"));
    // Key 1 was drawn by the NextSequenceValue check above, so the first line the routine writes
    // has key 2. It carries the smaller share, 600 / 3 = 200.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR FROM \"TOLVA_FIN.CUSTO_TITULO_PAGAR\" WHERE ID_CUSTO_TITULO_PAGAR = 2")).toDouble(), 200.0);
    // Run again, the routine finds nothing left to distribute and adds no line.
    Value(QStringLiteral("SELECT \"TOLVA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR\"(1, 1)"));
    EXPECT_EQ(lines(1), QStringLiteral("3:1000.0"));
    // Title 3 (300) takes the invoice's 1000 : 2000 distribution, replacing what it had.
    Value(QStringLiteral("SELECT \"TOLVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR\"(1, 3, %1)").arg(catalogo::Dia(*c, kToday)));
    // The second run has to replace the lines of the first. If it added to them, the title would
    // have four lines totalling 600.
    Value(QStringLiteral("SELECT \"TOLVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR\"(1, 3, %1)").arg(catalogo::Dia(*c, kToday)));
    EXPECT_EQ(lines(3), QStringLiteral("2:300.0"));
    // 300 split 1 : 2 gives 100 and 200. The letter after each amount is the ORIGEM column, M on
    // both lines.
    EXPECT_EQ(Joined(*c, QStringLiteral("SELECT VALOR, ORIGEM FROM \"TOLVA_FIN.CUSTO_TITULO_PAGAR\" WHERE SEQUENCIAL_TITULO_PAGAR = 3 ORDER BY VALOR")),
              QStringLiteral("100M,200M"));
    // Every line took its key from the sequence.
    EXPECT_EQ(c->NextSequenceValue(QStringLiteral("TOLVA_FIN.SQ_CUSTO_TITULO_PAGAR")),
              Value(QStringLiteral("SELECT MAX(ID_CUSTO_TITULO_PAGAR) FROM \"TOLVA_FIN.CUSTO_TITULO_PAGAR\"")).toLongLong() + 1);
}

TEST_F(HostDbRoutines, AFixedResultReplacesTheComputedValue)
{
    // A fixed result is found by the routine's name and its arguments joined with a bar, here
    // '1|46091'. With NULL in place of the arguments it holds for whatever arguments the routine
    // is called with.
    Fixture(QStringLiteral("INSERT INTO \"TOLVA.RESULTADO_ROTINA\" VALUES ('TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO', '1|$T', 123.45);"
                           "INSERT INTO \"TOLVA.RESULTADO_ROTINA\" VALUES ('TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO', NULL, 0);"));
    // The first title call matches both arguments. The second differs by a day and must still be
    // computed, giving 1000. The contract balance, 4000 by computation, is 0 through the row
    // without arguments.
    ExpectCases(this, *c, {
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"(1, $T)", 123.45},
        {"SELECT \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO\"(1, $T - 1)", 1000.0},
        {"SELECT \"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO\"(NULL, 1)", 0.0},
    });
}

// --- Demo data and database files ---------------------------------------------

bool ValidCpf(const QString &d)
{
    if (d.size() != 11)
        return false;
    // One pass for each check digit: n is its position and also the number of digits before it,
    // weighted from n + 1 down to 2. The second pass thus includes the first check digit.
    for (int n : {9, 10}) {
        int s = 0;
        for (int i = 0; i < n; ++i)
            s += d[i].digitValue() * (n + 1 - i);
        // For 12345678909 the first sum is 210 and 2100 % 11 = 10, which the outer % 10 turns into
        // the digit 0. The second sum is 255 and 2550 % 11 = 9. Both match the last two digits.
        if ((s * 10 % 11) % 10 != d[n].digitValue())
            return false;
    }
    return true;
}

// Tests the two check digits of a CNPJ, given as 14 bare digits without punctuation. Any other
// length is invalid, so an empty text is too.
bool ValidCnpj(const QString &d)
{
    if (d.size() != 14)
        return false;
    for (int n : {12, 13}) {
        int s = 0;
        // The weights run from right to left through 2 to 9 and then start at 2 again, which is
        // what the % 8 does. For the first check digit the leftmost weight is (11 % 8) + 2 = 5,
        // for the second it is 6.
        for (int i = 0; i < n; ++i)
            s += d[i].digitValue() * ((n - 1 - i) % 8 + 2);
        // For 11222333000181 the first sum is 102, with remainder 3, giving 11 - 3 = 8. The second
        // is 120, with remainder 10, giving 1. Remainders 0 and 1 stand for the digit 0, since 11
        // - r would have two digits there.
        const int r = s % 11;
        if ((r < 2 ? 0 : 11 - r) != d[n].digitValue())
            return false;
    }
    return true;
}

TEST(HostDbDemo, DemoDataIsConsistentAndRecent)
{
    // This is a plain TEST without the fixture class, so it sets the clock itself and takes it
    // away at the end. It has to be set before the data is loaded, since the checks below expect
    // rows dated up to kToday.
    db::SetServerClock([] { return kToday + 0.4; });
    auto c = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), true);
    EXPECT_EQ(catalogo::Problemas(*c), QStringList());

    // Every document carries valid check digits.
    const char *documents[] = {"TOLVA_FIS.EMPRESA", "TOLVA_MAT.FORNECEDOR", "TOLVA_FIN.CLIENTE", "TOLVA_FIN.CONTA_CORRENTE_ENTIDADE"};
    int checked = 0;
    for (const char *table : documents)
        for (const QVariantList &r : c->SelectRows(QStringLiteral("SELECT CGC FROM \"%1\"").arg(QLatin1String(table)))) {
            const QString doc = r[0].toString();
            // Eleven digits are taken as a CPF and everything else as a CNPJ, whose check also
            // refuses any length other than 14.
            EXPECT_TRUE(doc.size() == 11 ? ValidCpf(doc) : ValidCnpj(doc)) << table << " " << qPrintable(doc);
            ++checked;
        }
    EXPECT_GE(checked, 10);
    // Shows that the two helpers can say no: each number differs from a valid one in its last
    // digit only. Helpers that accepted everything would make the loop above worthless.
    EXPECT_FALSE(ValidCnpj(QStringLiteral("11222333000182")));
    EXPECT_FALSE(ValidCpf(QStringLiteral("12345678900")));

    EXPECT_EQ(Joined(*c, QStringLiteral("SELECT CODIGO_BANCO FROM \"TOLVA_FIN.BANCO\" ORDER BY 1")),
              QStringLiteral("1,33,41,104,237,341,356,399,409,422,637,745,748,756"));
    // Every bank can be chosen as a paying bank and the company has an account in each.
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.BANCO\" B WHERE REMESSA_PAGAMENTO_ELETRONICO IS NULL"
                                            " OR NOT EXISTS (SELECT 1 FROM \"TOLVA_FIN.CONTA_CORRENTE\" C JOIN \"TOLVA_FIN.AGENCIA\" A"
                                            " ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA"
                                            " WHERE A.CODIGO_BANCO = B.CODIGO_BANCO AND C.ATIVA = 'S')"))
                  .toInt(),
              0);
    // Two contracts of each operation, all within the last 30 days.
    const QString today = catalogo::Dia(*c, kToday);
    EXPECT_EQ(Joined(*c, QStringLiteral("SELECT OPERACAO, COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" "
                                        "WHERE DATA_CONTRATO BETWEEN %1 - 30 AND %1 GROUP BY OPERACAO ORDER BY 1").arg(today)),
              QStringLiteral("C2,E2,P2"));
    // A quotation of both foreign currencies for each of the last 30 days.
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT COUNT(DISTINCT DATA) FROM \"TOLVA_FIN.MOVIMENTO_INDICE\" WHERE CODIGO_INDICE IN (2, 3) "
                                            "AND DATA BETWEEN %1 - 29 AND %1").arg(today)).toInt(), 30);
    // An index value bound by number, 12 days back. It also shows that the demo quotations are
    // reachable through the routine and not only present in the table.
    EXPECT_GT(c->SelectValue(QStringLiteral("SELECT \"TOLVA_FIN.VALOR_INDICE\"(3, ?1)"), {kToday - 12}).toDouble(), 5.0);
    // Titles linked to contracts; ACC/ACE contracts carry their automatic title.
    EXPECT_GE(c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE ID_CONTRATO_CAMBIO IS NOT NULL")).toInt(), 4);
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE OPERACAO IN ('C', 'E') AND SEQUENCIAL_TITULO_PAGAR IS NULL")).toInt(), 0);
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT CODIGO_ESPECIE FROM \"TOLVA_FIN.ESPECIE_TITULO\" WHERE SEQUENCIAL_ESPECIE_TITULO = 1")).toString(), QStringLiteral("TIT"));
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT COUNT(DISTINCT CODIGO_BANCO) FROM \"TOLVA_FIN.TIPO_CODBAR\"")).toInt(), 2);
    // The read-only user has every right denied; both users see the two companies.
    auto reader = Connection::Open(c->Location(), QStringLiteral("consulta"));
    // Each denial is 1, so the three add up to 3. If one of them were NULL the sum would be NULL
    // and read as 0.
    EXPECT_EQ(reader->SelectValue(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_NO_INSERT\"() + \"TOLVA.PKG_TOLVA.GET_NO_UPDATE\"() "
                                                 "+ \"TOLVA.PKG_TOLVA.GET_NO_DELETE\"()")).toInt(), 3);
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_NO_INSERT\"() + \"TOLVA.PKG_TOLVA.GET_NO_UPDATE\"()")).toInt(), 0);
    EXPECT_EQ(reader->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA.EMPRESAS_PERMITIDAS\"")).toInt(), 2);
    // Sequences continue after the demo keys.
    EXPECT_EQ(c->NextSequenceValue(QStringLiteral("TOLVA_FIN.SQ_TITULO_PAGAR")),
              c->SelectValue(QStringLiteral("SELECT MAX(SEQUENCIAL_TITULO_PAGAR) FROM \"TOLVA_FIN.TITULO_PAGAR\"")).toLongLong() + 1);
    // Every title's routines answer.
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\" T "
                                            "WHERE \"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO\"(T.SEQUENCIAL_TITULO_PAGAR, ?1) IS NULL"),
                             {kToday}).toInt(), 0);
    // Loading twice is refused and changes nothing.
    const int titles = c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\"")).toInt();
    // The refusal is only half of the check: the count taken before must be the same afterwards,
    // so that no part of a second load is left behind.
    EXPECT_THROW(hostdb::LoadDemoData(*c), db::EDatabaseError);
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\"")).toInt(), titles);
    // Both connections to the demo database are closed before the next database is opened, the
    // reader, which was opened on c's location, first.
    reader.reset();
    c.reset();

    // A database holding any real master data gets no demo rows at all.
    auto real = hostdb::OpenTestDatabase();
    // One row in one table is enough to refuse the load. Reading back "1MEU BANCO" shows that it
    // was neither changed nor joined by demo banks, and the empty quotation table that no other
    // part of the load went through.
    real->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.BANCO\" (CODIGO_BANCO, NOME) VALUES (1, 'MEU BANCO')"));
    EXPECT_THROW(hostdb::LoadDemoData(*real), db::EDatabaseError);
    EXPECT_EQ(real->SelectValue(QStringLiteral("SELECT COUNT(*) || MAX(NOME) FROM \"TOLVA_FIN.BANCO\"")).toString(), QStringLiteral("1MEU BANCO"));
    EXPECT_EQ(real->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.MOVIMENTO_INDICE\"")).toInt(), 0);
    db::SetServerClock(nullptr);
}

// A module user made by the tool: the rows the module reads to know a user,
// read back through the module's own routines as that user. Nothing given,
// it only reads; made again, its rows are replaced, not added to; an unknown
// company changes nothing.
TEST(HostDbUsers, AModuleUserIsReadOnlyUnlessGivenRightsAndIsMadeAgainInPlace)
{
    auto c = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), true);
    // Opened before the user has any rows and kept open through the whole test. What estado reads
    // after each change is therefore seen by a session that was already running.
    auto ana = Connection::Open(c->Location(), QStringLiteral("ana"));
    // Describes the user in three parts: the insert, update and delete denials as ana's own
    // session sees them, the permitted companies, and four columns of the employee row. In the
    // first part 1 means denied, while the last three columns of the employee row are 1 when the
    // right is given.
    auto estado = [&] {
        return Joined(*ana, QStringLiteral("SELECT \"TOLVA.PKG_TOLVA.GET_NO_INSERT\"(), \"TOLVA.PKG_TOLVA.GET_NO_UPDATE\"(), "
                                           "\"TOLVA.PKG_TOLVA.GET_NO_DELETE\"()"))
               + QLatin1Char('|') + Joined(*ana, QStringLiteral("SELECT CODIGO_EMPRESA FROM \"TOLVA.EMPRESAS_PERMITIDAS\" ORDER BY 1"))
               + QLatin1Char('|') + Joined(*c, QStringLiteral("SELECT VISUALIZAR_TITULO_PAGAR, ALTERAR_DISTRIBUICAO, PERMITE_EXCLUIR_OCORRENCIA, "
                                                              "PERMITE_EXCLUIR_DISTRIB_FIN FROM \"TOLVA_RH.FUNCIONARIO\" WHERE USERNAME = 'ANA'"));
    };
    // The sentence shows the name in upper case, as it is stored, but repeats it in the command
    // the way it was typed. On a server the database's current user is added to the location; on
    // SQLite that part is empty.
    EXPECT_EQ(hostdb::ModuleUserProblem(*c, QStringLiteral("ana"), 1, QStringLiteral("x.db")),
              QStringLiteral("O usuário \"ANA\" não é usuário do módulo de câmbio no banco de dados x.db: não tem empresas nem direitos "
                             "cadastrados. Peça ao administrador do banco de dados que o cadastre com: hostdb_tool usuario \"x.db%1\" ana")
                  .arg(c->Kind() == db::Engine::Sqlite
                           ? QString()
                           : QStringLiteral(" user=") + hostdb::ServerValue(*c, QStringLiteral("SELECT current_user::text")).toString()));
    // On a server the command connects as the DBA who owns the schema, in
    // the form the clerk's location is written in.
    if (c->Kind() != db::Engine::Sqlite) {
        const QString dba = hostdb::ServerValue(*c, QStringLiteral("SELECT current_user::text")).toString();
        // Pairs of the clerk's location and the one the command has to show. They cover a user
        // before the host, a user in the query of a URI, no user at all, and a quoted one among
        // key=value pairs. Each %1 is replaced by the owner's name, and the second case needs it
        // twice.
        const struct {
            const char *clerk, *dba;
        } locais[] = {
            {"postgresql://clerk@dbserver/erp", "postgresql://%1@dbserver/erp"},
            {"postgres://dbserver:5433/erp?user=clerk&sslmode=verify-full", "postgres://%1@dbserver:5433/erp?user=%1&sslmode=verify-full"},
            {"service=erp", "service=erp user=%1"},
            {"host=dbserver user='clerk' dbname=erp", "host=dbserver user=%1 dbname=erp"},
        };
        for (const auto &l : locais)
            EXPECT_TRUE(hostdb::ModuleUserProblem(*c, QStringLiteral("ana"), 1, QLatin1String(l.clerk))
                            .endsWith(QStringLiteral("hostdb_tool usuario \"%1\" ana").arg(QString::fromLatin1(l.dba).arg(dba))))
                << l.clerk;
    }
    // The cases run in order on the same user, so each one after the first also tests replacing
    // the rows of the case before. "001|2|1000" reads: insert and update allowed, delete denied,
    // company 2 only. When only the user's own titles may be seen, the first employee column turns
    // from 1 to 0.
    const struct {
        const char *nome;
        std::function<void(hostdb::ModuleUserRights &)> direitos;
        const char *esperado;
    } casos[] = {
        {"sem opções", [](hostdb::ModuleUserRights &) {}, "111|1,2|1000"},
        {"inserir e alterar, empresa 2", [](hostdb::ModuleUserRights &r) { r.insert = r.update = true; r.companies = {2}; }, "001|2|1000"},
        {"todos, só os próprios títulos",
         [](hostdb::ModuleUserRights &r) {
             r.insert = r.update = r.remove = r.changeAllocation = r.deleteOccurrence = r.deleteAllocation = r.ownTitlesOnly = true;
         },
         "000|1,2|0111"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        // A fresh object for each case, so that no right carries over and anything a case does not
        // set keeps its default.
        hostdb::ModuleUserRights rights;
        k.direitos(rights);
        // The name is given in lower case with blanks around it, and the rows must still be found
        // under 'ANA'.
        hostdb::AddModuleUser(*c, QStringLiteral(" ana "), rights);
        EXPECT_EQ(estado(), QString::fromUtf8(k.esperado));
        // The species and cost objects of the database are its own, once.
        EXPECT_EQ(Joined(*c, QStringLiteral("SELECT (SELECT COUNT(*) FROM \"TOLVA_FIN.ESPECIE_TITULO_USUARIO\" WHERE USUARIO = 'ANA') - "
                                            "(SELECT COUNT(*) FROM \"TOLVA_FIN.ESPECIE_TITULO\"), (SELECT COUNT(*) FROM \"TOLVA_GER.OBJETO_CUSTO_FUNCIONARIO\" O "
                                            "JOIN \"TOLVA_RH.FUNCIONARIO\" F ON F.ID_FUNCIONARIO = O.ID_FUNCIONARIO WHERE F.USERNAME = 'ANA') - "
                                            "(SELECT COUNT(*) FROM \"TOLVA_GER.OBJETO_CUSTO\")")),
                  QStringLiteral("00"));
    }
    EXPECT_EQ(hostdb::ModuleUserProblem(*c, QStringLiteral("ana"), 2, QStringLiteral("x.db")), QString());
    hostdb::ModuleUserRights desconhecida;
    // Company 1 exists and 9 does not. Mixing them shows whether the known one is written before
    // the unknown one is noticed.
    desconhecida.companies = {1, 9};
    // Written out instead of using EXPECT_THROW because the message has to be checked for the
    // company's number. ADD_FAILURE covers the case where nothing is thrown.
    try {
        hostdb::AddModuleUser(*c, QStringLiteral("ana"), desconhecida);
        ADD_FAILURE() << "an unknown company was taken";
    } catch (const rtl::Exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Empresa desconhecida: 9"))) << e.what();
    }
    // The same state the last case left behind: the refused call has removed neither the rights
    // nor the companies, although a successful one replaces them.
    EXPECT_EQ(estado(), QStringLiteral("000|1,2|0111"));
    // The other users keep their own rows.
    EXPECT_EQ(Joined(*c, QStringLiteral("SELECT USUARIO, NO_INSERT, NO_UPDATE, NO_DELETE FROM \"TOLVA.DIREITO_USUARIO\" "
                                        "WHERE USUARIO <> 'ANA' ORDER BY 1")),
              QStringLiteral("CONSULTA111,TOLVA000"));
}

TEST(HostDbFile, CreatingAFileTwiceNeverOverwritesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder sub does not exist yet, so creating the file has to create the folder as well.
    const QString path = dir.filePath(QStringLiteral("sub/host.db"));
    hostdb::CreateDatabaseFile(path, true);
    EXPECT_TRUE(hostdb::CheckDatabaseFile(path).ok) << qPrintable(hostdb::CheckDatabaseFile(path).problems.join('\n'));
    {
        auto c = Connection::Open(path, QStringLiteral("TOLVA"));
        // Marks the file with a value the demo data does not hold, so that an overwritten file
        // could be told from the first one. The block closes the connection before creation is
        // tried again.
        c->Execute(QStringLiteral("UPDATE \"TOLVA_FIS.EMPRESA\" SET RAZAO_SOCIAL = 'DADO REAL' WHERE CODIGO_EMPRESA = 1"));
    }
    // Refused both with and without demo data. The marked company name is read back afterwards,
    // since a throw alone would not show that the file was left untouched.
    EXPECT_THROW(hostdb::CreateDatabaseFile(path, true), rtl::Exception);
    EXPECT_THROW(hostdb::CreateDatabaseFile(path, false), rtl::Exception);
    {
        auto c = Connection::Open(path, QStringLiteral("TOLVA"));
        EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT RAZAO_SOCIAL FROM \"TOLVA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = 1")).toString(),
                  QStringLiteral("DADO REAL"));
    }
    // The listing is exact and sorted by name. It also shows that, with the connections closed, no
    // write-ahead log or shared memory file remains beside the database.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("host.db"), QStringLiteral("host.db-sequences")}));

    // An empty schema checks clean too; a damaged one does not.
    const QString empty = dir.filePath(QStringLiteral("vazio.db"));
    hostdb::CreateDatabaseFile(empty, false);
    EXPECT_TRUE(hostdb::CheckDatabaseFile(empty).ok);
    {
        auto c = Connection::Open(empty, QStringLiteral("TOLVA"));
        // Enforcement is switched off first, or the account pointing at agency 99, which does not
        // exist, could not be inserted. The dropped view is the second damage, which makes the two
        // problems expected below.
        c->ExecuteScript(QStringLiteral("PRAGMA foreign_keys=OFF; INSERT INTO \"TOLVA_FIN.CONTA_CORRENTE\" (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA) VALUES (1, 99);"
                                        "DROP VIEW \"TOLVA_FIN.V_TITULO_PAGAR\";"));
    }
    const hostdb::CheckResult damaged = hostdb::CheckDatabaseFile(empty);
    EXPECT_FALSE(damaged.ok);
    EXPECT_EQ(damaged.problems.size(), 2) << qPrintable(damaged.problems.join('\n'));
    EXPECT_FALSE(hostdb::CheckDatabaseFile(dir.filePath(QStringLiteral("nao-existe.db"))).ok);
    // SQLite can create a database simply by opening its path. The check must report the missing
    // file without leaving an empty one behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nao-existe.db"))));
}

} // namespace

namespace {

// The permission bits of a file or folder; -1 when it is missing.
int Modo(const QString &path)
{
    struct stat st;
    // The mask keeps the nine permission bits and the three special ones and drops the file type,
    // so results compare directly with octal constants such as 0600. As -1 is no possible mode, a
    // missing file fails such a comparison.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// The database, its sequences and every file SQLite puts beside them are
// their owner's alone, in folders of the owner's alone, whatever the umask
// lets through; a file that was there keeps its own mode.
TEST(HostDbFile, FilesAndFoldersMadeArePrivateAndAFileThatWasThereKeepsItsMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // With nothing masked out, a file made with default modes would come out open to everybody. A
    // private mode can then only come from the code that creates the file, not from the settings
    // of the machine running the test.
    const mode_t umaskAntes = ::umask(0);
    // The umask belongs to the whole process, so it has to be put back for the tests that follow.
    // A destructor does this even when one of the ASSERTs below leaves the test early.
    struct Restaura {
        mode_t m;
        ~Restaura() { ::umask(m); }
    } restaura{umaskAntes};
    const QString path = dir.filePath(QStringLiteral("dados/Tolva/cambio/cambio.db"));
    const QString sequences = Connection::SequenceLocation(path);
    hostdb::CreateDatabaseFile(path, true);
    for (const char *folder : {"dados", "dados/Tolva", "dados/Tolva/cambio"})
        EXPECT_EQ(Modo(dir.filePath(QLatin1String(folder))), 0700) << folder;
    EXPECT_EQ(Modo(path), 0600);
    EXPECT_EQ(Modo(sequences), 0600);
    // Written to, each has its write-ahead log and shared memory beside it,
    // and a transaction of the old journal mode its journal.
    auto modosAoGravar = [&](const QString &file) {
        QStringList modos;
        // The connection has to stay open until the modes are read, since SQLite removes the log
        // and the shared memory file when the last connection closes.
        auto c = Connection::Open(path, QStringLiteral("TOLVA"));
        c->Execute(QStringLiteral("UPDATE \"TOLVA_FIS.EMPRESA\" SET RAZAO_SOCIAL = RAZAO_SOCIAL"));
        // Drawing a value writes to the sequence store, as the update before it writes to the
        // database. Both files thus have their companions by the time the modes are read,
        // whichever of them was asked for.
        c->SelectValue(QStringLiteral("SELECT \"SYS.NEXTVAL\"('TOLVA_FIN.SQ_TITULO_PAGAR')"));
        // Written in octal and joined, so three private files read "600 600 600". A file that is
        // not there shows up as a value other than 600.
        for (const QString &f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
            modos << QString::number(Modo(f), 8);
        return modos.join(u' ');
    };
    EXPECT_EQ(modosAoGravar(path), QStringLiteral("600 600 600"));
    EXPECT_EQ(modosAoGravar(sequences), QStringLiteral("600 600 600"));
    {
        auto c = Connection::Open(path, QStringLiteral("TOLVA"));
        c->ExecuteScript(QStringLiteral("PRAGMA journal_mode=DELETE;"));
        c->Begin();
        c->Execute(QStringLiteral("UPDATE \"TOLVA_FIS.EMPRESA\" SET RAZAO_SOCIAL = RAZAO_SOCIAL || 'X'"));
        // In this mode the journal exists only while a transaction with changes is open, so it is
        // looked at between the update and the rollback. The write-ahead mode is set again after
        // the rollback, because SQLite does not change it inside a transaction.
        EXPECT_EQ(Modo(path + QStringLiteral("-journal")), 0600);
        c->Rollback();
        c->ExecuteScript(QStringLiteral("PRAGMA journal_mode=WAL;"));
    }

    // A database its owner shared keeps the mode he gave it, and so do the
    // folders that were there; sequences made again for it are private.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("dados"))).constData(), 0755), 0);
    // With the store gone, the next step has to make it again beside a database that is now 0640.
    // The new file must be 0600 and not take over the wider mode of its neighbour.
    ASSERT_TRUE(QFile::remove(sequences));
    // The connection is a temporary that lives to the end of this statement, so it is closed
    // before the modes are read.
    hostdb::AlignSequences(*Connection::Open(path, QStringLiteral("TOLVA")));
    EXPECT_EQ(Modo(path), 0640);
    EXPECT_EQ(Modo(sequences), 0600);
    EXPECT_EQ(Modo(dir.filePath(QStringLiteral("dados"))), 0755);
    // A new database in a folder that is already there: the file is private, but the folder keeps
    // the 0755 its owner gave it.
    const QString outro = dir.filePath(QStringLiteral("dados/outro.db"));
    hostdb::CreateDatabaseFile(outro, false);
    EXPECT_EQ(Modo(outro), 0600);
    EXPECT_EQ(Modo(dir.filePath(QStringLiteral("dados"))), 0755);
}

TEST(HostDbFile, SequencesKeepOutOfTheSavesAndComeBackWhenTheirFileIsLost)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("host.db"));
    hostdb::CreateDatabaseFile(path, true);
    const QString next = QStringLiteral("SELECT \"SYS.NEXTVAL\"('TOLVA_FIN.SQ_TITULO_PAGAR')");
    const QString largest = QStringLiteral("SELECT MAX(SEQUENCIAL_TITULO_PAGAR) FROM \"TOLVA_FIN.TITULO_PAGAR\"");
    // Declared outside the block, because the largest key is still needed after the connection in
    // it has been closed.
    qint64 top = 0;
    {
        auto c = Connection::Open(path, QStringLiteral("TOLVA"));
        top = c->SelectValue(largest).toLongLong();
        // A value taken inside a save that rolls back stays spent.
        c->Begin();
        EXPECT_EQ(c->SelectValue(next).toLongLong(), top + 1);
        c->Rollback();
        // The rollback undoes the save but not the draw: top + 1 is gone for good and the next
        // value is top + 2. Numbers may therefore have gaps, but two sessions do not get the same
        // one.
        EXPECT_EQ(c->SelectValue(next).toLongLong(), top + 2);
    }
    // The block above has closed the connection, so the store is deleted while nobody has it open.
    ASSERT_TRUE(QFile::remove(Connection::SequenceLocation(path)));
    auto c = Connection::Open(path, QStringLiteral("TOLVA"));
    hostdb::AlignSequences(*c);
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"SYS.SEQUENCES\"")).toInt(), 14);
    // The values drawn earlier were not used in any row, so after the loss the count starts again
    // behind the largest key stored, at top + 1.
    EXPECT_EQ(c->SelectValue(next).toLongLong(), top + 1);
    // Aligning again never lowers a value.
    hostdb::AlignSequences(*c);
    // The largest key in the table is still top. Had aligning simply written that value again,
    // this would repeat top + 1, which has just been given out.
    EXPECT_EQ(c->SelectValue(next).toLongLong(), top + 2);
}

// The file check looks at the sequence store as at the database itself and
// names it: a foreign or damaged store fails the check, a missing one does
// not (it is made again), and the check writes into neither.
TEST(HostDbFile, TheCheckLooksAtTheSequenceStoreToo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("host.db"));
    hostdb::CreateDatabaseFile(path, false);
    const QString store = Connection::SequenceLocation(path);
    // The starting point must pass, or the failures below could have another cause than the store
    // put in its place.
    ASSERT_TRUE(hostdb::CheckDatabaseFile(path).ok);
    QFile original(store);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // A copy of the good store, from which the damaged one is made: everything in it stays right
    // except the bytes overwritten below.
    const QByteArray bom = original.readAll();
    original.close();
    struct Caso {
        const char *nome;
        std::function<void()> prepara;
    };
    // Builds a database under another name and moves it into the store's place. The connection is
    // closed before the move, so that the file is complete, and the old store is removed first
    // because QFile::rename does not replace an existing file.
    auto sql = [&store](const char *text) {
        auto c = Connection::Open(store + QStringLiteral("-outro"), QStringLiteral("TOLVA"));
        c->ExecuteScript(QString::fromUtf8(text));
        c.reset();
        QFile::remove(store);
        QFile::rename(store + QStringLiteral("-outro"), store);
    };
    const Caso casos[] = {
        {"de outro programa", [&] { sql("PRAGMA journal_mode=DELETE; CREATE TABLE clientes(nome TEXT);"); }},
        {"texto", [&] {
             QFile f(store);
             f.open(QIODevice::WriteOnly);
             f.write("isto nao e um arquivo de sequencias");
         }},
        {"página danificada", [&] {
             // The second page's header: a tree page of no known kind.
             QByteArray b = bom;
             // The second page has to exist, or the replacement below would damage nothing. The
             // ASSERT leaves only this lambda.
             ASSERT_GE(b.size(), 2 * 4096);
             // With pages of 4096 bytes the second one starts at offset 4096, and its header
             // stands right there. The first page, with the file's own header, is untouched, so
             // the file still looks like a database and only reading further shows the damage.
             b.replace(4096, 16, QByteArray(16, '\x5a'));
             QFile f(store);
             f.open(QIODevice::WriteOnly);
             f.write(b);
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(store);
        c.prepara();
        // The bytes are kept from just before the check and compared just after it: a check that
        // repaired, replaced or merely wrote into the store would be caught. The file is closed in
        // between so that it is not held open during the check.
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray antes = f.readAll();
        f.close();
        const hostdb::CheckResult r = hostdb::CheckDatabaseFile(path);
        EXPECT_FALSE(r.ok);
        // The store's path has to appear in the report, as that is what tells the reader which of
        // the two files is damaged.
        EXPECT_TRUE(r.problems.join('\n').contains(store)) << qPrintable(r.problems.join('\n'));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), antes);
        f.close();
    }
    QFile::remove(store);
    EXPECT_TRUE(hostdb::CheckDatabaseFile(path).ok) << qPrintable(hostdb::CheckDatabaseFile(path).problems.join('\n'));
    // The missing store passes the check but is not made by it; the file must still be absent
    // afterwards.
    EXPECT_FALSE(QFile::exists(store));
}

// A text longer than its column, or holding a NUL character, is refused
// the same on both engines, whoever writes it: a statement's bind, a
// column's default, a routine. Nothing of it is stored, never a cut part.
TEST_F(HostDb, ValuesNoColumnHoldsAreRefusedOnBothEngines)
{
    const bool server = c->Kind() == db::Engine::Postgres;
    // The routine as the SQLite side runs it: it writes its argument twice, so 'ab' becomes
    // 'abab', too long for B. Its parameter c is the connection that makes the call and hides the
    // fixture's own c. The server gets the same routine as an SQL function below.
    db::RegisterProcedure(QStringLiteral("TOLVA.PKG_TESTE_TAMANHO.DOBRA"), {db::ParamMode::In}, [](Connection &c, QVariantList &a) {
        c.Execute(QStringLiteral("UPDATE \"TOLVA.TESTE_TAMANHO\" SET B = ?1 || ?1 WHERE ID = 0"), {a[0]});
        return QVariant();
    });
    // The routine has just been registered, so translations kept from before it must not be used
    // again.
    db::ClearTranslationCache();
    if (server) {
        // On the server the names are in lower case, and a package routine is a function whose
        // name joins package and routine with two underscores.
        c->ExecuteNative(QStringLiteral(
            "CREATE TABLE tolva.teste_tamanho(id numeric, a varchar(3), b varchar(3), c varchar(2) DEFAULT 'xyz');"
            "CREATE FUNCTION tolva.pkg_teste_tamanho__dobra(p text) RETURNS void LANGUAGE sql AS "
            "$$ UPDATE tolva.teste_tamanho SET b = p || p WHERE id = 0 $$;"));
    } else {
        c->ExecuteScript(QStringLiteral(
            "CREATE TABLE \"TOLVA.TESTE_TAMANHO\"(ID NUMBER, A VARCHAR2(3), B VARCHAR2(3), C VARCHAR2(2) DEFAULT 'xyz')"));
        // The connection was opened in SetUp, before the routine was registered, so its functions
        // are registered once more to include it.
        c->RegisterFunctions();
    }
    // C is given because its default, 'xyz', is longer than the column and would be refused. This
    // row is the target of the updates and of the routine.
    c->Execute(QStringLiteral("INSERT INTO \"TOLVA.TESTE_TAMANHO\" (ID, A, C) VALUES (0, 'z', 'ok')"));

    const QString column = QStringLiteral("\"TOLVA\".\"TESTE_TAMANHO\".");
    // Lengths count characters, not bytes: 'çãõ' fits into three although it takes six bytes in
    // UTF-8, and 'abçd' is refused with 4. The fourth case leaves C out, so its default fails with
    // 3 against 2.
    const struct {
        const char *oracle;
        QString a;
        QString refused;  // empty: stored
    } cases[] = {
        {"INSERT INTO TOLVA.TESTE_TAMANHO (ID, A, C) VALUES (:ID, :A, 'ok')", QStringLiteral("çãõ"), {}},
        {"INSERT INTO TOLVA.TESTE_TAMANHO (ID, A, C) VALUES (:ID, :A, 'ok')", QStringLiteral("abcd"),
         db::ValueTooLargeText(column + QStringLiteral("\"A\""), 4, 3)},
        {"UPDATE TOLVA.TESTE_TAMANHO SET A = :A WHERE ID = 0 AND :ID > 0", QStringLiteral("abçd"),
         db::ValueTooLargeText(column + QStringLiteral("\"A\""), 4, 3)},
        {"INSERT INTO TOLVA.TESTE_TAMANHO (ID, A) VALUES (:ID, :A)", QStringLiteral("x"),
         db::ValueTooLargeText(column + QStringLiteral("\"C\""), 3, 2)},
        {"BEGIN TOLVA.PKG_TESTE_TAMANHO.DOBRA(:A); END;", QStringLiteral("ab"), db::ValueTooLargeText(column + QStringLiteral("\"B\""), 4, 3)},
        {"INSERT INTO TOLVA.TESTE_TAMANHO (ID, A, C) VALUES (:ID, :A, 'ok')", QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
         db::NulCharacterText(QStringLiteral("the value of :A"))},
        {"UPDATE TOLVA.TESTE_TAMANHO SET A = :A WHERE ID = 0 AND :ID > 0", QString(QChar(0)), db::NulCharacterText(QStringLiteral("the value of :A"))},
    };
    int id = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.oracle);
        ++id;
        QString error;
        try {
            const auto t = db::Translate(QString::fromUtf8(k.oracle), c->Kind());
            // Only two names occur, so anything other than A is answered with the row's id. A
            // statement without :ID simply does not ask for it.
            db::ExecuteTranslation(*c, *t, {[&](const QString &n) { return n == QLatin1String("A") ? QVariant(k.a) : QVariant(id); }, {}});
        } catch (const db::EDatabaseError &e) {
            error = e.Message();
        }
        if (k.refused.isEmpty()) {
            EXPECT_EQ(error.toStdString(), "");
        } else if (server && !k.refused.startsWith(QLatin1String("ORA-00911"))) {
            // The server names the column in its own words, under Oracle's code.
            EXPECT_TRUE(error.startsWith(QLatin1String("ORA-12899: value too large for column"))) << qPrintable(error);
        } else {
            // The whole message is compared, on SQLite for all refusals and on the server for the
            // NUL character. It therefore pins the column's name and both lengths as well as the
            // code.
            EXPECT_EQ(error.toStdString(), k.refused.toStdString());
        }
    }
    // Only the starting row and the first case are there. Row 0 still holds 'z' and an empty B
    // after two refused updates and the refused routine, so nothing was stored in part.
    EXPECT_EQ(Joined(*c, QStringLiteral("SELECT ID, ':', A, ':', B FROM \"TOLVA.TESTE_TAMANHO\" ORDER BY ID")),
              QStringLiteral("0:z:,1:çãõ:"));
}

// A value no DATE or NUMBER column of Oracle's holds is refused alike on both
// engines, by every way a value reaches a column (a bound value, TO_DATE and
// TO_NUMBER of a text, a literal of the statement, an update), with Oracle's
// code and the error translation's Portuguese; NUMBER(7,2) keeps a value
// rounded half away from zero to two decimals. Nothing refused is stored.
TEST_F(HostDb, BadDatesAndNumbersAreRefusedAlikeOnBothEngines)
{
    // The same declaration makes the table on either engine.
    const QString ddl = QStringLiteral("CREATE TABLE \"TOLVA.TESTE_VALOR\"(ID NUMBER, D DATE, N NUMBER, V NUMBER(7,2));");
    if (c->Kind() == db::Engine::Postgres) {
        // The server's table is made from the same declaration through the schema translation. The
        // result is split into statements so that the one for public.dual can be left out, and the
        // rest is run together.
        hostdb::PostgresScript server;
        server.AddSchema(ddl);
        QStringList statements;
        for (const QString &s : hostdb::SplitServerScript(server.Ddl()))
            if (!s.contains(QLatin1String("public.dual")))   // the database has its own
                statements << s;
        c->ExecuteNative(statements.join(QLatin1String(";\n")));
    } else {
        c->ExecuteScript(ddl);
    }
    // Cleared once the table exists, so that statements are translated with its columns in place.
    db::ClearTranslationCache();
    // Day 45366 is 15 March 2024. The refused updates below aim at this row, and its D and N are
    // compared with these values at the end.
    c->Execute(QStringLiteral("INSERT INTO \"TOLVA.TESTE_VALOR\" (ID, D, N, V) VALUES (0, 45366, 1, 1)"));

    const QHash<QString, QString> portuguese{
        {QStringLiteral("ORA-01839"), QStringLiteral("Data inválida: o dia informado não existe nesse mês.")},
        {QStringLiteral("ORA-01841"), QStringLiteral("Data inválida: o ano deve estar entre 1 e 9999.")},
        {QStringLiteral("ORA-01843"), QStringLiteral("Data inválida: o mês deve estar entre 1 e 12.")},
        {QStringLiteral("ORA-01847"), QStringLiteral("Data inválida: o dia deve estar entre 1 e o último dia do mês.")},
        {QStringLiteral("ORA-01850"), QStringLiteral("Hora inválida: a hora deve estar entre 0 e 23.")},
        {QStringLiteral("ORA-01722"), QStringLiteral("Número inválido.")},
        {QStringLiteral("ORA-01426"), QStringLiteral("Número grande demais para ser gravado.")},
        {QStringLiteral("ORA-01438"), QStringLiteral("O valor informado é maior do que o campo comporta.")},
    };
    const double infinity = HUGE_VAL;
    // The column list does more than name the target: read looks for " D)" or " N)" in the text to
    // find out which column to fetch. Changing how these are written breaks that.
    const char *const intoD = "INSERT INTO TOLVA.TESTE_VALOR (ID, D) VALUES (:ID, :X)";
    const char *const intoN = "INSERT INTO TOLVA.TESTE_VALOR (ID, N) VALUES (:ID, :X)";
    const char *const intoV = "INSERT INTO TOLVA.TESTE_VALOR (ID, V) VALUES (:ID, :X)";
    // NUMBER(7,2) holds up to 99999.99. Rounding comes before the range check, so 99999.995
    // becomes 100000.00 and is refused. It follows the decimal digits, not the binary value: the
    // double 1.005 lies slightly below that number and still has to give 1.01.
    const struct {
        const char *oracle;
        QVariant x;
        const char *refused;   // the code; null: stored
        const char *stored;    // D as DD/MM/YYYY, V and N as numbers
    } cases[] = {
        {intoD, QStringLiteral("31/02/2024"), "ORA-01839", nullptr},
        {intoD, QStringLiteral("01/01/0000"), "ORA-01841", nullptr},
        {intoD, QStringLiteral("32/01/2024"), "ORA-01847", nullptr},
        {intoD, QStringLiteral("15/13/2024"), "ORA-01843", nullptr},
        {intoD, QStringLiteral("15/03/2024 25:00:00"), "ORA-01850", nullptr},
        {intoD, QDate(2024, 2, 31), "ORA-01839", nullptr},   // no such day: an invalid date
        {intoD, QDateTime(QDate(10000, 1, 1), QTime(0, 0)), "ORA-01841", nullptr},
        {intoD, 3000000.0, "ORA-01841", nullptr},   // days: in the year 10113
        {intoD, QStringLiteral("29/02/2024"), nullptr, "29/02/2024"},
        {intoN, std::nan(""), "ORA-01722", nullptr},
        {intoN, infinity, "ORA-01426", nullptr},
        {intoN, -infinity, "ORA-01426", nullptr},
        {intoN, QStringLiteral("NaN"), "ORA-01722", nullptr},
        {intoN, QStringLiteral("-Infinity"), "ORA-01722", nullptr},
        {intoN, QStringLiteral("12a"), "ORA-01722", nullptr},
        {intoN, QStringLiteral("1234,567"), nullptr, "1234.567"},
        {intoV, 123456.0, "ORA-01438", nullptr},
        {intoV, 99999.995, "ORA-01438", nullptr},   // rounds up to 100000
        {intoV, QStringLiteral("1234,567"), nullptr, "1234.57"},
        {intoV, 1.005, nullptr, "1.01"},
        {intoV, -2.675, nullptr, "-2.68"},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, D) VALUES (:ID, TO_DATE(:X, 'DD/MM/YYYY'))", QStringLiteral("29/02/2023"), "ORA-01839", nullptr},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, D) VALUES (:ID, TO_DATE(:X, 'DD/MM/YYYY'))", QStringLiteral("00/01/2024"), "ORA-01847", nullptr},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, D) VALUES (:ID, TO_DATE(:X, 'DD/MM/YYYY'))", QStringLiteral("01/01/0000"), "ORA-01841", nullptr},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, D) VALUES (:ID, TO_DATE(:X))", QStringLiteral("31/04/2024"), "ORA-01839", nullptr},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, D) VALUES (:ID, TO_DATE(:X))", QStringLiteral("30/04/2024 10:00:00"), nullptr, "30/04/2024"},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, N) VALUES (:ID, TO_NUMBER(:X))", QStringLiteral("NaN"), "ORA-01722", nullptr},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, N) VALUES (:ID, TO_NUMBER(:X))", QStringLiteral("inf"), "ORA-01722", nullptr},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, V) VALUES (:ID, TO_NUMBER(:X))", QStringLiteral("99999,995"), "ORA-01438", nullptr},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, V) VALUES (:ID, TO_NUMBER(:X))", QStringLiteral("0,125"), nullptr, "0.13"},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, D) VALUES (:ID, '31/02/2024')", {}, "ORA-01839", nullptr},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, N) VALUES (:ID, 'NaN')", {}, "ORA-01722", nullptr},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, V) VALUES (:ID, 123456.7)", {}, "ORA-01438", nullptr},
        {"INSERT INTO TOLVA.TESTE_VALOR (ID, V) VALUES (:ID, 0.125)", {}, nullptr, "0.13"},
        // An update of the first row goes through the same checks.
        {"UPDATE TOLVA.TESTE_VALOR SET D = :X WHERE ID = 0 AND :ID > 0", QStringLiteral("30/02/2024"), "ORA-01839", nullptr},
        {"UPDATE TOLVA.TESTE_VALOR SET N = :X WHERE ID = 0 AND :ID > 0", infinity, "ORA-01426", nullptr},
        {"UPDATE TOLVA.TESTE_VALOR SET V = :X WHERE ID = 0 AND :ID > 0", QStringLiteral("7,555"), nullptr, "7.56"},
    };
    auto read = [&](int id, const QString &oracle) {
        // Takes the column from the statement's own text, by the end of an insert's column list or
        // by the SET of an update. V is what remains when neither D nor N is found, so a fourth
        // column would need a test of its own here.
        const char column = oracle.contains(QLatin1String(" D)")) || oracle.contains(QLatin1String("SET D")) ? 'D'
                            : oracle.contains(QLatin1String(" N)")) || oracle.contains(QLatin1String("SET N")) ? 'N'
                                                                                                            : 'V';
        const QList<QVariantList> rows = c->SelectRows(
            QStringLiteral("SELECT %1 FROM \"TOLVA.TESTE_VALOR\" WHERE ID = ?").arg(QLatin1Char(column)), {id});
        if (rows.isEmpty())
            return QStringLiteral("(no row)");
        const QVariant v = rows[0][0];
        // The time is cut off before the day is turned into a date, so 30/04/2024 10:00:00 reads
        // back as 30/04/2024.
        if (column == 'D')
            return QDate(1899, 12, 30).addDays(qint64(std::floor(v.toDouble()))).toString(QStringLiteral("dd/MM/yyyy"));
        // Fifteen significant digits are enough for the values in the table and hide the binary
        // remainder, so 1234.567 reads back exactly as it is written there.
        return QString::number(v.toDouble(), 'g', 15);
    };
    int id = 0;
    for (const auto &k : cases) {
        // Counted up before use, so the first case writes row 1. Row 0 is kept for the updates,
        // and because each case has an id of its own, a refused insert can be checked by counting
        // the rows with it.
        ++id;
        SCOPED_TRACE(QStringLiteral("%1 with %2").arg(QString::fromUtf8(k.oracle), k.x.toString()).toStdString());
        QString error;
        try {
            const auto t = db::Translate(QString::fromUtf8(k.oracle), c->Kind());
            // Asked for X, the callback gives the case's value; for anything else, the id. The
            // cases with the value written into the statement have no :X, and their empty variant
            // goes unused.
            db::ExecuteTranslation(*c, *t, {[&](const QString &n) { return n == QLatin1String("X") ? k.x : QVariant(id); }, {}});
        } catch (const db::EDatabaseError &e) {
            error = e.Message();
        }
        const bool update = QString::fromUtf8(k.oracle).startsWith(QLatin1String("UPDATE"));
        // An accepted case must raise no error and read back as expected, from row 0 if it was an
        // update. The continue keeps it away from the checks on refusals.
        if (!k.refused) {
            EXPECT_EQ(error.toStdString(), "");
            EXPECT_EQ(read(update ? 0 : id, QString::fromUtf8(k.oracle)).toStdString(), k.stored);
            continue;
        }
        EXPECT_TRUE(error.startsWith(QLatin1String(k.refused))) << qPrintable(error);
        // The message as raised is passed through the error translation, which has to recognise
        // the code in front and give the sentence listed for it. Both engines must therefore raise
        // the code in the same form.
        EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT \"TOLVA.PKG_ERRO.MENSAGEM_ERRO\"(?)"), {error}).toString().toStdString(),
                  portuguese.value(QLatin1String(k.refused)).toStdString());
        // An update has no row of its own to count; its effect on row 0 is checked after the loop.
        if (!update)
            EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"TOLVA.TESTE_VALOR\" WHERE ID = ?"), {id}).toInt(), 0);
    }
    // The refused updates left the first row as it was.
    EXPECT_EQ(Joined(*c, QStringLiteral("SELECT N FROM \"TOLVA.TESTE_VALOR\" WHERE ID = 0")), QStringLiteral("1"));
    // The argument is only a piece of a statement, enough for read to choose column D. V is not
    // compared here, because the last case was accepted and has set it to 7.56.
    EXPECT_EQ(read(0, QStringLiteral("SET D")).toStdString(), "15/03/2024");
}
