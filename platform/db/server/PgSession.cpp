// The session on the server: made, checked before each statement, made
// again after it was lost, and given the session state each time. Every
// wait for the server's answer ends: past the answer time-out the
// statement is cancelled, and a server that does not answer the cancel
// either loses the session.
#include "platform/db/server/PgErrors.h"
#include "platform/db/server/PgServerConnection.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/Routines.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace db {

namespace {
int answerTimeoutFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("MODULE_DB_ANSWER_TIMEOUT", &ok);
    return ok && ms >= 0 ? ms : 60000;
}
std::atomic<int> g_answerTimeout{answerTimeoutFromEnvironment()};
constexpr int kServerMajor = 15;
} // namespace

void SetServerAnswerTimeout(int milliseconds) { g_answerTimeout = milliseconds; }
int ServerAnswerTimeout() { return g_answerTimeout; }

namespace pg {

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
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
    c->m_answerTimeout = ServerAnswerTimeout();
    // Ahead of the parameters, so that they may say otherwise: a network
    // server that stops answering, or a network that drops, is noticed
    // within the answer time-out rather than the system's two hours.
    const int seconds = c->m_answerTimeout > 0 ? std::max(2, (c->m_answerTimeout + 999) / 1000) : 0;
    c->m_setup.keywords = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
                     "tcp_user_timeout", "dbname", "fallback_application_name", "client_encoding"};
    c->m_setup.values = {QByteArray::number(seconds), "1", QByteArray::number(std::max(1, seconds / 3)),
                   QByteArray::number(std::max(1, seconds / 9)), "3", QByteArray::number(c->m_answerTimeout), info, "cambio",
                   "UTF8"};
    if (!c->Reach()) {
        if (!c->m_conn)
            throw EDatabaseError(QStringLiteral("ORA-12154: Não foi possível conectar ao banco de dados: sem memória."));
        std::vector<const char *> k, v;
        for (size_t i = 0; i < c->m_setup.keywords.size(); ++i) {
            k.push_back(c->m_setup.keywords[i].constData());
            v.push_back(c->m_setup.values[i].constData());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
        throw EDatabaseError(connectionProblem(c->m_conn, c->m_location, k.data(), v.data()));
    }
    const int major = PQserverVersion(c->m_conn) / 10000;
    if (major != kServerMajor)
        throw EDatabaseError(QStringLiteral("ORA-12154: Não foi possível conectar ao banco de dados %1: o servidor é "
                                            "PostgreSQL %2 e o módulo requer a versão %3.")
                                 .arg(c->m_location).arg(major).arg(kServerMajor));
    c->AfterConnect();
    return c;
}

bool PgConnection::Reach()
{
    if (m_conn)
        PQfinish(m_conn);
    std::vector<const char *> k, v;
    for (size_t i = 0; i < m_setup.keywords.size(); ++i) {
        k.push_back(m_setup.keywords[i].constData());
        // dbname holds the parameters (expanded), the rest plain values.
        v.push_back(m_setup.values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    m_conn = nullptr;   // should the clerk give the attempt up
    m_conn = m_wait.Connect(k.data(), v.data());
    m_abandoned.clear();
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return false;
    // The server's notices ("... does not exist, skipping") are no news
    // for the user; those of the package state are for the connection.
    PQsetNoticeReceiver(m_conn, &PgConnection::Notice, this);
    return true;
}

void PgConnection::AfterConnect()
{
    // A new server session knows none of the prepared statements, nor
    // anything else the last one held.
    m_prepared.Forget();
    SessionMade();
    m_answers.afterCommit.clear();
    ForgetBeforeNext();
    DropDeferred();
    m_read.open = false;
    m_read.cursor.clear();
    m_setup.sent.clear();
    m_setup.sent.insert(QStringLiteral("server_clock"), QString());
    // Oracle's functions ahead of the catalogue's; the lock wait as the
    // busy time-out; Oracle's DATE has no time zone, and a date written as
    // text ('15/03/2024') reads the day first, as the session's format does;
    // the package state's notices reach the connection. USER and UID are
    // the connection's user, as on the embedded side (the host opens a
    // server connection as the user the server let in): they go with the
    // rest of the session state.
    // The reading session's read-only transaction lasts as long as a list
    // on the screen has rows to give, a clerk's lunch included; it holds no
    // row, so the time-out a DBA sets for sessions idle in a transaction
    // (which keep rows others wait for) is not for it. The writing session
    // keeps it: its transactions are a save's statements, never a pause.
    // Settings travel as commands rather than start-up options, which a
    // pooler answering the start-up itself would never pass on.
    QByteArrayList settings;
    const QString text = QStringLiteral("SET search_path = %1; SET lock_timeout = %2; SET datestyle = 'ISO, DMY'; "
                                        "SET intervalstyle = 'postgres'; SET client_min_messages = notice; %3%4")
                             .arg(PostgresSearchPath())
                             .arg(BusyTimeout())
                             .arg(PostgresPlannerSettings(),
                                  Reading() ? QStringLiteral("; SET idle_in_transaction_session_timeout = 0") : QString());
    for (const QString &command : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!command.trimmed().isEmpty())
            settings << command.trimmed().toUtf8();
    // What the program learns of the catalogue, once, travels with them,
    // the first statement's columns then named without a round trip of
    // their own; a read that fails leaves it to the first statement.
    const QByteArray schemas = ModuleSchemas();
    const bool catalogue = !Clerk().m_catalogue.whole && schemas != "{}";
    if (g_statementHook)
        g_statementHook(text.toUtf8(), {});
    m_setup.held.clear();
    m_setup.firstStart = false;
    // The reading session is made for a list, whose commands need no
    // answer of these: they go with them (SetupCommands), the clerk's state
    // too, as it then is.
    if (Reading() && !catalogue) {
        m_setup.held = settings;
        m_setup.heldText = text.toUtf8();
        return;
    }
    const SessionChange change = SessionChanges();
    if (!PQenterPipelineMode(m_conn))
        Fail(nullptr);
    const std::vector<const char *> pointers = change.Pointers();
    bool sent = true;
    for (const QByteArray &command : settings)
        sent = sent && PQsendQueryParams(m_conn, command.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (!change.sql.isEmpty())
        sent = sent && PQsendQueryParams(m_conn, change.sql.constData(), int(pointers.size()), nullptr, pointers.data(),
                                         nullptr, nullptr, 0);
    // Each with a sync of its own: the catalogue's failure undoes no setting.
    sent = sent && PQpipelineSync(m_conn);
    const char *const wholeCatalogue[] = {"{}", schemas.constData()};
    const bool catalogueSent = sent && catalogue
                               && PQsendQueryParams(m_conn, kCatalogueQuery, 2, nullptr, wholeCatalogue, nullptr, nullptr, 0)
                               && PQpipelineSync(m_conn);
    const int commands = int(settings.size()) + (change.sql.isEmpty() ? 0 : 1);
    const std::vector<std::shared_ptr<PGresult>> answers = sent ? PipelineAnswers(commands) : decltype(answers)();
    const std::vector<std::shared_ptr<PGresult>> read = catalogueSent ? PipelineAnswers(1) : decltype(read)();
    if (Alive())
        PQexitPipelineMode(m_conn);
    if (answers.size() < size_t(commands))
        Fail(nullptr);
    for (const std::shared_ptr<PGresult> &r : answers) {
        const ExecStatusType s = PQresultStatus(r.get());
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            Fail(r.get(), text.toUtf8());
    }
    SessionChanged(change);
    if (!read.empty() && PQresultStatus(read[0].get()) == PGRES_TUPLES_OK)
        KeepCatalogue(read[0].get(), {}, true);
}

void PgConnection::Ready()
{
    if (m_wait.Shown())
        throw EDatabaseError(PgWait::BusyText());
    if (!m_transaction.undoFailure.isEmpty())
        throw EDatabaseError(std::exchange(m_transaction.undoFailure, QString()));
    // A write held for the COMMIT goes ahead of anything else.
    if (m_transaction.held && !m_transaction.committing)
        SendHeld();
    m_timedOut = false;
    SettleReadEnd();
    if (Alive() && m_sent.done && !m_reading && !m_read.streaming && PQpipelineStatus(m_conn) == PQ_PIPELINE_OFF
        && !PQisBusy(m_conn)) {
        // A server that went while the session sat idle closed its end:
        // seen here without a round trip, before anything is sent.
        pollfd p{PQsocket(m_conn), POLLIN, 0};
        for (int i = 0; i < 4 && Alive() && poll(&p, 1, 0) > 0; ++i)
            if (!PQconsumeInput(m_conn) || PQisBusy(m_conn))
                break;
    }
    if (Alive())
        return;
    const QString why = m_abandoned.isEmpty() ? lostText(m_conn) : m_abandoned;
    // Nothing of the caller's transaction reached the lost session while
    // its BEGIN still waits here: it goes to the new one. Anything sent
    // went with the session, and the transaction fails whole.
    const QByteArrayList deferred = m_transaction.deferred;
    const bool untouched = m_transaction.deferredBegin;
    Lost();
    if (m_transaction.begun && !untouched)
        throw EDatabaseError(why);
    if (!Reach())
        throw EDatabaseError(notReconnectedText(m_conn));
    AfterConnect();
    m_transaction.deferred = deferred;
    m_transaction.deferredBegin = untouched;
}

void PgConnection::Lost()
{
    const QString why = m_abandoned.isEmpty() ? lostText(m_conn) : m_abandoned;
    m_sent.done = true;
    m_sent.pipelined = false;
    m_read.endInFlight = 0;
    DropDeferred();
    m_transaction.held.reset();
    m_setup.sent.clear();
    m_prepared.Forget();
    CursorsLost(false, why);
}

void PgConnection::Abandon()
{
    m_abandoned = m_wait.AbandonedText(m_answerTimeout);
    // The socket is closed under libpq, which then finds the connection
    // gone as it would a server's: every wait on it ends at once.
    ::shutdown(PQsocket(m_conn), SHUT_RDWR);
    PQconsumeInput(m_conn);
}

bool PgConnection::WaitForAnswer(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds > 0 ? qint64(milliseconds) : -1);
    while (Alive() && PQisBusy(m_conn)) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        pollfd p{PQsocket(m_conn), POLLIN, 0};
        const int n = ::poll(&p, 1, m_wait.Slice(left));
        if (m_wait.Tick())
            return false;   // the clerk asked it cancelled
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            continue;   // the deadline, or the wait shown again
        if (!PQconsumeInput(m_conn))
            return true;   // the connection went: its failure is the answer
    }
    return true;
}

PGresult *PgConnection::Receive()
{
    if (!m_conn)
        return nullptr;
    PgWait::Episode episode(m_wait);
    if (Alive() && PQisBusy(m_conn) && !WaitForAnswer(m_answerTimeout)) {
        m_timedOut = true;
        // A cancelled statement answers with its failure; a server process,
        // or a path to it, that does not even do that is given up.
        m_wait.Cancel(m_conn);
        if (!WaitForAnswer(PgWait::Grace(m_answerTimeout)))
            Abandon();
    }
    return PQgetResult(m_conn);
}

PGresult *PgConnection::Collect()
{
    PGresult *kept = nullptr;
    auto failed = [](const PGresult *r) {
        const ExecStatusType s = PQresultStatus(r);
        return s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE;
    };
    while (PGresult *r = Receive()) {
        if (kept && failed(kept)) {
            PQclear(r);
            continue;
        }
        PQclear(kept);
        kept = r;
    }
    return kept;
}

PGresult *PgConnection::Exec(const QByteArray &sql)
{
    SettleReadEnd();
    return PQsendQuery(m_conn, sql.constData()) ? Collect() : nullptr;
}

QString PgConnection::ErrorOf(const PGresult *r, const QByteArray &statement)
{
    QString message;
    if (!Alive() && !m_abandoned.isEmpty())
        message = m_abandoned;
    else if (m_timedOut && r && text(PQresultErrorField(r, PG_DIAG_SQLSTATE)) == QLatin1String("57014"))
        message = m_wait.AnsweredText(m_answerTimeout);
    else
        message = errorText(r, m_conn, statement);
    if (!Alive())
        Lost();
    return message;
}

PgConnection::SessionChange PgConnection::SessionChanges() const
{
    const PgConnection &session = Clerk();
    QList<std::pair<QString, QString>> wanted{
        {QStringLiteral("user_name"), session.m_userName},
        {QStringLiteral("user_id"), QString::number(session.m_userId)},
        {QStringLiteral("server_clock"), ServerClockIsSet() ? QString::fromLatin1(timestampText(ServerClockNow())) : QString()},
    };
    static const QRegularExpression key(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (auto it = session.m_state.cbegin(); it != session.m_state.cend(); ++it)
        if (key.match(it.key()).hasMatch())
            wanted.append({it.key().toLower(), sessionText(it.value())});
    SessionChange change;
    QStringList calls;
    for (const auto &[name, value] : wanted) {
        auto sent = m_setup.sent.constFind(name);
        if (sent != m_setup.sent.constEnd() && *sent == value)
            continue;
        change.texts.push_back(QByteArrayLiteral("tolva.") + name.toUtf8());
        change.texts.push_back(value.toUtf8());
        calls << QStringLiteral("set_config($%1, $%2, false)").arg(change.texts.size() - 1).arg(change.texts.size());
    }
    if (!calls.isEmpty())
        change.sql = (QStringLiteral("SELECT ") + calls.join(QLatin1String(", "))).toUtf8();
    return change;
}

void PgConnection::SessionChanged(const SessionChange &change)
{
    for (size_t i = 0; i + 1 < change.texts.size(); i += 2)
        m_setup.sent.insert(QString::fromUtf8(change.texts[i].mid(6)), QString::fromUtf8(change.texts[i + 1]));
}

void PgConnection::SyncSession()
{
    if (!Alive())
        return;
    const SessionChange change = SessionChanges();
    if (change.sql.isEmpty())
        return;
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
        // A first open's failed guess left the reading session's read to
        // end with the next command: it ends now, before values that would
        // not go in it.
        if (Reading() && m_read.open && !HasLiveCursor()) {
            AbortRead();
            SyncSession();
        }
        return;
    }
    const std::vector<const char *> pointers = change.Pointers();
    const QByteArray &sql = change.sql;
    Result r;
    // The reading session's transaction holds its cursors: the values go
    // in it, and again should it be undone (AbortRead).
    const bool inRead = m_read.open && !Reading();
    if (inRead) {
        // Set inside the read transaction, the values would go if it failed
        // to commit: it ends first, in the same round trip.
        if (!PQenterPipelineMode(m_conn))
            Fail(nullptr);
        const int ending = QueueReadEnd();
        const bool sent = PQsendQueryParams(m_conn, sql.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                                            nullptr, 0)
                          && PQpipelineSync(m_conn);
        ReadEndAnswers(ending);
        std::vector<std::shared_ptr<PGresult>> answers = sent ? PipelineAnswers(1) : decltype(answers)();
        PQexitPipelineMode(m_conn);
        if (answers.empty() || PQresultStatus(answers[0].get()) != PGRES_TUPLES_OK)
            Fail(answers.empty() ? nullptr : answers[0].get());
    } else if (PQsendQueryParams(m_conn, sql.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0)) {
        r.Reset(Collect());
    }
    if (!inRead && PQresultStatus(r.r) != PGRES_TUPLES_OK)
        Fail(r.r);
    SessionChanged(change);
}

QByteArrayList PgConnection::SetupCommands(const SessionChange &change, int &changeAt) const
{
    changeAt = -1;
    if (m_setup.held.isEmpty() && change.sql.isEmpty())
        return {};
    QByteArrayList commands{"BEGIN"};
    commands << m_setup.held;
    if (!change.sql.isEmpty()) {
        changeAt = int(commands.size());
        commands << change.sql;
    }
    return commands << "COMMIT";
}

QString PgConnection::SetupFailure(const PGresult *r)
{
    if (r)
        m_read.failureState = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    // A start's in the start's words; a change of state's in none, as when
    // each went alone.
    return ErrorOf(r, !m_setup.held.isEmpty() ? m_setup.heldText : QByteArray());
}

void PgConnection::SendSetup()
{
    if (m_setup.held.isEmpty() || !Alive())
        return;
    int changeAt = -1;
    const QByteArrayList commands = SetupCommands({}, changeAt);
    if (!PQenterPipelineMode(m_conn))
        Fail(nullptr);
    QueueCommands(commands);
    const std::vector<std::shared_ptr<PGresult>> answers = PipelineAnswers(int(commands.size()));
    if (Alive())
        PQexitPipelineMode(m_conn);
    QString failure;
    for (const std::shared_ptr<PGresult> &r : answers)
        if (failure.isEmpty() && PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            failure = SetupFailure(r.get());
    if (failure.isEmpty() && answers.size() < size_t(commands.size()))
        failure = SetupFailure(nullptr);
    if (failure.isEmpty())
        return SetupDone({});
    SettingsRefused();
    throw EDatabaseError(failure);
}

void PgConnection::SettingsRefused()
{
    if (Reading() && m_setup.firstStart) {
        Clerk().m_readingSession.refused = true;
        m_read.openingRefused = true;
    }
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    Lost();
}

void PgConnection::Notice(void *connection, const PGresult *notice)
{
    auto *c = static_cast<PgConnection *>(connection);
    // A server ending an idle session (a restart, a DBA's terminate) says
    // so before it closes the socket, a moment later: the session is taken
    // for lost at once, so that the next statement goes to a new one
    // rather than meeting the close.
    const QByteArray severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if ((severity == "FATAL" || severity == "PANIC") && c->m_conn) {
        ::shutdown(PQsocket(c->m_conn), SHUT_RDWR);
        return;
    }
    static const QLatin1String prefix("tolva.state:");
    const QString message = text(PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY));
    if (!message.startsWith(prefix))
        return;
    const qsizetype equals = message.indexOf(QLatin1Char('='), prefix.size());
    if (equals < 0)
        return;
    const QString name = message.mid(prefix.size(), equals - prefix.size()).toLower();
    const QString value = message.mid(equals + 1);
    // The state is the module's session's, whichever of its two sessions
    // ran the routine; what the action read of it is stale now.
    PgConnection *session = &c->Clerk();
    session->StateMap().insert(name.toUpper(), value.isEmpty() ? QVariant() : QVariant(value));
    c->m_setup.sent.insert(name, value);
    ++c->m_stateNotices;
}

} // namespace pg
} // namespace db
