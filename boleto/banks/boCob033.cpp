/*
 * Shapes the boleto of bank 033, where the length of the number picks a 7- or 12-digit slot that
 * the digit, the free field and the printed text all follow.
 */
#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

// Numbers of more than 7 digits use the 12-digit slot.
int LarguraNossoNumero(const TDados &d) { return d.NN.size() > 7 ? 12 : 7; }

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(Mod11(TTextoCampo().F(d.NN, LarguraNossoNumero(d)).Vista()));
}

// Five zeros make up for the shorter slot, so both branches total 25 positions: 1 + 7 + 12 + 1 + 1
// + 3.
void CampoLivre(const TDados &d, TTextoCampo &c)
{
    (c << u'9').F(d.Ced, 7);
    if (LarguraNossoNumero(d) == 12)
        c.F(d.NN, 12);
    else
        (c << "00000").F(d.NN, 7);
    Digito(d, c);
    (c << u'0').F(d.Cart, 3);
}

void Formatar(const TDados &d, TTextos &x)
{
    // A beneficiary code over 7 digits prints in 9 positions, though the free field holds 7.
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(d.Ced, d.Ced.size() > 7 ? 9 : 7);
    x.NossoNumero = F(d.NN, LarguraNossoNumero(d)) + u'-' + Texto<Digito>(d);
    x.Carteira = F(d.Cart, 3);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco033()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("033", [] { return QStringLiteral("Santander"); });
}

} // namespace bo
