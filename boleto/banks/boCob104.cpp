/*
 * Shapes the boleto of bank 104 and attaches its own remittance and return operations. The number
 * always takes 17 digits; the free field splits and reorders it, then closes with a digit over the
 * whole field, separate from the digit printed beside the number.
 */
#include "boleto/banks/boBancos.h"
#include "boleto/cnab/boArquivosBanco.h"

#include "platform/rtl/Text.h"

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(Mod11(TTextoCampo().F(d.NN, 17).Vista()));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    TTextoCampo numero;
    // n is a view into numero, so numero must stay alive and unchanged while the pieces are
    // copied.
    const QStringView n = numero.F(d.NN, 17).Vista();
    TTextoCampo campo;
    // Either way the beneficiary takes 7 positions: a 7-digit code, or 6 digits and the check
    // digit.
    if (d.T.Cedente->Cedente7posicoes)
        campo.F(d.Ced, 7);
    else
        campo.F(d.Ced, 6).F(d.DigCed, 1);
    // The two leading digits are moved between the groups: 14123456789012345 is written as 123 1
    // 456 4 789012345.
    campo << n.sliced(2, 3) << n.sliced(0, 1) << n.sliced(5, 3) << n.sliced(1, 1) << n.sliced(8, 9);
    c << campo;
    // The digit covers the 24 positions built in campo, not whatever c may already hold, and
    // brings the field to 25.
    c.Digito(Mod11(campo.Vista()));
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
    // A kind without an abbreviation here prints as an empty text.
    default: return QString();
    }
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente =
        F(d.Ag, 4) + u'/' + F(d.Ced, d.T.Cedente->Cedente7posicoes ? 7 : 6) + u'-' + d.DigCed;
    x.NossoNumero = F(d.NN, 17) + u'-' + Texto<Digito>(d);
    // Unlike the zero-filled numbers, the portfolio is padded with blanks on the right: "1"
    // becomes "1 ".
    x.Carteira = FEsq(d.Cart, 2);
    x.EspecieDocumento = Especie(d.T.EspecieDocumento);
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco104()
{
    TboClasseBanco classe =
        ClasseBoleto<Digito, CampoLivre, Formatar>("104", [] { return QStringLiteral("Caixa Econ. Federal"); });
    // Both names are added before PublicarArquivos sees the class, which keeps it from adding the
    // fallbacks.
    classe.Metodos.push_back({"GerarRemessa", &cnab::GerarRemessa104});
    classe.Metodos.push_back({"LerRetorno", &cnab::LerRetorno104});
    return classe;
}

} // namespace bo
