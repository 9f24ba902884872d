#include "boleto/banks/boBancos.h"

namespace bo {

namespace regra {

QString DigitoBancoReal(const TDados &d)
{
    return Modulo10(F(d.NN, 15) + F(d.Ag, 4) + F(d.Conta, 7));
}

} // namespace regra

namespace {

using namespace regra;

QString CampoLivre(const TDados &d)
{
    return F(d.Ag, 4) + F(d.Conta, 7) + F(d.DigConta, 1) + F(d.NN, 13);
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(d.Conta, 7) + u'-' + d.DigConta;
    x.NossoNumero = F(d.NN, 15) + u'-' + DigitoBancoReal(d);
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
