// Every BR Code the engine hands out, read back as a payer's app reads it:
// TLV fields with their lengths, the required fields and the CRC, all
// checked here by a reading of the EMV / BR Code layout of its own.
#include "boleto/boCobranca.h"
#include "boleto/pix/BrCode.h"
#include "boleto/pix/PixCDLoc.h"
#include "boleto/pix/UPixLocation.h"
#include <QMap>
#include <functional>
#include <memory>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace pix;

namespace {

// CRC-16/CCITT-FALSE in its byte-wise form (no bit loop, no table).
quint16 crcIndependente(const QByteArray &bytes)
{
    // An empty input returns this seed unchanged. The shifts run in int and the casts to quint16
    // drop the bits above 15. For the byte '1' (0x31), x is 0xFF ^ 0x31 = 0xCE, folds to 0xC2, and
    // crc becomes 0xC782.
    quint16 crc = 0xFFFF;
    for (const char ch : bytes) {
        // The cast to unsigned char keeps a byte of 0x80 or more from sign-extending where char is
        // signed, which would flip the high bits of x and spoil the result for UTF-8 text.
        quint16 x = quint16((crc >> 8) ^ static_cast<unsigned char>(ch));
        x ^= x >> 4;
        crc = quint16((crc << 8) ^ (x << 12) ^ (x << 5) ^ x);
    }
    return crc;
}

// Fields of one TLV level keyed by ID; the path names nested ones ("26.01").
using TCampos = QMap<QString, QByteArray>;

// Adds the fields of one level to campos under prefixo and does not descend into templates;
// lerBrCode calls it again for those. On a breach it returns false with erro set, and the fields
// read before the breach stay in campos.
bool lerNivel(const QByteArray &p, const QString &prefixo, TCampos &campos, QString &erro)
{
    int i = 0;
    while (i < p.size()) {
        // A field needs two ID and two length characters. QByteArray::mid shortens its result
        // silently at the end, so the room has to be checked first.
        if (i + 4 > p.size()) {
            erro = QStringLiteral("campo truncado em %1%2").arg(prefixo).arg(i);
            return false;
        }
        const QByteArray id = p.mid(i, 2), len = p.mid(i + 2, 2);
        // Checked digit by digit because toInt also accepts a sign: a length of "-5" would move i
        // backwards.
        for (const char c : id + len)
            if (c < '0' || c > '9') {
                erro = QStringLiteral("ID ou tamanho não numérico em %1%2").arg(prefixo).arg(i);
                return false;
            }
        const int n = len.toInt();
        // The length counts UTF-8 bytes, not characters. In "5913Fulano de Tal" the ID is 59 and n
        // is 13, so the next field starts 17 bytes further on. Since no field may run past the
        // end, the loop can only finish with i exactly at p.size().
        if (i + 4 + n > p.size()) {
            erro = QStringLiteral("campo %1%2 passa do fim").arg(prefixo, QString::fromLatin1(id));
            return false;
        }
        const QString chave = prefixo + QString::fromLatin1(id);
        // QMap::insert would silently replace the earlier value, so a repeated ID is caught here.
        // The prefix keeps "26.01" apart from a top-level "01".
        if (campos.contains(chave)) {
            erro = QStringLiteral("campo %1 repetido").arg(chave);
            return false;
        }
        campos.insert(chave, p.mid(i + 4, n));
        i += 4 + n;
    }
    return true;
}

// A byte of 0x80 or more fails on either kind of char: as a negative number it is below 0x20, as a
// positive one above 0x7E. An empty value passes, so an absent optional field does too.
bool asciiImprimivel(const QByteArray &v)
{
    for (const char c : v)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Reads a payload the way the BR Code manual lays it out; any breach of the
// layout fails the calling test. Returns the fields found.
TCampos lerBrCode(const QString &payload)
{
    // Converted once, because both the field lengths and the CRC are defined over bytes.
    const QByteArray p = payload.toUtf8();
    TCampos c;
    QString erro;
    // Without a readable top level the checks below would only add noise, so this is the one
    // breach that returns early. A broken template is reported and the remaining checks still run.
    if (!lerNivel(p, QString(), c, erro)) {
        ADD_FAILURE() << erro.toStdString() << " em " << p.toStdString();
        return c;
    }
    // Only these two fields are templates holding a further TLV level. Their subfields join the
    // same map as "26.00", "62.05" and so on, beside the raw template value under "26" or "62".
    for (const char *pai : {"26", "62"})
        if (c.contains(pai) && !lerNivel(c.value(pai), QLatin1String(pai) + QLatin1Char('.'), c, erro))
            ADD_FAILURE() << erro.toStdString() << " em " << p.toStdString();

    // Tested on the raw bytes because the map is sorted by key and no longer knows which field
    // came first.
    EXPECT_TRUE(p.startsWith("000201")) << p.toStdString();
    for (const char *id : {"00", "26", "26.00", "52", "53", "58", "59", "60", "62", "62.05", "63"})
        EXPECT_TRUE(c.contains(id)) << "sem o campo " << id << ": " << p.toStdString();
    // A static code carries its key in 26.01 and a dynamic one its location in 26.25; either
    // satisfies this check, as the reader is not told which kind it was given.
    EXPECT_TRUE(c.contains("26.01") || c.contains("26.25")) << p.toStdString();
    EXPECT_EQ(c.value("26.00"), "br.gov.bcb.pix");
    EXPECT_EQ(c.value("53"), "986");
    EXPECT_EQ(c.value("58"), "BR");
    EXPECT_EQ(c.value("52").size(), 4);
    // Upper limits only: an absent field reads as an empty value and passes, which is needed
    // because a payload normally has just one of 26.25 and 26.01.
    for (const auto &[id, max] : {std::pair{"59", 25}, {"60", 15}, {"62.05", 25}, {"26.25", 77}, {"26.01", 77}}) {
        EXPECT_LE(c.value(id).size(), max) << id << ": " << p.toStdString();
    }
    EXPECT_FALSE(c.value("59").isEmpty()) << p.toStdString();
    EXPECT_FALSE(c.value("60").isEmpty()) << p.toStdString();
    for (const char *id : {"59", "60", "26.02"})
        EXPECT_TRUE(asciiImprimivel(c.value(id))) << id << ": " << p.toStdString();
    // The amount is optional, but once present it needs a dot, two decimals and a value above
    // zero. For "10.13" the size is 5 and the dot is at 2, leaving 5 - 2 - 1 = 2 decimals. The
    // limit of 13 includes the dot.
    if (c.contains("54")) {
        const QByteArray v = c.value("54");
        EXPECT_LE(v.size(), 13) << v.toStdString();
        const int ponto = v.indexOf('.');
        EXPECT_EQ(v.count('.'), 1) << v.toStdString();
        EXPECT_EQ(v.size() - ponto - 1, 2) << v.toStdString();
        EXPECT_GT(v.toDouble(), 0.0) << v.toStdString();
    }
    // The CRC closes the payload and covers every byte before its value.
    EXPECT_EQ(p.mid(p.size() - 8, 4), "6304") << p.toStdString();
    // The sum includes the "6304" header and leaves out just the four digits. QByteArray::number
    // writes lower case without padding, so 0x29B must be raised and filled to "029B" before the
    // comparison.
    const QByteArray crc = QByteArray::number(crcIndependente(p.left(p.size() - 4)), 16).toUpper().rightJustified(4, '0');
    EXPECT_EQ(c.value("63"), crc) << p.toStdString();
    return c;
}

// Its 36 characters matter: with the four-byte header it takes 40 bytes of field 26, a figure
// LongFreeTextIsCutWithinTheAccountTemplate subtracts.
const QString kChave = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
const QString kURL = QStringLiteral("https://pix.example.com/qr/v2/9d36b84fc70b478fb95c12729b90ca25");

// The merchant data one case hands to a path.
struct TEntrada {
    // The defaults form an input that each path accepts, so a test changes only the member it is
    // about and a refusal can be traced to that member.
    QString nome = QStringLiteral("Fulano de Tal");
    QString cidade = QStringLiteral("BRASILIA");
    QString info;
    QString txid;
    rtl::Currency valor;
    QString url = kURL;
};

using TCaminho = std::function<QString(const TEntrada &)>;

// Works for any builder type with these four members. The key or URL is left to the caller, since
// the static and dynamic builders differ there.
template <class Q>
Q comDados(const TEntrada &e)
{
    Q qr;
    qr.NomeRecebedor = e.nome;
    qr.CidadeRecebedor = e.cidade;
    qr.TxId = e.txid;
    qr.Valor = e.valor;
    return qr;
}

QString estatico(const TEntrada &e)
{
    auto qr = comDados<TPxPIXQRCodeEstatico>(e);
    qr.ChavePix = kChave;
    qr.infoAdicional = e.info;
    return qr.AsString();
}

QString dinamico(const TEntrada &e)
{
    auto qr = comDados<TPxPIXQRCodeDinamico>(e);
    qr.URL = e.url;
    return qr.AsString();
}

// The merchant data goes in through the receiver's setters rather than straight into a builder, so
// these paths also exercise the cleaning the setters do.
std::unique_ptr<TPixCDLoc> cliente(const TEntrada &e)
{
    auto client = std::make_unique<TPixCDLoc>();
    client->Recebedor().SetNome(e.nome);
    client->Recebedor().SetCidade(e.cidade);
    return client;
}

// The two client calls order their arguments differently: the static one takes amount, info, TXID
// and the dynamic one TXID, amount.
QString clienteEstatico(const TEntrada &e) { return cliente(e)->GerarQRCodeEstatico(kChave, e.valor, e.info, e.txid); }
QString clienteDinamico(const TEntrada &e) { return cliente(e)->GerarQRCodeDinamico(e.url, e.txid, e.valor); }

// The code rebuilt from a stored location for a printed boleto.
QString localGuardado(const TEntrada &e)
{
    // Neither e.valor nor e.info is handed on here, nor in tituloGuardado, which is why both rows
    // in kCaminhos have leValor and estatico false.
    TConfiguracaoPix cfg;
    cfg.RecebedorNome = e.nome;
    cfg.RecebedorCidade = e.cidade;
    TCobranca cob;
    cob.QR_IDLOCATION = QStringLiteral("55");
    cob.QR_LOCATION = e.url;
    cob.QR_TXID = e.txid;
    return MontarQrCodeLocation(cfg, cob).QrCode;
}

// The same, through the title's own operation.
QString tituloGuardado(const TEntrada &e)
{
    bo::TboTitulo t;
    t.EmissaoQrCode->Gerar = 1;
    t.EmissaoQrCode->RecebedorNome = e.nome;
    t.EmissaoQrCode->RecebedorCidade = e.cidade;
    t.EmissaoQrCode->idLocation = QStringLiteral("55");
    t.EmissaoQrCode->Location = e.url;
    t.EmissaoQrCode->TXID = e.txid;
    return bo::GerarLocationPix(t).QrCode;
}

// Each test loops over this table, so a new way of producing a code gets the layout checks by
// adding a row. Set estatico when the path builds from a key and takes the free text, and leValor
// when it passes e.valor on; the tests skip or switch their expectations by these flags.
const struct {
    const char *nome;
    TCaminho gerar;
    bool estatico;
    bool leValor;
} kCaminhos[] = {
    {"static builder", estatico, true, true},
    {"dynamic builder", dinamico, false, true},
    {"client, static", clienteEstatico, true, true},
    {"client, dynamic", clienteDinamico, false, true},
    {"stored location", localGuardado, false, false},
    {"title, stored location", tituloGuardado, false, false},
};

// The message of the EPxPixException a path raises; empty when none.
QString recusa(const TCaminho &gerar, const TEntrada &e)
{
    // A payload returned where a refusal was expected is itself recorded as a failure. Exceptions
    // of other types are not caught and reach the test framework.
    try {
        const QString p = gerar(e);
        ADD_FAILURE() << "no exception; payload " << p.toStdString();
    } catch (const EPxPixException &ex) {
        return ex.Message();
    }
    return {};
}

} // namespace

TEST(BrCodeLeiaute, MerchantNameAndCityAreNeverEmpty)
{
    // Problems are gathered into one message, name before city, each ending in a line break. A
    // name made only of characters that cannot be reduced counts as missing, just like a blank
    // one.
    const struct {
        const char *caso;
        QString nome, cidade;
        QString mensagem;
    } casos[] = {
        {"no name", "", "BRASILIA", "Nome do Recebedor não informado\r\n"},
        {"blank name", "   ", "BRASILIA", "Nome do Recebedor não informado\r\n"},
        {"name with no readable character", QStringLiteral("東京"), "BRASILIA", "Nome do Recebedor não informado\r\n"},
        {"no city", "Fulano", "", "Cidade do Recebedor não informada\r\n"},
        {"neither", "", QStringLiteral("\t"), "Nome do Recebedor não informado\r\nCidade do Recebedor não informada\r\n"},
    };
    for (const auto &cam : kCaminhos)
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(cam.nome) + " / " + c.caso);
            TEntrada e;
            e.nome = c.nome;
            e.cidade = c.cidade;
            EXPECT_EQ(recusa(cam.gerar, e), c.mensagem);
        }
}

TEST(BrCodeLeiaute, TextsAreReducedToWhatReadersAcceptBeforeTheyAreCut)
{
    const QString decomposto = QStringLiteral("Jose\u0301 Conceic\u0327a\u0303o");  // combining marks
    // Expected values are what remains after reduction and cutting. Twenty decomposed "é" are 40
    // code units but reduce to 20 letters, so nothing is cut; thirteen "ß" become 26 letters and
    // lose one. Dropping a foreign word keeps the spaces on both sides of it, hence the double
    // space in "Loja  Ltda".
    const struct {
        const char *caso;
        QString nome, cidade, info;
        QByteArray nome59, cidade60, info2602;
    } casos[] = {
        {"combining marks", decomposto, QStringLiteral("Sa\u0303o Paulo"), decomposto, "Jose Conceicao", "Sao Paulo",
         "Jose Conceicao"},
        {"letters without decomposition", QStringLiteral("Søren Æsir Straße"), QStringLiteral("Łódź"),
         QStringLiteral("Ørsted Œuvre"), "Soren AEsir Strasse", "Lodz", "Orsted OEuvre"},
        {"quotes and dashes", QStringLiteral("O’Brien – “Casa”"), QStringLiteral("Itu—SP"),
         QStringLiteral("Pedido ‘42’ — lote"), "O'Brien - \"Casa\"", "Itu-SP", "Pedido '42' - lote"},
        {"other scripts dropped", QStringLiteral("Loja 東京 Ltda"), QStringLiteral("Rio\u00A0Branco"),
         QStringLiteral("Ref ☺ 7"), "Loja  Ltda", "Rio Branco", "Ref  7"},
        // the limits count characters after the reduction
        {"25 and 15 counted on the reduced text", QString(20, QChar(u'e')).replace(QLatin1String("e"), QStringLiteral("e\u0301")),
         QStringLiteral("Sa\u0303o Jose\u0301 dos Campos"), QString(), QByteArray(20, 'e'), "Sao Jose dos Ca", ""},
        {"a folding that grows is cut after it", QString(13, QChar(u'ß')), "Recife", QString(), QByteArray(25, 's'),
         "Recife", ""},
    };
    for (const auto &cam : kCaminhos)
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(cam.nome) + " / " + c.caso);
            TEntrada e;
            e.nome = c.nome;
            e.cidade = c.cidade;
            e.info = c.info;
            const TCampos f = lerBrCode(cam.gerar(e));
            EXPECT_EQ(f.value("59"), c.nome59);
            EXPECT_EQ(f.value("60"), c.cidade60);
            // The dynamic and stored-location paths do not pass e.info on, so field 26.02 can only
            // be compared for static codes.
            if (cam.estatico) {
                EXPECT_EQ(f.value("26.02"), c.info2602);
            }
        }
}

TEST(BrCodeLeiaute, LongFreeTextIsCutWithinTheAccountTemplate)
{
    // 26-02 takes what room 26 leaves; a cut must never split a character
    for (const QString &info : {QString(80, QChar(u'ç')), QStringLiteral("Serviços de manutenção ") + QString(60, QChar(u'ã')),
                                QString(80, QLatin1Char('x'))}) {
        for (const auto &gerar : {TCaminho(estatico), TCaminho(clienteEstatico)}) {
            TEntrada e;
            e.info = info;
            const TCampos f = lerBrCode(gerar(e));
            EXPECT_LE(f.value("26").size(), 99);
            // The template holds 99 bytes because its length has two digits. The 14-character
            // identifier in 26.00 takes 18 with its header, the key 40, and the header of 26.02
            // another 4, leaving 37. Each text is longer than that, so the cut must fill the room
            // exactly.
            EXPECT_EQ(f.value("26.02").size(), 99 - 18 - 40 - 4);
        }
    }
}

TEST(BrCodeLeiaute, LocationUrlFitsItsField)
{
    const QString base = QStringLiteral("pix.example.com/qr/v2/");
    // The limit of 77 is what field 26 has left: 99 less 18 for the identifier and 4 for the
    // header of 26.25.
    const QString cabe = base + QString(77 - base.size(), QLatin1Char('a'));
    const QString naoCabe = cabe + QLatin1Char('b');
    ASSERT_EQ(cabe.size(), 77);
    for (const auto &cam : kCaminhos) {
        if (cam.estatico) continue;
        SCOPED_TRACE(cam.nome);
        for (const QString &url : {cabe, QStringLiteral("https://") + cabe, QStringLiteral("HTTP://") + cabe}) {
            TEntrada e;
            e.url = url;
            EXPECT_EQ(lerBrCode(cam.gerar(e)).value("26.25"), cabe.toLatin1());
        }
        for (const QString &url : {naoCabe, QStringLiteral("https://") + naoCabe}) {
            TEntrada e;
            e.url = url;
            EXPECT_EQ(recusa(cam.gerar, e), QStringLiteral("URL do location com mais de 77 caracteres: ") + naoCabe);
        }
    }
}

TEST(BrCodeLeiaute, AmountIsPositiveAndAtMostThirteenCharacters)
{
    // These sit on both sides of each limit. Half a cent rounds up to 0.01 and passes, while 0.004
    // rounds to 0.00 and is refused rather than left out. 9999999999.99 has exactly 13 characters,
    // and one cent more needs 14.
    const struct {
        rtl::Currency valor;
        QByteArray campo54;  // empty: refused
        QString mensagem;
    } casos[] = {
        {rtl::Currency::FromDouble(0.005), "0.01", {}},
        {rtl::Currency::FromDouble(1234.5), "1234.50", {}},
        {rtl::Currency::FromCents(999999999999), "9999999999.99", {}},
        {rtl::Currency::FromCents(1000000000000), {}, "Valor do BR Code com mais de 13 caracteres: 10000000000.00"},
        {rtl::Currency::FromDouble(-10), {}, "Valor do BR Code deve ser positivo: -10.00"},
        {rtl::Currency::FromDouble(0.004), {}, "Valor do BR Code deve ser positivo: 0.00"},
    };
    for (const auto &cam : kCaminhos) {
        if (!cam.leValor) continue;
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(cam.nome) + " / " + c.valor.ToString().toStdString());
            TEntrada e;
            e.valor = c.valor;
            if (c.campo54.isEmpty())
                EXPECT_EQ(recusa(cam.gerar, e), c.mensagem);
            else
                EXPECT_EQ(lerBrCode(cam.gerar(e)).value("54"), c.campo54);
        }
    }
}

TEST(BrCodeLeiaute, StaticTxidOverTwentyFiveCharactersIsRefused)
{
    const QString txid25(25, QLatin1Char('A')), txid32 = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    for (const auto &cam : kCaminhos) {
        SCOPED_TRACE(cam.nome);
        TEntrada e;
        e.txid = txid25;
        EXPECT_EQ(lerBrCode(cam.gerar(e)).value("62.05"), txid25.toLatin1());
        e.txid = txid32;
        // A static code has nowhere else to carry the TXID, so an overlong one is an error there,
        // while the other paths write the placeholder "***".
        if (cam.estatico)
            EXPECT_EQ(recusa(cam.gerar, e), QStringLiteral("TXID com mais de 25 caracteres: ") + txid32);
        else  // a dynamic code's reader takes the TXID from the location
            EXPECT_EQ(lerBrCode(cam.gerar(e)).value("62.05"), "***");
    }
}

TEST(BrCodeLeiaute, ReaderCatchesWhatItMust)
{
    // the test's own reader, shown to refuse a payload whose CRC or a length is off
    TEntrada e;
    const QString bom = estatico(e);
    // The untouched payload has to pass first; otherwise the failures expected below would prove
    // nothing about the two alterations.
    lerBrCode(bom);
    EXPECT_FALSE(::testing::Test::HasFailure());
    QString crcErrado = bom;
    // Picks a digit that differs from the present one, so the CRC is wrong whatever it was.
    crcErrado[crcErrado.size() - 1] = crcErrado.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
    QString tamanhoErrado = bom;
    // With 14 instead of 13 the name swallows the "6" of "6008BRASILIA", and the next header reads
    // "008B", whose length is not a number.
    tamanhoErrado.replace(QLatin1String("5913Fulano"), QLatin1String("5914Fulano"));
    for (const QString &ruim : {crcErrado, tamanhoErrado}) {
        ::testing::TestPartResultArray falhas;
        {
            ::testing::ScopedFakeTestPartResultReporter r(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &falhas);
            lerBrCode(ruim);
        }
        // Stands outside the block on purpose: while the reporter lives it diverts failures into
        // falhas, and would hide a failure of this check as well.
        EXPECT_GT(falhas.size(), 0) << ruim.toStdString();
    }
}

TEST(BrCodeLeiaute, AccountTemplateAlwaysCarriesItsKeyOrLocation)
{
    const struct {
        const char *caso;
        std::function<QString()> gerar;
        QString mensagem;
    } casos[] = {
        {"static code without key", [] {
             auto qr = comDados<TPxPIXQRCodeEstatico>(TEntrada());
             qr.ChavePix = QStringLiteral("  ");
             return qr.AsString();
         }, "Chave Pix não informada\r\n"},
        {"static code with a key wider than its field", [] {
             auto qr = comDados<TPxPIXQRCodeEstatico>(TEntrada());
             // The key has the shape of an e-mail address and is one character over the 77 that
             // field 26.01 allows, so its width is what gets it refused.
             qr.ChavePix = QString(71, QLatin1Char('a')) + QStringLiteral("@ex.com");  // 78 characters
             return qr.AsString();
         }, "Chave Pix inválida\r\n"},
        {"dynamic code without location", [] {
             TEntrada e;
             // Nothing is left once the scheme is removed, so this counts as a missing location,
             // the same as a blank URL.
             e.url = QStringLiteral("https://");
             return dinamico(e);
         }, "URL do location não informada"},
        {"dynamic code with a blank URL", [] {
             TEntrada e;
             e.url = QStringLiteral(" ");
             return dinamico(e);
         }, "URL do location não informada"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The outer lambda ignores its TEntrada and only adapts the case to the signature recusa
        // expects; each case builds its own input.
        EXPECT_EQ(recusa([&](const TEntrada &) { return c.gerar(); }, TEntrada()), c.mensagem);
    }
}
