#pragma once
// A TCP path to a server's Unix socket, as a proxy or pooler is between a
// clerk and the server, that can be told to stop passing bytes on while it
// still accepts connections (a hung proxy), and to pass them on again. It
// counts the turns of the conversations it carries, each of which a clerk
// far from the server waits for: a turn begins when a client sends after
// the server's last answer was passed on to it.
#include "support/Sockets.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

// The Unix socket of a server reached through libpq's words `words`;
// empty when they reach it otherwise.
inline QString UnixSocketOf(const QString &words)
{
    QString host, port = QStringLiteral("5432");
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1String("host=")))
            host = word.mid(5);
        else if (word.startsWith(QLatin1String("port=")))
            port = word.mid(5);
    }
    return host.startsWith(QLatin1Char('/')) ? host + QStringLiteral("/.s.PGSQL.") + port : QString();
}

class StallingProxy {
public:
    explicit StallingProxy(const QString &unixSocket) : m_target(unixSocket.toLocal8Bit())
    {
        m_listen = ListenOnLoopback(m_port);
        if (::pipe(m_wake) != 0)
            m_port = 0;
        if (m_port)
            m_thread = std::thread([this] { Run(); });
    }
    ~StallingProxy()
    {
        m_stop = true;
        Wake();
        if (m_thread.joinable())
            m_thread.join();
        for (const Pair &p : m_pairs) {
            ::close(p.fd[0]);
            ::close(p.fd[1]);
        }
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    StallingProxy(const StallingProxy &) = delete;
    StallingProxy &operator=(const StallingProxy &) = delete;

    // 0 when it could not listen.
    int Port() const { return m_port; }
    // libpq's words for reaching the server through it.
    QString Location(const QString &rest) const
    {
        return QStringLiteral("host=127.0.0.1 port=%1 %2").arg(m_port).arg(rest);
    }
    // Connections are still accepted (and opened on to the server), but
    // nothing more passes either way until Resume.
    void Stall()
    {
        m_stalled = true;
        Wake();
    }
    void Resume()
    {
        m_stalled = false;
        Wake();
    }
    // Of every connection through it so far. What a client sends while
    // answers are still on their way to it belongs to the turn it is in.
    long long Turns() const { return m_turns; }

private:
    struct Pair {
        int fd[2];           // the client's side, the server's
        bool open[2] = {true, true};   // still read from
        bool answered = true;          // nothing the client sent is unanswered
    };
    void Wake() { [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1); }
    void Run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            const bool passing = !m_stalled;
            if (passing)
                for (const Pair &p : m_pairs)
                    for (int side = 0; side < 2; ++side)
                        fds.push_back({p.open[side] ? p.fd[side] : -1, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents) {
                char drain[64];
                [[maybe_unused]] const ssize_t n = ::read(m_wake[0], drain, sizeof drain);
            }
            if (passing)
                for (size_t i = 0; i < m_pairs.size(); ++i)
                    for (int side = 0; side < 2; ++side)
                        if (fds[2 + 2 * i + side].revents)
                            Pass(m_pairs[i], side);
            std::erase_if(m_pairs, [](const Pair &p) {
                if (p.open[0] || p.open[1])
                    return false;
                ::close(p.fd[0]);
                ::close(p.fd[1]);
                return true;
            });
            if (fds[0].revents & POLLIN)
                Accept();
        }
    }
    void Accept()
    {
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = ConnectUnix(m_target);
        if (server < 0) {
            ::close(client);
            return;
        }
        m_pairs.push_back(Pair{{client, server}});
    }
    void Pass(Pair &p, int from)
    {
        char buffer[65536];
        const ssize_t n = ::read(p.fd[from], buffer, sizeof buffer);
        if (n <= 0) {
            p.open[from] = false;
            ::shutdown(p.fd[1 - from], SHUT_WR);
            return;
        }
        if (from == 0 && std::exchange(p.answered, false))
            ++m_turns;
        if (!WriteAll(p.fd[1 - from], buffer, size_t(n)))
            p.open[0] = p.open[1] = false;
        else if (from == 1)
            p.answered = true;
    }

    QByteArray m_target;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stalled{false}, m_stop{false};
    std::atomic<long long> m_turns{0};
    std::vector<Pair> m_pairs;   // the proxy's thread only
    std::thread m_thread;
};

} // namespace testsupport
