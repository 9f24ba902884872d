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

QString ErrosRecebedorBrCode(const QString &nome, const QString &cidade)
{
    QString erros;
    if (nome.isEmpty())
        erros += QStringLiteral("Nome do Recebedor não informado\r\n");
    if (cidade.isEmpty())
        erros += QStringLiteral("Cidade do Recebedor não informada\r\n");
    return erros;
}

namespace {

// Widths of the EMV and PIX fields (BR Code manual).
constexpr int kMaxCampo = 99;
constexpr int kMaxNome = 25;
constexpr int kMaxCidade = 15;
constexpr int kMaxChave = 77;
constexpr int kMaxURL = 77;
constexpr int kMaxValor = 13;
constexpr int kMaxTxId = 25;

[[noreturn]] void recusar(const QString &mensagem) { throw EPxPixException(mensagem); }

// One TLV field; its length counts the bytes written. Callers keep values
// within the two-digit length, so a longer one is a fault, never a cut.
QByteArray tlv(const char *id, const QByteArray &v)
{
    if (v.size() > kMaxCampo)
        recusar(QStringLiteral("Campo %1 do BR Code com %2 bytes; o máximo é 99").arg(QLatin1String(id)).arg(v.size()));
    return QByteArray(id) + QByteArray::number(v.size()).rightJustified(2, '0') + v;
}

QByteArray valor54(rtl::Currency valor)
{
    const QString texto = ValorPixTexto(valor);
    if (valor.Cents() <= 0)
        recusar(QStringLiteral("Valor do BR Code deve ser positivo: %1").arg(texto));
    if (texto.size() > kMaxValor)
        recusar(QStringLiteral("Valor do BR Code com mais de 13 caracteres: %1").arg(texto));
    return texto.toLatin1();
}

// The reference label holds at most 25 characters; "***" when there is none.
QByteArray referenceLabel(const QString &txid, bool dinamico)
{
    const QByteArray t = rtl::Trim(txid).toUtf8();
    if (t.isEmpty())
        return "***";
    if (t.size() > kMaxTxId) {
        // a dynamic code's reader takes the TXID from the location instead
        if (dinamico)
            return "***";
        recusar(QStringLiteral("TXID com mais de 25 caracteres: %1").arg(rtl::Trim(txid)));
    }
    return t;
}

QByteArray assemble(const TPxPIXQRCodeBase &d, bool dinamico, const QByteArray &merchantAccount)
{
    const QString nome = LimparTextoRecebedor(d.NomeRecebedor, kMaxNome);
    const QString cidade = LimparTextoRecebedor(d.CidadeRecebedor, kMaxCidade);
    const QString erros = ErrosRecebedorBrCode(nome, cidade);
    if (!erros.isEmpty())
        recusar(erros);
    QByteArray p = tlv("00", "01");
    if (dinamico)
        p += tlv("01", "12");
    p += tlv("26", merchantAccount);
    p += tlv("52", QByteArray::number(d.CodCategoriaComerciante).rightJustified(4, '0'));
    p += tlv("53", "986");
    if (d.Valor != rtl::Currency())
        p += tlv("54", valor54(d.Valor));
    p += tlv("58", "BR");
    p += tlv("59", nome.toLatin1());
    p += tlv("60", cidade.toLatin1());
    const QString cep = rtl::OnlyDigits(d.CEPRecebedor);
    if (!cep.isEmpty())
        p += tlv("61", cep.toLatin1());
    p += tlv("62", tlv("05", referenceLabel(d.TxId, dinamico)));
    p += "6304";
    p += QByteArray::number(Crc16CcittFalse(p), 16).toUpper().rightJustified(4, '0');
    return p;
}

const QByteArray kGui = "br.gov.bcb.pix";

} // namespace

QString TPxPIXQRCodeEstatico::AsString() const
{
    const QByteArray chave = rtl::Trim(ChavePix).toUtf8();
    if (chave.isEmpty())
        recusar(QStringLiteral("Chave Pix não informada\r\n"));
    if (chave.size() > kMaxChave)
        recusar(QStringLiteral("Chave Pix inválida\r\n"));
    QByteArray ma = tlv("00", kGui) + tlv("01", chave);
    // The free text takes what room the account template leaves; it is
    // plain ASCII by then, so the cut never splits a character.
    const QByteArray info = rtl::Trim(TextoBrCode(infoAdicional)).toLatin1();
    const int room = kMaxCampo - int(ma.size()) - 4;
    if (!info.isEmpty() && room > 0)
        ma += tlv("02", info.left(room));
    return QString::fromUtf8(assemble(*this, false, ma));
}

QString TPxPIXQRCodeDinamico::AsString() const
{
    QString url = rtl::Trim(URL);
    for (const char *scheme : {"https://", "http://"})
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            url = url.mid(int(qstrlen(scheme)));
    const QByteArray u = url.toUtf8();
    if (u.isEmpty())
        recusar(QStringLiteral("URL do location não informada"));
    if (u.size() > kMaxURL)
        recusar(QStringLiteral("URL do location com mais de 77 caracteres: %1").arg(url));
    const QByteArray ma = tlv("00", kGui) + tlv("25", u);
    return QString::fromUtf8(assemble(*this, true, ma));
}

} // namespace pix
