/*
 * Runs one HTTP exchange at a time over a libcurl handle that each THttpClient keeps for its
 * lifetime. The caller fills the request fields, and HTTPMethod turns them into curl options,
 * performs the transfer and leaves status, headers and body in the same object through the write
 * callbacks. Options are rebuilt on each call, while request fields stay until Clear. The extra CA
 * file is the state shared by all clients and is guarded by a mutex.
 */
#include "boleto/pix/PixHttp.h"
#include <QFile>
#include <QMutex>
#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace pix {

namespace {

QMutex g_caMutex;
QString g_extraCA;

// Held as a function-local static in the constructor, so the global setup runs once and before the
// first handle is created.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Curl delivers the body in pieces, so each one is appended. Returning a count other than the one
// received would make curl abort the transfer.
size_t writeBody(char *ptr, size_t size, size_t n, void *userdata)
{
    static_cast<THttpClient *>(userdata)->Response.append(ptr, qsizetype(size * n));
    return size * n;
}

size_t writeHeader(char *ptr, size_t size, size_t n, void *userdata)
{
    auto *http = static_cast<THttpClient *>(userdata);
    QString line = QString::fromLatin1(ptr, qsizetype(size * n)).trimmed();
    if (line.startsWith(QLatin1String("HTTP/"))) {
        // a new response (after an interim 100) starts its own header list
        http->ResponseHeaders.clear();
        // For "HTTP/1.1 404 Not Found" the parts from index 2 on are rejoined as "Not Found"; a
        // status line without a reason gives an empty text.
        const QStringList parts = line.split(QLatin1Char(' '));
        http->ResultString = parts.mid(2).join(QLatin1Char(' '));
    } else if (!line.isEmpty()) {
        http->ResponseHeaders << line;
    }
    return size * n;
}

// The system store stays; the extra CA file only adds to it.
CURLcode addExtraCA(CURL *, void *sslctx, void *)
{
    // Runs while a TLS connection is being set up. It works on a copy taken under the lock, so a
    // concurrent SetExtraCAFile cannot change the path midway.
    const QString file = THttpClient::ExtraCAFile();
    if (file.isEmpty())
        return CURLE_OK;
    QFile f(file);
    // An unreadable file fails the connection, so a wrong path shows up instead of being silently
    // ignored.
    if (!f.open(QIODevice::ReadOnly))
        return CURLE_SSL_CACERT_BADFILE;
    const QByteArray pem = f.readAll();
    // The BIO reads straight from pem without copying, so pem must stay alive and unchanged until
    // BIO_free.
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    // The store still belongs to the SSL context, so it must not be freed here.
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslctx));
    int added = 0;
    // Reads certificate after certificate, so a bundle works; the loop ends when no further one
    // can be read.
    while (X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1)
            ++added;
        // The store takes its own reference on success, so this releases just the one obtained by
        // reading.
        X509_free(cert);
    }
    BIO_free(bio);
    // One added certificate is enough; a file that yields none is reported as a bad CA file.
    return added ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// Judges by content, not by file extension. Anything without the marker, empty content included,
// is called DER.
const char *typeOf(const QByteArray &content) { return content.contains("-----BEGIN") ? "PEM" : "DER"; }

QByteArray fileHead(const QString &path)
{
    QFile f(path);
    // The first 4096 bytes are enough to look for the PEM marker. An unopenable file gives empty
    // data, hence "DER", and loading it is left to curl.
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}

void setBlob(CURL *c, CURLoption opt, const QByteArray &data)
{
    // The copy flag makes curl keep its own bytes, so data need not outlive this call.
    curl_blob blob{const_cast<char *>(data.constData()), size_t(data.size()), CURL_BLOB_COPY};
    curl_easy_setopt(c, opt, &blob);
}

} // namespace

// KeyPassword is not considered: a password with no certificate or key still counts as empty.
bool THttpTls::IsEmpty() const
{
    return PFX.isEmpty() && PFXFile.isEmpty() && Certificate.isEmpty() && CertificateFile.isEmpty()
        && PrivateKey.isEmpty() && PrivateKeyFile.isEmpty();
}

THttpClient::THttpClient()
{
    static CurlGlobal global;
    m_curl = curl_easy_init();
}

THttpClient::~THttpClient() { curl_easy_cleanup(static_cast<CURL *>(m_curl)); }

void THttpClient::SetExtraCAFile(const QString &path)
{
    QMutexLocker lock(&g_caMutex);
    g_extraCA = path;
}

QString THttpClient::ExtraCAFile()
{
    QMutexLocker lock(&g_caMutex);
    return g_extraCA;
}

// Resets the request, credentials and last result, but leaves the proxy fields and TimeOut, which
// therefore carry over to the next request.
void THttpClient::Clear()
{
    Headers.clear();
    Document.clear();
    MimeType.clear();
    UserName.clear();
    Password.clear();
    Tls.Clear();
    ResultCode = 0;
    ResultString.clear();
    ResponseHeaders.clear();
    Response.clear();
    LastError = 0;
}

// Returns true once a complete HTTP answer has arrived, whatever its status: a 404 gives true with
// ResultCode 404. False means the transfer itself failed.
bool THttpClient::HTTPMethod(const QString &method, const QString &url)
{
    CURL *c = static_cast<CURL *>(m_curl);
    // Drops options from the previous call, such as a client certificate, but keeps open
    // connections for reuse.
    curl_easy_reset(c);
    ResultCode = 0;
    ResultString.clear();
    ResponseHeaders.clear();
    Response.clear();
    LastError = 0;

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray methodBytes = method.toUpper().toLatin1();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Redirects are handed back as 3xx results, so headers and body are not resent to another
    // address.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which matters in a multithreaded program.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name, on top of the chain check
    // above.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, addExtraCA);
    // decodes gzip and deflate bodies; the Accept-Encoding line sent is the caller's
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, writeHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);

    // A GET with a body takes the other branch, as do the remaining methods even when Document is
    // empty.
    if (methodBytes == "GET" && Document.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, methodBytes.constData());
        // The explicit size lets the body contain zero bytes. Curl does not copy the data set on
        // the next line, so Document must not change until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Document.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, Document.constData());
    }

    curl_slist *hdrs = nullptr;
    for (const QString &h : Headers)
        hdrs = curl_slist_append(hdrs, h.toUtf8().constData());
    if (!MimeType.isEmpty())
        hdrs = curl_slist_append(hdrs, ("Content-Type: " + MimeType).toUtf8().constData());
    // A name with nothing after the colon removes the header, so curl does not wait for an interim
    // 100 answer before sending a body.
    hdrs = curl_slist_append(hdrs, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, hdrs);

    const QByteArray user = UserName.toUtf8(), pass = Password.toUtf8();
    if (!UserName.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
    }

    QByteArray proxy;
    const QByteArray proxyUser = ProxyUser.toUtf8(), proxyPass = ProxyPass.toUtf8();
    if (!ProxyHost.isEmpty()) {
        // Host "proxy.local" with port "3128" becomes "proxy.local:3128"; without a port curl
        // applies its own default.
        proxy = (ProxyHost + (ProxyPort.isEmpty() ? QString() : ":" + ProxyPort)).toUtf8();
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        if (!ProxyUser.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPass.constData());
        }
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    }

    if (TimeOut > 0) {
        // per socket operation: the connection, and any stall of the transfer
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(TimeOut));
        // Aborts when the speed stays below 1 byte per second for the time set next. A long
        // transfer that keeps moving is not cut off.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Rounds up to whole seconds: 1500 ms gives 2 and 500 ms gives 1. Plain division would
        // turn 500 into 0, which switches the stall check off.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long((TimeOut + 999) / 1000));
    }

    const QByteArray pfxFile = Tls.PFXFile.toUtf8(), certFile = Tls.CertificateFile.toUtf8(),
                     keyFile = Tls.PrivateKeyFile.toUtf8(), keyPass = Tls.KeyPassword.toUtf8();
    // A PFX holds both certificate and key, so it takes precedence and the separate fields are
    // then ignored. Within each pair, in-memory content wins over the file.
    if (!Tls.PFX.isEmpty() || !Tls.PFXFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
        if (!Tls.PFX.isEmpty())
            setBlob(c, CURLOPT_SSLCERT_BLOB, Tls.PFX);
        else
            curl_easy_setopt(c, CURLOPT_SSLCERT, pfxFile.constData());
    } else {
        if (!Tls.Certificate.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, typeOf(Tls.Certificate));
            setBlob(c, CURLOPT_SSLCERT_BLOB, Tls.Certificate);
        } else if (!Tls.CertificateFile.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, typeOf(fileHead(Tls.CertificateFile)));
            curl_easy_setopt(c, CURLOPT_SSLCERT, certFile.constData());
        }
        // Chosen independently of the certificate, so a certificate from memory can be combined
        // with a key from a file.
        if (!Tls.PrivateKey.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, typeOf(Tls.PrivateKey));
            setBlob(c, CURLOPT_SSLKEY_BLOB, Tls.PrivateKey);
        } else if (!Tls.PrivateKeyFile.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, typeOf(fileHead(Tls.PrivateKeyFile)));
            curl_easy_setopt(c, CURLOPT_SSLKEY, keyFile.constData());
        }
    }
    if (!Tls.KeyPassword.isEmpty())
        curl_easy_setopt(c, CURLOPT_KEYPASSWD, keyPass.constData());

    const CURLcode rc = curl_easy_perform(c);
    // The list must live until the transfer is over, since curl uses it without copying; it is
    // freed on success and failure alike.
    curl_slist_free_all(hdrs);
    if (rc != CURLE_OK) {
        // LastError keeps curl's code and ResultString its description. Response may still hold
        // the part of a body received before the failure.
        LastError = int(rc);
        ResultCode = 0;
        ResultString = QString::fromUtf8(curl_easy_strerror(rc));
        return false;
    }
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    ResultCode = int(code);
    return true;
}

} // namespace pix
