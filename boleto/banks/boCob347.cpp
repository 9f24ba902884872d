/*
 * Builds the rule class of bank 347, which keeps two separate digits: a modulo-11 one over
 * portfolio and number, and a modulo-10 one that goes into the free field and the printed
 * branch/code text.
 */
#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(Mod11(TTextoCampo().F(d.Cart, 2).F(d.NN, 6).Vista()));
}

void DigitoCampoLivre(const TDados &d, TTextoCampo &c)
{
    // The digit runs over number, branch, code, while the free field holds branch, code, digit,
    // number (4+7+1+13 = 25); keep both orders.
    c.Digito(DigitoModulo10(TTextoCampo().F(d.NN, 13).F(d.Ag, 4).F(d.Ced, 7).Vista()));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    c.F(d.Ag, 4).F(d.Ced, 7);
    DigitoCampoLivre(d, c);
    c.F(d.NN, 13);
}

QString Especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao: return QStringLiteral("01");
    case edDuplicataServico:
    case edDuplicataServicoIndicacao: return QStringLiteral("08");
    case edNotaSeguro: return QStringLiteral("03");
    case edRecibo: return QStringLiteral("05");
    // A kind without a code here prints as an empty text.
    default: return QString();
    }
}

void Formatar(const TDados &d, TTextos &x)
{
    x.NossoNumero = F(d.NN, 13);
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'.' + F(d.Ced, 7) + u'.' + Texto<DigitoCampoLivre>(d);
    x.Carteira = FEsq(d.Cart, 2);
    x.EspecieDocumento = Especie(d.T.EspecieDocumento);
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco347()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("347", [] { return QStringLiteral("SUDAMERIS"); });
}

} // namespace bo
