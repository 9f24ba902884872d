#pragma once
// A blocking HTTP client on libcurl for the PIX provider: header lines as
// given, no redirects or decompression of its own beyond the content codings
// libcurl decodes, client certificate and key from content or file, server
// certificates always verified.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pix {

struct THttpTls {
    QByteArray PFX;           // PKCS#12 content
    QString PFXFile;
    QByteArray Certificate;   // PEM or DER content
    QString CertificateFile;
    QByteArray PrivateKey;    // PEM or DER content
    QString PrivateKeyFile;
    QString KeyPassword;
    bool IsEmpty() const;
    void Clear() { *this = THttpTls(); }
};

class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    // Request
    QStringList Headers;  // "Name: value" lines, sent in this order
    QByteArray Document;  // request body
    QString MimeType;
    QString UserName, Password;
    QString ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 0;      // ms per connect / transfer stall; 0: libcurl's own
    THttpTls Tls;

    // Response
    int ResultCode = 0;
    QString ResultString;
    QStringList ResponseHeaders;
    QByteArray Response;
    int LastError = 0;    // libcurl's code of a request that could not be made

    // Empties the request (headers, body, type, user), the response and the TLS material.
    void Clear();
    // True when the exchange took place, whatever the status.
    bool HTTPMethod(const QString &method, const QString &url);

    // Extra trusted CA certificates (PEM file) added to the system store,
    // for an installation behind its own CA and for local test servers.
    static void SetExtraCAFile(const QString &path);
    static QString ExtraCAFile();

private:
    void *m_curl;
};

} // namespace pix
