#include "boleto/pix/BrCode.h"
#include "boleto/pix/PixUtil.h"
#include "platform/rtl/Text.h"

namespace pix {

quint16 Crc16CcittFalse(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (char ch : data) {
        crc ^= quint16(static_cast<unsigned char>(ch)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

namespace {

// One TLV field; values longer than the two-digit length allows are cut.
QByteArray tlv(const char *id, const QByteArray &value)
{
    const QByteArray v = value.left(99);
    return QByteArray(id) + QByteArray::number(v.size()).rightJustified(2, '0') + v;
}

QByteArray utf8(const QString &s) { return s.toUtf8(); }

// The reference label holds at most 25 characters; a longer TXID cannot be
// carried, and "***" tells the reader to take it from the location.
QByteArray referenceLabel(const QString &txid)
{
    const QString t = rtl::Trim(txid);
    if (t.isEmpty() || t.size() > 25)
        return "***";
    return utf8(t);
}

QByteArray assemble(const TPxPIXQRCodeBase &d, bool dinamico, const QByteArray &merchantAccount)
{
    QByteArray p = tlv("00", "01");
    if (dinamico)
        p += tlv("01", "12");
    p += tlv("26", merchantAccount);
    p += tlv("52", QByteArray::number(d.CodCategoriaComerciante).rightJustified(4, '0'));
    p += tlv("53", "986");
    if (d.Valor != rtl::Currency())
        p += tlv("54", utf8(ValorPixTexto(d.Valor)));
    p += tlv("58", "BR");
    p += tlv("59", utf8(LimparTextoRecebedor(d.NomeRecebedor, 25)));
    p += tlv("60", utf8(LimparTextoRecebedor(d.CidadeRecebedor, 15)));
    const QString cep = rtl::OnlyDigits(d.CEPRecebedor);
    if (!cep.isEmpty())
        p += tlv("61", utf8(cep));
    p += tlv("62", tlv("05", referenceLabel(d.TxId)));
    p += "6304";
    p += QByteArray::number(Crc16CcittFalse(p), 16).toUpper().rightJustified(4, '0');
    return p;
}

const QByteArray kGui = "br.gov.bcb.pix";

} // namespace

QString TPxPIXQRCodeEstatico::AsString() const
{
    QByteArray ma = tlv("00", kGui) + tlv("01", utf8(rtl::Trim(ChavePix)));
    // the whole account template must fit its own two-digit length
    const QByteArray info = utf8(rtl::Trim(infoAdicional));
    const int room = 99 - ma.size() - 4;
    if (!info.isEmpty() && room > 0)
        ma += tlv("02", QString::fromUtf8(info.left(room)).toUtf8().left(room));
    return QString::fromUtf8(assemble(*this, false, ma));
}

QString TPxPIXQRCodeDinamico::AsString() const
{
    QString url = rtl::Trim(URL);
    for (const char *scheme : {"https://", "http://"})
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            url = url.mid(int(qstrlen(scheme)));
    const QByteArray ma = tlv("00", kGui) + tlv("25", utf8(url));
    return QString::fromUtf8(assemble(*this, true, ma));
}

} // namespace pix
