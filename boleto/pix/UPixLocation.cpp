/*
 * Creates, cancels and queries PIX charges and locations for a bank title. The pix functions that
 * reach the provider open a Sessao, fill the endpoint's request object and make the call; those
 * that yield a code return a TDadosQrCode with the code and identifiers or the Problema of a
 * refusal. The bo functions copy the title's EmissaoQrCode into a configuration and a charge, run
 * a pix function and store the outcome in QRCodePix and ProblemaPix. Creating operations record
 * exceptions and pass them on; the queries record them and return normally.
 */
#include "boleto/pix/UPixLocation.h"
#include "boleto/pix/BrCode.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Win1252.h"

namespace pix {

namespace {

// One client and one provider for one operation; the client goes first.
struct Sessao {
    // Members are destroyed in reverse order, so client goes before the psp whose address it was
    // given. configurado stands last because its initializer calls Configurar, which uses both.
    TPixCDPSPItau psp;
    TPixCDLoc client;
    bool configurado;
    explicit Sessao(const TConfiguracaoPix &cfg) : configurado(Configurar(cfg)) {}
    bool Configurar(const TConfiguracaoPix &cfg)
    {
        // The log settings are read as the session is built, so a change to TLogPix takes effect
        // from the next operation.
        client.ArqLOG = TLogPix::Instalacao().ArqLOG;
        client.NivelLog = TLogPix::Instalacao().NivelLog;
        return ConfigurarPixCD(cfg, client, psp);
    }
};

TProblemaPix problemaDe(const TPxPIXProblema &p)
{
    return {p.status, p.title, p.detail};
}

TDadosQrCode falha(const TPxPIXProblema &p)
{
    TDadosQrCode d;
    d.Problema = problemaDe(p);
    return d;
}

// Without a name the payer stays empty, even when a document is given. A name needs a document:
// fewer than 12 digits go to cpf, and 12 or more, such as the 14 of a CNPJ, go to cnpj.
TPxPIXDevedor devedor(const TCobranca &cob)
{
    TPxPIXDevedor d;
    const QString nome = rtl::Trim(cob.CompradorNome);
    if (nome.isEmpty())
        return d;
    d.nome = nome;
    const QString doc = rtl::OnlyDigits(cob.CompradorDocumento);
    if (doc.isEmpty())
        throw EPxPixException(QStringLiteral("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ"));
    (doc.size() < 12 ? d.cpf : d.cnpj) = doc;
    return d;
}

// Compares digits and trimmed names, so punctuation in a document returned by the provider does
// not count as a difference.
bool mesmoDevedor(const TPxPIXDevedor &a, const TPxPIXDevedor &b)
{
    return rtl::OnlyDigits(a.cpf) == rtl::OnlyDigits(b.cpf) && rtl::OnlyDigits(a.cnpj) == rtl::OnlyDigits(b.cnpj)
        && rtl::Trim(a.nome) == rtl::Trim(b.nome);
}

// The charge created: its BR Code, or the dynamic code of its location.
TDadosQrCode dadosDaCobranca(TPixCDLoc &client, const TPxPIXCobCompleta &c, const QString &txid)
{
    TDadosQrCode d;
    d.QrCode = rtl::Trim(c.pixCopiaECola);
    if (d.QrCode.isEmpty())
        d.QrCode = client.GerarQRCodeDinamico(c.loc.location);
    d.idLocation = QString::number(c.loc.id);
    d.Location = c.loc.location;
    d.IdTX = txid;
    return d;
}

} // namespace

TLogPix &TLogPix::Instalacao()
{
    static TLogPix log;
    return log;
}

// Returns false for a bank code other than 341 and attaches no provider; receiver, environment and
// timeout are set in either case. client is given the address of psp, so the caller must keep psp
// alive as long as client.
bool ConfigurarPixCD(const TConfiguracaoPix &cfg, TPixCDLoc &client, TPixCDPSPItau &psp)
{
    TPxPixRecebedor &r = client.Recebedor();
    r.SetNome(cfg.RecebedorNome);
    r.SetCEP(cfg.RecebedorCEP);
    r.SetCidade(cfg.RecebedorCidade);
    r.SetUF(cfg.RecebedorUF);
    bool ok = false;
    if (cfg.CodigoBanco == 341) {
        client.SetPSP(&psp);
        psp.SetChavePIX(cfg.ChavePIX);
        psp.SetClientID(cfg.ClientID);
        psp.SetClientSecret(cfg.ClientSecret);
        psp.SetArquivoChavePrivada(cfg.ArqChavePrivada);
        psp.SetArquivoCertificado(cfg.ArqCertificado);
        ok = true;
    }
    client.Ambiente = TPxPixCDAmbienteLoc(cfg.Ambiente);
    client.TimeOut = cfg.TimeOut;
    return ok;
}

// An empty TXID has nothing to cancel and counts as success. A bank without a provider returns
// false and leaves problema untouched, so a false result may come without details.
bool CancelarCobrancaVencimento(const TConfiguracaoPix &cfg, const TCobranca &cob, TProblemaPix *problema)
{
    if (cob.QR_TXID.isEmpty())
        return true;
    Sessao s(cfg);
    if (!s.configurado)
        return false;
    TPxPixEndPointCobV &ep = s.psp.epCobV();
    ep.CobRevisada.Clear();
    ep.CobRevisada.status = TPxPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
    const bool ok = ep.RevisarCobranca(cob.QR_TXID);
    if (!ok && problema)
        *problema = problemaDe(ep.Problema);
    return ok;
}

// Reuses the title's active charge while it still matches, otherwise withdraws it and creates a
// new one under a fresh TXID. An unsupported bank returns an empty result with no problem.
TDadosQrCode CriarCobrancaImediataPix(const TConfiguracaoPix &cfg, const TCobranca &cob)
{
    Sessao s(cfg);
    TDadosQrCode result;
    if (!s.configurado)
        return result;
    TPxPixEndPointCob &ep = s.psp.epCob();
    TPxPIXCobSolicitada &req = ep.CobSolicitada;
    // The request is completed before the lookup because the active charge is compared with it. A
    // payer name without a document raises in devedor before a charge is queried or created.
    req.Clear();
    req.chave = s.psp.ChavePIX();
    req.expiracao = cob.TempoExpiracao;
    req.devedor = devedor(cob);
    req.original = ValorPix(cob.ValorOriginal);
    req.modalidadeAlteracao = cob.AlterarValor ? 1 : 0;

    // A charge that cannot be found or is no longer active skips this block and goes on to a new
    // charge.
    if (!cob.QR_TXID.isEmpty() && ep.ConsultarCobranca(cob.QR_TXID)
        && ep.CobCompleta.status == TPxPIXStatusCobranca::stcATIVA) {
        // Amounts are compared as two-decimal texts, so 10.504 on the title matches a charge of
        // 10.50.
        const TPxPIXCobCompleta &c = ep.CobCompleta;
        // an active charge is reused only while it asks for what the title asks
        if (ValorPixTexto(c.original) == ValorPixTexto(req.original) && c.chave == req.chave
            && mesmoDevedor(c.devedor, req.devedor))
            result = MontarQrCodeCobrancaExistente(cfg, cob, s.client);
        // The code is also empty when the stored location is missing or the code could not be
        // built, so an active charge without a usable code is withdrawn as well.
        if (result.QrCode.isEmpty()) {
            // never leave the old charge payable beside its replacement
            ep.CobRevisada.Clear();
            ep.CobRevisada.status = TPxPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
            if (!ep.RevisarCobranca(cob.QR_TXID))
                return falha(ep.Problema);
        }
    }
    if (!result.QrCode.isEmpty())
        return result;
    const QString txid = GerarTxId();
    if (!ep.CriarCobranca(txid))
        return falha(ep.Problema);
    return dadosDaCobranca(s.client, ep.CobCompleta, txid);
}

TDadosQrCode CriarCobrancaVencimentoPix(const TConfiguracaoPix &cfg, const TCobranca &cob)
{
    Sessao s(cfg);
    if (!s.configurado)
        return {};
    TPxPixEndPointCobV &ep = s.psp.epCobV();
    TPxPIXCobVSolicitada &req = ep.CobVSolicitada;
    req.Clear();
    req.chave = s.psp.ChavePIX();
    req.dataDeVencimento = cob.Vencimento;
    req.validadeAposVencimento = cob.DiasPagarAposVenc;
    req.devedor = devedor(cob);
    // An immediate charge may go without a payer, but this one may not. devedor returns an empty
    // payer when the title has no name.
    if (req.devedor.IsEmpty())
        throw EPxPixException(QStringLiteral("Cobrança com vencimento exige o nome e o CPF ou CNPJ do devedor"));
    req.original = ValorPix(cob.ValorOriginal);
    // A modality of 0 is dropped when ToJson writes the request, so a title without fine or
    // interest needs no special case.
    req.multa = {cob.MultaModaliade, ValorPix(cob.MultaValorPerc)};
    req.juros = {cob.JurosModaliade, ValorPix(cob.JurosValorPerc)};
    req.descontoModalidade = cob.DescontoModaliade;
    // Modes 1 and 2 carry the discount as one entry dated with the due date; the other modes use
    // the single value. For mode 1, a value of 5 and a due date of 2030-01-10, ToJson writes one
    // entry with data "2030-01-10" and valorPerc "5.00".
    if (cob.DescontoModaliade == 1 || cob.DescontoModaliade == 2)
        req.descontoDataFixa.append({cob.Vencimento, ValorPix(cob.DescontoValorPerc)});
    else
        req.descontoValorPerc = ValorPix(cob.DescontoValorPerc);
    const QString txid = GerarTxId();
    if (!ep.CriarCobranca(txid))
        return falha(ep.Problema);
    return dadosDaCobranca(s.client, ep.CobCompleta, txid);
}

TDadosQrCode CriarLocationPix(const TConfiguracaoPix &cfg, const TCobranca &)
{
    Sessao s(cfg);
    if (!s.configurado)
        return {};
    TPxPixEndPointLoc &ep = s.psp.epLoc();
    ep.LocSolicitada.Clear();
    if (!ep.CriarLocation(GerarTxId()))
        return falha(ep.Problema);
    TDadosQrCode d;
    d.QrCode = rtl::Trim(ep.CopiaECola);
    if (d.QrCode.isEmpty())
        d.QrCode = s.client.GerarQRCodeDinamico(ep.LocCompleta.location);
    d.idLocation = QString::number(ep.LocCompleta.id);
    d.Location = ep.LocCompleta.location;
    d.IdTX = ep.LocCompleta.txid;
    return d;
}

TDadosQrCode ConsultarLocationPix(const TConfiguracaoPix &cfg, const TCobranca &cob)
{
    Sessao s(cfg);
    if (!s.configurado)
        return {};
    TPxPixEndPointLoc &ep = s.psp.epLoc();
    ep.LocSolicitada.Clear();
    if (!ep.ConsultarLocation(cob.QR_IDLOCATION))
        return falha(ep.Problema);
    TDadosQrCode d;
    d.QrCode = s.client.GerarQRCodeDinamico(ep.LocCompleta.location);
    d.idLocation = QString::number(ep.LocCompleta.id);
    d.Location = ep.LocCompleta.location;
    d.IdTX = ep.LocCompleta.txid;
    return d;
}

// Returns true with an empty payment when there is no TXID to query. cobCompleta is written once
// the query has run, so on the early returns it keeps what the caller passed in.
bool ConsultarCobrancaImediataPix(const TConfiguracaoPix &cfg, const TCobranca &cob, TDadosPagamento &pagamento,
                                  TPxPIXCobCompleta &cobCompleta, TProblemaPix *problema)
{
    pagamento = TDadosPagamento();
    if (cob.QR_TXID.isEmpty())
        return true;
    Sessao s(cfg);
    if (!s.configurado)
        return false;
    TPxPixEndPointCob &ep = s.psp.epCob();
    const bool ok = ep.ConsultarCobranca(cob.QR_TXID, 0);
    if (!ok && problema)
        *problema = problemaDe(ep.Problema);
    cobCompleta = ep.CobCompleta;
    pagamento.Status = int(cobCompleta.status);
    pagamento.Retorno = rtl::Win1252::Encode(cobCompleta.AsJSON());
    // Payment data are taken when the charge is concluded, from the first entry in pix; a
    // concluded charge without entries leaves them at their defaults.
    if (cobCompleta.status == TPxPIXStatusCobranca::stcCONCLUIDA && !cobCompleta.pix.isEmpty()) {
        const TPxPIXPagamento &p = cobCompleta.pix.first();
        pagamento.Valor = p.valor.ToDouble();
        pagamento.endToEndId = p.endToEndId;
        pagamento.DataHora = p.horario;
    }
    return ok;
}

// Rebuilds the code from the TXID and location stored on the title. A failure to build it is
// swallowed: the empty QrCode tells CriarCobrancaImediataPix to replace the charge.
TDadosQrCode MontarQrCodeCobrancaExistente(const TConfiguracaoPix &, const TCobranca &cob, TPixCDLoc &client)
{
    TDadosQrCode d;
    if (cob.QR_TXID.isEmpty() || cob.QR_LOCATION.isEmpty())
        return d;
    d.Location = cob.QR_LOCATION;
    d.idLocation = cob.QR_IDLOCATION;
    d.IdTX = cob.QR_TXID;
    try {
        d.QrCode = client.GerarQRCodeDinamico(cob.QR_LOCATION, cob.QR_TXID);
    } catch (const std::exception &) {
        d.QrCode.clear();
    }
    return d;
}

// Builds the code directly from the configuration, without a client or a provider call. It
// requires the location and its id; the TXID may be empty.
TDadosQrCode MontarQrCodeLocation(const TConfiguracaoPix &cfg, const TCobranca &cob)
{
    TDadosQrCode d;
    if (cob.QR_IDLOCATION.isEmpty() || cob.QR_LOCATION.isEmpty())
        return d;
    d.Location = cob.QR_LOCATION;
    d.idLocation = cob.QR_IDLOCATION;
    d.IdTX = cob.QR_TXID;
    TPxPIXQRCodeDinamico qr;
    qr.NomeRecebedor = cfg.RecebedorNome;
    qr.CidadeRecebedor = cfg.RecebedorCidade;
    qr.CEPRecebedor = cfg.RecebedorCEP;
    qr.URL = cob.QR_LOCATION;
    qr.TxId = cob.QR_TXID;
    d.QrCode = qr.AsString();
    return d;
}

} // namespace pix

// ---- the title's operations ----

namespace bo {

using namespace pix;

namespace {

void guardarProblema(TboTitulo &t, const TProblemaPix &p)
{
    TboTitulo::TProblemaPix problema{p.status, p.title, p.detail};
    // No problem needs no block.
    if (problema == TboTitulo::TProblemaPix())
        t.ProblemaPix = {};
    else
        t.ProblemaPix.Adotar(std::move(problema));
}

void guardarExcecao(TboTitulo &t, const std::exception &e)
{
    guardarProblema(t, {0, QString(), ExceptionLogText(e)});
}

TConfiguracaoPix configuracao(const TEmissaoQrCode &e)
{
    // The values are matched by position, so this order must follow the members of
    // TConfiguracaoPix; many are strings, and a swapped pair would still compile.
    return {e.ChavePIX, e.RecebedorNome, e.RecebedorCEP, e.RecebedorCidade, e.RecebedorUF, e.Ambiente,
            e.TimeOut, e.CodigoBanco, e.ClientID, e.ClientSecret, e.ArqChavePrivada, e.ArqCertificado};
}

TCobranca cobranca(const TEmissaoQrCode &e)
{
    TCobranca c;
    c.CompradorDocumento = e.CompradorDocumento;
    c.CompradorNome = e.CompradorNome;
    c.Vencimento = e.Vencimento;
    c.DiasPagarAposVenc = e.DiasPagarAposVenc;
    c.ValorOriginal = e.ValorOriginal;
    c.MultaModaliade = e.MultaModaliade;
    c.MultaValorPerc = e.MultaValorPerc;
    c.JurosModaliade = e.JurosModaliade;
    c.JurosValorPerc = e.JurosValorPerc;
    c.DescontoModaliade = e.DescontoModaliade;
    c.DescontoValorPerc = e.DescontoValorPerc;
    c.TempoExpiracao = e.TempoExpiracao;
    c.AlterarValor = e.AlterarValor;
    c.QR_TXID = e.TXID;
    c.QR_IDLOCATION = e.idLocation;
    c.QR_LOCATION = e.Location;
    return c;
}

void limpar(TQrCodePIX &q)
{
    q.idLocation.clear();
    q.Location.clear();
    q.QrCode.clear();
    q.IdTX.clear();
}

void copiar(TQrCodePIX &q, const TDadosQrCode &d)
{
    q.idLocation = d.idLocation;
    q.Location = d.Location;
    q.QrCode = d.QrCode;
    q.IdTX = d.IdTX;
}

// The creating operations: nothing but emptying without Gerar = 1; their
// exceptions are recorded on the title and passed on.
template <typename F>
TQrCodePIX &criando(TboTitulo &t, F &&f)
{
    guardarProblema(t, {});
    if (t.EmissaoQrCode->Gerar != 1) {
        limpar(*t.QRCodePix);
        return *t.QRCodePix;
    }
    try {
        // Both arguments are built before f runs, so f may clear fields on the title and still
        // find their former values in the charge.
        f(configuracao(*t.EmissaoQrCode), cobranca(*t.EmissaoQrCode));
    } catch (const std::exception &e) {
        guardarExcecao(t, e);
        throw;
    }
    return *t.QRCodePix;
}

// Reads the stored location back into QRCodePix; the TXID it is bound to.
QString consultarLocation(TboTitulo &t, const TConfiguracaoPix &cfg, const TCobranca &cob)
{
    t.EmissaoQrCode->TXID.clear();
    const TDadosQrCode d = ConsultarLocationPix(cfg, cob);
    copiar(*t.QRCodePix, d);
    guardarProblema(t, d.Problema);
    return d.IdTX;
}

double comoNumero(const QString &s)
{
    return rtl::StrToFloat(s);
}

} // namespace

TProblemaPix UltimoProblemaPix(const TboTitulo &t)
{
    return {t.ProblemaPix->Status, t.ProblemaPix->Titulo, t.ProblemaPix->Detalhe};
}

TQrCodePIX &GerarCobrancaImediataPix(TboTitulo &t)
{
    return criando(t, [&](const TConfiguracaoPix &cfg, const TCobranca &cob) {
        t.QRCodePix->QrCode.clear();
        t.EmissaoQrCode->TXID.clear();
        const TDadosQrCode d = CriarCobrancaImediataPix(cfg, cob);
        copiar(*t.QRCodePix, d);
        guardarProblema(t, d.Problema);
    });
}

TQrCodePIX &GerarCobrancaPix(TboTitulo &t)
{
    // cob is taken by value because its immediate-charge and location fields are cleared.
    // cob.QR_TXID keeps the old TXID for the cancellation below.
    return criando(t, [&](const TConfiguracaoPix &cfg, TCobranca cob) {
        cob.TempoExpiracao = 0;
        cob.AlterarValor = false;
        cob.QR_IDLOCATION.clear();
        cob.QR_LOCATION.clear();
        const QString antigo = cob.QR_TXID;
        t.EmissaoQrCode->TXID.clear();
        t.QRCodePix->QrCode.clear();
        // the old charge stays payable until its replacement exists, and its
        // TXID stays on the title while it does
        TDadosQrCode d;
        try {
            d = CriarCobrancaVencimentoPix(cfg, cob);
        } catch (...) {
            t.EmissaoQrCode->TXID = antigo;
            throw;
        }
        copiar(*t.QRCodePix, d);
        // No TXID means the provider refused or the bank is unsupported; the old charge remains
        // the title's.
        if (d.IdTX.isEmpty()) {
            t.EmissaoQrCode->TXID = antigo;
            guardarProblema(t, d.Problema);
            return;
        }
        if (antigo.isEmpty())
            return;
        TProblemaPix problema;
        // The new charge is already stored, so a failed cancellation is recorded as the problem
        // without failing the operation.
        try {
            if (!CancelarCobrancaVencimento(cfg, cob, &problema))
                guardarProblema(t, problema);
        } catch (const std::exception &e) {
            guardarExcecao(t, e);
        }
    });
}

TQrCodePIX &GerarLocationPix(TboTitulo &t)
{
    return criando(t, [&](const TConfiguracaoPix &cfg, const TCobranca &cob) {
        t.QRCodePix->IdTX = t.EmissaoQrCode->TXID;
        // With an idLocation on the title, the code is rebuilt from stored data and nothing is
        // requested. The title's TXID stays when the rebuilt data have none.
        if (!rtl::Trim(t.EmissaoQrCode->idLocation).isEmpty()) {
            const TDadosQrCode d = MontarQrCodeLocation(cfg, cob);
            t.QRCodePix->QrCode = d.QrCode;
            t.QRCodePix->idLocation = d.idLocation;
            t.QRCodePix->Location = d.Location;
            if (!rtl::Trim(d.IdTX).isEmpty())
                t.QRCodePix->IdTX = d.IdTX;
            return;
        }
        t.EmissaoQrCode->TXID.clear();
        const TDadosQrCode d = CriarLocationPix(cfg, cob);
        copiar(*t.QRCodePix, d);
        guardarProblema(t, d.Problema);
    });
}

TQrCodePIX &ConsultarLocation(TboTitulo &t)
{
    guardarProblema(t, {});
    // Unlike the creating operations, a query with Gerar other than 1 leaves QRCodePix as it was.
    if (t.EmissaoQrCode->Gerar != 1)
        return *t.QRCodePix;
    try {
        const TConfiguracaoPix cfg = configuracao(*t.EmissaoQrCode);
        const TCobranca cob = cobranca(*t.EmissaoQrCode);
        t.QRCodePix->QrCode.clear();
        // An id of "0", which dadosDaCobranca writes when the provider sent no loc id, is not
        // looked up.
        if (comoNumero(t.EmissaoQrCode->idLocation) > 0)
            consultarLocation(t, cfg, cob);
    } catch (const std::exception &e) {
        guardarExcecao(t, e);
    }
    return *t.QRCodePix;
}

// Looks up the location first, when the title has one, to learn its TXID, then queries that
// charge. The returned object is never null; failures are left in ProblemaPix.
std::unique_ptr<TConsultaImediata> ConsultarCobrancaImediataTXId(TboTitulo &t)
{
    auto result = std::make_unique<TConsultaImediata>();
    guardarProblema(t, {});
    if (t.EmissaoQrCode->Gerar != 1)
        return result;
    try {
        const TConfiguracaoPix cfg = configuracao(*t.EmissaoQrCode);
        TCobranca cob = cobranca(*t.EmissaoQrCode);
        t.QRCodePix->QrCode.clear();
        QString idConsultado;
        if (comoNumero(t.EmissaoQrCode->idLocation) > 0)
            idConsultado = consultarLocation(t, cfg, cob);
        result->QrCodePIX.idLocation = t.QRCodePix->idLocation;
        result->QrCodePIX.Location = t.QRCodePix->Location;
        result->QrCodePIX.QrCode = t.QRCodePix->QrCode;
        result->QrCodePIX.IdTX = t.QRCodePix->IdTX;
        // ConsultaJson receives the TXID from the location lookup and is empty when none was made.
        result->ConsultaJson = idConsultado;
        // After a refused lookup IdTX is empty and the charge query is skipped; without a lookup,
        // the TXID already in QRCodePix is used.
        if (!t.QRCodePix->IdTX.isEmpty()) {
            cob.QR_TXID = t.QRCodePix->IdTX;
            t.EmissaoQrCode->TXID = t.QRCodePix->IdTX;
            TDadosPagamento pagamento;
            TProblemaPix problema;
            if (!ConsultarCobrancaImediataPix(cfg, cob, pagamento, result->CobCompleta, &problema))
                guardarProblema(t, problema);
            result->RetornoJson = result->CobCompleta.AsJSON();
            result->DadosPagamento.endToEndId = pagamento.endToEndId;
            result->DadosPagamento.Valor = pagamento.Valor;
            result->DadosPagamento.DataHora = pagamento.DataHora;
            result->DadosPagamento.Status = TPxPIXStatusCobranca(pagamento.Status);
            result->DadosPagamento.Retorno = pagamento.Retorno;
        }
    } catch (const std::exception &e) {
        guardarExcecao(t, e);
    }
    return result;
}

} // namespace bo
