#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

QString Digito(const TDados &d)
{
    return Modulo11Safra(F(d.NN, 8), 9, false);
}

QString CampoLivre(const TDados &d)
{
    return u'7' + F(d.Ag, 5) + F(d.Conta, 8) + F(d.DigCed, 1) + F(d.NN, 8) + F(Digito(d), 1) + u'2';
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 5) + u'/' + F(d.Ced, 8) + u'-' + F(d.DigCed, 1);
    x.NossoNumero = F(d.NN, 8) + u'-' + Digito(d);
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
