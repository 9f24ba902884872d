#pragma once
// The OpenSSL pieces of the certificate service: a private key loaded from
// file or content (PEM or DER, no password) and a PKCS#10 request signed by it.
#include <QByteArray>
#include <QString>

namespace pix {

enum class TPxOpenSSLCredential { crePubKey, crePrivKey, crePFX, creCertX09 };

class TPxOpenSSLUtils {
public:
    TPxOpenSSLUtils() = default;
    ~TPxOpenSSLUtils();
    TPxOpenSSLUtils(const TPxOpenSSLUtils &) = delete;
    TPxOpenSSLUtils &operator=(const TPxOpenSSLUtils &) = delete;

    void LoadPrivateKeyFromFile(const QString &path);
    void LoadPrivateKeyFromString(const QByteArray &content);
    bool HasPrivateKey() const { return m_key != nullptr; }
    // PEM text of a CSR with the given subject, signed with SHA-512.
    QString CreateCertificateSignRequest(const QString &CN, const QString &O, const QString &OU, const QString &L,
                                         const QString &ST, const QString &C, const QString &EMail = {});

private:
    void *m_key = nullptr;  // EVP_PKEY
};

} // namespace pix
