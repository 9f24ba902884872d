// What travels together in one round trip: a statement with the commands
// held back for it (the read transaction's end, BEGIN, savepoints), and
// the reading of their answers up to the pipeline's sync. The reading ends
// when the connection goes, or when nothing more can come.
#include "platform/db/server/PgServerConnection.h"
#include "platform/db/server/PgStatement.h"

namespace db::pg {

void PgConnection::Send(const Prepared &p, const QVariantList &values, bool singleRow)
{
    BeforeSchemaChange(p.sql);
    FinishReading();
    m_timedOut = false;
    SyncSession();
    const int n = int(p.paramTypes.size());
    const Values v = valuesOf(p.paramTypes, values, SessionStateOf(QLatin1String(kNlsNumericCharacters)));
    if (g_statementHook) {
        std::vector<std::optional<QByteArray>> sent;
        for (int i = 0; i < n; ++i)
            sent.push_back(v.pointers[size_t(i)] ? std::optional<QByteArray>(v.texts[size_t(i)]) : std::nullopt);
        g_statementHook(p.sql, sent);
    }
    m_statementSql = p.sql;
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
        if (!PQenterPipelineMode(m_conn)) {
            m_pipelined = false;
            Fail(nullptr);
        }
        m_statementDone = false;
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
    m_statementDone = false;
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
            PGresult *r = Receive();
            ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (ok)
                PQclear(Receive());
        }
        // In a pipeline the row-by-row mode is asked for the query at the
        // head of the queue: the statement's, now that the savepoint's
        // answer was read. Asked earlier it would go to the savepoint, and
        // the statement's rows would come whole.
        if (ok && singleRow)
            PQsetSingleRowMode(m_conn);
    }
}

PGresult *PgConnection::NextResult()
{
    if (m_statementDone)
        return nullptr;
    PGresult *r = Receive();
    if (!r) {
        EndStatement();
        return nullptr;
    }
    const ExecStatusType s = PQresultStatus(r);
    if (s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE)
        m_statementFailed = true;
    return r;
}

void PgConnection::EndStatement()
{
    m_statementDone = true;
    if (!m_pipelined)
        return;
    m_pipelined = false;
    // The release's answer (or its skipping after a failure), then the sync.
    PipelineResults([](int, PGresult *r) { PQclear(r); });
    PQexitPipelineMode(m_conn);
    if (m_statementFailed && m_guarded && Alive()) {
        ++g_roundTrips;
        PQclear(Exec("ROLLBACK TO SAVEPOINT oracle_statement; RELEASE SAVEPOINT oracle_statement"));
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
