// The PostgreSQL target of the dialect against a real server: every
// statement answers there what it answers on SQLite over the same rows.
// The server comes from MODULE_TEST_DATABASE (see serverSetting); each run
// works in a database of its own.
#include "DialectCases.h"
#include "Fixture.h"

#include "platform/db/Dialect.h"
#include "platform/rtl/Currency.h"

#include <QDateTime>
#include <QRegularExpression>
#include <libpq-fe.h>
#include <unistd.h>

using namespace dbtest;

namespace {

// An empty answer means there is no server, and the suite then skips its tests. The bare word
// postgresql yields whatever MODULE_TEST_SERVER holds, while any other word without an equals
// sign, such as sqlite, yields nothing.
QString serverSetting()
{
    // The suite's test server (MODULE_TEST_DATABASE=postgresql with
    // MODULE_TEST_SERVER), or a location given in MODULE_TEST_DATABASE itself.
    const QString s = qEnvironmentVariable("MODULE_TEST_DATABASE");
    if (s.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0)
        return qEnvironmentVariable("MODULE_TEST_SERVER");
    // libpq takes either a URI or a list of keyword=value pairs; the equals sign is what
    // identifies the second form.
    if (s.startsWith(QLatin1String("postgresql://")) || s.startsWith(QLatin1String("postgres://")) || s.contains(QLatin1Char('=')))
        return s;
    return {};
}

// The PostgreSQL side of the fixture: the tables as the schema translation
// makes them and the fixture's routines as server functions; the rows come
// from the fixture's own SQLite script through the plain-statement mapper.
const char *const kPgSchema = R"SQL(
SET client_min_messages = warning;
CREATE SCHEMA tolva; CREATE SCHEMA tolva_fin; CREATE SCHEMA tolva_fis;
CREATE TABLE tolva.config_tolva(moeda_nacional numeric, mascara_cnpj varchar(30));
CREATE TABLE tolva_fin.fornecedor(codigo numeric PRIMARY KEY, nome varchar(60), cidade varchar(40));
CREATE TABLE tolva_fin.titulo_pagar(
  sequencial numeric PRIMARY KEY,
  codigo_fornecedor numeric REFERENCES tolva_fin.fornecedor(codigo),
  numero_titulo varchar(20) NOT NULL,
  valor numeric,
  data_vencimento timestamp(0),
  observacao varchar(200),
  arquivo bytea);
CREATE TABLE tolva_fis.lancamento(id numeric PRIMARY KEY, sequencial numeric REFERENCES tolva_fin.titulo_pagar(sequencial), valor numeric);
CREATE VIEW tolva_fin.v_titulo AS SELECT sequencial, numero_titulo FROM tolva_fin.titulo_pagar;
CREATE TABLE tolva.clausula_in(chave numeric, numero numeric, data timestamp(0), caracter varchar(4000));
CREATE SEQUENCE tolva_fin.sq_titulo_pagar START 101;
CREATE FUNCTION tolva.pkg_tolva__get_empresa() RETURNS numeric LANGUAGE sql STABLE
  AS $$ SELECT nullif(current_setting('tolva.empresa', true), '')::numeric $$;
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__valor_aberto(numeric) RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT t.valor - coalesce((SELECT sum(l.valor) FROM tolva_fis.lancamento l WHERE l.sequencial = t.sequencial), 0)
  FROM tolva_fin.titulo_pagar t WHERE t.sequencial = $1 $$;
CREATE FUNCTION tolva_fin.pkg_titulo_pagar__valor_aberto(numeric, timestamp) RETURNS numeric LANGUAGE sql IMMUTABLE
  AS $$ SELECT CASE WHEN $2 > timestamp '2023-03-15' THEN -1 ELSE 0 END $$;
CREATE FUNCTION tolva.permissao_empresa(numeric) RETURNS numeric LANGUAGE sql IMMUTABLE
  AS $$ SELECT CASE WHEN $1 = 1 THEN 1 ELSE 0 END $$;
CREATE FUNCTION tolva.pkg_teste__divide(a numeric, b numeric, OUT r numeric) LANGUAGE sql IMMUTABLE
  AS $$ SELECT a / b $$;
)SQL";

// Naming pg_catalog explicitly gives it the listed place instead of the implicit first one, so an
// unqualified function name is looked up in oracompat before the built-in functions.
const char *const kSearchPath = "SET search_path = oracompat, pg_catalog, public";

// Closes its connection when it leaves scope. PQfinish accepts null and is also needed after a
// failed connect, but a copy of this struct would close the same connection twice, so it must not
// be copied.
struct PgConn {
    PGconn *conn = nullptr;
    ~PgConn() { PQfinish(conn); }
};

// The message belongs to the connection, so it is copied out here, before the connection is
// closed. The trim removes the line break libpq puts at its end.
QString pgError(PGconn *c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

// Runs a script; the message of its failure, empty when it ran.
QString exec(PGconn *c, const QString &sql)
{
    // PQexec accepts several statements in one string and runs them as one transaction unless the
    // text itself controls transactions. A failure in the middle of a script therefore undoes the
    // statements before it.
    PGresult *r = PQexec(c, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    // The empty string stands for success, which lets the suite's setup assign the result straight
    // to setupError and test it after each step.
    const QString error = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK ? QString() : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return error;
}

// The server's numerics carry a scale, so 6 / 4 comes back as 1.5000000000000000. Going through a
// double at 15 digits gives 1.5, the same form ValueText produces on the SQLite side.
QString numberText(const QString &s)
{
    return QString::number(s.toDouble(), 'g', 15);
}

// A value as the engine binds it: text without a type (the statement's
// context gives it one, as Oracle converts text), numbers as numeric,
// dates as timestamp, the empty text as NULL.
struct PgParam {
    // Type 0 tells the server to infer the type from where the parameter stands in the statement.
    Oid type = 0;
    QByteArray text;
    bool null = true;
};

// An invalid, null or empty value returns early with null still set and no type. Every other path
// reaches the end, where the flag is cleared.
PgParam pgParam(const QVariant &v)
{
    PgParam p;
    if (!v.isValid() || v.isNull())
        return p;
    // Currency is a registered user type that no case of the switch matches; without this branch
    // it would be bound as untyped text.
    if (v.canConvert<rtl::Currency>() && v.typeId() == qMetaTypeId<rtl::Currency>()) {
        p.type = 1700;
        // Seventeen significant digits are enough to restore a double exactly. 0.1 is sent as
        // 0.10000000000000001, and numberText brings it back to 0.1 on the way out.
        p.text = QByteArray::number(v.value<rtl::Currency>().ToDouble(), 'g', 17);
    } else {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        // A boolean is bound as the number 1 or 0.
        case QMetaType::Bool:
            p.type = 1700;
            p.text = QByteArray::number(v.toLongLong());
            break;
        case QMetaType::Double:
            p.type = 1700;
            p.text = QByteArray::number(v.toDouble(), 'g', 17);
            break;
        // A plain date becomes midnight, so 1 March 2024 is sent as 2024-03-01 00:00:00. The
        // format drops fractions of a second.
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            p.type = 1114;
            p.text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            break;
        default:
            // Returning before the flag is cleared is what binds an empty text as NULL, as Oracle
            // treats it.
            if (v.toString().isEmpty())
                return p;
            p.text = v.toString().toUtf8();
        }
    }
    p.null = false;
    return p;
}

// An empty error means the statement ran. The text in rows is for comparing; raw keeps the values
// so that runPg can write them back into the binds.
struct Outcome {
    QString rows;    // as Rows() writes them
    QString error;
    QList<QVariantList> raw;
};

// Runs one statement, with the value of names[i] as parameter $i+1. It must be called inside a
// transaction, because the savepoint it sets is not allowed outside one.
Outcome select(PGconn *c, const QString &sql, const QStringList &names, const std::function<QVariant(const QString &)> &value,
               bool wantRows)
{
    std::vector<PgParam> params;
    for (const QString &n : names)
        params.push_back(pgParam(value(n)));
    std::vector<Oid> types;
    std::vector<const char *> values;
    // The pointers gathered here borrow the bytes held in params, which must stay unchanged until
    // PQexecParams returns. A null pointer is how libpq is told of a NULL.
    for (const PgParam &p : params) {
        types.push_back(p.type);
        values.push_back(p.null ? nullptr : p.text.constData());
    }
    Outcome o;
    // A failing statement leaves the rest of the test's transaction usable.
    exec(c, QStringLiteral("SAVEPOINT statement"));
    // Passing null for the lengths and formats sends all parameters as text, and the final 0 asks
    // for text results, which the loop below relies on. This call accepts a single statement,
    // unlike PQexec.
    PGresult *r = PQexecParams(c, sql.toUtf8().constData(), int(params.size()), types.data(), values.data(), nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(r);
    // Opening a query that yields no result set counts as a failure, so a command run with
    // wantRows ends in the error branch and its effect is rolled back below.
    if (st == PGRES_COMMAND_OK && wantRows) {
        o.error = QStringLiteral("does not return a result set");
    } else if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
        QStringList rows;
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList fields;
            QVariantList raw;
            for (int f = 0; f < PQnfields(r); ++f) {
                const QString text = QString::fromUtf8(PQgetvalue(r, i, f));
                QVariant v;
                // An empty text is reported as NULL, following the Oracle rule, and leaves an
                // invalid variant in raw. The type numbers tested next are numeric, the three
                // integer widths and the two floating-point types.
                if (PQgetisnull(r, i, f) || text.isEmpty()) {
                    fields << QStringLiteral("~");
                } else if (const Oid t = PQftype(r, f); t == 1700 || t == 20 || t == 21 || t == 23 || t == 701 || t == 700) {
                    fields << numberText(text);
                    // Numbers are kept as doubles, so one written back to a bind is sent as
                    // numeric in the next step.
                    v = text.toDouble();
                } else if (t == 1114) {
                    v = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    fields << ValueText(v);
                } else {
                    fields << text;
                    v = text;
                }
                raw << v;
            }
            rows << fields.join(QLatin1Char('|'));
            o.raw << raw;
        }
        o.rows = rows.join(QLatin1Char(';'));
    } else {
        o.error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    }
    PQclear(r);
    // PostgreSQL refuses further commands in a transaction after an error until it is rolled back
    // to a savepoint. A success releases the savepoint so that they do not pile up.
    exec(c, o.error.isEmpty() ? QStringLiteral("RELEASE SAVEPOINT statement") : QStringLiteral("ROLLBACK TO SAVEPOINT statement"));
    return o;
}

// Holds one server database and connection for the whole suite, while DbTest supplies a fresh
// SQLite database for each test. On the server each test runs inside a transaction that is rolled
// back, so both sides start every test from the fixture's rows.
class PostgresDialect : public DbTest {
protected:
    // A failure cannot stop the suite from here, so the first one is kept in setupError and SetUp
    // reports it in each test. Returning with no setting leaves that string empty, because a
    // missing server means a skip and not a failure.
    static void SetUpTestSuite()
    {
        const QString setting = serverSetting();
        if (setting.isEmpty())
            return;
        PgConn admin;
        admin.conn = PQconnectdb(setting.toUtf8().constData());
        // Discards notices, such as the one that DROP DATABASE IF EXISTS raises when there is
        // nothing to drop, which would otherwise go to stderr.
        PQsetNoticeProcessor(admin.conn, [](void *, const char *) {}, nullptr);
        if (PQstatus(admin.conn) != CONNECTION_OK) {
            setupError = QStringLiteral("cannot reach the server: ") + pgError(admin.conn);
            return;
        }
        // The process id keeps simultaneous runs on one machine apart. The drop that follows
        // clears a database left behind by an earlier process with the same id.
        databaseName = QStringLiteral("dialect_test_%1").arg(getpid());
        exec(admin.conn, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(databaseName));
        // Code-point order and Unicode case, as the embedded engine sorts and folds.
        setupError = exec(admin.conn, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'")
                                          .arg(databaseName));
        if (!setupError.isEmpty())
            return;
        PgConn c;
        const QByteArray db = databaseName.toUtf8();
        const char *keys[] = {"dbname", nullptr};
        const char *values[] = {db.constData(), nullptr};
        // The given setting with the database replaced.
        PQconninfoOption *options = PQconninfoParse(setting.toUtf8().constData(), nullptr);
        std::vector<const char *> k, v;
        // Owns copies of the option texts, since PQconninfoFree releases the originals before the
        // connection is opened. Keywords and values alternate, and the pointers into them are
        // taken in a second loop, once the vector is complete.
        std::vector<QByteArray> keep;
        for (PQconninfoOption *o = options; o && o->keyword; ++o) {
            // Options without a value are left out so that libpq applies its defaults, and the
            // given dbname is dropped so that the test database added at the end is the only one
            // named.
            if (!o->val || QByteArray(o->keyword) == "dbname")
                continue;
            keep.push_back(QByteArray(o->keyword));
            keep.push_back(QByteArray(o->val));
        }
        for (size_t i = 0; i < keep.size(); i += 2) {
            k.push_back(keep[i].constData());
            v.push_back(keep[i + 1].constData());
        }
        k.push_back(keys[0]);
        v.push_back(values[0]);
        // Both arrays run in parallel and end with a null entry, which is how libpq finds their
        // length.
        k.push_back(nullptr);
        v.push_back(nullptr);
        PQconninfoFree(options);
        connection = PQconnectdbParams(k.data(), v.data(), 0);
        PQsetNoticeProcessor(connection, [](void *, const char *) {}, nullptr);
        if (PQstatus(connection) != CONNECTION_OK) {
            setupError = pgError(connection);
            return;
        }
        // The support script runs twice in a row, so a version that cannot be applied over itself
        // stops the suite here. The search path is set for the session and outside any
        // transaction, so it survives the rollback after each test.
        for (const QString &step : {db::PostgresSupportScript(), db::PostgresSupportScript(), QString::fromUtf8(kPgSchema),
                                    QString::fromUtf8(kSearchPath)}) {
            setupError = exec(connection, step);
            if (!setupError.isEmpty())
                return;
        }
        // The fixture's rows, written by its SQLite script.
        for (QString statement : QString::fromUtf8(SchemaScript()).split(QStringLiteral(";\n"))) {
            statement = statement.trimmed();
            // The CREATE pieces are passed over because kPgSchema has already made the tables. The
            // row for SYS.SEQUENCES has no table here: where SQLite stores 100, the server has a
            // real sequence starting at 101.
            if (!statement.startsWith(QLatin1String("INSERT")) || statement.contains(QLatin1String("SYS.SEQUENCES")))
                continue;
            // A statement the mapper refuses throws instead of returning text; the message ends up
            // in setupError like any server error.
            try {
                setupError = exec(connection, db::TranslatePlainSqlite(statement));
            } catch (const rtl::Exception &e) {
                setupError = e.Message();
            }
            if (!setupError.isEmpty())
                return;
        }
        // The fixture's clock and user.
        setupError = exec(connection, QStringLiteral("SET tolva.server_clock = '2024-03-15 14:30:00'; SET tolva.user_name = 'ana'"));
    }

    static void TearDownTestSuite()
    {
        // Our own connection is closed first because the server will not drop a database that
        // still has sessions. The drop needs a second connection, made with the original setting.
        if (connection) {
            PQfinish(connection);
            connection = nullptr;
            PgConn admin;
            admin.conn = PQconnectdb(serverSetting().toUtf8().constData());
            exec(admin.conn, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(databaseName));
        }
    }

    // Without this, DbTest::SetUp would skip these tests on the server run, the one run they are
    // meant for.
    bool ServerSide() const override { return true; }

    // The order matters: the skip comes before the check of setupError, and the transaction opens
    // only after the SQLite side is ready. Both the skip and the failed assertion return at once,
    // so the test body does not run.
    void SetUp() override
    {
        if (serverSetting().isEmpty())
            GTEST_SKIP() << "needs a PostgreSQL server: MODULE_TEST_DATABASE=postgresql and MODULE_TEST_SERVER";
        ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
        DbTest::SetUp();
        exec(connection, QStringLiteral("BEGIN"));
    }

    void TearDown() override
    {
        // Undoes whatever the test wrote on the server, including savepoints still open. The
        // connection is null when no server was set, since this also runs after a skip.
        if (connection)
            exec(connection, QStringLiteral("ROLLBACK"));
        DbTest::TearDown();
    }

    // Runs every step of the PostgreSQL translation as the engine does:
    // binds by the step's names, OUT values and assignments written back.
    Outcome runPg(const QString &oracleText, QHash<QString, QVariant> &binds, bool wantRows)
    {
        const auto tr = db::Translate(oracleText, db::Engine::Postgres);
        // A refusal by the translator comes back in the same field as a server error, so callers
        // treat the two alike.
        if (!tr->error.isEmpty())
            return {QString(), tr->error, {}};
        // Reads the map at the time of each step, so a value assigned by one step is seen by the
        // next. A name that was never bound gives an invalid variant, which is sent as NULL.
        auto value = [&](const QString &n) { return binds.value(n); };
        Outcome last;
        for (const db::Step &s : tr->steps) {
            // A commit or rollback taken from the statement would end the transaction that
            // isolates the test, so those steps are not sent.
            if (s.kind == db::Step::Nothing || s.kind == db::Step::Commit || s.kind == db::Step::Rollback)
                continue;
            // A result set is demanded only when the whole text is one plain statement; the steps
            // of a block are run for their effect.
            last = select(connection, s.sql, s.bindNames, value, wantRows && s.kind == db::Step::Sql && tr->steps.size() == 1);
            if (!last.error.isEmpty())
                return last;
            // The first column of the first row is the assigned value. If there is no row,
            // value(0) falls back to an invalid variant, and the target becomes NULL.
            if (s.kind == db::Step::Assign)
                binds.insert(s.target, last.raw.value(0).value(0));
            if (s.kind == db::Step::Call) {
                // outParams has one slot per argument, empty for the inputs, but the result has
                // columns only for the outputs, so the column advances only on a named slot. For
                // DIVIDE the slots are empty, empty, R, and R takes column 0.
                int column = 0;
                for (const QString &out : s.outParams)
                    if (!out.isEmpty())
                        binds.insert(out, last.raw.value(0).value(column++));
            }
        }
        return last;
    }

    // The same statement on both engines: the same rows, or both failing.
    void expectSameAnswer(const char *sql, const std::vector<std::pair<const char *, QVariant>> &bindList, const QString &sqliteAnswer)
    {
        SCOPED_TRACE(sql);
        QHash<QString, QVariant> binds;
        // The translator reports bind names in upper case, so the keys must be upper case too or
        // the lookup in runPg would find nothing and send NULL.
        for (const auto &[name, value] : bindList)
            binds.insert(QString::fromUtf8(name).toUpper(), value);
        const auto pgText = db::Translate(QString::fromUtf8(sql), db::Engine::Postgres);
        // Used only in failure messages, to show the translated text; for a block it is the last
        // step.
        const QString shown = pgText->steps.empty() ? pgText->error : pgText->steps.back().sql;
        const Outcome pg = runPg(QString::fromUtf8(sql), binds, true);
        // When SQLite fails, the server only has to fail as well. The messages are not compared,
        // since each engine words its own errors; only refusals made by the translator itself must
        // match.
        if (sqliteAnswer.startsWith(QLatin1String("ERR:"))) {
            EXPECT_FALSE(pg.error.isEmpty()) << "ran on PostgreSQL: " << pg.rows.toStdString() << "\n" << shown.toStdString();
            // What the dialect refuses, it refuses on both targets alike.
            const auto sqliteText = db::Translate(QString::fromUtf8(sql));
            if (!sqliteText->error.isEmpty()) {
                EXPECT_EQ(pgText->error, sqliteText->error);
            }
            return;
        }
        EXPECT_EQ(pg.error, QString()) << shown.toStdString();
        EXPECT_EQ(pg.rows, sqliteAnswer) << shown.toStdString();
    }

    // Shared by all tests of the suite. The connection stays null when there is no server or when
    // setup stops before opening it.
    static inline PGconn *connection = nullptr;
    static inline QString setupError;
    static inline QString databaseName;
};

} // namespace

TEST_F(PostgresDialect, TranslatorTableAnswersAsOnSqlite)
{
    // Only the server is queried for rows here; the answers it must match come from the table of
    // cases.
    for (const Case &c : kCases)
        expectSameAnswer(c.sql, c.binds, QString::fromUtf8(c.expected));
}

TEST_F(PostgresDialect, MoreStatementsAnswerAsOnSqlite)
{
    struct More {
        const char *sql;
        std::vector<std::pair<const char *, QVariant>> binds;
    };
    // The expected answers are not written down; SQLite supplies them as the test runs. The first
    // statement, for example, starts from 15/03/2024 18:00 and gives 17/03/2024 06:00:00, a
    // difference of 1.5 days, 11:30, 1 and 01/03/2024.
    const More cases[] = {
        // date arithmetic: days as numbers, fractions to the second
        {"select to_char(data_vencimento + 1.5, 'DD/MM/YYYY HH24:MI:SS'), data_vencimento - to_date('14/03/2024 06:00:00', "
         "'DD/MM/YYYY HH24:MI:SS'), to_char(sysdate - 0.125, 'HH24:MI'), 1 + trunc(sysdate) - trunc(sysdate), "
         "to_char(trunc(data_vencimento, 'MM'), 'DD/MM/YYYY') from tolva_fin.titulo_pagar where sequencial = 11", {}},
        {"select count(*) from tolva_fin.titulo_pagar where data_vencimento - :d < 30 and data_vencimento >= trunc(sysdate) - 400",
         {{"d", QDate(2024, 3, 1)}}},
        {"select to_char(:d, 'DD/MM/YYYY'), to_char(:d + 1, 'Dy DD \"de\" fmMonth'), to_char(to_date(:t, 'DD/MM/YYYY HH24:MI'), 'HH24:MI:SS AM') from dual",
         {{"d", QDate(2024, 12, 31)}, {"t", QStringLiteral("05/01/2025 17:45")}}},
        // a date bound as the fields hold it, in days, where only the call tells it is a date
        {"select to_char(:d, 'DD/MM/YYYY HH24:MI'), to_char(trunc(:d), 'DD/MM/YYYY HH24:MI'), trunc(:d) - trunc(:d, 'MM'), "
         "to_char(:n, 'FM990D00') from dual",
         {{"d", 45366.75}, {"n", 12.5}}},
        // text functions and NULL as the empty text
        {"select substr('abcdef', -3, 2), substr('abc', 5), instr('a-b-c', '-', 1, 2), instr('a-b-c', '-', -1), "
         "lpad('abc', 2), rpad(7, 3, '0'), length(1500.5), upper(null), nvl(replace('aa', 'a'), 'vazio'), "
         "nvl(substr('abc', 2, 0), 'nada') from dual", {}},
        {"select numero_titulo || '/' || sequencial || '-' || valor, observacao || null, nvl2(observacao, 'com', 'sem') "
         "from tolva_fin.titulo_pagar order by sequencial", {}},
        {"select decode(codigo, 1, 'um', 2, 'dois', 'outro'), decode(cidade, null, 'sem', cidade), greatest(codigo, 2), "
         "least(codigo, 2, null) from tolva_fin.fornecedor order by codigo", {}},
        {"select to_char(valor, 'FM999G990D00'), to_char(valor, '9990D0'), to_char(-valor), trunc(valor), round(valor, 1), mod(codigo_fornecedor + 5, 3), "
         "mod(5, 0), to_number(:n) + 1 from tolva_fin.titulo_pagar order by 1", {{"n", QStringLiteral("2,25")}}},
        // joins, subqueries without names, MINUS, ROWNUM with a bind
        {"select f.nome, t.numero_titulo, l.valor from tolva_fin.fornecedor f, tolva_fin.titulo_pagar t, tolva_fis.lancamento l "
         "where t.codigo_fornecedor(+) = f.codigo and l.sequencial(+) = t.sequencial order by 1, 2", {}},
        {"select count(*), sum(x.valor) from (select valor from tolva_fin.titulo_pagar where valor > :v) x, "
         "(select 1 from dual) where exists (select 1 from (select codigo from tolva_fin.fornecedor) where codigo = 3)",
         {{"v", 0.5}}},
        {"select codigo from (select codigo from tolva_fin.fornecedor where rownum <= :n) minus select 2 from dual", {{"n", 2}}},
        // values bound in several places, text against numbers
        {"select count(*) from tolva_fin.titulo_pagar where codigo_fornecedor = :f and (sequencial = :s or :s is null)",
         {{"f", QStringLiteral("1")}, {"s", QVariant()}}},
        {"select nome from tolva_fin.fornecedor where codigo = :c or nome = :c order by 1", {{"c", QStringLiteral("3")}}},
        {"select sequencial from tolva_fin.titulo_pagar where numero_titulo > :n and codigo_fornecedor <> numero_titulo order by 1",
         {{"n", 5}}},
        // a grouped expression with a bind, also a result column
        {"select decode(:p, 'N', 0, codigo_fornecedor) f, count(*), sum(valor) from tolva_fin.titulo_pagar "
         "group by decode(:p, 'N', 0, codigo_fornecedor) order by 1", {{"p", QStringLiteral("S")}}},
        {"select x.codigo_fornecedor, nvl(:p, 'N') || x.codigo_fornecedor, count(*) from tolva_fin.titulo_pagar x "
         "group by x.codigo_fornecedor, nvl(:p, 'N') || x.codigo_fornecedor having count(*) > 0 order by 1", {{"p", QVariant()}}},
    };
    for (const More &c : cases) {
        auto q = Query(QString::fromUtf8(c.sql));
        for (const auto &[name, value] : c.binds)
            q->ParamByName(QString::fromUtf8(name)).SetValue(value);
        QString answer;
        try {
            q->Open();
            answer = Rows(*q);
        } catch (const rtl::Exception &e) {
            answer = QStringLiteral("ERR:") + e.Message();
        }
        // A failure on SQLite must be caught here, because expectSameAnswer would accept it as
        // long as the server failed too.
        EXPECT_FALSE(answer.startsWith(QLatin1String("ERR:"))) << c.sql << "\n" << answer.toStdString();
        if (!answer.startsWith(QLatin1String("ERR:")))
            expectSameAnswer(c.sql, c.binds, answer);
    }
}

TEST_F(PostgresDialect, BlocksCallServerFunctionsAndWriteBackOutValues)
{
    // x is never bound, so NVL supplies 3, antes becomes 6 and r is 6 / 4 = 1.5. The row inserted
    // last then holds 1.5, the fixed clock less one day and, for the empty text, NULL.
    const char *block = "BEGIN :antes := NVL(:x, 3) * 2; TOLVA.PKG_TESTE.DIVIDE(:antes, 4, :r); "
                        "DELETE TOLVA.CLAUSULA_IN WHERE CHAVE = :k; "
                        "INSERT INTO TOLVA.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (:k, :r, SYSDATE - 1, ''); END;";
    const auto tr = db::Translate(QString::fromUtf8(block), db::Engine::Postgres);
    ASSERT_EQ(tr->error, QString());
    // One step each for the assignment, the call, the delete and the insert; the indexes used
    // below depend on that order.
    ASSERT_EQ(tr->steps.size(), 4u);
    EXPECT_EQ(tr->steps[1].kind, db::Step::Call);
    // Only the bind becomes a parameter; the literal 4 stays in the text and the output argument
    // disappears from the call, coming back as a result column.
    EXPECT_EQ(tr->steps[1].sql, QStringLiteral("SELECT * FROM tolva.pkg_teste__divide($1,4)"));
    EXPECT_EQ(tr->steps[1].bindNames, QStringList({"ANTES"}));
    EXPECT_EQ(tr->steps[1].outParams, std::vector<QString>({QString(), QString(), QStringLiteral("R")}));
    EXPECT_EQ(tr->steps[3].bindNames, QStringList({"K", "R"}));

    QHash<QString, QVariant> binds{{QStringLiteral("K"), 7}};
    const Outcome run = runPg(QString::fromUtf8(block), binds, false);
    ASSERT_EQ(run.error, QString());
    EXPECT_EQ(ValueText(binds.value(QStringLiteral("R"))), QStringLiteral("1.5"));
    QHash<QString, QVariant> none;
    EXPECT_EQ(runPg(QStringLiteral("select numero, to_char(data, 'DD/MM/YYYY HH24:MI'), caracter from tolva.clausula_in where chave = 7"),
                    none, true).rows,
              QStringLiteral("1.5|14/03/2024 14:30|~"));

    // The same block now goes through TQuery on SQLite, and must leave the same output value and
    // the same row.
    auto q = Query(QString::fromUtf8(block));
    q->ParamByName(QStringLiteral("k")).SetValue(7);
    q->ExecSQL();
    EXPECT_EQ(ValueText(q->ParamByName(QStringLiteral("r")).Value()), QStringLiteral("1.5"));
    EXPECT_EQ(Select(QStringLiteral("select numero, to_char(data, 'DD/MM/YYYY HH24:MI'), caracter from tolva.clausula_in where chave = 7")),
              QStringLiteral("1.5|14/03/2024 14:30|~"));
}

TEST_F(PostgresDialect, ValuesStayBoundParameters)
{
    // A value that looks like SQL stays a value.
    const char *sql = "select count(*) from tolva_fin.fornecedor where nome = :n";
    // Pasted into the text, this value would make the condition true for all three suppliers. As a
    // parameter it is just a name nobody has, so the count must be 0.
    const QString hostile = QStringLiteral("x' or '1' = '1");
    const auto tr = db::Translate(QString::fromUtf8(sql), db::Engine::Postgres);
    ASSERT_EQ(tr->steps.size(), 1u);
    EXPECT_FALSE(tr->steps[0].sql.contains(QLatin1String("or '1'")));
    EXPECT_EQ(tr->steps[0].bindNames, QStringList({"N"}));
    expectSameAnswer(sql, {{"n", hostile}}, QStringLiteral("0"));
}

TEST_F(PostgresDialect, PlainSqliteStatementsRunOnTheServer)
{
    // Binds are positional here: the first value belongs to ?1, or to the first bare question
    // mark.
    struct Plain {
        const char *sql;
        QVariantList binds;
    };
    // Written as the stand-in's routines and fixtures write them; a number of
    // days written into a DATE column is the moment it stands for.
    const Plain cases[] = {
        {"DELETE FROM temp.\"TOLVA.CLAUSULA_IN\"", {}},
        {"INSERT INTO \"TOLVA.CLAUSULA_IN\"(CHAVE, NUMERO, DATA, CARACTER) VALUES (?1, ?2, ?3, ?4)", {1, 2.5, 45366.75, QStringLiteral("a")}},
        {"INSERT INTO \"TOLVA.CLAUSULA_IN\" VALUES (?, ?, 45000, 'b')", {2, 3}},
        {"UPDATE \"TOLVA.CLAUSULA_IN\" SET NUMERO = NUMERO + ?1 WHERE CHAVE = ?2", {10, 2}},
        {"SELECT T.VALOR - IFNULL((SELECT SUM(L.VALOR) FROM \"TOLVA_FIS.LANCAMENTO\" L WHERE L.SEQUENCIAL = T.SEQUENCIAL), 0) "
         "FROM \"TOLVA_FIN.TITULO_PAGAR\" T WHERE T.SEQUENCIAL = ?", {10}},
        {"SELECT CHAVE, NUMERO, CARACTER FROM \"TOLVA.CLAUSULA_IN\" WHERE CHAVE >= ?1 ORDER BY CHAVE LIMIT 5", {1}},
    };
    QHash<QString, QVariant> none;
    // The cases build on each other on both engines, so their order counts: the delete empties the
    // table, two rows go in, and the update raises the second row's number from 3 to 13 before the
    // last select reads both.
    for (const Plain &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString text = QString::fromUtf8(c.sql);
        const QString pgText = db::TranslatePlainSqlite(text);
        QList<QVariantList> sqliteRows;
        // Only a SELECT yields rows to compare. For the others both sides end up as an empty
        // string, and the check is that the server accepts the statement.
        if (text.startsWith(QLatin1String("SELECT")))
            sqliteRows = host->SelectRows(text, c.binds);
        else
            host->Execute(text, c.binds);
        QStringList names;
        QHash<QString, QVariant> values;
        for (int i = 0; i < c.binds.size(); ++i) {
            // Parameters are named by their position, counted from 1, so that select can look them
            // up by name as it does for the translated statements.
            names << QString::number(i + 1);
            values.insert(QString::number(i + 1), c.binds[i]);
        }
        // wantRows is false because most of these statements are commands, which would otherwise
        // be reported as errors.
        const Outcome pg = select(connection, pgText, names, [&](const QString &n) { return values.value(n); }, false);
        ASSERT_EQ(pg.error, QString()) << pgText.toStdString();
        QStringList rows;
        for (const QVariantList &r : sqliteRows) {
            QStringList fields;
            // Numbers pass through a double so that an integer on the SQLite side prints as
            // numberText prints the server's numeric. Nulls are left alone to keep their mark.
            for (const QVariant &v : r)
                fields << (v.typeId() == QMetaType::QString ? v.toString() : ValueText(v.isNull() ? v : QVariant(v.toDouble())));
            rows << fields.join(QLatin1Char('|'));
        }
        EXPECT_EQ(pg.rows, rows.join(QLatin1Char(';'))) << pgText.toStdString();
    }
    // Checks the stored moments themselves: the bound 45366.75 must read as 18:00 on 15/03/2024
    // and the literal 45000 as midnight on 15/03/2023, on both engines.
    const char *dates = "select chave, to_char(data, 'DD/MM/YYYY HH24:MI:SS') from tolva.clausula_in order by 1";
    EXPECT_EQ(runPg(QString::fromUtf8(dates), none, true).rows, QStringLiteral("1|15/03/2024 18:00:00;2|15/03/2023 00:00:00"));
    EXPECT_EQ(Select(QString::fromUtf8(dates)), QStringLiteral("1|15/03/2024 18:00:00;2|15/03/2023 00:00:00"));

    // Each of these must be refused by the mapper itself, with ORA-03001, before anything reaches
    // the server. They include SQLite-only functions and clauses, the sequence table, rowid, a
    // named parameter and a rename into another schema.
    for (const char *sqliteOnly : {"SELECT julianday('now')", "INSERT OR IGNORE INTO \"TOLVA.CLAUSULA_IN\" VALUES (1, 1, 1, 'x')",
                                   "SELECT NAME FROM \"SYS.SEQUENCES\"", "SELECT rowid FROM \"TOLVA.CLAUSULA_IN\"",
                                   "SELECT * FROM \"TOLVA.CLAUSULA_IN\" WHERE CHAVE = :chave",
                                   "ALTER TABLE \"TOLVA.CLAUSULA_IN\" RENAME TO \"TOLVA_FIN.CLAUSULA_IN\""}) {
        SCOPED_TRACE(sqliteOnly);
        try {
            db::TranslatePlainSqlite(QString::fromUtf8(sqliteOnly));
            // Records the failure without leaving the loop, so the remaining statements are still
            // tried.
            ADD_FAILURE() << "translated";
        } catch (const db::EDialectError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("ORA-03001"))) << e.Message().toStdString();
        }
    }
}
