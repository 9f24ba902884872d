/*
 * Fits one bank's PIX service into the provider base: it picks addresses by environment, fetches
 * the OAuth2 token and runs the certificate service. Each address joins a host from the shared
 * TPixItauHosts with a fixed path. Token and certificate requests bypass the endpoint classes,
 * fill the shared Http() client themselves and go straight to TransmitirHttp. Because they share
 * that client, a certificate request settles authentication and builds its CSR first, then clears
 * the client and sets its body.
 */
#include "boleto/pix/PixCDPSPItau.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/Text.h"
#include <QFile>

namespace pix {

// One object for the whole process, created on first use. It is returned by non-const reference,
// so changing a host affects later addresses of all instances of this provider.
TPixItauHosts &TPixItauHosts::Instalacao()
{
    static TPixItauHosts hosts;
    return hosts;
}

namespace {
QString https(const QString &host, const char *path) { return QStringLiteral("https://") + host + QLatin1String(path); }
} // namespace

bool TPixCDPSPItau::Producao() { return RequireClient()->Ambiente == ambProducao; }

// Uses the environment passed in, not the client's. Anything other than ambProducao,
// pre-production included, gets the sandbox address.
QString TPixCDPSPItau::ObterURLAmbiente(TPxPixCDAmbienteLoc Ambiente)
{
    const TPixItauHosts &h = TPixItauHosts::Instalacao();
    return Ambiente == ambProducao ? https(h.APIProducao, "/pix_recebimentos/v2")
                                   : https(h.Sandbox, "/sandboxapi/pix_recebimentos_ext_v2/v2");
}

// Production and sandbox differ in path as well as host, so swapping the host alone would not
// reach the token service.
QString TPixCDPSPItau::URLToken()
{
    const TPixItauHosts &h = TPixItauHosts::Instalacao();
    return Producao() ? https(h.AutorizacaoProducao, "/as/token.oauth2") : https(h.Sandbox, "/api/jwt");
}

QString TPixCDPSPItau::URLSolicitacao()
{
    const TPixItauHosts &h = TPixItauHosts::Instalacao();
    return Producao() ? https(h.AutorizacaoProducao, "/seguranca/v1/certificado/solicitacao")
                      : https(h.Sandbox, "/sandboxapi/seguranca/v1/certificado/solicitacao");
}

QString TPixCDPSPItau::URLRenovacao()
{
    const TPixItauHosts &h = TPixItauHosts::Instalacao();
    return Producao() ? https(h.AutorizacaoProducao, "/seguranca/v1/certificado/renovacao")
                      : https(h.Sandbox, "/sandboxapi/seguranca/v1/certificado/renovacao");
}

void TPixCDPSPItau::ConfigurarHeaders(const QString &Method, const QString &URL)
{
    // The base headers go first; the lines below append to the same list.
    TPxPSPCertificate::ConfigurarHeaders(Method, URL);
    // A blank or whitespace-only property gives each request a fresh GUID. A value that is set is
    // repeated on each request until the caller changes it.
    QString id = rtl::Trim(xCorrelationID);
    if (id.isEmpty())
        id = rtl::GUIDToString(rtl::CreateGUID());
    Http().Headers << QStringLiteral("x-correlationID: ") + id;
    // The pointer is tested before it is used, because headers can be built with no client linked.
    if (PxPixCD() && PxPixCD()->Ambiente == ambTeste && !Token().isEmpty())
        Http().Headers << QStringLiteral("x-sandbox-token: ") + Token();
}

void TPixCDPSPItau::ConfigurarParametrosConsulta(const QString &, const QString &)
{
    if (!SandboxStatusCode.isEmpty())
        URLQueryParams().Add(QStringLiteral("status_code"), SandboxStatusCode);
}

// Mutual TLS only in production and never for the first-certificate request.
bool TPixCDPSPItau::UsaTlsCliente(bool baseAnswer, const QString &URL)
{
    // Can narrow the base answer but not widen it: a false baseAnswer stays false. In production
    // an address ending in "/certificado/solicitacao" gives false, as no certificate has been
    // issued yet, while "/certificado/renovacao" keeps the base answer.
    return baseAnswer && PxPixCD() && PxPixCD()->Ambiente == ambProducao
        && !URL.contains(QLatin1String("/solicitacao"));
}

bool TPixCDPSPItau::DeveUsarPFX(const QString &M, const QString &U) { return UsaTlsCliente(TPxPSPCertificate::DeveUsarPFX(M, U), U); }
bool TPixCDPSPItau::DeveUsarCertificado(const QString &M, const QString &U) { return UsaTlsCliente(TPxPSPCertificate::DeveUsarCertificado(M, U), U); }
bool TPixCDPSPItau::DeveUsarChavePrivada(const QString &M, const QString &U) { return UsaTlsCliente(TPxPSPCertificate::DeveUsarChavePrivada(M, U), U); }

// Posts the client credentials as a form and stores the returned token with its expiry. A status
// other than 200 or an answer without a usable token raises, so SetToken is reached only with a
// non-empty token.
void TPixCDPSPItau::Autenticar()
{
    LimparHTTP();
    const QString url = URLToken();
    TPxQueryParams form;
    form.Add(QStringLiteral("grant_type"), QStringLiteral("client_credentials"));
    // An empty credential is left out of the form instead of being sent as an empty field.
    for (const auto &[name, value] : {std::pair{QStringLiteral("client_id"), ClientID()},
                                      std::pair{QStringLiteral("client_secret"), ClientSecret()}})
        if (!value.isEmpty())
            form.Add(name, value);
    Http().Document = form.AsURL().toLatin1();
    Http().MimeType = QStringLiteral("application/x-www-form-urlencoded");
    QByteArray resp;
    // Starts at 0, so a transmission that leaves the status untouched also ends in the error
    // branch.
    int status = 0;
    TransmitirHttp(QStringLiteral("POST"), url, resp, status);
    if (status != 200)
        Raise(EPxPixHttpException(QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(status).arg(QStringLiteral("POST"), url)));
    const ordered_json j = ParseJson(resp);
    // A missing key and a value that is not a string both give an empty text, so a numeric
    // access_token counts as no token.
    auto text = [&](const char *key) {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    const QString token = rtl::Trim(text("access_token"));
    if (token.isEmpty())
        Raise(EPxPixHttpException(QStringLiteral("Erro de Autenticação")));
    // Accepts the lifetime as a number or as quoted text: "300" is dumped with its quotes, which
    // are removed before conversion to 300. A missing or unreadable value leaves 0, and the token
    // then expires at once.
    qint64 expira = 0;
    if (auto it = j.find("expires_in"); it != j.end())
        expira = it->is_number() ? it->get<qint64>() : QString::fromStdString(it->dump()).remove('"').toLongLong();
    // Date values count in days, hence the division by 86400 seconds: 300 seconds add about 0.0035
    // day.
    SetToken(token, rtl::Now() + double(expira) / 86400.0, text("refresh_token"));
}

void TPixCDPSPItau::CarregarChavePrivada()
{
    // Sources are tried in order: file, in-memory key, then callback. A path whose file does not
    // exist falls through to the next source instead of failing here.
    if (!ArquivoChavePrivada().isEmpty() && QFile::exists(ArquivoChavePrivada())) {
        m_ssl.LoadPrivateKeyFromFile(ArquivoChavePrivada());
    } else if (!ChavePrivada().isEmpty()) {
        m_ssl.LoadPrivateKeyFromString(ChavePrivada());
    } else if (QuandoNecessitarCredenciais) {
        QByteArray resposta;
        QuandoNecessitarCredenciais(TPxOpenSSLCredential::crePrivKey, resposta);
        // Trimming is just for the blank test; the key text is passed on as received. A blank
        // answer loads nothing and raises nothing here.
        if (!resposta.trimmed().isEmpty())
            m_ssl.LoadPrivateKeyFromString(resposta);
    }
}

QString TPixCDPSPItau::GerarCertificadoCSR()
{
    TPixCDLoc *client = RequireClient();
    // The key is loaded before the properties are checked, so the credential callback may run even
    // when a required property turns out to be missing.
    CarregarChavePrivada();
    // Pairs each value with the property name shown in the error. The order matters: the first
    // blank entry is the one reported, and whitespace alone counts as blank.
    const std::pair<QString, const char *> required[] = {
        {ClientID(), "ClientID"},
        {client->Recebedor().Nome(), "PxPixCD.Recebedor.Nome"},
        {client->Recebedor().Cidade(), "PxPixCD.Recebedor.Cidade"},
        {client->Recebedor().UF(), "PxPixCD.Recebedor.UF"},
        {client->DadosAutomacao().NomeAplicacao, "PxPixCD.DadosAutomacao.NomeAplicacao"}};
    for (const auto &[value, name] : required)
        if (rtl::Trim(value).isEmpty())
            Raise(EPxPSPException(QStringLiteral("Propriedade %1 não atribuida").arg(QLatin1String(name))));
    return m_ssl.CreateCertificateSignRequest(ClientID(), client->Recebedor().Nome(),
                                              client->DadosAutomacao().NomeAplicacao, client->Recebedor().Cidade(),
                                              client->Recebedor().UF(), QStringLiteral("BR"));
}

// Expects the caller to have set Document and MimeType already; it adds the authorization, sends,
// and returns the body of a 200 answer as text.
QString TPixCDPSPItau::EnviarCSR(const QString &URL, const QString &token)
{
    // With an empty token no Authorization line is added. Otherwise it goes in front of the
    // headers already in the list.
    if (!token.isEmpty())
        Http().Headers.insert(0, QStringLiteral("Authorization:Bearer ") + token);
    QByteArray resp;
    int status = 0;
    TransmitirHttp(QStringLiteral("POST"), URL, resp, status);
    if (status != 200)
        Raise(EPxPixHttpException(QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(status).arg(QStringLiteral("POST"), URL)));
    return QString::fromUtf8(resp);
}

QString TPixCDPSPItau::SolicitarCertificado(const QString &TokenTemporario)
{
    RequireClient();
    // Outside production a token is secured first, because it is the fallback when no temporary
    // token is given. Production skips this step.
    if (!Producao())
        VerificarAutenticacao();
    const QString url = URLSolicitacao();
    const QString csr = GerarCertificadoCSR();
    // Must follow the authentication above, which uses the same client and would otherwise leave
    // its form and content type behind.
    LimparHTTP();
    const QString temp = rtl::Trim(TokenTemporario);
    Http().Document = csr.toLatin1();
    Http().MimeType = QStringLiteral("text/plain");
    // The temporary token wins when it is not blank; otherwise the stored one is used.
    return EnviarCSR(url, temp.isEmpty() ? Token() : temp);
}

QString TPixCDPSPItau::RenovarCertificado()
{
    RequireClient();
    if (!Producao())
        VerificarAutenticacao();
    const QString url = URLRenovacao();
    const QString csr = GerarCertificadoCSR();
    LimparHTTP();
    // Unlike the first request, renewal runs the full preparation. The body and content type are
    // set after it, so they have the last word.
    PrepararHTTP();
    Http().Document = csr.toLatin1();
    Http().MimeType = QStringLiteral("text/plain");
    return EnviarCSR(url, Token());
}

} // namespace pix
