#pragma once
// A statement of the server connection and the reading of its rows: one by
// one as they arrive, or a dataset's through a server cursor in batches.
#include "platform/db/server/PgServerConnection.h"

#include <deque>

namespace db::pg {

// What a query of DUAL reads when it reads nothing but the session's user
// name or id, which the connection itself hands the server.
enum class SessionValue { None, User, UserId };
SessionValue sessionValueOf(StatementKind kind);

class PgStatement final : public Statement {
public:
    // A statement read through a cursor gives its rows in batches, between
    // which the connection runs other statements. One that reads only a
    // session value is answered here: the server would echo it back.
    // Without `p`, a dataset's statement not yet prepared where it is to be
    // read: its first open prepares it as it opens its cursor.
    PgStatement(PgConnection &c, QString sql, QStringList bindNames, const Prepared *p, bool throughCursor,
                SessionValue local)
        : m_c(c), m_sql(std::move(sql)), m_bindNames(std::move(bindNames)), m_throughCursor(throughCursor), m_localValue{local, false, {}}
    {
        if (p)
            Described(*p);
    }
    // A dataset's query about to be sent ahead: described by the session
    // it travels on as it goes, or by the one that reads it should it be
    // opened after all (its answer gone stale, never sent).
    PgStatement(PgConnection &c, QString sql, QStringList bindNames)
        : m_c(c), m_sql(std::move(sql)), m_bindNames(std::move(bindNames)), m_throughCursor(true), m_localValue{SessionValue::None, false, {}}
    {
    }
    const QString &Sql() const { return m_sql; }
    ~PgStatement() override { Reset(); }

    void Execute(const std::function<QVariant(const QString &)> &value) override;
    bool Next(RawValue *row) override
    {
        if (m_localValue.kind != SessionValue::None)
            return NextLocal(row);
        if (m_throughCursor || m_whole)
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
        for (int i = 0; i < m_shape.count; ++i)
            row[i] = rawOf(m_result.r, 0, i, m_shape.types[size_t(i)], m_shape.buffers[size_t(i)]);
        return true;
    }
    void Reset() override
    {
        m_localValue.pending = false;
        m_whole = false;
        // The batches asked ahead are read and dropped.
        Buffer();
        m_cur.failure.clear();
        for (PGresult *r : m_cur.pending)
            PQclear(r);
        m_cur.pending.clear();
        if (!m_cur.name.isEmpty()) {
            if (m_cur.lost)
                m_cur.on->ForgetCursor(m_cur.name);
            else
                m_cur.on->CloseCursor(m_cur.name);
            m_cur.name.clear();
        }
        m_cur.lost = false;
        m_cur.lostWhy.clear();
        m_cur.atEnd = false;
        m_cur.batches = 0;
        if (m_c.m_reading == this) {
            // The rest of the rows still arrive; they are read and dropped.
            m_c.m_reading = nullptr;
            m_c.Drain();
        }
        m_result.Reset(nullptr);
        m_first = false;
    }
    // What Execute sends: the statement as the server has it prepared, and
    // the values of its parameters.
    std::shared_ptr<const Prepared> Planned(const std::function<QVariant(const QString &)> &value, QVariantList &values)
    {
        std::shared_ptr<const Prepared> p = m_c.PrepareOnServer(m_sql);
        if (!m_described)
            Described(*p);
        for (int i = 0; i < int(p->paramTypes.size()); ++i)
            values << (value && i < m_bindNames.size() ? value(m_bindNames[i]) : QVariant());
        return p;
    }
    // The values of its binds, in their order.
    QVariantList BindValues(const std::function<QVariant(const QString &)> &value) const
    {
        QVariantList values;
        for (const QString &name : m_bindNames)
            values << (value ? value(name) : QVariant());
        return values;
    }
    // Rows that a grid reads as it needs, and not a value answered here:
    // one that may be sent ahead.
    bool MayGoAhead() const { return m_throughCursor && m_localValue.kind == SessionValue::None; }
    // Sent ahead of a statement that may change what it reads: its next
    // Execute takes that answer or fails.
    void MustReadBefore() { m_readBefore = true; }
    // One that may go ahead of a write: rows, its locks taken as it runs.
    bool MayGoBefore() const { return (!m_described || m_shape.count > 0) && m_localValue.kind == SessionValue::None; }
    int ColumnCount() const override { return Columns().count; }
    QString ColumnName(int column) const override { return Columns().names.value(column); }
    QByteArray ColumnDeclaration(int column) const override { return Columns().declarations.value(column); }
    QString ColumnOrigin(int column) const override { return Columns().origins.value(column); }
    bool IsDateValue(int column) const override { return isDateOid(m_shape.types[size_t(column)]); }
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
        m_cur.lost = true;
        m_cur.lostWhy = why;
        m_cur.asked.clear();
    }
    // Another command is about to go: the batches asked ahead are taken
    // now, for the reader to have later (the cursor has moved past them).
    void Buffer()
    {
        while (!m_cur.asked.empty())
            Receive(true);
    }

private:
    // Batches grow as the reader goes on, so that a long walk takes few
    // round trips and a short one holds little.
    static constexpr int kLargestBatch = 10000;
    // With no hint of the rows wanted, the first batch holds as many as a
    // dataset reads at a time.
    static constexpr int kFirstBatch = 100;
    // Asked ahead, a round trip does not wait for the batch: smaller ones
    // hold less, and up to kDepth of them keep the server busy meanwhile.
    static constexpr int kAheadBatch = 1000;
    static constexpr int kDepth = 4;
    static QByteArray Fetch(const QByteArray &cursor, int rows) { return "FETCH FORWARD " + QByteArray::number(rows) + " FROM " + cursor; }
    // The reader wants fewer rows than the next batch would bring: those
    // and one more, which tells whether the list goes on.
    bool Few(int batch) const { return NextRows > 0 && NextRows + 1 < batch; }
    bool NextLocal(RawValue *row)
    {
        if (!std::exchange(m_localValue.pending, false))
            return false;
        row[0].size = 0;
        if (m_localValue.kind == SessionValue::User) {
            m_localValue.text = m_c.UserName().toUtf8();
            row[0].kind = RawValue::Text;
            row[0].bytes = m_localValue.text.constData();
            row[0].size = quint32(m_localValue.text.size());
        } else {
            row[0].kind = RawValue::Integer;
            row[0].integer = m_c.UserId();
        }
        return true;
    }
    // The answer of the first batch asked ahead: its rows, for the reader
    // now (the next batches then asked, so that the server computes them
    // while these are read) or kept for later; or its failure.
    void Receive(bool keep)
    {
        const int asked = m_cur.asked.front();
        m_cur.asked.pop_front();
        PGresult *r = m_cur.on->FetchedAhead();
        if (r && PQresultStatus(r) == PGRES_TUPLES_OK) {
            const int n = PQntuples(r);
            m_cur.atEnd = m_cur.atEnd || n < asked;
            ++m_cur.batches;
            if (n == 0) {
                PQclear(r);
            } else if (keep) {
                m_cur.pending.push_back(r);
            } else {
                m_result.Reset(r);
                m_cur.row = 0;
                // Beside another cursor of the same transaction, a batch
                // is asked only once the reader wants it: one that failed
                // before the reader came to it would undo the transaction,
                // and the other cursor with it.
                if (m_cur.batch >= kAheadBatch && m_cur.on->SoleCursor(m_cur.name)) {
                    try {
                        AskAhead();
                    } catch (const EDatabaseError &) {
                        // The connection went: the rows taken are still
                        // the reader's, and the loss is met after them.
                    }
                }
            }
            return;
        }
        const QString error = m_cur.on->ErrorOf(r, m_sql.toUtf8());
        PQclear(r);
        // Those asked after it meet the undone transaction: dropped.
        while (!m_cur.asked.empty()) {
            m_cur.asked.pop_front();
            PQclear(m_cur.on->FetchedAhead());
        }
        // A batch that failed takes the reading with it; the rows of the
        // batches before it are still the reader's.
        m_cur.on->AbortRead();
        m_cur.on->ForgetCursor(m_cur.name);
        m_cur.name.clear();
        m_cur.failure = error;
    }
    // Batches of the read transaction's cursor asked ahead: one at a time
    // while they grow, then more at once as the walk goes on, each of
    // kAheadBatch rows. False when none is on its way: the cursor is not
    // the read transaction's, whose batches each take a round trip.
    bool AskAhead()
    {
        if (m_cur.atEnd || m_cur.lost || m_cur.name.isEmpty())
            return !m_cur.asked.empty();
        // The few rows a grown grid uncovers are all that is asked, and
        // the batches of a walk after it grow as they would have.
        const bool few = Few(std::min(m_cur.batch * 4, kAheadBatch));
        const int depth = few || m_cur.batch < kAheadBatch ? 1 : std::min(kDepth, m_cur.batches);
        QList<QByteArray> fetches;
        std::vector<int> sizes;
        int batch = m_cur.batch;
        for (int k = int(m_cur.asked.size()); k < depth; ++k) {
            batch = few ? NextRows + 1 : std::min(batch * 4, kAheadBatch);
            fetches << Fetch(m_cur.name, batch);
            sizes.push_back(batch);
        }
        if (fetches.isEmpty() || !m_cur.on->FetchAhead(this, m_cur.name, fetches))
            return !m_cur.asked.empty();
        if (!few)
            m_cur.batch = batch;
        m_cur.asked.insert(m_cur.asked.end(), sizes.begin(), sizes.end());
        return true;
    }
    bool NextOfCursor(RawValue *row)
    {
        for (;;) {
            if (m_result.r && m_cur.row < PQntuples(m_result.r)) {
                for (int i = 0; i < m_shape.count; ++i)
                    row[i] = rawOf(m_result.r, m_cur.row, i, m_shape.types[size_t(i)], m_shape.buffers[size_t(i)]);
                ++m_cur.row;
                return true;
            }
            m_result.Reset(nullptr);
            m_cur.row = 0;
            if (!m_cur.pending.empty()) {
                m_result.Reset(m_cur.pending.front());
                m_cur.pending.pop_front();
                continue;
            }
            if (!m_cur.asked.empty()) {
                Receive(false);
                continue;
            }
            if (!m_cur.failure.isEmpty())
                throw EDatabaseError(std::exchange(m_cur.failure, QString()));
            if (m_cur.name.isEmpty())
                return false;
            if (m_cur.lost)
                throw EDatabaseError(m_cur.lostWhy.isEmpty() ? QStringLiteral("ORA-01002: fetch out of sequence") : m_cur.lostWhy);
            if (m_cur.atEnd) {
                // Read to its end.
                m_cur.on->CloseCursor(m_cur.name);
                m_cur.name.clear();
                return false;
            }
            // Something else the session ran meanwhile may have lost the
            // cursor: seen on the next turn.
            if (AskAhead() || m_cur.lost)
                continue;
            const int grown = std::min(m_cur.batch * 4, kLargestBatch);
            const int asked = Few(grown) ? NextRows + 1 : grown;
            if (asked == grown)
                m_cur.batch = grown;
            try {
                m_result.Reset(m_cur.on->CursorCommands(m_cur.name, {Fetch(m_cur.name, asked)}));
                m_cur.atEnd = (m_result.r ? PQntuples(m_result.r) : 0) < asked;
                ++m_cur.batches;
            } catch (...) {
                // A batch that failed leaves the cursor unusable.
                m_cur.on->ForgetCursor(m_cur.name);
                m_cur.name.clear();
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
        const QString message = m_c.ErrorOf(m_result.r, m_sql.toUtf8());
        m_c.m_reading = nullptr;
        m_c.Drain();
        m_result.Reset(nullptr);
        throw EDatabaseError(m_c.StatementFailure(message));
    }
    void Finish()
    {
        if (m_c.m_reading == this) {
            m_c.m_reading = nullptr;
            m_c.Drain();
        }
    }
    // The shape of its rows, once: the statement as prepared, wherever.
    void Described(const Prepared &p)
    {
        if (std::exchange(m_described, true))
            return;
        m_shape.origins = p.origins;
        Describe(p.description.get());
        m_throughCursor = m_throughCursor && m_shape.count > 0;
    }
    // The first open of a dataset's statement not yet prepared: see
    // PgConnection::OpenFirstUse. False when it opens as any other.
    bool OpenFirstUse(const std::function<QVariant(const QString &)> &value);
    void Describe(const PGresult *r)
    {
        m_shape.count = PQnfields(r);
        m_shape.types.resize(size_t(m_shape.count));
        m_shape.buffers.resize(size_t(m_shape.count));
        m_shape.names.clear();
        m_shape.declarations.clear();
        for (int i = 0; i < m_shape.count; ++i) {
            const Oid type = PQftype(r, i);
            m_shape.types[size_t(i)] = type;
            // Unquoted names come back folded to lower case; Oracle reports
            // them in upper case. A quoted alias with capitals keeps them.
            QString name = text(PQfname(r, i));
            if (name == name.toLower())
                name = name.toUpper();
            m_shape.names << name;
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
            m_shape.declarations << decl;
        }
    }

    PgConnection &m_c;
    QString m_sql;
    QStringList m_bindNames;
    Result m_result;
    bool m_first = false;   // m_result holds a row Next has not given yet
    bool m_throughCursor;
    bool m_described = false;
    bool m_readBefore = false;
    bool m_whole = false;   // its rows came whole, read before another statement
    int m_affected = 0;
    // Its columns, as the server described them.
    struct Shape {
        int count = 0;
        std::vector<Oid> types;
        std::vector<QByteArray> buffers;   // a column's value as Next gave it
        QStringList names;
        QList<QByteArray> declarations;
        QStringList origins;
    } m_shape;
    // Its columns, asked before its first open: described then.
    const Shape &Columns() const
    {
        if (!m_described)
            const_cast<PgStatement *>(this)->Described(m_throughCursor ? *m_c.DescribeForCursor(m_sql) : *m_c.PrepareOnServer(m_sql));
        return m_shape;
    }
    // A session value answered here.
    struct LocalValue {
        const SessionValue kind;
        bool pending = false;   // not given yet
        QByteArray text;
    } m_localValue;
    // The server cursor its rows come through.
    struct CursorRead {
        QByteArray name;                 // open on the server while rows may remain
        PgConnection *on = nullptr;      // the session the cursor is on
        bool lost = false;
        QString lostWhy;
        std::deque<int> asked;           // rows of each batch asked ahead and not read yet
        std::deque<PGresult *> pending;  // batches taken before another command went
        QString failure;                 // what ended the reading, after the rows before it
        bool atEnd = false;              // a batch came short: the cursor gave its last row
        int batches = 0;                 // batches the cursor gave
        int batch = 0;                   // rows the last FETCH asked for
        int row = 0;                     // next row of m_result a cursor's reader gets
    } m_cur;
};

} // namespace db::pg
