// A connection to a PostgreSQL server over libpq. Statements are prepared
// once per connection and run with their binds as parameters; results
// arrive row by row (single-row mode), or a dataset's in batches through a
// server cursor, never all at once as text.
#include "platform/db/PgConnection.h"
#include "platform/db/ServerBinds.h"
#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/Routines.h"
#include "platform/rtl/Currency.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <libpq-fe.h>

namespace db {

// The dialect's translation of plain SQLite text; a stand-in until the
// dialect has its server target.
__attribute__((weak)) QString TranslatePlainSqlite(const QString &sqliteText);
__attribute__((weak)) QString TranslatePlainSqlite(const QString &)
{
    throw EDialectError(QStringLiteral("ORA-03001: unimplemented feature: plain statements on a server"));
}

namespace {

std::atomic<qint64> g_roundTrips{0};
ServerStatementHook g_statementHook;

// Type oids of the server's catalogue (fixed since long before version 15).
enum Oid_ : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
    kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
};

constexpr int kServerMajor = 15;

QString text(const char *s) { return QString::fromUtf8(s ? s : ""); }

const QDate kEpoch(1899, 12, 30);

// "2024-03-15 10:20:30[.fraction]" (or a bare date) as days since 1899-12-30.
double daysOf(const char *value, int length)
{
    auto number = [&](int at, int n) {
        int v = 0;
        for (int i = at; i < at + n && i < length; ++i)
            v = v * 10 + (value[i] - '0');
        return v;
    };
    if (length < 10)
        return 0;
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    double days = double(kEpoch.daysTo(date));
    if (length >= 19) {
        double seconds = number(11, 2) * 3600.0 + number(14, 2) * 60.0 + number(17, 2);
        if (length > 20 && value[19] == '.')
            seconds += std::strtod(value + 19, nullptr);
        days += seconds / 86400.0;
    }
    return days;
}

QByteArray timestampText(double days)
{
    // To the second, as Oracle's DATE holds it.
    const qint64 seconds = qint64(std::llround(days * 86400.0));
    const qint64 whole = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const QDate date = kEpoch.addDays(whole);
    const QTime time = QTime(0, 0).addSecs(int(seconds - whole * 86400));
    return (date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"))).toLatin1();
}

bool isDateOid(Oid type) { return type == kTimestamp || type == kDate || type == kTimestampTz; }

QString objectName(const PGresult *r)
{
    QStringList parts;
    for (int field : {PG_DIAG_SCHEMA_NAME, PG_DIAG_TABLE_NAME, PG_DIAG_COLUMN_NAME}) {
        const char *v = PQresultErrorField(r, field);
        if (v && *v)
            parts << text(v).toUpper();
    }
    return parts.join(QLatin1Char('.'));
}

// "Key (a, b)=(1, 2) already exists." -> the columns, qualified as the
// SQLite side names them.
QString keyColumns(const PGresult *r)
{
    const QString detail = text(PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL));
    static const QRegularExpression key(QStringLiteral("^Key \\(([^)]*)\\)"));
    const QRegularExpressionMatch m = key.match(detail);
    const QString table = objectName(r);
    if (!m.hasMatch())
        return table.isEmpty() ? text(PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME)).toUpper() : table;
    QStringList columns;
    for (const QString &c : m.captured(1).split(QLatin1Char(',')))
        columns << (table.isEmpty() ? QString() : table + QLatin1Char('.')) + c.trimmed().toUpper();
    return columns.join(QLatin1String(", "));
}

} // namespace

// The Oracle text of a failed statement, worded as the SQLite side words
// the same failure.
QString PostgresErrorText(const PGresult *r, PGconn *conn)
{
    const QString message = text(r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : PQerrorMessage(conn)).trimmed();
    if (message.startsWith(QLatin1String("ORA-")))
        return message;
    if (!r || PQstatus(conn) == CONNECTION_BAD)
        return QStringLiteral("ORA-03113: end-of-file on communication channel (%1)").arg(text(PQerrorMessage(conn)).trimmed());
    const QString state = text(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    if (state == QLatin1String("23505"))
        return QStringLiteral("ORA-00001: unique constraint (%1) violated").arg(keyColumns(r));
    if (state == QLatin1String("23502"))
        return QStringLiteral("ORA-01400: cannot insert NULL into (%1)").arg(objectName(r));
    if (state == QLatin1String("23503")) {
        // The server says which side failed: a parent changed under its
        // children, or a child without its parent.
        if (message.startsWith(QLatin1String("update or delete")))
            return QStringLiteral("ORA-02292: integrity constraint violated - child record found");
        return QStringLiteral("ORA-02291: integrity constraint violated - parent key not found");
    }
    if (state == QLatin1String("23514"))
        return QStringLiteral("ORA-02290: check constraint (%1) violated")
            .arg(text(PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME)).toUpper());
    if (state == QLatin1String("42P01") || state == QLatin1String("3F000"))
        return QStringLiteral("ORA-00942: table or view does not exist (%1)").arg(message);
    if (state == QLatin1String("42703") || state == QLatin1String("42883"))
        return QStringLiteral("ORA-00904: %1: invalid identifier").arg(message);
    if (state == QLatin1String("55P03"))
        return QStringLiteral("ORA-00054: resource busy (%1)").arg(message);
    if (state == QLatin1String("40P01"))
        return QStringLiteral("ORA-00060: deadlock detected while waiting for resource (%1)").arg(message);
    if (state == QLatin1String("22012"))
        return QStringLiteral("ORA-01476: divisor is equal to zero");
    if (state == QLatin1String("22P02"))
        return QStringLiteral("ORA-01722: invalid number (%1)").arg(message);
    if (state == QLatin1String("42501"))
        return QStringLiteral("ORA-01031: insufficient privileges (%1)").arg(message);
    if (state == QLatin1String("42601"))
        return QStringLiteral("ORA-00900: invalid SQL statement (%1)").arg(message);
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02"))
        return QStringLiteral("ORA-03113: end-of-file on communication channel (%1)").arg(message);
    return QStringLiteral("ORA-00600: %1").arg(message);
}

namespace {

struct Result {
    PGresult *r = nullptr;
    explicit Result(PGresult *result = nullptr) : r(result) {}
    ~Result() { PQclear(r); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    void Reset(PGresult *result)
    {
        PQclear(r);
        r = result;
    }
};

class PgStatement;

class PgConnection final : public Connection {
public:
    ~PgConnection() override
    {
        if (m_conn)
            PQfinish(m_conn);
    }
    Engine Kind() const override { return Engine::Postgres; }

    static std::unique_ptr<PgConnection> Connect(const QString &location, const QString &userName);

    double ServerNow() override
    {
        // A clock the process fixed reaches the server as SYSDATE does.
        const QVariant now = SelectNative(QStringLiteral(
            "SELECT coalesce(nullif(current_setting('tolva.server_clock', true), '')::timestamp(0), localtimestamp(0))"));
        return now.toDouble();
    }
    void ExecuteScript(const QString &sqliteText) override { ExecuteNative(TranslatePlainSqlite(sqliteText)); }
    void ExecuteNative(const QString &text) override;
    int Execute(const QString &sqliteSql, const QVariantList &binds) override;
    QVariant SelectValue(const QString &sqliteSql, const QVariantList &binds) override
    {
        const QList<QVariantList> rows = RowsOf(TranslatePlainSqlite(sqliteSql), binds, 1);
        return rows.isEmpty() ? QVariant() : rows[0].value(0);
    }
    QList<QVariantList> SelectRows(const QString &sqliteSql, const QVariantList &binds) override
    {
        return RowsOf(TranslatePlainSqlite(sqliteSql), binds, -1);
    }
    using Connection::Prepare;
    std::unique_ptr<Statement> Prepare(const SqlStatement &statement, bool persistent) override;
    BindValues TypedBinds(BindValues value, BindTypes typeOf) const override
    {
        return [value = std::move(value), typeOf = std::move(typeOf)](const QString &name) {
            return ServerBindValue(value(name), typeOf(name));
        };
    }
    qint64 NextSequenceValue(const QString &sequence) override;
    Connection &Sequences() override
    {
        throw EDatabaseError(QStringLiteral("ORA-00600: a server database keeps its sequences itself"));
    }
    bool InTransaction() const override
    {
        if (m_deferredBegin)
            return true;
        if (m_readOpen)
            return false;   // the connection's own, not the caller's
        switch (PQtransactionStatus(m_conn)) {
        case PQTRANS_INTRANS:
        case PQTRANS_INERROR:
            return true;
        case PQTRANS_ACTIVE:   // a result still arriving: as it was begun
        // A connection lost inside a transaction: the server has undone it,
        // but it is the caller's to end, whose Rollback makes a new one.
        case PQTRANS_UNKNOWN:
            return m_begun;
        default:
            return false;
        }
    }
    void Begin() override
    {
        ExecuteNative(QStringLiteral("BEGIN"));
        m_begun = true;
    }
    void Commit() override
    {
        m_begun = false;
        // A transaction that sent nothing has nothing to commit.
        if (m_deferredBegin) {
            DropDeferred();
            TransactionEnded(true);
            return;
        }
        try {
            ExecuteNative(QStringLiteral("COMMIT"));
        } catch (...) {
            TransactionEnded(false);
            throw;
        }
        TransactionEnded(true);
    }
    void Rollback() override
    {
        m_begun = false;
        if (m_deferredBegin) {
            DropDeferred();
            TransactionEnded(false);
            return;
        }
        DropDeferred();
        // A cursor declared in the transaction goes with it: its reader
        // takes the rows it still wants first.
        if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_INTRANS)
            InterruptCursors(true);
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // The server rolled the transaction back when the connection
            // went; a new one is made for what follows.
            m_sentSession.clear();
            PQreset(m_conn);
            CursorsLost(false);
            if (PQstatus(m_conn) == CONNECTION_OK)
                AfterConnect();
            return;
        }
        // What the transaction set on the server is undone with it; the
        // session state kept here is not (package variables are not
        // transactional), so all of it goes again, with the statement after
        // the rollback rather than ahead of it.
        struct Resend {
            QHash<QString, QString> &sent;
            ~Resend() { sent.clear(); }
        } resend{m_sentSession};
        if (InTransaction())
            ExecuteNative(QStringLiteral("ROLLBACK"));
        TransactionEnded(false);
    }

    PGconn *Conn() const { return m_conn; }

    // A statement of this connection prepared on the server, by text.
    struct Prepared {
        QByteArray name;
        QByteArray sql;
        std::vector<Oid> paramTypes;
        std::shared_ptr<PGresult> description;   // its parameters and columns
        QStringList origins;   // per column, "SCHEMA.TABLE.COLUMN" of a table column
        int generation = 0;
    };
    const Prepared &PrepareOnServer(const QString &sql);
    void AsNumbers(Prepared &p, const QByteArray &utf8);
    // A statement's values as the server's texts, for one sending.
    struct Values {
        std::vector<QByteArray> texts;
        std::vector<const char *> pointers;
        std::vector<int> lengths, formats;
    };
    Values ValuesOf(const Prepared &p, const QVariantList &values) const;

    // Server cursors, for the statements a grid reads as it needs: the rest
    // of the rows waits on the server while other statements run. Held
    // over a commit; one declared in a transaction that is undone is gone.
    QByteArray OpenCursor(PgStatement *reader);
    // The cursor read to its end or given up; closed with the next commands.
    void CloseCursor(const QByteArray &name);
    // The cursor's declaration failed, or the server forgot it.
    void ForgetCursor(const QByteArray &name) { m_cursors.remove(name); }
    // Commands of `cursor` in one round trip: the cursors given up are
    // closed first, and inside a transaction all run under the statement's
    // savepoint, so that a failure undoes only them. The first command
    // takes the values of `p` (a declaration); the result of the last is
    // returned (rows of a FETCH).
    PGresult *CursorCommands(const QByteArray &cursor, const QList<QByteArray> &commands, const Prepared *p = nullptr,
                             const QVariantList &values = {});
    // Sends the statement with its values; rows come back one by one.
    void Send(const Prepared &p, const QVariantList &values, bool singleRow);
    // The next result of the statement sent; nullptr when all came.
    PGresult *NextResult()
    {
        if (m_statementDone)
            return nullptr;
        PGresult *r = PQgetResult(m_conn);
        if (!r) {
            EndStatement();
            return nullptr;
        }
        const ExecStatusType s = PQresultStatus(r);
        if (s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE)
            m_statementFailed = true;
        return r;
    }
    [[noreturn]] void Fail(const PGresult *r) { throw EDatabaseError(PostgresErrorText(r, m_conn)); }
    // Reads and drops whatever remains of the statement's results.
    void Drain()
    {
        while (PGresult *r = NextResult())
            PQclear(r);
    }
    // A statement reading rows, which must finish before another is sent.
    PgStatement *m_reading = nullptr;
    void FinishReading();
    // A batch of the read transaction's cursor, its rows handed to the
    // reader one by one as they arrive rather than gathered whole first;
    // before another command goes, the rest of the batch is taken for the
    // reader. False when the cursor is not the read transaction's: its
    // batch comes whole.
    bool StreamFetch(PgStatement *reader, const QByteArray &cursor, const QByteArray &fetch);
    void StreamEnded(PgStatement *reader)
    {
        if (m_streaming == reader)
            m_streaming = nullptr;
    }
    // A failure inside the read transaction: it is rolled back, its cursor lost.
    void AbortRead();

private:
    PgConnection() = default;
    void AfterConnect();
    // The session state kept on this side (user, clock, package state)
    // copied to the server's settings "tolva.<key>" where they differ from
    // what it holds, before a statement runs.
    void SyncSession();
    // A server routine changed the package state: the copy here follows.
    static void Notice(void *connection, const PGresult *notice);
    QHash<QString, QString> m_sentSession;   // setting (without "tolva.") -> value the server holds
    struct Cursor {
        PgStatement *reader = nullptr;   // null once given up, waiting to be closed
        bool inTransaction = false;      // declared in the transaction still open
    };
    QHash<QByteArray, Cursor> m_cursors;
    int m_nextCursor = 0;
    // Outside the caller's transaction a cursor is declared in a read
    // transaction of the connection's own, so that the server hands its
    // rows out batch by batch as they are fetched: the commit that would
    // end an implicit transaction makes it run the whole query and store
    // the result first. The transaction holds that one cursor; whatever
    // else goes to the server commits it at the head of its own round trip
    // (the cursor then held, its remaining rows stored, as before), and so
    // does the program's return to its event loop, so that no session sits
    // idle in a transaction holding its snapshot.
    bool m_readOpen = false;
    QByteArray m_readCursor;
    PgStatement *m_streaming = nullptr;
    int m_readGeneration = 0;
    QObject m_events;   // the queued ending runs on its thread, and not after the connection went
    void PostReadEnd();
    // The commands that end the read transaction (its cursor closed first
    // when given up, which spares storing its rest); the caller sends them
    // ahead of its own and hands their answers to ReadEnded.
    QByteArrayList ReadEndCommands();
    void ReadEnded(const QString &error);
    // Commands sent in the pipeline the caller has entered, with a sync of
    // their own so that what follows runs whatever they give; returns how
    // many went. For those of the ending, ReadEndAnswers reads the answers.
    int QueueCommands(const QByteArrayList &commands);
    int QueueReadEnd() { return QueueCommands(ReadEndCommands()); }
    // The answers of the commands of a pipeline, up to its sync: the first
    // result of each (fewer if the connection went).
    std::vector<std::shared_ptr<PGresult>> PipelineAnswers(int commands);
    void ReadEndAnswers(int commands);
    // In a round trip of its own, when nothing else went to end it.
    void EndRead();
    // The readers of the cursors declared in the open transaction (or of
    // every cursor) take the rows they still want.
    void InterruptCursors(bool transactionOnly);
    void TransactionEnded(bool committed);
    // The server forgot the cursors (of the transaction undone, or all).
    void CursorsLost(bool transactionOnly);
    QVariant SelectNative(const QString &sql);
    // The statement run to its end, its whole result checked.
    PGresult *RunWhole(const QString &sql, const QVariantList &binds);
    QList<QVariantList> RowsOf(const QString &sql, const QVariantList &binds, int limit);
    void EndStatement();
    PGconn *m_conn = nullptr;
    bool m_begun = false;
    // Transaction commands held back to travel with the next statement
    // (BEGIN, SAVEPOINT, RELEASE): each would be a round trip of its own.
    QByteArrayList m_deferred;
    bool m_deferredBegin = false;    // BEGIN is among them: nothing of the transaction was sent
    // A transaction is open on the server, or will be with the next statement.
    bool TransactionOpen() const { return m_deferredBegin || PQtransactionStatus(m_conn) == PQTRANS_INTRANS; }
    bool Defer(const QByteArray &command);
    void DropDeferred()
    {
        m_deferred.clear();
        m_deferredBegin = false;
    }
    bool m_pipelined = false;        // the statement sent travels in a pipeline
    bool m_guarded = false;          // and runs under its savepoint
    bool m_statementDone = true;     // every result of the statement sent was read
    bool m_statementFailed = false;
    // The table column each result column reads, as the SQLite side names
    // it; from the catalogue, once per table.
    QStringList OriginsOf(const PGresult *description);
    QHash<Oid, QHash<int, QString>> m_tableColumns;
    QHash<QString, Prepared> m_prepared;
    QHash<QString, QString> m_sequenceNames;
    int m_generation = 0;   // bumped when the server forgot the prepared statements
    int m_nextName = 0;
};

// A value of a result row as the SQLite side would hold it.
RawValue rawOf(const PGresult *r, int row, int column, Oid type, QByteArray &buffer)
{
    RawValue v;
    v.size = 0;
    if (PQgetisnull(r, row, column)) {
        v.kind = RawValue::Null;
        v.bytes = nullptr;
        return v;
    }
    const char *value = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (type) {
    case kBool:
        v.kind = RawValue::Integer;
        v.integer = value[0] == 't' ? 1 : 0;
        return v;
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        v.kind = RawValue::Integer;
        v.integer = std::strtoll(value, nullptr, 10);
        return v;
    case kNumeric:
        // NUMERIC affinity: whole values as integers, others as reals.
        if (!std::strchr(value, '.') && !std::strchr(value, 'e') && length < 19) {
            v.kind = RawValue::Integer;
            v.integer = std::strtoll(value, nullptr, 10);
        } else {
            v.kind = RawValue::Real;
            v.real = std::strtod(value, nullptr);
        }
        return v;
    case kFloat4:
    case kFloat8:
        v.kind = RawValue::Real;
        v.real = std::strtod(value, nullptr);
        return v;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        v.kind = RawValue::Real;
        v.real = daysOf(value, length);
        return v;
    case kBytea: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &size);
        buffer = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        v.kind = size ? RawValue::Blob : RawValue::Null;
        v.bytes = buffer.constData();
        v.size = quint32(size);
        return v;
    }
    default:
        v.kind = RawValue::Text;
        v.bytes = value;
        v.size = quint32(length);
        return v;
    }
}

// Text bound in a number's place converts as Oracle converts it: a plain
// number, or one written with the session's decimal sign ("1234,5").
QVariant numberFromText(const QVariant &value, Oid type, const QVariant &nls)
{
    if (value.typeId() != QMetaType::QString || !(type == kNumeric || type == kFloat8 || type == kFloat4))
        return value;
    QString s = value.toString().trimmed();
    const QString characters = nls.toString();
    const QChar decimal = characters.isEmpty() ? QLatin1Char(',') : characters[0];
    bool ok = false;
    s.toDouble(&ok);
    if (ok || s.isEmpty() || decimal == QLatin1Char('.'))
        return value;
    s.replace(decimal, QLatin1Char('.'));
    s.toDouble(&ok);
    return ok ? QVariant(s) : value;
}

// A bind value as the server's text for a parameter of the given type.
bool paramText(const QVariant &value, Oid type, QByteArray &out, int &format)
{
    format = 0;
    if (!value.isValid() || value.isNull())
        return false;
    const bool date = isDateOid(type);
    switch (value.typeId()) {
    case QMetaType::Bool:
        out = type == kBool ? (value.toBool() ? "t" : "f") : (value.toBool() ? "1" : "0");
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        out = date ? timestampText(double(value.toLongLong())) : QByteArray::number(value.toLongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // Dates travel as days, as the fields hold them.
        out = date ? timestampText(value.toDouble())
                   : QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return true;
    case QMetaType::QDate:
        out = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return true;
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        if (type == kNumeric || type == kFloat8 || type == kFloat4 || type == kInt4 || type == kInt8 || type == kInt2) {
            // A date in a number's place is its day number, as the fields hold it.
            const double days = double(kEpoch.daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / 86400000.0;
            out = QByteArray::number(days, 'g', QLocale::FloatingPointShortest);
        } else if (date) {
            out = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        } else {
            // Text, or a place whose type the statement leaves open: the
            // date and time as the session writes them, which TO_CHAR,
            // TO_DATE and the timestamp columns read back.
            out = moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1();
        }
        return true;
    }
    case QMetaType::QByteArray:
        out = value.toByteArray();
        format = 1;
        return !out.isEmpty();
    default:
        if (value.metaType() == QMetaType::fromType<rtl::Currency>()) {
            out = QByteArray::number(value.value<rtl::Currency>().ToDouble(), 'f', 4);
            return true;
        }
        out = value.toString().toUtf8();
        return !out.isEmpty();   // Oracle: the empty text is NULL
    }
}

PgConnection::Values PgConnection::ValuesOf(const Prepared &p, const QVariantList &values) const
{
    const size_t n = p.paramTypes.size();
    const QVariant nls = State(QLatin1String(kNlsNumericCharacters));
    Values v;
    v.texts.resize(n);
    v.pointers.assign(n, nullptr);
    v.lengths.assign(n, 0);
    v.formats.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (paramText(numberFromText(values.value(int(i)), p.paramTypes[i], nls), p.paramTypes[i], v.texts[i], v.formats[i])) {
            v.pointers[i] = v.texts[i].constData();
            v.lengths[i] = int(v.texts[i].size());
        }
    }
    return v;
}

void PgConnection::Send(const Prepared &p, const QVariantList &values, bool singleRow)
{
    FinishReading();
    SyncSession();
    const int n = int(p.paramTypes.size());
    const Values v = ValuesOf(p, values);
    if (g_statementHook) {
        std::vector<std::optional<QByteArray>> sent;
        for (int i = 0; i < n; ++i)
            sent.push_back(v.pointers[size_t(i)] ? std::optional<QByteArray>(v.texts[size_t(i)]) : std::nullopt);
        g_statementHook(p.sql, sent);
    }
    m_statementDone = false;
    m_statementFailed = false;
    // Inside a transaction a failed statement undoes only itself, as on
    // Oracle (and SQLite), and the transaction goes on: each runs under a
    // savepoint, sent with it in one round trip, as are the transaction
    // commands held back for it.
    m_guarded = m_begun && TransactionOpen();
    m_pipelined = m_guarded || !m_deferred.isEmpty() || m_readOpen;
    const QByteArrayList ahead = m_deferred;
    DropDeferred();
    int ending = 0;
    if (m_pipelined) {
        if (!PQenterPipelineMode(m_conn))
            Fail(nullptr);
        ending = QueueReadEnd();
        for (const QByteArray &command : ahead)
            if (!PQsendQueryParams(m_conn, command.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
                Fail(nullptr);
        if (m_guarded && !PQsendQueryParams(m_conn, "SAVEPOINT oracle_statement", 0, nullptr, nullptr, nullptr, nullptr, 0))
            Fail(nullptr);
    }
    ++g_roundTrips;
    if (!PQsendQueryPrepared(m_conn, p.name.constData(), n, v.pointers.data(), v.lengths.data(), v.formats.data(), 0))
        Fail(nullptr);
    if (singleRow && !m_pipelined)
        PQsetSingleRowMode(m_conn);
    if (m_pipelined) {
        if ((m_guarded && !PQsendQueryParams(m_conn, "RELEASE SAVEPOINT oracle_statement", 0, nullptr, nullptr, nullptr, nullptr, 0))
            || !PQpipelineSync(m_conn))
            Fail(nullptr);
        // The answers of the commands ahead of it come first.
        ReadEndAnswers(ending);
        bool ok = true;
        for (qsizetype i = 0; ok && i < ahead.size() + (m_guarded ? 1 : 0); ++i) {
            PGresult *r = PQgetResult(m_conn);
            ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (ok)
                PQclear(PQgetResult(m_conn));
        }
        // In a pipeline the row-by-row mode is asked for the query at the
        // head of the queue: the statement's, now that the savepoint's
        // answer was read. Asked earlier it would go to the savepoint, and
        // the statement's rows would come whole.
        if (ok && singleRow)
            PQsetSingleRowMode(m_conn);
    }
}

void PgConnection::EndStatement()
{
    m_statementDone = true;
    if (!m_pipelined)
        return;
    m_pipelined = false;
    // The release's answer (or its skipping after a failure), then the sync.
    for (;;) {
        PGresult *r = PQgetResult(m_conn);
        if (!r) {
            if (PQstatus(m_conn) != CONNECTION_OK)
                break;
            continue;
        }
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            break;
    }
    PQexitPipelineMode(m_conn);
    if (m_statementFailed && m_guarded && PQstatus(m_conn) == CONNECTION_OK) {
        ++g_roundTrips;
        PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT oracle_statement; RELEASE SAVEPOINT oracle_statement"));
    }
}

const PgConnection::Prepared &PgConnection::PrepareOnServer(const QString &sql)
{
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end() && it->generation == m_generation)
        return *it;
    FinishReading();
    if (m_prepared.size() > 4000) {
        ++g_roundTrips;
        Result r(PQexec(m_conn, "DEALLOCATE ALL"));
        m_prepared.clear();
    }
    Prepared p;
    p.name = "s" + QByteArray::number(++m_nextName);
    p.generation = m_generation;
    const QByteArray utf8 = sql.toUtf8();
    p.sql = utf8;
    // Prepared and described in one round trip, which ends the read
    // transaction first: a statement the server refuses would undo it.
    ++g_roundTrips;
    if (!PQenterPipelineMode(m_conn))
        Fail(nullptr);
    const int ended = QueueReadEnd();
    const bool sent = PQsendPrepare(m_conn, p.name.constData(), utf8.constData(), 0, nullptr)
                      && PQsendDescribePrepared(m_conn, p.name.constData()) && PQpipelineSync(m_conn);
    ReadEndAnswers(ended);
    std::vector<std::shared_ptr<PGresult>> answers = sent ? PipelineAnswers(2) : std::vector<std::shared_ptr<PGresult>>();
    PQexitPipelineMode(m_conn);
    if (answers.size() < 2)
        Fail(nullptr);
    if (PQresultStatus(answers[0].get()) != PGRES_COMMAND_OK)
        Fail(answers[0].get());
    // The types the server gave the parameters: a date travels as days.
    p.description = answers[1];
    if (PQresultStatus(p.description.get()) != PGRES_COMMAND_OK)
        Fail(p.description.get());
    for (int i = 0; i < PQnparams(p.description.get()); ++i)
        p.paramTypes.push_back(PQparamtype(p.description.get(), i));
    AsNumbers(p, utf8);
    p.origins = OriginsOf(p.description.get());
    return *m_prepared.insert(sql, p);
}

// A value bound beside a whole number ("NVL(:x, 0)", ":x + 1") is taken by
// the server for an integer, and a fraction bound there would be refused;
// Oracle's numbers have no such kind. Such a statement is prepared again
// with those values as numeric, unless the server will not have it so (a
// position only an integer fits): then it stays as the server chose.
void PgConnection::AsNumbers(Prepared &p, const QByteArray &utf8)
{
    std::vector<Oid> types = p.paramTypes;
    bool integers = false;
    for (Oid &t : types)
        if (t == kInt2 || t == kInt4 || t == kInt8) {
            t = kNumeric;
            integers = true;
        }
    if (!integers)
        return;
    // A refused preparation must not spoil the caller's transaction.
    const bool inside = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    if (inside) {
        ++g_roundTrips;
        PQclear(PQexec(m_conn, "SAVEPOINT oracle_numbers"));
    }
    const QByteArray name = "s" + QByteArray::number(++m_nextName);
    g_roundTrips += 2;
    Result r(PQprepare(m_conn, name.constData(), utf8.constData(), int(types.size()), types.data()));
    std::shared_ptr<PGresult> description;
    if (PQresultStatus(r.r) == PGRES_COMMAND_OK) {
        description.reset(PQdescribePrepared(m_conn, name.constData()), PQclear);
        if (PQresultStatus(description.get()) != PGRES_COMMAND_OK)
            description.reset();
    }
    if (inside) {
        ++g_roundTrips;
        PQclear(PQexec(m_conn, description ? "RELEASE SAVEPOINT oracle_numbers"
                                           : "ROLLBACK TO SAVEPOINT oracle_numbers; RELEASE SAVEPOINT oracle_numbers"));
    }
    if (!description)
        return;
    ++g_roundTrips;
    PQclear(PQexec(m_conn, ("DEALLOCATE " + p.name).constData()));
    p.name = name;
    p.description = description;
    p.paramTypes = types;
}

QStringList PgConnection::OriginsOf(const PGresult *description)
{
    QStringList origins;
    for (int i = 0; i < PQnfields(description); ++i) {
        const Oid table = PQftable(description, i);
        if (table == InvalidOid) {
            origins << QString();
            continue;
        }
        auto it = m_tableColumns.find(table);
        if (it == m_tableColumns.end()) {
            QHash<int, QString> columns;
            try {
                const QList<QVariantList> rows = RowsOf(QStringLiteral(
                    "SELECT n.nspname::text, c.relname::text, a.attnum::int, a.attname::text FROM pg_catalog.pg_class c "
                    "  JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                    "  JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
                    " WHERE c.oid = $1 AND a.attnum > 0 AND NOT a.attisdropped"),
                    {qint64(table)}, -1);
                for (const QVariantList &row : rows)
                    columns.insert(row[2].toInt(), (row[0].toString() + QLatin1Char('.') + row[1].toString() + QLatin1Char('.')
                                                    + row[3].toString()).toUpper());
            } catch (const EDatabaseError &) {
                // Unknown origins only leave the checks that rely on them out.
            }
            it = m_tableColumns.insert(table, columns);
        }
        origins << it->value(PQftablecol(description, i));
    }
    return origins;
}

// A transaction command that may wait for the next statement: BEGIN outside
// a transaction, a savepoint or its release inside one. Whatever fails
// there fails with that statement, inside the same transaction.
bool PgConnection::Defer(const QByteArray &command)
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        return false;
    const StatementKind kind = ClassifyStatement(QString::fromUtf8(command));
    // The read transaction is ended ahead of what follows: for the
    // caller's commands it is as if none were open.
    const PGTransactionStatusType status = m_readOpen ? PQTRANS_IDLE : PQtransactionStatus(m_conn);
    if (kind == StatementKind::Begin) {
        if (status != PQTRANS_IDLE || m_deferredBegin)
            return false;
        m_deferredBegin = true;
    } else if (kind != StatementKind::Savepoint || !(m_deferredBegin || status == PQTRANS_INTRANS)) {
        return false;
    }
    m_deferred << command;
    return true;
}

void PgConnection::ExecuteNative(const QString &sql)
{
    QByteArray utf8 = sql.toUtf8();
    if (g_statementHook)
        g_statementHook(utf8, {});
    if (Defer(utf8))
        return;
    FinishReading();
    SyncSession();
    const QByteArrayList deferred = m_deferred;
    const bool deferredBegin = m_deferredBegin;
    const QByteArrayList ending = ReadEndCommands();
    if (!ending.isEmpty() || !m_deferred.isEmpty()) {
        utf8 = (ending + m_deferred).join("; ") + "; " + utf8;
        DropDeferred();
    }
    ++g_roundTrips;
    if (!PQsendQuery(m_conn, utf8.constData()))
        Fail(nullptr);
    QString error, endError;
    for (qsizetype answer = 0; PGresult *r = PQgetResult(m_conn); ++answer) {
        const ExecStatusType s = PQresultStatus(r);
        QString &failure = answer < ending.size() ? endError : error;
        if (failure.isEmpty() && error.isEmpty() && s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_EMPTY_QUERY)
            failure = PostgresErrorText(r, m_conn);
        PQclear(r);
    }
    if (!ending.isEmpty())
        ReadEnded(endError);
    if (!endError.isEmpty() && PQstatus(m_conn) == CONNECTION_OK) {
        // The ending failed, and the rest of the text did not run: it goes
        // again on its own, as it would have without the read transaction.
        m_deferred = deferred;
        m_deferredBegin = deferredBegin;
        ExecuteNative(sql);
        return;
    }
    if (error.isEmpty())
        error = endError;
    if (error.isEmpty() && PQstatus(m_conn) == CONNECTION_BAD)
        error = PostgresErrorText(nullptr, m_conn);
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
    Send(PrepareOnServer(sql), binds, false);
    Result r(NextResult());
    Drain();
    const ExecStatusType s = PQresultStatus(r.r);
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK)
        Fail(r.r);
    PGresult *whole = r.r;
    r.r = nullptr;
    return whole;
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
    auto it = m_sequenceNames.constFind(name);
    if (it == m_sequenceNames.constEnd()) {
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
        it = m_sequenceNames.insert(name, full);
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

// What a query of DUAL reads when it reads nothing but the session's user
// name or id, which the connection itself hands the server.
enum class SessionValue { None, User, UserId };

SessionValue sessionValueOf(StatementKind kind)
{
    return kind == StatementKind::SessionUser     ? SessionValue::User
           : kind == StatementKind::SessionUserId ? SessionValue::UserId
                                                  : SessionValue::None;
}

class PgStatement final : public Statement {
public:
    // A statement read through a cursor gives its rows in batches, between
    // which the connection runs other statements. One that reads only a
    // session value is answered here: the server would echo it back.
    PgStatement(PgConnection &c, QString sql, QStringList bindNames, const PgConnection::Prepared &p, bool throughCursor,
                SessionValue local)
        : m_c(c), m_sql(std::move(sql)), m_bindNames(std::move(bindNames)), m_origins(p.origins), m_throughCursor(throughCursor),
          m_local(local)
    {
        Describe(p);
    }
    ~PgStatement() override { Reset(); }

    void Execute(const std::function<QVariant(const QString &)> &value) override
    {
        Reset();
        if (m_local != SessionValue::None) {
            m_localRow = true;
            return;
        }
        const PgConnection::Prepared &p = m_c.PrepareOnServer(m_sql);
        QVariantList values;
        for (int i = 0; i < int(p.paramTypes.size()); ++i)
            values << (value && i < m_bindNames.size() ? value(m_bindNames[i]) : QVariant());
        m_affected = 0;
        if (m_throughCursor) {
            const QByteArray cursor = m_c.OpenCursor(this);
            m_batch = TDataSet::kFetchBatch;
            try {
                m_result.Reset(m_c.CursorCommands(
                    cursor, {"DECLARE " + cursor + " NO SCROLL CURSOR WITH HOLD FOR " + m_sql.toUtf8(), Fetch(cursor)}, &p, values));
                m_received = m_result.r ? PQntuples(m_result.r) : 0;
            } catch (...) {
                // Undone with the failure: nothing to close.
                m_c.ForgetCursor(cursor);
                throw;
            }
            m_cursor = cursor;
            m_row = 0;
            return;
        }
        m_c.Send(p, values, true);
        m_c.m_reading = this;
        m_result.Reset(m_c.NextResult());
        if (!Check()) {
            m_c.m_reading = nullptr;
            return;
        }
        Describe(m_result.r);
    }
    bool Next(RawValue *row) override
    {
        if (m_local != SessionValue::None)
            return NextLocal(row);
        if (m_throughCursor)
            return NextOfCursor(row);
        if (!m_first) {
            if (!m_c.m_reading || m_c.m_reading != this)
                return false;
            m_result.Reset(m_c.NextResult());
            if (!Check()) {
                Finish();
                return false;
            }
        }
        m_first = false;
        if (PQntuples(m_result.r) == 0) {
            Finish();
            return false;
        }
        for (int i = 0; i < m_columns; ++i)
            row[i] = rawOf(m_result.r, 0, i, m_types[size_t(i)], m_buffers[size_t(i)]);
        return true;
    }
    void Reset() override
    {
        m_localRow = false;
        // The rest of a batch still arriving is read and dropped.
        while (m_streaming)
            Receive(false);
        m_failure.clear();
        for (PGresult *r : m_pending)
            PQclear(r);
        m_pending.clear();
        if (!m_cursor.isEmpty()) {
            if (m_lost)
                m_c.ForgetCursor(m_cursor);
            else
                m_c.CloseCursor(m_cursor);
            m_cursor.clear();
        }
        m_lost = false;
        m_lostWhy.clear();
        if (m_c.m_reading == this) {
            // The rest of the rows still arrive; they are read and dropped.
            m_c.m_reading = nullptr;
            m_c.Drain();
        }
        m_result.Reset(nullptr);
        m_first = false;
    }
    int ColumnCount() const override { return m_columns; }
    QString ColumnName(int column) const override { return m_names.value(column); }
    QByteArray ColumnDeclaration(int column) const override { return m_declarations.value(column); }
    QString ColumnOrigin(int column) const override { return m_origins.value(column); }
    bool IsDateValue(int column) const override { return isDateOid(m_types[size_t(column)]); }
    int RowsAffected() const override { return m_affected; }

    // Another statement is about to run on the connection: the rows not
    // read yet are no longer reachable.
    void Abandon()
    {
        m_c.m_reading = nullptr;
        m_c.Drain();
    }
    // The server forgot the cursor (its transaction was undone, the
    // connection went): the rows not read yet are out of reach.
    void CursorLost(const QString &why = QString())
    {
        m_lost = true;
        m_lostWhy = why;
        m_streaming = false;
    }
    // Another command is about to go: the rest of the batch streaming in is
    // taken now, for the reader to have later.
    void Buffer()
    {
        while (m_streaming)
            Receive(true);
    }

private:
    // Batches grow as the reader goes on, so that a long walk takes few
    // round trips and a short one holds little.
    static constexpr int kLargestBatch = 10000;
    QByteArray Fetch(const QByteArray &cursor) const { return "FETCH FORWARD " + QByteArray::number(m_batch) + " FROM " + cursor; }
    bool NextLocal(RawValue *row)
    {
        if (!std::exchange(m_localRow, false))
            return false;
        row[0].size = 0;
        if (m_local == SessionValue::User) {
            m_localText = m_c.UserName().toUtf8();
            row[0].kind = RawValue::Text;
            row[0].bytes = m_localText.constData();
            row[0].size = quint32(m_localText.size());
        } else {
            row[0].kind = RawValue::Integer;
            row[0].integer = m_c.UserId();
        }
        return true;
    }
    // The next answer of the batch streaming in: a row, into the result
    // being read or kept for later, or the batch's end.
    void Receive(bool keep)
    {
        PGresult *r = PQgetResult(m_c.Conn());
        const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (s == PGRES_SINGLE_TUPLE) {
            ++m_received;
            if (keep) {
                m_pending.push_back(r);
            } else {
                m_result.Reset(r);
                m_row = 0;
            }
            return;
        }
        const QString error = s == PGRES_TUPLES_OK ? QString() : PostgresErrorText(r, m_c.Conn());
        PQclear(r);
        if (r)
            while (PGresult *rest = PQgetResult(m_c.Conn()))
                PQclear(rest);
        m_streaming = false;
        m_c.StreamEnded(this);
        if (error.isEmpty())
            return;
        // A batch that failed takes the reading with it; the rows of the
        // batches before it are still the reader's.
        m_c.AbortRead();
        m_c.ForgetCursor(m_cursor);
        m_cursor.clear();
        m_failure = error;
    }
    bool NextOfCursor(RawValue *row)
    {
        for (;;) {
            if (m_result.r && m_row < PQntuples(m_result.r)) {
                for (int i = 0; i < m_columns; ++i)
                    row[i] = rawOf(m_result.r, m_row, i, m_types[size_t(i)], m_buffers[size_t(i)]);
                ++m_row;
                return true;
            }
            m_result.Reset(nullptr);
            m_row = 0;
            if (!m_pending.empty()) {
                m_result.Reset(m_pending.front());
                m_pending.pop_front();
                continue;
            }
            if (m_streaming) {
                Receive(false);
                continue;
            }
            if (!m_failure.isEmpty())
                throw EDatabaseError(std::exchange(m_failure, QString()));
            if (m_cursor.isEmpty())
                return false;
            if (m_lost)
                throw EDatabaseError(m_lostWhy.isEmpty() ? QStringLiteral("ORA-01002: fetch out of sequence") : m_lostWhy);
            if (m_received < m_batch) {
                // Read to its end.
                m_c.CloseCursor(m_cursor);
                m_cursor.clear();
                return false;
            }
            m_batch = std::min(m_batch * 4, kLargestBatch);
            m_received = 0;
            if (m_c.StreamFetch(this, m_cursor, Fetch(m_cursor))) {
                m_streaming = true;
                continue;
            }
            try {
                m_result.Reset(m_c.CursorCommands(m_cursor, {Fetch(m_cursor)}));
                m_received = m_result.r ? PQntuples(m_result.r) : 0;
            } catch (...) {
                // A batch that failed leaves the cursor unusable.
                m_c.ForgetCursor(m_cursor);
                m_cursor.clear();
                throw;
            }
        }
    }

    // False when the result holds no row: the statement ended.
    bool Check()
    {
        const ExecStatusType s = PQresultStatus(m_result.r);
        if (s == PGRES_SINGLE_TUPLE) {
            m_first = true;
            return true;
        }
        if (s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK) {
            m_affected = std::atoi(PQcmdTuples(m_result.r));
            m_first = true;   // an empty final result: Next says the end
            return true;
        }
        const QString message = PostgresErrorText(m_result.r, m_c.Conn());
        m_c.m_reading = nullptr;
        m_c.Drain();
        m_result.Reset(nullptr);
        throw EDatabaseError(message);
    }
    void Finish()
    {
        if (m_c.m_reading == this) {
            m_c.m_reading = nullptr;
            m_c.Drain();
        }
    }
    void Describe(const PgConnection::Prepared &p) { Describe(p.description.get()); }
    void Describe(const PGresult *r)
    {
        m_columns = PQnfields(r);
        m_types.resize(size_t(m_columns));
        m_buffers.resize(size_t(m_columns));
        m_names.clear();
        m_declarations.clear();
        for (int i = 0; i < m_columns; ++i) {
            const Oid type = PQftype(r, i);
            m_types[size_t(i)] = type;
            // Unquoted names come back folded to lower case; Oracle reports
            // them in upper case. A quoted alias with capitals keeps them.
            QString name = text(PQfname(r, i));
            if (name == name.toLower())
                name = name.toUpper();
            m_names << name;
            const int mod = PQfmod(r, i);
            const bool tableColumn = PQftable(r, i) != InvalidOid;
            QByteArray decl;
            switch (type) {
            case kVarchar: decl = mod > 4 ? "VARCHAR2(" + QByteArray::number(mod - 4) + ")" : QByteArray(tableColumn ? "CLOB" : ""); break;
            case kBpchar: decl = mod > 4 ? "CHAR(" + QByteArray::number(mod - 4) + ")" : QByteArray("CHAR"); break;
            case kText: decl = tableColumn ? "CLOB" : ""; break;
            case kNumeric: decl = "NUMBER"; break;
            case kFloat4:
            case kFloat8: decl = "FLOAT"; break;
            case kDate:
            case kTimestamp:
            case kTimestampTz: decl = "DATE"; break;
            case kBytea: decl = "BLOB"; break;
            case kInt2:
            case kInt4:
            case kInt8: decl = tableColumn ? "INTEGER" : ""; break;
            default: break;
            }
            m_declarations << decl;
        }
    }

    PgConnection &m_c;
    QString m_sql;
    QStringList m_bindNames;
    QStringList m_origins;
    Result m_result;
    bool m_first = false;   // m_result holds a row Next has not given yet
    const bool m_throughCursor;
    const SessionValue m_local;
    bool m_localRow = false;   // the session value not given yet
    QByteArray m_localText;
    QByteArray m_cursor;    // open on the server while rows may remain
    bool m_lost = false;
    QString m_lostWhy;
    bool m_streaming = false;          // a batch of the cursor arrives row by row
    std::deque<PGresult *> m_pending;  // rows of it taken before another command went
    QString m_failure;                 // what ended the batch, after its rows
    int m_received = 0;                // rows the last batch gave
    int m_batch = 0;        // rows the last FETCH asked for
    int m_row = 0;          // next row of m_result a cursor's reader gets
    int m_columns = 0;
    int m_affected = 0;
    std::vector<Oid> m_types;
    std::vector<QByteArray> m_buffers;
    QStringList m_names;
    QList<QByteArray> m_declarations;
};

void PgConnection::FinishReading()
{
    if (PgStatement *streaming = m_streaming)
        streaming->Buffer();
    PgStatement *reading = m_reading;
    if (!reading)
        return;
    if (reading->OnInterrupt) {
        const auto interrupt = reading->OnInterrupt;
        interrupt();
    }
    if (m_reading == reading)
        reading->Abandon();
}

std::unique_ptr<Statement> PgConnection::Prepare(const SqlStatement &statement, bool persistent)
{
    const Prepared &p = PrepareOnServer(statement.sql);
    // A kept query is a dataset's, read as its grid shows it; one that
    // locks its rows takes them all as it runs (a held cursor could not).
    const SessionValue local = sessionValueOf(statement.kind);
    const bool throughCursor = persistent && statement.kind == StatementKind::Query && PQnfields(p.description.get()) > 0;
    return std::make_unique<PgStatement>(*this, statement.sql, statement.bindNames, p, throughCursor, local);
}

bool PgConnection::StreamFetch(PgStatement *reader, const QByteArray &cursor, const QByteArray &fetch)
{
    if (!m_readOpen || cursor != m_readCursor || m_reading || PQstatus(m_conn) != CONNECTION_OK)
        return false;
    FinishReading();
    ++g_roundTrips;
    if (!PQsendQuery(m_conn, fetch.constData()))
        Fail(nullptr);
    PQsetSingleRowMode(m_conn);
    m_streaming = reader;
    return true;
}

QByteArray PgConnection::OpenCursor(PgStatement *reader)
{
    const QByteArray name = "tolva_cursor_" + QByteArray::number(++m_nextCursor);
    m_cursors.insert(name, {reader, m_begun && TransactionOpen()});
    return name;
}

void PgConnection::CloseCursor(const QByteArray &name)
{
    auto it = m_cursors.find(name);
    if (it != m_cursors.end())
        it->reader = nullptr;
}

PGresult *PgConnection::CursorCommands(const QByteArray &cursor, const QList<QByteArray> &commands, const Prepared *p,
                                       const QVariantList &values)
{
    FinishReading();
    // A batch of the read transaction's own cursor goes on in it, under the
    // settings its query started with; anything else ends it first.
    const bool keep = m_readOpen && !p && cursor == m_readCursor;
    if (!keep)
        SyncSession();
    const Values v = p ? ValuesOf(*p, values) : Values{};
    if (g_statementHook && p) {
        std::vector<std::optional<QByteArray>> hooked;
        for (size_t i = 0; i < v.pointers.size(); ++i)
            hooked.push_back(v.pointers[i] ? std::optional<QByteArray>(v.texts[i]) : std::nullopt);
        g_statementHook(p->sql, hooked);
    }
    const bool inside = m_begun && TransactionOpen();
    const QByteArrayList ending = keep ? QByteArrayList() : ReadEndCommands();
    // A declaration outside the caller's transaction opens a read
    // transaction of the connection's own.
    const bool reading = p && !inside;
    QList<QByteArray> sent = m_deferred;
    DropDeferred();
    if (inside)
        sent << "SAVEPOINT oracle_statement";
    for (auto it = m_cursors.begin(); it != m_cursors.end();) {
        if (it->reader) {
            ++it;
            continue;
        }
        sent << "CLOSE " + it.key();
        it = m_cursors.erase(it);
    }
    if (reading)
        sent << "BEGIN";
    const int first = int(sent.size());
    sent << commands;
    const int last = int(sent.size()) - 1;
    if (inside)
        sent << "RELEASE SAVEPOINT oracle_statement";
    ++g_roundTrips;
    // The first command of a pipeline inherits the row-by-row reading of a
    // statement read so before it: one that returns nothing (a savepoint, a
    // close, a declaration) takes it; a lone FETCH goes without a pipeline.
    const bool pipelined = sent.size() > 1 || !ending.isEmpty();
    if (pipelined && !PQenterPipelineMode(m_conn))
        Fail(nullptr);
    const int ended = QueueCommands(ending);
    for (int i = 0; i < sent.size(); ++i) {
        const bool bound = i == first && p;
        if (!PQsendQueryParams(m_conn, sent[i].constData(), bound ? int(p->paramTypes.size()) : 0,
                               bound ? p->paramTypes.data() : nullptr, bound ? v.pointers.data() : nullptr,
                               bound ? v.lengths.data() : nullptr, bound ? v.formats.data() : nullptr, 0)) {
            if (pipelined)
                PQexitPipelineMode(m_conn);
            Fail(nullptr);
        }
    }
    if (pipelined && !PQpipelineSync(m_conn))
        Fail(nullptr);
    ReadEndAnswers(ended);
    // Each command's results end with a null; the sync's answer ends all.
    Result rows;
    QString error;
    int command = 0;
    for (;;) {
        PGresult *r = PQgetResult(m_conn);
        if (!r) {
            if (!pipelined || PQstatus(m_conn) != CONNECTION_OK)
                break;
            ++command;
            continue;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (error.isEmpty() && (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE))
            error = PostgresErrorText(r, m_conn);
        if (command == last && status == PGRES_TUPLES_OK)
            rows.Reset(r);
        else
            PQclear(r);
    }
    if (pipelined)
        PQexitPipelineMode(m_conn);
    if (error.isEmpty() && PQstatus(m_conn) != CONNECTION_OK)
        error = PostgresErrorText(nullptr, m_conn);
    if (reading) {
        m_readOpen = true;
        m_readCursor = cursor;
        ++m_readGeneration;
    }
    if (!error.isEmpty()) {
        if (inside && PQstatus(m_conn) == CONNECTION_OK) {
            ++g_roundTrips;
            PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT oracle_statement; RELEASE SAVEPOINT oracle_statement"));
        }
        if (reading || keep)
            AbortRead();
        throw EDatabaseError(error);
    }
    if (reading)
        PostReadEnd();
    PGresult *result = rows.r;
    rows.r = nullptr;
    return result;
}

void PgConnection::InterruptCursors(bool transactionOnly)
{
    QList<PgStatement *> readers;
    for (const Cursor &c : std::as_const(m_cursors))
        if (c.reader && (c.inTransaction || !transactionOnly))
            readers << c.reader;
    for (PgStatement *reader : readers) {
        if (!reader->OnInterrupt)
            continue;
        const auto interrupt = reader->OnInterrupt;
        try {
            interrupt();
        } catch (const rtl::Exception &) {
            // What could not be read is out of reach; its reader says so.
        }
    }
}

void PgConnection::TransactionEnded(bool committed)
{
    if (!committed) {
        CursorsLost(true);
        return;
    }
    for (Cursor &c : m_cursors)
        c.inTransaction = false;
}

void PgConnection::CursorsLost(bool transactionOnly)
{
    for (auto it = m_cursors.begin(); it != m_cursors.end();) {
        if (transactionOnly && !it->inTransaction) {
            ++it;
            continue;
        }
        if (it->reader)
            it->reader->CursorLost();
        it = m_cursors.erase(it);
    }
    if (!transactionOnly) {
        m_readOpen = false;
        m_readCursor.clear();
        m_streaming = nullptr;
    }
}

QByteArrayList PgConnection::ReadEndCommands()
{
    if (!m_readOpen)
        return {};
    m_readOpen = false;
    QByteArrayList commands;
    auto it = m_cursors.find(m_readCursor);
    if (it != m_cursors.end() && !it->reader) {
        commands << "CLOSE " + m_readCursor;
        m_cursors.erase(it);
    }
    commands << "COMMIT";
    return commands;
}

void PgConnection::ReadEnded(const QString &error)
{
    const QByteArray cursor = std::exchange(m_readCursor, QByteArray());
    if (error.isEmpty())
        return;
    // The rest of the rows could not be stored (the query failed further
    // on): the transaction is undone, and whatever the session's routines
    // set in it, and the cursor is gone; its reader says why.
    m_sentSession.clear();
    auto it = m_cursors.find(cursor);
    if (it == m_cursors.end())
        return;
    if (it->reader)
        it->reader->CursorLost(error);
    m_cursors.erase(it);
}

int PgConnection::QueueCommands(const QByteArrayList &commands)
{
    for (const QByteArray &command : commands)
        if (!PQsendQueryParams(m_conn, command.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            Fail(nullptr);
    if (!commands.isEmpty() && !PQpipelineSync(m_conn))
        Fail(nullptr);
    return int(commands.size());
}

void PgConnection::ReadEndAnswers(int commands)
{
    if (commands == 0)
        return;
    QString error;
    for (const std::shared_ptr<PGresult> &r : PipelineAnswers(commands)) {
        const ExecStatusType s = PQresultStatus(r.get());
        if (error.isEmpty() && (s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE))
            error = PostgresErrorText(r.get(), m_conn);
    }
    if (error.isEmpty() && PQstatus(m_conn) != CONNECTION_OK)
        error = PostgresErrorText(nullptr, m_conn);
    ReadEnded(error);
}

std::vector<std::shared_ptr<PGresult>> PgConnection::PipelineAnswers(int commands)
{
    std::vector<std::shared_ptr<PGresult>> answers;
    bool ended = false;   // the current command's answers all came
    for (;;) {
        PGresult *r = PQgetResult(m_conn);
        if (!r) {
            if (PQstatus(m_conn) != CONNECTION_OK)
                break;
            ended = true;
            continue;
        }
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (ended || answers.empty()) {
            if (int(answers.size()) < commands)
                answers.emplace_back(r, PQclear);
            else
                PQclear(r);
            ended = false;
        } else {
            PQclear(r);
        }
    }
    return answers;
}

void PgConnection::EndRead()
{
    if (m_reading)
        return;
    FinishReading();
    // Not while another statement's answers are still arriving.
    if (!m_readOpen || !m_statementDone || PQstatus(m_conn) != CONNECTION_OK || PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF)
        return;
    ++g_roundTrips;
    if (!PQenterPipelineMode(m_conn))
        return;
    const int ended = QueueReadEnd();
    ReadEndAnswers(ended);
    PQexitPipelineMode(m_conn);
}

void PgConnection::AbortRead()
{
    m_readOpen = false;
    m_readCursor.clear();
    m_sentSession.clear();
    if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE) {
        ++g_roundTrips;
        PQclear(PQexec(m_conn, "ROLLBACK"));
    }
}

void PgConnection::PostReadEnd()
{
    // The ending runs on the thread the connection was made on: used from
    // another, it waits for the next statement instead.
    if (!QCoreApplication::instance() || m_events.thread() != QThread::currentThread())
        return;
    const int generation = m_readGeneration;
    QMetaObject::invokeMethod(
        &m_events,
        [this, generation] {
            if (generation != m_readGeneration)
                return;
            try {
                EndRead();
            } catch (const std::exception &) {
                // The next statement finds what went wrong.
            }
        },
        Qt::QueuedConnection);
}

// What libpq said when the connection failed, for the user.
QString connectionProblem(PGconn *conn, const QString &location)
{
    // libpq's own words, on one line, after the user's.
    const QString raw = text(PQerrorMessage(conn)).simplified();
    auto quoted = [&](const QString &pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(raw);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    QString what;
    if (raw.contains(QLatin1String("password authentication failed")))
        what = QStringLiteral("o servidor recusou o usuário ou a senha (usuário \"%1\")")
                   .arg(quoted(QStringLiteral("for user \"([^\"]*)\"")));
    else if (raw.contains(QLatin1String("no password supplied")) || raw.contains(QLatin1String("password is required")))
        what = QStringLiteral("o servidor pede uma senha e nenhuma foi encontrada (arquivo de senhas ~/.pgpass, "
                              "arquivo de serviço ou variável PGPASSWORD)");
    else if (raw.contains(QLatin1String("does not exist")) && raw.contains(QLatin1String("database \"")))
        what = QStringLiteral("o banco de dados \"%1\" não existe no servidor").arg(quoted(QStringLiteral("database \"([^\"]*)\"")));
    else if (raw.contains(QLatin1String("does not exist")) && raw.contains(QLatin1String("role \"")))
        what = QStringLiteral("o usuário \"%1\" não existe no servidor").arg(quoted(QStringLiteral("role \"([^\"]*)\"")));
    else if (raw.contains(QLatin1String("service file")) && raw.contains(QLatin1String("not found")))
        what = QStringLiteral("o arquivo de serviços \"%1\" não existe (PGSERVICEFILE ou ~/.pg_service.conf)")
                   .arg(quoted(QStringLiteral("service file \"([^\"]*)\"")));
    else if (raw.contains(QLatin1String("definition of service")))
        what = QStringLiteral("o serviço \"%1\" não está definido no arquivo de serviços")
                   .arg(quoted(QStringLiteral("service \"([^\"]*)\"")));
    else if (raw.contains(QLatin1String("Connection refused")) || raw.contains(QLatin1String("No such file or directory"))
             || raw.contains(QLatin1String("could not translate host name")) || raw.contains(QLatin1String("timeout expired"))
             || raw.contains(QLatin1String("the database system is")))
        what = QStringLiteral("o servidor de banco de dados não está respondendo");
    else if (raw.contains(QLatin1String("invalid connection option")) || raw.contains(QLatin1String("invalid URI"))
             || raw.contains(QLatin1String("missing \"=\"")))
        what = QStringLiteral("os parâmetros de conexão são inválidos");
    else
        what = QStringLiteral("o servidor recusou a conexão");
    return QStringLiteral("ORA-12154: Não foi possível conectar ao banco de dados %1: %2 (%3).").arg(location, what, raw);
}

std::unique_ptr<PgConnection> PgConnection::Connect(const QString &location, const QString &userName)
{
    const QByteArray info = location.trimmed().toUtf8();
    // The password comes from libpq's own sources only: one written into
    // the parameters would be on the command line, in the process list
    // and in the hand-over rows.
    char *parseError = nullptr;
    PQconninfoOption *options = PQconninfoParse(info.constData(), &parseError);
    if (!options) {
        // libpq quotes the piece it could not read, which may be a password
        // ("invalid percent-encoded token"): only its own keywords are kept.
        QString why = text(parseError).trimmed();
        PQfreemem(parseError);
        QStringList keywords{QStringLiteral("=")};
        if (PQconninfoOption *defaults = PQconndefaults()) {
            for (PQconninfoOption *o = defaults; o->keyword; ++o)
                keywords << text(o->keyword);
            PQconninfoFree(defaults);
        }
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
        for (const QRegularExpressionMatch &m : quoted.globalMatch(QString(why)))
            if (!keywords.contains(m.captured(1)))
                why.replace(m.captured(0), QStringLiteral("\"...\""));
        throw EDatabaseError(QStringLiteral("ORA-12154: Não foi possível conectar ao banco de dados: os parâmetros de conexão "
                                            "são inválidos (%1).").arg(why));
    }
    bool password = false;
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val)
            password = true;
    PQconninfoFree(options);
    if (password)
        throw EDatabaseError(QStringLiteral("ORA-12154: Não foi possível conectar ao banco de dados: a senha não pode vir nos "
                                            "parâmetros de conexão; use o arquivo de senhas (~/.pgpass), o arquivo de serviço "
                                            "ou a variável PGPASSWORD."));
    std::unique_ptr<PgConnection> c(new PgConnection);
    c->m_location = location.trimmed();
    c->m_userName = userName.trimmed().toUpper();
    c->m_userId = qint64(qChecksum(c->m_userName.toUtf8())) + 1;
    const char *keywords[] = {"dbname", "fallback_application_name", "client_encoding", nullptr};
    const char *values[] = {info.constData(), "cambio", "UTF8", nullptr};
    c->m_conn = PQconnectdbParams(keywords, values, 1);
    if (!c->m_conn)
        throw EDatabaseError(QStringLiteral("ORA-12154: Não foi possível conectar ao banco de dados: sem memória."));
    if (PQstatus(c->m_conn) != CONNECTION_OK)
        throw EDatabaseError(connectionProblem(c->m_conn, c->m_location));
    // The server's notices ("... does not exist, skipping") are no news
    // for the user; those of the package state are for the connection.
    PQsetNoticeReceiver(c->m_conn, &PgConnection::Notice, c.get());
    const int major = PQserverVersion(c->m_conn) / 10000;
    if (major != kServerMajor)
        throw EDatabaseError(QStringLiteral("ORA-12154: Não foi possível conectar ao banco de dados %1: o servidor é "
                                            "PostgreSQL %2 e o módulo requer a versão %3.")
                                 .arg(c->m_location).arg(major).arg(kServerMajor));
    c->AfterConnect();
    return c;
}

// A state value as the server's setting holds it: whole numbers without
// decimals, Null as the empty text.
QString sessionText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return value.toString();
    }
}

void PgConnection::SyncSession()
{
    if (PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        return;
    QList<std::pair<QString, QString>> wanted{
        {QStringLiteral("user_name"), m_userName},
        {QStringLiteral("user_id"), QString::number(m_userId)},
        {QStringLiteral("server_clock"), ServerClockIsSet() ? QString::fromLatin1(timestampText(ServerClockNow())) : QString()},
    };
    static const QRegularExpression key(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (auto it = m_state.cbegin(); it != m_state.cend(); ++it)
        if (key.match(it.key()).hasMatch())
            wanted.append({it.key().toLower(), sessionText(it.value())});
    std::vector<QByteArray> texts;
    QStringList calls;
    for (const auto &[name, value] : wanted) {
        auto sent = m_sentSession.constFind(name);
        if (sent != m_sentSession.constEnd() && *sent == value)
            continue;
        texts.push_back(QByteArrayLiteral("tolva.") + name.toUtf8());
        texts.push_back(value.toUtf8());
        calls << QStringLiteral("set_config($%1, $%2, false)").arg(texts.size() - 1).arg(texts.size());
    }
    if (calls.isEmpty())
        return;
    std::vector<const char *> pointers;
    for (const QByteArray &t : texts)
        pointers.push_back(t.constData());
    const QByteArray sql = (QStringLiteral("SELECT ") + calls.join(QLatin1String(", "))).toUtf8();
    ++g_roundTrips;
    Result r;
    if (m_readOpen) {
        // Set inside the read transaction, the values would go if it failed
        // to commit: it ends first, in the same round trip.
        if (!PQenterPipelineMode(m_conn))
            Fail(nullptr);
        const int ending = QueueReadEnd();
        const bool sent = PQsendQueryParams(m_conn, sql.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                                            nullptr, 0)
                          && PQpipelineSync(m_conn);
        ReadEndAnswers(ending);
        if (sent) {
            r.Reset(PQgetResult(m_conn));
            while (PGresult *rest = PQgetResult(m_conn))
                PQclear(rest);
            PQclear(PQgetResult(m_conn));   // the sync
        }
        PQexitPipelineMode(m_conn);
    } else {
        r.Reset(PQexecParams(m_conn, sql.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0));
    }
    if (PQresultStatus(r.r) != PGRES_TUPLES_OK)
        Fail(r.r);
    for (size_t i = 0; i + 1 < texts.size(); i += 2)
        m_sentSession.insert(QString::fromUtf8(texts[i].mid(6)), QString::fromUtf8(texts[i + 1]));
}

void PgConnection::Notice(void *connection, const PGresult *notice)
{
    static const QLatin1String prefix("tolva.state:");
    const QString message = text(PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY));
    if (!message.startsWith(prefix))
        return;
    const qsizetype equals = message.indexOf(QLatin1Char('='), prefix.size());
    if (equals < 0)
        return;
    auto *c = static_cast<PgConnection *>(connection);
    const QString name = message.mid(prefix.size(), equals - prefix.size()).toLower();
    const QString value = message.mid(equals + 1);
    c->m_state.insert(name.toUpper(), value.isEmpty() ? QVariant() : QVariant(value));
    c->m_sentSession.insert(name, value);
}

void PgConnection::AfterConnect()
{
    ++m_generation;   // a new server session knows none of the prepared statements
    DropDeferred();
    m_readOpen = false;
    m_readCursor.clear();
    m_sentSession.clear();
    m_sentSession.insert(QStringLiteral("server_clock"), QString());
    // Oracle's functions ahead of the catalogue's; the lock wait as the
    // busy time-out; Oracle's DATE has no time zone, and a date written as
    // text ('15/03/2024') reads the day first, as the session's format does;
    // the package state's notices reach the connection. USER and UID are
    // the connection's user, as on the embedded side (the host opens a
    // server connection as the user the server let in): SyncSession hands
    // them over with the rest of the session state.
    ExecuteNative(QStringLiteral("SET search_path = %1; SET lock_timeout = %2; SET datestyle = 'ISO, DMY'; "
                                 "SET intervalstyle = 'postgres'; SET client_min_messages = notice")
                      .arg(PostgresSearchPath())
                      .arg(BusyTimeout()));
    SyncSession();
}

} // namespace

qint64 ServerRoundTrips()
{
    return g_roundTrips;
}

void SetServerStatementHook(ServerStatementHook hook)
{
    g_statementHook = std::move(hook);
}

QString PostgresSearchPath()
{
    return QStringLiteral("oracompat, pg_catalog, public");
}

std::unique_ptr<Connection> Connection::OpenServer(const QString &location, const QString &userName)
{
    return PgConnection::Connect(location, userName);
}

} // namespace db
