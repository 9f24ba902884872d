#pragma once
// Shared pieces of the PIX client: its exception family, key kinds, the
// receiver-text cleaning, percent-encoding, query parameters, the in-memory
// scrambler for credentials, TXIDs and amount texts.
#include "platform/rtl/Currency.h"
#include "platform/rtl/Documents.h"
#include "platform/rtl/Exceptions.h"
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace pix {

class EPxPixException : public rtl::Exception {
public:
    using rtl::Exception::Exception;
    virtual QString ClassName() const { return QStringLiteral("EPxPixException"); }
};

// HTTP and authentication failures, unimplemented provider methods.
class EPxPixHttpException : public EPxPixException {
public:
    using EPxPixException::EPxPixException;
    QString ClassName() const override { return QStringLiteral("EPxPixHttpException"); }
};

// Missing properties of a provider.
class EPxPSPException : public EPxPixException {
public:
    using EPxPixException::EPxPixException;
    QString ClassName() const override { return QStringLiteral("EPxPSPException"); }
};

// "ClassName: message" of any exception, for the log.
QString ExceptionLogText(const std::exception &e);

// The key check is the platform's, shared with the screens that take keys.
using rtl::DetectarTipoChave;
using rtl::TPxPixTipoChave;
using rtl::ValidarCNPJ;
using rtl::ValidarCPF;
// Empty when the code is a Brazilian state, else the validator's message.
QString ValidarUF(const QString &uf);

// The text reduced to the printable ASCII that payers' readers accept:
// accents removed (also when written as combining marks), other letters and
// signs folded (Ø to O, ß to ss, curly quotes to straight ones, dashes to
// -), white space made a blank, anything else dropped.
QString TextoBrCode(const QString &s);
// Reduced as above, trimmed, then cut to maxLen characters (0: no cut).
QString LimparTextoRecebedor(const QString &s, int maxLen);

// Bytes of the single-byte text outside the safe set become %XX.
QString PercentEncode(const QString &text);
QString PercentDecode(const QString &text);

// name=value pairs of a URL query or form body.
class TPxQueryParams {
public:
    void Clear() { m_items.clear(); }
    void Add(const QString &name, const QString &value) { m_items.append({name, value}); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    QString AsURL() const;
    void SetAsURL(const QString &text);
    const QList<QPair<QString, QString>> &Items() const { return m_items; }
private:
    QList<QPair<QString, QString>> m_items;
};

// 32 upper-case hex digits of a new GUID; empty when none can be made.
QString GerarTxId();

// Fixed point with four decimals from reais, halves to even.
rtl::Currency ValorPix(double reais);
// Amount text of the PIX schemas and BR Codes: two decimals and a point,
// halves away from zero.
QString ValorPixTexto(rtl::Currency valor);
// Fixed point from a schema text such as "10.12"; 0 when blank or invalid.
rtl::Currency ValorPixDeTexto(const QString &text);

} // namespace pix
