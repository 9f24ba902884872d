// The session's waits for the server, shown and cancellable.
//
// At the answer time-out the statement is cancelled. libpq 15 has only the
// blocking cancel request, PQcancel, which opens a connection of its own to
// the server and waits until the server closes it, with no time limit:
// through a path that accepts connections but passes nothing on (a hung
// proxy or pooler) it never returns, and the save waited as long as the
// path hung. Dropping the session at the time-out instead would be
// bounded too, but it leaves the statement running on a server that is
// there, holding its locks until the server next writes to the socket,
// and costs the session (prepared statements, the reading session's
// routines) for what a cancel settles in a moment. So the request still
// goes, from a short-lived thread of its own that owns it and that nobody
// joins; the session waits for the cancelled statement's answer at most
// the grace, and is given up after it, so a statement ends by the
// time-out plus the grace whatever the path does. The thread ends as soon
// as the path closes the request's connection: at once on a path that
// works; on a hung one when it is closed, and a hung path lets no new
// session in meanwhile, so that no second cancel follows it.
#include "platform/db/server/PgWait.h"
#include "platform/db/server/PgErrors.h"

#include "platform/db/WaitHook.h"

#include "platform/db/Errors.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace db {

namespace {
std::atomic<WaitHook *> g_hook{nullptr};
bool g_shown = false;   // on the main thread only
} // namespace

void SetWaitHook(WaitHook *hook) { g_hook = hook; }
WaitHook *InstalledWaitHook() { return g_hook; }
bool WaitShown() { return g_shown; }

namespace pg {

namespace {
// A wait shorter than this is no news for the clerk.
constexpr qint64 kShownAfter = 500;
constexpr qint64 kTickEvery = 100;
// A server that is there answers a cancel within milliseconds.
constexpr int kCancelGrace = 4000;

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString limitText(int milliseconds)
{
    return milliseconds % 1000 == 0 ? QStringLiteral("%1 s").arg(milliseconds / 1000)
                                    : QStringLiteral("%1 ms").arg(milliseconds);
}
} // namespace

PgWait::Episode::Episode(PgWait &wait) : m_wait(wait)
{
    m_wait.m_active = true;
    m_wait.m_hooked = onMainThread() && !g_shown && g_hook;
    m_wait.m_began = false;
    m_wait.m_cancelAsked = false;
    m_wait.m_nextTick = kShownAfter;
    if (m_wait.m_hooked)
        m_wait.m_clock.start();
}

PgWait::Episode::~Episode()
{
    const bool began = m_wait.m_began;
    m_wait.m_active = m_wait.m_hooked = m_wait.m_began = false;
    if (!began)
        return;
    g_shown = false;
    if (WaitHook *hook = g_hook)
        try {
            hook->WaitEnded();
        } catch (...) {
            // What the screens show is no reason to fail the statement.
        }
}

int PgWait::Slice(qint64 left) const
{
    if (!m_hooked)
        return left < 0 ? -1 : int(std::min<qint64>(left, 1 << 30));
    const qint64 due = std::max<qint64>(1, m_nextTick - m_clock.elapsed());
    return int(left < 0 ? due : std::min(left, due));
}

bool PgWait::Tick()
{
    WaitHook *hook = g_hook;
    if (!m_hooked || !hook)
        return false;
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed < m_nextTick)
        return false;
    m_nextTick = elapsed + kTickEvery;
    bool cancel = false;
    try {
        if (!m_began) {
            m_began = g_shown = true;
            hook->WaitBegan();
        }
        cancel = hook->StillWaiting(int(std::min<qint64>(elapsed, INT_MAX)));
    } catch (...) {
        // As above: the wait goes on.
    }
    // Once: an ask while a cancel is under way changes nothing.
    if (!cancel || m_cancelAsked)
        return false;
    m_cancelAsked = true;
    return true;
}

void PgWait::Cancel(PGconn *conn)
{
    m_byClerk = m_cancelAsked;
    m_cancelAsked = true;
    PGcancel *cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    try {
        std::thread([cancel] {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
        }).detach();
    } catch (const std::system_error &) {
        // No thread to send it from: the grace runs out and the session
        // is given up, which ends the statement too.
        PQfreeCancel(cancel);
    }
}

PGconn *PgWait::Connect(const char *const *keywords, const char *const *values)
{
    if (!(onMainThread() && !g_shown && g_hook))
        return PQconnectdbParams(keywords, values, 1);
    // The attempt's own copy of the words: it may outlive the session.
    struct Attempt {
        QByteArrayList words[2];
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false, givenUp = false;
        PGconn *conn = nullptr;
    };
    auto attempt = std::make_shared<Attempt>();
    for (int i = 0; keywords[i]; ++i) {
        attempt->words[0] << QByteArray(keywords[i]);
        attempt->words[1] << QByteArray(values[i] ? values[i] : "");
    }
    try {
        std::thread([attempt] {
            std::vector<const char *> k, v;
            for (int i = 0; i < attempt->words[0].size(); ++i) {
                k.push_back(attempt->words[0][i].constData());
                v.push_back(attempt->words[1][i].constData());
            }
            k.push_back(nullptr);
            v.push_back(nullptr);
            PGconn *conn = PQconnectdbParams(k.data(), v.data(), 1);
            std::lock_guard lock(attempt->mutex);
            if (attempt->givenUp)
                PQfinish(conn);
            else
                attempt->conn = conn;
            attempt->done = true;
            attempt->ended.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return PQconnectdbParams(keywords, values, 1);
    }
    Episode episode(*this);
    for (;;) {
        {
            std::unique_lock lock(attempt->mutex);
            if (attempt->ended.wait_for(lock, std::chrono::milliseconds(Slice(-1)), [&] { return attempt->done; }))
                return attempt->conn;
        }
        if (Tick()) {
            std::lock_guard lock(attempt->mutex);
            if (attempt->done)
                return attempt->conn;
            attempt->givenUp = true;
            m_byClerk = true;
            throw EDatabaseError(AnsweredText(0));
        }
    }
}

int PgWait::Grace(int answerTimeout)
{
    return answerTimeout > 0 ? std::min(answerTimeout, kCancelGrace) : kCancelGrace;
}

QString PgWait::AnsweredText(int answerTimeout) const
{
    if (m_byClerk)
        return QStringLiteral("ORA-01013: A operação foi cancelada pelo usuário enquanto aguardava o servidor de banco de "
                              "dados e não foi gravada.");
    return timeoutText(answerTimeout);
}

QString PgWait::AbandonedText(int answerTimeout) const
{
    if (m_byClerk)
        return AnsweredText(answerTimeout);
    return QStringLiteral("ORA-01013: O servidor de banco de dados não respondeu no tempo limite de %1, nem ao pedido de "
                          "cancelamento; a conexão com ele foi desfeita e a operação não foi gravada. Tente novamente.")
        .arg(limitText(answerTimeout));
}

QString PgWait::BusyText()
{
    return QStringLiteral("A conexão com o servidor de banco de dados ainda aguarda a resposta de outro comando; tente "
                          "novamente quando ele terminar.");
}

} // namespace pg
} // namespace db
