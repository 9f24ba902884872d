// The caller's transaction on the server. BEGIN and savepoints wait to
// travel with the next statement; a transaction whose session was lost
// after it sent something is failed whole, never carried on silently in
// a new session: only its Rollback ends it.
#include "platform/db/server/PgServerConnection.h"
#include "platform/db/server/PgStatement.h"
#include "platform/rtl/ActionValue.h"


namespace db::pg {

bool PgConnection::InTransaction() const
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
    // but it is the caller's to end.
    case PQTRANS_UNKNOWN:
        return m_begun;
    default:
        return false;
    }
}

void PgConnection::Begin()
{
    ExecuteNative(QStringLiteral("BEGIN"));
    m_begun = true;
}

void PgConnection::Commit()
{
    // A transaction that sent nothing has nothing to commit.
    if (m_deferredBegin) {
        m_begun = false;
        DropDeferred();
        TransactionEnded(true);
        return;
    }
    // Reads asked for after the commit travel with it, within the action
    // that asked.
    std::vector<Planned> after = std::exchange(m_afterCommit, {});
    if (m_afterCommitAction != rtl::CurrentAction())
        after.clear();
    // Still the caller's while COMMIT goes: a session found lost fails it
    // rather than committing nothing in a new one.
    try {
        if (after.empty() || !Alive()) {
            ExecuteNative(QStringLiteral("COMMIT"));
        } else {
            m_ahead.clear();
            SendPlanned(after, m_afterCommitAction, true);
        }
    } catch (...) {
        // Lost with the session, the transaction is still the caller's to
        // end, as one whose commit failed on the file: its Rollback tells
        // the datasets that their changes were not written.
        m_begun = !Alive();
        TransactionEnded(false);
        throw;
    }
    m_begun = false;
    TransactionEnded(true);
}

void PgConnection::Rollback()
{
    m_begun = false;
    if (m_deferredBegin) {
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
    } resend{m_sentSession};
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
bool PgConnection::Defer(const QByteArray &command)
{
    const StatementKind kind = ClassifyStatement(QString::fromUtf8(command));
    const bool begin = kind == StatementKind::Begin;
    // A BEGIN may wait for a session that is still to be made again.
    if (!Alive() && !(begin && !m_begun))
        return false;
    // The read transaction is ended ahead of what follows: for the
    // caller's commands it is as if none were open.
    const PGTransactionStatusType status = !Alive() || m_readOpen ? PQTRANS_IDLE : PQtransactionStatus(m_conn);
    if (begin) {
        if (status != PQTRANS_IDLE || m_deferredBegin)
            return false;
        m_deferredBegin = true;
    } else if (kind != StatementKind::Savepoint || !(m_deferredBegin || status == PQTRANS_INTRANS)) {
        return false;
    }
    m_deferred << command;
    return true;
}

void PgConnection::TransactionEnded(bool committed)
{
    m_afterCommit.clear();
    ForgetBeforeNext();
    if (!committed) {
        CursorsLost(true);
        return;
    }
    for (Cursor &c : m_cursors)
        c.inTransaction = false;
}

} // namespace db::pg
