// The PIX operations of a title against a small fake of the provider's API.
#include "PixStub.h"
#include "boleto/pix/UPixLocation.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/Win1252.h"
#include <QDateTime>
#include <QRegularExpression>
#include <QMap>
#include <gtest/gtest.h>

using namespace pix;
using namespace pixtest;
using bo::TboTitulo;

namespace {

// Every endpoint path of the sandbox starts with this. FakePsp and ApiLine cut it off by length,
// so a change of the base path has to be made here.
const QString kApi = QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2");
const QString kChave = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");

// Keeps charges and locations as the provider would and answers the API.
struct FakePsp {
    // Holding the charges as ordered JSON keeps the keys in the order in which they were sent,
    // which a later test checks on the consulted answer.
    QMap<QString, ordered_json> charges;  // "cob/TX" or "cobv/TX"
    QMap<qint64, ordered_json> locs;
    // The first location of each test gets id 100, and the tests rely on that in values such as
    // "loc-100" and "GET /loc/100".
    qint64 nextLoc = 100;

    // Stores the location and returns a copy. The txid key is left out, not set empty, when the
    // location belongs to no charge yet.
    ordered_json newLoc(const char *tipo, const QString &txid = {})
    {
        const qint64 id = nextLoc++;
        ordered_json l = {{"id", id},
                          {"location", QStringLiteral("pix.example.com/qr/v2/loc-%1").arg(id).toStdString()},
                          {"tipoCob", tipo},
                          {"criacao", "2026-12-15T10:00:00Z"}};
        if (!txid.isEmpty())
            l["txid"] = txid.toStdString();
        locs[id] = l;
        return l;
    }

    // Takes the path apart into kind and id and answers by method. A path that matches nothing
    // ends in the 404 at the bottom, so a wrong URL appears as a problem on the title.
    StubResponse operator()(const StubRequest &r)
    {
        if (r.Path() == "/api/jwt")
            return TokenResponse();
        const QString path = r.Path().mid(kApi.size());
        const QStringList parts = path.split('/', Qt::SkipEmptyParts);
        const QString kind = parts.value(0), id = parts.value(1);
        if ((kind == "cob" || kind == "cobv") && r.method == "PUT") {
            // The created charge echoes the request and adds what the provider would assign: txid,
            // location, status and a copy-and-paste code. "COPIA-" plus the txid is no real BR
            // Code, which lets tests tell the provider's code from one built locally.
            ordered_json c = ParseJson(r.body);
            const ordered_json loc = newLoc(kind == "cob" ? "cob" : "cobv", id);
            c["txid"] = id.toStdString();
            c["revisao"] = 0;
            c["loc"] = loc;
            c["location"] = loc["location"];
            c["status"] = "ATIVA";
            c["pixCopiaECola"] = ("COPIA-" + id).toStdString();
            charges[kind + "/" + id] = c;
            return StubResponse::Json(201, JsonBytes(c), "Created");
        }
        if (kind == "cob" || kind == "cobv") {
            if (!charges.contains(kind + "/" + id))
                return StubResponse::Json(404, R"({"title":"Cobrança não encontrada","status":404,"detail":"txid inexistente"})", "Not Found");
            // A reference into the map, so the status set by a PATCH stays stored and is seen by
            // later requests and by the tests.
            ordered_json &c = charges[kind + "/" + id];
            if (r.method == "PATCH")
                c["status"] = ParseJson(r.body)["status"];
            return StubResponse::Json(200, JsonBytes(c));
        }
        if (kind == "loc" && r.method == "POST")
            return StubResponse::Json(201, JsonBytes(newLoc("cob")), "Created");
        // An id that is not a number converts to 0. Since ids start at 100, it finds nothing and
        // falls through to the 404.
        if (kind == "loc" && locs.contains(id.toLongLong()))
            return StubResponse::Json(200, JsonBytes(locs[id.toLongLong()]));
        return StubResponse::Json(404, R"({"title":"Não encontrado","status":404,"detail":"recurso inexistente"})", "Not Found");
    }
};

// The GUIDs made during a test are numbered; a TXID is the GUID's 32 digits.
QString txidOf(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')).toUpper(); }
// Inserts the dashes from the back so that the earlier positions do not shift, giving groups of
// 8-4-4-4-12 digits. For n = 1 the last group is 000000000001.
QUuid guidOf(int n)
{
    QString h = txidOf(n);
    return QUuid::fromString(QLatin1Char('{') + h.insert(20, '-').insert(16, '-').insert(12, '-').insert(8, '-') + QLatin1Char('}'));
}

// Every title operation runs against fake, and the generated GUIDs are numbered by guid, which is
// declared before the override because the override's lambda increments it.
class PixTitulo : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.SetHandler([this](const StubRequest &r) { return fake(r); });
        auto &e = *titulo.EmissaoQrCode;
        e.Gerar = 1;
        e.ChavePIX = kChave;
        e.RecebedorNome = QStringLiteral("Loja Exemplo");
        e.RecebedorCidade = QStringLiteral("Recife");
        e.RecebedorUF = QStringLiteral("PE");
        e.RecebedorCEP = QStringLiteral("50000-000");
        e.Ambiente = 0;
        e.TimeOut = 10000;
        e.CodigoBanco = 341;
        e.ClientID = QStringLiteral("id-1");
        e.ClientSecret = QStringLiteral("secret");
        e.CompradorNome = QStringLiteral("João da Silva");
        e.CompradorDocumento = QStringLiteral("123.456.789-01");
        // More than two decimals, so that the rounding shows: the requests must carry "10.12".
        e.ValorOriginal = 10.12346;
        e.TempoExpiracao = 3600;
        e.Vencimento = rtl::EncodeDate(2026, 12, 31);
        e.DiasPagarAposVenc = 30;
    }
    // API requests (the token requests left out)
    QList<StubRequest> Api() const
    {
        QList<StubRequest> out;
        for (const StubRequest &r : server.Requests())
            if (r.Path() != "/api/jwt")
                out << r;
        return out;
    }
    // Gives "METHOD /path" without the common prefix, for instance "PUT /cob/TX". The index leaves
    // out token requests, so it does not depend on how often an operation authenticates.
    QString ApiLine(int i) const
    {
        const StubRequest r = Api().value(i);
        return r.method + ' ' + r.target.mid(kApi.size());
    }
    void ExpectEmpty(const bo::TQrCodePIX &q)
    {
        EXPECT_TRUE(q.QrCode.isEmpty() && q.IdTX.isEmpty() && q.idLocation.isEmpty() && q.Location.isEmpty());
    }

    StubServer server;
    StubInstallation installation{server};
    FakePsp fake;
    int guid = 0;
    rtl::GUIDGeneratorOverride guids{[this] { return guidOf(++guid); }};
    TboTitulo titulo;
};

} // namespace

TEST_F(PixTitulo, NothingHappensWithoutGerarOrForAnotherBank)
{
    // The leftover values show who clears what: the three generating calls empty the result even
    // when Gerar is 0, while ConsultarLocation then leaves it untouched.
    titulo.QRCodePix->QrCode = "old";
    titulo.QRCodePix->IdTX = "old";
    titulo.EmissaoQrCode->Gerar = 0;
    titulo.EmissaoQrCode->idLocation = "7";
    ExpectEmpty(bo::GerarCobrancaImediataPix(titulo));
    titulo.QRCodePix->QrCode = "old";
    ExpectEmpty(bo::GerarCobrancaPix(titulo));
    titulo.QRCodePix->QrCode = "old";
    ExpectEmpty(bo::GerarLocationPix(titulo));
    titulo.QRCodePix->QrCode = "old";
    EXPECT_EQ(bo::ConsultarLocation(titulo).QrCode, "old");
    auto consulta = bo::ConsultarCobrancaImediataTXId(titulo);
    EXPECT_TRUE(consulta->QrCodePIX.QrCode.isEmpty() && consulta->RetornoJson.isEmpty());

    titulo.EmissaoQrCode->Gerar = 1;
    // Gerar is on again, but the bank is another one. The calls again give an empty result and
    // send nothing, not even a token request.
    titulo.EmissaoQrCode->CodigoBanco = 237;
    ExpectEmpty(bo::GerarCobrancaImediataPix(titulo));
    ExpectEmpty(bo::GerarCobrancaPix(titulo));
    EXPECT_EQ(server.Count(), 0);
}

TEST_F(PixTitulo, ImmediateChargeIsCreatedWithTheTitlesData)
{
    titulo.EmissaoQrCode->AlterarValor = true;
    const bo::TQrCodePIX &q = bo::GerarCobrancaImediataPix(titulo);
    // The result is the title's own QRCodePix and not a copy, so q changes with every later
    // operation on the title. Keep a value such as the TXID in a string of its own if it is needed
    // afterwards.
    EXPECT_EQ(&q, &*titulo.QRCodePix);
    ASSERT_EQ(Api().size(), 1);
    const QString tx = q.IdTX;
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(tx).hasMatch()) << tx.toStdString();
    EXPECT_EQ(ApiLine(0), "PUT /cob/" + tx);
    const StubRequest put = Api()[0];
    EXPECT_EQ(put.Header("Content-Type"), "application/json");
    // Compared byte for byte, so key order counts too. 10.12346 becomes "10.12", the document is
    // reduced to its 11 digits and sent as cpf, and AlterarValor adds modalidadeAlteracao 1.
    EXPECT_EQ(put.body, QByteArray(R"({"calendario":{"expiracao":3600},"devedor":{"cpf":"12345678901","nome":"João da Silva"},)"
                                   R"("valor":{"original":"10.12","modalidadeAlteracao":1},"chave":")")
                            + kChave.toUtf8() + "\"}");
    EXPECT_EQ(q.QrCode, "COPIA-" + tx);
    EXPECT_EQ(q.idLocation, "100");
    EXPECT_EQ(q.Location, "pix.example.com/qr/v2/loc-100");
    // Creating a charge does not store its TXID among the issuing data. The caller has to copy it
    // there if the next call is to find the charge again.
    EXPECT_TRUE(titulo.EmissaoQrCode->TXID.isEmpty());
    EXPECT_TRUE(bo::UltimoProblemaPix(titulo).IsEmpty());
}

TEST_F(PixTitulo, ActiveChargeIsReusedOnlyWhileItMatches)
{
    bo::GerarCobrancaImediataPix(titulo);
    const QString t1 = titulo.QRCodePix->IdTX;
    auto &e = *titulo.EmissaoQrCode;
    // Does what a caller does between two calls: it stores the result on the title, so that the
    // next call finds the previous charge.
    auto putBack = [&] {
        e.TXID = titulo.QRCodePix->IdTX;
        e.idLocation = titulo.QRCodePix->idLocation;
        e.Location = titulo.QRCodePix->Location;
    };

    // same amount, key and debtor: rebuilt from the stored location, no new charge
    putBack();
    // One request has been sent so far, so before is 1. The five calls that follow send 1, 3, 3, 2
    // and 2 requests, which gives the offsets up to before + 10.
    const int before = Api().size();
    const bo::TQrCodePIX &q = bo::GerarCobrancaImediataPix(titulo);
    EXPECT_EQ(Api().size(), before + 1);
    EXPECT_EQ(ApiLine(before), "GET /cob/" + t1);
    // A separate client, linked to no provider, builds the expected code from recipient, location
    // and TXID. The reused charge must give this code and not the "COPIA-" text of the fake.
    TPixCDLoc client;
    client.Recebedor().SetNome(e.RecebedorNome);
    client.Recebedor().SetCidade(e.RecebedorCidade);
    client.Recebedor().SetCEP(e.RecebedorCEP);
    EXPECT_EQ(q.QrCode, client.GerarQRCodeDinamico("pix.example.com/qr/v2/loc-100", t1));
    EXPECT_EQ(q.IdTX, t1);

    // another amount: the old charge is removed before a new one is created
    putBack();
    // A different amount means that the old charge no longer fits. It is looked up, removed and
    // only then replaced, so that two payable charges never exist side by side.
    e.ValorOriginal = 20;
    bo::GerarCobrancaImediataPix(titulo);
    const QString t2 = titulo.QRCodePix->IdTX;
    EXPECT_NE(t2, t1);
    EXPECT_EQ(ApiLine(before + 1), "GET /cob/" + t1);
    EXPECT_EQ(ApiLine(before + 2), "PATCH /cob/" + t1);
    EXPECT_EQ(Api()[before + 2].body, R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})");
    EXPECT_EQ(ApiLine(before + 3), "PUT /cob/" + t2);
    EXPECT_EQ(fake.charges["cob/" + t1]["status"], "REMOVIDA_PELO_USUARIO_RECEBEDOR");

    // active but no stored location: removed and replaced as well
    putBack();
    e.Location.clear();
    bo::GerarCobrancaImediataPix(titulo);
    const QString t3 = titulo.QRCodePix->IdTX;
    EXPECT_EQ(ApiLine(before + 5), "PATCH /cob/" + t2);
    EXPECT_EQ(ApiLine(before + 6), "PUT /cob/" + t3);

    // removed or unknown charges: a new charge at once
    putBack();
    // A charge that is no longer active needs no removal, so the lookup is followed directly by
    // the PUT. An unknown TXID, answered with 404, is treated the same way.
    fake.charges["cob/" + t3]["status"] = "CONCLUIDA";
    bo::GerarCobrancaImediataPix(titulo);
    EXPECT_EQ(ApiLine(before + 7), "GET /cob/" + t3);
    EXPECT_EQ(ApiLine(before + 8), "PUT /cob/" + titulo.QRCodePix->IdTX);
    e.TXID = "DESCONHECIDO";
    bo::GerarCobrancaImediataPix(titulo);
    EXPECT_EQ(ApiLine(before + 9), "GET /cob/DESCONHECIDO");
    EXPECT_EQ(ApiLine(before + 10), "PUT /cob/" + titulo.QRCodePix->IdTX);
    // the same request content as without a stored TXID
    EXPECT_EQ(ParseJson(Api()[before + 10].body)["valor"]["original"], "20.00");
    EXPECT_EQ(ParseJson(Api()[before + 10].body)["devedor"]["cpf"], "12345678901");
}

TEST_F(PixTitulo, ActiveChargeThatCannotBeRemovedIsNotDoubled)
{
    bo::GerarCobrancaImediataPix(titulo);
    titulo.EmissaoQrCode->TXID = titulo.QRCodePix->IdTX;
    titulo.EmissaoQrCode->ValorOriginal = 99;
    // Queued answers are served before the handler is asked. Each title operation authenticates
    // anew, so a token answer has to come first, then the lookup, which still finds the charge
    // active, and then the refused removal.
    server.Push(TokenResponse());
    server.Push(StubResponse::Json(200, JsonBytes(fake.charges.first())));
    server.Push(StubResponse::Json(503, R"({"title":"Indisponível","status":503,"detail":"tente mais tarde"})", "Service Unavailable"));
    ExpectEmpty(bo::GerarCobrancaImediataPix(titulo));
    // A PUT after the failed removal would find the queue empty, reach the fake and add a second
    // charge. A size of 1 therefore proves that none was sent.
    EXPECT_EQ(fake.charges.size(), 1);
    const TProblemaPix p = bo::UltimoProblemaPix(titulo);
    EXPECT_EQ(p.status, 503);
    EXPECT_EQ(p.title, QStringLiteral("Indisponível"));
    EXPECT_EQ(p.detail, "tente mais tarde");
}

TEST_F(PixTitulo, DebtorRules)
{
    auto &e = *titulo.EmissaoQrCode;
    // Only digits count, so this document is as good as empty. Together with a name it raises
    // before a charge is sent, and the reason is kept on the title as well.
    e.CompradorDocumento = "sem dígitos";
    try {
        bo::GerarCobrancaImediataPix(titulo);
        FAIL();
    } catch (const EPxPixException &ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ"));
    }
    EXPECT_FALSE(bo::UltimoProblemaPix(titulo).IsEmpty());
    // Punctuation is dropped and 14 digits remain, so the debtor is sent with cnpj instead of cpf.
    e.CompradorDocumento = "12.345.678/0001-95";
    bo::GerarCobrancaImediataPix(titulo);
    EXPECT_EQ(ParseJson(Api().last().body)["devedor"], ordered_json({{"cnpj", "12345678000195"}, {"nome", "João da Silva"}}));
    // A blank name leaves out the whole debtor although the document is still set. An immediate
    // charge may go without one.
    e.CompradorNome = "  ";
    bo::GerarCobrancaImediataPix(titulo);
    EXPECT_FALSE(ParseJson(Api().last().body).contains("devedor"));
    // a due-date charge needs its debtor
    EXPECT_THROW(bo::GerarCobrancaPix(titulo), EPxPixException);
}

TEST_F(PixTitulo, DueDateChargeBodyFollowsTheSchema)
{
    auto &e = *titulo.EmissaoQrCode;
    e.MultaModaliade = 2;
    e.MultaValorPerc = 2;
    e.JurosModaliade = 3;
    e.JurosValorPerc = 1.5;
    e.DescontoModaliade = 2;
    e.DescontoValorPerc = 5;
    bo::GerarCobrancaPix(titulo);
    ASSERT_EQ(ApiLine(0), "PUT /cobv/" + titulo.QRCodePix->IdTX);
    const ordered_json body = ParseJson(Api()[0].body);
    EXPECT_EQ(body["calendario"], ordered_json({{"dataDeVencimento", "2026-12-31"}, {"validadeAposVencimento", 30}}));
    EXPECT_EQ(body["valor"]["original"], "10.12");
    // The modality is a number, but the percentage is a string with two decimals, so 2 becomes
    // "2.00".
    EXPECT_EQ(body["valor"]["multa"], ordered_json({{"modalidade", 2}, {"valorPerc", "2.00"}}));
    EXPECT_EQ(body["valor"]["juros"], ordered_json({{"modalidade", 3}, {"valorPerc", "1.50"}}));
    // Discount modality 2 needs a list of dated entries, and the title's due date serves as the
    // date of its only entry. Modality 3, checked below, carries the percentage directly. The
    // dumps are compared as text so that key order counts.
    EXPECT_EQ(body["valor"]["desconto"].dump(),
              R"({"modalidade":2,"descontoDataFixa":[{"data":"2026-12-31","valorPerc":"5.00"}]})");

    // Modality 0 means that the block is left out entirely, not sent with zero values.
    e.MultaModaliade = 0;
    e.DescontoModaliade = 3;
    bo::GerarCobrancaPix(titulo);
    const ordered_json second = ParseJson(Api().last().body);
    EXPECT_FALSE(second["valor"].contains("multa"));
    EXPECT_EQ(second["valor"]["desconto"].dump(), R"({"modalidade":3,"valorPerc":"5.00"})");
}

TEST_F(PixTitulo, DueDateChargeIsReplacedOnlyAfterItsReplacementExists)
{
    bo::GerarCobrancaPix(titulo);
    const QString t1 = titulo.QRCodePix->IdTX;
    titulo.EmissaoQrCode->TXID = t1;
    bo::GerarCobrancaPix(titulo);
    const QString t2 = titulo.QRCodePix->IdTX;
    // Three requests: the first PUT, the PUT of the replacement and the PATCH of the old charge.
    // Unlike the immediate charge, the old one is neither looked up first nor removed before the
    // new one exists.
    ASSERT_EQ(Api().size(), 3);
    EXPECT_EQ(ApiLine(1), "PUT /cobv/" + t2);
    EXPECT_EQ(ApiLine(2), "PATCH /cobv/" + t1);
    EXPECT_EQ(fake.charges["cobv/" + t1]["status"], "REMOVIDA_PELO_USUARIO_RECEBEDOR");
    EXPECT_EQ(fake.charges["cobv/" + t2]["status"], "ATIVA");

    // the creation fails: the old charge stays payable and its TXID stays on the title
    titulo.EmissaoQrCode->TXID = titulo.QRCodePix->IdTX;
    server.Push(TokenResponse());
    server.Push(StubResponse::Json(400, R"({"title":"Cobrança inválida","status":400,"detail":"valor.original inválido"})", "Bad Request"));
    ExpectEmpty(bo::GerarCobrancaPix(titulo));
    // Only the failed PUT was added. A PATCH here would have removed the one charge the payer can
    // still use.
    EXPECT_EQ(Api().size(), 4);
    EXPECT_EQ(fake.charges["cobv/" + t2]["status"], "ATIVA");
    EXPECT_EQ(titulo.EmissaoQrCode->TXID, t2);
    const TProblemaPix p = bo::UltimoProblemaPix(titulo);
    EXPECT_EQ(p.status, 400);
    EXPECT_EQ(p.detail, QStringLiteral("valor.original inválido"));
}

TEST_F(PixTitulo, LocationIsRebuiltFromStoredDataOrCreated)
{
    auto &e = *titulo.EmissaoQrCode;
    e.TXID = "TXGUARDADO";
    e.idLocation = "55";
    // An id without its location text is not enough to build a code, yet no request is sent to
    // fetch the text. Only the stored TXID is passed on. q refers to the title's own result and
    // shows the later calls as well.
    const bo::TQrCodePIX &q = bo::GerarLocationPix(titulo);
    EXPECT_TRUE(q.QrCode.isEmpty() && q.idLocation.isEmpty() && q.Location.isEmpty());
    EXPECT_EQ(q.IdTX, "TXGUARDADO");

    e.Location = "pix.example.com/qr/v2/loc-55";
    bo::GerarLocationPix(titulo);
    EXPECT_EQ(q.idLocation, "55");
    EXPECT_EQ(q.QrCode.toString().left(6), "000201");
    // Field 62 has length 14 and holds subfield 05 of length 10, which is TXGUARDADO: 2 + 2 + 10
    // characters make the 14.
    EXPECT_TRUE(q.QrCode.toString().contains("62140510TXGUARDADO"));
    EXPECT_EQ(server.Count(), 0);

    // Without a location id a new location is created. It belongs to no charge, so the old TXID is
    // cleared both from the result and from the issuing data.
    e.idLocation.clear();
    bo::GerarLocationPix(titulo);
    EXPECT_EQ(ApiLine(0), "POST /loc");
    EXPECT_EQ(Api()[0].body, R"({"tipoCob" : "cob"})");
    EXPECT_EQ(q.idLocation, "100");
    EXPECT_EQ(q.Location, "pix.example.com/qr/v2/loc-100");
    EXPECT_TRUE(q.IdTX.isEmpty());
    EXPECT_TRUE(q.QrCode.toString().contains("pix.example.com/qr/v2/loc-100"));
    EXPECT_TRUE(e.TXID.isEmpty());
}

TEST_F(PixTitulo, ConsultLocationIsSilentButKeepsTheProblem)
{
    // An empty id and one that is not a number are both turned away without a request. The old
    // code is cleared, since it may no longer fit, but the TXID stays.
    for (const QString id : {QString(), QStringLiteral("abc")}) {
        titulo.QRCodePix->QrCode = "old";
        titulo.QRCodePix->IdTX = "keep";
        titulo.EmissaoQrCode->idLocation = id;
        EXPECT_NO_THROW(bo::ConsultarLocation(titulo));
        EXPECT_TRUE(titulo.QRCodePix->QrCode.isEmpty());
        EXPECT_EQ(titulo.QRCodePix->IdTX, "keep");
    }
    EXPECT_EQ(server.Count(), 0);

    fake.newLoc("cob", "TXLIGADO");  // id 100
    titulo.EmissaoQrCode->idLocation = "100";
    bo::ConsultarLocation(titulo);
    EXPECT_EQ(ApiLine(0), "GET /loc/100");
    EXPECT_EQ(titulo.QRCodePix->IdTX, "TXLIGADO");
    EXPECT_EQ(titulo.QRCodePix->Location, "pix.example.com/qr/v2/loc-100");
    EXPECT_TRUE(titulo.QRCodePix->QrCode.toString().startsWith("000201"));

    // authentication fails: nothing raised, the reason kept on the title
    server.SetHandler([](const StubRequest &) { return StubResponse::Json(401, R"({"error":"invalid_client"})", "Unauthorized"); });
    // The failed authentication raises inside the operation, but this call swallows it. Class name
    // and message end up in detail, so a caller has to read UltimoProblemaPix to learn of the
    // failure.
    bo::ConsultarLocation(titulo);
    EXPECT_EQ(bo::UltimoProblemaPix(titulo).detail,
              QStringLiteral("EPxPixHttpException: Erro HTTP: 401, Metodo: POST, URL: %1").arg(server.Url("/api/jwt")));
}

TEST_F(PixTitulo, ConsultImmediateChargeWithItsPayment)
{
    bo::GerarCobrancaImediataPix(titulo);
    const QString txid = titulo.QRCodePix->IdTX;
    // Only the location id is stored, not the TXID. The consultation therefore first asks for the
    // location to learn the txid linked to it and then fetches the charge, two requests in this
    // order.
    titulo.EmissaoQrCode->idLocation = titulo.QRCodePix->idLocation;

    auto ativa = bo::ConsultarCobrancaImediataTXId(titulo);
    EXPECT_EQ(ApiLine(1), "GET /loc/100");
    EXPECT_EQ(ApiLine(2), "GET /cob/" + txid);
    EXPECT_EQ(ativa->ConsultaJson, txid);
    EXPECT_EQ(ativa->QrCodePIX.IdTX, txid);
    EXPECT_EQ(ativa->DadosPagamento.Status, TPxPIXStatusCobranca::stcATIVA);
    EXPECT_EQ(ativa->DadosPagamento.Valor, 0);
    EXPECT_EQ(ativa->DadosPagamento.DataHora, 0);
    EXPECT_TRUE(ativa->DadosPagamento.endToEndId.isEmpty());
    EXPECT_EQ(ativa->DadosPagamento.Retorno, rtl::Win1252::Encode(ativa->RetornoJson));
    EXPECT_TRUE(ativa->RetornoJson.startsWith(R"({"calendario":)")) << "the provider's key order is kept";
    // The TXID found through the location is written back to the issuing data, which creating the
    // charge did not do.
    EXPECT_EQ(titulo.EmissaoQrCode->TXID, txid);

    ordered_json &c = fake.charges["cob/" + txid];
    c["status"] = "CONCLUIDA";
    // Two payments on one charge: DadosPagamento takes the first, so the amount is 10.12 and not
    // the sum of 11.12, while CobCompleta keeps both.
    c["pix"] = ordered_json::array({{{"endToEndId", "E1"}, {"txid", txid.toStdString()}, {"valor", "10.12"}, {"horario", "2026-12-15T13:30:00.000Z"}},
                                    {{"endToEndId", "E2"}, {"valor", "1.00"}, {"horario", "2026-12-15T14:00:00Z"}}});
    auto paga = bo::ConsultarCobrancaImediataTXId(titulo);
    EXPECT_EQ(paga->DadosPagamento.Status, TPxPIXStatusCobranca::stcCONCLUIDA);
    EXPECT_EQ(paga->DadosPagamento.endToEndId, "E1");
    EXPECT_DOUBLE_EQ(paga->DadosPagamento.Valor, 10.12);
    // The provider's time is UTC and is stored as local time, so the expected value is converted
    // as well and the test holds in any time zone. The tolerance of 1e-6 days is a little under a
    // tenth of a second.
    EXPECT_NEAR(paga->DadosPagamento.DataHora,
                rtl::FromQDateTime(QDateTime(QDate(2026, 12, 15), QTime(13, 30), Qt::UTC).toLocalTime()), 1e-6);
    EXPECT_EQ(paga->CobCompleta.pix.size(), 2);
}
