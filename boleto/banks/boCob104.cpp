#include "boleto/banks/boBancos.h"
#include "boleto/cnab/boArquivosBanco.h"

#include "platform/rtl/Text.h"

namespace bo {

namespace {

using namespace regra;

QString Digito(const TDados &d)
{
    return Modulo11(F(d.NN, 17), 9, false);
}

QString CampoLivre(const TDados &d)
{
    const QString n = F(d.NN, 17);
    const QString cedente = d.T.Cedente.Cedente7posicoes ? F(d.Ced, 7) : F(d.Ced, 6) + F(d.DigCed, 1);
    const QString campo = cedente + rtl::Copy(n, 3, 3) + rtl::Copy(n, 1, 1) + rtl::Copy(n, 6, 3)
        + rtl::Copy(n, 2, 1) + rtl::Copy(n, 9, 9);
    return campo + Modulo11(campo, 9, false);
}

QString Especie(TEspecieDocumento e)
{
    switch (e) {
    case edApoliceSeguro: return QStringLiteral("AP");
    case edCheque: return QStringLiteral("CH");
    case edDuplicataMercantil: return QStringLiteral("DM");
    case edDuplicataMercantialIndicacao: return QStringLiteral("DMI");
    case edDuplicataRural: return QStringLiteral("DR");
    case edDuplicataServico: return QStringLiteral("DS");
    case edDuplicataServicoIndicacao: return QStringLiteral("DSI");
    case edFatura: return QStringLiteral("FAT");
    case edLetraCambio: return QStringLiteral("LC");
    case edMensalidadeEscolar: return QStringLiteral("ME");
    case edNotaCreditoComercial: return QStringLiteral("NCC");
    case edNotaCreditoExportacao: return QStringLiteral("NCE");
    case edNotaCreditoIndustrial: return QStringLiteral("NCI");
    case edNotaCreditoRural: return QStringLiteral("NCR");
    case edNotaDebito: return QStringLiteral("ND");
    case edNotaPromissoria: return QStringLiteral("NP");
    case edNotaPromissoriaRural: return QStringLiteral("NPR");
    case edNotaSeguro: return QStringLiteral("NS");
    case edParcelaConsorcio: return QStringLiteral("PC");
    case edRecibo: return QStringLiteral("RC");
    case edTriplicataMercantil: return QStringLiteral("TM");
    case edTriplicataServico: return QStringLiteral("TS");
    default: return QString();
    }
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente =
        F(d.Ag, 4) + u'/' + F(d.Ced, d.T.Cedente.Cedente7posicoes ? 7 : 6) + u'-' + d.DigCed;
    x.NossoNumero = F(d.NN, 17) + u'-' + Digito(d);
    x.Carteira = FEsq(d.Cart, 2);
    x.EspecieDocumento = Especie(d.T.EspecieDocumento);
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco104()
{
    TboClasseBanco classe =
        ClasseBoleto<Digito, CampoLivre, Formatar>("104", [] { return QStringLiteral("Caixa Econ. Federal"); });
    classe.Metodos.push_back({"GerarRemessa", &cnab::GerarRemessa104});
    classe.Metodos.push_back({"LerRetorno", &cnab::LerRetorno104});
    return classe;
}

} // namespace bo
