/*
 * Sets out how a charge moves from application to bank. A caller fills a request object on an
 * endpoint, and the endpoint works through the TPixCDPSP it was given, which holds the one HTTP
 * client, the token and the path and query lists shared by its requests. TPixCDLoc supplies
 * settings such as environment, timeout and proxy; it and the provider refer to each other by
 * plain pointers and are friends, so linking and unlinking must keep both sides in step. Providers
 * adapt the flow by overriding the virtual steps, as TPxPSPCertificate does for headers and
 * secrets.
 */
#pragma once
// The PIX charge client: the client component with receiver, log and BR Code
// generation, the provider base that builds, authenticates, sends and logs
// requests, and the loc, cob and cobv endpoints.
#include "boleto/pix/PixHttp.h"
#include "boleto/pix/PixSchemas.h"
#include "boleto/pix/PixUtil.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Scrambler.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace pix {

// Declared ahead because the client and the endpoints hold provider pointers before the provider
// class is defined.
class TPixCDPSP;
struct TPxPIXQRCodeBase;

// Base of the client's components: a name and a class name for the log.
class TPxComponent {
public:
    virtual ~TPxComponent() = default;
    QString Name;
    // Virtual calls made from a base destructor reach the base version, so a name needed during
    // teardown must be read while the derived object still exists.
    virtual QString ClassName() const = 0;
};

class TPxPixRecebedor {
public:
    // Construction goes through Clear, so a new receiver and a cleared one start from the same
    // state.
    TPxPixRecebedor() { Clear(); }
    QString Nome() const { return m_nome; }
    QString Cidade() const { return m_cidade; }
    QString UF() const { return m_uf; }
    QString CEP() const { return m_cep; }
    int CodCategoriaComerciante() const { return m_mcc; }
    void SetNome(const QString &v);
    void SetCidade(const QString &v);
    void SetUF(const QString &v);
    void SetCEP(const QString &v);
    void SetCodCategoriaComerciante(int v);
    void Clear();
    // Copies the stored fields directly, without passing them through the setters again; the
    // source's values already went through its own.
    void Assign(const TPxPixRecebedor &o) { *this = o; }
private:
    QString m_nome, m_cidade, m_uf, m_cep;
    int m_mcc = 0;
};

struct TPxPixDadosAutomacao {
    QString NomeSoftwareHouse, CNPJSoftwareHouse, NomeAplicacao, VersaoAplicacao;
    // Assigning a fresh object resets each field to its default, including fields added later, so
    // this needs no upkeep.
    void Clear() { *this = TPxPixDadosAutomacao(); }
    void Assign(const TPxPixDadosAutomacao &o) { *this = o; }
};

struct TPxHttpProxy {
    QString Host, Port, User, Pass;
    void Clear() { *this = TPxHttpProxy(); }
    void Assign(const TPxHttpProxy &o) { *this = o; }
};

// Code that compares with ambProducao treats the other two values alike: the provider in
// PixCDPSPItau.cpp picks its sandbox address for ambPreProducao as well as for ambTeste.
enum TPxPixCDAmbienteLoc { ambTeste = 0, ambProducao = 1, ambPreProducao = 2 };

using TPxGravarLog = std::function<void(const QString &ALogLine, bool &Tratado)>;

class TPixCDLoc : public TPxComponent {
public:
    TPixCDLoc();
    ~TPixCDLoc() override;
    // A copy would hold the same m_psp while the provider can point back to one client, so copying
    // is ruled out.
    TPixCDLoc(const TPixCDLoc &) = delete;
    TPixCDLoc &operator=(const TPixCDLoc &) = delete;
    QString ClassName() const override { return QStringLiteral("TPixCDLoc"); }

    // Returns the live object, so edits made through the reference change this client at once;
    // SetRecebedor copies a whole receiver in instead.
    TPxPixRecebedor &Recebedor() { return m_recebedor; }
    void SetRecebedor(const TPxPixRecebedor &r) { m_recebedor.Assign(r); }
    TPxPixDadosAutomacao &DadosAutomacao() { return m_dadosAutomacao; }
    void SetDadosAutomacao(const TPxPixDadosAutomacao &d) { m_dadosAutomacao.Assign(d); }
    TPxHttpProxy &Proxy() { return m_proxy; }
    void SetProxy(const TPxHttpProxy &p) { m_proxy.Assign(p); }

    // THttpClient counts its own TimeOut in milliseconds; on that scale 90000 is 90 seconds.
    int TimeOut = 90000;
    // Starts in the test environment, so production has to be chosen explicitly.
    TPxPixCDAmbienteLoc Ambiente = ambTeste;
    QString ArqLOG;
    int NivelLog = 1;
    // Tratado is passed by reference so that the handler can answer back to the logging code.
    TPxGravarLog QuandoGravarLog;

    // Null until a provider is linked, so callers must check it; code inside the class has
    // RequirePSP.
    TPixCDPSP *PSP() const { return m_psp; }
    void SetPSP(TPixCDPSP *psp);

    void RegistrarLog(const QString &ALinha, int aNivelLog = 1);

    // The type of the first argument picks the overload: an amount selects this one, a key text
    // the one below, which has no default arguments.
    QString GerarQRCodeEstatico(rtl::Currency Valor, const QString &infoAdicional = {}, const QString &TxId = {});
    QString GerarQRCodeEstatico(const QString &ChavePix, rtl::Currency Valor, const QString &infoAdicional,
                                const QString &TxId);
    QString GerarQRCodeDinamico(const QString &Location, const QString &TxID = {}, rtl::Currency Valor = {});

private:
    // Lets the provider reach PSPDestruido, which is private because it belongs to the link
    // between the two objects and not to the application.
    friend class TPixCDPSP;
    void PSPDestruido(TPixCDPSP *psp);
    // Logs the exception, then raises it with its own type.
    template <typename E>
    [[noreturn]] void Raise(const E &e)
    {
        // Logging comes first because the throw leaves the function. The throw copies the static
        // type E, so pass the concrete exception: through a base-class reference the derived part
        // would be cut off.
        RegistrarLog(ExceptionLogText(e));
        throw e;
    }
    TPixCDPSP *RequirePSP();
    QString ErrosRecebedor() const;
    void PreencherRecebedor(TPxPIXQRCodeBase &qr) const;
    // Builds a BR Code and logs it; a builder refusal is logged and raised.
    QString Registrado(const std::function<QString()> &montar);

    TPxPixRecebedor m_recebedor;
    TPxPixDadosAutomacao m_dadosAutomacao;
    TPxHttpProxy m_proxy;
    // A plain pointer, which does not keep the provider alive; the link must be undone before the
    // provider goes away.
    TPixCDPSP *m_psp = nullptr;
};

// ---- endpoints ----

class TPxPixEndPoint {
public:
    explicit TPxPixEndPoint(TPixCDPSP *AOwner);
    virtual ~TPxPixEndPoint() = default;
    QString EndPoint;
    TPxPIXProblema Problema;
    // An override replaces this, so it must reset Problema itself or call this version, or an old
    // problem would survive into the next request.
    virtual void Clear() { Problema.Clear(); }
protected:
    void Log(const QString &line, int level);
    // Prepares, sends and checks one request; on another status the
    // provider's problem is kept in Problema.
    bool Requisitar(const QString &method, int okStatus, const QString &pathParam, const QByteArray *body,
                    QByteArray &response, const QList<QPair<QString, QString>> &query = {});
    // Points back to the provider. The provider's own endpoints sit in its unique_ptr members, so
    // for them this pointer lasts as long as they do.
    TPixCDPSP *fPSP;
};

class TPxPixEndPointLoc : public TPxPixEndPoint {
public:
    explicit TPxPixEndPointLoc(TPixCDPSP *AOwner);
    // Request and answer are separate objects: LocSolicitada is filled by the caller, LocCompleta
    // describes the complete location.
    TPxPIXLocationCobSolicitada LocSolicitada;
    TPxPIXLocationCompleta LocCompleta;
    QString CopiaECola;
    bool CriarLocation(const QString &TxId);
    bool ConsultarLocation(const QString &idLocation);
    void Clear() override;
};

// What the immediate and due-date charge endpoints share.
class TPxPixEndPointCobBase : public TPxPixEndPoint {
public:
    // The path is the constructor's only difference between the two charge kinds; the derived
    // classes pass "/cob" and "/cobv".
    TPxPixEndPointCobBase(TPixCDPSP *AOwner, const QString &path);
    TPxPIXCobCompleta CobCompleta;  // the charge read, created or revised last
    TPxPIXCobRevisada CobRevisada;
    bool ConsultarCobranca(const QString &TxId, int Revisao = 0);
    bool RevisarCobranca(const QString &TxId);
    // Problem and charge read; the requests stay as filled.
    void Clear() override;
protected:
    // Takes the body as finished JSON, so both charge kinds share one creation path although their
    // request types differ.
    bool Criar(const QString &TxId, const ordered_json &body);
    void RequireTxId(const QString &TxId);
};

class TPxPixEndPointCob : public TPxPixEndPointCobBase {
public:
    explicit TPxPixEndPointCob(TPixCDPSP *AOwner) : TPxPixEndPointCobBase(AOwner, QStringLiteral("/cob")) {}
    TPxPIXCobSolicitada CobSolicitada;
    // The JSON is built at the moment of the call, so edits to CobSolicitada up to then are
    // included. It is built before Criar starts, so an exception from ToJson comes ahead of
    // anything Criar checks.
    bool CriarCobranca(const QString &TxId) { return Criar(TxId, CobSolicitada.ToJson()); }
};

class TPxPixEndPointCobV : public TPxPixEndPointCobBase {
public:
    explicit TPxPixEndPointCobV(TPixCDPSP *AOwner) : TPxPixEndPointCobBase(AOwner, QStringLiteral("/cobv")) {}
    TPxPIXCobVSolicitada CobVSolicitada;
    // Same order as for the immediate charge: serialise CobVSolicitada first, then run the shared
    // creation. This class differs in its request type and path.
    bool CriarCobranca(const QString &TxId) { return Criar(TxId, CobVSolicitada.ToJson()); }
};

// ---- provider base ----

enum class TPxPSPApiVersion { verNenhuma, ver262 };
enum TPxPSPScope {
    scCobWrite, scCobRead, scCobVWrite, scCobVRead, scLoteCobVWrite, scLoteCobVRead,
    scPixWrite, scPixRead, scWebhookWrite, scWebhookRead, scPayloadLocationWrite, scPayloadLocationRead
};

using TPxQuandoTransmitirHttp = std::function<void(QString &AURL, QString &AMethod, QStringList &ReqHeaders, QByteArray &ReqBody)>;
using TPxQuandoReceberRespostaHttp = std::function<void(const QString &AURL, const QString &AMethod,
                                                        const QStringList &RespHeaders, int &AResultCode,
                                                        QByteArray &RespostaHttp)>;
using TPxOnAntesAutenticar = std::function<void(QString &aToken, rtl::TDateTime &aValidadeToken)>;
using TPxOnDepoisAutenticar = std::function<void(const QString &aToken, rtl::TDateTime aValidadeToken)>;
using TPxQuandoAcessarEndPoint = std::function<void(const QString &AEndPoint, QString &AURL, QString &AMethod)>;
using TPxQuandoReceberRespostaEndPoint = std::function<void(const QString &AEndPoint, const QString &URL,
                                                            const QString &AMethod, int &AResultCode,
                                                            QByteArray &RespostaHttp)>;

// Holds the request sequence as virtual steps, so a provider can replace one step, such as the
// address or the headers, and keep the rest. Not copyable, since its endpoints and its client
// refer to this one object.
class TPixCDPSP : public TPxComponent {
public:
    TPixCDPSP();
    ~TPixCDPSP() override;
    TPixCDPSP(const TPixCDPSP &) = delete;
    TPixCDPSP &operator=(const TPixCDPSP &) = delete;
    QString ClassName() const override { return QStringLiteral("TPixCDPSP"); }

    TPixCDLoc *PxPixCD() const { return m_client; }
    void SetPxPixCD(TPixCDLoc *client);

    QString ChavePIX() const { return m_chave; }
    void SetChavePIX(const QString &chave);
    TPxPixTipoChave TipoChave() const { return m_tipoChave; }

    // Covers immediate charges and received payments by default. Due-date, batch, webhook and
    // location scopes have to be added by a caller that wants them in the list.
    QList<TPxPSPScope> Scopes{scCobWrite, scCobRead, scPixWrite, scPixRead};
    TPxPSPApiVersion APIVersion = TPxPSPApiVersion::ver262;

    // The arguments are non-const references, so a handler can change the address, method, headers
    // or body.
    TPxQuandoTransmitirHttp QuandoTransmitirHttp;
    // Here the address, method and headers are read-only, but the result code and body can be
    // replaced by the handler.
    TPxQuandoReceberRespostaHttp QuandoReceberRespostaHttp;
    // Both arguments can be written, so a handler can supply a token and its expiry, for example
    // one it kept from an earlier run.
    TPxOnAntesAutenticar OnAntesAutenticar;
    TPxOnDepoisAutenticar OnDepoisAutenticar;

    // Reports the stored flag without comparing ValidadeToken with the clock; expiry is the
    // concern of VerificarValidadeToken.
    bool Autenticado() const { return m_autenticado; }
    rtl::TDateTime ValidadeToken() const { return m_validadeToken; }
    bool IsBacen() const { return true; }
    // The reference is to an object this provider owns, so it must not be kept beyond the
    // provider's life.
    TPxPixEndPointLoc &epLoc() { return *m_epLoc; }
    TPxPixEndPointCob &epCob() { return *m_epCob; }
    TPxPixEndPointCobV &epCobV() { return *m_epCobV; }
    // One client serves token requests and ordinary requests alike. Authenticating can overwrite a
    // request being prepared, so get the token first and fill in headers and body afterwards.
    THttpClient &Http() { return m_http; }
    QStringList &URLPathParams() { return m_pathParams; }
    TPxQueryParams &URLQueryParams() { return m_queryParams; }

    virtual QString ObterURLAmbiente(TPxPixCDAmbienteLoc Ambiente);
    virtual void ConfigurarHTTP();
    virtual void ConfigurarProxy();
    virtual void ConfigurarTimeOut();
    virtual void ConfigurarHeaders(const QString &Method, const QString &URL);
    virtual void ConfigurarAutenticacao(const QString &Method, const QString &EndPoint);
    // The three empty hooks let a provider add path parameters, query parameters or body changes
    // without having to call a base version.
    virtual void ConfigurarParametrosCaminho(const QString &, const QString &) {}
    virtual void ConfigurarParametrosConsulta(const QString &, const QString &) {}
    virtual void ConfigurarCorpo(const QString &, const QString &, QByteArray &) {}
    virtual void LimparHTTP();
    virtual void PrepararHTTP();
    // Response and Status are outputs, so the caller can still read the code and body of an answer
    // that was not a success.
    virtual bool AcessarEndPoint(const QString &Method, const QString &EndPoint, QByteArray &Response, int &Status);
    virtual QString CalcularURLEndPoint(const QString &Method, const QString &EndPoint);
    virtual QString CalcularCaminhoEndPoint(const QString &Method, const QString &EndPoint);
    virtual QString EscopoComoTexto(TPxPSPScope scope) const;
    virtual bool TransmitirHttp(const QString &Method, const QString &URL, QByteArray &Response, int &Status);
    virtual void TratarRetornoComErro(int Status, const QByteArray &Response, TPxPIXProblema &Problem);
    virtual void PreencherProblemaHttp(TPxPIXProblema &Problem);
    virtual void Clear();
    // Enough for a provider without a login step. One that needs a token overrides this, fetches
    // it and stores it with SetToken.
    virtual void Autenticar() { m_autenticado = true; }
    virtual void VerificarValidadeToken();
    virtual void RenovarToken();
    virtual void VerificarAutenticacao();

    // A log line of the given level, gated by the client's NivelLog; known
    // secrets are masked first.
    void RegistrarLog(const QString &line, int level);
    int NivelLog() const;
    // The mask has a fixed length of eight characters, so a log line does not reveal how long the
    // secret was.
    static QString Mascara() { return QStringLiteral("********"); }

protected:
    // Protected, unlike the HTTP events above: these two are for derived providers to set, not for
    // the application.
    TPxQuandoAcessarEndPoint QuandoAcessarEndPoint;
    TPxQuandoReceberRespostaEndPoint QuandoReceberRespostaEndPoint;

    TPixCDLoc *RequireClient();
    template <typename E>
    [[noreturn]] void Raise(const E &e)
    {
        RegistrarLog(ExceptionLogText(e), 1);
        throw e;
    }
    // Unlinks the client; the most derived destructor calls it so the
    // client's log names the provider's own class.
    void DesligarCliente();
    // Known secret values of this provider, masked in every log line.
    virtual QStringList Segredos() const;
    // validade is an absolute moment, not a duration, so the caller adds the lifetime to the
    // current time first. Leaving out refresh passes an empty text.
    void SetToken(const QString &token, rtl::TDateTime validade, const QString &refresh = {});
    // Drops the flag alone; the token text stays stored and Token still returns it.
    void Desautenticar() { m_autenticado = false; }
    QString Token() const { return m_token.Get(); }

private:
    friend class TPixCDLoc;
    bool EnviarUmaVez(const QString &Method, const QString &URL, int &Status);

    TPixCDLoc *m_client = nullptr;
    QString m_chave;
    TPxPixTipoChave m_tipoChave = TPxPixTipoChave::tchNenhuma;
    bool m_autenticado = false;
    // Zero lies far before any current date, so a provider without a token looks expired rather
    // than valid.
    rtl::TDateTime m_validadeToken = 0;
    rtl::ScrambledText m_token, m_refreshToken;
    THttpClient m_http;
    QStringList m_pathParams;
    TPxQueryParams m_queryParams;
    // Members are destroyed in reverse order, so the endpoints, which point back here, go before
    // the HTTP client and parameter lists they work with. Keep them declared last.
    std::unique_ptr<TPxPixEndPointLoc> m_epLoc;
    std::unique_ptr<TPxPixEndPointCob> m_epCob;
    std::unique_ptr<TPxPixEndPointCobV> m_epCobV;
};

// A provider that authenticates with OAuth2 client credentials and presents
// a client certificate, private key or PFX for mutual TLS.
class TPxPSPCertificate : public TPixCDPSP {
public:
    QString ClassName() const override { return QStringLiteral("TPxPSPCertificate"); }

    // Returns the plain text, as the other secret getters do; keep it out of log lines that do not
    // pass through the masking.
    QString ClientID() const { return m_clientId.Get(); }
    void SetClientID(const QString &v);
    QString ClientSecret() const { return m_clientSecret.Get(); }
    void SetClientSecret(const QString &v);
    QString SenhaPFX() const { return m_senhaPFX.Get(); }
    void SetSenhaPFX(const QString &v) { m_senhaPFX.Set(v); }

    // Each credential exists in two forms, a file path here and the content itself in the matching
    // getter below.
    QString ArquivoCertificado() const { return m_arqCert; }
    QString ArquivoChavePrivada() const { return m_arqChave; }
    QString ArquivoPFX() const { return m_arqPFX; }
    QByteArray Certificado() const { return m_cert; }
    QByteArray ChavePrivada() const { return m_chavePriv; }
    QByteArray PFX() const { return m_pfx; }
    void SetArquivoCertificado(const QString &v);
    void SetArquivoChavePrivada(const QString &v);
    void SetArquivoPFX(const QString &v);
    void SetCertificado(const QByteArray &v);
    void SetChavePrivada(const QByteArray &v);
    void SetPFX(const QByteArray &v);

    void ConfigurarHeaders(const QString &Method, const QString &URL) override;
    // Asked per method and address, so a derived provider can withhold a credential from
    // particular requests.
    virtual bool DeveUsarPFX(const QString &Method, const QString &URL);
    virtual bool DeveUsarCertificado(const QString &Method, const QString &URL);
    virtual bool DeveUsarChavePrivada(const QString &Method, const QString &URL);

protected:
    // An override hides the base list, so secrets named there stay masked only if it is called and
    // merged in.
    QStringList Segredos() const override;

private:
    rtl::ScrambledText m_clientId, m_clientSecret, m_senhaPFX;
    QString m_arqCert, m_arqChave, m_arqPFX;
    QByteArray m_cert, m_chavePriv, m_pfx;
};

} // namespace pix
