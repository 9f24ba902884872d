#pragma once
// A pooler in session mode with its reset off, between clerks and a
// server's Unix socket: a client's session is a server session of the pool,
// kept when the client leaves and handed whole (its prepared statements,
// cursors held open, temporary objects and settings) to the next client,
// whose start-up the pooler answers itself with what the server said to
// the first one.
#include "support/Sockets.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

class SessionPooler {
public:
    explicit SessionPooler(const QString &unixSocket) : m_target(unixSocket.toLocal8Bit())
    {
        m_listen = ListenOnLoopback(m_port);
        if (m_port)
            m_accept = std::thread([this] { Accept(); });
    }
    ~SessionPooler()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_accept.joinable())
            m_accept.join();
        for (std::thread &t : m_clients)
            t.join();
        for (const Backend &b : m_idle)
            ::close(b.fd);
        ::close(m_listen);
    }
    SessionPooler(const SessionPooler &) = delete;
    SessionPooler &operator=(const SessionPooler &) = delete;

    int Port() const { return m_port; }
    QString Location(const QString &rest) const
    {
        return QStringLiteral("host=127.0.0.1 port=%1 sslmode=disable gssencmode=disable %2").arg(m_port).arg(rest);
    }
    // Server sessions opened so far, and clients given one a client used before.
    int Opened() const { return m_opened; }
    int Reused() const { return m_reused; }
    // Server sessions kept for the next client: a client's session comes
    // back to the pool a moment after the client left.
    int Idle() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_idle.size());
    }

private:
    struct Backend {
        int fd = -1;
        QByteArray greeting;   // the server's answer to the start-up, to its ReadyForQuery
    };

    void Accept()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client >= 0)
                m_clients.emplace_back([this, client] { Serve(client); });
        }
    }

    static bool ReadAll(int fd, char *to, size_t n)
    {
        while (n > 0) {
            const ssize_t r = ::read(fd, to, n);
            if (r <= 0)
                return false;
            to += r;
            n -= size_t(r);
        }
        return true;
    }
    static quint32 Length(const char *at)
    {
        const auto *u = reinterpret_cast<const unsigned char *>(at);
        return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
    }

    // One typed message of a stream: its type, its whole bytes.
    static bool Message(int fd, char &type, QByteArray &bytes)
    {
        char head[5];
        if (!ReadAll(fd, head, 5))
            return false;
        type = head[0];
        const quint32 n = Length(head + 1);
        if (n < 4)
            return false;
        bytes = QByteArray(head, 5);
        bytes.resize(qsizetype(n) + 1);
        return ReadAll(fd, bytes.data() + 5, n - 4);
    }

    void Serve(int client)
    {
        // The start-up packet, after refusing encryption if asked.
        QByteArray startup;
        for (;;) {
            char head[4];
            if (!ReadAll(client, head, 4)) {
                ::close(client);
                return;
            }
            startup = QByteArray(head, 4);
            startup.resize(qsizetype(Length(head)));
            if (startup.size() < 8 || !ReadAll(client, startup.data() + 4, size_t(startup.size() - 4))) {
                ::close(client);
                return;
            }
            const quint32 code = Length(startup.constData() + 4);
            if (code != 80877103 && code != 80877104)
                break;
            WriteAll(client, "N", 1);
        }
        Backend b;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_idle.empty()) {
                b = m_idle.back();
                m_idle.pop_back();
                ++m_reused;
            }
        }
        if (b.fd >= 0) {
            WriteAll(client, b.greeting.constData(), size_t(b.greeting.size()));
        } else {
            b.fd = ConnectUnix(m_target);
            if (b.fd < 0 || !WriteAll(b.fd, startup.constData(), size_t(startup.size()))) {
                if (b.fd >= 0)
                    ::close(b.fd);
                ::close(client);
                return;
            }
            ++m_opened;
            char type = 0;
            QByteArray m;
            while (type != 'Z') {
                if (!Message(b.fd, type, m) || !WriteAll(client, m.constData(), size_t(m.size())) || type == 'E') {
                    ::close(b.fd);
                    ::close(client);
                    return;
                }
                b.greeting += m;
            }
        }
        // The conversation, but for the client's goodbye: the server
        // session stays for the next client.
        bool kept = true;
        while (!m_stop) {
            pollfd p[2] = {{client, POLLIN, 0}, {b.fd, POLLIN, 0}};
            if (::poll(p, 2, 100) <= 0)
                continue;
            if (p[0].revents) {
                char type;
                QByteArray m;
                if (!Message(client, type, m) || type == 'X')
                    break;
                if (!WriteAll(b.fd, m.constData(), size_t(m.size()))) {
                    kept = false;
                    break;
                }
            }
            if (p[1].revents) {
                char buffer[65536];
                const ssize_t n = ::read(b.fd, buffer, sizeof buffer);
                if (n <= 0 || !WriteAll(client, buffer, size_t(n))) {
                    kept = n > 0;
                    break;
                }
            }
        }
        ::close(client);
        if (!kept) {
            ::close(b.fd);
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.push_back(b);
    }

    QByteArray m_target;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0}, m_reused{0};
    mutable std::mutex m_mutex;
    std::vector<Backend> m_idle;
    std::vector<std::thread> m_clients;   // the accepting thread's until the end
    std::thread m_accept;
};

} // namespace testsupport
