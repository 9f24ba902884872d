#include "boleto/banks/boBancos.h"

#include "platform/rtl/Text.h"

namespace bo {

namespace {

using namespace regra;

// The beneficiary code, or the account number when the code is all zeros.
QString ParteConta(const TDados &d)
{
    const QString cedente = F(d.Ced, 5);
    return cedente != QLatin1String("00000") ? cedente : F(d.Conta, 5);
}

QString Digito(const TDados &d)
{
    return Modulo11(F(d.Ag, 4) + F(d.Posto, 2) + ParteConta(d) + F(d.NN, 8), 9, false);
}

QString CampoLivre(const TDados &d)
{
    const QString campo = (d.T.CobrancaRegistrada == 1 ? u'1' : u'3') + F(d.Cart, 1) + F(d.NN + Digito(d), 9)
        + F(d.Ag, 4) + F(d.Posto, 2) + ParteConta(d) + QStringLiteral("10");
    return campo + Modulo11(campo, 9, false);
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'.' + d.Posto + u'.' + F(d.Ced, 5);
    x.NossoNumero = F(Primeiros(d.NN, 2), 2) + u'/' + F(rtl::Copy(d.NN, 3, 6), 6) + u'-' + Digito(d);
    x.Carteira = F(d.Cart, 3);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ub7SeDado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco748()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("748", [] { return QStringLiteral("SICREDI"); });
}

} // namespace bo
