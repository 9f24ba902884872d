/*
 * Shapes the boleto of bank 275, whose modulo-10 digit covers number, branch and account together;
 * it is printed with the number but not written to the free field.
 */
#include "boleto/banks/boBancos.h"

namespace bo {

namespace regra {

void DigitoBancoReal(const TDados &d, TTextoCampo &c)
{
    c.Digito(DigitoModulo10(TTextoCampo().F(d.NN, 15).F(d.Ag, 4).F(d.Conta, 7).Vista()));
}

} // namespace regra

namespace {

using namespace regra;

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    // Fills 4 + 7 + 1 + 13 = 25 positions. The number gets 13 here against 15 in print, so F drops
    // the leading two.
    c.F(d.Ag, 4).F(d.Conta, 7).F(d.DigConta, 1).F(d.NN, 13);
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(d.Conta, 7) + u'-' + d.DigConta;
    x.NossoNumero = F(d.NN, 15) + u'-' + Texto<DigitoBancoReal>(d);
    x.Carteira = F(d.Cart, 1);
    x.EspecieDocumento.clear();
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco275()
{
    return ClasseBoleto<DigitoBancoReal, CampoLivre, Formatar>("275", [] { return QStringLiteral("Banco Real S.A."); });
}

} // namespace bo
