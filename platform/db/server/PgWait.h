#pragma once
// The waits of a session for the server's answer, beyond the answer
// time-out's own bound: shown through the program's wait hook while they
// last, cancelled when the clerk asks, and the cancel request itself
// bounded, so that a path to the server that swallows it does not hold
// the statement.
#include <QElapsedTimer>
#include <QString>
#include <libpq-fe.h>

namespace db::pg {

class PgWait {
public:
    // One wait for an answer, from the moment the session looks for it to
    // the moment it has it (or gives up): the hook hears of it once it
    // passed about half a second, and hears that it ended.
    class Episode {
    public:
        explicit Episode(PgWait &wait);
        ~Episode();
        Episode(const Episode &) = delete;
        Episode &operator=(const Episode &) = delete;

    private:
        PgWait &m_wait;
    };

    // How long the next look at the socket may block, `left` being what
    // remains of the time allowed (negative: no end): short while the
    // wait is shown, so that the hook is called on time.
    int Slice(qint64 left) const;
    // Between two looks: tells the hook the wait goes on, when it is due.
    // True when the clerk asked the statement cancelled, which the wait
    // then treats as its time-out.
    bool Tick();
    // Asks the server to cancel what the session runs, without waiting for
    // the request to be taken; what follows is told as a time-out, or as
    // the clerk's cancel when it was the clerk's.
    void Cancel(PGconn *conn);
    // The session made (PQconnectdbParams, libpq's time-out and its choice
    // among several servers kept), from a thread of its own when the wait
    // may be shown, so that it is, and the clerk may give it up: the
    // attempt then goes on unwaited for and its session is closed, and
    // EDatabaseError says the action was cancelled.
    PGconn *Connect(const char *const *keywords, const char *const *values);
    // How long a cancelled statement is given to answer with its failure
    // before its session is given up.
    static int Grace(int answerTimeout);
    // The session is busy with a wait that is being shown: a statement
    // sent on it from what the hook lets run would break the one waiting.
    bool Shown() const { return m_active && m_began; }

    // The failure of a statement the server answered after the cancel, and
    // that of a session given up when not even that came.
    QString AnsweredText(int answerTimeout) const;
    QString AbandonedText(int answerTimeout) const;
    // A statement sent on the session while its wait is shown.
    static QString BusyText();

private:
    QElapsedTimer m_clock;
    bool m_active = false;      // an episode is on (and may be shown)
    bool m_hooked = false;      // this episode is the one the hook follows
    bool m_began = false;       // the hook was told it began
    bool m_cancelAsked = false; // the clerk asked, in this episode
    qint64 m_nextTick = 0;      // ms into the episode
    bool m_byClerk = false;     // the last cancel was the clerk's
};

} // namespace db::pg
