/*
 * Loads a private key through OpenSSL and builds a PEM certificate request signed with it. Loading
 * from a file reads the bytes and hands them to the content loader, which replaces the key held in
 * m_key. The request is made from that key, so a load must come first. OpenSSL failures leave as
 * EPxPixException with the library's own error text.
 */
#include "boleto/pix/PixOpenSSL.h"
#include "boleto/pix/PixUtil.h"
#include <QFile>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace pix {

namespace {

[[noreturn]] void raiseOpenSSL(const QString &what)
{
    char buf[256] = {0};
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    // Drops the errors still queued, so that a later failure does not report a stale one.
    ERR_clear_error();
    throw EPxPixException(QStringLiteral("%1: %2").arg(what, QString::fromLatin1(buf)));
}

struct BioFree { void operator()(BIO *b) const { BIO_free(b); } };
struct ReqFree { void operator()(X509_REQ *r) const { X509_REQ_free(r); } };

} // namespace

TPxOpenSSLUtils::~TPxOpenSSLUtils() { EVP_PKEY_free(static_cast<EVP_PKEY *>(m_key)); }

void TPxOpenSSLUtils::LoadPrivateKeyFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EPxPixException(QStringLiteral("Arquivo de chave privada não encontrado: %1").arg(path));
    LoadPrivateKeyFromString(f.readAll());
}

void TPxOpenSSLUtils::LoadPrivateKeyFromString(const QByteArray &content)
{
    EVP_PKEY *key = nullptr;
    // The BIO reads content in place without copying it, so content has to outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(content.constData(), int(content.size())));
    // The PEM reader gets a passphrase argument so that OpenSSL does not prompt at the terminal.
    // Content without a PEM header is read as DER.
    if (content.contains("-----BEGIN"))
        key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char *>(""));
    else
        key = d2i_PrivateKey_bio(bio.get(), nullptr);
    if (!key)
        raiseOpenSSL(QStringLiteral("Erro ao carregar a chave privada"));
    // The old key is freed after the new one has parsed, so a failed load leaves the previous key
    // usable.
    EVP_PKEY_free(static_cast<EVP_PKEY *>(m_key));
    m_key = key;
}

QString TPxOpenSSLUtils::CreateCertificateSignRequest(const QString &CN, const QString &O, const QString &OU,
                                                      const QString &L, const QString &ST, const QString &C,
                                                      const QString &EMail)
{
    if (!m_key)
        throw EPxPixException(QStringLiteral("Chave privada não carregada"));
    std::unique_ptr<X509_REQ, ReqFree> req(X509_REQ_new());
    X509_REQ_set_version(req.get(), 0);
    X509_NAME *name = X509_REQ_get_subject_name(req.get());
    const std::pair<const char *, QString> entries[] = {
        {"CN", CN}, {"O", O}, {"OU", OU}, {"L", L}, {"ST", ST}, {"C", C}, {"emailAddress", EMail}};
    for (const auto &[field, value] : entries) {
        if (value.isEmpty())
            continue;
        const QByteArray v = value.toUtf8();
        // -1 and 0 append the field as a new component at the end, so the subject follows the
        // table's order. OpenSSL refuses a C that is not two characters long.
        if (!X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                        reinterpret_cast<const unsigned char *>(v.constData()), int(v.size()), -1, 0))
            raiseOpenSSL(QStringLiteral("Erro ao montar o CSR"));
    }
    auto *key = static_cast<EVP_PKEY *>(m_key);
    // The public key is set before signing because the signature covers it.
    if (!X509_REQ_set_pubkey(req.get(), key) || !X509_REQ_sign(req.get(), key, EVP_sha512()))
        raiseOpenSSL(QStringLiteral("Erro ao assinar o CSR"));
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_X509_REQ(out.get(), req.get()))
        raiseOpenSSL(QStringLiteral("Erro ao gravar o CSR"));
    // data points into the BIO's buffer, so the text is copied before out is released.
    char *data = nullptr;
    const long len = BIO_get_mem_data(out.get(), &data);
    return QString::fromLatin1(data, int(len));
}

} // namespace pix
