#include "boleto/banks/boBancos.h"

#include "platform/rtl/DateTime.h"

namespace bo {

namespace {

using namespace regra;

QString Digito(const TDados &d)
{
    return Modulo11(F(d.NN, 10), 9, false);
}

// A second digit over "1", the number and its digit.
QString SuperDigito(const TDados &d)
{
    return Modulo11(u'1' + F(d.NN, 10) + Digito(d), 9, false);
}

QString CampoLivre(const TDados &d)
{
    return QStringLiteral("04") + rtl::FormatDateTime(QStringLiteral("yymmdd"), d.T.DataVencimento) + F(d.Ag, 4)
        + F(d.DigAg, 1) + F(d.NN, 10) + Digito(d) + SuperDigito(d);
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = FDir(d.Ag, 4) + u'-' + F(d.DigAg, 1) + u'/' + F(d.Ced, 6) + u'-' + F(d.DigCed, 1);
    x.NossoNumero = QStringLiteral("1/") + F(d.NN, 10) + Digito(d) + u'/' + SuperDigito(d);
    x.Carteira = FEsq(d.Cart, 3);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco409()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("409", [] { return QStringLiteral("UNIBANCO"); });
}

} // namespace bo
