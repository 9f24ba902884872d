#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

QString Digito(const TDados &d)
{
    return Modulo11(F(d.NN, 8), 9, false);
}

QString CampoLivre(const TDados &d)
{
    return F(d.Ced, 9) + F(d.NN, 14) + Digito(d) + u'8';
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = d.Ag + u'/' + d.Ced;
    x.NossoNumero = FDir(d.NN, 14) + u'-' + Digito(d);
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
