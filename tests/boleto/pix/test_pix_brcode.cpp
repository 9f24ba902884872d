// BR Code payloads, their CRC and the QR bitmap they are printed as.
#include "boleto/pix/BrCode.h"
#include "boleto/pix/PixCDLoc.h"
#include "boleto/pix/UQrCode.h"
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pix;

namespace {

// Top-level TLV fields of a payload; fails the test on a malformed layout.
QList<QPair<QString, QString>> parseTlv(const QString &payload)
{
    // Returns one level in payload order, repeats included. Templates come back as plain values,
    // to be parsed by another call.
    QList<QPair<QString, QString>> out;
    const QByteArray p = payload.toUtf8();
    int i = 0;
    while (i < p.size()) {
        EXPECT_LE(i + 4, p.size()) << "truncated field at " << i;
        // EXPECT_LE records the failure but does not stop the function, so the loop has to be left
        // explicitly.
        if (i + 4 > p.size())
            break;
        const QString id = QString::fromLatin1(p.mid(i, 2));
        bool ok = false;
        const int len = p.mid(i + 2, 2).toInt(&ok);
        EXPECT_TRUE(ok) << "bad length at " << i;
        // On an overlong length the value is clipped to the bytes that exist and i passes the end,
        // which finishes the loop after the failure is recorded.
        EXPECT_LE(i + 4 + len, p.size());
        out.append({id, QString::fromUtf8(p.mid(i + 4, len))});
        i += 4 + len;
    }
    return out;
}

// Looks up by ID at the cost of order; if an ID repeats, the later value wins. Applied to the
// value of "26" or "62" it gives the subfields.
QMap<QString, QString> fields(const QString &payload)
{
    QMap<QString, QString> m;
    for (const auto &[id, v] : parseTlv(payload))
        m.insert(id, v);
    return m;
}

// Recomputes the CRC with the same Crc16CcittFalse the library offers, so it shows that the right
// bytes are covered; the algorithm itself is pinned by CrcMatchesPublishedCheckValue. The ASSERT
// leaves only this helper, not the calling test.
void expectValidCrc(const QString &payload)
{
    const QByteArray p = payload.toUtf8();
    ASSERT_GE(p.size(), 8);
    EXPECT_EQ(p.mid(p.size() - 8, 4), "6304");
    const QByteArray crc = QByteArray::number(Crc16CcittFalse(p.left(p.size() - 4)), 16).toUpper().rightJustified(4, '0');
    EXPECT_EQ(p.right(4), crc);
}

// No amount is set, so payloads from here have no field 54.
TPxPIXQRCodeDinamico dinamico(const QString &txid)
{
    TPxPIXQRCodeDinamico qr;
    qr.NomeRecebedor = QStringLiteral("Fulano de Tal");
    qr.CidadeRecebedor = QStringLiteral("BRASILIA");
    qr.URL = QStringLiteral("https://pix.example.com/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
    qr.TxId = txid;
    return qr;
}

QString decodeQr(const QImage &bitmap)
{
    QTemporaryDir dir;
    // zbar wants a few pixels per module and a wide quiet zone
    QImage big(bitmap.width() * 8 + 64, bitmap.height() * 8 + 64, QImage::Format_RGB32);
    big.fill(Qt::white);
    // Each dark pixel becomes an 8 by 8 block, offset by 32 pixels, which is four modules of white
    // margin. Module (1, 1) thus covers 40 to 47 in both directions.
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (qGray(bitmap.pixel(x, y)) < 128)
                for (int dy = 0; dy < 8; ++dy)
                    for (int dx = 0; dx < 8; ++dx)
                        big.setPixel(32 + x * 8 + dx, 32 + y * 8 + dy, 0xFF000000);
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    EXPECT_TRUE(big.save(file));
    QProcess zbar;
    // Needs the zbarimg program on the search path. If it cannot be started, waitForFinished
    // returns false, the check fails and the result is empty.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    EXPECT_TRUE(zbar.waitForFinished(20000));
    QByteArray out = zbar.readAllStandardOutput();
    // The tool ends its output with a newline that is not part of the payload; only that one is
    // removed.
    if (out.endsWith('\n'))
        out.chop(1);
    return QString::fromUtf8(out);
}

} // namespace

TEST(PixBrCode, CrcMatchesPublishedCheckValue)
{
    // 0x29B1 is the standard check value of CRC-16/CCITT-FALSE for these nine digits. The empty
    // text gives back the initial value.
    EXPECT_EQ(Crc16CcittFalse("123456789"), 0x29B1);
    EXPECT_EQ(Crc16CcittFalse(""), 0xFFFF);
}

TEST(PixBrCode, StaticCodeEqualsTheManualsExample)
{
    TPxPIXQRCodeEstatico qr;
    qr.ChavePix = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
    qr.NomeRecebedor = QStringLiteral("Fulano de Tal");
    qr.CidadeRecebedor = QStringLiteral("BRASILIA");
    // Field 26 has length 58: 18 bytes for the identifier with its header and 40 for the
    // 36-character key. With no TXID, field 62 holds "***", and no field 54 appears because no
    // amount was set.
    EXPECT_EQ(qr.AsString(), QStringLiteral("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204"
                                            "000053039865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D"));
}

TEST(PixBrCode, StaticCodeWithAmountInfoAndCleanedMerchant)
{
    TPxPIXQRCodeEstatico qr;
    qr.ChavePix = QStringLiteral("fulano@example.com");
    qr.infoAdicional = QStringLiteral("Pedido 42");
    qr.NomeRecebedor = QStringLiteral("  José da Conceição Imóveis e Serviços Ltda ");
    qr.CidadeRecebedor = QStringLiteral("São José dos Campos");
    qr.CEPRecebedor = QStringLiteral("12245-000");
    // 10.125 is exact in binary, so the expected 10.13 really tests the rounding of a half and not
    // a conversion error.
    qr.Valor = rtl::Currency::FromDouble(10.125);  // half a cent rounds away from zero
    qr.TxId = QStringLiteral("PEDIDO42");
    const QString p = qr.AsString();
    expectValidCrc(p);
    const auto f = fields(p);
    EXPECT_EQ(f.value("54"), "10.13");
    // The surrounding blanks go and the accents are replaced before the cut, so the 25 characters
    // end exactly after "Imoveis".
    EXPECT_EQ(f.value("59"), "Jose da Conceicao Imoveis");
    EXPECT_EQ(f.value("60"), "Sao Jose dos Ca");
    EXPECT_EQ(f.value("61"), "12245000");
    EXPECT_FALSE(f.contains("01"));
    const auto ma = fields(f.value("26"));
    EXPECT_EQ(ma.value("00"), "br.gov.bcb.pix");
    EXPECT_EQ(ma.value("01"), "fulano@example.com");
    EXPECT_EQ(ma.value("02"), "Pedido 42");
    EXPECT_EQ(fields(f.value("62")).value("05"), "PEDIDO42");
}

TEST(PixBrCode, DynamicCodeCarriesTheTxidOnlyWhenItFits)
{
    // 25 and 26 characters are the two sides of the limit. An overlong TXID raises nothing in a
    // dynamic code; the placeholder takes its place, as for an empty one.
    const struct { QString txid; QString label; } cases[] = {
        {QString(), "***"},
        {QString(25, 'A'), QString(25, 'A')},
        {QString(26, 'A'), "***"},
        {QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), "***"},
    };
    for (const auto &c : cases) {
        const QString p = dinamico(c.txid).AsString();
        SCOPED_TRACE(p.toStdString());
        expectValidCrc(p);
        const auto f = fields(p);
        EXPECT_EQ(f.value("00"), "01");
        EXPECT_EQ(f.value("01"), "12");
        EXPECT_EQ(f.value("52"), "0000");
        EXPECT_EQ(f.value("53"), "986");
        EXPECT_EQ(f.value("58"), "BR");
        EXPECT_FALSE(f.contains("54"));
        const auto ma = fields(f.value("26"));
        EXPECT_EQ(ma.value("25"), "pix.example.com/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
        EXPECT_FALSE(ma.contains("01"));
        EXPECT_EQ(fields(f.value("62")).value("05"), c.label);
    }
}

TEST(PixBrCode, ClientRefusesCodesWithoutReceiverOrKey)
{
    TPixCDLoc client;
    try {
        client.GerarQRCodeEstatico(QString(), rtl::Currency(), QString(), QString());
        FAIL() << "no exception";
    } catch (const EPxPixException &e) {
        // All problems arrive in one message. An empty key is reported twice here, as missing and
        // as invalid.
        EXPECT_EQ(e.Message(), QStringLiteral("Nome do Recebedor não informado\r\nCidade do Recebedor não informada\r\n"
                                              "Chave Pix não informada\r\nChave Pix inválida\r\n"));
    }
    EXPECT_THROW(client.GerarQRCodeDinamico(QStringLiteral("pix.example.com/x")), EPxPixException);
    EXPECT_THROW(client.GerarQRCodeEstatico(rtl::Currency()), EPxPixException);  // no provider

    // From here on the receiver is complete, so the next refusal can only come from the key, and
    // the dynamic code after it must succeed.
    client.Recebedor().SetNome(QStringLiteral("Fulano"));
    client.Recebedor().SetCidade(QStringLiteral("Recife"));
    EXPECT_THROW(client.GerarQRCodeEstatico(QStringLiteral("not a key"), rtl::Currency(), {}, {}), EPxPixException);
    const QString p = client.GerarQRCodeDinamico(QStringLiteral("pix.example.com/x"), QStringLiteral("T1"),
                                                 rtl::Currency::FromDouble(5));
    expectValidCrc(p);
    EXPECT_EQ(fields(p).value("54"), "5.00");
}

TEST(PixBrCode, ReceiverCleansItsValues)
{
    TPxPixRecebedor r;
    r.SetNome(QStringLiteral("Ótica São João Acessórios Ópticos"));  // 33 characters
    EXPECT_EQ(r.Nome(), QStringLiteral("Otica Sao Joao Acessorios"));
    // The leading blank is trimmed before the cut and does not use up one of the 15 characters.
    r.SetCidade(QStringLiteral(" São José dos Campos "));
    EXPECT_EQ(r.Cidade(), QStringLiteral("Sao Jose dos Ca"));
    r.SetCEP(QStringLiteral("01310-100"));
    EXPECT_EQ(r.CEP(), QStringLiteral("01310100"));
    r.SetUF(QStringLiteral("SP"));
    EXPECT_THROW(r.SetUF(QStringLiteral("XX")), EPxPixException);
    // Zero is accepted although it lies outside the range the error message names; 99 and 10000
    // are the nearest values refused on either side.
    for (int ok : {0, 100, 9999})
        EXPECT_NO_THROW(r.SetCodCategoriaComerciante(ok));
    for (int bad : {99, 10000}) {
        try {
            r.SetCodCategoriaComerciante(bad);
            ADD_FAILURE() << bad;
        } catch (const EPxPixException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("MCC fora da Faixa, 0100-9999"));
        }
    }
}

TEST(PixBrCode, KeyKinds)
{
    // Eleven digits alone do not make a CPF: the check digits must match, so changing the last
    // digit of a valid one yields no kind at all.
    const struct { const char *key; TPxPixTipoChave kind; } cases[] = {
        {"fulano@example.com", TPxPixTipoChave::tchEmail},
        {"52998224725", TPxPixTipoChave::tchCPF},
        {"11222333000181", TPxPixTipoChave::tchCNPJ},
        {"+5561912345678", TPxPixTipoChave::tchCelular},
        {"123e4567-e12b-12d1-a456-426655440000", TPxPixTipoChave::tchAleatoria},
        {"52998224724", TPxPixTipoChave::tchNenhuma},  // wrong check digit
        {"61912345678", TPxPixTipoChave::tchNenhuma},  // phone without +55
        {"", TPxPixTipoChave::tchNenhuma},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetectarTipoChave(QString::fromLatin1(c.key)), c.kind) << c.key;
}

TEST(PixQrCode, BitmapHasOnePixelPerModuleAndAWhiteBorder)
{
    const QString payload = dinamico(QStringLiteral("TX1")).AsString();
    // Starts small and red so that any pixel or dimension left over from before the call would
    // show up in the checks below.
    QImage img(3, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    GerarQRCodeBitmap(payload, img, qrUTF8NoBOM);
    ASSERT_EQ(img.width(), img.height());
    // The border takes one pixel on each side. QR symbols measure 17 + 4v modules for version v,
    // so the remainder after subtracting 17 must divide by 4.
    const int modules = img.width() - 2;
    EXPECT_EQ((modules - 17) % 4, 0) << "not a QR symbol size: " << modules;
    for (int i = 0; i < img.width(); ++i)
        for (QPoint p : {QPoint(i, 0), QPoint(i, img.height() - 1), QPoint(0, i), QPoint(img.width() - 1, i)})
            ASSERT_EQ(img.pixel(p) & 0xFFFFFF, 0xFFFFFFu);
    // the finder pattern's corner module is dark
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0u);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The mask drops the alpha byte, leaving only pure black or pure white as acceptable
            // colours.
            const QRgb c = img.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(c == 0 || c == 0xFFFFFF);
        }

    // a shorter text redraws the bitmap entirely, size included
    QImage small = img;
    GerarQRCodeBitmap(QStringLiteral("1"), small, qrNumeric);
    // A single digit fits the smallest symbol, 21 modules wide, plus the two border pixels.
    EXPECT_EQ(small.width(), 21 + 2);
}

TEST(PixQrCode, PrintedPixCodeDecodesToExactlyThePayload)
{
    // The second TXID is over the limit, so its payload carries "***"; both variants must survive
    // drawing and decoding unchanged.
    for (const QString &payload : {dinamico(QStringLiteral("TX1")).AsString(), dinamico(QString(32, 'F')).AsString()}) {
        QImage img;
        GerarQRCodePixBitmap(payload, img);
        EXPECT_EQ(decodeQr(img), payload);
    }
}

TEST(PixQrCode, FailureKeepsThePreviousPicture)
{
    QImage img(5, 5, QImage::Format_RGB32);
    img.fill(Qt::red);
    // Letters cannot be encoded in numeric mode. The size and centre pixel checked next show that
    // the image is not touched before the encoding has succeeded.
    EXPECT_ANY_THROW(GerarQRCodeBitmap(QStringLiteral("12AB"), img, qrNumeric));
    EXPECT_EQ(img.size(), QSize(5, 5));
    EXPECT_EQ(img.pixel(2, 2), QColor(Qt::red).rgb());
}
