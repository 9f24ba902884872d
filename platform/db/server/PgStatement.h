#pragma once
// A statement of the server connection and the reading of its rows: one by
// one as they arrive, or a dataset's through a server cursor in batches.
#include "platform/db/DataSet.h"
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
    PgStatement(PgConnection &c, QString sql, QStringList bindNames, const Prepared &p, bool throughCursor,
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
        m_affected = 0;
        auto valuesOf = [&](const Prepared &p) {
            QVariantList values;
            for (int i = 0; i < int(p.paramTypes.size()); ++i)
                values << (value && i < m_bindNames.size() ? value(m_bindNames[i]) : QVariant());
            return values;
        };
        if (std::exchange(m_readBefore, false)) {
            // Read again now, it would find what the statement it went
            // ahead of wrote.
            // Its answer missing (it never travelled, the session was lost),
            // the write it was to guard is refused, and it goes no more.
            const std::shared_ptr<const Prepared> ahead = m_c.PrepareOnServer(m_sql);
            if (!m_c.TakeAhead(*ahead, valuesOf(*ahead), m_result)) {
                m_c.ForgetBeforeNext();
                throw EDatabaseError(QStringLiteral("O registro não pôde ser conferido antes de ser gravado. "
                                                    "Feche e abra o registro novamente."));
            }
            m_whole = true;
            m_atEnd = true;
            m_row = 0;
            return;
        }
        if (m_throughCursor) {
            if (const std::shared_ptr<const Prepared> ahead = m_c.SentAhead(m_sql);
                ahead && m_c.TakeAhead(*ahead, valuesOf(*ahead), m_result)) {
                // Its rows came whole with others sent ahead: read as a
                // cursor that has reached its end.
                m_atEnd = true;
                m_row = 0;
                return;
            }
        }
        if (m_throughCursor) {
            const QByteArray sql = m_sql.toUtf8();
            for (;;) {
                PgConnection &on = m_c.CursorSession(sql);
                // One the reading session refused writes: what was read
                // ahead may no longer be what it reads.
                if (&on == &m_c && m_c.ReadsHere(sql))
                    m_c.ForgetAhead();
                const std::shared_ptr<const Prepared> prepared = m_c.DescribeForCursor(m_sql);
                const Prepared &p = *prepared;
                const QVariantList values = valuesOf(p);
                // The batches another cursor asked ahead are taken first:
                // should they have failed, the read transaction goes with
                // its cursors, and this one is not yet among them.
                on.FinishReading();
                const QByteArray cursor = on.OpenCursor(this);
                // A grid's first screen and one row more, which tells a
                // list that fits it from one that goes on; a single row
                // (a record's form) is no measure of what will be read.
                m_batch = FirstRows > 1 ? FirstRows + 1 : TDataSet::kFetchBatch;
                try {
                    m_result.Reset(on.CursorCommands(cursor, {Fetch(cursor, m_batch)}, &p, values));
                    m_atEnd = (m_result.r ? PQntuples(m_result.r) : 0) < m_batch;
                    m_batches = 1;
                } catch (const EDatabaseError &) {
                    // Undone with the failure: nothing to close.
                    on.ForgetCursor(cursor);
                    m_lost = false;
                    m_lostWhy.clear();
                    // A statement that writes, if only a session table on
                    // its first use, cannot be read on the reading session.
                    if (&on != &m_c && on.OpeningRefused())
                        continue;
                    if (&on == &m_c || on.CursorFailureState() != "25006")
                        throw;
                    m_c.ReadHere(sql);
                    continue;
                } catch (...) {
                    on.ForgetCursor(cursor);
                    throw;
                }
                m_on = &on;
                m_cursor = cursor;
                m_row = 0;
                return;
            }
        }
        const std::shared_ptr<const Prepared> prepared = m_c.PrepareOnServer(m_sql);
        m_c.Send(*prepared, valuesOf(*prepared), true);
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
        for (int i = 0; i < m_columns; ++i)
            row[i] = rawOf(m_result.r, 0, i, m_types[size_t(i)], m_buffers[size_t(i)]);
        return true;
    }
    void Reset() override
    {
        m_localRow = false;
        m_whole = false;
        // The batches asked ahead are read and dropped.
        Buffer();
        m_failure.clear();
        for (PGresult *r : m_pending)
            PQclear(r);
        m_pending.clear();
        if (!m_cursor.isEmpty()) {
            if (m_lost)
                m_on->ForgetCursor(m_cursor);
            else
                m_on->CloseCursor(m_cursor);
            m_cursor.clear();
        }
        m_lost = false;
        m_lostWhy.clear();
        m_atEnd = false;
        m_batches = 0;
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
        for (int i = 0; i < int(p->paramTypes.size()); ++i)
            values << (value && i < m_bindNames.size() ? value(m_bindNames[i]) : QVariant());
        return p;
    }
    // Rows that a grid reads as it needs, and not a value answered here:
    // one that may be sent ahead.
    bool MayGoAhead() const { return m_throughCursor && m_local == SessionValue::None; }
    // Sent ahead of a statement that may change what it reads: its next
    // Execute takes that answer or fails.
    void MustReadBefore() { m_readBefore = true; }
    // One that may go ahead of a write: rows, its locks taken as it runs.
    bool MayGoBefore() const { return m_columns > 0 && m_local == SessionValue::None; }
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
        m_asked.clear();
    }
    // Another command is about to go: the batches asked ahead are taken
    // now, for the reader to have later (the cursor has moved past them).
    void Buffer()
    {
        while (!m_asked.empty())
            Receive(true);
    }

private:
    // Batches grow as the reader goes on, so that a long walk takes few
    // round trips and a short one holds little.
    static constexpr int kLargestBatch = 10000;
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
    // The answer of the first batch asked ahead: its rows, for the reader
    // now (the next batches then asked, so that the server computes them
    // while these are read) or kept for later; or its failure.
    void Receive(bool keep)
    {
        const int asked = m_asked.front();
        m_asked.pop_front();
        PGresult *r = m_on->FetchedAhead();
        if (r && PQresultStatus(r) == PGRES_TUPLES_OK) {
            const int n = PQntuples(r);
            m_atEnd = m_atEnd || n < asked;
            ++m_batches;
            if (n == 0) {
                PQclear(r);
            } else if (keep) {
                m_pending.push_back(r);
            } else {
                m_result.Reset(r);
                m_row = 0;
                // Beside another cursor of the same transaction, a batch
                // is asked only once the reader wants it: one that failed
                // before the reader came to it would undo the transaction,
                // and the other cursor with it.
                if (m_batch >= kAheadBatch && m_on->SoleCursor(m_cursor)) {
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
        const QString error = m_on->ErrorOf(r, m_sql.toUtf8());
        PQclear(r);
        // Those asked after it meet the undone transaction: dropped.
        while (!m_asked.empty()) {
            m_asked.pop_front();
            PQclear(m_on->FetchedAhead());
        }
        // A batch that failed takes the reading with it; the rows of the
        // batches before it are still the reader's.
        m_on->AbortRead();
        m_on->ForgetCursor(m_cursor);
        m_cursor.clear();
        m_failure = error;
    }
    // Batches of the read transaction's cursor asked ahead: one at a time
    // while they grow, then more at once as the walk goes on, each of
    // kAheadBatch rows. False when none is on its way: the cursor is not
    // the read transaction's, whose batches each take a round trip.
    bool AskAhead()
    {
        if (m_atEnd || m_lost || m_cursor.isEmpty())
            return !m_asked.empty();
        // The few rows a grown grid uncovers are all that is asked, and
        // the batches of a walk after it grow as they would have.
        const bool few = Few(std::min(m_batch * 4, kAheadBatch));
        const int depth = few || m_batch < kAheadBatch ? 1 : std::min(kDepth, m_batches);
        QList<QByteArray> fetches;
        std::vector<int> sizes;
        int batch = m_batch;
        for (int k = int(m_asked.size()); k < depth; ++k) {
            batch = few ? NextRows + 1 : std::min(batch * 4, kAheadBatch);
            fetches << Fetch(m_cursor, batch);
            sizes.push_back(batch);
        }
        if (fetches.isEmpty() || !m_on->FetchAhead(this, m_cursor, fetches))
            return !m_asked.empty();
        if (!few)
            m_batch = batch;
        m_asked.insert(m_asked.end(), sizes.begin(), sizes.end());
        return true;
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
            if (!m_asked.empty()) {
                Receive(false);
                continue;
            }
            if (!m_failure.isEmpty())
                throw EDatabaseError(std::exchange(m_failure, QString()));
            if (m_cursor.isEmpty())
                return false;
            if (m_lost)
                throw EDatabaseError(m_lostWhy.isEmpty() ? QStringLiteral("ORA-01002: fetch out of sequence") : m_lostWhy);
            if (m_atEnd) {
                // Read to its end.
                m_on->CloseCursor(m_cursor);
                m_cursor.clear();
                return false;
            }
            // Something else the session ran meanwhile may have lost the
            // cursor: seen on the next turn.
            if (AskAhead() || m_lost)
                continue;
            const int grown = std::min(m_batch * 4, kLargestBatch);
            const int asked = Few(grown) ? NextRows + 1 : grown;
            if (asked == grown)
                m_batch = grown;
            try {
                m_result.Reset(m_on->CursorCommands(m_cursor, {Fetch(m_cursor, asked)}));
                m_atEnd = (m_result.r ? PQntuples(m_result.r) : 0) < asked;
                ++m_batches;
            } catch (...) {
                // A batch that failed leaves the cursor unusable.
                m_on->ForgetCursor(m_cursor);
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
    void Describe(const Prepared &p) { Describe(p.description.get()); }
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
    bool m_readBefore = false;
    bool m_whole = false;   // its rows came whole, read before another statement
    bool m_localRow = false;   // the session value not given yet
    QByteArray m_localText;
    QByteArray m_cursor;    // open on the server while rows may remain
    PgConnection *m_on = nullptr;   // the session the cursor is on
    bool m_lost = false;
    QString m_lostWhy;
    std::deque<int> m_asked;           // rows of each batch asked ahead and not read yet
    std::deque<PGresult *> m_pending;  // batches taken before another command went
    QString m_failure;                 // what ended the reading, after the rows before it
    bool m_atEnd = false;              // a batch came short: the cursor gave its last row
    int m_batches = 0;                 // batches the cursor gave
    int m_batch = 0;        // rows the last FETCH asked for
    int m_row = 0;          // next row of m_result a cursor's reader gets
    int m_columns = 0;
    int m_affected = 0;
    std::vector<Oid> m_types;
    std::vector<QByteArray> m_buffers;
    QStringList m_names;
    QList<QByteArray> m_declarations;
};

} // namespace db::pg
