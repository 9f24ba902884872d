#pragma once
// What the server benches stand on: a private PostgreSQL server of the run
// (scripts/pg-test-server.sh, reachable on a socket in a folder of its own,
// stopped when the run ends), and a TCP proxy to it that holds every chunk
// for a fixed delay each way before passing it on, so that each round trip
// costs what it costs a clerk that far from the server. Chunks sent together
// (a pipeline) travel together and wait the delay once. The proxy counts the
// turns of each conversation: a turn begins when the client sends after the
// server's last answer reached it, which is what the clerk waits for.
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QString>

#include "tests/support/Sockets.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#ifndef MODULE_SOURCE_DIR
#error "the server benches need MODULE_SOURCE_DIR for scripts/pg-test-server.sh"
#endif

namespace benchdb {

class PrivateServer {
public:
    PrivateServer() : m_folder(QStringLiteral("/tmp/module-bench-pg-%1").arg(QCoreApplication::applicationPid()))
    {
        if (run(QStringLiteral("start")) != 0)
            throw std::runtime_error("the private server did not start (scripts/pg-test-server.sh)");
    }
    ~PrivateServer() { run(QStringLiteral("stop")); }
    // libpq parameters of the maintenance database, on the socket.
    QString Location() const { return QStringLiteral("host=%1 user=postgres dbname=postgres").arg(m_folder); }
    QByteArray Socket() const { return (m_folder + QStringLiteral("/.s.PGSQL.5432")).toUtf8(); }

    // The server of this run, started on first use.
    static PrivateServer &Get()
    {
        static PrivateServer server;
        return server;
    }

private:
    int run(const QString &action) const
    {
        return QProcess::execute(QStringLiteral("bash"),
                                 {QStringLiteral(MODULE_SOURCE_DIR "/scripts/pg-test-server.sh"), action, m_folder});
    }
    QString m_folder;
};

class DelayProxy {
public:
    DelayProxy(QByteArray socketPath, std::chrono::microseconds delay) : m_socket(std::move(socketPath)), m_delay(delay)
    {
        m_listen = testsupport::ListenOnLoopback(m_port);
        if (m_listen < 0)
            throw std::runtime_error("the delay proxy cannot listen on 127.0.0.1");
        m_accept = std::thread([this] { acceptLoop(); });
    }
    ~DelayProxy()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_accept.join();
        for (std::thread &t : m_pumps)
            t.join();
    }
    // libpq parameters of the maintenance database, through the proxy.
    QString Location() const { return QStringLiteral("host=127.0.0.1 port=%1 user=postgres dbname=postgres").arg(m_port); }
    // Turns of every conversation so far, and of each, in the order the
    // connections were made.
    long long Turns() const { return m_total; }
    std::vector<long long> TurnsPerConnection() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<long long> r;
        for (const auto &t : m_turns)
            r.push_back(*t);
        return r;
    }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            const int server = testsupport::ConnectUnix(m_socket);
            if (server < 0) {
                ::close(client);
                continue;
            }
            std::atomic<long long> *turns;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_turns.push_back(std::make_unique<std::atomic<long long>>(0));
                turns = m_turns.back().get();
            }
            const int index = int(m_turns.size());
            m_pumps.emplace_back([this, client, server, turns, index] { pump(client, server, *turns, index); });
        }
    }

    // Each side's bytes wait the delay counted from their arrival, in order.
    // A turn is counted when the client's bytes arrive after the server's
    // last answer was handed to it: bytes it sends while answers are still
    // on their way belong to the turn it is in.
    void pump(int client, int server, std::atomic<long long> &turns, int index)
    {
        Tracer trace(index);
        using clock = std::chrono::steady_clock;
        using Held = std::deque<std::pair<clock::time_point, QByteArray>>;
        Held toServer, toClient;
        char buffer[65536];
        bool open = true;
        bool answered = true;
        auto due = [](const Held &h) { return h.empty() ? clock::time_point::max() : h.front().first; };
        while (open && !m_stop) {
            int wait = 100;
            const clock::time_point next = std::min(due(toServer), due(toClient));
            if (next != clock::time_point::max())
                wait = int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(next - clock::now()).count()));
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            ::poll(p, 2, wait);
            if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) {
                    open = false;
                } else {
                    if (answered) {
                        ++turns;
                        ++m_total;
                        trace.Turn(turns);
                    }
                    answered = false;
                    trace.Bytes(buffer, size_t(n));
                    toServer.emplace_back(clock::now() + m_delay, QByteArray(buffer, int(n)));
                }
            }
            if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0)
                    open = false;
                else
                    toClient.emplace_back(clock::now() + m_delay, QByteArray(buffer, int(n)));
            }
            // Short of a millisecond the poll cannot wait; the rest is spun.
            auto pass = [&](Held &held, int to, bool answer) {
                while (open && !held.empty() && held.front().first <= clock::now() + std::chrono::microseconds(200)) {
                    while (clock::now() < held.front().first) {
                    }
                    if (!testsupport::WriteAll(to, held.front().second.constData(), size_t(held.front().second.size())))
                        open = false;
                    held.pop_front();
                    if (answer)
                        answered = true;
                }
            };
            pass(toServer, server, false);
            pass(toClient, client, true);
        }
        ::close(client);
        ::close(server);
    }

    // With BENCH_TURNS_TRACE naming a file, each turn of each connection is
    // written to it as a line: the messages the client sent in it (their
    // type letters, and the text of each statement parsed or queried), so
    // that what every turn waits for can be read.
    class Tracer {
    public:
        explicit Tracer(int index) : m_index(index)
        {
            // Unbuffered, so that the connections' lines and the bench's
            // marks keep their order in the file.
            if (const char *path = std::getenv("BENCH_TURNS_TRACE"))
                if ((m_out = std::fopen(path, "a")))
                    std::setvbuf(m_out, nullptr, _IONBF, 0);
        }
        ~Tracer()
        {
            if (m_out) {
                std::fputc('\n', m_out);
                std::fclose(m_out);
            }
        }
        void Turn(long long n)
        {
            if (m_out)
                std::fprintf(m_out, "\nc%d t%lld:", m_index, n);
        }
        void Bytes(const char *data, size_t n)
        {
            if (!m_out)
                return;
            m_pending.append(data, int(n));
            for (;;) {
                // The start-up packet has no type letter.
                const int head = m_started ? 1 : 0;
                if (m_pending.size() < head + 4)
                    return;
                const unsigned char *b = reinterpret_cast<const unsigned char *>(m_pending.constData()) + head;
                const int length = int((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
                if (m_pending.size() < head + length)
                    return;
                if (!m_started) {
                    // A request for TLS, answered before the start-up.
                    const bool tls = length == 8 && m_pending.at(4) == char(0x04) && m_pending.at(5) == char(0xd2);
                    std::fprintf(m_out, tls ? " tls?" : " startup");
                    m_started = !tls;
                } else {
                    const char type = m_pending.at(0);
                    std::fprintf(m_out, " %c", type);
                    QByteArray body = m_pending.mid(5, length - 4);
                    if (type == 'P') {
                        const QByteArray name = body.left(body.indexOf('\0'));
                        body = body.mid(body.indexOf('\0') + 1);
                        m_texts[name] = body.left(body.indexOf('\0')).simplified().left(110);
                    }
                    if (type == 'P' || type == 'Q')
                        std::fprintf(m_out, "[%s]", body.left(body.indexOf('\0')).simplified().left(110).constData());
                    // A bound statement prepared in an earlier turn: its text.
                    if (type == 'B') {
                        const QByteArray portal = body.left(body.indexOf('\0'));
                        QByteArray name = body.mid(portal.size() + 1);
                        name = name.left(name.indexOf('\0'));
                        if (!name.isEmpty())
                            std::fprintf(m_out, "{%s}", m_texts.value(name).left(70).constData());
                    }
                }
                m_pending.remove(0, head + length);
            }
        }

    private:
        int m_index;
        std::FILE *m_out = nullptr;
        QByteArray m_pending;
        QHash<QByteArray, QByteArray> m_texts;
        bool m_started = false;
    };

    QByteArray m_socket;
    std::chrono::microseconds m_delay;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_total{0};
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<std::atomic<long long>>> m_turns;
    std::thread m_accept;
    std::vector<std::thread> m_pumps;
};

} // namespace benchdb
