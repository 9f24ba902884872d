/*
 * Builds the rule class of bank 479, with a free field of beneficiary code, number, digit and a
 * fixed closing 8.
 */
#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(Mod11(TTextoCampo().F(d.NN, 8).Vista()));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    // The number takes 14 positions here, while its digit is computed at width 8. The total is
    // 9+14+1+1 = 25.
    Digito(d, c.F(d.Ced, 9).F(d.NN, 14));
    c << u'8';
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = d.Ag + u'/' + d.Ced;
    x.NossoNumero = FDir(d.NN, 14) + u'-' + Texto<Digito>(d);
    x.Carteira = FEsq(d.Cart, 3);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco479()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("479", [] { return QStringLiteral("Bank Boston"); });
}

} // namespace bo
