#pragma once
// A local HTTPS server for the PIX tests: certificates made once per test
// program (a CA, a server certificate for 127.0.0.1 and localhost, a client
// certificate), scripted responses and a record of every request.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <ostream>
#include <thread>

namespace pixtest {

struct Pki {
    QString dir;
    QString caFile, clientCertFile, clientKeyFile, serverCertFile, serverKeyFile;
    QByteArray clientKeyPem, clientCertPem;
    QByteArray clientPfx;  // PKCS#12 of the client key and certificate, password below
    QString pfxPassword = QStringLiteral("pfx-secret");
    static const Pki &Get();
};

struct StubRequest {
    QString method, target;  // target: path and query as sent
    QList<QPair<QString, QString>> headers;
    QByteArray body;
    bool clientCert = false;
    QString Header(const QString &name) const;  // case-insensitive, "" when absent
    bool HasHeader(const QString &name) const;
    QString Path() const { return target.section(QLatin1Char('?'), 0, 0); }
};

struct StubResponse {
    int status = 200;
    QString reason = QStringLiteral("OK");
    QList<QPair<QString, QString>> headers;
    QByteArray body;
    static StubResponse Json(int status, const QByteArray &body, const QString &reason = {});
};

class StubServer {
public:
    StubServer();
    ~StubServer();
    int Port() const { return m_port; }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString Url(const QString &path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path); }

    // Responses in order; when the queue is empty the handler (or a 500) answers.
    void Push(const StubResponse &r);
    void SetHandler(std::function<StubResponse(const StubRequest &)> h);
    QList<StubRequest> Requests() const;
    int Count() const;

private:
    void Run();
    void Serve(int fd);
    int m_listen = -1;
    int m_port = 0;
    void *m_ctx = nullptr;
    std::thread m_thread;
    mutable QMutex m_mutex;
    std::deque<StubResponse> m_queue;
    std::function<StubResponse(const StubRequest &)> m_handler;
    QList<StubRequest> m_requests;
};

// Points the bank's three hosts at the server and trusts its CA while it lives.
class StubInstallation {
public:
    explicit StubInstallation(const StubServer &server);
    ~StubInstallation();
private:
    QString m_saved[3];
};

// A token answer of the provider's OAuth2 service.
StubResponse TokenResponse(const QString &token = QStringLiteral("tok-1"), int expiresIn = 300);

} // namespace pixtest

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
