/*
 * Issues PIX payment codes for a receiver and talks to a payment provider's HTTP API for locations
 * and charges. A client object holds receiver data, proxy, timeout and log settings, while a
 * provider object holds the token, the HTTP state and the endpoints; the two point at each other,
 * and both pointers must change together. An endpoint call goes through Requisitar, which
 * authenticates and clears old request state, fills in parameters and body, then passes through
 * AcessarEndPoint, TransmitirHttp and EnviarUmaVez. An unexpected status ends in
 * TratarRetornoComErro, which fills the endpoint's Problema. The endpoints of one provider share
 * its single HTTP object, so one request must finish before the next is prepared.
 */
#include "boleto/pix/PixCDLoc.h"
#include "boleto/pix/BrCode.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Win1252.h"
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace pix {

namespace {

// Secrets recognisable by their shape, whatever provider wrote the line.
QString maskPatterns(QString line)
{
    // Multiline mode lets this match a header anywhere in a block of joined lines. The name and
    // colon are captured and kept, the rest of the line goes: "Authorization:Bearer abc" becomes
    // "Authorization:" plus the mask.
    static const QRegularExpression header(QStringLiteral("(?im)^(\\s*(?:authorization|x-sandbox-token)\\s*:).*$"));
    // The value ends at the next '&' or blank, so the other form fields on the line stay readable.
    static const QRegularExpression form(QStringLiteral("(?i)(client_secret=)[^&\\s]*"));
    // The match consumes the closing quote of the value, which is why the replacement below has to
    // put one back.
    static const QRegularExpression json(QStringLiteral("(?i)(\"(?:access_token|refresh_token|client_secret)\"\\s*:\\s*\")[^\"]*\""));
    const QString m = TPixCDPSP::Mascara();
    line.replace(header, QStringLiteral("\\1") + m);
    line.replace(form, QStringLiteral("\\1") + m);
    line.replace(json, QStringLiteral("\\1") + m + QStringLiteral("\""));
    return line;
}

// Scheme, host and port as one comparable text. Case is levelled and the default port filled in,
// so HTTPS on host "PSP" without a port equals HTTPS on "psp" with port 443. A scheme other than
// http or https without a port gets -1.
QString originOf(const QString &url)
{
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    const int port = u.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    return scheme + QStringLiteral("://") + u.host().toLower() + QLatin1Char(':') + QString::number(port);
}

// Returns the first match, ignoring case as HTTP header names demand. The colon is part of the
// comparison, so "Location" does not match a longer name that starts the same way. No match gives
// an empty string.
QString headerValue(const QStringList &headers, const QString &name)
{
    for (const QString &h : headers)
        if (h.startsWith(name + QLatin1Char(':'), Qt::CaseInsensitive))
            return h.mid(name.size() + 1).trimmed();
    return {};
}

// Also true for an empty body, so "", "{}" and "{ }" all count as nothing requested.
bool onlyBraces(const QString &body)
{
    for (QChar c : body)
        if (c != QLatin1Char('{') && c != QLatin1Char('}') && !c.isSpace())
            return false;
    return true;
}

} // namespace

// ---- receiver ----

void TPxPixRecebedor::SetNome(const QString &v)
{
    // The field holds the cleaned text, so the getter may return something other than what was
    // set, and ErrosRecebedor later judges that cleaned text.
    if (v != m_nome)
        m_nome = LimparTextoRecebedor(v, 25);
}

void TPxPixRecebedor::SetCidade(const QString &v)
{
    if (v != m_cidade)
        m_cidade = LimparTextoRecebedor(v, 15);
}

void TPxPixRecebedor::SetCEP(const QString &v)
{
    if (v != m_cep)
        m_cep = rtl::OnlyDigits(v);
}

void TPxPixRecebedor::SetUF(const QString &v)
{
    if (v == m_uf)
        return;
    const QString uf = rtl::Trim(v);
    // A blank value skips validation and clears the field. A rejected one throws before the
    // assignment, so the previous UF survives.
    if (!uf.isEmpty()) {
        const QString erro = ValidarUF(uf);
        if (!erro.isEmpty())
            throw EPxPixException(erro);
    }
    m_uf = uf;
}

void TPxPixRecebedor::SetCodCategoriaComerciante(int v)
{
    if (v == m_mcc)
        return;
    // 0 stands for "not set" and is accepted; 1 to 99 are refused, 100 is the lowest real code.
    if (v != 0 && (v < 100 || v > 9999))
        throw EPxPixException(QStringLiteral("MCC fora da Faixa, 0100-9999"));
    m_mcc = v;
}

void TPxPixRecebedor::Clear()
{
    m_nome.clear();
    m_cidade.clear();
    m_uf.clear();
    m_cep.clear();
    m_mcc = 0;
}

// ---- client ----

TPixCDLoc::TPixCDLoc() = default;

TPixCDLoc::~TPixCDLoc()
{
    // The provider is not deleted here, only unlinked, and only if it still points at this client;
    // otherwise its pointer to another client would be lost.
    if (m_psp && m_psp->m_client == this)
        m_psp->m_client = nullptr;
}

// Keeps both ends of the link in step: the old provider forgets this client, and the new one is
// taken from whichever client had it. With provider P on client A, calling B.SetPSP(P) leaves A
// without a provider.
void TPixCDLoc::SetPSP(TPixCDPSP *psp)
{
    if (psp == m_psp)
        return;
    RegistrarLog(psp ? QStringLiteral("Atribuindo PSP: %1, Nome: %2").arg(psp->ClassName(), psp->Name)
                     : QStringLiteral("Atribuindo PSP: Nil"));
    TPixCDPSP *old = m_psp;
    m_psp = psp;
    if (old && old->m_client == this)
        old->m_client = nullptr;
    if (psp) {
        // The other client's pointer is cleared directly, without a SetPSP call on it, so that
        // client writes no log line of its own.
        if (psp->m_client && psp->m_client != this)
            psp->m_client->m_psp = nullptr;
        psp->m_client = this;
    }
}

// Called by a provider that is detaching itself. Its class and name are still read for the log, so
// the call has to come while the object is usable. A provider that is not the current one is
// ignored.
void TPixCDLoc::PSPDestruido(TPixCDPSP *psp)
{
    if (psp != m_psp)
        return;
    RegistrarLog(QStringLiteral("Removendo PSP: %1, Nome: %2").arg(psp->ClassName(), psp->Name));
    m_psp = nullptr;
}

void TPixCDLoc::RegistrarLog(const QString &ALinha, int aNivelLog)
{
    // Masking comes first so that both the handler and the file receive the masked line.
    const QString linha = maskPatterns(ALinha);
    bool tratado = false;
    // The handler gets the line whatever its level; the level test below governs the file alone.
    // With NivelLog 2, a level 3 line passed directly to this method reaches the handler but is
    // not written.
    if (QuandoGravarLog)
        QuandoGravarLog(linha, tratado);
    if (tratado || NivelLog < aNivelLog || ArqLOG.isEmpty())
        return;
    const QString texto = rtl::FormatDateTime(QStringLiteral("dd/mm/yy hh:nn:ss:zzz"), rtl::Now())
        + QStringLiteral(" - ") + linha;
    // The log holds charge and payer data: the user's own file, private.
    rtl::AppendFileBytes(ArqLOG, rtl::Win1252::Encode(texto) + "\r\n");
}

TPixCDPSP *TPixCDLoc::RequirePSP()
{
    if (!m_psp)
        Raise(EPxPixException(QStringLiteral("Componente PxPSP não atribuido")));
    return m_psp;
}

QString TPixCDLoc::ErrosRecebedor() const
{
    return ErrosRecebedorBrCode(m_recebedor.Nome(), m_recebedor.Cidade());
}

// Runs the payload builder inside a try block so that a layout error thrown by AsString is
// reported through Raise like the other errors of this class. Other exception types pass through
// untouched.
QString TPixCDLoc::Registrado(const std::function<QString()> &montar)
{
    QString brCode;
    try {
        brCode = montar();
    } catch (const EPxPixException &e) {
        Raise(e);
    }
    RegistrarLog(QStringLiteral("   ") + brCode);
    return brCode;
}

// Copies the values already cleaned by the setters of the receiver; the rest of the code data is
// left to the caller.
void TPixCDLoc::PreencherRecebedor(TPxPIXQRCodeBase &qr) const
{
    qr.NomeRecebedor = m_recebedor.Nome();
    qr.CidadeRecebedor = m_recebedor.Cidade();
    qr.CEPRecebedor = m_recebedor.CEP();
    qr.CodCategoriaComerciante = m_recebedor.CodCategoriaComerciante();
}

// Uses the key stored in the provider, so this form needs one assigned; the overload that takes a
// key works without.
QString TPixCDLoc::GerarQRCodeEstatico(rtl::Currency Valor, const QString &infoAdicional, const QString &TxId)
{
    return GerarQRCodeEstatico(RequirePSP()->ChavePIX(), Valor, infoAdicional, TxId);
}

QString TPixCDLoc::GerarQRCodeEstatico(const QString &ChavePix, rtl::Currency Valor, const QString &infoAdicional,
                                       const QString &TxId)
{
    RegistrarLog(QStringLiteral("GerarQRCodeEstatico( %1, %2, %3, %4 )")
                     .arg(ValorPixTexto(Valor), ChavePix, infoAdicional, TxId));
    // Messages are collected before raising, so the caller learns of a missing name, a missing
    // city and a bad key in one exception.
    QString erros = ErrosRecebedor();
    if (rtl::Trim(ChavePix).isEmpty())
        erros += QStringLiteral("Chave Pix não informada\r\n");
    if (DetectarTipoChave(ChavePix) == TPxPixTipoChave::tchNenhuma)
        erros += QStringLiteral("Chave Pix inválida\r\n");
    if (!erros.isEmpty())
        Raise(EPxPixException(erros));
    TPxPIXQRCodeEstatico qr;
    PreencherRecebedor(qr);
    qr.ChavePix = ChavePix;
    qr.Valor = Valor;
    qr.infoAdicional = infoAdicional;
    qr.TxId = TxId;
    return Registrado([&] { return qr.AsString(); });
}

QString TPixCDLoc::GerarQRCodeDinamico(const QString &Location, const QString &TxID, rtl::Currency Valor)
{
    QString linha = QStringLiteral("GerarQRCodeDinamico( ") + Location;
    if (!TxID.isEmpty())
        linha += QStringLiteral(", ") + TxID;
    // An amount of zero is left out of the log line, just as it produces no amount field in the
    // code.
    if (Valor > rtl::Currency())
        linha += QStringLiteral(", ") + ValorPixTexto(Valor);
    RegistrarLog(linha + QStringLiteral(" )"));
    const QString erros = ErrosRecebedor();
    if (!erros.isEmpty())
        Raise(EPxPixException(erros));
    TPxPIXQRCodeDinamico qr;
    PreencherRecebedor(qr);
    qr.URL = Location;
    qr.TxId = TxID;
    qr.Valor = Valor;
    return Registrado([&] { return qr.AsString(); });
}

// ---- endpoints ----

TPxPixEndPoint::TPxPixEndPoint(TPixCDPSP *AOwner) : fPSP(AOwner)
{
    // The other endpoint methods use fPSP without testing it because of this check. The provider's
    // constructor passes itself here while still being built, so the pointer may be stored but
    // nothing should be called through it yet.
    if (!AOwner)
        throw EPxPixException(QStringLiteral("Componente PxPSP não atribuido"));
}

void TPxPixEndPoint::Log(const QString &line, int level) { fPSP->RegistrarLog(line, level); }

// Common path of the endpoint calls: true means the status equals okStatus; otherwise Problema
// describes the error and the result is false. A null body sends no document, and an empty
// pathParam adds no path segment.
bool TPxPixEndPoint::Requisitar(const QString &method, int okStatus, const QString &pathParam, const QByteArray *body,
                                QByteArray &response, const QList<QPair<QString, QString>> &query)
{
    // Must come first: it clears headers, body, path and query lists, and would wipe anything
    // added before it.
    fPSP->PrepararHTTP();
    if (!pathParam.isEmpty())
        fPSP->URLPathParams() << pathParam;
    for (const auto &[name, value] : query)
        fPSP->URLQueryParams().Add(name, value);
    if (body) {
        // Works on a copy because ConfigurarCorpo may change the bytes, while the caller's body is
        // const.
        QByteArray b = *body;
        fPSP->ConfigurarCorpo(method, EndPoint, b);
        fPSP->Http().Document = b;
        fPSP->Http().MimeType = QStringLiteral("application/json");
    }
    int status = 0;
    // The returned bool is not consulted; the status alone decides, including one changed by a
    // response handler.
    fPSP->AcessarEndPoint(method, EndPoint, response, status);
    if (status == okStatus)
        return true;
    fPSP->TratarRetornoComErro(status, response, Problema);
    return false;
}

TPxPixEndPointLoc::TPxPixEndPointLoc(TPixCDPSP *AOwner) : TPxPixEndPoint(AOwner) { EndPoint = QStringLiteral("/loc"); }

void TPxPixEndPointLoc::Clear()
{
    TPxPixEndPoint::Clear();
    LocSolicitada.Clear();
    LocCompleta.Clear();
    CopiaECola.clear();
}

bool TPxPixEndPointLoc::CriarLocation(const QString &TxId)
{
    Log(QStringLiteral("CriarLocation( ") + TxId + QStringLiteral(" )"), 2);
    // Serialised before Clear below, which empties LocSolicitada too; the other way round, the
    // request would be lost.
    QString body = LocSolicitada.AsJSON().trimmed();
    // A request without content asks for a location of type "cob".
    if (onlyBraces(body))
        body = QStringLiteral("{\"tipoCob\" : \"cob\"}");
    const QByteArray bytes = body.toUtf8();
    Clear();
    QByteArray resp;
    if (!Requisitar(QStringLiteral("POST"), 201, {}, &bytes, resp))
        return false;
    LocCompleta.LoadFromJson(ParseJson(resp));
    TPixCDLoc *client = fPSP->PxPixCD();
    if (CopiaECola.isEmpty() && client && !LocCompleta.location.isEmpty()
        && !client->Recebedor().Nome().isEmpty() && !client->Recebedor().Cidade().isEmpty()) {
        // The location already exists at the provider by now, so a failure to build the code must
        // not turn the call into an error. CopiaECola then stays empty and the result is still
        // true.
        try {
            CopiaECola = client->GerarQRCodeDinamico(LocCompleta.location);
        } catch (const std::exception &) {
        }
    }
    return true;
}

bool TPxPixEndPointLoc::ConsultarLocation(const QString &idLocation)
{
    // A blank id returns false before Clear, so the results of the previous call remain. The
    // charge methods instead throw on a blank TxId.
    if (rtl::Trim(idLocation).isEmpty())
        return false;
    Log(QStringLiteral("ConsultarLocation( ") + idLocation + QStringLiteral(" )"), 2);
    Clear();
    QByteArray resp;
    if (!Requisitar(QStringLiteral("GET"), 200, rtl::Trim(idLocation), nullptr, resp))
        return false;
    LocCompleta.LoadFromJson(ParseJson(resp));
    return true;
}

TPxPixEndPointCobBase::TPxPixEndPointCobBase(TPixCDPSP *AOwner, const QString &path) : TPxPixEndPoint(AOwner)
{
    EndPoint = path;
}

void TPxPixEndPointCobBase::Clear()
{
    TPxPixEndPoint::Clear();
    CobCompleta.Clear();
}

// Logs before throwing, since a plain throw leaves no trace in the log. Callers run it ahead of
// their own Clear, so a blank id does not wipe the last CobCompleta.
void TPxPixEndPointCobBase::RequireTxId(const QString &TxId)
{
    if (rtl::Trim(TxId).isEmpty()) {
        const EPxPixException e(QStringLiteral("TxId não informado"));
        Log(ExceptionLogText(e), 1);
        throw e;
    }
}

// Creates the charge by PUT under the caller's TxId and expects 201. On another status CobCompleta
// stays empty, because it was cleared before sending.
bool TPxPixEndPointCobBase::Criar(const QString &TxId, const ordered_json &body)
{
    Log(QStringLiteral("CriarCobranca( %1, %2 )").arg(EndPoint, TxId), 2);
    RequireTxId(TxId);
    const QByteArray bytes = JsonBytes(body);
    Clear();
    QByteArray resp;
    if (!Requisitar(QStringLiteral("PUT"), 201, rtl::Trim(TxId), &bytes, resp))
        return false;
    CobCompleta.LoadFromJson(ParseJson(resp));
    return true;
}

bool TPxPixEndPointCobBase::ConsultarCobranca(const QString &TxId, int Revisao)
{
    Log(QStringLiteral("ConsultarCobranca( %1, %2, %3 )").arg(EndPoint, TxId).arg(Revisao), 2);
    RequireTxId(TxId);
    Clear();
    QList<QPair<QString, QString>> query;
    // Zero or a negative number sends no parameter, which leaves the choice of revision to the
    // provider.
    if (Revisao > 0)
        query.append({QStringLiteral("revisao"), QString::number(Revisao)});
    QByteArray resp;
    if (!Requisitar(QStringLiteral("GET"), 200, rtl::Trim(TxId), nullptr, resp, query))
        return false;
    CobCompleta.LoadFromJson(ParseJson(resp));
    return true;
}

// Sends the contents of CobRevisada by PATCH, and the charge returned by the provider replaces
// CobCompleta. The fields to change must be set in CobRevisada before the call.
bool TPxPixEndPointCobBase::RevisarCobranca(const QString &TxId)
{
    Log(QStringLiteral("RevisarCobranca( %1, %2 )").arg(EndPoint, TxId), 2);
    RequireTxId(TxId);
    const QByteArray bytes = JsonBytes(CobRevisada.ToJson());
    Clear();
    QByteArray resp;
    if (!Requisitar(QStringLiteral("PATCH"), 200, rtl::Trim(TxId), &bytes, resp))
        return false;
    CobCompleta.LoadFromJson(ParseJson(resp));
    return true;
}

// ---- provider base ----

TPixCDPSP::TPixCDPSP()
    : m_epLoc(std::make_unique<TPxPixEndPointLoc>(this)),
      m_epCob(std::make_unique<TPxPixEndPointCob>(this)),
      m_epCobV(std::make_unique<TPxPixEndPointCobV>(this))
{
}

TPixCDPSP::~TPixCDPSP() { DesligarCliente(); }

// The client is told first, while m_client is still set; a second call finds null and does
// nothing.
void TPixCDPSP::DesligarCliente()
{
    if (m_client)
        m_client->PSPDestruido(this);
    m_client = nullptr;
}

// Leaves the linking to TPixCDLoc::SetPSP, which also writes m_client, so the rules for both
// pointers live in one place.
void TPixCDPSP::SetPxPixCD(TPixCDLoc *client)
{
    if (client == m_client)
        return;
    if (client)
        client->SetPSP(this);
    else if (m_client)
        m_client->SetPSP(nullptr);
}

void TPixCDPSP::SetChavePIX(const QString &chave)
{
    if (chave == m_chave)
        return;
    const QString t = rtl::Trim(chave);
    const TPxPixTipoChave tipo = DetectarTipoChave(t);
    // Blank text is accepted and clears the key. An invalid key throws before either field
    // changes, so m_chave and m_tipoChave keep describing the same key.
    if (tipo == TPxPixTipoChave::tchNenhuma && !t.isEmpty())
        throw EPxPixException(QStringLiteral("Chave Inválida: %1").arg(chave));
    m_chave = t;
    m_tipoChave = tipo;
}

int TPixCDPSP::NivelLog() const { return m_client ? m_client->NivelLog : 1; }

// Literal texts that RegistrarLog replaces by the mask. A provider with more secrets extends this
// list, as TPxPSPCertificate does.
QStringList TPixCDPSP::Segredos() const { return {m_token.Get(), m_refreshToken.Get()}; }

void TPixCDPSP::RegistrarLog(const QString &line, int level)
{
    // The level is tested here and the line then passed on as level 1, so the client does not
    // filter it by the original level. Unlike a direct client line, one above the level does not
    // even reach the client's handler.
    if (!m_client || NivelLog() < level)
        return;
    QString masked = line;
    for (const QString &secret : Segredos())
        if (secret.size() >= 4)
            masked.replace(secret, Mascara());
    m_client->RegistrarLog(masked, 1);
}

TPixCDLoc *TPixCDPSP::RequireClient()
{
    if (!m_client)
        throw EPxPixException(QStringLiteral("Componente PxPSP não atribuido"));
    return m_client;
}

// Marks the provider as authenticated without checking the token. A validade of 0 switches off the
// expiry test in VerificarValidadeToken.
void TPixCDPSP::SetToken(const QString &token, rtl::TDateTime validade, const QString &refresh)
{
    m_token.Set(token);
    m_refreshToken.Set(refresh);
    m_validadeToken = validade;
    m_autenticado = true;
}

// A concrete provider has to override this, as the base knows no address and CalcularURLEndPoint
// depends on it.
QString TPixCDPSP::ObterURLAmbiente(TPxPixCDAmbienteLoc)
{
    Raise(EPxPixHttpException(QStringLiteral("Método %1 não implementado na Classe %2")
                                  .arg(QStringLiteral("ObterURLAmbiente"), ClassName())));
}

void TPixCDPSP::ConfigurarHTTP()
{
    RegistrarLog(QStringLiteral("ConfigurarHTTP"), 3);
    ConfigurarProxy();
    ConfigurarTimeOut();
}

void TPixCDPSP::ConfigurarProxy()
{
    RegistrarLog(QStringLiteral("ConfigurarProxy"), 4);
    const TPxHttpProxy &p = RequireClient()->Proxy();
    m_http.ProxyHost = p.Host;
    m_http.ProxyPort = p.Port;
    m_http.ProxyUser = p.User;
    m_http.ProxyPass = p.Pass;
}

void TPixCDPSP::ConfigurarTimeOut()
{
    RegistrarLog(QStringLiteral("ConfigurarTimeOut"), 4);
    const int t = RequireClient()->TimeOut;
    // 0 leaves the timeout of the HTTP object as it is.
    if (t != 0)
        m_http.TimeOut = t;
}

void TPixCDPSP::ConfigurarHeaders(const QString &Method, const QString &URL)
{
    RegistrarLog(QStringLiteral("ConfigurarHeaders( %1, %2 )").arg(Method, URL), 3);
    // Appends to the list rather than replacing it, so a second send must start from the headers
    // as they were before the first; TransmitirHttp sees to that.
    m_http.Headers << QStringLiteral("Accept-Encoding: gzip, compress, deflate");
}

void TPixCDPSP::ConfigurarAutenticacao(const QString &Method, const QString &EndPoint)
{
    RegistrarLog(QStringLiteral("ConfigurarAutenticacao( %1, %2 )").arg(Method, EndPoint), 3);
    const QString token = m_token.Get();
    // Without a token no header is added, which lets a provider that authenticates in another way
    // use the same path.
    if (!token.isEmpty())
        m_http.Headers.insert(0, QStringLiteral("Authorization:Bearer ") + token);
}

// Resets the state of one request; token, expiry and the authenticated flag are kept.
void TPixCDPSP::LimparHTTP()
{
    RegistrarLog(QStringLiteral("LimparHTTP"), 3);
    m_http.Clear();
    m_pathParams.clear();
    m_queryParams.Clear();
}

// Authentication goes before the cleaning because it may use the same HTTP object for its own
// request, whose leftovers must not enter the one being prepared.
void TPixCDPSP::PrepararHTTP()
{
    RegistrarLog(QStringLiteral("PrepararHTTP"), 3);
    RequireClient();
    VerificarAutenticacao();
    LimparHTTP();
}

// Obtains a token in this order: an existing one, then the one offered by OnAntesAutenticar, then
// Autenticar. The expiry test at the end applies to all three.
void TPixCDPSP::VerificarAutenticacao()
{
    bool manual = false;
    if (!m_autenticado && OnAntesAutenticar) {
        QString token;
        rtl::TDateTime validade = 0;
        OnAntesAutenticar(token, validade);
        // The handler has to supply both token and expiry; with either missing, the normal
        // authentication runs.
        if (!token.isEmpty() && validade != 0) {
            SetToken(token, validade);
            manual = true;
            RegistrarLog(QStringLiteral("Efetuada autenticação manual\n - Validade: ") + rtl::DateTimeToStr(validade), 2);
        }
    }
    if (!m_autenticado && !manual) {
        RegistrarLog(QStringLiteral("Autenticar"), 3);
        Autenticar();
        if (OnDepoisAutenticar)
            OnDepoisAutenticar(m_token.Get(), m_validadeToken);
    }
    VerificarValidadeToken();
}

void TPixCDPSP::VerificarValidadeToken()
{
    // Renewal starts once the expiry has passed, not ahead of it; 0 means the expiry is unknown
    // and no renewal is triggered.
    if (m_validadeToken != 0 && rtl::Now() > m_validadeToken) {
        RegistrarLog(QStringLiteral("RenovarToken"), 3);
        RenovarToken();
    }
}

// The default renewal is a fresh authentication and does not use the refresh token.
void TPixCDPSP::RenovarToken()
{
    Autenticar();
    if (OnDepoisAutenticar)
        OnDepoisAutenticar(m_token.Get(), m_validadeToken);
}

QString TPixCDPSP::CalcularCaminhoEndPoint(const QString &, const QString &EndPoint) { return rtl::Trim(EndPoint); }

// Joins address, path and parameters with single slashes: an address ending in "/api//", path
// "cob" and path parameter "abc1" give "/api/cob/abc1". The query follows after '?' if there is
// one.
QString TPixCDPSP::CalcularURLEndPoint(const QString &Method, const QString &EndPoint)
{
    RegistrarLog(QStringLiteral("CalcularURLEndPoint( %1, %2 )").arg(Method, EndPoint), 4);
    QString path = CalcularCaminhoEndPoint(Method, EndPoint);
    QString url = ObterURLAmbiente(RequireClient()->Ambiente);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    url += path;
    // These two run before the lists are read, so parameters they add still enter the URL.
    ConfigurarParametrosCaminho(Method, EndPoint);
    ConfigurarParametrosConsulta(Method, EndPoint);
    for (const QString &p : m_pathParams) {
        if (!url.endsWith(QLatin1Char('/')))
            url += QLatin1Char('/');
        url += PercentEncode(p);
    }
    const QString q = m_queryParams.AsURL();
    if (!q.isEmpty())
        url += QLatin1Char('?') + q;
    RegistrarLog(QStringLiteral("  ") + url, 4);
    return url;
}

QString TPixCDPSP::EscopoComoTexto(TPxPSPScope scope) const
{
    // Indexed by the numeric value of the scope, so the order must follow TPxPSPScope; a new scope
    // needs its name at the same position.
    static const char *names[] = {"cob.write", "cob.read", "cobv.write", "cobv.read",
                                  "lotecobv.write", "lotecobv.read", "pix.write", "pix.read",
                                  "webhook.write", "webhook.read", "payloadlocation.write", "payloadlocation.read"};
    return QString::fromLatin1(names[int(scope)]);
}

// Hook results are logged as "  <what> modificado: old -> new" and taken.
template <typename T>
static void takeChange(TPixCDPSP &psp, const QString &what, const T &before, const T &after)
{
    // Only logs the difference; the caller assigns the new value itself. Integers need their own
    // branch because the form of arg with several arguments takes strings only.
    if (before != after) {
        if constexpr (std::is_same_v<T, int>)
            psp.RegistrarLog(QStringLiteral("  %1 modificado: %2 -> %3").arg(what).arg(before).arg(after), 3);
        else
            psp.RegistrarLog(QStringLiteral("  %1 modificada: %2 -> %3").arg(what, before, after), 3);
    }
}

static void logBodyChange(TPixCDPSP &psp, const QString &modifiedLabel, const QString &originalLabel,
                          const QByteArray &before, const QByteArray &after)
{
    if (before == after)
        return;
    // At level 4 the old body is written out; the new one appears in the caller's regular log
    // lines. Below that, just the fact of the change is noted.
    if (psp.NivelLog() >= 4)
        psp.RegistrarLog(originalLabel + QLatin1Char('\n') + QString::fromUtf8(before), 4);
    else
        psp.RegistrarLog(modifiedLabel, 3);
}

// Adds token and URL, sends, and lets the application step in before and after. The bool tells how
// the transmission went and is not altered by the handlers, whereas Status and Response are.
bool TPixCDPSP::AcessarEndPoint(const QString &Method, const QString &EndPoint, QByteArray &Response, int &Status)
{
    Response.clear();
    RegistrarLog(QStringLiteral("AcessarEndPoint( %1, %2 )").arg(Method, EndPoint), 2);
    ConfigurarAutenticacao(Method, EndPoint);
    QString url = CalcularURLEndPoint(Method, EndPoint);
    QString method = Method;
    if (QuandoAcessarEndPoint) {
        RegistrarLog(QStringLiteral("ChamarEventoQuandoAcessarEndPoint( %1, %2, %3 )").arg(EndPoint, url, method), 3);
        QString u = url, m = method;
        // The handler has no body argument, so a change is found by comparing Document before and
        // after the call.
        const QByteArray bodyBefore = m_http.Document;
        QuandoAcessarEndPoint(EndPoint, u, m);
        takeChange(*this, QStringLiteral("URL"), url, u);
        if (m != method)
            RegistrarLog(QStringLiteral("  Method modificado: %1 -> %2").arg(method, m), 3);
        logBodyChange(*this, QStringLiteral("  Body Modificado"), QStringLiteral("  Body Original:"), bodyBefore,
                      m_http.Document);
        url = u;
        method = m;
    }
    const bool ok = TransmitirHttp(method, url, Response, Status);
    if (QuandoReceberRespostaEndPoint) {
        RegistrarLog(QStringLiteral("ChamarEventoQuandoReceberRespostaEndPoint( %1, %2 )").arg(EndPoint, method), 3);
        // The handler works on copies, which leaves the received values available for logging what
        // it changed.
        int st = Status;
        QByteArray resp = Response;
        QuandoReceberRespostaEndPoint(EndPoint, url, method, st, resp);
        takeChange(*this, QStringLiteral("ResultCode"), Status, st);
        logBodyChange(*this, QStringLiteral("  RespostaHTTP Modificada:"), QStringLiteral("  RespostaHttp Original:"),
                      Response, resp);
        Status = st;
        Response = resp;
    }
    RegistrarLog(QStringLiteral("  ResultCode:") + QString::number(Status), 2);
    RegistrarLog(QStringLiteral("  RespostaHttp: ") + QString::fromUtf8(Response), 3);
    return ok;
}

// Performs one send without following redirects. It runs again for each redirect, so proxy,
// timeout, headers and the handler are applied anew each time, and a URL or method changed by the
// handler holds for that send only.
bool TPixCDPSP::EnviarUmaVez(const QString &Method, const QString &URLIn, int &Status)
{
    QString URL = URLIn, method = Method;
    ConfigurarHTTP();
    ConfigurarHeaders(method, URL);
    if (QuandoTransmitirHttp) {
        RegistrarLog(QStringLiteral("ChamarEventoQuandoTransmitirHttp( %1, %2 )").arg(URL, method), 3);
        QString u = URL, m = method;
        QByteArray body = m_http.Document;
        // The headers are handed over directly and change in place, while URL, method and body go
        // through copies so that changes can be logged.
        QuandoTransmitirHttp(u, m, m_http.Headers, body);
        takeChange(*this, QStringLiteral("URL"), URL, u);
        if (m != method)
            RegistrarLog(QStringLiteral("  Method modificado: %1 -> %2").arg(method, m), 3);
        logBodyChange(*this, QStringLiteral("  Body Modificado:"), QStringLiteral("  Body Original:"), m_http.Document,
                      body);
        URL = u;
        method = m;
        m_http.Document = body;
    }
    RegistrarLog(QStringLiteral("  Req.Headers:\n") + m_http.Headers.join(QLatin1Char('\n')), 3);
    RegistrarLog(QStringLiteral("  Req.Body:\n") + QString::fromUtf8(m_http.Document), 3);

    // The summary masks the PFX and the private key, shows the certificate, which is public data,
    // and leaves out the key password entirely.
    const THttpTls &tls = m_http.Tls;
    QString resumo;
    if (!tls.PFX.isEmpty()) resumo += QStringLiteral("Http.Sock.SSL.PFX: ") + Mascara() + QLatin1Char('\n');
    if (!tls.PrivateKey.isEmpty()) resumo += QStringLiteral("Http.Sock.SSL.PrivateKey: ") + Mascara() + QLatin1Char('\n');
    if (!tls.Certificate.isEmpty())
        resumo += QStringLiteral("Http.Sock.SSL.Certificate: ") + QString::fromLatin1(tls.Certificate) + QLatin1Char('\n');
    if (!tls.PrivateKeyFile.isEmpty()) resumo += QStringLiteral("Http.Sock.SSL.PrivateKeyFile: ") + tls.PrivateKeyFile + QLatin1Char('\n');
    if (!tls.CertificateFile.isEmpty()) resumo += QStringLiteral("Http.Sock.SSL.CertificateFile: ") + tls.CertificateFile + QLatin1Char('\n');
    if (!tls.PFXFile.isEmpty()) resumo += QStringLiteral("Http.Sock.SSL.PFXFile: ") + tls.PFXFile + QLatin1Char('\n');
    // produced for every send; the client's own gate decides on level 4
    if (!resumo.isEmpty() && m_client)
        m_client->RegistrarLog(QLatin1Char('\n') + resumo, 4);

    const bool ok = m_http.HTTPMethod(method, URL);
    // Copied even when the send failed, so the caller sees whatever code the HTTP object holds.
    Status = m_http.ResultCode;
    RegistrarLog(QStringLiteral("  ResultCode: %1 - %2").arg(Status).arg(m_http.ResultString), 2);
    RegistrarLog(QStringLiteral("  Sock.LastError: %1").arg(m_http.LastError), 4);
    RegistrarLog(QStringLiteral("  Resp.Headers:\n") + m_http.ResponseHeaders.join(QLatin1Char('\n')), 4);
    return ok;
}

bool TPixCDPSP::TransmitirHttp(const QString &Method, const QString &URL, QByteArray &Response, int &Status)
{
    Response.clear();
    RequireClient();
    RegistrarLog(QStringLiteral("TransmitirHttp( %1, %2 )").arg(Method, URL), 2);
    QString method = Method, url = URL;
    // Copied before the first send because EnviarUmaVez appends its own headers and the handler
    // may edit them; repeating from the altered list would send some headers twice.
    const QStringList headers = m_http.Headers;
    const QByteArray body = m_http.Document;
    const QString mime = m_http.MimeType;
    // Taken from the first URL and compared with each target, so a chain of redirects cannot drift
    // away step by step.
    const QString origin = originOf(URL);

    bool ok = EnviarUmaVez(method, url, Status);
    int redirects = 0;
    // At most 11 redirects are followed, which makes 12 sends. When the loop stops early, the
    // redirect status itself goes back to the caller.
    while (ok && redirects < 11 && (Status == 301 || Status == 302 || Status == 303 || Status == 307)) {
        QString location = headerValue(m_http.ResponseHeaders, QStringLiteral("Location"));
        location = location.section(QLatin1Char(';'), 0, 0).trimmed();
        if (location.isEmpty())
            break;
        const QString next = location.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
            ? QStringLiteral("https://") + location
            : QUrl(url).resolved(QUrl(location)).toString();
        // the token, the sandbox token, the body and the client certificate
        // go to the origin they were meant for only
        if (originOf(next) != origin) {
            RegistrarLog(QStringLiteral("  Redirect para outra origem não seguido: ") + next, 3);
            break;
        }
        ++redirects;
        RegistrarLog(QStringLiteral("  Redirect: %1").arg(redirects), 3);
        url = next;
        // Starts the next send from the request as it was first prepared; EnviarUmaVez then sets
        // proxy, timeout and added headers again.
        m_http.Clear();
        m_http.Headers = headers;
        m_http.Document = body;
        m_http.MimeType = mime;
        // After 303 the method becomes GET, after 301 or 302 only if it was POST; so a PUT
        // answered with 302 stays PUT, and 307 keeps the method in all cases.
        if (Status == 303 || ((Status == 301 || Status == 302) && method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0))
            method = QStringLiteral("GET");
        ok = EnviarUmaVez(method, url, Status);
    }

    const QString encoding = headerValue(m_http.ResponseHeaders, QStringLiteral("Content-Encoding")).toLower();
    if (encoding.contains(QLatin1String("gzip")) || encoding.contains(QLatin1String("compress"))
        || encoding.contains(QLatin1String("deflate")))
        RegistrarLog(QStringLiteral("    Decompress Content"), 3);
    Response = m_http.Response;
    RegistrarLog(QStringLiteral("Resp.Body:\n") + QString::fromUtf8(Response), 3);

    // Called once, after the redirects, so the handler sees the final response rather than the
    // steps in between.
    if (QuandoReceberRespostaHttp) {
        RegistrarLog(QStringLiteral("ChamarEventoQuandoReceberRespostaHttp( %1, %2 )").arg(url, method), 3);
        int st = Status;
        QByteArray resp = Response;
        QuandoReceberRespostaHttp(url, method, m_http.ResponseHeaders, st, resp);
        takeChange(*this, QStringLiteral("ResultCode"), Status, st);
        logBodyChange(*this, QStringLiteral("  RespostaHttp Modificada:"), QStringLiteral("  RespostaHttp Original:"),
                      Response, resp);
        Status = st;
        Response = resp;
    }
    return ok;
}

void TPixCDPSP::TratarRetornoComErro(int Status, const QByteArray &Response, TPxPIXProblema &Problem)
{
    RegistrarLog(QStringLiteral("TratarRetornoComErro( %1 )").arg(Status), 3);
    // The request is not repeated here; dropping the flag makes the next PrepararHTTP authenticate
    // again.
    if (Status == 401)
        m_autenticado = false;
    Problem.Clear();
    const QByteArray trimmed = Response.trimmed();
    if (!trimmed.isEmpty()) {
        // An error body need not be JSON, for instance an HTML page from a proxy. The parse error
        // is swallowed, and the problem is filled from the HTTP data below.
        try {
            Problem.LoadFromJson(ParseJson(trimmed));
        } catch (const std::exception &) {
        }
    }
    if (trimmed.isEmpty() || Problem.detail.isEmpty()) {
        PreencherProblemaHttp(Problem);
    }
}

void TPixCDPSP::PreencherProblemaHttp(TPxPIXProblema &Problem)
{
    // Fills gaps only: what the provider sent in its problem document takes precedence over the
    // HTTP status, reason and raw body.
    if (Problem.status == 0)
        Problem.status = m_http.ResultCode;
    if (Problem.title.isEmpty())
        Problem.title = m_http.ResultString;
    if (Problem.detail.isEmpty())
        Problem.detail = QString::fromUtf8(m_http.Response);
}

void TPixCDPSP::Clear()
{
    m_http.Clear();
    m_queryParams.Clear();
    m_epLoc->Clear();
}

// ---- certificate provider ----

void TPxPSPCertificate::SetClientID(const QString &v)
{
    // A token obtained with the old ID is no longer valid for the new one, so a real change forces
    // a new authentication; setting the same value keeps the session.
    if (v != m_clientId.Get()) {
        m_clientId.Set(v);
        Desautenticar();
    }
}

void TPxPSPCertificate::SetClientSecret(const QString &v)
{
    if (v != m_clientSecret.Get()) {
        m_clientSecret.Set(v);
        Desautenticar();
    }
}

// Path and in-memory content exclude each other in these six setters: setting one clears the
// other, even with an empty value, so the last one set counts.
void TPxPSPCertificate::SetArquivoCertificado(const QString &v) { m_arqCert = rtl::Trim(v); m_cert.clear(); }
void TPxPSPCertificate::SetArquivoChavePrivada(const QString &v) { m_arqChave = rtl::Trim(v); m_chavePriv.clear(); }
void TPxPSPCertificate::SetArquivoPFX(const QString &v) { m_arqPFX = rtl::Trim(v); m_pfx.clear(); }
void TPxPSPCertificate::SetCertificado(const QByteArray &v) { m_cert = v; m_arqCert.clear(); }
void TPxPSPCertificate::SetChavePrivada(const QByteArray &v) { m_chavePriv = v; m_arqChave.clear(); }
void TPxPSPCertificate::SetPFX(const QByteArray &v) { m_pfx = v; m_arqPFX.clear(); }

bool TPxPSPCertificate::DeveUsarPFX(const QString &, const QString &) { return !m_pfx.isEmpty() || !m_arqPFX.isEmpty(); }
bool TPxPSPCertificate::DeveUsarCertificado(const QString &, const QString &) { return !m_cert.isEmpty() || !m_arqCert.isEmpty(); }
bool TPxPSPCertificate::DeveUsarChavePrivada(const QString &, const QString &) { return !m_chavePriv.isEmpty() || !m_arqChave.isEmpty(); }

void TPxPSPCertificate::ConfigurarHeaders(const QString &Method, const QString &URL)
{
    TPixCDPSP::ConfigurarHeaders(Method, URL);
    THttpTls &tls = Http().Tls;
    const QString senha = SenhaPFX();
    // A PFX holds both certificate and key, so it takes precedence and the separate ones are
    // skipped. In-memory content wins over a path.
    if (DeveUsarPFX(Method, URL)) {
        if (!m_pfx.isEmpty())
            tls.PFX = m_pfx;
        else
            tls.PFXFile = m_arqPFX;
        tls.KeyPassword = senha;
        return;
    }
    if (DeveUsarCertificado(Method, URL)) {
        if (!m_cert.isEmpty())
            tls.Certificate = m_cert;
        else
            tls.CertificateFile = m_arqCert;
    }
    if (DeveUsarChavePrivada(Method, URL)) {
        if (!m_chavePriv.isEmpty())
            tls.PrivateKey = m_chavePriv;
        else
            tls.PrivateKeyFile = m_arqChave;
        // The same password serves the PFX and the separate private key.
        tls.KeyPassword = senha;
    }
}

QStringList TPxPSPCertificate::Segredos() const
{
    const QString secret = ClientSecret();
    // The secret is listed in percent-encoded form too, because a form body or URL carries it that
    // way and a search for the plain text would miss it.
    return TPixCDPSP::Segredos() << secret << PercentEncode(secret) << SenhaPFX();
}

} // namespace pix
