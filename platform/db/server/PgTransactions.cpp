// The caller's transaction on the server. BEGIN and savepoints wait to
// travel with the next statement; a transaction whose session was lost
// after it sent something is failed whole, never carried on silently in
// a new session: only its Rollback ends it.
#include "platform/db/server/PgServerConnection.h"
#include "platform/db/server/PgStatement.h"
#include "platform/db/server/PgErrors.h"
#include "platform/rtl/ActionValue.h"

#include <QRegularExpression>
#include <QThread>
#include <cstring>


namespace db::pg {

namespace {
constexpr char kTransactionIdColumn[] = "tolva_transaction_id";
constexpr char kTransactionIdQuery[] = "SELECT pg_current_xact_id()::text AS tolva_transaction_id";
// How long a transaction still in progress on the server is waited for,
// once its session's COMMIT went unanswered: its server process ends it as
// soon as it finds the session gone.
constexpr int kSettleAttempts = 30;
constexpr unsigned long kSettlePause = 100;   // milliseconds
// What the server says of a held write that did not change one row: this,
// then the count.
constexpr char kRowsRefused[] = "tolva-rows:";
} // namespace

bool PgConnection::InTransaction() const
{
    if (m_transaction.deferredBegin)
        return true;
    if (m_read.open)
        return false;   // the connection's own, not the caller's
    switch (PQtransactionStatus(m_conn)) {
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR:
        return true;
    case PQTRANS_ACTIVE:   // a result still arriving: as it was begun
    // A connection lost inside a transaction: the server has undone it,
    // but it is the caller's to end.
    case PQTRANS_UNKNOWN:
        return m_transaction.begun;
    default:
        return false;
    }
}

void PgConnection::Begin()
{
    ExecuteNative(QStringLiteral("BEGIN"));
    m_transaction.begun = true;
}

void PgConnection::Commit()
{
    // A write held under a session state that has changed since runs
    // under that state, alone, as it would have.
    if (m_transaction.held && m_transaction.held->state != SessionState())
        SendHeld();
    if (!m_transaction.heldFailure.isEmpty())
        throw EDatabaseError(m_transaction.heldFailure);
    // A transaction that sent nothing has nothing to commit.
    if (m_transaction.deferredBegin) {
        m_transaction.begun = false;
        DropDeferred();
        TransactionEnded(true);
        return;
    }
    // Reads asked for after the commit travel with it, within the action
    // that asked.
    std::vector<Planned> after = std::exchange(m_answers.afterCommit, {});
    if (m_answers.afterCommitAction != rtl::CurrentAction())
        after.clear();
    // Still the caller's while COMMIT goes: a session found lost fails it
    // rather than committing nothing in a new one.
    m_transaction.committing = true;
    m_transaction.commitSent = false;
    try {
        if ((after.empty() && !m_transaction.held) || !Alive()) {
            ExecuteNative(QStringLiteral("COMMIT"));
        } else {
            m_answers.ahead.clear();
            SendPlanned(after, m_answers.afterCommitAction, true);
        }
    } catch (const EDatabaseError &) {
        m_transaction.committing = false;
        // The COMMIT went and the session went before its answer came (or
        // was given up waiting for it): the server may have committed it.
        // Only the server can tell, and a clerk told "not saved" of a saved
        // title saves a second one. An answer, even a cancel's, is the
        // server's word.
        if (std::exchange(m_transaction.commitSent, false) && !Alive()) {
            m_transaction.begun = false;
            DropDeferred();
            const CommitFate fate = SettleCommit();
            TransactionEnded(fate == CommitFate::Committed);
            if (fate == CommitFate::Committed)
                return;
            throw EDatabaseError(fate == CommitFate::Aborted ? lostText(nullptr) : inDoubtText());
        }
        // Lost with the session, the transaction is still the caller's to
        // end, as one whose commit failed on the file: its Rollback tells
        // the datasets that their changes were not written.
        m_transaction.begun = !Alive();
        TransactionEnded(false);
        throw;
    } catch (...) {
        m_transaction.committing = m_transaction.commitSent = false;
        m_transaction.begun = !Alive();
        TransactionEnded(false);
        throw;
    }
    m_transaction.committing = m_transaction.commitSent = false;
    m_transaction.begun = false;
    TransactionEnded(true);
}

PgConnection::CommitFate PgConnection::SettleCommit()
{
    const QByteArray id = std::exchange(m_transaction.id, QByteArray());
    if (id.isEmpty())
        return CommitFate::Unknown;
    // An id the server never handed out (one that came back from a crash
    // without it, a standby promoted before it got there) has nothing of
    // the transaction: it was not committed there. One still in progress
    // (its server process has not yet seen the session go) ends soon.
    const QString status = QStringLiteral(
        "SELECT CASE WHEN $1::xid8 < pg_snapshot_xmax(pg_current_snapshot()) THEN pg_xact_status($1::xid8) ELSE 'aborted' END");
    for (int attempt = 0; attempt < kSettleAttempts; ++attempt) {
        QString answer;
        try {
            // The session lost is made again here, once.
            answer = RowsOf(status, {QString::fromLatin1(id)}, 1).value(0).value(0).toString();
        } catch (const EDatabaseError &) {
            return CommitFate::Unknown;
        }
        if (answer == QLatin1String("committed"))
            return CommitFate::Committed;
        if (answer == QLatin1String("aborted"))
            return CommitFate::Aborted;
        if (answer != QLatin1String("in progress"))
            return CommitFate::Unknown;   // too old to be known
        QThread::msleep(kSettlePause);
    }
    return CommitFate::Unknown;
}

void PgConnection::Rollback()
{
    m_transaction.begun = false;
    m_transaction.undoFailure.clear();
    m_transaction.held.reset();
    m_transaction.holdNext.clear();
    m_transaction.heldFailure.clear();
    if (m_transaction.deferredBegin) {
        DropDeferred();
        TransactionEnded(false);
        return;
    }
    DropDeferred();
    if (!Alive()) {
        // The server undid the transaction when the session went; the next
        // statement makes a new one.
        Lost();
        return;
    }
    // A cursor declared in the transaction goes with it: its reader
    // takes the rows it still wants first.
    if (PQtransactionStatus(m_conn) == PQTRANS_INTRANS)
        InterruptCursors(true);
    // What the transaction set on the server is undone with it; the
    // session state kept here is not (package variables are not
    // transactional), so all of it goes again, with the statement after
    // the rollback rather than ahead of it.
    struct Resend {
        QHash<QString, QString> &sent;
        ~Resend() { sent.clear(); }
    } resend{m_setup.sent};
    if (InTransaction()) {
        try {
            ExecuteNative(QStringLiteral("ROLLBACK"));
        } catch (const EDatabaseError &) {
            // Lost on the way: the server undid it all the same.
            if (Alive())
                throw;
        }
    }
    TransactionEnded(false);
}

// A transaction command that may wait for the next statement: BEGIN outside
// a transaction, a savepoint or its release inside one. Whatever fails
// there fails with that statement, inside the same transaction.
bool PgConnection::TookTransactionId(const PGresult *r)
{
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQnfields(r) != 1 || PQntuples(r) != 1
        || std::strcmp(PQfname(r, 0), kTransactionIdColumn) != 0)
        return false;
    m_transaction.id = PQgetvalue(r, 0, 0);
    return true;
}

bool PgConnection::Defer(const QByteArray &command)
{
    const StatementKind kind = ClassifyStatement(QString::fromUtf8(command));
    const bool begin = kind == StatementKind::Begin;
    // A BEGIN may wait for a session that is still to be made again.
    if (!Alive() && !(begin && !m_transaction.begun))
        return false;
    // The read transaction is ended ahead of what follows: for the
    // caller's commands it is as if none were open.
    const PGTransactionStatusType status = !Alive() || m_read.open ? PQTRANS_IDLE : PQtransactionStatus(m_conn);
    if (begin) {
        if (status != PQTRANS_IDLE || m_transaction.deferredBegin)
            return false;
        m_transaction.deferredBegin = true;
        m_transaction.id.clear();
        // The transaction's id travels with its BEGIN, in the round trip
        // of its first statement.
        m_transaction.deferred << command << kTransactionIdQuery;
        return true;
    } else if (kind != StatementKind::Savepoint || !(m_transaction.deferredBegin || status == PQTRANS_INTRANS)) {
        return false;
    }
    m_transaction.deferred << command;
    return true;
}

QString PgConnection::UndoStatement()
{
    // A session that went took the transaction with it: the failure
    // already says so.
    if (!Alive())
        return {};
    Result r(Exec(QByteArrayLiteral("ROLLBACK TO SAVEPOINT oracle_statement; ") + kStatementRelease));
    return r.r && PQresultStatus(r.r) == PGRES_COMMAND_OK ? QString() : ErrorOf(r.r);
}

void PgConnection::FailStatement(const QString &failure)
{
    const QString undo = UndoStatement();
    throw EDatabaseError(undo.isEmpty() ? failure : undo);
}

bool PgConnection::HoldNextWrite(const QString &countFailure)
{
    m_transaction.holdNext = countFailure;
    return !countFailure.isEmpty() && MayHold();
}

bool PgConnection::MayHold() const
{
    return m_transaction.begun && Alive() && !m_transaction.deferredBegin && !m_read.open && !m_transaction.held
           && m_transaction.heldFailure.isEmpty() && PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
}

QString PgConnection::CountedWrite(const QString &sql)
{
    // The server counts what a plain write changed as it returns it; one
    // that returns rows already, or is more than one statement, runs as
    // written.
    static const QRegularExpression plainWrite(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)\\s"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression returns(QStringLiteral("\\bRETURNING\\b|;"), QRegularExpression::CaseInsensitiveOption);
    if (!plainWrite.match(sql).hasMatch() || returns.match(sql).hasMatch())
        return {};
    return QStringLiteral("WITH tolva_written AS (%1 RETURNING 1) SELECT oracompat.refuse('%2' || count(*), 0) "
                          "FROM tolva_written HAVING count(*) <> 1")
        .arg(sql, QLatin1String(kRowsRefused));
}

bool PgConnection::HoldWrite(const QString &sql, const QVariantList &values)
{
    const QString countFailure = std::exchange(m_transaction.holdNext, QString());
    const QString counted = CountedWrite(sql);
    if (countFailure.isEmpty() || !MayHold() || counted.isEmpty())
        return false;
    CallerTransaction::Held held;
    FirstRun first;
    if (PlanFirstRun(counted, values, first)) {
        held.first = std::move(first);
    } else {
        try {
            held.p = PrepareOnServer(counted);
        } catch (const EDatabaseError &) {
            // Refused so (a table whose rules rewrite it): it runs as written,
            // its refusal undone.
            if (!MayHold())
                throw;
            return false;
        }
        held.values = Fitted(values, held.p->paramTypes.size());
    }
    held.raw = values;
    held.sql = sql.toUtf8();
    held.countFailure = countFailure;
    held.state = SessionState();
    // It may write: what was read ahead may no longer be what it reads.
    m_answers.ahead.clear();
    SyncSession();
    if (g_statementHook)
        g_statementHook(held.first ? held.first->sql : held.p->sql,
                        hookValues(held.first ? held.first->sent
                                              : valuesOf(held.p->paramTypes, held.values,
                                                         SessionStateOf(QLatin1String(kNlsNumericCharacters)))));
    held.before = std::exchange(m_transaction.deferred, {});
    // The reads that were to go ahead of it go ahead of it still.
    held.reads = std::exchange(m_answers.beforeNext, {});
    if (m_answers.beforeNextAction != rtl::CurrentAction())
        held.reads.clear();
    m_transaction.held = std::move(held);
    return true;
}

void PgConnection::SendHeld()
{
    CallerTransaction::Held held = std::move(*m_transaction.held);
    m_transaction.held.reset();
    // Gone with the session: whoever sends next hears so.
    if (!Alive())
        return;
    // Sent as the statement it is, with the commands held back before it;
    // those held back since go with what follows.
    const QByteArrayList later = std::exchange(m_transaction.deferred, held.before);
    std::vector<Planned> before = std::exchange(m_answers.beforeNext, std::move(held.reads));
    const quint64 beforeAction = std::exchange(m_answers.beforeNextAction, rtl::CurrentAction());
    QString failure;
    try {
        if (held.first) {
            Send(Prepared{}, {}, false, &*held.first);
            if (held.first->wrong)
                SendAgain(*held.first, held.raw, false);
        } else {
            Send(*held.p, held.values, false);
        }
        while (PGresult *r = NextResult()) {
            const ExecStatusType s = PQresultStatus(r);
            if (failure.isEmpty() && (s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE))
                failure = HeldFailure(r, held);
            PQclear(r);
        }
        if (held.first && !held.first->wrong)
            KeepFirstRun(*held.first);
    } catch (const EDatabaseError &e) {
        failure = e.Message();
        // Not counted by the server: run as written, its refusal undone.
        if (held.first && !held.first->error.isEmpty() && !held.first->description && MayHold()) {
            failure = HeldAgain(held, false);
        }
    }
    m_transaction.deferred = later;
    m_answers.beforeNext = std::move(before);
    m_answers.beforeNextAction = beforeAction;
    if (failure.isEmpty())
        return;
    m_transaction.heldFailure = StatementFailure(failure);
    throw EDatabaseError(m_transaction.heldFailure);
}

QString PgConnection::HeldAgain(CallerTransaction::Held &held, bool undo)
{
    const FirstRun run = *std::exchange(held.first, std::nullopt);
    // The savepoint's undo goes with whatever the server is asked next.
    m_transaction.undoAhead = undo;
    try {
        if (run.wrong) {
            held.p = KeepDescribed({MadeBy(run)}).front();
            held.values = Fitted(held.raw, held.p->paramTypes.size());
            if (std::exchange(m_transaction.undoAhead, false))
                held.before = {"ROLLBACK TO SAVEPOINT oracle_statement", kStatementRelease};
            return {};
        }
        held.p = nullptr;
        Result r(RunWhole(QString::fromUtf8(held.sql), held.raw));
        const int rows = std::atoi(PQcmdTuples(r.r));
        return rows == 1 ? QString() : held.countFailure.arg(rows);
    } catch (const EDatabaseError &e) {
        if (std::exchange(m_transaction.undoAhead, false))
            if (const QString failure = UndoStatement(); !failure.isEmpty())
                return failure;
        return e.Message();
    }
}

QString PgConnection::HeldFailure(const PGresult *r, const CallerTransaction::Held &held)
{
    const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const QByteArray said = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    if (state && std::strcmp(state, "P0001") == 0 && said.startsWith(kRowsRefused))
        return held.countFailure.arg(QString::fromLatin1(said.mid(qsizetype(std::strlen(kRowsRefused)))));
    return ErrorOf(r, held.sql);
}

void PgConnection::TransactionEnded(bool committed)
{
    m_transaction.held.reset();
    m_transaction.holdNext.clear();
    m_transaction.heldFailure.clear();
    m_answers.afterCommit.clear();
    ForgetBeforeNext();
    if (!committed) {
        CursorsLost(true);
        return;
    }
    for (Cursor &c : m_read.cursors)
        c.inTransaction = false;
}

} // namespace db::pg
