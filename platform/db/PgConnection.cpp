// A connection to a PostgreSQL server over libpq. Statements are prepared
// once per connection and run with their binds as parameters; results
// arrive row by row (single-row mode), or a dataset's in batches through a
// server cursor, never all at once as text. The parts live in server/
// (see server/PgServerConnection.h); this file answers the Connection
// interface with them.
#include "platform/db/PgConnection.h"
#include "platform/db/Dialect.h"
#include "platform/db/ServerBinds.h"
#include "platform/db/server/PgErrors.h"
#include "platform/db/server/PgServerConnection.h"
#include "platform/db/server/PgStatement.h"
#include "platform/db/server/PgValues.h"

#include <QRegularExpression>


namespace db {

namespace pg {

ServerStatementHook g_statementHook;

namespace {
// The one column of a statement that reads only the session's user or its
// number, as the server would describe it: its answer is given here, and
// its shape, which the routine's type and the alias decide, need not be
// asked for. Null for a text of another form: then the server describes it.
std::shared_ptr<const Prepared> sessionValueShape(const QString &sql, SessionValue local)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*SELECT\s+oracompat\.sys(user|uid)\(\)\s+(?:AS\s+)?("(?:[^"]|"")+"|[a-z_][a-z0-9_$]*)\s+FROM\s+oracompat\.dual\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(sql);
    if (!m.hasMatch() || (m.captured(1).compare(QLatin1String("user"), Qt::CaseInsensitive) == 0) != (local == SessionValue::User))
        return nullptr;
    QString alias = m.captured(2);
    // The server folds an unquoted name to lower case and keeps a quoted one.
    alias = alias.startsWith(QLatin1Char('"')) ? alias.mid(1, alias.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""))
                                              : alias.toLower();
    if (alias.compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0)
        return nullptr;
    std::shared_ptr<PGresult> r(PQmakeEmptyPGresult(nullptr, PGRES_COMMAND_OK), PQclear);
    QByteArray name = alias.toUtf8();
    PGresAttDesc column{};
    column.name = name.data();
    column.typid = local == SessionValue::User ? kText : kNumeric;
    column.typlen = -1;
    column.atttypmod = -1;
    if (!r || !PQsetResultAttrs(r.get(), 1, &column))
        return nullptr;
    auto p = std::make_shared<Prepared>();
    p->sql = sql.toUtf8();
    p->description = std::move(r);
    p->origins = QStringList{QString()};
    return p;
}
} // namespace

double PgConnection::ServerNow()
{
    // A clock the process fixed reaches the server as SYSDATE does.
    const QVariant now = SelectNative(QStringLiteral(
        "SELECT coalesce(nullif(current_setting('tolva.server_clock', true), '')::timestamp(0), localtimestamp(0))"));
    return now.toDouble();
}

void PgConnection::ExecuteScript(const QString &sqliteText)
{
    ExecuteNative(TranslatePlainSqlite(sqliteText));
}

QVariant PgConnection::SelectValue(const QString &sqliteSql, const QVariantList &binds)
{
    const QList<QVariantList> rows = RowsOf(TranslatePlainSqlite(sqliteSql), binds, 1);
    return rows.isEmpty() ? QVariant() : rows[0].value(0);
}

QList<QVariantList> PgConnection::SelectRows(const QString &sqliteSql, const QVariantList &binds)
{
    return RowsOf(TranslatePlainSqlite(sqliteSql), binds, -1);
}

Connection &PgConnection::Sequences()
{
    throw EDatabaseError(QStringLiteral("ORA-00600: a server database keeps its sequences itself"));
}

void PgConnection::ExecuteNative(const QString &sql)
{
    QByteArray utf8 = sql.toUtf8();
    if (g_statementHook)
        g_statementHook(utf8, {});
    // A command held back for the next statement (a BEGIN, a savepoint or
    // its release) neither writes nor undoes: the reads sent ahead of it
    // stand, as a fresh read just after it would find the same. Any other
    // may write, or undo what was written.
    if (Defer(utf8))
        return;
    m_answers.ahead.clear();
    BeforeSchemaChange(utf8);
    FinishReading();
    Ready();
    SyncSession();
    const QByteArrayList deferred = m_transaction.deferred;
    const bool deferredBegin = m_transaction.deferredBegin;
    const QByteArrayList ending = ReadEndCommands();
    if (!ending.isEmpty() || !m_transaction.deferred.isEmpty()) {
        utf8 = (ending + m_transaction.deferred).join("; ") + "; " + utf8;
        DropDeferred();
    }
    if (!PQsendQuery(m_conn, utf8.constData()))
        Fail(nullptr);
    m_transaction.commitSent = m_transaction.committing;
    QString error, endError;
    for (qsizetype answer = 0; PGresult *r = Receive(); ++answer) {
        const ExecStatusType s = PQresultStatus(r);
        QString &failure = answer < ending.size() ? endError : error;
        if (failure.isEmpty() && error.isEmpty() && s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_EMPTY_QUERY)
            failure = ErrorOf(r, sql.toUtf8());
        TookTransactionId(r);
        PQclear(r);
    }
    if (!ending.isEmpty())
        ReadEnded(endError);
    if (!endError.isEmpty() && Alive()) {
        // The ending failed, and the rest of the text did not run: it goes
        // again on its own, as it would have without the read transaction.
        m_transaction.deferred = deferred;
        m_transaction.deferredBegin = deferredBegin;
        ExecuteNative(sql);
        return;
    }
    if (error.isEmpty())
        error = endError;
    if (error.isEmpty() && !Alive())
        error = ErrorOf(nullptr);
    if (!error.isEmpty())
        throw EDatabaseError(error);
}

QVariant PgConnection::SelectNative(const QString &sql)
{
    const QList<QVariantList> rows = RowsOf(sql, {}, 1);
    return rows.isEmpty() ? QVariant() : rows[0].value(0);
}

PGresult *PgConnection::RunWhole(const QString &sql, const QVariantList &binds)
{
    // Its first use in the session is prepared in the round trip that runs it.
    FirstRun first;
    std::shared_ptr<const Prepared> p;
    if (PlanFirstRun(sql, binds, first)) {
        Send(Prepared{}, {}, false, &first);
        if (first.wrong)
            p = SendAgain(first, binds, false);
    } else {
        p = PrepareOnServer(sql);
        Send(*p, binds, false);
    }
    Result r(NextResult());
    Drain();
    const ExecStatusType s = PQresultStatus(r.r);
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
        if (!p)
            ForgetFirstRun(first);
        throw EDatabaseError(StatementFailure(ErrorOf(r.r, p ? p->sql : first.sql)));
    }
    if (!p)
        KeepFirstRun(first);
    return r.Release();
}

QList<QVariantList> PgConnection::RowsOf(const QString &sql, const QVariantList &binds, int limit)
{
    Result r(RunWhole(sql, binds));
    QList<QVariantList> rows;
    const int columns = PQnfields(r.r);
    QByteArray buffer;
    const int count = limit < 0 ? PQntuples(r.r) : std::min(limit, PQntuples(r.r));
    for (int row = 0; row < count; ++row) {
        QVariantList values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values << rawOf(r.r, row, c, PQftype(r.r, c), buffer).ToVariant();
        rows << values;
    }
    return rows;
}

int PgConnection::Execute(const QString &sqliteSql, const QVariantList &binds)
{
    Result r(RunWhole(TranslatePlainSqlite(sqliteSql), binds));
    return std::atoi(PQcmdTuples(r.r));
}

qint64 PgConnection::NextSequenceValue(const QString &sequence)
{
    const QString name = sequence.trimmed().toLower();
    auto it = m_catalogue.sequenceNames.constFind(name);
    if (it == m_catalogue.sequenceNames.constEnd()) {
        // A name without its schema is found in whichever schema has it,
        // as the SQLite side does; one in two schemas stays ambiguous.
        QString full = name;
        if (!name.contains(QLatin1Char('.'))) {
            const QList<QVariantList> rows = RowsOf(
                QStringLiteral("SELECT schemaname || '.' || sequencename FROM pg_catalog.pg_sequences WHERE sequencename = $1"),
                {name}, -1);
            if (rows.size() == 1)
                full = rows[0][0].toString();
        }
        it = m_catalogue.sequenceNames.insert(name, full);
    }
    try {
        const QList<QVariantList> rows = RowsOf(QStringLiteral("SELECT nextval($1::regclass)"), {*it}, 1);
        return rows.value(0).value(0).toLongLong();
    } catch (const EDatabaseError &e) {
        if (e.Message().startsWith(QLatin1String("ORA-00942")))
            throw EDatabaseError(QStringLiteral("ORA-02289: sequence does not exist (%1)").arg(sequence.trimmed().toUpper()));
        throw;
    }
}

std::unique_ptr<Statement> PgConnection::Prepare(const SqlStatement &statement, bool persistent)
{
    // A kept query is a dataset's, read as its grid shows it; one that
    // locks its rows takes them all as it runs (a held cursor could not).
    // Its description comes from the session that is to read it.
    const bool dataset = persistent && statement.kind == StatementKind::Query;
    const SessionValue local = sessionValueOf(statement.kind);
    if (local != SessionValue::None)
        if (const std::shared_ptr<const Prepared> shape = sessionValueShape(statement.sql, local))
            return std::make_unique<PgStatement>(*this, statement.sql, statement.bindNames, shape.get(), dataset, local);
    // One this session prepared to send ahead, whose answer may be waiting
    // here, is described already: the reading session need not learn it
    // unless it comes to read it.
    if (std::shared_ptr<const Prepared> ahead = dataset ? SentAhead(statement.sql) : nullptr)
        return std::make_unique<PgStatement>(*this, statement.sql, statement.bindNames, ahead.get(),
                                             PQnfields(ahead->description.get()) > 0, local);
    // One not prepared yet where it is to be read is prepared as its first
    // open declares its cursor, in that round trip.
    if (dataset && local == SessionValue::None && !CursorSession(statement.sql.toUtf8()).m_prepared.Find(statement.sql))
        return std::make_unique<PgStatement>(*this, statement.sql, statement.bindNames, nullptr, true, local);
    // A write to be held for the commit runs counted: that is the one
    // the server prepares.
    const QString counted = dataset || !HoldingNext() ? QString() : CountedWrite(statement.sql);
    // Any other not prepared yet is prepared in the round trip of its first
    // run (the held write's, of the COMMIT), should its values be run so.
    if (!dataset && local == SessionValue::None) {
        Ready();
        if (!m_prepared.Find(counted.isEmpty() ? statement.sql : counted))
            return std::make_unique<PgStatement>(*this, statement.sql, statement.bindNames, nullptr, false, local);
    }
    std::shared_ptr<const Prepared> p;
    if (!counted.isEmpty())
        try {
            p = PrepareOnServer(counted);
        } catch (const EDatabaseError &) {
            // Refused so (a table whose rules rewrite it): run as written.
            if (!HoldingNext())
                throw;
        }
    if (!p)
        p = dataset ? DescribeForCursor(statement.sql) : PrepareOnServer(statement.sql);
    const bool throughCursor = dataset && PQnfields(p->description.get()) > 0;
    return std::make_unique<PgStatement>(*this, statement.sql, statement.bindNames, p.get(), throughCursor, local);
}

std::unique_ptr<Statement> PgConnection::PrepareAhead(const SqlStatement &statement)
{
    // Sent ahead, it travels on this session: described by the reading
    // session first, it would cost that session a round trip for nothing.
    if (statement.kind != StatementKind::Query || Reading())
        return Prepare(statement, true);
    return std::make_unique<PgStatement>(*this, statement.sql, statement.bindNames);
}

Connection::BindValues PgConnection::TypedBinds(BindValues value, BindTypes typeOf) const
{
    return [value = std::move(value), typeOf = std::move(typeOf)](const QString &name) {
        return ServerBindValue(value(name), typeOf(name));
    };
}

} // namespace pg

void SetServerStatementHook(ServerStatementHook hook)
{
    pg::g_statementHook = std::move(hook);
}

QString PostgresSearchPath()
{
    return QStringLiteral("oracompat, pg_catalog, public");
}

QString PostgresPlannerSettings()
{
    // A browse's statement costs the planner enough to be compiled on every
    // open, which took up to 0.4 s a statement, more than reading its first
    // screen: no JIT. The module's statements join their lookups to the
    // table they list, in the order a reader would follow them; searching
    // every order of their forty-odd tables cost a cold session 100-150 ms
    // a screen and a warm one 50, where the written order costs 10-20 and
    // plans the same scans.
    return QStringLiteral("SET jit = off; SET join_collapse_limit = 1");
}

std::unique_ptr<Connection> Connection::OpenServer(const QString &location, const QString &userName)
{
    return pg::PgConnection::Connect(location, userName);
}

} // namespace db
