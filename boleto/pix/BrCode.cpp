#include "boleto/pix/BrCode.h"
#include "boleto/pix/PixUtil.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <array>

namespace pix {

namespace {

// The CRC of every byte value, so the sum takes one step per byte.
const std::array<quint16, 256> kTabelaCrc = [] {
    std::array<quint16, 256> t{};
    for (int b = 0; b < 256; ++b) {
        quint16 crc = quint16(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        t[size_t(b)] = crc;
    }
    return t;
}();

quint16 crc16(const char *p, qsizetype n)
{
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < n; ++i)
        crc = quint16((crc << 8) ^ kTabelaCrc[((crc >> 8) ^ static_cast<unsigned char>(p[i])) & 0xFF]);
    return crc;
}

} // namespace

quint16 Crc16CcittFalse(const QByteArray &data)
{
    return crc16(data.constData(), data.size());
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

void recusarCampo(const char *id, qsizetype n)
{
    recusar(QStringLiteral("Campo %1 do BR Code com %2 bytes; o máximo é 99").arg(QLatin1String(id)).arg(n));
}

// The payload written field by field into one buffer. A field's length
// counts the bytes written; callers keep values within the two-digit length,
// so a longer one is a fault, never a cut.
class TPayload {
public:
    TPayload() { m_p.reserve(320); }

    void Campo(const char *id, const char *v, qsizetype n)
    {
        if (n > kMaxCampo) recusarCampo(id, n);
        Cabecalho(id, n);
        m_p.append(v, n);
    }
    void Campo(const char *id, const QByteArray &v) { Campo(id, v.constData(), v.size()); }
    void Campo(const char *id, const char *v) { Campo(id, v, qsizetype(qstrlen(v))); }
    // A field made of fields: opened, written into, closed with its length.
    qsizetype Abrir(const char *id)
    {
        Cabecalho(id, 0);
        return m_p.size();
    }
    void Fechar(const char *id, qsizetype inicio)
    {
        const qsizetype n = m_p.size() - inicio;
        if (n > kMaxCampo) recusarCampo(id, n);
        m_p[inicio - 2] = char('0' + n / 10);
        m_p[inicio - 1] = char('0' + n % 10);
    }
    qsizetype Tamanho() const { return m_p.size(); }
    // The CRC field closes the payload.
    QString Fim()
    {
        m_p.append("6304", 4);
        quint16 crc = crc16(m_p.constData(), m_p.size());
        char hex[4];
        for (int k = 3; k >= 0; --k, crc >>= 4) hex[k] = "0123456789ABCDEF"[crc & 0xF];
        m_p.append(hex, 4);
        return QString::fromUtf8(m_p);
    }

private:
    void Cabecalho(const char *id, qsizetype n)
    {
        const char c[4] = {id[0], id[1], char('0' + n / 10), char('0' + n % 10)};
        m_p.append(c, 4);
    }
    QByteArray m_p;
};

void valor54(TPayload &p, rtl::Currency valor)
{
    const std::int64_t centavos = valor.Cents();
    if (centavos <= 0)
        recusar(QStringLiteral("Valor do BR Code deve ser positivo: %1").arg(ValorPixTexto(valor)));
    // Units, a point and two decimals.
    char texto[24];
    char *fim = texto + sizeof texto, *q = fim;
    std::int64_t v = centavos;
    *--q = char('0' + v % 10);
    v /= 10;
    *--q = char('0' + v % 10);
    v /= 10;
    *--q = '.';
    do {
        *--q = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (fim - q > kMaxValor)
        recusar(QStringLiteral("Valor do BR Code com mais de 13 caracteres: %1").arg(ValorPixTexto(valor)));
    p.Campo("54", q, fim - q);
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

// The payload around its merchant account, which escreverConta writes.
template <class Conta>
QString assemble(const TPxPIXQRCodeBase &d, bool dinamico, Conta escreverConta)
{
    const QString nome = LimparTextoRecebedor(d.NomeRecebedor, kMaxNome);
    const QString cidade = LimparTextoRecebedor(d.CidadeRecebedor, kMaxCidade);
    const QString erros = ErrosRecebedorBrCode(nome, cidade);
    if (!erros.isEmpty())
        recusar(erros);
    TPayload p;
    p.Campo("00", "01", 2);
    if (dinamico)
        p.Campo("01", "12", 2);
    const qsizetype conta = p.Abrir("26");
    escreverConta(p);
    p.Fechar("26", conta);
    if (d.CodCategoriaComerciante >= 0 && d.CodCategoriaComerciante <= 9999) {
        int c = d.CodCategoriaComerciante;
        char mcc[4];
        for (int k = 3; k >= 0; --k, c /= 10) mcc[k] = char('0' + c % 10);
        p.Campo("52", mcc, 4);
    } else {
        p.Campo("52", QByteArray::number(d.CodCategoriaComerciante).rightJustified(4, '0'));
    }
    p.Campo("53", "986", 3);
    if (d.Valor != rtl::Currency())
        valor54(p, d.Valor);
    p.Campo("58", "BR", 2);
    p.Campo("59", nome.toLatin1());
    p.Campo("60", cidade.toLatin1());
    const QString cep = rtl::OnlyDigits(d.CEPRecebedor);
    if (!cep.isEmpty())
        p.Campo("61", cep.toLatin1());
    const qsizetype adicionais = p.Abrir("62");
    p.Campo("05", referenceLabel(d.TxId, dinamico));
    p.Fechar("62", adicionais);
    return p.Fim();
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
    // The free text takes what room the account template leaves; it is
    // plain ASCII by then, so the cut never splits a character.
    const QByteArray info = rtl::Trim(TextoBrCode(infoAdicional)).toLatin1();
    return assemble(*this, false, [&](TPayload &p) {
        const qsizetype inicio = p.Tamanho();
        p.Campo("00", kGui);
        p.Campo("01", chave);
        const int room = kMaxCampo - int(p.Tamanho() - inicio) - 4;
        if (!info.isEmpty() && room > 0)
            p.Campo("02", info.constData(), std::min<qsizetype>(info.size(), room));
    });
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
    return assemble(*this, true, [&](TPayload &p) {
        p.Campo("00", kGui);
        p.Campo("25", u);
    });
}

} // namespace pix
