#include "boleto/banks/boBancos.h"

#include "platform/rtl/Text.h"

namespace bo {

namespace {

using namespace regra;

QString Digito(const TDados &d)
{
    return DigitoModulo11(F(d.NN, 11));
}

QString CampoLivre(const TDados &d)
{
    return u'3' + F(d.Cart, 3) + F(rtl::Trim(d.Conv), 9) + F(d.NN, 11) + Digito(d);
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(rtl::Trim(d.Conv), 9);
    x.NossoNumero = F(d.NN, 10) + u'-' + Digito(d);
    if (d.T.EspecieDocumento == edDuplicataMercantil) x.EspecieDocumento = QStringLiteral("DM");
    else if (d.T.EspecieDocumento == edDuplicataMercantialIndicacao) x.EspecieDocumento = QStringLiteral("DMI");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco745()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("745", [] { return QStringLiteral("CITIBANK"); });
}

} // namespace bo
