#include "platform/db/Connection.h"
#include "platform/db/SqlTokens.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/Routines.h"
#include "platform/db/Sequences.h"
#include "platform/rtl/Currency.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace db {
namespace {

QString text(const char *s) { return QString::fromUtf8(s ? s : ""); }

QString afterColon(const QString &message)
{
    const int at = message.indexOf(QLatin1Char(':'));
    return at < 0 ? message : message.mid(at + 1).trimmed();
}

[[noreturn]] void raise(sqlite3 *db, int rc, const QString &sql = {})
{
    throw EDatabaseError(OracleErrorText(db, rc, sql));
}

// The statement of a text (none for a text of no statement), or the
// Oracle-style error.
sqlite3_stmt *prepareText(sqlite3 *db, const QString &sql, bool persistent)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise(db, rc, sql);
    }
    return stmt;
}

} // namespace

QString OracleErrorText(sqlite3 *db, int rc, const QString &statement)
{
    const QString message = text(sqlite3_errmsg(db));
    if (message.startsWith(QLatin1String("ORA-")))
        return message;
    const int extended = sqlite3_extended_errcode(db);
    auto object = [&] { return afterColon(message); };
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        return QStringLiteral("ORA-00001: unique constraint (%1) violated").arg(object());
    if (extended == SQLITE_CONSTRAINT_NOTNULL)
        return QStringLiteral("ORA-01400: cannot insert NULL into (%1)").arg(object());
    if (extended == SQLITE_CONSTRAINT_FOREIGNKEY) {
        // SQLite does not say which side failed; only a delete or an
        // update of a parent key leaves children behind.
        const QString verb = statement.trimmed().left(6).toUpper();
        if (verb == QLatin1String("DELETE") || verb == QLatin1String("UPDATE"))
            return QStringLiteral("ORA-02292: integrity constraint violated - child record found");
        return QStringLiteral("ORA-02291: integrity constraint violated - parent key not found");
    }
    if (extended == SQLITE_CONSTRAINT_CHECK)
        return QStringLiteral("ORA-02290: check constraint (%1) violated").arg(object());
    if (message.startsWith(QLatin1String("no such table")))
        return QStringLiteral("ORA-00942: table or view does not exist (%1)").arg(object());
    if (message.startsWith(QLatin1String("no such column")))
        return QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(object());
    if (message.startsWith(QLatin1String("no such function")))
        return QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(object());
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return BusyText(message);
    if (message.contains(QLatin1String("syntax error")))
        return QStringLiteral("ORA-00900: invalid SQL statement (%1)").arg(message);
    return QStringLiteral("ORA-00600: %1").arg(message);
}

void BindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QDate:
        sqlite3_bind_double(stmt, index, double(QDate(1899, 12, 30).daysTo(value.toDate())));
        return;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        sqlite3_bind_double(stmt, index, double(QDate(1899, 12, 30).daysTo(dt.date()))
                                             + dt.time().msecsSinceStartOfDay() / 86400000.0);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isEmpty())
            sqlite3_bind_null(stmt, index);
        else
            sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        if (value.metaType() == QMetaType::fromType<rtl::Currency>()) {
            sqlite3_bind_double(stmt, index, value.value<rtl::Currency>().ToDouble());
            return;
        }
        const QByteArray utf8 = value.toString().toUtf8();
        if (utf8.isEmpty())
            sqlite3_bind_null(stmt, index);   // Oracle: the empty text is NULL
        else
            sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

namespace {

// One look-up of the column; connections are opened without mutexes, so
// reading the value object itself is as safe as the column calls. Inline:
// a walk reads every column of every row through it.
inline RawValue readRaw(sqlite3_stmt *stmt, int index)
{
    sqlite3_value *value = sqlite3_column_value(stmt, index);
    RawValue v;
    v.size = 0;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        v.kind = RawValue::Integer;
        v.integer = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        v.kind = RawValue::Real;
        v.real = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT:
        v.kind = RawValue::Text;
        v.bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
        v.size = quint32(sqlite3_value_bytes(value));
        break;
    case SQLITE_BLOB:
        v.kind = RawValue::Blob;
        v.bytes = static_cast<const char *>(sqlite3_value_blob(value));
        v.size = quint32(sqlite3_value_bytes(value));
        break;
    default:
        v.kind = RawValue::Null;
        v.bytes = nullptr;
    }
    return v;
}

} // namespace

RawValue ColumnRawValue(sqlite3_stmt *stmt, int index)
{
    return readRaw(stmt, index);
}

void RawValue::AssignTo(QVariant &target) const
{
    switch (kind) {
    case Integer:
        target.setValue(qlonglong(integer));
        break;
    case Real:
        target.setValue(real);
        break;
    case Text:
        if (size == 0)
            target = QVariant();
        else
            target.setValue(QString::fromUtf8(bytes, qsizetype(size)));
        break;
    case Blob:
        target.setValue(QByteArray(bytes, qsizetype(size)));
        break;
    default:
        target = QVariant();
    }
}

QVariant RawValue::ToVariant() const
{
    QVariant v;
    AssignTo(v);
    return v;
}

QVariant ColumnValue(sqlite3_stmt *stmt, int index)
{
    return ColumnRawValue(stmt, index).ToVariant();
}

QString Connection::MemoryLocation(const QString &name)
{
    return QStringLiteral("file:/%1?vfs=memdb").arg(name);
}

namespace {

// Made on first request only: a file database never needs it.
QString temporaryFolder(bool create)
{
    static std::mutex mutex;
    static std::unique_ptr<QTemporaryDir> dir;
    std::lock_guard lock(mutex);
    if (!dir && create)
        dir = std::make_unique<QTemporaryDir>();
    return dir ? dir->path() + QLatin1Char('/') : QString();
}

bool isScratch(const QString &location)
{
    const QString folder = temporaryFolder(false);
    return !folder.isEmpty() && location.startsWith(folder);
}

// The file SQLite keeps the database at `location` in: the path itself, or
// that of a "file:" URI; empty for a database it keeps in memory.
QString FileOf(const QString &location)
{
    if (location.isEmpty() || location == QLatin1String(":memory:"))
        return QString();
    if (!location.startsWith(QLatin1String("file:")))
        return location;
    qsizetype end = location.indexOf(QLatin1Char('?'));
    const qsizetype hash = location.indexOf(QLatin1Char('#'));
    if (end < 0 || (hash >= 0 && hash < end))
        end = hash;
    const QString query = end < 0 ? QString() : location.mid(end);
    if (query.contains(QLatin1String("vfs=memdb")) || query.contains(QLatin1String("mode=memory")))
        return QString();
    QString path = location.mid(5, end < 0 ? -1 : end - 5);
    if (path.startsWith(QLatin1String("//"))) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'), 2);
        path = slash < 0 ? QString() : path.mid(slash);
    }
    return QUrl::fromPercentEncoding(path.toUtf8());
}

// A database made here is its owner's alone: SQLite would make it 0644,
// for every account of the machine to read the suppliers' bank accounts
// and PIX keys. Its journal, WAL and shared-memory files take its mode from
// SQLite. A file that exists is left as it is.
void MakePrivateFile(const QString &location)
{
    const QString path = FileOf(location);
    if (path.isEmpty())
        return;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;   // there already, or SQLite says why it cannot be made
    ::fchmod(fd, 0600);
    ::close(fd);
}

struct BusySettings {
    std::atomic<int> timeout{10000};
    std::mutex mutex;
    std::function<void()> hook;
};

BusySettings &busySettings()
{
    static BusySettings s;
    return s;
}

} // namespace

void SetBusyTimeout(int milliseconds)
{
    busySettings().timeout = milliseconds;
}

int BusyTimeout()
{
    return busySettings().timeout;
}

void SetBusyWaitHook(std::function<void()> hook)
{
    BusySettings &s = busySettings();
    std::lock_guard lock(s.mutex);
    s.hook = std::move(hook);
}

int SqliteConnection::WaitForLock(void *connection, int attempt)
{
    auto *c = static_cast<SqliteConnection *>(connection);
    QElapsedTimer clock;
    clock.start();
    if (attempt == 0)
        c->m_busySince = clock.msecsSinceReference();
    if (clock.msecsSinceReference() - c->m_busySince >= c->m_busyTimeout)
        return 0;
    std::function<void()> hook;
    {
        BusySettings &s = busySettings();
        std::lock_guard lock(s.mutex);
        hook = s.hook;
    }
    if (hook)
        hook();
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 5 ? 1 : attempt < 20 ? 5 : 20));
    return 1;
}

QString Connection::TemporaryFileLocation(const QString &name)
{
    return temporaryFolder(true) + name + QStringLiteral(".db");
}

QString Connection::SequenceLocation(const QString &location)
{
    const QString suffix = QStringLiteral("-sequences");
    const int query = location.startsWith(QLatin1String("file:")) ? int(location.indexOf(QLatin1Char('?'))) : -1;
    return query < 0 ? location + suffix : location.left(query) + suffix + location.mid(query);
}

bool Connection::IsServerLocation(const QString &location)
{
    const QString l = location.trimmed();
    if (l.startsWith(QLatin1String("postgresql://")) || l.startsWith(QLatin1String("postgres://")))
        return true;
    // libpq's "key=value" words; an SQLite URI's parameters follow a '?'.
    static const QRegularExpression words(QStringLiteral("^[a-z_]+\\s*="));
    return !l.startsWith(QLatin1String("file:")) && words.match(l).hasMatch();
}

std::unique_ptr<Connection> Connection::Open(const QString &location, const QString &userName)
{
    if (IsServerLocation(location)) {
        auto server = OpenServer(location, userName);
        for (const auto &hook : ConnectionSetups())
            hook(*server);
        return server;
    }
    auto c = SqliteConnection::OpenBare(location, userName);
    MoveSequencesOutOfMain(*c);
    for (const auto &hook : ConnectionSetups())
        hook(*c);
    return c;
}

// A connection belongs to one thread at a time: no per-call mutex.
std::unique_ptr<SqliteConnection> SqliteConnection::OpenBare(const QString &location, const QString &userName, bool sequenceStore)
{
    std::unique_ptr<SqliteConnection> c(new SqliteConnection);
    c->m_reading = std::make_shared<ReadingStatements>();
    c->m_location = location;
    c->m_userName = userName.trimmed().toUpper();
    c->m_userId = qint64(qChecksum(c->m_userName.toUtf8())) + 1;
    MakePrivateFile(location);
    const QByteArray path = location.toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &c->m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QStringLiteral("ORA-12154: could not open the database (%1)")
                                    .arg(text(sqlite3_errstr(rc)));
        sqlite3_close(c->m_db);
        c->m_db = nullptr;
        throw EDatabaseError(message);
    }
    sqlite3_extended_result_codes(c->m_db, 1);
    // Double quotes name identifiers only: an unknown "NAME" is an error,
    // never a string.
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Waiting helps against other processes only; an in-memory database
    // lives in this process, where the holder of a lock cannot move on.
    c->m_busyTimeout = location.contains(QLatin1String("vfs=memdb")) ? 0 : BusyTimeout();
    sqlite3_busy_handler(c->m_db, &SqliteConnection::WaitForLock, c.get());
    const bool scratch = isScratch(location);
    // Nothing is written into a file at the store's name before it is known
    // to be one.
    if (sequenceStore)
        CheckSequenceStore(*c);
    const QString settings = QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=%1; "
                                            "PRAGMA foreign_keys=ON; PRAGMA case_sensitive_like=ON;")
                                 .arg(scratch ? QStringLiteral("OFF") : QStringLiteral("FULL"));
    // A file still in rollback-journal mode turns to WAL only while no other
    // session is writing to it; SQLite refuses that at once, without its busy
    // handler, so the wait for the other session is done here.
    for (int attempt = 0;; ++attempt) {
        try {
            c->ExecuteScript(settings);
            break;
        } catch (const EDatabaseError &) {
            if ((sqlite3_errcode(c->m_db) & 0xff) != SQLITE_BUSY || !WaitForLock(c.get(), attempt))
                throw;
        }
    }
    if (sequenceStore)
        PrepareSequenceStore(*c);
    else
        c->RegisterFunctions();
    return c;
}

Connection &SqliteConnection::Sequences()
{
    if (!m_sequences)
        m_sequences = OpenBare(SequenceLocation(m_location), m_userName, true);
    return *m_sequences;
}

qint64 SqliteConnection::NextSequenceValue(const QString &sequence)
{
    const QString name = sequence.trimmed().toUpper();
    Connection &store = Sequences();
    QString key = name;
    if (!name.contains(QLatin1Char('.'))) {
        const auto rows = store.SelectRows(QStringLiteral("SELECT NAME FROM \"SYS.SEQUENCES\" WHERE NAME LIKE ?"),
                                           {QStringLiteral("%.") + name});
        if (rows.size() == 1)
            key = rows[0][0].toString();
    }
    // Stepped to the end, so the autocommit is done when the value returns.
    const QList<QVariantList> rows = store.SelectRows(
        QStringLiteral("UPDATE \"SYS.SEQUENCES\" SET VALUE = VALUE + 1 WHERE NAME = ? RETURNING VALUE"), {key});
    if (rows.isEmpty())
        throw EDatabaseError(QStringLiteral("ORA-02289: sequence does not exist (%1)").arg(name));
    return rows[0].value(0).toLongLong();
}

std::unique_ptr<Connection> Connection::Create(const QString &location, const QString &userName)
{
    auto c = SqliteConnection::OpenBare(location, userName);
    CreateSchema(*c);
    // Setup hooks run after the schema: their views read its tables.
    for (const auto &hook : ConnectionSetups())
        hook(*c);
    return c;
}

Connection::~Connection()
{
    // Another connection may come at the same address within the action.
    rtl::ForgetActionValues();
    for (const auto &hook : m_whenClosed) {
        try {
            hook();
        } catch (...) {
        }
    }
}

sqlite3 *SqliteHandle(Connection &connection)
{
    if (connection.Kind() != Engine::Sqlite)
        throw EDatabaseError(QStringLiteral("ORA-00600: an SQLite operation on a server connection"));
    return static_cast<SqliteConnection &>(connection).Handle();
}

class SqliteStatement;

// SQLite lets a connection run other statements while one is half read, but
// what that one reads then depends on them: rows a write moves can appear
// twice or not at all, a write's autocommit waits for the reading to end and
// a rollback cuts it short. Readers that mind (OnInterrupt) take their rest
// before such a statement; the statement being stepped (one whose functions
// write) is left alone. Shared with the statements, which may outlive the
// connection.
struct ReadingStatements {
    std::vector<SqliteStatement *> list;
    void Add(SqliteStatement *s)
    {
        if (std::find(list.begin(), list.end(), s) == list.end())
            list.push_back(s);
    }
    void Remove(SqliteStatement *s) { list.erase(std::remove(list.begin(), list.end(), s), list.end()); }
    void Interrupt(const SqliteStatement *except);
};

namespace {

// Transaction control reads as read-only to SQLite.
bool endsOrBeginsTransaction(sqlite3_stmt *stmt)
{
    const char *sql = sqlite3_sql(stmt);
    while (sql && (*sql == ' ' || *sql == '\n' || *sql == '\t' || *sql == '\r'))
        ++sql;
    if (!sql)
        return false;
    for (const char *word : {"COMMIT", "END", "ROLLBACK", "RELEASE", "BEGIN", "SAVEPOINT"})
        if (sqlite3_strnicmp(sql, word, int(std::strlen(word))) == 0)
            return true;
    return false;
}

bool changes(sqlite3_stmt *stmt)
{
    return !sqlite3_stmt_readonly(stmt) || endsOrBeginsTransaction(stmt);
}

} // namespace

class SqliteStatement final : public Statement {
public:
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt, QString sql, std::shared_ptr<ReadingStatements> reading)
        : m_db(db), m_stmt(stmt), m_sql(std::move(sql)), m_reading(std::move(reading)), m_changes(changes(stmt))
    {
    }
    ~SqliteStatement() override
    {
        m_reading->Remove(this);
        sqlite3_finalize(m_stmt);
    }

    void Execute(const std::function<QVariant(const QString &)> &value) override
    {
        m_reading->Remove(this);
        sqlite3_reset(m_stmt);
        if (m_changes)
            m_reading->Interrupt(this);
        const int n = sqlite3_bind_parameter_count(m_stmt);
        for (int i = 1; i <= n; ++i) {
            const char *name = sqlite3_bind_parameter_name(m_stmt, i);
            BindValue(m_stmt, i, name && value ? value(QString::fromUtf8(name + 1)) : QVariant());
        }
        m_affected = 0;
        m_pending = Step();
        if (m_pending != SQLITE_ROW && m_pending != SQLITE_DONE)
            Fail(m_pending);
        // Once stepped: a statement prepared again for a changed schema
        // may have other columns.
        m_columns = sqlite3_column_count(m_stmt);
        if (m_pending == SQLITE_DONE)
            m_affected = sqlite3_changes(m_db);
        else
            m_reading->Add(this);
    }
    bool Next(RawValue *row) override
    {
        int rc;
        if (m_pending) {
            rc = m_pending;
            m_pending = 0;
        } else {
            rc = Step();
        }
        if (rc == SQLITE_ROW) {
            for (int i = 0; i < m_columns; ++i)
                row[i] = readRaw(m_stmt, i);
            return true;
        }
        if (rc != SQLITE_DONE)
            Fail(rc);
        m_reading->Remove(this);
        m_affected = sqlite3_changes(m_db);
        return false;
    }
    void Reset() override
    {
        m_reading->Remove(this);
        m_pending = 0;
        sqlite3_reset(m_stmt);
    }
    bool Stepping() const { return m_stepping; }
    int ColumnCount() const override { return sqlite3_column_count(m_stmt); }
    QString ColumnName(int column) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }
    QByteArray ColumnDeclaration(int column) const override { return QByteArray(sqlite3_column_decltype(m_stmt, column)); }
    QString ColumnOrigin(int column) const override
    {
        const char *table = sqlite3_column_table_name(m_stmt, column);
        const char *origin = sqlite3_column_origin_name(m_stmt, column);
        return table && origin ? QString::fromUtf8(table) + QLatin1Char('.') + QString::fromUtf8(origin) : QString();
    }
    bool IsDateValue(int column) const override
    {
        return sqlite3_value_subtype(sqlite3_column_value(m_stmt, column)) == 'D';
    }
    int RowsAffected() const override { return m_affected; }

private:
    int Step()
    {
        m_stepping = true;
        const int rc = sqlite3_step(m_stmt);
        m_stepping = false;
        return rc;
    }
    [[noreturn]] void Fail(int rc)
    {
        m_reading->Remove(this);
        m_pending = 0;
        const QString message = OracleErrorText(m_db, rc, m_sql);
        sqlite3_reset(m_stmt);
        throw EDatabaseError(message);
    }
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    QString m_sql;
    std::shared_ptr<ReadingStatements> m_reading;
    bool m_changes;       // a write or a transaction's begin or end
    bool m_stepping = false;
    int m_pending = 0;   // the result of the step Execute took, not yet read
    int m_affected = 0;
    int m_columns = 0;   // of the result Execute started
};

void ReadingStatements::Interrupt(const SqliteStatement *except)
{
    // A copy: each reader leaves the list as it finishes.
    const std::vector<SqliteStatement *> readers = list;
    for (SqliteStatement *s : readers) {
        if (s == except || s->Stepping() || std::find(list.begin(), list.end(), s) == list.end())
            continue;
        if (const auto interrupt = s->OnInterrupt)
            interrupt();
    }
}

void SqliteConnection::BeforeChange(sqlite3_stmt *stmt)
{
    if (!m_reading->list.empty() && (!stmt || changes(stmt)))
        m_reading->Interrupt(nullptr);
}

// The statements the connection runs by their text, kept prepared: the
// host's routines run a few of them for every row a browse reads, and
// preparing each again was most of the time of reading a browse.
struct SqliteConnection::StatementCache {
    struct Entry {
        sqlite3_stmt *stmt = nullptr;
        bool busy = false;
        quint64 used = 0;
    };
    static constexpr qsizetype kMost = 256;
    QHash<QString, std::shared_ptr<Entry>> entries;
    quint64 clock = 0;
    ~StatementCache()
    {
        for (const auto &e : std::as_const(entries))
            sqlite3_finalize(e->stmt);
    }
    // Makes room for one more, forgetting the statement unused the longest.
    void MakeRoom()
    {
        if (entries.size() < kMost)
            return;
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (!it.value()->busy && (oldest == entries.end() || it.value()->used < oldest.value()->used))
                oldest = it;
        if (oldest == entries.end())
            return;
        sqlite3_finalize(oldest.value()->stmt);
        entries.erase(oldest);
    }
};

// A statement of the cache while it runs; a statement of its own when the
// cached one of the same text is running already (a routine whose text runs
// a routine that runs the same text).
class SqliteConnection::Leased {
public:
    Leased(SqliteConnection &c, const QString &sql, const QVariantList &binds)
    {
        // SQLite would bind NaN as NULL: a routine's value is refused as the
        // module's are (CheckedValues), before any statement is taken.
        for (const QVariant &v : binds)
            if (v.typeId() == QMetaType::Double)
                if (const QString problem = NumberProblem(v.toDouble(), 0, 0); !problem.isEmpty())
                    throw EDatabaseError(problem);
        if (!c.m_cache)
            c.m_cache = std::make_unique<StatementCache>();
        StatementCache &cache = *c.m_cache;
        auto it = cache.entries.find(sql);
        if (it != cache.entries.end() && !it.value()->busy) {
            m_entry = it.value();
        } else {
            sqlite3_stmt *fresh = prepareText(c.m_db, sql, true);
            if (it == cache.entries.end() && fresh) {
                cache.MakeRoom();
                m_entry = std::make_shared<StatementCache::Entry>();
                m_entry->stmt = fresh;
                cache.entries.insert(sql, m_entry);
            } else {
                m_own = fresh;
            }
        }
        if (m_entry) {
            m_entry->busy = true;
            m_entry->used = ++cache.clock;
        }
        stmt = m_entry ? m_entry->stmt : m_own;
        for (int i = 0; i < binds.size() && stmt; ++i)
            BindValue(stmt, i + 1, binds[i]);
    }
    ~Leased()
    {
        if (m_entry) {
            // Reset at once: a statement left mid-result would keep its
            // read snapshot, and its bound values, alive.
            sqlite3_reset(m_entry->stmt);
            sqlite3_clear_bindings(m_entry->stmt);
            m_entry->busy = false;
        }
        sqlite3_finalize(m_own);
    }
    Leased(const Leased &) = delete;
    Leased &operator=(const Leased &) = delete;
    sqlite3_stmt *stmt = nullptr;

private:
    std::shared_ptr<StatementCache::Entry> m_entry;
    sqlite3_stmt *m_own = nullptr;
};

std::unique_ptr<Statement> SqliteConnection::Prepare(const SqlStatement &statement, bool persistent)
{
    return std::make_unique<SqliteStatement>(m_db, prepareText(m_db, statement.sql, persistent), statement.sql, m_reading);
}

// The file takes every value as it comes: its functions read dates held as
// days by the column or argument they meet.
Connection::BindValues Connection::TypedBinds(BindValues value, BindTypes) const
{
    return value;
}

Connection::BindValues CheckedValues(Connection::BindValues value)
{
    // One engine would keep a NUL inside a text and the other cut the text
    // there: neither sees one.
    return [value = std::move(value)](const QString &name) {
        QVariant v = value ? value(name) : QVariant();
        auto refuse = [&name](const QString &problem) {
            if (!problem.isEmpty())
                throw EDatabaseError(QStringLiteral("%1 (the value of :%2)").arg(problem, name));
        };
        switch (v.typeId()) {
        case QMetaType::QString:
            if (v.toString().contains(QChar(0)))
                throw EDatabaseError(NulCharacterText(QStringLiteral("the value of :") + name));
            break;
        // SQLite would store NaN as NULL and the server as a number of its
        // own, and an infinity both: no column of Oracle's holds them.
        case QMetaType::Double:
        case QMetaType::Float:
            refuse(NumberProblem(v.toDouble(), 0, 0));
            break;
        // An impossible day has no day number (SQLite would store 0, the
        // server NULL), and a year beyond 9999 is no DATE's.
        case QMetaType::QDate:
            refuse(v.toDate().isValid() ? DateDaysProblem(double(QDate(1899, 12, 30).daysTo(v.toDate())))
                                        : QLatin1String(kDateNotValidForMonth));
            break;
        case QMetaType::QDateTime:
            refuse(v.toDateTime().isValid() ? DateDaysProblem(double(QDate(1899, 12, 30).daysTo(v.toDateTime().date())))
                                            : QLatin1String(kDateNotValidForMonth));
            break;
        default:
            break;
        }
        return v;
    };
}

SqliteConnection::~SqliteConnection()
{
    m_cache.reset();
    if (m_db)
        sqlite3_close_v2(m_db);
}

double SqliteConnection::ServerNow()
{
    return ServerClockNow();
}

namespace {

// The name of a table as Oracle's messages give it: "SCHEMA"."TABLE".
QString oracleTableName(const std::vector<SqlToken> &t, size_t b, size_t e)
{
    QStringList parts;
    for (size_t i = b; i < e; ++i)
        if (t[i].kind == SqlToken::Word || t[i].kind == SqlToken::Quoted)
            parts << t[i].text.toUpper().split(QLatin1Char('.'));
    if (!parts.isEmpty() && (parts.front() == QLatin1String("MAIN") || parts.front() == QLatin1String("TEMP")) && parts.size() > 1)
        parts.removeFirst();
    return QLatin1Char('"') + parts.join(QStringLiteral("\".\"")) + QLatin1Char('"');
}

// A table a script defines, as SQLite names it.
struct DefinedTable {
    QString name;          // its one quoted identifier ("TOLVA_FIN.TITULO_PAGAR")
    bool altered = false;  // ALTER TABLE ADD: its columns changed
};

struct CheckedScript {
    QString script;
    std::vector<DefinedTable> tables;   // those with a DATE or NUMBER column
};

// Oracle refuses what its column cannot hold; SQLite keeps whatever it is
// given. Each column of a table's definition gets a CHECK written into it
// as it is created, so SQLite checks it on every INSERT and on every UPDATE
// of the column, whoever writes (a screen, an import, a routine, a
// default), at the cost of one function call per column written, with
// nothing to look up:
// - a text declared with a length, "SYS.FITS": no longer than the length;
// - DATE, "SYS.DATE": a day of the years 1 to 9999;
// - NUMBER[(p[, s])], "SYS.NUMBER": a finite number, within the precision.
// A text written into a DATE or NUMBER column, and a NUMBER(p, s) value
// with more decimals than s, are left to the table's trigger (below).
CheckedScript withValueChecks(const QString &script)
{
    static const QSet<QString> textTypes{QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR"), QStringLiteral("CHAR"),
                                         QStringLiteral("NVARCHAR2"), QStringLiteral("NCHAR"), QStringLiteral("NVARCHAR")};
    static const QSet<QString> tableConstraints{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                                QStringLiteral("CHECK"), QStringLiteral("FOREIGN")};
    const std::vector<SqlToken> t = TokenizeSql(script, SqlLanguage::Sqlite);
    CheckedScript out;
    std::vector<std::pair<qsizetype, QString>> checks;  // where, what
    auto number = [&](size_t i) { return i < t.size() && t[i].kind == SqlToken::Number; };
    // The column definition from k: a CHECK after its type; true for a
    // DATE or NUMBER column.
    auto column = [&](size_t k, const QString &table) {
        if (k + 1 >= t.size() || !(t[k].kind == SqlToken::Word || t[k].kind == SqlToken::Quoted) || t[k + 1].kind != SqlToken::Word)
            return false;
        const QString name = QString(t[k].text).replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QString &type = t[k + 1].text;
        // The numbers of the type's parenthesis, and the token that closes it.
        QStringList sizes;
        size_t close = k + 1;
        if (k + 2 < t.size() && IsPunct(t[k + 2], "(")) {
            size_t i = k + 3;
            while (i < t.size() && !IsPunct(t[i], ")")) {
                if (IsPunct(t[i], "-") && number(i + 1)) {
                    sizes << QLatin1Char('-') + t[i + 1].text;
                    ++i;
                } else if (number(i)) {
                    sizes << t[i].text;
                } else if (!IsPunct(t[i], ",") && !IsWord(t[i], "BYTE") && !IsWord(t[i], "CHAR")) {
                    return false;
                }
                ++i;
            }
            if (i >= t.size())
                return false;
            close = i;
        }
        QString check;
        if (textTypes.contains(type) && sizes.size() == 1) {
            const QString label = table + QStringLiteral(".\"") + t[k].text.toUpper() + QLatin1Char('"');
            check = QStringLiteral(" CHECK (\"SYS.FITS\"(\"%1\", %2, '%3'))")
                        .arg(name, sizes[0], QString(label).replace(QLatin1Char('\''), QLatin1String("''")));
        } else if (type == QLatin1String("DATE") && sizes.isEmpty()) {
            check = QStringLiteral(" CHECK (\"SYS.DATE\"(\"%1\"))").arg(name);
        } else if ((type == QLatin1String("NUMBER") || type == QLatin1String("NUMERIC")) && sizes.size() <= 2) {
            check = sizes.isEmpty() ? QStringLiteral(" CHECK (\"SYS.NUMBER\"(\"%1\"))").arg(name)
                                    : QStringLiteral(" CHECK (\"SYS.NUMBER\"(\"%1\", %2, %3))")
                                          .arg(name, sizes[0], sizes.value(1, QStringLiteral("0")));
        }
        if (check.isEmpty())
            return false;
        checks.emplace_back(t[close].end, check);
        return !textTypes.contains(type);
    };
    auto tableName = [&](size_t b, size_t e) {
        QString name;
        for (size_t i = b; i < e; ++i)
            if (t[i].kind == SqlToken::Word || t[i].kind == SqlToken::Quoted)
                name = t[i].text;   // the last: a schema of SQLite's own ("main", "temp") goes before it
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    for (size_t i = 0; i < t.size(); ++i) {
        if (!(i == 0 || IsPunct(t[i - 1], ";")))
            continue;
        size_t k = i + 1;
        if (IsWord(t[i], "CREATE")) {
            if (k < t.size() && (IsWord(t[k], "TEMP") || IsWord(t[k], "TEMPORARY")))
                ++k;
            if (k >= t.size() || !IsWord(t[k], "TABLE"))
                continue;
            ++k;
            if (k + 2 < t.size() && IsWord(t[k], "IF") && IsWord(t[k + 1], "NOT") && IsWord(t[k + 2], "EXISTS"))
                k += 3;
            const size_t nameFrom = k;
            while (k < t.size() && !IsPunct(t[k], "(") && !IsWord(t[k], "AS"))
                ++k;
            if (k >= t.size() || !IsPunct(t[k], "("))
                continue;
            const QString table = oracleTableName(t, nameFrom, k);
            const QString name = tableName(nameFrom, k);
            bool typed = false;
            int depth = 0;
            bool definitionStarts = true;
            for (++k; k < t.size(); ++k) {
                if (depth == 0 && definitionStarts && !(t[k].kind == SqlToken::Word && tableConstraints.contains(t[k].text)))
                    typed = column(k, table) || typed;
                definitionStarts = false;
                if (IsPunct(t[k], "("))
                    ++depth;
                else if (IsPunct(t[k], ")") && depth-- == 0)
                    break;
                else if (depth == 0 && IsPunct(t[k], ","))
                    definitionStarts = true;
            }
            if (typed)
                out.tables.push_back({name, false});
        } else if (IsWord(t[i], "ALTER") && k < t.size() && IsWord(t[k], "TABLE")) {
            const size_t nameFrom = ++k;
            while (k < t.size() && !IsWord(t[k], "ADD") && !IsPunct(t[k], ";"))
                ++k;
            if (k >= t.size() || !IsWord(t[k], "ADD"))
                continue;
            const QString table = oracleTableName(t, nameFrom, k);
            const QString name = tableName(nameFrom, k);
            ++k;
            if (k < t.size() && IsWord(t[k], "COLUMN"))
                ++k;
            if (column(k, table))
                out.tables.push_back({name, true});
        }
    }
    out.script = script;
    for (auto it = checks.rbegin(); it != checks.rend(); ++it)
        out.script.insert(it->first, it->second);
    return out;
}

// Oracle converts a text written into a DATE or NUMBER column under the
// session's formats ('15/03/2024', '1,5') and refuses one that is none;
// NUMBER(p, s) keeps a value rounded to s decimals. A CHECK cannot change
// what is written: a trigger on each event does, reached only when a
// column is given a text or a scaled one more decimals (its WHEN costs a
// type test per column written; the conversion itself refuses a bad text).
// Made from the columns SQLite reports, so a column added later is covered
// once the table's triggers are made again.
QString valueTriggers(sqlite3 *db, const DefinedTable &table)
{
    sqlite3_stmt *stmt = prepareText(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), false);
    const QString bare = table.name.mid(1, table.name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    const QByteArray utf8 = bare.toUtf8();
    sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    QStringList columns, tests, sets;
    static const QRegularExpression numberType(QStringLiteral("^(NUMBER|NUMERIC)\\s*(?:\\(\\s*\\d+\\s*(?:,\\s*(-?\\d+)\\s*)?\\))?$"));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString column = QLatin1Char('"') + text(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        const QString type = text(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))).toUpper().trimmed();
        const QRegularExpressionMatch number = numberType.match(type);
        if (type == QLatin1String("DATE")) {
            tests << QStringLiteral("typeof(NEW.%1) = 'text'").arg(column);
            sets << QStringLiteral("%1 = \"SYS.AS_DATE\"(%1)").arg(column);
        } else if (number.hasMatch() && type.contains(QLatin1Char('('))) {
            const QString scale = number.captured(2).isEmpty() ? QStringLiteral("0") : number.captured(2);
            tests << QStringLiteral("(typeof(NEW.%1) IN ('text', 'real') AND \"SYS.AS_NUMBER\"(NEW.%1, %2) IS NOT NEW.%1)").arg(column, scale);
            sets << QStringLiteral("%1 = \"SYS.AS_NUMBER\"(%1, %2)").arg(column, scale);
        } else if (number.hasMatch()) {
            tests << QStringLiteral("typeof(NEW.%1) = 'text'").arg(column);
            sets << QStringLiteral("%1 = \"SYS.AS_NUMBER\"(%1)").arg(column);
        } else {
            continue;
        }
        columns << column;
    }
    sqlite3_finalize(stmt);
    if (columns.isEmpty())
        return QString();
    const QString plain = QString(bare).remove(QLatin1Char('"'));
    const QString body = QStringLiteral("WHEN %1 BEGIN UPDATE %2 SET %3 WHERE rowid = NEW.rowid; END;")
                             .arg(tests.join(QLatin1String(" OR ")), table.name, sets.join(QLatin1String(", ")));
    QString out;
    if (table.altered)
        out = QStringLiteral("DROP TRIGGER IF EXISTS \"%1#VALUES_IN\"; DROP TRIGGER IF EXISTS \"%1#VALUES_UP\";").arg(plain);
    return out
           + QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1#VALUES_IN\" AFTER INSERT ON %2 %3"
                            "CREATE TRIGGER IF NOT EXISTS \"%1#VALUES_UP\" AFTER UPDATE OF %4 ON %2 %3")
                 .arg(plain, table.name, body, columns.join(QLatin1String(", ")));
}

bool definesTables(const QString &script)
{
    return script.contains(QLatin1String("TABLE"), Qt::CaseInsensitive)
           && (script.contains(QLatin1String("CREATE"), Qt::CaseInsensitive) || script.contains(QLatin1String("ALTER"), Qt::CaseInsensitive));
}

} // namespace

void SqliteConnection::ExecuteScript(const QString &sqliteText)
{
    BeforeChange(nullptr);
    CheckedScript checked;
    if (definesTables(sqliteText))
        checked = withValueChecks(sqliteText);
    else
        checked.script = sqliteText;
    auto run = [this](const QString &script) {
        char *error = nullptr;
        const QByteArray utf8 = script.toUtf8();
        const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &error);
        sqlite3_free(error);
        if (rc != SQLITE_OK)
            raise(m_db, rc);
    };
    run(checked.script);
    for (const DefinedTable &table : checked.tables)
        run(valueTriggers(m_db, table));
}

int SqliteConnection::Execute(const QString &sqliteSql, const QVariantList &binds)
{
    Leased s(*this, sqliteSql, binds);
    if (!s.stmt)
        return 0;
    BeforeChange(s.stmt);
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        raise(m_db, rc, sqliteSql);
    return sqlite3_changes(m_db);
}

QVariant SqliteConnection::SelectValue(const QString &sqliteSql, const QVariantList &binds)
{
    Leased s(*this, sqliteSql, binds);
    if (!s.stmt)
        return QVariant();
    BeforeChange(s.stmt);
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW)
        return ColumnValue(s.stmt, 0);
    if (rc != SQLITE_DONE)
        raise(m_db, rc);
    return QVariant();
}

QList<QVariantList> SqliteConnection::SelectRows(const QString &sqliteSql, const QVariantList &binds)
{
    Leased s(*this, sqliteSql, binds);
    QList<QVariantList> rows;
    if (!s.stmt)
        return rows;
    BeforeChange(s.stmt);
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        // Read once stepped: a kept statement prepared again for a table
        // made anew has that table's columns.
        const int n = sqlite3_column_count(s.stmt);
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(ColumnValue(s.stmt, i));
        rows.append(row);
    }
    if (rc != SQLITE_DONE)
        raise(m_db, rc);
    return rows;
}

bool SqliteConnection::InTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

void SqliteConnection::Begin() { ExecuteScript(QStringLiteral("BEGIN IMMEDIATE")); }
void SqliteConnection::Commit() { ExecuteScript(QStringLiteral("COMMIT")); }
void SqliteConnection::Rollback()
{
    if (InTransaction())
        ExecuteScript(QStringLiteral("ROLLBACK"));
}

void SqliteConnection::RegisterFunctions()
{
    RegisterOracleFunctions(*this);
    RegisterSequenceTable(*this);
}

} // namespace db
