/*
 * Builds the rule class of bank 422, whose number digit comes from the Safra variant of modulo 11
 * and is used in both the barcode and the printed number.
 */
#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(Mod11Safra(TTextoCampo().F(d.NN, 8).Vista()));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    // The leading 7 and closing 2 are fixed; 1+5+8+1+8+1+1 makes 25 positions.
    Digito(d, (c << u'7').F(d.Ag, 5).F(d.Conta, 8).F(d.DigCed, 1).F(d.NN, 8));
    c << u'2';
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 5) + u'/' + F(d.Ced, 8) + u'-' + F(d.DigCed, 1);
    x.NossoNumero = F(d.NN, 8) + u'-' + Texto<Digito>(d);
    x.Carteira = F(d.Cart, 2);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco422()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("422", [] { return QStringLiteral("Banco Safra"); });
}

} // namespace bo
