// The host database on a PostgreSQL server: the translation of the SQLite
// scripts, the schema it gives compared with the embedded file's, the demo
// data, the routines against the file's routines on the same inputs, and
// the session-private objects. The server tests need a server: the libpq
// URI of a role that may create databases in MODULE_TEST_DATABASE.
#include "hostdb/HostDb.h"
#include "hostdb/RoutineFixture.h"
#include "hostdb/ServerSchema.h"

#include "platform/db/Connection.h"
#include "platform/db/Routines.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <libpq-fe.h>
#include <optional>

namespace {

using db::Connection;

// The day the tests are anchored to, on both engines. Day 0 of the day-number scale is 1899-12-30,
// so this date is 46091 and the fraction is the time: 46091.75 is 18:00 of this day. Several
// expected texts below spell the date out, so moving it means changing them too.
const QDate kDay(2026, 3, 10);
const double kToday = double(QDate(1899, 12, 30).daysTo(kDay));

// --- Translation alone ---------------------------------------------------------

hostdb::PostgresScript Translated(const QString &schema)
{
    hostdb::PostgresScript p;
    // A construct that has no server form makes this call throw, before Ddl() or Data() is asked
    // for. The refusal test depends on that, since it calls nothing further.
    p.AddSchema(schema);
    return p;
}

TEST(ServerScript, LiteralsTakeTheTypeOfTheirColumn)
{
    // The literals of an INSERT are typed by looking their columns up in the schema added first.
    // The four columns here give one key, one text, one date and one number with a default, so
    // that the same kind of literal meets different column types.
    const hostdb::PostgresScript p = Translated(QStringLiteral(
        "CREATE TABLE \"S.T\" (K NUMBER NOT NULL, AGENCIA VARCHAR2(10), DIA DATE, VALOR NUMBER DEFAULT 0, PRIMARY KEY (K));"));
    // A number written into a text column stays the text it was written as
    // (a server would otherwise resolve '0405' of the next row as 405); a
    // day number into a date column is that day, its fraction the time.
    const QString data = p.Data(QStringLiteral("INSERT INTO \"S.T\" VALUES (1, 1842, 46091.75, 2), (2, '0405', $HOJE - 1, -3);"), kDay);
    // The second value, 1842, is written as a number but lands in AGENCIA, so it must come out
    // quoted. In 46091.75 the whole part gives 2026-03-10 and .75 of a day gives 18:00:00. The
    // last value, 2, goes to a numeric column and stays bare.
    EXPECT_TRUE(data.contains(QStringLiteral("(1, '1842', TIMESTAMP '2026-03-10 18:00:00', 2)"))) << qPrintable(data);
    // '0405' must keep its leading zero. $HOJE is replaced by midnight of the day passed to
    // Data(), and the day subtracted from it becomes an interval, because the server side works
    // with timestamps and not with day numbers.
    EXPECT_TRUE(data.contains(QStringLiteral("(2, '0405', (TIMESTAMP '2026-03-10 00:00:00' - (1) * interval '1 day'), -3)"))) << qPrintable(data);
    EXPECT_TRUE(p.Ddl().contains(QStringLiteral("valor numeric DEFAULT 0"))) << qPrintable(p.Ddl());
    EXPECT_TRUE(p.Ddl().contains(QStringLiteral("dia timestamp(0) without time zone"))) << qPrintable(p.Ddl());
}

TEST(ServerScript, ConstructsWithoutAServerFormAreRefusedByName)
{
    // The script is one that must be refused, and named is the word the error must contain, so
    // that whoever edits a schema script learns which construct stopped it.
    struct Case {
        const char *script;
        const char *named;
    };
    const Case cases[] = {
        {"CREATE VIEW \"S.V\" AS SELECT group_concat(X) FROM \"S.T\";", "GROUP_CONCAT"},
        {"CREATE VIEW \"S.V\" AS SELECT rowid FROM \"S.T\";", "ROWID"},
        {"CREATE TABLE \"S.T\" (X NUMBER COLLATE NOCASE);", "COLLATE"},
        {"CREATE TABLE \"S.T\" (X GEOMETRY);", "GEOMETRY"},
        {"CREATE TRIGGER \"S.G\" INSTEAD OF INSERT ON \"S.V\" BEGIN SELECT 1; END;", "INSTEAD"},
        {"PRAGMA foreign_keys = ON;", "PRAGMA"},
        {"INSERT INTO \"SYS.OUTRA\" VALUES (1);", "INSERT"},
    };
    for (const Case &k : cases) {
        try {
            Translated(QString::fromUtf8(k.script));
            // Reached when no exception came. Without it a construct that is silently accepted
            // would let the case pass.
            ADD_FAILURE() << k.script;
        } catch (const rtl::Exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(k.named))) << e.what();
        }
    }
    // The same in data.
    EXPECT_THROW(Translated(QString()).Data(QStringLiteral("INSERT OR REPLACE INTO \"S.T\" VALUES (1);"), kDay), rtl::Exception);
}

TEST(ServerScript, ReferencesWaitForEveryTableAndKeepTheirDeferral)
{
    // The child table comes before its parent, and it refers to it in two ways: inline on column
    // N, and through a table-level clause on M that cascades and is deferred. Creating the tables
    // in script order with their references inside would fail on a server, as S.MAE does not exist
    // yet.
    const hostdb::PostgresScript p = Translated(QStringLiteral(
        "CREATE TABLE \"S.FILHA\" (K NUMBER NOT NULL, M NUMBER, N NUMBER REFERENCES \"S.MAE\" (K), PRIMARY KEY (K),"
        "  FOREIGN KEY (M) REFERENCES \"S.MAE\" (K) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED);"
        "CREATE TABLE \"S.MAE\" (K NUMBER NOT NULL, PRIMARY KEY (K));"
        "CREATE INDEX \"S.IX_FILHA_M\" ON \"S.FILHA\" (M, N) WHERE M IS NOT NULL;"));
    const QString ddl = p.Ddl();
    // indexOf gives -1 for a text that is absent, so the comparisons below check presence and
    // order together. If the parent table were missing, the check against 0 would fail before the
    // order of the two ALTER statements could mislead.
    const qsizetype mother = ddl.indexOf(QLatin1String("CREATE TABLE s.mae"));
    const qsizetype deferred = ddl.indexOf(QLatin1String(
        "ALTER TABLE s.filha ADD FOREIGN KEY (M) REFERENCES s.mae (K) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED;"));
    // The inline reference was written without a name for its own column, so the translator
    // supplies it, in lower case, while the table-level clause keeps the M of the script. The
    // search is case-sensitive and depends on this difference.
    const qsizetype immediate = ddl.indexOf(QLatin1String("ALTER TABLE s.filha ADD FOREIGN KEY (n) REFERENCES s.mae (K);"));
    EXPECT_GT(mother, 0) << qPrintable(ddl);
    EXPECT_GT(deferred, mother) << qPrintable(ddl);
    EXPECT_GT(immediate, mother) << qPrintable(ddl);
    EXPECT_TRUE(ddl.contains(QLatin1String("CREATE INDEX ix_filha_m ON s.filha (M, N) WHERE M IS NOT NULL;"))) << qPrintable(ddl);
}

// --- On a server -----------------------------------------------------------------

} // namespace

// A result value as text; nullopt for NULL.
using Value = std::optional<QString>;

namespace std {
// Value is an alias of std::optional, and GoogleTest looks for PrintTo in the namespaces of the
// argument's type. That is why this stands in std and outside the unnamed namespace. It lets a
// failed comparison tell NULL from an empty text, which prints as ''.
void PrintTo(const Value &v, ostream *os)
{
    *os << (v ? "'" + v->toStdString() + "'" : string("NULL"));
}
} // namespace std

namespace {

// One libpq connection with text results. It owns the connection through a raw pointer and closes
// it in the destructor, so hand it around by reference or unique_ptr, not by copy. Server errors
// surface as rtl::Exception.
class PgSession {
public:
    // A later database name replaces the one of the connection string.
    explicit PgSession(const QString &conninfo, const QString &database = QString())
    {
        // The byte arrays are named because the values array below holds pointers into them, which
        // must stay valid until the connect call returns.
        const QByteArray info = conninfo.toUtf8();
        const QByteArray name = database.toUtf8();
        // The list ends at the first null key. With no database given, the second key is null and
        // the connection string stands alone. With one given, the second dbname comes later in the
        // list and overrides the database inside the string.
        const char *keys[] = {"dbname", database.isEmpty() ? nullptr : "dbname", nullptr};
        const char *values[] = {info.constData(), name.constData(), nullptr};
        // The last argument, 1, makes libpq expand the first dbname value as a whole connection
        // string or URI instead of taking it for a plain database name.
        m_conn = PQconnectdbParams(keys, values, 1);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw rtl::Exception(QString::fromUtf8(PQerrorMessage(m_conn)));
        // Keeps notices off the test output, such as the one a DROP ... IF EXISTS gives when there
        // is nothing to drop.
        Exec(QStringLiteral("SET client_min_messages = warning"));
    }
    ~PgSession() { PQfinish(m_conn); }
    // Runs the SQL and returns the rows as text, with nullopt for NULL. The text may hold several
    // statements separated by semicolons; libpq then returns the result of the last one that ran.
    // A failure throws and leaves an open transaction open, so a caller that began one has to roll
    // it back.
    std::vector<std::vector<Value>> Rows(const QString &sql)
    {
        PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            // The primary message alone, without the severity prefix or the context lines, so that
            // a test can compare it exactly with an error text of the file database. It is copied
            // out before PQclear frees the result it points into.
            const QString message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
            PQclear(r);
            throw rtl::Exception(message);
        }
        std::vector<std::vector<Value>> rows;
        // The fixed type identifiers PostgreSQL gives its built-in numeric types. The type of the
        // first column is noted even when no row comes back, and a statement without columns
        // counts as not numeric.
        const Oid numeric = 1700, int8 = 20, int4 = 23, float8 = 701;
        const Oid type = PQnfields(r) > 0 ? PQftype(r, 0) : 0;
        m_numeric = type == numeric || type == int8 || type == int4 || type == float8;
        for (int i = 0; i < PQntuples(r); ++i) {
            std::vector<Value> row;
            // PQgetvalue gives an empty string for NULL, so PQgetisnull has to be asked first to
            // keep the two apart.
            for (int j = 0; j < PQnfields(r); ++j)
                row.push_back(PQgetisnull(r, i, j) ? Value() : Value(QString::fromUtf8(PQgetvalue(r, i, j))));
            rows.push_back(std::move(row));
        }
        PQclear(r);
        return rows;
    }
    void Exec(const QString &sql) { Rows(sql); }
    // The first cell of the first row. No row and a NULL cell both give nullopt, so a test that
    // must tell them apart has to count rows instead.
    Value One(const QString &sql)
    {
        const auto rows = Rows(sql);
        return rows.empty() || rows[0].empty() ? Value() : rows[0][0];
    }
    // Whether the first column of the last result was a number.
    bool Numeric() const { return m_numeric; }

private:
    PGconn *m_conn = nullptr;
    bool m_numeric = false;
};

// The server of the tests, or empty when none was given: the suite's own
// (MODULE_TEST_DATABASE=postgresql with MODULE_TEST_SERVER), or a location
// given in MODULE_TEST_DATABASE itself.
QString ServerOfTheTests()
{
    // The variable either names the engine, in which case the location comes from
    // MODULE_TEST_SERVER, or is itself a location. Other values, and an engine name without a
    // server, give an empty string, which makes the fixtures below skip.
    const QString engine = qEnvironmentVariable("MODULE_TEST_DATABASE");
    if (engine.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0 || engine.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0)
        return qEnvironmentVariable("MODULE_TEST_SERVER");
    return Connection::IsServerLocation(engine) ? engine : QString();
}

// The embedded file the server is compared with, whichever engine the suite runs on.
std::unique_ptr<Connection> FileDatabase(bool withDemoData = false)
{
    // The counter gives each call another memory name, arquivo_0 and then arquivo_1, so that two
    // calls in the same process do not ask for the same database.
    static int counter = 0;
    auto c = Connection::Create(Connection::MemoryLocation(QStringLiteral("arquivo_%1").arg(counter++)), QStringLiteral("TOLVA"));
    if (withDemoData)
        hostdb::LoadDemoData(*c);
    return c;
}

// A database of its own for one test, dropped at the end.
class ServerDatabase : public ::testing::Test {
protected:
    // Creates an empty database and opens the session pg on it, but puts no schema there. Tests
    // call Create() themselves, because some need to see the creation step refused or run by
    // another route.
    void SetUp() override
    {
        // The skip macro returns from this function only. A derived SetUp carries on afterwards
        // and has to ask IsSkipped() itself, and TearDown still runs with both sessions null.
        if (ServerOfTheTests().isEmpty())
            GTEST_SKIP() << "needs a PostgreSQL server: MODULE_TEST_DATABASE=postgresql and MODULE_TEST_SERVER";
        hostdb::Install();
        static int counter = 0;
        // The process id separates test processes running at once against one server, and the
        // counter separates tests within a process. A leftover of an earlier run with the same id
        // is dropped first. The name goes into SQL unquoted, so it has to stay in lower case.
        m_name = QStringLiteral("pgschema_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
        // A second session, connected to the database of the test location, because PostgreSQL
        // will not drop a database from a session that is using it. It also runs outside a
        // transaction, which CREATE DATABASE and DROP DATABASE require.
        m_admin = std::make_unique<PgSession>(ServerOfTheTests());
        m_admin->Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
        m_admin->Exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        pg = Open();
    }
    void TearDown() override
    {
        // The test's own session closes first. FORCE then ends whatever other sessions are still
        // connected, which would otherwise make the drop fail. m_admin is null when the test was
        // skipped.
        pg.reset();
        if (m_admin)
            m_admin->Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    }
    // A session on the test's database, as user TOLVA at noon of the test day.
    std::unique_ptr<PgSession> Open(const QString &user = QStringLiteral("TOLVA"))
    {
        auto s = std::make_unique<PgSession>(ServerOfTheTests(), m_name);
        // The user and the clock are plain session settings that the schema's routines read. The
        // false argument makes them last for the session and not just for the current transaction.
        // With the clock fixed at 2026-03-10 12:00:00, creation stamps can be compared exactly.
        s->Exec(QStringLiteral("SELECT set_config('tolva.user_name', '%1', false), set_config('tolva.server_clock', '%2 12:00:00', false)")
                    .arg(user, kDay.toString(Qt::ISODate)));
        return s;
    }
    // The test's database as libpq key=value words, for a caller that takes a location.
    QString Location(const QString &database = QString()) const
    {
        // Splits the connection string or URI into its options, leaves out its dbname and writes
        // the rest as key='value' words. If parsing fails the pointer is null, the loop does not
        // run and dbname remains as the single word.
        PQconninfoOption *options = PQconninfoParse(ServerOfTheTests().toUtf8().constData(), nullptr);
        QStringList words;
        for (PQconninfoOption *o = options; o && o->keyword; ++o)
            if (o->val && *o->val && qstrcmp(o->keyword, "dbname") != 0)
                words << QStringLiteral("%1='%2'").arg(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
        PQconninfoFree(options);
        // Callers may append further words to the result. When a key is repeated, libpq takes the
        // later one, which is how a test swaps in another user.
        return (words << QStringLiteral("dbname=%1").arg(database.isEmpty() ? m_name : database)).join(QLatin1Char(' '));
    }
    // Wraps a session as the callback the creation step runs its statements through. It captures
    // the session by reference, so the session must outlive the callback. A NULL or an empty
    // result becomes an invalid QVariant.
    hostdb::ServerStatement Runner(PgSession &s)
    {
        return [&s](const QString &sql) {
            const Value v = s.One(sql);
            return v ? QVariant(*v) : QVariant();
        };
    }
    // The creation step as the host tool runs it, in one transaction.
    void Create(bool demo)
    {
        // If the creation throws, COMMIT is not reached and the session is left inside a failed
        // transaction. A test that expects the refusal must send ROLLBACK before its next query,
        // or the server rejects it.
        pg->Exec(QStringLiteral("BEGIN"));
        hostdb::CreateServerSchema(Runner(*pg), demo);
        pg->Exec(QStringLiteral("COMMIT"));
    }
    // The session most tests work in. It is null in a skipped test.
    std::unique_ptr<PgSession> pg;
    QString m_name;
    std::unique_ptr<PgSession> m_admin;
};

// Puts a file type into the words information_schema uses. A server type varchar(10) becomes
// character varying(10): the seven letters of varchar are replaced and the length is kept. The
// precision of timestamp(0) is dropped, because data_type does not report it.
QString TypeClass(const QString &sqliteType)
{
    const QString server = hostdb::ServerType(sqliteType);
    if (server.startsWith(QLatin1String("varchar")))
        return QStringLiteral("character varying") + server.mid(7);
    if (server.startsWith(QLatin1String("timestamp")))
        return QStringLiteral("timestamp without time zone");
    return server;
}

TEST_F(ServerDatabase, EveryObjectOfTheFileExistsOnTheServerWithItsTypeClass)
{
    // Without demo data, so that the sequences compared further down still stand where the schema
    // scripts put them on both sides.
    Create(false);
    // The clock is shared by the process, so it is set just while the file database is built and
    // then cleared, to keep it from leaking into later tests.
    db::SetServerClock([] { return kToday + 0.5; });
    auto file = FileDatabase();
    db::SetServerClock(nullptr);
    int tables = 0, columns = 0;
    // In the file, schema and object form a single name with a dot inside, and the instr condition
    // picks those out. Ordinary tables and views are in the main catalogue; the session tables are
    // temporary ones and come from SQLite's separate catalogue, marked 'session' so the loop can
    // tell them apart.
    for (const QVariantList &t : file->SelectRows(QStringLiteral(
             "SELECT name, type FROM sqlite_schema WHERE type IN ('table', 'view') AND instr(name, '.') > 0 AND name NOT LIKE 'SYS.%' "
             "UNION ALL SELECT name, 'session' FROM sqlite_temp_schema WHERE type = 'table' AND instr(name, '.') > 0"))) {
        const QString name = t[0].toString();
        // TOLVA_FIN.TITULO_PAGAR in the file is table titulo_pagar of schema tolva_fin on the
        // server. Lower case matters, as the catalogue queries below compare names as texts.
        const QString schema = name.section(QLatin1Char('.'), 0, 0).toLower();
        const QString object = name.section(QLatin1Char('.'), 1).toLower();
        ++tables;
        // Session tables are views on the server (each session sees its own rows).
        const QString kind = t[1].toString() == QLatin1String("table") ? QStringLiteral("BASE TABLE") : QStringLiteral("VIEW");
        EXPECT_EQ(pg->One(QStringLiteral("SELECT table_type FROM information_schema.tables WHERE table_schema = '%1' AND table_name = '%2'")
                              .arg(schema, object)),
                  Value(kind))
            << qPrintable(name);
        const QString db = t[1].toString() == QLatin1String("session") ? QStringLiteral("temp") : QStringLiteral("main");
        // The second argument says which catalogue to look in. Session tables are found under temp
        // and the rest under main.
        const QList<QVariantList> fileColumns =
            file->SelectRows(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1, ?2) ORDER BY cid"), {name, db});
        // The length is null for types that have none, and joining a null to a text gives null,
        // hence the coalesce. Ordering by position lets the columns be compared pairwise with the
        // file's.
        const auto serverColumns = pg->Rows(QStringLiteral(
            "SELECT upper(column_name), data_type || coalesce('(' || character_maximum_length || ')', ''), is_nullable "
            "  FROM information_schema.columns WHERE table_schema = '%1' AND table_name = '%2' ORDER BY ordinal_position").arg(schema, object));
        // This has to stop the test, since the loop below uses one index for both lists.
        ASSERT_EQ(size_t(fileColumns.size()), serverColumns.size()) << qPrintable(name);
        for (qsizetype i = 0; i < fileColumns.size(); ++i) {
            ++columns;
            const QVariantList &f = fileColumns[i];
            const auto &s = serverColumns[size_t(i)];
            EXPECT_EQ(s[0], Value(f[0].toString())) << qPrintable(name);
            // SQLite reports no declared type for a view column that is computed by an expression,
            // so there is nothing to compare for it.
            if (!f[1].toString().isEmpty()) {
                EXPECT_EQ(s[1], Value(TypeClass(f[1].toString()))) << qPrintable(name + "." + f[0].toString());
            }
            if (kind == QLatin1String("BASE TABLE")) {
                // A primary key column is NOT NULL on the server even when the file does not say
                // so, because SQLite does not enforce that by itself. So either the notnull flag
                // or a place in the key leads to NO.
                EXPECT_EQ(s[2], Value(f[2].toInt() || f[3].toInt() ? QStringLiteral("NO") : QStringLiteral("YES")))
                    << qPrintable(name + "." + f[0].toString());
            }
        }
        if (kind != QLatin1String("BASE TABLE"))
            continue;
        // The same primary key, and the same references with the same deferral.
        const QString pk = file->SelectValue(QStringLiteral("SELECT group_concat(lower(name)) FROM (SELECT name FROM pragma_table_info(?1) "
                                                            "WHERE pk > 0 ORDER BY pk)"), {name}).toString();
        // Both sides list the key columns in key order, not table order: pk is the column's
        // position in the key, and array_position finds the same position in conkey. A table
        // without a key gives an empty text on both sides.
        EXPECT_EQ(pg->One(QStringLiteral("SELECT string_agg(a.attname, ',' ORDER BY array_position(c.conkey, a.attnum)) FROM pg_constraint c "
                                         "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = ANY (c.conkey) "
                                         "WHERE c.contype = 'p' AND c.conrelid = '%1.%2'::regclass").arg(schema, object)).value_or(QString()),
                  pk) << qPrintable(name);
        const int references = file->SelectValue(QStringLiteral("SELECT COUNT(*) FROM pragma_foreign_key_list(?1)"), {name}).toInt();
        const QString script = hostdb::SchemaScript(name.section(QLatin1Char('.'), 0, 0));
        EXPECT_EQ(pg->One(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE contype = 'f' AND conrelid = '%1.%2'::regclass").arg(schema, object)),
                  Value(QString::number(references))) << qPrintable(name);
        const int deferred = pg->One(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE contype = 'f' AND condeferred "
                                                    "AND conrelid = '%1.%2'::regclass").arg(schema, object))->toInt();
        EXPECT_TRUE(deferred == 0 || script.contains(QLatin1String("DEFERRABLE INITIALLY DEFERRED"))) << qPrintable(name);
    }
    // Floors against a loop that found little or nothing to compare and would pass for that
    // reason. Removing tables from the schema may call for lowering them.
    EXPECT_GE(tables, 120);
    EXPECT_GE(columns, 835);
    // Every sequence, starting after the value the file would give first.
    for (const QVariantList &s : file->SelectRows(QStringLiteral("SELECT NAME, VALUE FROM \"SYS.SEQUENCES\""))) {
        EXPECT_EQ(pg->One(QStringLiteral("SELECT nextval('%1')").arg(hostdb::ServerName(s[0].toString()))),
                  Value(QString::number(s[1].toLongLong() + 1))) << qPrintable(s[0].toString());
    }
    // Every index of the file on the server, by its name in the table's schema.
    for (const QVariantList &i : file->SelectRows(QStringLiteral("SELECT name, tbl_name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"))) {
        EXPECT_EQ(pg->One(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = '%1' AND indexname = '%2'")
                              .arg(i[1].toString().section(QLatin1Char('.'), 0, 0).toLower(), i[0].toString().section(QLatin1Char('.'), -1).toLower())),
                  Value(QStringLiteral("1"))) << qPrintable(i[0].toString());
    }
    // DUAL keeps its one row; the trigger's error text is the file's.
    EXPECT_EQ(pg->One(QStringLiteral("SELECT count(*) || max(dummy) FROM tolva.dual")), Value(QStringLiteral("1X")));
    // The insert is addressed to public.dual, while the count above read tolva.dual. The message
    // is compared whole, which works because PgSession throws the primary message without a
    // prefix.
    try {
        pg->Exec(QStringLiteral("INSERT INTO public.dual VALUES ('Y')"));
        ADD_FAILURE() << "DUAL took a second row";
    } catch (const rtl::Exception &e) {
        EXPECT_STREQ(e.what(), "ORA-01031: insufficient privileges");
    }
}

// A statement written once, with each routine by its dotted name and $T for
// today, in the file's form and in the server's.
QString ForFile(QString text)
{
    // Matches a routine name in two or three parts followed by an opening parenthesis. The file
    // knows a routine under its whole dotted name, so that name must be quoted as one identifier.
    // A dotted name inside a text, as in (TOLVA_FIN.PK_BANCO), is followed by a closing
    // parenthesis and stays as it is.
    static const QRegularExpression routine(QStringLiteral("\\b(TOLVA[A-Z_]*\\.[A-Z_]+(?:\\.[A-Z_]+)?)\\("));
    text.replace(routine, QStringLiteral("\"\\1\"("));
    // In the file today is a plain number, so $T - 5 becomes 46091 - 5 and needs no further
    // rewriting. The conversion to an integer keeps the number free of decimals and exponents.
    return text.replace(QStringLiteral("$T"), QString::number(qint64(kToday)));
}

// Does in two passes what ForFile does with replacements: first the routine names, each through
// ServerName, then the dates. In both passes at marks the end of the text already copied, so the
// remainder after the last match has to be appended separately.
QString ForServer(QString text)
{
    static const QRegularExpression routine(QStringLiteral("\\b(TOLVA[A-Z_]*\\.[A-Z_]+(?:\\.[A-Z_]+)?)\\("));
    QString out;
    qsizetype at = 0;
    for (auto it = routine.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at) + hostdb::ServerName(m.captured(1)) + QLatin1Char('(');
        at = m.capturedEnd();
    }
    out += text.mid(at);
    // Takes the sign and number after $T along with it, since a timestamp needs an interval there.
    // $T + 2.9 becomes (TIMESTAMP '2026-03-10 00:00:00' + 2.9 * interval '1 day'), and a bare $T
    // just the timestamp. It recognises a literal number, not an expression.
    static const QRegularExpression day(QStringLiteral("\\$T(?:\\s*([-+])\\s*([0-9.]+))?"));
    const QString date = QStringLiteral("TIMESTAMP '%1 00:00:00'").arg(kDay.toString(Qt::ISODate));
    QString dated;
    at = 0;
    for (auto it = day.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        dated += out.mid(at, m.capturedStart() - at)
                 + (m.captured(1).isEmpty() ? date : QStringLiteral("(%1 %2 %3 * interval '1 day')").arg(date, m.captured(1), m.captured(2)));
        at = m.capturedEnd();
    }
    return dated + out.mid(at);
}

// Numbers are brought to two decimals, so that 5 in the file and 5.0000 on the server compare as
// 5.00. Texts pass unchanged, so a routine that gives the text 5 on one engine and the number 5 on
// the other still shows up as a difference.
Value FileValue(Connection &c, const QString &sql)
{
    const QVariant v = c.SelectValue(sql);
    if (v.isNull())
        return Value();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return Value(QString::number(v.toDouble(), 'f', 2));
    return Value(v.toString());
}

Value ServerValue(PgSession &s, const QString &sql)
{
    // Numeric() speaks of the last statement the session ran, so it must be read after One() and
    // before another query.
    const Value v = s.One(sql);
    return v && s.Numeric() ? Value(QString::number(v->toDouble(), 'f', 2)) : v;
}

// Adds to the server database a file database holding the same fixture rows, so that a call can be
// put to both and the answers compared.
class ServerRoutines : public ServerDatabase {
protected:
    void SetUp() override
    {
        ServerDatabase::SetUp();
        // The skip in the base class ended only the base SetUp, so without this check the code
        // below would use a null session.
        if (IsSkipped())
            return;
        Create(false);
        // Stays set until TearDown, because the routines called during the test need the same noon
        // that the server session was given.
        db::SetServerClock([] { return kToday + 0.5; });
        file = FileDatabase();
        QString fixture = QString::fromUtf8(hostdb_test::kFixture);
        // The fixture is loaded in one transaction on either engine, so references declared
        // initially deferred are checked at the commit and not row by row.
        file->Begin();
        // The file takes the fixture with $T as the day number. The original text is kept, as the
        // server needs $T untouched to turn it into dates.
        file->ExecuteScript(QString(fixture).replace(QStringLiteral("$T"), QString::number(qint64(kToday))));
        file->Commit();
        // Collects the schemas, including the session objects, just to know the column types for
        // the fixture's literals. Its DDL is not run here, as Create() has already made the
        // schema. A table left out would leave its rows without types to translate by.
        hostdb::PostgresScript schema;
        for (const QString &s : hostdb::SchemaNames())
            schema.AddSchema(hostdb::SchemaScript(s));
        schema.AddSessionObjects(hostdb::ServerSessionScript());
        pg->Exec(QStringLiteral("BEGIN;") + schema.Data(fixture, kDay, QStringLiteral("$T")) + QStringLiteral("COMMIT;"));
    }
    void TearDown() override
    {
        // Runs after a skipped SetUp as well; resetting a null pointer is harmless. The base class
        // goes last because it drops the database.
        file.reset();
        db::SetServerClock(nullptr);
        ServerDatabase::TearDown();
    }
    // Each call gives the same value on both engines.
    void Same(const std::vector<const char *> &calls)
    {
        // Each engine has its own try block, and an error becomes a value starting with "erro: ".
        // An error on one side thus shows as a mismatch and the remaining calls still run, and
        // where both sides fail they have to fail with the same text.
        for (const char *call : calls) {
            const QString text = QStringLiteral("SELECT ") + QString::fromUtf8(call);
            Value onFile, onServer;
            try {
                onFile = FileValue(*file, ForFile(text));
            } catch (const std::exception &e) {
                onFile = QStringLiteral("erro: ") + QString::fromUtf8(e.what());
            }
            try {
                onServer = ServerValue(*pg, ForServer(text));
            } catch (const std::exception &e) {
                onServer = QStringLiteral("erro: ") + QString::fromUtf8(e.what());
            }
            EXPECT_EQ(onServer, onFile) << call << "\n  server: " << qPrintable(ForServer(text));
        }
    }
    std::unique_ptr<Connection> file;
};

TEST_F(ServerRoutines, ValueAndBalanceRoutinesAgreeWithTheFile)
{
    // The arguments vary more than the keys: a key given as text ('2'), days before, on and after
    // today, a day with a fraction (2.9), NULL, and calls that leave out the last argument. The
    // expected numbers are not written down; the file's answer is the measure.
    Same({
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(1)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(2, $T - 5)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(2, $T + 2.9)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(3, $T)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(3, $T - 2)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(4, $T)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(99, $T)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO('2', $T)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(2, $T, 1)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(2, $T - 4, 1)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(4, $T, 2)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(4, $T, NULL)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(4, $T, 1)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(2)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(1)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(99)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(1, $T)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(1, $T + 7)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(1, $T + 10)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(2, $T)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(3, $T)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(2, NULL)",
        "TOLVA_FIN.VALOR_LIQUIDO_PAGAR(1, $T)", "TOLVA_FIN.VALOR_LIQUIDO_PAGAR(2)",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_APLICACAO(1, NULL)",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_APLICACAO(1, 2)",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC(NULL, 1, $T)",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC(1, 1, $T)",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC(NULL, 1, $T - 3)",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC(NULL, 1, $T - 4)",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE(NULL, 1, $T, 'C')",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE(NULL, 1, $T + 3, 'E')",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE(NULL, 99, $T, 'E')",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO(NULL, 1)",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO(3, 1)",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO(2, 2)",
        "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO(NULL, 9)",
        "TOLVA_FIN.PKG_RECEBIMENTO_FATURA.VALOR_RECEBIMENTO_MOEDA(1)", "TOLVA_FIN.PKG_RECEBIMENTO_FATURA.VALOR_RECEBIMENTO_MOEDA(9)",
        "TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(1, $T)", "TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(1, $T - 2)",
        "TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(1)",
        "TOLVA_FIN.VALOR_INDICE(2, $T + 0.75)", "TOLVA_FIN.VALOR_INDICE(2, $T - 1)", "TOLVA_FIN.VALOR_INDICE(2, $T - 2)",
        "TOLVA_FIN.VALOR_INDICE(1, $T - 9)", "TOLVA_FIN.VALOR_INDICE(NULL, $T)",
    });
    // A fixed result wins on both, for its arguments or for any.
    const char *fixed = "INSERT INTO \"TOLVA.RESULTADO_ROTINA\" VALUES ('TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO', '1|%1', 123.45),"
                        " ('TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO', NULL, 0)";
    // The second column holds the arguments joined by a bar, here 1|46091 for the call (1, $T).
    // The call (1, $T - 1) would be 1|46090, does not match and is computed as usual. The row with
    // NULL arguments fits whichever arguments are passed, and its result is 0.
    file->Execute(QString::fromUtf8(fixed).arg(qint64(kToday)));
    pg->Exec(QString::fromUtf8(fixed).arg(qint64(kToday)).replace(QStringLiteral("\"TOLVA.RESULTADO_ROTINA\""), QStringLiteral("tolva.resultado_rotina")));
    Same({"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(1, $T)", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(1, $T - 1)",
          "TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO(NULL, 1)"});
}

// Each value routine takes a result fixed for its own arguments over one fixed
// for any call, and one fixed for any call, even an empty one, over what it
// would compute; the arguments' texts are those the file writes.
TEST_F(ServerRoutines, EveryValueRoutineTakesTheResultFixedForItsCall)
{
    struct Case {
        const char *routine;
        const char *arguments; // %1 is today's day number, %2 four days later
        const char *fixedCall;
        const char *otherCall;
    };
    // A NULL argument is written as an empty text between the bars, so (NULL, 1, $T) is |1|46091,
    // and (4, $T, 2) is 4|46091|2. The other call of a case has different arguments, or fewer, and
    // so falls to the row fixed for any call.
    const Case cases[] = {
        {"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO", "2", "(2)", "(2, $T)"},
        {"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO", "1|%1", "(1, $T)", "(2, $T)"},
        {"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO", "4|%1|2", "(4, $T, 2)", "(4, $T, NULL)"},
        {"TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO", "2", "(2)", "(1)"},
        {"TOLVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR", "1|1|T-1|TOLVA|%2", "(1, 1, 'T-1', 'TOLVA', $T + 4)",
         "(1, 1, 'T-1', 'TOLVA', $T + 3)"},
        {"TOLVA_FIN.VALOR_LIQUIDO_PAGAR", "2", "(2)", "(1, $T)"},
        {"TOLVA_FIN.VALOR_INDICE", "2|%1", "(2, $T)", "(1, $T - 9)"},
        {"TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO", "1|%1", "(1, $T)", "(1)"},
        {"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_APLICACAO", "1|2", "(1, 2)", "(1, NULL)"},
        {"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC", "|1|%1", "(NULL, 1, $T)", "(1, 1, $T)"},
        {"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE", "|1|%1|C", "(NULL, 1, $T, 'C')", "(NULL, 1, $T, 'E')"},
        {"TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO", "3|1", "(3, 1)", "(NULL, 1)"},
        {"TOLVA_FIN.PKG_RECEBIMENTO_FATURA.VALOR_RECEBIMENTO_MOEDA", "1", "(1)", "(9)"},
    };
    QStringList rows;
    std::vector<std::string> calls;
    for (const Case &c : cases) {
        const QString routine = QString::fromUtf8(c.routine);
        const QString arguments = QString::fromUtf8(c.arguments).arg(qint64(kToday)).arg(qint64(kToday) + 4);
        // Two rows for a routine: one for the given arguments with 321.09, and one for any call
        // whose result is NULL. The second tells a fixed empty result apart from no fixed result.
        rows << QStringLiteral("('%1', '%2', 321.09), ('%1', NULL, NULL)").arg(routine, arguments);
        calls.push_back((routine + QString::fromUtf8(c.fixedCall)).toStdString());
        calls.push_back((routine + QString::fromUtf8(c.otherCall)).toStdString());
    }
    const QString insert = QStringLiteral("INSERT INTO %1 VALUES ") + rows.join(QStringLiteral(", "));
    file->Execute(insert.arg(QStringLiteral("\"TOLVA.RESULTADO_ROTINA\"")));
    pg->Exec(insert.arg(QStringLiteral("tolva.resultado_rotina")));
    // The pointers are taken after the last push_back, because a growing vector moves its strings
    // and would leave earlier pointers dangling. For the same reason calls must stay unchanged
    // until Same() has returned.
    std::vector<const char *> texts;
    for (const std::string &call : calls)
        texts.push_back(call.c_str());
    Same(texts);
    // The file is the reference; it must have taken the fixed results at all.
    EXPECT_EQ(FileValue(*file, ForFile(QStringLiteral("SELECT TOLVA_FIN.VALOR_INDICE(2, $T)"))), Value(QStringLiteral("321.09")));
    // NULL here is the fixed empty result for any call, as the arguments 1 and $T - 9 match no
    // other row of this routine.
    EXPECT_EQ(FileValue(*file, ForFile(QStringLiteral("SELECT TOLVA_FIN.VALOR_INDICE(1, $T - 9)"))), Value());
}

TEST_F(ServerRoutines, DescriptionsFormatsAndPermissionsAgreeWithTheFile)
{
    // Text routines are given the input forms they may meet: digits with and without punctuation,
    // a number in place of a text, a text of the wrong length, a name with blanks and lower case,
    // and NULL. For the error messages there are known codes, an unknown one and a text without a
    // code.
    Same({
        "TOLVA_FIN.ESPECIE(1)", "TOLVA_FIN.ESPECIE(2)", "TOLVA_FIN.ESPECIE(0)",
        "TOLVA_FIN.DESCRICAO_TITULO(1)", "TOLVA_FIN.DESCRICAO_TITULO(2)", "TOLVA_FIN.DESCRICAO_TITULO(3)",
        "TOLVA_FIN.PROCURA_CONTA_EMPENHO(3101, 1, NULL)", "TOLVA_FIN.PROCURA_CONTA_EMPENHO(3101, 2, 10)",
        "TOLVA_FIN.PROCURA_CONTA_EMPENHO(3102, 1, NULL)",
        "TOLVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(1)", "TOLVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(2)",
        "TOLVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(3)",
        "TOLVA_MAT.SITUACAO_FORNECEDOR(1)", "TOLVA_MAT.SITUACAO_FORNECEDOR(2)", "TOLVA_MAT.SITUACAO_FORNECEDOR(9)",
        "TOLVA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(1)",
        "TOLVA.PERMISSAO_EMPRESA(1)", "TOLVA.PERMISSAO_EMPRESA('1')", "TOLVA.PERMISSAO_EMPRESA(2)", "TOLVA.PERMISSAO_EMPRESA(NULL)",
        "TOLVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(1)", "TOLVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(2)",
        "TOLVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(3)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR(1, 1, 'T-1', ' tolva ', $T + 3.6)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR(1, 1, 'T-1', 'TOLVA', $T + 4)",
        "TOLVA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR(1, 1, NULL, 'TOLVA', $T + 3)",
        "TOLVA.PKG_ERRO.MENSAGEM_ERRO('ORA-00001: unique constraint (TOLVA_FIN.PK_BANCO) violated')",
        "TOLVA.PKG_ERRO.MENSAGEM_ERRO('ORA-20001: Título bloqueado para alteração ORA-06512: at line 3')",
        "TOLVA.PKG_ERRO.MENSAGEM_ERRO('ORA-20999:texto')", "TOLVA.PKG_ERRO.MENSAGEM_ERRO('ORA-12345: outra coisa')",
        "TOLVA.PKG_ERRO.MENSAGEM_ERRO('Falha qualquer')", "TOLVA.PKG_ERRO.MENSAGEM_ERRO(NULL)",
        "TOLVA.FORMATA_CNPJ('11222333000181')", "TOLVA.FORMATA_CNPJ('11.222.333/0001-81')", "TOLVA.FORMATA_CNPJ(1222333000181)",
        "TOLVA.FORMATA_CPF('12345678909')", "TOLVA.FORMATA_CPF('123456789012345')", "TOLVA.FORMATA_CPF(NULL)",
        "TOLVA.FORMATA_RG_INSCRICAO('283456789')", "TOLVA.FORMATA_RG_INSCRICAO('ISENTO')", "TOLVA.FORMATA_RG_INSCRICAO('12.345-6')",
    });
    // Titles chosen through this session's key list.
    file->Execute(QStringLiteral("INSERT INTO \"TOLVA.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (0, 3), (0, 1), (0, 4), (12, 2)"));
    // The list is private to the session, so it has to be filled through pg, the same session
    // Same() asks. The numbers are out of order, and the row under key 12 belongs to another list.
    pg->Exec(QStringLiteral("INSERT INTO tolva.clausula_in (chave, numero) VALUES (0, 3), (0, 1), (0, 4), (12, 2)"));
    Same({"TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(1, $T)", "TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO(1, $T)",
          "TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO(1, $T)", "TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO(1, $T)",
          "TOLVA_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO(5, $T)"});
}

TEST_F(ServerRoutines, TheTextAggregateAgreesWithTheFile)
{
    // The groups cover duplicates, NULL between values, NULL alone, whole and fractional numbers
    // together, a text with a trailing blank, and '10' beside '9', whose order as texts differs
    // from their order as numbers.
    const char *groups[] = {"(12), (3), (12), (NULL), (3.5)", "('b'), ('a '), (NULL), ('10'), ('9')", "(NULL)",
                            "('aaaa'), ('bbbb'), ('cccc')"};
    // With the separator ", " the first two of the long texts take 10 characters and all three
    // take 16, so a limit of 11 falls between them, while 100 has room for the whole list.
    for (const char *rows : groups)
        for (int limit : {0, 11, 100}) {
            const QString values = QString::fromUtf8(rows);
            // SQLite names the column of a bare VALUES list column1. On the server the list is
            // given an alias, and its column the name x.
            const QString onFile = QStringLiteral("SELECT \"TOLVA.CONCATENA_DISTINTOS\"(column1, %1) FROM (VALUES %2)").arg(limit).arg(values);
            const QString onServer = QStringLiteral("SELECT tolva.concatena_distintos(x, %1) FROM (VALUES %2) v(x)").arg(limit).arg(values);
            const QVariant f = file->SelectValue(onFile);
            EXPECT_EQ(pg->One(onServer), f.isNull() ? Value() : Value(f.toString())) << rows << " " << limit;
        }
    EXPECT_EQ(pg->One(QStringLiteral("SELECT tolva.concatena_distintos(x) FROM (VALUES ('b'), ('a')) v(x)")), Value(QStringLiteral("a, b")));
}

TEST_F(ServerRoutines, CostProceduresWriteTheFileLines)
{
    const QString fixture = QString::fromUtf8(hostdb_test::kCostFixture);
    // Both sequences are left with 1 as the last value used, so the next key is 2 on either side.
    // The rows are compared with their keys, and a different start would make them differ
    // throughout.
    file->ExecuteScript(fixture + QStringLiteral("UPDATE \"SYS.SEQUENCES\" SET VALUE = 1 WHERE NAME = 'TOLVA_FIN.SQ_CUSTO_TITULO_PAGAR';"));
    hostdb::PostgresScript schema;
    for (const QString &s : hostdb::SchemaNames())
        schema.AddSchema(hostdb::SchemaScript(s));
    pg->Exec(schema.Data(fixture, kDay) + QStringLiteral("SELECT setval('tolva_fin.sq_custo_titulo_pagar', 1);"));
    // The first two procedures run twice with the same arguments, so that the effect of a repeated
    // run is compared as well. The order matters, since the later calls work on the rows and
    // sequence values the earlier ones left.
    for (const char *call : {"TOLVA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR(1, 1)",
                             "TOLVA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR(1, 1)",
                             "TOLVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(1, 3, $T)",
                             "TOLVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(1, 3, $T)",
                             "TOLVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(7, 2, $T)"}) {
        file->SelectValue(ForFile(QStringLiteral("SELECT ") + QString::fromUtf8(call)));
        pg->Exec(ForServer(QStringLiteral("SELECT ") + QString::fromUtf8(call)));
    }
    QStringList onFile;
    // Amounts are formatted by the query on both sides, as printf('%.2f') here and to_char below,
    // so that 10 reads 10.00 in both. A NULL cell becomes an empty text on both sides.
    for (const QVariantList &r : file->SelectRows(QStringLiteral(
             "SELECT ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, printf('%.2f', VALOR), ORIGEM "
             "FROM \"TOLVA_FIN.CUSTO_TITULO_PAGAR\" ORDER BY 1")))
        onFile << QStringList{r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString(), r[5].toString()}.join(QLatin1Char('|'));
    QStringList onServer;
    for (const auto &r : pg->Rows(QStringLiteral("SELECT id_custo_titulo_pagar, sequencial_titulo_pagar, codigo_empenho, codigo_objeto_custo, "
                                                 "to_char(valor, 'FM999990.00'), origem FROM tolva_fin.custo_titulo_pagar ORDER BY 1"))) {
        QStringList cells;
        for (const Value &v : r)
            cells << v.value_or(QString());
        onServer << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(onServer, onFile);
    // Two empty lists would be equal as well, so the number of lines is fixed.
    EXPECT_EQ(onServer.size(), 5);
}

// --- Sessions -------------------------------------------------------------------

TEST_F(ServerDatabase, SessionObjectsAndPackageStateArePrivateToTheirSession)
{
    Create(false);
    // A second session on the same database under another user. Whatever it sees of the first
    // one's rows would come through shared storage.
    auto other = Open(QStringLiteral("OUTRO"));
    pg->Exec(QStringLiteral("INSERT INTO tolva.tolva_session (name, c_value, n_value) VALUES ('*BDE*PASSWORD', 'segredo', 1)"));
    pg->Exec(QStringLiteral("INSERT INTO tolva.clausula_in (chave, numero) VALUES (0, 10), (0, 10), (1, 11)"));
    pg->Exec(QStringLiteral("INSERT INTO tolva_fis.inconsistencia_contabilizacao (codigo_empresa, chave) VALUES (1, 'X')"));
    other->Exec(QStringLiteral("INSERT INTO tolva.clausula_in (chave, numero) VALUES (0, 20)"));
    // The other session empties its view of the three objects without a condition. If the rows
    // were shared, the checks that follow would find those of pg gone.
    for (const char *t : {"tolva.tolva_session", "tolva.clausula_in", "tolva_fis.inconsistencia_contabilizacao"})
        other->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // The duplicate 0:10 must survive, so the list may not treat key and number as unique.
    EXPECT_EQ(pg->One(QStringLiteral("SELECT string_agg(chave || ':' || numero, ',' ORDER BY chave) FROM tolva.clausula_in")),
              Value(QStringLiteral("0:10,0:10,1:11")));
    EXPECT_EQ(pg->One(QStringLiteral("SELECT c_value FROM tolva.tolva_session")), Value(QStringLiteral("segredo")));
    // One of two equal rows changes or goes at a time; a rolled-back delete takes nothing.
    EXPECT_EQ(pg->One(QStringLiteral("WITH d AS (UPDATE tolva.clausula_in SET numero = 12 WHERE chave = 1 RETURNING 1) SELECT count(*) FROM d")),
              Value(QStringLiteral("1")));
    // The session rows have to follow the transaction: after the rollback they are back, and the
    // next delete removes the two rows of key 0 and leaves 1:12.
    pg->Exec(QStringLiteral("BEGIN; DELETE FROM tolva.clausula_in; ROLLBACK;"));
    pg->Exec(QStringLiteral("DELETE FROM tolva.clausula_in WHERE chave = 0"));
    EXPECT_EQ(pg->One(QStringLiteral("SELECT string_agg(chave || ':' || numero, ',') FROM tolva.clausula_in")), Value(QStringLiteral("1:12")));
    // Recording inconsistencies moves this session's queue only.
    pg->Exec(QStringLiteral("INSERT INTO tolva_fis.inconsistencia_pendente (chave, descricao_erro) VALUES ('77', 'sem histórico')"));
    other->Exec(QStringLiteral("INSERT INTO tolva_fis.inconsistencia_pendente (chave) VALUES ('78')"));
    // The recording step moves 77 from the pending queue to the recorded list, next to the X
    // inserted earlier. The 78 of the other session must remain pending until that session clears
    // its own queue.
    pg->Exec(QStringLiteral("SELECT tolva_fis.pkg_inconsistencia_contabil__grava_inconsistencia()"));
    EXPECT_EQ(pg->One(QStringLiteral("SELECT string_agg(chave, ',' ORDER BY chave) FROM tolva_fis.inconsistencia_contabilizacao")),
              Value(QStringLiteral("77,X")));
    EXPECT_EQ(other->One(QStringLiteral("SELECT count(*) FROM tolva_fis.inconsistencia_pendente")), Value(QStringLiteral("1")));
    other->Exec(QStringLiteral("SELECT tolva_fis.pkg_inconsistencia_contabil__zera_inconsistencia()"));
    EXPECT_EQ(other->One(QStringLiteral("SELECT count(*) FROM tolva_fis.inconsistencia_pendente")), Value(QStringLiteral("0")));
    // Nothing of a session's rows reaches the database's own tables.
    EXPECT_EQ(other->One(QStringLiteral("SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
                                        "WHERE k.relkind = 'r' AND n.nspname LIKE 'tolva%' AND k.relname LIKE '%session%'")),
              Value(QStringLiteral("0")));

    // Company, rights and formats per session.
    pg->Exec(QStringLiteral("INSERT INTO tolva.direito_usuario VALUES ('TOLVA', 0, 1, NULL)"));
    // No company has been chosen yet, which reads as NULL. Setting it in one session must not show
    // in the other.
    EXPECT_EQ(pg->One(QStringLiteral("SELECT tolva.pkg_tolva__get_empresa()")), Value());
    pg->Exec(QStringLiteral("SELECT tolva.pkg_tolva__set_empresa(2)"));
    EXPECT_EQ(pg->One(QStringLiteral("SELECT tolva.pkg_tolva__get_empresa()")), Value(QStringLiteral("2")));
    EXPECT_EQ(other->One(QStringLiteral("SELECT tolva.pkg_tolva__get_empresa()")), Value());
    // concat_ws leaves NULL out, so 0|1 stands for insert 0, update 1 and no value for delete, as
    // in the row just added for user TOLVA.
    EXPECT_EQ(pg->One(QStringLiteral("SELECT concat_ws('|', tolva.pkg_tolva__get_no_insert(), tolva.pkg_tolva__get_no_update(), "
                                     "tolva.pkg_tolva__get_no_delete())")), Value(QStringLiteral("0|1")));
    // Session settings win over the row in direito_usuario, and an empty setting reads as NULL.
    // That turns 0|1 into 1|0 with delete still missing, and the other session sees none of it.
    pg->Exec(QStringLiteral("SELECT set_config('tolva.no_insert', '1', false), set_config('tolva.no_update', '0', false), "
                            "set_config('tolva.no_delete', '', false)"));
    EXPECT_EQ(pg->One(QStringLiteral("SELECT concat_ws('|', tolva.pkg_tolva__get_no_insert(), tolva.pkg_tolva__get_no_update(), "
                                     "tolva.pkg_tolva__get_no_delete())")), Value(QStringLiteral("1|0")));
    EXPECT_EQ(other->One(QStringLiteral("SELECT tolva.pkg_tolva__get_no_insert()")), Value());
    pg->Exec(QStringLiteral("SELECT tolva.set_nls_parameters()"));
    EXPECT_EQ(pg->One(QStringLiteral("SELECT current_setting('tolva.nls_date_format') || current_setting('tolva.nls_numeric_characters')")),
              Value(QStringLiteral("DD/MM/YYYY,.")));
    // Creation stamps from the session's clock and user.
    pg->Exec(QStringLiteral("INSERT INTO tolva_fin.movimento_contrato_cambio (id_movimento_contrato_cambio, valor) VALUES (1, 10)"));
    // The insert gave neither column, so both come from the settings made in Open(): the user
    // TOLVA and the fixed noon.
    EXPECT_EQ(pg->One(QStringLiteral("SELECT usuario_criacao || ' ' || data_criacao FROM tolva_fin.movimento_contrato_cambio")),
              Value(QStringLiteral("TOLVA 2026-03-10 12:00:00")));
    EXPECT_EQ(other->One(QStringLiteral("SELECT string_agg(codigo_empresa::text, ',') FROM tolva.empresas_permitidas")), Value());
}

TEST_F(ServerDatabase, ADatabaseHoldingTablesIsRefusedAndKeptAsItWas)
{
    pg->Exec(QStringLiteral("CREATE TABLE public.clientes (nome text); INSERT INTO public.clientes VALUES ('real')"));
    // The transaction is opened by hand instead of through Create(), so that the rollback after
    // the refusal is in plain sight. The two checks after it then show that no schema was left and
    // the foreign table kept its row.
    pg->Exec(QStringLiteral("BEGIN"));
    EXPECT_THROW(hostdb::CreateServerSchema(Runner(*pg), true), rtl::Exception);
    pg->Exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(pg->One(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'tolva%'")), Value(QStringLiteral("0")));
    EXPECT_EQ(pg->One(QStringLiteral("SELECT string_agg(nome, ',') FROM public.clientes")), Value(QStringLiteral("real")));
    // Created once, a database is not created again over itself.
    pg->Exec(QStringLiteral("DROP TABLE public.clientes"));
    Create(false);
    // The second attempt throws after its BEGIN, so the session has to be rolled back before the
    // count can run.
    EXPECT_THROW(Create(false), rtl::Exception);
    pg->Exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(pg->One(QStringLiteral("SELECT count(*) FROM tolva_fin.titulo_pagar")), Value(QStringLiteral("0")));
}

TEST_F(ServerDatabase, TheToolCreatesTheSchemaOnceAndSaysWhyNot)
{
    // The key=value form must be recognised as a server and a file path must not, as the same
    // setting can hold either.
    EXPECT_TRUE(Connection::IsServerLocation(Location()));
    EXPECT_FALSE(Connection::IsServerLocation(QStringLiteral("/var/lib/host.db")));
    // The tool opens its own connection from the location. The counts below go through pg, another
    // session, and so see just what the tool committed.
    hostdb::CreateServerDatabase(Location(), true);
    const Value titles = pg->One(QStringLiteral("SELECT count(*) FROM tolva_fin.titulo_pagar"));
    EXPECT_GT(titles.value_or(QString()).toInt(), 0);
    {
        // A session of the module finds what its translated SQL relies on:
        // Oracle's date arithmetic, and dates written day first.
        auto session = Connection::Open(Location(), QStringLiteral("TOLVA"));
        const hostdb::ServerStatement run = hostdb::ServerRunner(*session);
        // From 06:00 on the 9th to 18:00 on the 10th is 36 hours, hence 1.5 days. Plain PostgreSQL
        // would give an interval, so this shows that the session has the module's own subtraction
        // in place.
        EXPECT_EQ(run(QStringLiteral("SELECT (TIMESTAMP '2026-03-10 18:00:00' - TIMESTAMP '2026-03-09 06:00:00')::text")).toString().toDouble(), 1.5);
        // Day 15 cannot be a month, so reading the text month first would fail and not quietly
        // give another date.
        EXPECT_EQ(run(QStringLiteral("SELECT CAST('15/03/2024' AS timestamp)::text")).toString(), QStringLiteral("2024-03-15 00:00:00"));
    }
    try {
        hostdb::CreateServerDatabase(Location(), true);
        ADD_FAILURE() << "created twice";
    } catch (const rtl::Exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("já contém tabelas"))) << e.what();
    }
    EXPECT_EQ(pg->One(QStringLiteral("SELECT count(*) FROM tolva_fin.titulo_pagar")), titles);
    // A server that cannot be reached is named, its password never shown.
    try {
        // The host is a socket directory that does not exist, so the connection fails at once and
        // without a network.
        hostdb::CreateServerDatabase(QStringLiteral("postgresql://clerk:segredo@/erp?host=/nonexistent"), false);
        ADD_FAILURE() << "connected";
    } catch (const rtl::Exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Não foi possível conectar"))) << e.what();
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QLatin1String("segredo"))) << e.what();
    }
}

// A database that sorts or folds text otherwise than the embedded one would
// show the clerks other lists; a role that may not create the conversions
// the module relies on would fail half-way; a database holding tables is
// someone's. Each is refused before anything is written, by the tool and by
// the creation script a DBA loads with psql himself.
TEST_F(ServerDatabase, TheToolAndItsScriptRefuseADatabaseOrARoleThatCannotHoldTheModule)
{
    // Roles belong to the whole server and do not go away with the database. The name is derived
    // from the test's own, a leftover is dropped first, and the role is removed at the end.
    const QString role = QStringLiteral("%1_dba").arg(m_name);
    m_admin->Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    m_admin->Exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    // An empty create clause makes a database with the server's defaults, and an empty user keeps
    // the one of the test location. The cases with another locale start from template0, because
    // PostgreSQL refuses a locale that differs from that of another template.
    struct Case {
        const char *name;
        QString create;   // the database, as its owner would create it
        QString user;
        const char *before;   // what it already holds
        const char *message;
    } cases[] = {
        {"collation C", QStringLiteral("LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0"), QString(), nullptr, "ordena o texto por \"C\" e o módulo requer C.UTF-8"},
        {"ICU provider", QStringLiteral("LOCALE_PROVIDER icu ICU_LOCALE 'und' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8' TEMPLATE template0"),
         QString(), nullptr, "provedor de localidade ICU"},
        {"not a superuser", QStringLiteral("OWNER %1").arg(role), role, nullptr, "não é superusuário"},
        {"holds a table", QString(), QString(), "CREATE TABLE public.clientes (nome text)", "já contém tabelas"},
    };
    const QString other = QStringLiteral("%1_x").arg(m_name);
    // Counts the relations outside the system schemas, through a session that closes on return and
    // so does not stand in the way of the drop. The underscore in the pattern is escaped, as LIKE
    // would otherwise let it stand for any character.
    auto relations = [&] {
        PgSession c(ServerOfTheTests(), other);
        return c.One(QStringLiteral("SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
                                    " WHERE n.nspname NOT LIKE 'pg\\_%' AND n.nspname <> 'information_schema'"));
    };
    const QString script = hostdb::ServerCreationScript(true, kDay);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        m_admin->Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(other));
        m_admin->Exec(QStringLiteral("CREATE DATABASE %1 %2").arg(other, k.create));
        if (k.before) {
            PgSession c(ServerOfTheTests(), other);
            c.Exec(QString::fromUtf8(k.before));
        }
        // Taken after the case's own table has been made, so that "as it was" includes it.
        const Value held = relations();
        // The user goes at the end because the later word wins over a user already in the
        // location.
        const QString location = Location(other) + (k.user.isEmpty() ? QString() : QStringLiteral(" user=") + k.user);
        // Stays empty if nothing is thrown, and the check on its content then fails, so a missing
        // refusal is noticed without a separate failure line.
        QString message;
        try {
            hostdb::CreateServerDatabase(location, true);
        } catch (const rtl::Exception &e) {
            message = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(message.contains(QString::fromUtf8(k.message)) && message.contains(QStringLiteral("Nada foi alterado")))
            << message.toStdString();
        EXPECT_EQ(relations(), held);
        // The script as the README loads it: psql stops at the refusal, says
        // why, and the transaction leaves the database as it was.
        QProcess psql;
        // ON_ERROR_STOP makes psql end with a non-zero code at the first error instead of going
        // on, -1 puts the script in one transaction, and -X keeps the user's startup file from
        // changing the outcome. The script goes in through standard input.
        psql.start(QStringLiteral("psql"), {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                            QStringLiteral("-1"), QStringLiteral("-d"), location});
        ASSERT_TRUE(psql.waitForStarted());
        psql.write(script.toUtf8());
        // Gives psql its end of input. Without it psql would wait for more and the call below
        // would run into its two-minute limit.
        psql.closeWriteChannel();
        ASSERT_TRUE(psql.waitForFinished(120000));
        const QString said = QString::fromUtf8(psql.readAllStandardError());
        EXPECT_NE(psql.exitCode(), 0);
        EXPECT_TRUE(said.contains(QString::fromUtf8(k.message)) && said.contains(QStringLiteral("não criado"))) << said.toStdString();
        EXPECT_EQ(relations(), held);
        // The database goes before the next turn reuses its name, and before the role is dropped
        // after the loop, since a role that owns a database cannot be removed.
        m_admin->Exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(other));
    }
    m_admin->Exec(QStringLiteral("DROP ROLE %1").arg(role));
}

TEST(ServerScript, StatementsSplitOutsideTextsCommentsAndBodies)
{
    // Each semicolon that must not split sits in another kind of context: a text, a line comment,
    // a dollar-quoted body, a text with an escaped quote, a quoted name and a block comment. The
    // double semicolon must give no empty statement, and the last one ends without a semicolon.
    // Dropping the block comment leaves the two blanks around it.
    const QStringList s = hostdb::SplitServerScript(QStringLiteral(
        "SELECT 'a;b'; -- c;d\nCREATE FUNCTION f() RETURNS int LANGUAGE sql AS $x$ SELECT 1; $x$; SELECT E'\\';' ;;"
        "SELECT \"q;\" /* ; */ FROM t"));
    EXPECT_EQ(s, (QStringList{QStringLiteral("SELECT 'a;b'"), QStringLiteral("CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $x$ SELECT 1; $x$"),
                             QStringLiteral("SELECT E'\\';'"), QStringLiteral("SELECT \"q;\"  FROM t")}));
}

TEST_F(ServerDatabase, DemoDataLoadsFromTheFileScriptWithTheSameRows)
{
    Create(true);
    // Both made on the same day: the session's clock gives the server's.
    db::SetServerClock([] { return kToday + 0.5; });
    auto file = FileDatabase(true);
    db::SetServerClock(nullptr);
    int rows = 0;
    // Views and session tables are left out, so the counts concern the stored rows alone. The sum
    // feeds the floor below, which fails if the demo data were missing on both sides.
    for (const QVariantList &t : file->SelectRows(QStringLiteral(
             "SELECT name FROM sqlite_schema WHERE type = 'table' AND instr(name, '.') > 0 AND name NOT LIKE 'SYS.%'"))) {
        const qint64 n = file->SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t[0].toString())).toLongLong();
        rows += int(n);
        EXPECT_EQ(pg->One(QStringLiteral("SELECT count(*) FROM %1").arg(hostdb::ServerName(t[0].toString()))), Value(QString::number(n)))
            << qPrintable(t[0].toString());
    }
    EXPECT_GE(rows, 200);
    // Dates are the same days and times, amounts the same numbers, texts the same texts.
    for (const char *column : {"DATA_VENCIMENTO", "DATA_CRIACAO", "VALOR", "CODIGO_AGENCIA_FORNECEDOR", "OBSERVACAO"}) {
        const QString c = QString::fromLatin1(column);
        // Adding 2415018.5 turns a day number into the Julian day that strftime expects: 46091
        // becomes 2461109.5, midnight of 2026-03-10. The format's own percent letters are safe
        // from arg(), which replaces only numbered markers. NULL is written as a dash, because
        // group_concat would skip it and hide which row it was in.
        const QString fileSql = c.startsWith(QLatin1String("DATA_"))
                                    ? QStringLiteral("SELECT group_concat(IFNULL(strftime('%Y-%m-%d %H:%M:%S', %1 + 2415018.5), '-'), ',') FROM "
                                                     "(SELECT %1 FROM \"TOLVA_FIN.TITULO_PAGAR\" ORDER BY SEQUENCIAL_TITULO_PAGAR)").arg(c)
                                    : QStringLiteral("SELECT group_concat(IFNULL(CAST(%1 AS TEXT), '-'), ',') FROM "
                                                     "(SELECT %1 FROM \"TOLVA_FIN.TITULO_PAGAR\" ORDER BY SEQUENCIAL_TITULO_PAGAR)").arg(c);
        // The server keeps the trailing zeros of a numeric, so 10.50 would read differently from
        // the file's 10.5; trim_scale removes them. The other columns compare by their plain text
        // form.
        const QString serverSql = QStringLiteral("SELECT string_agg(coalesce(%1, '-'), ',' ORDER BY sequencial_titulo_pagar) "
                                                 "FROM tolva_fin.titulo_pagar").arg(c == QLatin1String("VALOR") ? QStringLiteral("trim_scale(valor)::text")
                                                                                                                : c.toLower() + QStringLiteral("::text"));
        EXPECT_EQ(pg->One(serverSql), Value(file->SelectValue(fileSql).toString())) << column;
    }
    // Sequences continue after the demo keys; every title's routines answer.
    EXPECT_EQ(pg->One(QStringLiteral("SELECT nextval('tolva_fin.sq_titulo_pagar') = max(sequencial_titulo_pagar) + 1 FROM tolva_fin.titulo_pagar")),
              Value(QStringLiteral("t")));
    EXPECT_EQ(pg->One(QStringLiteral("SELECT count(*) FROM tolva_fin.titulo_pagar "
                                     "WHERE tolva_fin.pkg_titulo_pagar__valor_atualizado(sequencial_titulo_pagar, localtimestamp) IS NULL")),
              Value(QStringLiteral("0")));
    auto reader = Open(QStringLiteral("CONSULTA"));
    // The sum is NULL if one of the three flags is, so a 3 also shows that the demo data gives
    // this user a value for each of them.
    EXPECT_EQ(reader->One(QStringLiteral("SELECT tolva.pkg_tolva__get_no_insert() + tolva.pkg_tolva__get_no_update() + tolva.pkg_tolva__get_no_delete()")),
              Value(QStringLiteral("3")));
    EXPECT_EQ(reader->One(QStringLiteral("SELECT count(*) FROM tolva.empresas_permitidas")), Value(QStringLiteral("2")));
}

} // namespace
