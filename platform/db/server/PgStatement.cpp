// A statement's run: its rows read ahead, through a cursor, or as they
// arrive; and the reading of a statement's rows that another statement
// would cut short, whose reader takes what it still wants first.
#include "platform/db/server/PgStatement.h"


namespace db::pg {

SessionValue sessionValueOf(StatementKind kind)
{
    return kind == StatementKind::SessionUser     ? SessionValue::User
           : kind == StatementKind::SessionUserId ? SessionValue::UserId
                                                  : SessionValue::None;
}

void PgConnection::FinishReading()
{
    SettleReadEnd();
    if (PgStatement *streaming = m_read.streaming)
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

void PgStatement::Execute(const std::function<QVariant(const QString &)> &value)
{
    Reset();
    if (m_localValue.kind != SessionValue::None) {
        m_localValue.pending = true;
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
        Described(*ahead);
        if (!m_c.TakeAhead(*ahead, valuesOf(*ahead), m_result)) {
            m_c.ForgetBeforeNext();
            throw EDatabaseError(QStringLiteral("O registro não pôde ser conferido antes de ser gravado. "
                                                "Feche e abra o registro novamente."));
        }
        m_whole = true;
        m_cur.atEnd = true;
        m_cur.row = 0;
        return;
    }
    if (m_throughCursor) {
        if (const std::shared_ptr<const Prepared> ahead = m_c.SentAhead(m_sql);
            ahead && m_c.TakeAhead(*ahead, valuesOf(*ahead), m_result)) {
            // Its rows came whole with others sent ahead: read as a
            // cursor that has reached its end.
            Described(*ahead);
            m_cur.atEnd = true;
            m_cur.row = 0;
            return;
        }
    }
    if (m_throughCursor && DrawsOnlyFromSequences(m_sql)) {
        // A draw's one row of numbers, read whole on the clerk's session:
        // no cursor to hold over a commit, nor to close. It changes no row
        // another read reads, so what was read ahead stands. It takes no
        // values; run first, its first use is prepared in the round trip
        // that draws, and is only looked up to be described.
        m_result.Reset(m_c.RunWhole(m_sql, {}));
        Described(*m_c.PrepareOnServer(m_sql));
        m_whole = true;
        m_cur.atEnd = true;
        m_cur.row = 0;
        return;
    }
    if (m_throughCursor && !m_described && OpenFirstUse(value))
        return;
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
            if (!m_described)
                Described(p);
            const QVariantList values = valuesOf(p);
            // The batches another cursor asked ahead are taken first:
            // should they have failed, the read transaction goes with
            // its cursors, and this one is not yet among them.
            on.FinishReadingBeforeOpen();
            const QByteArray cursor = on.OpenCursor(this);
            // A grid's first screen and one row more, which tells a
            // list that fits it from one that goes on; a single row
            // (a record's form) is no measure of what will be read.
            m_cur.batch = FirstRows > 1 ? FirstRows + 1 : kFirstBatch;
            try {
                m_result.Reset(on.CursorCommands(cursor, {Fetch(cursor, m_cur.batch)}, &p, values));
                m_cur.atEnd = (m_result.r ? PQntuples(m_result.r) : 0) < m_cur.batch;
                m_cur.batches = 1;
            } catch (const EDatabaseError &) {
                // Undone with the failure: nothing to close.
                on.ForgetCursor(cursor);
                m_cur.lost = false;
                m_cur.lostWhy.clear();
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
            m_cur.on = &on;
            m_cur.name = cursor;
            m_cur.row = 0;
            return;
        }
    }
    // Counted by the server where it goes, a write held for the commit
    // changed its one row, or fails the commit.
    if (m_c.HoldWrite(m_sql, BindValues(value))) {
        m_affected = 1;
        // A plain write gives no rows: nothing to describe before it goes.
        m_described = true;
        return;
    }
    // Its first use in the session is prepared and described in the round
    // trip that runs it.
    PgConnection::FirstRun first;
    if (m_c.PlanFirstRun(m_sql, BindValues(value), first)) {
        m_c.Send(Prepared{}, {}, true, &first);
        if (first.wrong) {
            const std::shared_ptr<const Prepared> prepared = m_c.SendAgain(first, BindValues(value), true);
            if (!m_described)
                Described(*prepared);
        } else if (m_c.StreamsFirstRun(first)) {
            const std::shared_ptr<const Prepared> prepared = m_c.KeepFirstRun(first);
            if (!m_described)
                Described(*prepared);
        } else {
            // Its rows came whole, ahead of the catalogue's read that names
            // their columns.
            m_result.Reset(m_c.NextResult());
            m_c.Drain();
            const ExecStatusType s = PQresultStatus(m_result.r);
            if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
                m_c.ForgetFirstRun(first);
                Check();
            }
            const std::shared_ptr<const Prepared> prepared = m_c.KeepFirstRun(first);
            if (!m_described)
                Described(*prepared);
            m_affected = std::atoi(PQcmdTuples(m_result.r));
            Describe(m_result.r);
            m_whole = m_shape.count > 0;
            m_cur.atEnd = true;
            m_cur.row = 0;
            return;
        }
    } else {
        const std::shared_ptr<const Prepared> prepared = m_c.PrepareOnServer(m_sql);
        if (!m_described)
            Described(*prepared);
        m_c.Send(*prepared, valuesOf(*prepared), true);
    }
    m_c.m_reading = this;
    m_result.Reset(m_c.NextResult());
    if (!Check()) {
        m_c.m_reading = nullptr;
        return;
    }
    Describe(m_result.r);
}

bool PgStatement::OpenFirstUse(const std::function<QVariant(const QString &)> &value)
{
    const QByteArray sql = m_sql.toUtf8();
    PgConnection &on = m_c.CursorSession(sql);
    if (!on.MayOpenFirstUse(sql))
        return false;
    const QVariantList values = BindValues(value);
    on.FinishReadingBeforeOpen();
    const QByteArray cursor = on.OpenCursor(this);
    m_cur.batch = FirstRows > 1 ? FirstRows + 1 : kFirstBatch;
    PgConnection::FirstOpen open;
    try {
        on.OpenFirstUse(cursor, Fetch(cursor, m_cur.batch), m_sql, values, open);
    } catch (const EDatabaseError &) {
        on.ForgetCursor(cursor);
        m_cur.lost = false;
        m_cur.lostWhy.clear();
        // As any other open, one the reading session cannot run opens
        // where it can.
        if (&on != &m_c && on.OpeningRefused())
            return false;
        if (&on == &m_c || on.CursorFailureState() != "25006")
            throw;
        m_c.ReadHere(sql);
        return false;
    }
    if (!open.taken) {
        on.ForgetCursor(cursor);
        m_cur.lost = false;
        m_cur.lostWhy.clear();
        return false;
    }
    Described(*open.prepared);
    m_result.Reset(open.rows.Release());
    m_cur.atEnd = (m_result.r ? PQntuples(m_result.r) : 0) < m_cur.batch;
    m_cur.batches = 1;
    m_cur.on = &on;
    m_cur.name = cursor;
    m_cur.row = 0;
    return true;
}

} // namespace db::pg
