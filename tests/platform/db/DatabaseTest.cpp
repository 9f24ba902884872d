/*
 * Runs Oracle-style SQL and PL/SQL blocks through the query, database and connection classes and
 * checks results, error texts, session isolation and the life cycle of a connection. Queries go
 * through a database object that either borrows the fixture's host connection or logs in by itself
 * from its parameters. The tests rely on rows and routines the fixture has already set up, and the
 * steps within a test share one session, so later expectations depend on earlier statements.
 */
#include "Fixture.h"

#include "platform/db/Routines.h"

#include <QTemporaryDir>

using namespace dbtest;

namespace {

// Returns the message so that callers can compare it or search it. When nothing is thrown the
// result is "no error", so a missing failure shows up as a text mismatch. Only rtl::Exception is
// caught; other exception types pass through to the test.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const rtl::Exception &e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

} // namespace

TEST_F(DbTest, BlocksCallRoutinesAndRunStatementsInOrder)
{
    auto set = Query(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(:empresa); END;"));
    set->ParamByName(QStringLiteral("empresa")).SetAsFloat(5);
    set->ExecSQL();
    // The routine is called without parentheses and in another letter case than in the block
    // above. The value 5 set there must still be held by the session, both in the select list and,
    // on the next line, in a WHERE clause.
    EXPECT_EQ(Select(QStringLiteral("select TOLVA.PKG_TOLVA.Get_Empresa EMPRESA from dual")), QStringLiteral("5"));
    EXPECT_EQ(Select(QStringLiteral("select 1 from dual WHERE 5 = TOLVA.PKG_TOLVA.GET_EMPRESA")), QStringLiteral("1"));

    Exec(QStringLiteral("BEGIN\nTOLVA.SET_NLS_PARAMETERS;\nEND;"));
    EXPECT_EQ(host->State(QStringLiteral("NLS_SET")).toInt(), 1);

    // This row gives the DELETE in the next block something to remove, so a count of 0 proves that
    // the statement after the routine call ran too.
    Exec(QStringLiteral("INSERT INTO tolva.clausula_in(chave, numero) VALUES (3, 1)"));
    // DIVIDE writes its result into the bind passed as third argument: 7 / 2 gives 3.5. The bind
    // is written :Q but read back as "q", so parameter names must match without regard to case.
    // The DELETE has no FROM, a form Oracle accepts.
    auto block = Query(QStringLiteral("BEGIN  TOLVA.PKG_TESTE.DIVIDE(7, :d, :Q);  DELETE TOLVA.CLAUSULA_IN;END;"));
    block->ParamByName(QStringLiteral("d")).SetAsInteger(2);
    block->ExecSQL();
    EXPECT_DOUBLE_EQ(block->ParamByName(QStringLiteral("q")).AsFloat(), 3.5);
    EXPECT_EQ(Select(QStringLiteral("select count(*) from tolva.clausula_in")), QStringLiteral("0"));

    // RESULT gets no value beforehand; the assignment fills it. The routine has to yield 1000.5
    // for title 10, which doubled is 2001.
    auto assign = Query(QStringLiteral("begin :RESULT := tolva_fin.pkg_titulo_pagar.valor_aberto(10) * 2; end;"));
    assign->ExecSQL();
    EXPECT_DOUBLE_EQ(assign->ParamByName(QStringLiteral("RESULT")).AsFloat(), 2001.0);

    // COMMIT inside a block commits the connection's transaction.
    database->StartTransaction();
    Exec(QStringLiteral(" begin insert into tolva_fin.fornecedor(codigo, nome) values (9, 'novo'); commit; end;"));
    EXPECT_FALSE(database->InTransaction());

    // WHEN OTHERS THEN NULL: what ran before stays, the error is swallowed.
    Exec(QStringLiteral("BEGIN INSERT INTO TOLVA.CLAUSULA_IN(CHAVE) VALUES (9); TOLVA.PKG_TESTE.FALHA; "
                        "INSERT INTO TOLVA.CLAUSULA_IN(CHAVE) VALUES (10); EXCEPTION WHEN OTHERS THEN NULL; END;"));
    // Key 9 was inserted before FALHA raised and key 10 comes after it, so only 9 remains. The
    // table was emptied by the earlier block, which is why a single value is expected.
    EXPECT_EQ(Select(QStringLiteral("select chave from tolva.clausula_in")), QStringLiteral("9"));

    // Errors of routines reach the caller with their text.
    EXPECT_EQ(errorOf([&] { Exec(QStringLiteral("BEGIN TOLVA.PKG_TESTE.FALHA; END;")); }),
              QStringLiteral("ORA-20001: CTB_ONLINE falhou"));
    EXPECT_TRUE(errorOf([&] { Exec(QStringLiteral("BEGIN TOLVA.PKG_NAO.EXISTE(1); END;")); }).contains(QLatin1String("unknown routine TOLVA.PKG_NAO.EXISTE")));
    EXPECT_TRUE(errorOf([&] { Exec(QStringLiteral("BEGIN IF 1 = 1 THEN NULL; END IF; END;")); }).contains(QLatin1String("PL/SQL IF")));
    EXPECT_TRUE(errorOf([&] { Exec(QStringLiteral("DECLARE V NUMBER; BEGIN NULL; END;")); }).contains(QLatin1String("DECLARE")));
    // The third argument is the literal 3, which cannot receive an output value, so the call must
    // be refused with the argument's position in the message.
    EXPECT_TRUE(errorOf([&] { Exec(QStringLiteral("BEGIN TOLVA.PKG_TESTE.DIVIDE(1, 2, 3); END;")); }).contains(QLatin1String("OUT argument 3")));
}

TEST_F(DbTest, StatementsOfTheModule)
{
    auto dual = Query(QStringLiteral("UPDATE DUAL SET DUMMY = DUMMY"));
    dual->ExecSQL();
    EXPECT_EQ(dual->RowsAffected(), 1);
    EXPECT_EQ(Select(QStringLiteral("select dummy from dual")), QStringLiteral("X"));

    EXPECT_EQ(Select(QStringLiteral("SELECT TOLVA_FIN.SQ_TITULO_PAGAR.NEXTVAL SEQUENCIAL FROM DUAL")), QStringLiteral("101"));
    // The name without its schema must reach the same sequence, so it continues from 101 to 102.
    // Another NEXTVAL before these lines would shift both numbers.
    EXPECT_EQ(Select(QStringLiteral("SELECT sq_titulo_pagar.nextval FROM DUAL")), QStringLiteral("102"));

    auto role = Query(QStringLiteral("SET ROLE TOLVA_USER IDENTIFIED BY segredo"));
    role->ExecSQL();
    // The password must not survive into the translated text, where it could be read back.
    EXPECT_FALSE(role->TranslatedSQL().contains(QLatin1String("segredo")));

    auto ins = Query(QStringLiteral("INSERT INTO TOLVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )"));
    ins->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(12);
    ins->ParamByName(QStringLiteral("DADOS")).SetAsString(QStringLiteral("15"));
    ins->ExecSQL();
    // Running the same query again without setting its parameters reuses the bound values and adds
    // a second identical row, hence the 2 rows deleted below.
    ins->ExecSQL();
    auto del = Query(QStringLiteral("DELETE TOLVA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    del->ParamByName(QStringLiteral("chave")).SetAsInteger(12);
    del->ExecSQL();
    EXPECT_EQ(del->RowsAffected(), 2);

    // The WHERE clause names its column with schema and table, which has to resolve inside an
    // UPDATE as well.
    auto upd = Query(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET OBSERVACAO = :OBS WHERE TOLVA_FIN.TITULO_PAGAR.SEQUENCIAL = :SEQUENCIAL"));
    upd->ParamByName(QStringLiteral("OBS")).SetAsString(QString());
    upd->ParamByName(QStringLiteral("SEQUENCIAL")).SetAsFloat(11);
    upd->ExecSQL();
    EXPECT_EQ(upd->RowsAffected(), 1);
    EXPECT_EQ(Select(QStringLiteral("select observacao from tolva_fin.titulo_pagar where sequencial = 11")), QStringLiteral("~"));
}

TEST_F(DbTest, OracleErrorTexts)
{
    // Each statement breaks exactly one rule, so its code is unambiguous. The third fills the
    // columns that the second leaves out, which lets it get as far as the reference to supplier
    // 77. Only the start of the message is compared, leaving the rest free to vary.
    struct { const char *sql; const char *code; } cases[] = {
        {"insert into tolva_fin.fornecedor(codigo, nome) values (1, 'dup')", "ORA-00001"},
        {"insert into tolva_fin.titulo_pagar(sequencial) values (99)", "ORA-01400"},
        {"insert into tolva_fin.titulo_pagar(sequencial, numero_titulo, codigo_fornecedor) values (99, 'n', 77)", "ORA-02291"},
        {"delete from tolva_fin.titulo_pagar where sequencial = 10", "ORA-02292"},
        {"update tolva_fin.nao_existe set x = 1", "ORA-00942"},
        {"update tolva_fin.fornecedor set nao_existe = 1", "ORA-00904"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(errorOf([&] { Exec(QString::fromUtf8(c.sql)); }).startsWith(QLatin1String(c.code))) << c.sql;
}

// Oracle reads SYSDATE once per statement: every row of one statement has
// the moment it began, even while the clock moves under it, and the next
// statement reads the clock again.
TEST_F(DbTest, SysdateIsOneMomentForTheWholeStatement)
{
    int leituras = 0;
    // Each reading is one second later than the last, since a day has 86400 seconds. If SYSDATE
    // were evaluated per row, the three rows would give "3 3" instead of "1 3".
    db::SetServerClock([&leituras] { return ServerNow() + ++leituras / 86400.0; });
    const QString momentos = Select(QStringLiteral(
        "select count(distinct to_char(sysdate, 'HH24:MI:SS')) || ' ' || count(*) from tolva_fin.titulo_pagar"));
    const QString primeiro = Select(QStringLiteral("select to_char(sysdate, 'HH24:MI:SS') from dual"));
    const QString seguinte = Select(QStringLiteral("select to_char(sysdate, 'HH24:MI:SS') from dual"));
    // The installed clock refers to a local counter, so it must be replaced before this function
    // returns.
    db::SetServerClock(ServerNow);
    EXPECT_EQ(momentos, "1 3");
    EXPECT_NE(primeiro, seguinte);
}

TEST_F(DbTest, SessionObjectsArePrivateToTheirConnection)
{
    auto other = db::Connection::Open(location, QStringLiteral("bia"));
    Exec(QStringLiteral("insert into tolva.tolva_session(name, c_value, n_value) values ('*BDE*PASSWORD', 'x', 1)"));
    Exec(QStringLiteral("insert into tolva_fin.fornecedor(codigo, nome) values (20, 'compartilhado')"));
    // Statements given directly to a connection use the stored table name, with schema and table
    // joined in one quoted identifier, whereas Exec and Select take the Oracle form.
    EXPECT_EQ(other->SelectValue(QStringLiteral("select count(*) from \"TOLVA.TOLVA_SESSION\"")).toInt(), 0);
    EXPECT_EQ(other->SelectValue(QStringLiteral("select nome from \"TOLVA_FIN.FORNECEDOR\" where codigo = 20")).toString(),
              QStringLiteral("compartilhado"));
    // Deleting through the second connection must empty only its own copy; the row inserted by the
    // first is read again right after.
    other->Execute(QStringLiteral("delete from \"TOLVA.TOLVA_SESSION\""));
    EXPECT_EQ(Select(QStringLiteral("select name from tolva.tolva_session where name like '*BDE*%' order by n_value")),
              QStringLiteral("*BDE*PASSWORD"));
    EXPECT_EQ(other->UserName(), QStringLiteral("BIA"));
    EXPECT_NE(other->UserId(), host->UserId());
}

TEST_F(DbTest, AttachDetachAndSelfLogin)
{
    EXPECT_EQ(db::TDatabase::Find(QStringLiteral("DATA_BASE")), database.get());
    EXPECT_EQ(db::TDatabase::Find(QStringLiteral("outro")), nullptr);
    int connects = 0;
    database->AfterConnect = [&](db::TDatabase &) { ++connects; };

    {
        auto prepared = Query(QStringLiteral("select 1 from dual"));
        prepared->Prepare();
        EXPECT_TRUE(prepared->Prepared());
    }  // freed while prepared: the database must forget it

    // Attached: the parameter list is locked and AfterConnect never ran.
    EXPECT_TRUE(database->Connected());
    // Parameters can be changed only while disconnected, so the test detaches with a null handle
    // before setting them below.
    EXPECT_THROW(database->SetParams({}), db::EDatabaseError);
    auto open = Query(QStringLiteral("select count(*) from tolva_fin.fornecedor"));
    open->Open();
    // Detaching also closes the queries that are open on this database.
    database->SetHandle(nullptr);
    EXPECT_FALSE(open->Active());
    EXPECT_FALSE(database->Connected());
    database->SetParams({QStringLiteral("SERVER NAME=") + location, QStringLiteral("USER NAME=carla"),
                         QStringLiteral("DEFAULT COMPANY=3")});
    database->SetHandle(host.get());
    // Borrowing a handle is not a login, so the callback must stay silent even though the database
    // is now connected.
    EXPECT_EQ(connects, 0);
    database->SetHandle(nullptr);

    // Self-login when a query opens with nothing attached.
    database->AfterConnect = [&](db::TDatabase &d) {
        ++connects;
        // The callback runs once the new session is usable, so it can execute a query on the
        // database it receives. It copies DEFAULT COMPANY, here 3, into the session before the
        // query that triggered the login runs, which is why that query already reads "CARLA|3".
        db::TQuery q;
        q.Database = &d;
        q.SQL().SetText(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(:empresa); END;"));
        q.ParamByName(QStringLiteral("empresa")).SetAsFloat(d.ParamValue(QStringLiteral("DEFAULT COMPANY")).toDouble());
        q.ExecSQL();
    };
    EXPECT_EQ(Select(QStringLiteral("select user, tolva.pkg_tolva.get_empresa from dual")), QStringLiteral("CARLA|3"));
    EXPECT_EQ(connects, 1);
    EXPECT_NE(database->Handle(), host.get());
    // While the database holds its own login, another handle is refused; it has to be closed
    // first.
    EXPECT_THROW(database->SetHandle(host.get()), db::EDatabaseError);
    database->Close();

    // A handle of another session is refused.
    host->SetState(QStringLiteral("SESSION_NAME"), QStringLiteral("Outra"));
    EXPECT_THROW(database->SetHandle(host.get()), db::EDatabaseError);
    // The refused handle left the database disconnected, so the parameters can be cleared. With no
    // server name left, opening fails with Oracle's unresolved-name error.
    database->SetParams({});
    EXPECT_TRUE(errorOf([&] { database->Open(); }).startsWith(QLatin1String("ORA-12154")));
}

TEST_F(DbTest, SecondConnectionReadsCommittedDataWhileTheFirstWrites)
{
    // A file in WAL mode: readers never wait for the writer (the in-memory
    // form serialises them).
    QTemporaryDir dir;
    const QString production = dir.filePath(QStringLiteral("host.db"));
    auto check = db::Connection::Create(production, QStringLiteral("ana"));
    EXPECT_EQ(check->SelectValue(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // In SQLite, 2 means FULL: in WAL mode each commit is synced to disk. Foreign key enforcement
    // is a per-connection setting there, so it is checked on the opened connection.
    EXPECT_EQ(check->SelectValue(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
    EXPECT_EQ(check->SelectValue(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    check.reset();
    const QString file = db::Connection::TemporaryFileLocation(QStringLiteral("anexos"));
    db::Connection::Create(file, QStringLiteral("ana")).reset();
    // Detach before host is reassigned, because the assignment destroys the connection the
    // database is still borrowing.
    database->SetHandle(nullptr);
    host = db::Connection::Open(file, QStringLiteral("ana"));
    database->SetHandle(host.get());
    auto attachments = database->CreateIndependent(QStringLiteral("Data_Anexos"));
    attachments->SetParams({QStringLiteral("SERVER NAME=") + file, QStringLiteral("USER NAME=ana")});
    EXPECT_EQ(db::TDatabase::Find(QStringLiteral("data_anexos")), attachments.get());
    database->StartTransaction();
    Exec(QStringLiteral("insert into tolva_fin.fornecedor(codigo, nome) values (30, 'pendente')"));
    // The query finds its database by name, which ignores case, and so reads through the second
    // connection.
    db::TQuery read(QStringLiteral("Data_Anexos"));
    read.SQL().SetText(QStringLiteral("select count(*) from tolva_fin.fornecedor"));
    read.Open();
    EXPECT_EQ(Rows(read), QStringLiteral("3"));
    // A finished read must not leave a transaction open, or the second connection would keep its
    // old snapshot.
    EXPECT_FALSE(attachments->InTransaction());
    database->Commit();
    // An open result does not change by itself; reopening the query reads again and sees the
    // committed fourth supplier.
    read.Close();
    read.Open();
    EXPECT_EQ(Rows(read), QStringLiteral("4"));
    attachments->Close();
    EXPECT_FALSE(read.Active());
}
