/*
 * Builds the rule class of bank 356, where a single digit over number, branch and account appears
 * in both the barcode and the printed branch/account text.
 */
#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

// The "digitão": number, branch and account under one modulo-10 digit.
int DigitaoCobranca(const TDados &d, int larguraNossoNumero)
{
    return DigitoModulo10(TTextoCampo().F(d.NN, larguraNossoNumero).F(d.Ag, 4).F(d.Conta, 7).Vista());
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    // The digit is taken at the number width that accompanies it: 13 here, 7 in the printed text.
    // Together 4+7+1+13 gives the 25 free-field positions.
    c.F(d.Ag, 4).F(d.Conta, 7).Digito(DigitaoCobranca(d, 13)).F(d.NN, 13);
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(d.Conta, 7) + u'-' + QString::number(DigitaoCobranca(d, 7));
    x.NossoNumero = F(d.NN, 7);
    x.Carteira = F(d.Cart, 2);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco356()
{
    return ClasseBoleto<DigitoBancoReal, CampoLivre, Formatar>("356",
                                                                [] { return QStringLiteral("Banco Real ABN AMRO"); });
}

} // namespace bo
