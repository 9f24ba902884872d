/*
 * Builds the rule class of bank 745, which identifies the beneficiary by portfolio and agreement
 * in the barcode and by branch and agreement in print.
 */
#include "boleto/banks/boBancos.h"

#include "platform/rtl/Text.h"

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(Mod11(TTextoCampo().F(d.NN, 11).Vista()));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    // The field trims the agreement's blanks as Trim does.
    Digito(d, (c << u'3').F(d.Cart, 3).F(d.Conv, 9).F(d.NN, 11));
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(rtl::Trim(d.Conv), 9);
    // The number prints at width 10, but its digit is the one computed at width 11, as in the
    // barcode.
    x.NossoNumero = F(d.NN, 10) + u'-' + Texto<Digito>(d);
    // Kinds other than these two leave the text the caller passed in unchanged.
    if (d.T.EspecieDocumento == edDuplicataMercantil) x.EspecieDocumento = QStringLiteral("DM");
    else if (d.T.EspecieDocumento == edDuplicataMercantialIndicacao) x.EspecieDocumento = QStringLiteral("DMI");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco745()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("745", [] { return QStringLiteral("CITIBANK"); });
}

} // namespace bo
