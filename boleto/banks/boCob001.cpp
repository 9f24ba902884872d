/*
 * Shapes the number, check digit and free field of bank 001. The length of the agreement code
 * selects the layout, and the same width function serves the digit and the printed number, so the
 * two agree.
 */
#include "boleto/banks/boBancos.h"

#include "platform/rtl/Text.h"

namespace bo {

namespace {

using namespace regra;

// A 7-digit agreement carries a 17-digit number with no branch or code.
bool Convenio7(const TDados &d) { return d.Conv.size() == 7; }
int LarguraNossoNumero(const TDados &d) { return Convenio7(d) ? 17 : 11; }

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(Mod11(TTextoCampo().F(d.NN, LarguraNossoNumero(d)).Vista()));
}

// Both layouts fill 25 positions: 6 + 17 + 2 with a 7-digit agreement, otherwise 11 + 4 + 8 + 2.
void CampoLivre(const TDados &d, TTextoCampo &c)
{
    if (Convenio7(d))
        (c << "000000").F(d.NN, 17).F(d.Cart, 2);
    else
        c.F(d.NN, 11).F(d.Ag, 4).F(d.Ced, 8).F(d.Cart, 2);
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'-' + d.DigAg + u'/' + F(d.Ced, 8) + u'-' + d.DigCed;
    x.NossoNumero = F(d.NN, LarguraNossoNumero(d));
    // The digit is printed only when the account's setting is exactly 1.
    if (d.ContaBancaria.ImprimirDigitoBoleto == 1) x.NossoNumero += u'-' + Texto<Digito>(d);
    x.Carteira = F(d.Cart, 2);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco001()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("001", [] { return QStringLiteral("Banco do Brasil SA"); });
}

} // namespace bo
