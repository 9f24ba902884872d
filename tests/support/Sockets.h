#pragma once
// The sockets of the tests' own paths between a client and a server (a
// stalling proxy, a pooler, a path that cuts a COMMIT).
#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

// A socket listening on a port of the loopback address the system chose,
// given in `port`; -1 (and port 0) when there is none.
inline int ListenOnLoopback(int &port)
{
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 16) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0) {
        port = ntohs(a.sin_port);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

inline sockaddr_un UnixAddress(const QByteArray &path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.constData(), std::min<size_t>(size_t(path.size()), sizeof a.sun_path - 1));
    return a;
}

// A connection to the Unix socket at `path`; -1 when refused.
inline int ConnectUnix(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = UnixAddress(path);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Every byte written, or false once the other end is gone (no SIGPIPE).
inline bool WriteAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace testsupport
