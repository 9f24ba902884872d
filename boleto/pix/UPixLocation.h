#pragma once
// PIX charges of a boleto at the provider of bank 341: one routine per
// operation, each with its own client and provider, keeping no state.
#include "boleto/boCobranca.h"
#include "boleto/pix/PixCDPSPItau.h"
#include <QByteArray>
#include <QString>

namespace pix {

struct TConfiguracaoPix {
    QString ChavePIX;
    QString RecebedorNome;
    QString RecebedorCEP;
    QString RecebedorCidade;
    QString RecebedorUF;
    int Ambiente = 0;
    int TimeOut = 0;
    double CodigoBanco = 0;
    QString ClientID;
    QString ClientSecret;
    QString ArqChavePrivada;
    QString ArqCertificado;
};

struct TCobranca {
    QString CompradorDocumento;
    QString CompradorNome;
    rtl::TDateTime Vencimento = 0;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0;
    int MultaModaliade = 0;
    double MultaValorPerc = 0;
    int JurosModaliade = 0;
    double JurosValorPerc = 0;
    int DescontoModaliade = 0;
    double DescontoValorPerc = 0;
    int TempoExpiracao = 0;
    bool AlterarValor = false;
    QString QR_TXID;
    QString QR_IDLOCATION;
    QString QR_LOCATION;
};

// Why an operation obtained nothing: the provider's problem (status, title,
// detail) or, with status 0, the text of the failure.
struct TProblemaPix {
    int status = 0;
    QString title;
    QString detail;
    bool IsEmpty() const { return status == 0 && title.isEmpty() && detail.isEmpty(); }
};

struct TDadosQrCode {
    QString idLocation;
    QString Location;
    QString QrCode;
    QString IdTX;
    TProblemaPix Problema;  // set when nothing was obtained
};

struct TDadosPagamento {
    QString endToEndId;
    double Valor = 0;
    rtl::TDateTime DataHora = 0;
    int Status = 0;  // TPxPIXStatusCobranca
    QByteArray Retorno;
};

// A payment found for a charge.
struct TPagamentoPix {
    QString endToEndId;
    double Valor = 0;
    rtl::TDateTime DataHora = 0;
    TPxPIXStatusCobranca Status = TPxPIXStatusCobranca::stcNENHUM;
    QByteArray Retorno;
};

// Result of a consultation of an immediate charge, owned by the caller.
class TConsultaImediata {
public:
    bo::TQrCodePIX QrCodePIX;
    TPxPIXCobCompleta CobCompleta;
    TPagamentoPix DadosPagamento;
    QString ConsultaJson;
    QString RetornoJson;
};

// The log of the title's PIX operations, a setting of the installation
// (no file by default). Secrets never reach it.
struct TLogPix {
    QString ArqLOG;
    int NivelLog = 1;
    static TLogPix &Instalacao();
};

// Receiver, environment and time-out on the client; the provider is
// attached (with key and credentials) only for bank 341.
bool ConfigurarPixCD(const TConfiguracaoPix &cfg, TPixCDLoc &client, TPixCDPSPItau &psp);
inline bool ConfigurarPixCDLoc(const TConfiguracaoPix &cfg, TPixCDLoc &client, TPixCDPSPItau &psp)
{
    return ConfigurarPixCD(cfg, client, psp);
}

bool CancelarCobrancaVencimento(const TConfiguracaoPix &cfg, const TCobranca &cob, TProblemaPix *problema = nullptr);
TDadosQrCode CriarCobrancaImediataPix(const TConfiguracaoPix &cfg, const TCobranca &cob);
TDadosQrCode CriarCobrancaVencimentoPix(const TConfiguracaoPix &cfg, const TCobranca &cob);
TDadosQrCode CriarLocationPix(const TConfiguracaoPix &cfg, const TCobranca &cob);
TDadosQrCode ConsultarLocationPix(const TConfiguracaoPix &cfg, const TCobranca &cob);
bool ConsultarCobrancaImediataPix(const TConfiguracaoPix &cfg, const TCobranca &cob, TDadosPagamento &pagamento,
                                  TPxPIXCobCompleta &cobCompleta, TProblemaPix *problema = nullptr);
TDadosQrCode MontarQrCodeCobrancaExistente(const TConfiguracaoPix &cfg, const TCobranca &cob, TPixCDLoc &client);
TDadosQrCode MontarQrCodeLocation(const TConfiguracaoPix &cfg, const TCobranca &cob);

} // namespace pix

namespace bo {

// The PIX operations of a title. The four that return a TQrCodePIX return
// the title's own, which the caller reads and does not free.
TQrCodePIX &GerarCobrancaImediataPix(TboTitulo &titulo);
TQrCodePIX &GerarCobrancaPix(TboTitulo &titulo);
TQrCodePIX &GerarLocationPix(TboTitulo &titulo);
TQrCodePIX &ConsultarLocation(TboTitulo &titulo);
std::unique_ptr<pix::TConsultaImediata> ConsultarCobrancaImediataTXId(TboTitulo &titulo);

// The failure of the title's last PIX operation; empty after a success.
pix::TProblemaPix UltimoProblemaPix(const TboTitulo &titulo);

} // namespace bo
