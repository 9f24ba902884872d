// The provider pipeline against a local HTTPS server: URLs, OAuth2 tokens,
// headers of bank 341, mutual TLS, redirects, error recording, the log and
// the certificate service.
#include "PixStub.h"
#include "boleto/pix/PixCDPSPItau.h"
#include "platform/rtl/Clock.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pix;
using namespace pixtest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Answer body for the location requests of these tests. It carries no txid, and the location has
// no scheme, which is the form handed to GerarQRCodeDinamico when the expected BR Code is built.
const QByteArray kLoc = R"({"id":7,"location":"pix.example.com/qr/v2/loc7","tipoCob":"cob","criacao":"2026-12-15T10:00:00Z"})";

// Member order matters: installation is built from server, so server must be declared before it.
// Destruction runs the other way round, so client and psp are gone before the server they talk to.
class PixProvider : public ::testing::Test {
protected:
    // Links client and psp and fills in the recipient that a BR Code is built from. With
    // PIX_TEST_LOG set in the environment, log lines go to stderr, but a test that assigns its own
    // QuandoGravarLog replaces that output.
    void SetUp() override
    {
        psp.Name = QStringLiteral("psp");
        client.SetPSP(&psp);
        client.TimeOut = 10000;
        client.Recebedor().SetNome(QStringLiteral("Loja Exemplo"));
        client.Recebedor().SetCidade(QStringLiteral("Recife"));
        client.Recebedor().SetUF(QStringLiteral("PE"));
        psp.SetClientID(QStringLiteral("id-1"));
        // A raw ampersand would end the form field in the token request, so this value only
        // arrives whole if the body carries it as s%26cret-123.
        psp.SetClientSecret(QStringLiteral("s&cret-123"));
        if (qEnvironmentVariableIsSet("PIX_TEST_LOG")) {
            client.NivelLog = 4;
            client.QuandoGravarLog = [](const QString &l, bool &) { fprintf(stderr, "%s\n", qPrintable(l)); };
        }
    }
    // Switches from the sandbox, in which the tests otherwise run, to production and names the
    // client certificate and key as files. Tests that give the certificate as content or as a PFX
    // container set that on top of these files.
    void Producao()
    {
        client.Ambiente = ambProducao;
        psp.SetArquivoCertificado(Pki::Get().clientCertFile);
        psp.SetArquivoChavePrivada(Pki::Get().clientKeyFile);
    }
    // The index counts from the start of the test and includes token requests. value() yields an
    // empty request for an index out of range, so a request that was never sent shows up as a
    // failed comparison and not as a crash.
    StubRequest Req(int i) { return server.Requests().value(i); }

    StubServer server;
    StubInstallation installation{server};
    TPixCDPSPItau psp;
    TPixCDLoc client;
};

} // namespace

// The answers are queued in the order in which the requests must come: one token, then two
// locations. A second token request would take the answer meant for the second location and upset
// the checks.
TEST_F(PixProvider, SandboxTokenThenLocation)
{
    server.Push(TokenResponse());
    server.Push(StubResponse::Json(201, kLoc, QStringLiteral("Created")));
    server.Push(StubResponse::Json(201, kLoc, QStringLiteral("Created")));

    ASSERT_TRUE(psp.epLoc().CriarLocation(QStringLiteral("TX1")));
    EXPECT_EQ(psp.epLoc().LocCompleta.id, 7);
    // The expected code comes from the client itself, so this checks that the location of the
    // answer reached the generator, not the content of the BR Code.
    EXPECT_EQ(psp.epLoc().CopiaECola, client.GerarQRCodeDinamico(QStringLiteral("pix.example.com/qr/v2/loc7")));

    const StubRequest token = Req(0);
    EXPECT_EQ(token.method, "POST");
    EXPECT_EQ(token.target, "/api/jwt");
    EXPECT_EQ(token.body, "grant_type=client_credentials&client_id=id-1&client_secret=s%26cret-123");
    EXPECT_EQ(token.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(token.HasHeader("x-sandbox-token"));
    EXPECT_FALSE(token.HasHeader("Authorization"));

    const StubRequest loc = Req(1);
    EXPECT_EQ(loc.target, "/sandboxapi/pix_recebimentos_ext_v2/v2/loc");
    EXPECT_EQ(loc.body, R"({"tipoCob" : "cob"})");
    EXPECT_EQ(loc.Header("Content-Type"), "application/json");
    EXPECT_EQ(loc.Header("Authorization"), "Bearer tok-1");
    // In the sandbox the same token travels twice, as the bearer token and as x-sandbox-token. The
    // token request itself can carry neither.
    EXPECT_EQ(loc.Header("x-sandbox-token"), "tok-1");
    EXPECT_EQ(loc.Header("Accept-Encoding"), "gzip, compress, deflate");
    EXPECT_FALSE(loc.clientCert);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                    .match(loc.Header("x-correlationID")).hasMatch());
    // With xCorrelationID left empty, each request gets a GUID of its own. Once it is set, the
    // same value goes out with the token request and the endpoint request alike, as the next test
    // shows.
    EXPECT_NE(token.Header("x-correlationID"), loc.Header("x-correlationID"));

    // no city: the location is still created, without a BR Code
    client.Recebedor().SetCidade(QString());
    ASSERT_TRUE(psp.epLoc().CriarLocation(QStringLiteral("TX2")));
    EXPECT_TRUE(psp.epLoc().CopiaECola.isEmpty());
    EXPECT_EQ(server.Count(), 3) << "the token is reused";
}

// Follows how Problema is filled, from a proper problem document down to a body that is not JSON.
// The order of the queued answers decides which call meets which failure.
TEST_F(PixProvider, ConsultLocationPathQueryAndProblems)
{
    psp.xCorrelationID = QStringLiteral("abc");
    // The code is appended as status_code to endpoint URLs only. The token URL stays bare,
    // otherwise the simulated 404 would already be asked of the authentication.
    psp.SandboxStatusCode = QStringLiteral("404");
    server.Push(TokenResponse());
    server.Push(StubResponse::Json(200, kLoc));
    server.Push(StubResponse::Json(404, R"({"type":"https://pix.bcb.gov.br/api/v2/error/PayloadLocationNaoEncontrado","title":"Não Encontrado","status":404,"detail":"Location inexistente"})", "Not Found"));
    server.Push(StubResponse::Json(500, "", "Internal Server Error"));
    server.Push(StubResponse::Json(502, "<html>bad gateway</html>", "Bad Gateway"));

    // An empty id is refused before any traffic: the count of zero shows that not even a token was
    // requested.
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QString()));
    EXPECT_EQ(server.Count(), 0);

    EXPECT_TRUE(psp.epLoc().ConsultarLocation(QStringLiteral("123")));
    EXPECT_EQ(Req(0).target, "/api/jwt") << "the token request is no endpoint request";
    EXPECT_EQ(Req(1).target, "/sandboxapi/pix_recebimentos_ext_v2/v2/loc/123?status_code=404");
    EXPECT_EQ(Req(1).Header("x-correlationID"), "abc");
    EXPECT_EQ(Req(0).Header("x-correlationID"), "abc");

    // The id is one path segment. A raw slash would add a path level and address another resource,
    // so "a b/c" has to arrive as a%20b%2Fc.
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QStringLiteral("a b/c")));
    EXPECT_EQ(Req(2).Path(), "/sandboxapi/pix_recebimentos_ext_v2/v2/loc/a%20b%2Fc");
    const TPxPIXProblema &p = psp.epLoc().Problema;
    EXPECT_EQ(p.status, 404);
    EXPECT_EQ(p.title, QStringLiteral("Não Encontrado"));
    EXPECT_EQ(p.detail, "Location inexistente");

    // The 500 answer has an empty body, so status and title are taken from the HTTP status line
    // and detail stays empty.
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QStringLiteral("1")));
    EXPECT_EQ(psp.epLoc().Problema.status, 500);
    EXPECT_EQ(psp.epLoc().Problema.title, "Internal Server Error");
    EXPECT_EQ(psp.epLoc().Problema.detail, "");

    // A body that is no JSON is kept as it came in detail, while status and title again come from
    // the status line.
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QStringLiteral("2")));
    EXPECT_EQ(psp.epLoc().Problema.status, 502);
    EXPECT_EQ(psp.epLoc().Problema.title, "Bad Gateway");
    EXPECT_EQ(psp.epLoc().Problema.detail, "<html>bad gateway</html>");
}

TEST_F(PixProvider, MutualTlsOnlyInProductionAndNeverForTheCertificateRequest)
{
    Producao();
    psp.SetPFX(QByteArray());  // certificate and key files only
    // Answers are chosen by path here, not by queue order, so a request to an unexpected address
    // gets the location answer and is caught by the path checks below.
    server.SetHandler([](const StubRequest &r) {
        if (r.Path() == "/as/token.oauth2")
            return TokenResponse();
        if (r.Path().endsWith("/solicitacao") || r.Path().endsWith("/renovacao"))
            return StubResponse::Json(200, "certificado");
        return StubResponse::Json(201, kLoc);
    });
    client.DadosAutomacao().NomeAplicacao = QStringLiteral("ERP");

    // Both the token request and the API request must present the client certificate in
    // production. The index then runs on through the test: 0 token, 1 location, 2 certificate
    // request, 3 renewal, 4 and 5 pre-production.
    ASSERT_TRUE(psp.epLoc().CriarLocation(QString()));
    EXPECT_EQ(Req(0).Path(), "/as/token.oauth2");
    EXPECT_TRUE(Req(0).clientCert);
    EXPECT_EQ(Req(1).Path(), "/pix_recebimentos/v2/loc");
    EXPECT_TRUE(Req(1).clientCert);
    EXPECT_FALSE(Req(1).HasHeader("x-sandbox-token"));

    // The temporary token is used directly as the bearer token, so no token request comes between
    // Req(1) and Req(2). No client certificate is presented, since this call is how one is
    // obtained in the first place.
    EXPECT_EQ(psp.SolicitarCertificado(QStringLiteral("temp-9")), "certificado");
    EXPECT_EQ(Req(2).Path(), "/seguranca/v1/certificado/solicitacao");
    EXPECT_FALSE(Req(2).clientCert);
    EXPECT_EQ(Req(2).Header("Authorization"), "Bearer temp-9");
    EXPECT_EQ(Req(2).Header("Content-Type"), "text/plain");
    EXPECT_TRUE(Req(2).body.startsWith("-----BEGIN CERTIFICATE REQUEST-----"));

    // The renewal, unlike the first request, goes out with the existing certificate and the
    // ordinary access token. tok-1 is still valid, so it is reused and Req(3) follows at once.
    EXPECT_EQ(psp.RenovarCertificado(), "certificado");
    EXPECT_EQ(Req(3).Path(), "/seguranca/v1/certificado/renovacao");
    EXPECT_TRUE(Req(3).clientCert);
    EXPECT_EQ(Req(3).Header("Authorization"), "Bearer tok-1");

    // pre-production talks to the sandbox, without certificate or sandbox token
    client.Ambiente = ambPreProducao;
    psp.SetClientID(QStringLiteral("id-2"));  // new credentials: a new token
    // The new handler hands out tok-2 at the sandbox token path. Had the old production token been
    // kept, Req(4) would already be the location request and the path check would fail.
    server.SetHandler([](const StubRequest &r) {
        return r.Path() == "/api/jwt" ? TokenResponse(QStringLiteral("tok-2")) : StubResponse::Json(201, kLoc);
    });
    ASSERT_TRUE(psp.epLoc().CriarLocation(QString()));
    EXPECT_EQ(Req(4).Path(), "/api/jwt");
    EXPECT_EQ(Req(5).Path(), "/sandboxapi/pix_recebimentos_ext_v2/v2/loc");
    EXPECT_FALSE(Req(4).clientCert);
    EXPECT_FALSE(Req(5).clientCert);
    EXPECT_FALSE(Req(5).HasHeader("x-sandbox-token"));
}

TEST_F(PixProvider, CertificateRequestInProductionWithoutTokenSendsNoAuthorization)
{
    Producao();
    client.DadosAutomacao().NomeAplicacao = QStringLiteral("ERP");
    server.Push(StubResponse::Json(200, "ok"));
    // A token of blanks only counts as no token. The header must then be absent altogether, not
    // sent as an empty "Bearer".
    EXPECT_EQ(psp.SolicitarCertificado(QStringLiteral("  ")), "ok");
    ASSERT_EQ(server.Count(), 1);
    EXPECT_FALSE(Req(0).HasHeader("Authorization"));

    // The certificate service reports an HTTP error by raising, where the location calls return
    // false and fill Problema. FAIL() sits in the try block so that a call that returns normally
    // ends the test as failed.
    server.Push(StubResponse::Json(403, "{}", "Forbidden"));
    try {
        psp.SolicitarCertificado(QString());
        FAIL();
    } catch (const EPxPixHttpException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erro HTTP: 403, Metodo: POST, URL: %1")
                                   .arg(server.Url("/seguranca/v1/certificado/solicitacao")));
    }
}

// Reads the generated request back with OpenSSL, so subject, signature and digest are judged by an
// independent parser and not by the code that wrote them.
TEST_F(PixProvider, CsrCarriesTheSubjectAndIsSignedWithSha512)
{
    client.DadosAutomacao().NomeAplicacao = QStringLiteral("ERP Câmbio");
    psp.SetChavePrivada(Pki::Get().clientKeyPem);
    const QString pem = psp.GerarCertificadoCSR();
    const QByteArray bytes = pem.toLatin1();
    // The BIO reads straight from the given memory without copying it, so bytes has to stay alive
    // until the request has been parsed.
    BIO *bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    X509_REQ *req = PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(req, nullptr);
    char subject[512];
    // X509_NAME_oneline prints bytes outside printable ASCII as \xHH. The â of Câmbio therefore
    // appears as \xC3\xA2, which shows that the subject holds UTF-8 and not the single byte E2.
    X509_NAME_oneline(X509_REQ_get_subject_name(req), subject, sizeof subject);
    EXPECT_STREQ(subject, "/CN=id-1/O=Loja Exemplo/OU=ERP C\\xC3\\xA2mbio/L=Recife/ST=PE/C=BR");
    // The key is borrowed from the request and must not be freed separately; it goes with
    // X509_REQ_free below. Verifying with it proves that the request was signed by the private key
    // matching the public key it carries.
    EVP_PKEY *pub = X509_REQ_get0_pubkey(req);
    EXPECT_EQ(X509_REQ_verify(req, pub), 1);
    EXPECT_EQ(X509_REQ_get_signature_nid(req), NID_ecdsa_with_SHA512);
    X509_REQ_free(req);

    // The application name becomes the OU of the subject, and without it the request is refused
    // with an exception that names the missing property.
    client.DadosAutomacao().NomeAplicacao.clear();
    try {
        psp.GerarCertificadoCSR();
        FAIL();
    } catch (const EPxPSPException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Propriedade PxPixCD.DadosAutomacao.NomeAplicacao não atribuida"));
    }
}

TEST_F(PixProvider, Redirects)
{
    // One row per redirect answer. secondPath and secondMethod count only when requests is 2;
    // finalStatus is what the caller gets in the end, which is the redirect status itself when the
    // redirect is not followed.
    struct Case {
        int status;
        QString method;
        QString location;
        int requests;       // sends in all
        QString secondPath;
        QString secondMethod;
        int finalStatus;
    };
    const Case cases[] = {
        {302, "POST", "/next", 2, "/next", "GET", 200},
        {301, "POST", "next", 2, "/a/next", "GET", 200},
        {303, "PUT", "next", 2, "/a/next", "GET", 200},
        {307, "POST", "next", 2, "/a/next", "POST", 200},
        {308, "POST", "next", 1, "", "", 308},
        // another origin or plain http: not followed, the answer is returned
        {302, "POST", QStringLiteral("https://localhost:%1/x").arg(server.Port()), 1, "", "", 302},
        {302, "POST", QStringLiteral("http://127.0.0.1:%1/x").arg(server.Port()), 1, "", "", 302},
        {302, "POST", "ftp://127.0.0.1/x", 1, "", "", 302},
    };
    // The server keeps the requests of all cases, so base marks where the current case begins:
    // Req(base) is its first request and Req(base + 1) the redirected one.
    int base = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location.toStdString() + " " + std::to_string(c.status));
        StubResponse redirect = StubResponse::Json(c.status, "", "Redirect");
        redirect.headers.append({QStringLiteral("Location"), c.location});
        server.Push(redirect);
        // The second answer is queued only if it will be fetched. Left over, it would be served to
        // the next case in place of that case's redirect.
        if (c.requests == 2)
            server.Push(StubResponse::Json(200, "final"));
        // Headers are appended below, so the shared HTTP object has to be emptied first, or each
        // round would send one more Authorization header.
        psp.Http().Clear();
        psp.Http().Headers << QStringLiteral("Authorization:Bearer secret-token");
        psp.Http().Document = "payload";
        psp.Http().MimeType = QStringLiteral("application/json");
        QByteArray resp;
        int status = 0;
        // The result is true even for rows that end in 302 or 308. Callers have to look at status
        // to learn the HTTP outcome.
        EXPECT_TRUE(psp.TransmitirHttp(c.method, server.Url("/a/b"), resp, status));
        EXPECT_EQ(status, c.finalStatus);
        EXPECT_EQ(server.Count() - base, c.requests);
        if (c.requests == 2) {
            const StubRequest second = Req(base + 1);
            EXPECT_EQ(second.Path(), c.secondPath);
            EXPECT_EQ(second.method, c.secondMethod);
            // The body and the Authorization header go along to the second request, even where the
            // method has changed to GET. That is why the target must be of the same origin.
            EXPECT_EQ(second.body, "payload");
            EXPECT_EQ(second.Header("Authorization"), "Bearer secret-token");
            EXPECT_EQ(resp, "final");
        }
        base = server.Count();
    }

    // twelve redirects in a row: the twelfth redirect answer is the result
    server.SetHandler([](const StubRequest &) {
        StubResponse r = StubResponse::Json(302, "", "Found");
        r.headers.append({QStringLiteral("Location"), QStringLiteral("loop")});
        return r;
    });
    QByteArray resp;
    int status = 0;
    // "loop" leads from /a/b to /a/loop and from there to itself. Twelve sends are the first
    // request plus eleven followed redirects; the twelfth answer comes back as an ordinary result,
    // not as an exception.
    EXPECT_TRUE(psp.TransmitirHttp("GET", server.Url("/a/b"), resp, status));
    EXPECT_EQ(status, 302);
    EXPECT_EQ(server.Count() - base, 12);
}

TEST_F(PixProvider, UnauthorizedAndExpiredTokensAuthenticateAgain)
{
    // The clock is fixed at 10:00:00, so the expiry can be computed exactly and passed by moving
    // the clock instead of waiting.
    rtl::ClockOverride clock(rtl::EncodeDateTime(2026, 12, 15, 10, 0, 0));
    QStringList log;
    client.NivelLog = 3;
    client.QuandoGravarLog = [&](const QString &line, bool &) { log << line; };
    server.Push(TokenResponse(QStringLiteral("tok-1"), 300));
    server.Push(StubResponse::Json(401, R"({"title":"Unauthorized","status":401,"detail":"token expirado"})", "Unauthorized"));
    server.Push(TokenResponse(QStringLiteral("tok-2"), 300));
    server.Push(StubResponse::Json(200, kLoc));
    server.Push(TokenResponse(QStringLiteral("tok-3"), 300));
    server.Push(StubResponse::Json(200, kLoc));

    // The 401 is not retried within the same call: the call returns false, the token is dropped,
    // and the next call authenticates first. Hence request 2 is a token request again.
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QStringLiteral("7")));
    // 300 seconds after 10:00:00 is 10:05:00. Times are counted in days, so the tolerance of one
    // millisecond is written as a fraction of a day.
    EXPECT_NEAR(psp.ValidadeToken(), rtl::EncodeDateTime(2026, 12, 15, 10, 5, 0), 1.0 / rtl::MSecsPerDay);
    EXPECT_EQ(psp.epLoc().Problema.detail, "token expirado");
    EXPECT_FALSE(psp.Autenticado());

    EXPECT_TRUE(psp.epLoc().ConsultarLocation(QStringLiteral("7")));
    EXPECT_EQ(Req(2).Path(), "/api/jwt");
    EXPECT_EQ(Req(3).Header("Authorization"), "Bearer tok-2");

    // One second past the expiry. The log is cleared so that the RenovarToken line can only come
    // from the call that follows.
    clock.Set(rtl::EncodeDateTime(2026, 12, 15, 10, 5, 1));
    log.clear();
    EXPECT_TRUE(psp.epLoc().ConsultarLocation(QStringLiteral("7")));
    EXPECT_TRUE(log.contains("RenovarToken"));
    EXPECT_EQ(Req(4).Path(), "/api/jwt");
    EXPECT_EQ(Req(5).Header("Authorization"), "Bearer tok-3");
}

// A failed authentication is raised out of the endpoint call, since no endpoint answer exists from
// which Problema could be filled. The exception is also logged under its class name.
TEST_F(PixProvider, TokenServiceFailures)
{
    QStringList log;
    client.QuandoGravarLog = [&](const QString &line, bool &) { log << line; };
    // With an empty secret, the client_secret field is left out of the form body altogether, as
    // the body check below shows.
    psp.SetClientSecret(QString());
    server.Push(StubResponse::Json(400, R"({"error":"invalid_client"})", "Bad Request"));
    try {
        psp.epLoc().ConsultarLocation(QStringLiteral("1"));
        FAIL();
    } catch (const EPxPixHttpException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erro HTTP: 400, Metodo: POST, URL: %1").arg(server.Url("/api/jwt")));
    }
    EXPECT_EQ(Req(0).body, "grant_type=client_credentials&client_id=id-1");
    EXPECT_TRUE(log.contains(QStringLiteral("EPxPixHttpException: Erro HTTP: 400, Metodo: POST, URL: %1").arg(server.Url("/api/jwt"))));

    // HTTP 200 alone is not enough: an access token of blanks counts as a failed authentication.
    server.Push(StubResponse::Json(200, R"({"access_token":"  ","expires_in":300})"));
    try {
        psp.epLoc().ConsultarLocation(QStringLiteral("1"));
        FAIL();
    } catch (const EPxPixHttpException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erro de Autenticação"));
    }
}

TEST_F(PixProvider, ServerCertificateIsVerified)
{
    // Takes away the extra CA the stub's certificate depends on. The handshake then fails before
    // any HTTP data, so the queued token answer is never fetched and the server has recorded no
    // request.
    THttpClient::SetExtraCAFile(QString());
    server.Push(TokenResponse());
    EXPECT_THROW(psp.epLoc().ConsultarLocation(QStringLiteral("1")), EPxPixHttpException);
    EXPECT_EQ(server.Count(), 0) << "nothing was sent to an unverified server";
}

TEST_F(PixProvider, LogKeepsSecretsOutAndHonoursItsLevel)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pix.log"));
    Producao();
    // Gives certificate and key as PEM text besides the files named by Producao, so at log level 4
    // the key content itself could reach the log.
    psp.SetCertificado(Pki::Get().clientCertPem);
    psp.SetChavePrivada(Pki::Get().clientKeyPem);
    psp.SetSenhaPFX(QStringLiteral("pfx-pass-77"));
    client.ArqLOG = file;
    client.NivelLog = 4;
    QStringList seen;
    client.QuandoGravarLog = [&](const QString &line, bool &) { seen << line; };
    server.Push(TokenResponse(QStringLiteral("tok-secret-1"), 300));
    server.Push(StubResponse::Json(201, kLoc));
    ASSERT_TRUE(psp.epLoc().CriarLocation(QStringLiteral("TX1")));
    EXPECT_TRUE(Req(1).clientCert) << "certificate and key given as content";

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // File and event are joined so that each secret is searched for in both outputs. The client
    // secret is looked for in two spellings, because the form body carries it percent-encoded.
    const QString all = text + seen.join('\n');
    for (const char *secret : {"s&cret-123", "s%26cret-123", "tok-secret-1", "refresh-tok-secret-1", "pfx-pass-77",
                               "PRIVATE KEY"})
        EXPECT_THAT(all.toStdString(), Not(HasSubstr(secret))) << secret;
    f.close();
    // These lines must be present, masked where needed. Without them the search for secrets would
    // also succeed on an empty log.
    EXPECT_THAT(text.toStdString(), HasSubstr("Authorization:********"));
    EXPECT_THAT(text.toStdString(), HasSubstr("TransmitirHttp( POST, " + server.Url("/as/token.oauth2").toStdString()));
    EXPECT_THAT(text.toStdString(), HasSubstr("Http.Sock.SSL.PrivateKey: ********"));

    // level 1: only level-1 lines reach the file; the event sees every line
    QFile::remove(file);
    client.NivelLog = 1;
    seen.clear();
    server.Push(StubResponse::Json(200, kLoc));
    ASSERT_TRUE(psp.epLoc().ConsultarLocation(QStringLiteral("7")));
    // Removing the provider writes the one level-1 line expected in the file. The consultation
    // before it reaches only the event, so a second line in the file would mean that the level was
    // ignored.
    client.SetPSP(nullptr);
    EXPECT_FALSE(seen.isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} - Atribuindo PSP: Nil$"))
                    .match(lines[0]).hasMatch())
        << lines[0].toStdString();
}

// The log's name is a setting; whatever stands at it, the lines go only into
// a plain file of the user's own that nobody else can read or change.
TEST_F(PixProvider, LogNeverFollowsALinkAndIsOwnerOnly)
{
    QTemporaryDir dir;
    const QString alheio = dir.filePath(QStringLiteral("alheio.txt"));
    {
        QFile f(alheio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteudo alheio\n");
    }
    // Gives empty content for a file that cannot be opened, so a log that was never created fails
    // the comparisons.
    const auto conteudo = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // lstat looks at the name itself and does not go through a link. The mask removes the file
    // type bits, and -1 for a failed call can never equal 0600.
    const auto modo = [](const QString &file) {
        struct stat st {};
        return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    client.NivelLog = 1;

    // A link planted at the log's name: the file it points at stays as it was.
    const QString ligado = dir.filePath(QStringLiteral("ligado.log"));
    ASSERT_EQ(::symlink(QFile::encodeName(alheio).constData(), QFile::encodeName(ligado).constData()), 0);
    client.ArqLOG = ligado;
    // Each change of the provider writes a level-1 line, which makes SetPSP a simple way to
    // provoke a write. Setting the provider that is already set writes nothing, so the calls in
    // this test alternate between psp and nullptr.
    client.SetPSP(nullptr);
    EXPECT_EQ(conteudo(alheio), QByteArray("conteudo alheio\n"));

    // A hard link to another file is not written through either.
    const QString duro = dir.filePath(QStringLiteral("duro.log"));
    ASSERT_EQ(::link(QFile::encodeName(alheio).constData(), QFile::encodeName(duro).constData()), 0);
    client.ArqLOG = duro;
    client.SetPSP(&psp);
    EXPECT_EQ(conteudo(alheio), QByteArray("conteudo alheio\n"));

    // A new log is owner-only from its first byte; an existing log open to
    // everybody is made owner-only before a line goes into it.
    const QString novo = dir.filePath(QStringLiteral("novo.log"));
    const QString aberto = dir.filePath(QStringLiteral("aberto.log"));
    {
        QFile f(aberto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("linha antiga\r\n");
    }
    // The mode a file gets at creation is cut down by the umask; chmod sets 0666 regardless, so
    // the file really starts out open to everybody.
    ASSERT_EQ(::chmod(QFile::encodeName(aberto).constData(), 0666), 0);
    for (const QString &file : {novo, aberto}) {
        SCOPED_TRACE(file.toStdString());
        client.ArqLOG = file;
        // Makes sure a provider is set, so that the removal on the next line is a change and gets
        // logged. In the first round psp is still set from above and this call writes nothing.
        client.SetPSP(&psp);
        client.SetPSP(nullptr);
        EXPECT_EQ(modo(file), 0600);
        EXPECT_TRUE(conteudo(file).endsWith("Atribuindo PSP: Nil\r\n")) << conteudo(file).toStdString();
    }
    // The old line must survive: the log is tightened and appended to, not replaced by a new file.
    EXPECT_TRUE(conteudo(aberto).startsWith("linha antiga\r\n"));
}

TEST_F(PixProvider, LinkBetweenClientAndProvider)
{
    QStringList log;
    client.QuandoGravarLog = [&](const QString &line, bool &) { log << line; };
    // psp is already linked by SetUp. Assigning it again is no change and must not be logged.
    client.SetPSP(&psp);
    EXPECT_TRUE(log.isEmpty());
    {
        // Linking from the provider's side moves the client over and clears the back pointer of
        // the previous provider. When other goes out of scope it detaches itself, so the client is
        // left with nullptr and not with a dangling pointer.
        TPixCDPSPItau other;
        other.Name = QStringLiteral("outro");
        other.SetPxPixCD(&client);
        EXPECT_EQ(client.PSP(), &other);
        EXPECT_EQ(psp.PxPixCD(), nullptr);
        EXPECT_EQ(log.value(0), "Atribuindo PSP: TPixCDPSPItau, Nome: outro");
    }
    EXPECT_EQ(client.PSP(), nullptr);
    EXPECT_EQ(log.value(1), "Removendo PSP: TPixCDPSPItau, Nome: outro");
    EXPECT_THROW(client.GerarQRCodeEstatico(rtl::Currency()), EPxPixException);
    EXPECT_EQ(log.last(), QStringLiteral("EPxPixException: Componente PxPSP não atribuido"));
}

TEST(PixUrl, JointsQueryAndPercentEncoding)
{
    // The base URL ends in a slash and the endpoint begins with one; the joined URL must contain
    // just one. No server is needed, as only strings are computed.
    struct Base : TPixCDPSP {
        QString ObterURLAmbiente(TPxPixCDAmbienteLoc) override { return QStringLiteral("https://h.example/v2/"); }
    } psp;
    TPixCDLoc client;
    client.SetPSP(&psp);
    psp.URLPathParams() << QStringLiteral("15");
    EXPECT_EQ(psp.CalcularURLEndPoint("GET", "/loc"), "https://h.example/v2/loc/15");
    psp.URLPathParams() = QStringList{QStringLiteral("a b/c")};
    psp.URLQueryParams().Add(QStringLiteral("status_code"), QStringLiteral("401"));
    EXPECT_EQ(psp.CalcularURLEndPoint("GET", "/loc"), "https://h.example/v2/loc/a%20b%2Fc?status_code=401");

    // é becomes the single byte %E9, not the UTF-8 pair %C3%A9, so the text is encoded in a
    // one-byte Western character set before escaping. Existing URLs depend on this.
    EXPECT_EQ(PercentEncode(QStringLiteral("a+b=c&d é@")), "a%2Bb%3Dc%26d%20%E9%40");
    TPxQueryParams q;
    // The surrounding blanks and the leading question mark are dropped before splitting. A lone
    // %C3, which is not valid UTF-8, must not cost the second pair.
    q.SetAsURL(QStringLiteral(" ?x=1%202&y=%C3 "));
    ASSERT_EQ(q.Items().size(), 2);
    EXPECT_EQ(q.Items()[0].second, "1 2");

    // The base class can be created but knows no address, so computing a URL with it raises
    // instead of producing a relative one.
    TPixCDPSP plain;
    TPixCDLoc c2;
    c2.SetPSP(&plain);
    try {
        plain.CalcularURLEndPoint("GET", "/loc");
        FAIL();
    } catch (const EPxPixHttpException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Método ObterURLAmbiente não implementado na Classe TPixCDPSP"));
    }
}

TEST_F(PixProvider, CompressedAnswersAreInflated)
{
    QStringList log;
    client.NivelLog = 3;
    client.QuandoGravarLog = [&](const QString &line, bool &) { log << line; };
    server.Push(TokenResponse());
    // qCompress puts a four-byte length in front of the zlib data. That prefix is not part of the
    // HTTP deflate format and has to be cut off.
    StubResponse loc = StubResponse::Json(200, qCompress(kLoc).mid(4));  // zlib stream
    loc.headers.append({QStringLiteral("Content-Encoding"), QStringLiteral("deflate")});
    server.Push(loc);
    ASSERT_TRUE(psp.epLoc().ConsultarLocation(QStringLiteral("7")));
    EXPECT_EQ(psp.epLoc().LocCompleta.location, "pix.example.com/qr/v2/loc7");
    EXPECT_TRUE(log.contains("    Decompress Content"));
}

TEST_F(PixProvider, HooksAndManualAuthentication)
{
    QStringList log;
    client.NivelLog = 3;
    client.QuandoGravarLog = [&](const QString &line, bool &tratado) {
        log << line;
        tratado = true;
    };
    QString seenToken;
    // A token and an expiry supplied by the hook replace the authentication. The expiry is counted
    // in days, so adding 1 makes the token valid for a day and no token request is sent.
    psp.OnAntesAutenticar = [](QString &token, rtl::TDateTime &validade) {
        token = QStringLiteral("manual-tok");
        validade = rtl::Now() + 1;
    };
    psp.OnDepoisAutenticar = [&](const QString &token, rtl::TDateTime) { seenToken = token; };
    // Runs before sending and can change headers and body in place. The assertions on Req(0) show
    // that the server receives the changed versions.
    psp.QuandoTransmitirHttp = [](QString &, QString &, QStringList &headers, QByteArray &body) {
        headers << QStringLiteral("X-Extra: 1");
        body = R"({"tipoCob":"cobv"})";
    };
    // The status is passed by reference, so the 202 sent by the server counts as 201 for the rest
    // of the call. The log keeps both values.
    psp.QuandoReceberRespostaHttp = [](const QString &, const QString &, const QStringList &, int &status, QByteArray &) {
        if (status == 202)
            status = 201;
    };
    server.Push(StubResponse::Json(202, kLoc, QStringLiteral("Accepted")));
    ASSERT_TRUE(psp.epLoc().CriarLocation(QString()));
    ASSERT_EQ(server.Count(), 1) << "no token request";
    EXPECT_TRUE(seenToken.isEmpty()) << "told only after a real authentication";
    EXPECT_EQ(Req(0).Header("Authorization"), "Bearer manual-tok");
    EXPECT_EQ(Req(0).Header("X-Extra"), "1");
    EXPECT_EQ(Req(0).body, R"({"tipoCob":"cobv"})");
    EXPECT_TRUE(log.contains("  Body Modificado:"));
    EXPECT_TRUE(log.contains("  ResultCode modificado: 202 -> 201"));
    EXPECT_TRUE(log.contains("Efetuada autenticação manual\n - Validade: " + rtl::DateTimeToStr(psp.ValidadeToken())));
}

TEST_F(PixProvider, PfxContainerWithPassword)
{
    Producao();
    // Certificate and key now also come from one container, which opens only with its password.
    // Both the token request and the endpoint request must present a certificate.
    psp.SetPFX(Pki::Get().clientPfx);
    psp.SetSenhaPFX(Pki::Get().pfxPassword);
    server.Push(TokenResponse());
    server.Push(StubResponse::Json(200, kLoc));
    ASSERT_TRUE(psp.epLoc().ConsultarLocation(QStringLiteral("7")));
    EXPECT_TRUE(Req(0).clientCert);
    EXPECT_TRUE(Req(1).clientCert);

    // the certificate request never presents it
    client.DadosAutomacao().NomeAplicacao = QStringLiteral("ERP");
    psp.SetChavePrivada(Pki::Get().clientKeyPem);
    server.Push(StubResponse::Json(200, "ok"));
    psp.SolicitarCertificado(QString());
    EXPECT_FALSE(Req(2).clientCert);
}
