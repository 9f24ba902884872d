/*
 * Plays the Itaú Pix hosts for tests: an HTTPS server on the loopback address, with a certificate
 * authority made for the run. Pki::Get creates the certificates once, StubServer serves with them
 * on its own thread, and StubInstallation points the client's hosts and extra CA at the server
 * while it lives. Serve records each request and answers from the pushed queue, then from the
 * handler, then with a 500. One mutex guards the queue, the handler and the request list, which
 * test and server threads share.
 */
#include "PixStub.h"
#include "boleto/pix/PixCDPSPItau.h"
#include <QFile>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace pixtest {

namespace {

EVP_PKEY *newKey() { return EVP_EC_gen("P-256"); }

// Adds one extension written in OpenSSL's text form, such as "critical,CA:TRUE". X509_add_ext
// stores a copy, so the extension built here is freed at the end.
void addExt(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null issuer makes a self-signed certificate: its own name becomes the issuer and its own key
// signs. The caller owns the result. Serials must differ under one CA, hence 1, 2 and 3 in
// Pki::Get.
X509 *makeCert(EVP_PKEY *key, const char *cn, X509 *issuer, EVP_PKEY *issuerKey, bool ca, const char *san, long serial)
{
    X509 *c = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Valid from an hour ago, which leaves room for small clock differences, until thirty days
    // ahead.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 3600L * 24 * 30);
    X509_set_pubkey(c, key);
    X509_NAME *name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509 *iss = issuer ? issuer : c;
    addExt(c, iss, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    if (ca)
        addExt(c, iss, NID_key_usage, "critical,keyCertSign,cRLSign");
    if (san)
        addExt(c, iss, NID_subject_alt_name, san);
    // Signing comes last because the signature covers everything set above; a later change would
    // break it.
    X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256());
    return c;
}

QByteArray pemOf(X509 *c)
{
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, c);
    char *d = nullptr;
    long n = BIO_get_mem_data(b, &d);
    // The pointer belongs to the BIO, so the bytes are copied before BIO_free.
    QByteArray out(d, n);
    BIO_free(b);
    return out;
}

QByteArray pemOf(EVP_PKEY *k)
{
    BIO *b = BIO_new(BIO_s_mem());
    // No cipher and no password: the key is written as plain PEM.
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char *d = nullptr;
    long n = BIO_get_mem_data(b, &d);
    QByteArray out(d, n);
    BIO_free(b);
    return out;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        throw std::runtime_error("cannot write test certificate");
}

// Takes one line, without its CRLF, from the front of buf and reads more only when buf has no full
// line. With "GET / HTTP/1.1" and its CRLF, 14 bytes go to line and 16 leave buf. Bytes read
// beyond the line stay in buf for the next call or the body. False means the connection ended or
// failed first.
bool readLine(SSL *ssl, QByteArray &buf, QByteArray &line)
{
    for (;;) {
        const int i = buf.indexOf("\r\n");
        if (i >= 0) {
            line = buf.left(i);
            buf.remove(0, i + 2);
            return true;
        }
        char tmp[4096];
        const int n = SSL_read(ssl, tmp, sizeof tmp);
        if (n <= 0)
            return false;
        buf.append(tmp, n);
    }
}

} // namespace

const Pki &Pki::Get()
{
    // Declared before pki, so it is destroyed after it, and the certificate files stay on disk
    // until the process exits.
    static QTemporaryDir tmp;
    static Pki pki = [] {
        Pki p;
        p.dir = tmp.path();
        EVP_PKEY *caKey = newKey(), *srvKey = newKey(), *cliKey = newKey();
        X509 *ca = makeCert(caKey, "PIX Test CA", nullptr, nullptr, true, nullptr, 1);
        X509 *srv = makeCert(srvKey, "127.0.0.1", ca, caKey, false, "IP:127.0.0.1,DNS:localhost", 2);
        X509 *cli = makeCert(cliKey, "pix-client", ca, caKey, false, nullptr, 3);
        p.caFile = p.dir + "/ca.pem";
        p.serverCertFile = p.dir + "/server.pem";
        p.serverKeyFile = p.dir + "/server.key";
        p.clientCertFile = p.dir + "/client.pem";
        p.clientKeyFile = p.dir + "/client.key";
        p.clientCertPem = pemOf(cli);
        p.clientKeyPem = pemOf(cliKey);
        writeFile(p.caFile, pemOf(ca));
        writeFile(p.serverCertFile, pemOf(srv));
        writeFile(p.serverKeyFile, pemOf(srvKey));
        writeFile(p.clientCertFile, p.clientCertPem);
        writeFile(p.clientKeyFile, p.clientKeyPem);
        // The bundle holds the client's key and certificate without the CA; the zeros choose
        // OpenSSL's defaults.
        PKCS12 *p12 = PKCS12_create(p.pfxPassword.toLatin1().constData(), "pix-client", cliKey, cli, nullptr, 0, 0,
                                    0, 0, 0);
        unsigned char *der = nullptr;
        // With a null pointer i2d_PKCS12 allocates the buffer itself, so it is copied into
        // clientPfx and then released with OPENSSL_free.
        const int derLen = i2d_PKCS12(p12, &der);
        p.clientPfx = QByteArray(reinterpret_cast<const char *>(der), derLen);
        OPENSSL_free(der);
        PKCS12_free(p12);
        for (X509 *c : {ca, srv, cli})
            X509_free(c);
        for (EVP_PKEY *k : {caKey, srvKey, cliKey})
            EVP_PKEY_free(k);
        return p;
    }();
    return pki;
}

// Gives the first match, ignoring case, and an empty string when there is none. Use HasHeader to
// tell a missing header from an empty one.
QString StubRequest::Header(const QString &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool StubRequest::HasHeader(const QString &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

StubResponse StubResponse::Json(int status, const QByteArray &body, const QString &reason)
{
    StubResponse r;
    r.status = status;
    // Without a reason, 201 gives "OK" and 404 gives "Erro". Content-Length is not set here
    // because Serve adds it.
    r.reason = reason.isEmpty() ? (status < 300 ? QStringLiteral("OK") : QStringLiteral("Erro")) : reason;
    r.headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    r.body = body;
    return r;
}

// Hosts and extra CA are process-wide settings, so the old hosts are saved before being replaced.
// Objects that overlap must be destroyed in reverse order, or the wrong hosts come back.
StubInstallation::StubInstallation(const StubServer &server)
{
    auto &h = pix::TPixItauHosts::Instalacao();
    m_saved[0] = h.AutorizacaoProducao;
    m_saved[1] = h.APIProducao;
    m_saved[2] = h.Sandbox;
    h.AutorizacaoProducao = h.APIProducao = h.Sandbox = server.Host();
    pix::THttpClient::SetExtraCAFile(Pki::Get().caFile);
}

StubInstallation::~StubInstallation()
{
    auto &h = pix::TPixItauHosts::Instalacao();
    h.AutorizacaoProducao = m_saved[0];
    h.APIProducao = m_saved[1];
    h.Sandbox = m_saved[2];
    pix::THttpClient::SetExtraCAFile(QString());
}

// The token goes into the JSON unescaped and twice: "abc" also gives the refresh token
// "refresh-abc". It must hold no quotes or percent markers.
StubResponse TokenResponse(const QString &token, int expiresIn)
{
    return StubResponse::Json(200, QStringLiteral("{\"access_token\":\"%1\",\"token_type\":\"Bearer\",\"expires_in\":%2,"
                                                  "\"refresh_token\":\"refresh-%1\"}")
                                       .arg(token)
                                       .arg(expiresIn)
                                       .toUtf8());
}

StubServer::StubServer()
{
    const Pki &pki = Pki::Get();
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(ctx, pki.serverCertFile.toUtf8().constData(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(ctx, pki.serverKeyFile.toUtf8().constData(), SSL_FILETYPE_PEM);
    SSL_CTX_load_verify_locations(ctx, pki.caFile.toUtf8().constData(), nullptr);
    // ask for a client certificate, accept the connection without one
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, [](int, X509_STORE_CTX *) { return 1; });
    static const unsigned char sid[] = "pix-stub";
    // OpenSSL needs a session id context to resume sessions when peer verification is on. The size
    // leaves out the closing zero byte.
    SSL_CTX_set_session_id_context(ctx, sid, sizeof sid - 1);
    m_ctx = ctx;

    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below, so several
    // servers can run at once.
    addr.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_listen, 16) != 0)
        throw std::runtime_error("stub server cannot listen");
    socklen_t len = sizeof addr;
    getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, when the socket already listens and m_ctx is set, since Run and Serve use
    // both.
    m_thread = std::thread([this] { Run(); });
}

StubServer::~StubServer()
{
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    // Shutting down the socket makes accept fail, which ends Run. The join also waits for a
    // request still being served, so the context is freed only after its last use.
    m_thread.join();
    SSL_CTX_free(static_cast<SSL_CTX *>(m_ctx));
}

// Each pushed answer is used once, in order, and comes before the handler.
void StubServer::Push(const StubResponse &r)
{
    QMutexLocker l(&m_mutex);
    m_queue.push_back(r);
}

// The handler stays in place for every request that finds the queue empty, and it runs on the
// server thread.
void StubServer::SetHandler(std::function<StubResponse(const StubRequest &)> h)
{
    QMutexLocker l(&m_mutex);
    m_handler = std::move(h);
}

QList<StubRequest> StubServer::Requests() const
{
    QMutexLocker l(&m_mutex);
    return m_requests;
}

int StubServer::Count() const
{
    QMutexLocker l(&m_mutex);
    return int(m_requests.size());
}

// Serves one connection at a time, so requests are recorded in the order they are accepted. A
// failed accept ends the loop.
void StubServer::Run()
{
    for (;;) {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        Serve(fd);
        ::close(fd);
    }
}

void StubServer::Serve(int fd)
{
    SSL *ssl = SSL_new(static_cast<SSL_CTX *>(m_ctx));
    SSL_set_fd(ssl, fd);
    // A failed handshake leaves no recorded request. The error queue is cleared so that old errors
    // do not mix with the next connection on this thread.
    if (SSL_accept(ssl) <= 0) {
        ERR_clear_error();
        SSL_free(ssl);
        return;
    }
    StubRequest req;
    // This call returns a reference of its own, which X509_free releases; it accepts null.
    // clientCert says only that a certificate was sent.
    X509 *peer = SSL_get1_peer_certificate(ssl);
    req.clientCert = peer != nullptr;
    X509_free(peer);

    QByteArray buf, line;
    if (!readLine(ssl, buf, line)) {
        SSL_free(ssl);
        return;
    }
    const QList<QByteArray> parts = line.split(' ');
    req.method = QString::fromLatin1(parts.value(0));
    req.target = QString::fromLatin1(parts.value(1));
    qsizetype contentLength = 0;
    while (readLine(ssl, buf, line) && !line.isEmpty()) {
        const int c = line.indexOf(':');
        const QString name = QString::fromLatin1(line.left(c)).trimmed();
        const QString value = QString::fromUtf8(line.mid(c + 1)).trimmed();
        req.headers.append({name, value});
        if (name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // Part of the body may already be in buf after the header lines, so only the rest is read. The
    // length comes from Content-Length alone; without it the body is empty.
    while (buf.size() < contentLength) {
        char tmp[4096];
        const int n = SSL_read(ssl, tmp, sizeof tmp);
        if (n <= 0)
            break;
        buf.append(tmp, n);
    }
    req.body = buf.left(contentLength);

    StubResponse resp;
    {
        QMutexLocker l(&m_mutex);
        // Recorded before the answer goes out, so a test that has its response finds the request
        // in Requests.
        m_requests.append(req);
        if (!m_queue.empty()) {
            resp = m_queue.front();
            m_queue.pop_front();
        } else if (m_handler) {
            // The handler is copied and the mutex released before the call, so it may use Push,
            // Count or Requests without a deadlock.
            auto h = m_handler;
            l.unlock();
            resp = h(req);
        } else {
            resp = StubResponse::Json(500, "{}", QStringLiteral("Sem resposta"));
        }
    }
    QByteArray out = QStringLiteral("HTTP/1.1 %1 %2\r\n").arg(resp.status).arg(resp.reason).toUtf8();
    for (const auto &[n, v] : resp.headers)
        out += (n + QStringLiteral(": ") + v + QStringLiteral("\r\n")).toUtf8();
    // The length is counted from the body, and the connection closes after one answer because
    // Serve reads a single request.
    out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += resp.body;
    SSL_write(ssl, out.constData(), int(out.size()));
    SSL_shutdown(ssl);
    SSL_free(ssl);
}

} // namespace pixtest
