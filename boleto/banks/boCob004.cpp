/*
 * Shapes the boleto of bank 004 around a 7-digit number, whose modulo-11 digit goes both into the
 * free field and onto the printed text.
 */
#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(Mod11(TTextoCampo().F(d.NN, 7).Vista()));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    // Digito appends straight after the number, so the order of these calls is the layout: 4 + 7 +
    // 1 + 7 + 1 + 2 + 3 = 25 positions.
    c.F(d.Ag, 4).F(d.Conta, 7).F(d.DigConta, 1).F(d.NN, 7);
    Digito(d, c);
    c.F(d.Cart, 2) << "000";
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'-' + d.DigAg + u'/' + F(d.Ced, 7) + u'-' + d.DigCed;
    x.NossoNumero = F(d.NN, 7) + u'-' + Texto<Digito>(d);
    x.Carteira = F(d.Cart, 2);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco004()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("004", [] { return QStringLiteral("BANCO DO NORDESTE"); });
}

} // namespace bo
