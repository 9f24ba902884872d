// What travels together in one round trip: a statement with the commands
// held back for it (the read transaction's end, BEGIN, savepoints), and
// the reading of their answers up to the pipeline's sync. The reading ends
// when the connection goes, or when nothing more can come.
#include "platform/db/server/PgServerConnection.h"
#include "platform/db/server/PgStatement.h"

#include <QSet>

namespace db::pg {

void PgConnection::Send(const Prepared &p, const QVariantList &values, bool singleRow, FirstRun *first)
{
    const QByteArray &name = first ? first->name : p.name;
    const QByteArray &sql = first ? first->sql : p.sql;
    // It may write: what was read ahead may no longer be what it reads.
    // A draw from a sequence changes no row anything reads.
    if (!DrawsOnlyFromSequences(QString::fromUtf8(sql)))
        m_answers.ahead.clear();
    // Reads of what it is about to change go ahead of it, within the
    // action and the transaction that asked.
    const bool undo = std::exchange(m_transaction.undoAhead, false);
    std::vector<Planned> before = std::exchange(m_answers.beforeNext, {});
    if (m_answers.beforeNextAction != rtl::CurrentAction() || !m_transaction.begun || !(TransactionOpen() || undo))
        before.clear();
    BeforeSchemaChange(sql);
    FinishReading();
    m_timedOut = false;
    SyncSession();
    const Values v = first ? first->sent : valuesOf(p.paramTypes, values, SessionStateOf(QLatin1String(kNlsNumericCharacters)));
    const int n = int(v.pointers.size());
    if (g_statementHook) {
        for (const Planned &one : before)
            g_statementHook(one.p->sql, hookValues(one.values));
        g_statementHook(sql, hookValues(v));
    }
    m_sent.sql = sql;
    m_sent.failed = false;
    // Inside a transaction a failed statement undoes only itself, as on
    // Oracle (and SQLite), and the transaction goes on: each runs under a
    // savepoint, sent with it in one round trip, as are the transaction
    // commands held back for it (and the undo of a first run's guard).
    m_sent.guarded = (m_transaction.begun && TransactionOpen()) || undo;
    m_sent.pipelined = m_sent.guarded || !m_transaction.deferred.isEmpty() || m_read.open || !before.empty() || first;
    QByteArrayList ahead = m_transaction.deferred;
    if (undo)
        ahead = QByteArrayList{"ROLLBACK TO SAVEPOINT oracle_statement", kStatementRelease} + ahead;
    DropDeferred();
    if (first)
        first->guarded = m_sent.guarded;
    int ending = 0, released = 0;
    if (m_sent.pipelined) {
        if (!PQenterPipelineMode(m_conn)) {
            m_sent.pipelined = false;
            Fail(nullptr);
        }
        m_sent.done = false;
        ending = QueueReadEnd();
        if (first) {
            QByteArrayList release;
            for (const QByteArray &given : m_prepared.TakeReleased())
                release << "DEALLOCATE " + given;
            released = QueueCommands(release);
        }
        for (const QByteArray &command : ahead)
            if (!PQsendQueryParams(m_conn, command.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
                Fail(nullptr);
        for (const Planned &one : before) {
            const Values &v = one.values;
            if (!PQsendQueryParams(m_conn, kStatementSavepoint, 0, nullptr, nullptr, nullptr, nullptr, 0)
                || (one.run && !SendFirstRun(*one.run))
                || !PQsendQueryPrepared(m_conn, one.p->name.constData(), int(v.pointers.size()), v.pointers.data(),
                                        v.lengths.data(), v.formats.data(), 0)
                || !PQsendQueryParams(m_conn, kStatementRelease, 0, nullptr, nullptr, nullptr, nullptr, 0))
                Fail(nullptr);
        }
        if (m_sent.guarded && !PQsendQueryParams(m_conn, kStatementSavepoint, 0, nullptr, nullptr, nullptr, nullptr, 0))
            Fail(nullptr);
        if (first && !SendFirstRun(*first))
            Fail(nullptr);
    }
    if (!PQsendQueryPrepared(m_conn, name.constData(), n, v.pointers.data(), v.lengths.data(), v.formats.data(), 0))
        Fail(nullptr);
    m_sent.done = false;
    if (singleRow && !m_sent.pipelined)
        PQsetSingleRowMode(m_conn);
    if (m_sent.pipelined) {
        if ((m_sent.guarded && !PQsendQueryParams(m_conn, kStatementRelease, 0, nullptr, nullptr, nullptr, nullptr, 0))
            || !PQpipelineSync(m_conn))
            Fail(nullptr);
        // The answers of the commands ahead of it come first.
        ReadEndAnswers(ending);
        if (released)
            PipelineAnswers(released);
        bool ok = true;
        // A command that failed ahead of the statement is its failure: the
        // server skips the rest of the round trip.
        QString heldBack;
        auto commandDone = [this, &ok, &heldBack] {
            Result r(Receive());
            ok = r.r && (PQresultStatus(r.r) == PGRES_COMMAND_OK || TookTransactionId(r.r));
            if (!ok)
                heldBack = ErrorOf(r.r);
            if (r.r)
                while (PGresult *rest = Receive())
                    PQclear(rest);
        };
        for (qsizetype i = 0; ok && i < ahead.size(); ++i)
            commandDone();
        QString readFailure;
        std::map<QByteArray, AheadAnswer> read;
        size_t wrongRead = before.size();   // the first read whose guess was wrong
        for (const Planned &one : before) {
            if (ok)
                commandDone();
            if (!ok)
                break;
            if (one.run) {
                if (!FirstRunAnswers(*one.run)) {
                    heldBack = ErrorOf(nullptr);
                    ok = false;
                } else if (!one.run->error.isEmpty()) {
                    readFailure = one.run->error;
                    ok = false;
                } else if (one.run->wrong) {
                    wrongRead = size_t(&one - before.data());
                    ok = false;
                }
                if (!ok)
                    break;
                // Kept as prepared, for its Execute to find its answer; the
                // catalogue, should it be asked, once the statement's
                // answers are read.
                const std::shared_ptr<Prepared> made = MadeBy(*one.run);
                if (UnknownTables(made->description.get()).isEmpty()) {
                    KeepDescribed({made});
                } else {
                    m_prepared.Keep(QString::fromUtf8(made->sql), made);
                    StatementCache::LearnTypes(made->sql, made->paramTypes);
                    m_sent.namedAfter.push_back(made);
                }
            }
            Result r(Receive());
            if (r.r && PQresultStatus(r.r) == PGRES_TUPLES_OK) {
                read[one.key].rows.reset(r.Release());
            } else {
                readFailure = ErrorOf(r.r, one.p->sql);
                ok = false;
            }
            while (PGresult *rest = Receive())
                PQclear(rest);
            if (ok)
                commandDone();
        }
        if (ok && readFailure.isEmpty()) {
            for (auto &[key, answer] : read)
                m_answers.readBefore.insert_or_assign(key, std::move(answer));
            if (m_sent.guarded)
                commandDone();
        }
        if (ok && first) {
            // Its preparation, its description and the guard's word; the
            // server skips the rest after a refusal.
            if (!FirstRunAnswers(*first))
                first->error = ErrorOf(nullptr);
            ok = first->error.isEmpty() && !first->wrong;
            // Read whole where its columns' origins are still to be asked,
            // which waits for its end.
            singleRow = singleRow && ok && StreamsFirstRun(*first);
        }
        if (!ok) {
            // The server skipped the statement, which never ran: a read
            // that failed ahead of it is undone, and its failure, or the
            // command's, is the statement's. A first run found wrong goes
            // again (SendAgain).
            PipelineResults([](int, PGresult *r) { PQclear(r); });
            PQexitPipelineMode(m_conn);
            m_sent.pipelined = false;
            m_sent.done = true;
            if (!readFailure.isEmpty())
                FailStatement(readFailure);
            if (wrongRead < before.size() && Alive()) {
                // The reads before it stand, it and the rest go again with
                // the statement, its savepoint's undo ahead of them.
                for (auto &[key, answer] : read)
                    m_answers.readBefore.insert_or_assign(key, std::move(answer));
                m_transaction.undoAhead = true;
                try {
                    m_answers.beforeNext = ReadsAgain(before, wrongRead);
                } catch (const EDatabaseError &) {
                    if (std::exchange(m_transaction.undoAhead, false))
                        if (const QString undone = UndoStatement(); !undone.isEmpty())
                            throw EDatabaseError(undone);
                    throw;
                }
                m_answers.beforeNextAction = rtl::CurrentAction();
                Send(p, values, singleRow, first);
                return;
            }
            if (first && first->wrong)
                return;
            const QString failure = first && !first->error.isEmpty() ? first->error : heldBack;
            if (first && m_sent.guarded)
                FailStatement(failure);
            throw EDatabaseError(failure);
        }
        // In a pipeline the row-by-row mode is asked for the query at the
        // head of the queue: the statement's, now that the savepoint's
        // answer was read. Asked earlier it would go to the savepoint, and
        // the statement's rows would come whole.
        if (ok && singleRow)
            PQsetSingleRowMode(m_conn);
    }
}

bool PgConnection::SendFirstRun(const FirstRun &run)
{
    const bool typed = std::any_of(run.parsedAs.begin(), run.parsedAs.end(), [](Oid t) { return t != 0; });
    return PQsendPrepare(m_conn, run.name.constData(), run.sql.constData(), typed ? int(run.parsedAs.size()) : 0,
                         typed ? run.parsedAs.data() : nullptr)
           && PQsendDescribePrepared(m_conn, run.name.constData())
           && (run.guard.isEmpty() || PQsendQueryParams(m_conn, run.guard.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0));
}

bool PgConnection::FirstRunAnswers(FirstRun &run, bool skipped)
{
    Result answers[3];
    const int count = run.guard.isEmpty() ? 2 : 3;
    for (int k = 0; k < count; ++k) {
        answers[k].Reset(Receive());
        if (!answers[k].r)
            return false;
        while (PGresult *rest = Receive())
            PQclear(rest);
    }
    if (skipped)
        return true;
    if (PQresultStatus(answers[0].r) != PGRES_COMMAND_OK) {
        run.error = ErrorOf(answers[0].r, run.sql);
    } else if (PQresultStatus(answers[1].r) != PGRES_COMMAND_OK) {
        run.error = ErrorOf(answers[1].r, run.sql);
        m_prepared.GiveUp(run.name);
    } else {
        run.description.reset(answers[1].Release(), PQclear);
        run.wrong = count == 3 && PQresultStatus(answers[2].r) != PGRES_TUPLES_OK;
    }
    return true;
}

std::shared_ptr<const Prepared> PgConnection::SendAgain(const FirstRun &run, const QVariantList &values, bool singleRow)
{
    const std::shared_ptr<Prepared> p = MadeBy(run);
    // Inside the caller's transaction the guard's failure is undone under
    // the statement's savepoint, with whatever the server is asked next:
    // the statement's retyping, the catalogue's read, or its run again.
    const bool inside = run.guarded && Alive() && PQtransactionStatus(m_conn) == PQTRANS_INERROR;
    m_transaction.undoAhead = inside;
    std::shared_ptr<const Prepared> kept;
    QVariantList own;
    try {
        kept = KeepDescribed({p}).front();
        own = Fitted(values, kept->paramTypes.size());
        if (m_transaction.undoAhead)
            valuesOf(kept->paramTypes, own, SessionStateOf(QLatin1String(kNlsNumericCharacters)));
    } catch (const EDatabaseError &) {
        // Nothing went: undone alone, and the failure raised.
        if (std::exchange(m_transaction.undoAhead, false))
            if (const QString undo = UndoStatement(); !undo.isEmpty())
                throw EDatabaseError(undo);
        throw;
    }
    Send(*kept, own, singleRow);
    return kept;
}

PGresult *PgConnection::NextResult()
{
    if (m_sent.done)
        return nullptr;
    PGresult *r = Receive();
    if (!r) {
        EndStatement();
        return nullptr;
    }
    const ExecStatusType s = PQresultStatus(r);
    if (s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE)
        m_sent.failed = true;
    return r;
}

void PgConnection::EndStatement()
{
    m_sent.done = true;
    if (!m_sent.pipelined)
        return;
    m_sent.pipelined = false;
    // The release's answer (or its skipping after a failure), then the sync.
    PipelineResults([](int, PGresult *r) { PQclear(r); });
    PQexitPipelineMode(m_conn);
    // Its failure is being raised by its reader, who takes the undo's in
    // its place should the undo fail (TakeUndoFailure).
    if (m_sent.failed && m_sent.guarded)
        m_transaction.undoFailure = UndoStatement();
    for (const std::shared_ptr<Prepared> &p : std::exchange(m_sent.namedAfter, {}))
        try {
            p->origins = OriginsOf(p->description.get());
        } catch (const EDatabaseError &) {
            // Unnamed, its columns: the read it made is all it was for.
        }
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

void PgConnection::PipelineResults(const std::function<void(int command, PGresult *r)> &each)
{
    int command = 0;
    bool ended = false;   // a null ended the current command's answers
    for (;;) {
        PGresult *r = Receive();
        if (!r) {
            // Two nulls in a row: nothing more is queued (its sync never
            // went). None at all once the connection went.
            if (ended || !Alive())
                break;
            ended = true;
            ++command;
            continue;
        }
        ended = false;
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        each(command, r);
    }
}

std::vector<std::shared_ptr<PGresult>> PgConnection::PipelineAnswers(int commands)
{
    std::vector<std::shared_ptr<PGresult>> answers;
    int taken = -1;
    PipelineResults([&](int command, PGresult *r) {
        if (command != taken && int(answers.size()) < commands) {
            answers.emplace_back(r, PQclear);
            taken = command;
        } else {
            PQclear(r);
        }
    });
    return answers;
}

} // namespace db::pg

namespace db::pg {

namespace {

// A statement's answer sent ahead is found by its text and its values as
// they travelled.
QByteArray aheadKey(const Prepared &p, const Values &v)
{
    QByteArray key = p.name;
    for (size_t i = 0; i < v.pointers.size(); ++i) {
        key += v.pointers[i] ? '\1' : '\0';
        if (v.pointers[i])
            key += QByteArray::number(qsizetype(v.texts[i].size())) + ':' + v.texts[i];
    }
    return key;
}

} // namespace

std::vector<PgConnection::Planned> PgConnection::ReadsAgain(const std::vector<Planned> &reads, size_t wrong)
{
    std::vector<Planned> again(reads.begin() + qsizetype(wrong), reads.end());
    Planned &one = again.front();
    one.p = KeepDescribed({MadeBy(*one.run)}).front();
    one.values = valuesOf(one.p->paramTypes, Fitted(one.raw, one.p->paramTypes.size()),
                          SessionStateOf(QLatin1String(kNlsNumericCharacters)));
    one.key = aheadKey(*one.p, one.values);
    one.run.reset();
    // Those after it were skipped: prepared by the next round trip.
    for (Planned &later : again)
        if (later.run)
            *later.run = FirstRun{later.run->name, later.run->sql, later.run->sent, later.run->parsedAs, later.run->guard, {}, {}, false, false};
    return again;
}

std::vector<PgConnection::Planned> PgConnection::PlanAhead(const Ahead &statements, AheadOf with)
{
    const bool beforeWrite = with == AheadOf::Write;
    const bool inTransaction = m_transaction.begun && TransactionOpen();
    std::vector<Planned> planned;
    // After the COMMIT a first use runs as one outside a transaction does,
    // prepared in the COMMIT's round trip; nothing is sent to plan it, the
    // write held for that COMMIT least of all.
    if (with == AheadOf::Commit || (with == AheadOf::Batch && !inTransaction)) {
        if (with == AheadOf::Batch)
            Ready();
        QHash<QString, std::shared_ptr<Prepared>> made;
        for (const auto &[statement, value] : statements) {
            auto *s = dynamic_cast<PgStatement *>(statement);
            if (!s || !s->MayGoAhead() || m_prepared.Find(s->Sql()))
                continue;
            try {
                Planned one;
                one.raw = s->BindValues(value);
                std::shared_ptr<Prepared> &first = made[s->Sql()];
                one.parses = !first;
                if (!first) {
                    first = std::make_shared<Prepared>();
                    first->name = m_prepared.NewName();
                    first->sql = s->Sql().toUtf8();
                    first->paramTypes = StatementCache::KnownTypes(first->sql);
                }
                one.first = first;
                one.draws = DrawsOnlyFromSequences(s->Sql());
                std::vector<Oid> encodedAs = one.first->paramTypes;
                if (encodedAs.size() != size_t(one.raw.size()) || std::count(encodedAs.begin(), encodedAs.end(), Oid(0))) {
                    const bool unknown = encodedAs.size() != size_t(one.raw.size());
                    encodedAs = guessedTypes(one.raw, one.first->sql);
                    if (one.parses && unknown)
                        one.first->paramTypes = parsedTypes(encodedAs, one.first->sql);
                }
                one.values = valuesOf(encodedAs, one.raw, SessionStateOf(QLatin1String(kNlsNumericCharacters)));
                one.p = one.first;
                planned.push_back(std::move(one));
            } catch (const rtl::Exception &) {
            }
        }
    }
    // Before a write, one not prepared yet is prepared in the write's round
    // trip, as a first run (its failure then the write's, as any read's).
    std::vector<std::optional<Planned>> runs(statements.size());
    if (beforeWrite || (with == AheadOf::Batch && inTransaction)) {
        Ready();
        for (size_t i = 0; i < statements.size(); ++i) {
            auto *s = dynamic_cast<PgStatement *>(statements[i].first);
            if (!s || !(beforeWrite ? s->MayGoBefore() : s->MayGoAhead()) || m_prepared.Find(s->Sql()))
                continue;
            Planned one;
            one.raw = s->BindValues(statements[i].second);
            one.run = std::make_shared<FirstRun>();
            if (!PlanFirstRun(s->Sql(), one.raw, *one.run))
                continue;
            auto standIn = std::make_shared<Prepared>();
            standIn->name = one.run->name;
            standIn->sql = one.run->sql;
            one.p = standIn;
            one.values = one.run->sent;
            one.key = aheadKey(*standIn, one.values);
            runs[i] = std::move(one);
        }
    }
    auto planning = [&planned, &runs](const PgStatement *s) {
        const QByteArray sql = s->Sql().toUtf8();
        auto of = [&sql](const Planned &one) { return (one.first && one.first->sql == sql) || (one.run && one.run->sql == sql); };
        return std::any_of(planned.begin(), planned.end(), of)
               || std::any_of(runs.begin(), runs.end(), [&of](const std::optional<Planned> &one) { return one && of(*one); });
    };
    // Those not prepared yet are prepared together first, in one round
    // trip; one the server refuses fails at its own Execute.
    QStringList unprepared;
    for (const auto &one : statements)
        if (auto *s = dynamic_cast<PgStatement *>(one.first);
            s && (beforeWrite ? s->MayGoBefore() : s->MayGoAhead()) && !m_prepared.Find(s->Sql()) && !unprepared.contains(s->Sql())
            && !planning(s))
            unprepared << s->Sql();
    QStringList refused;
    if (unprepared.size() > 1) {
        try {
            QString failure;
            PrepareTogether(unprepared, failure, &refused);
        } catch (const rtl::Exception &) {
        }
    }
    for (size_t i = 0; i < statements.size(); ++i) {
        const auto &[statement, value] = statements[i];
        if (runs[i]) {
            planned.push_back(std::move(*runs[i]));
            runs[i].reset();
            continue;
        }
        auto *s = dynamic_cast<PgStatement *>(statement);
        if (!s || !(beforeWrite ? s->MayGoBefore() : s->MayGoAhead()) || refused.contains(s->Sql()) || planning(s))
            continue;
        // One whose values cannot travel fails at its own Execute.
        try {
            QVariantList values;
            Planned one;
            one.p = s->Planned(value, values);
            one.values = valuesOf(one.p->paramTypes, values, SessionStateOf(QLatin1String(kNlsNumericCharacters)));
            one.key = aheadKey(*one.p, one.values);
            planned.push_back(std::move(one));
        } catch (const rtl::Exception &) {
        }
    }
    return planned;
}

void PgConnection::SendAhead(const Ahead &statements)
{
    quint64 action = 0;
    // Answers an earlier batch of this action left untaken stand beside
    // this one's: nothing that may write went since, or they would be gone.
    const bool kept = rtl::KeepForAction(action);
    if (!kept || action != m_answers.aheadAction || !Alive())
        m_answers.ahead.clear();
    if (!kept)
        return;
    std::vector<Planned> planned = PlanAhead(statements, AheadOf::Batch);
    // Those whose answers already wait (sent with the commit, or by an
    // earlier batch of the action) go no more.
    m_answers.LeaveWaiting(planned);
    SendPlanned(planned, action, false);
}

void PgConnection::SendAfterCommit(const Ahead &statements)
{
    quint64 action = 0;
    if (!m_transaction.begun || !TransactionOpen() || m_transaction.deferredBegin || !rtl::KeepForAction(action))
        return;
    if (action != m_answers.afterCommitAction)
        m_answers.afterCommit.clear();
    m_answers.afterCommitAction = action;
    for (Planned &one : PlanAhead(statements, AheadOf::Commit))
        m_answers.afterCommit.push_back(std::move(one));
}

bool PgConnection::SendBeforeNext(const Ahead &statements)
{
    quint64 action = 0;
    ForgetBeforeNext();
    if (!m_transaction.begun || !TransactionOpen() || !rtl::KeepForAction(action) || !Alive())
        return false;
    std::vector<Planned> planned = PlanAhead(statements, AheadOf::Write);
    if (planned.size() != statements.size())
        return false;
    m_answers.beforeNext = std::move(planned);
    m_answers.beforeNextAction = action;
    // Read again after the statement, they would find what it wrote.
    for (const auto &one : statements)
        static_cast<PgStatement *>(one.first)->MustReadBefore();
    return true;
}

void PgConnection::SendPlanned(const std::vector<Planned> &planned, quint64 action, bool committing)
{
    // One alone goes too: read whole, it spares the read transaction a
    // cursor would open, and that transaction's end.
    if (planned.empty() && !committing)
        return;
    FinishReading();
    Ready();
    m_timedOut = false;
    SyncSession();
    if (g_statementHook && committing)
        g_statementHook("COMMIT", {});
    if (g_statementHook)
        for (const Planned &one : planned)
            g_statementHook(one.p->sql, hookValues(one.values));
    // Inside the caller's transaction each runs under a savepoint of its
    // own, so that a failure undoes only that one; the server skips the
    // rest of the batch then, and those run again when asked for. Outside
    // it, each is a transaction of its own: one failing leaves the others.
    const bool guarded = !committing && m_transaction.begun && TransactionOpen();
    // A write held for the commit goes ahead of it, under its savepoint,
    // behind the commands held back before it: should it fail, the server
    // skips the rest, the COMMIT with it.
    std::optional<CallerTransaction::Held> held;
    if (committing)
        held = std::exchange(m_transaction.held, std::nullopt);
    QByteArrayList ahead;
    // The statements that go ahead of a command: the held write's reads,
    // then the write, each under its savepoint.
    std::vector<std::pair<qsizetype, const Planned *>> statementAt;
    Planned write;
    qsizetype writeAt = -1;
    // Not prepared yet, the write is prepared and described ahead of its
    // run, which its guard allows only as its own types would run it.
    FirstRun *first = held && held->first ? &*held->first : nullptr;
    if (held && !held->p && !first)
        held.reset();   // it ran as written already
    if (held) {
        ahead = held->before;
        if (first) {
            auto standIn = std::make_shared<Prepared>();
            standIn->name = first->name;
            standIn->sql = first->sql;
            write.p = standIn;
            write.values = first->sent;
        } else {
            write.p = held->p;
            write.values = valuesOf(held->p->paramTypes, held->values, SessionStateOf(QLatin1String(kNlsNumericCharacters)));
        }
        for (const Planned &read : held->reads) {
            ahead << kStatementSavepoint;
            statementAt.emplace_back(ahead.size(), &read);
            ahead << kStatementRelease;
        }
        ahead << kStatementSavepoint;
        writeAt = ahead.size();
        statementAt.emplace_back(writeAt, &write);
        ahead << kStatementRelease;
    }
    const QByteArrayList later = m_transaction.deferred;
    ahead += later;
    if (committing)
        ahead << "COMMIT";
    DropDeferred();
    // The first query of a pipeline inherits the row-by-row reading of the
    // statement read so before it, and its rows would not come whole: an
    // empty command, which returns none, takes it.
    if (ahead.isEmpty() && !guarded)
        ahead << QByteArray();
    if (!PQenterPipelineMode(m_conn))
        Fail(nullptr);
    const int ending = QueueReadEnd();
    auto command = [this](const char *text) {
        return PQsendQueryParams(m_conn, text, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
    };
    auto statementBefore = [&statementAt](qsizetype i) -> const Planned * {
        for (const auto &[at, one] : statementAt)
            if (at == i)
                return one;
        return nullptr;
    };
    bool sent = true;
    for (qsizetype i = 0; i < ahead.size(); ++i) {
        if (const Planned *one = statementBefore(i)) {
            const Values &v = one->values;
            if (const FirstRun *run = i == writeAt ? first : one->run.get())
                sent = sent && SendFirstRun(*run);
            sent = sent && PQsendQueryPrepared(m_conn, one->p->name.constData(), int(v.pointers.size()), v.pointers.data(),
                                               v.lengths.data(), v.formats.data(), 0);
        }
        sent = sent && command(ahead[i].constData());
    }
    for (const Planned &one : planned) {
        const Values &v = one.values;
        const Prepared *first = one.first.get();
        sent = sent && (!guarded || command(kStatementSavepoint)) && (!one.run || SendFirstRun(*one.run))
               && (!first || !one.parses
                   || (PQsendPrepare(m_conn, first->name.constData(), first->sql.constData(), int(first->paramTypes.size()),
                                     first->paramTypes.data())
                       && PQsendDescribePrepared(m_conn, first->name.constData())))
               && (!first || one.draws || command("BEGIN TRANSACTION READ ONLY"))
               && PQsendQueryPrepared(m_conn, one.p->name.constData(), int(v.pointers.size()), v.pointers.data(),
                                      v.lengths.data(), v.formats.data(), 0)
               // Its end in a sync of its own: it ends the read-only
               // transaction whatever became of what ran in it.
               && (!first || one.draws || (PQpipelineSync(m_conn) && command("COMMIT")))
               && (guarded ? command(kStatementRelease) : PQpipelineSync(m_conn) != 0);
    }
    sent = sent && (!(guarded || planned.empty()) || PQpipelineSync(m_conn));
    m_transaction.commitSent = committing;
    ReadEndAnswers(ending);
    // The first answer of each command and the rest up to its end; false
    // when the connection went or nothing more came.
    auto answer = [this](Result &first) {
        first.Reset(Receive());
        if (!first.r)
            return false;
        while (PGresult *rest = Receive())
            PQclear(rest);
        return true;
    };
    auto synced = [this] {
        Result r(Receive());
        return r.r && PQresultStatus(r.r) == PGRES_PIPELINE_SYNC;
    };
    QString failure;   // of a command held back, which the caller's next statement would have met
    bool failed = false;
    Result r;
    bool committed = false;
    bool again = false;   // a first run ahead of the COMMIT did not run: the server skipped the rest
    size_t wrongRead = held ? held->reads.size() : 0;   // the read ahead of the write whose guess was wrong
    for (qsizetype i = 0; sent && i < ahead.size(); ++i) {
        if (const Planned *one = statementBefore(i)) {
            if (FirstRun *run = i == writeAt ? first : one->run.get()) {
                // Its preparation, description and guard; skipped all after
                // a failure before them. A read the server refused fails the
                // commit as its failure would; a write it would not count
                // runs again as written.
                const bool skipped = !failure.isEmpty() || again;
                if (!(sent = FirstRunAnswers(*run, skipped)))
                    break;
                if (skipped) {
                } else if (!run->error.isEmpty() && i != writeAt) {
                    failure = run->error;
                } else if (!run->error.isEmpty() || run->wrong) {
                    again = true;
                    if (i != writeAt)
                        wrongRead = size_t(one - held->reads.data());
                }
            }
            // The write's rows only when it changed other than one: refused;
            // a read's, the row it found unchanged.
            if ((sent = answer(r)) && failure.isEmpty() && !again
                && (PQresultStatus(r.r) == PGRES_FATAL_ERROR || PQresultStatus(r.r) == PGRES_BAD_RESPONSE))
                failure = i == writeAt ? HeldFailure(r.r, *held) : ErrorOf(r.r, one->p->sql);
            if (!sent)
                break;
        }
        sent = answer(r);
        if (sent && PQresultStatus(r.r) != PGRES_COMMAND_OK && PQresultStatus(r.r) != PGRES_EMPTY_QUERY && !TookTransactionId(r.r)
            && failure.isEmpty() && !again)
            failure = ErrorOf(r.r);
        committed = committing && sent && failure.isEmpty() && !again && i == ahead.size() - 1;
    }
    // A commit whose answer did not come failed, as a lost one does.
    if (committing && !committed && failure.isEmpty() && !(again && sent))
        failure = ErrorOf(nullptr);
    std::multimap<QByteArray, AheadAnswer> answers;
    struct FirstAnswer {
        const Planned *one;
        std::shared_ptr<PGresult> description;
        AheadAnswer answer;
    };
    std::vector<FirstAnswer> firsts;
    for (const Planned &one : planned) {
        if (!sent)
            break;
        if (guarded && (!(sent = answer(r)) || PQresultStatus(r.r) != PGRES_COMMAND_OK)) {
            // Skipped: a statement before it failed.
            if (sent && one.run && !(sent = FirstRunAnswers(*one.run, true)))
                break;
            if (sent && (!(sent = answer(r)) || !(sent = answer(r))))
                break;
            continue;
        }
        // Prepared in the batch, it runs only where its guess was right: a
        // wrong one, and those after it, run at their own Execute, as one
        // that failed does.
        if (one.run) {
            if (!(sent = FirstRunAnswers(*one.run)))
                break;
            failed = failed || !one.run->error.isEmpty() || one.run->wrong;
        }
        Result parse, description, begin;
        if (one.parses && !((sent = answer(parse)) && (sent = answer(description))))
            break;
        if (one.first && !one.draws && !(sent = answer(begin)))
            break;
        if (!(sent = answer(r)))
            break;
        const ExecStatusType s = PQresultStatus(r.r);
        AheadAnswer a;
        if (s == PGRES_TUPLES_OK)
            a.rows.reset(r.Release());
        else if (s != PGRES_PIPELINE_ABORTED) {
            a.error = ErrorOf(r.r, one.p->sql);
            failed = true;
        } else if (one.run && !one.run->error.isEmpty()) {
            a.error = one.run->error;   // refused: raised at its Execute, as prepared alone it would be
        }
        if (one.first) {
            Result commit;
            if (!one.draws && !(sent = synced() && answer(commit)))
                break;
            if (!one.parses || PQresultStatus(description.r) == PGRES_COMMAND_OK)
                firsts.push_back({&one, one.parses ? std::shared_ptr<PGresult>(description.Release(), PQclear) : nullptr, std::move(a)});
            else if (PQresultStatus(parse.r) == PGRES_COMMAND_OK)
                m_prepared.GiveUp(one.first->name);
        } else if (s != PGRES_PIPELINE_ABORTED || !a.error.isEmpty()) {
            answers.emplace(one.key, std::move(a));
        }
        sent = guarded ? answer(r) : synced();
    }
    if (sent && (guarded || planned.empty()))
        sent = synced();
    PQexitPipelineMode(m_conn);

    if (held && Alive())
        for (const Planned &read : held->reads)
            if (read.run && read.run->description && !read.run->wrong)
                try {
                    KeepFirstRun(*read.run);
                } catch (const EDatabaseError &) {
                    // Prepared again by its next use.
                }
    if (again && sent && Alive()) {
        // The held write did not run, nor anything after it: undone, it
        // goes again, prepared now (or as written, counted here), and the
        // rest with it; what went before it stands.
        held->before.clear();
        if (wrongRead < held->reads.size()) {
            // From that read on, after its savepoint's undo.
            m_transaction.undoAhead = true;
            try {
                held->reads = ReadsAgain(held->reads, wrongRead);
            } catch (const EDatabaseError &) {
                m_answers.ahead.clear();
                if (std::exchange(m_transaction.undoAhead, false))
                    if (const QString undone = UndoStatement(); !undone.isEmpty())
                        throw EDatabaseError(undone);
                throw;
            }
            if (std::exchange(m_transaction.undoAhead, false))
                held->before = {"ROLLBACK TO SAVEPOINT oracle_statement", kStatementRelease};
        } else {
            held->reads.clear();
            if (const QString again = HeldAgain(*held, true); !again.isEmpty()) {
                m_answers.ahead.clear();
                throw EDatabaseError(again);
            }
        }
        m_transaction.deferred = later;
        if (held->p || held->first)
            m_transaction.held = std::move(held);
        SendPlanned(planned, action, committing);
        return;
    }
    if (held && first && first->description && !first->wrong)
        try {
            KeepFirstRun(*first);
        } catch (const EDatabaseError &) {
            // Prepared again by its next use.
        }
    // The others of the same text are taken as the first of them was.
    QSet<const Prepared *> kept;
    for (FirstAnswer &f : firsts)
        if (f.one->parses && KeepFirstAnswer(*f.one, f.description, std::move(f.answer), answers))
            kept.insert(f.one->first.get());
    for (FirstAnswer &f : firsts)
        if (!f.one->parses && kept.contains(f.one->first.get()) && (f.answer.error.isEmpty() || f.one->draws)
            && SameValuesAs(*f.one->first, f.one->raw, f.one->values))
            answers.emplace(aheadKey(*f.one->first, f.one->values), std::move(f.answer));
    if (committing && !failure.isEmpty()) {
        m_answers.ahead.clear();
        throw EDatabaseError(failure);
    }
    if (!Alive())
        return;   // the next statement finds the connection lost, and what that costs its transaction
    if (failed && guarded) {
        // A read that failed waits for its Execute to be raised; the undo's
        // failure spoils every one after it, and is raised now.
        if (const QString undo = UndoStatement(); !undo.isEmpty()) {
            m_answers.ahead.clear();
            throw EDatabaseError(undo);
        }
    }
    // Those prepared in the batch as the server had them are kept; the
    // answer of one not kept is no answer.
    for (const Planned &one : planned) {
        if (!one.run || !one.run->description)
            continue;
        if (one.run->wrong) {
            m_prepared.GiveUp(one.run->name);
            continue;
        }
        try {
            KeepFirstRun(*one.run);
        } catch (const EDatabaseError &) {
            answers.erase(one.key);
        }
    }
    if (!failure.isEmpty()) {
        m_answers.ahead.clear();
        throw EDatabaseError(failure);
    }
    if (!sent) {
        m_answers.ahead.clear();
        return;
    }
    for (auto &[key, answer] : answers)
        m_answers.ahead.emplace(key, std::move(answer));
    m_answers.aheadAction = action;
}

bool PgConnection::SameValuesAs(const Prepared &p, const QVariantList &raw, const Values &sent)
{
    try {
        return sameValues(valuesOf(p.paramTypes, raw, SessionStateOf(QLatin1String(kNlsNumericCharacters))), sent);
    } catch (const EDatabaseError &) {
        return false;
    }
}

bool PgConnection::KeepFirstAnswer(const Planned &one, const std::shared_ptr<PGresult> &description, AheadAnswer answer,
                                   std::multimap<QByteArray, AheadAnswer> &answers)
{
    Prepared &p = *one.first;
    const std::vector<Oid> declared = p.paramTypes;
    p.paramTypes.clear();
    for (int i = 0; i < PQnparams(description.get()); ++i)
        p.paramTypes.push_back(PQparamtype(description.get(), i));
    p.description = description;
    // Typed as the server types it, and its values as they would have
    // travelled: its own answer. One the server typed as integers is given
    // up, and prepared again as numbers at its own Execute. A failure of
    // the read-only transaction (a statement that writes) is no answer; a
    // draw's, which ran outside one, is its own.
    bool right = p.paramTypes == asNumbers(p.paramTypes) && p.paramTypes.size() == size_t(one.raw.size())
                 && std::equal(declared.begin(), declared.end(), p.paramTypes.begin(),
                               [](Oid guess, Oid own) { return guess == 0 || guess == own; });
    if (!right) {
        m_prepared.GiveUp(p.name);
        return false;
    }
    try {
        p.origins = OriginsOf(p.description.get());
    } catch (const EDatabaseError &) {
        m_prepared.GiveUp(p.name);
        return false;
    }
    m_prepared.Keep(QString::fromUtf8(p.sql), one.first);
    StatementCache::LearnTypes(p.sql, p.paramTypes);
    if ((answer.error.isEmpty() || one.draws) && SameValuesAs(p, one.raw, one.values))
        answers.emplace(aheadKey(p, one.values), std::move(answer));
    return true;
}

bool PgConnection::TakeAhead(const Prepared &p, const QVariantList &values, Result &rows)
{
    return m_answers.Take(aheadKey(p, valuesOf(p.paramTypes, values, SessionStateOf(QLatin1String(kNlsNumericCharacters)))),
                          Alive(), rows);
}

void PgConnection::AheadAnswers::LeaveWaiting(std::vector<Planned> &planned) const
{
    std::map<QByteArray, int> waiting;
    for (const auto &[key, answer] : ahead)
        ++waiting[key];
    std::erase_if(planned, [&waiting](const Planned &one) {
        auto it = waiting.find(one.key);
        return it != waiting.end() && it->second-- > 0;
    });
}

bool PgConnection::AheadAnswers::Take(const QByteArray &key, bool alive, Result &rows)
{
    auto take = [&key, &rows](auto &answers) {
        auto it = answers.find(key);
        if (it == answers.end())
            return false;
        Answer a = std::move(it->second);
        answers.erase(it);
        if (!a.error.isEmpty())
            throw EDatabaseError(a.error);
        rows.Reset(a.rows.release());
        return true;
    };
    if (!readBefore.empty() && rtl::CurrentAction() == beforeNextAction && alive && take(readBefore))
        return true;
    if (ahead.empty())
        return false;
    // What may have written since (any statement but a query read through
    // a cursor, any command) clears them; a change of the session's state
    // or the action's end, as a lost connection, make a fresh reading the
    // only right one.
    if (rtl::CurrentAction() != aheadAction || !alive) {
        ahead.clear();
        return false;
    }
    return take(ahead);
}

} // namespace db::pg
