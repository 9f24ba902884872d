#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

QString Contrato(const TDados &d)
{
    return F(d.ContaBancaria.TipoContrato, 2) + F(d.ContaBancaria.NumeroContrato, 7)
        + F(d.ContaBancaria.DigitoContrato, 1);
}

QString Digito(const TDados &d)
{
    const int s = Modulo10Pesos1973(F(d.Ag, 4) + Contrato(d) + F(d.NN, 7)).toInt();
    return QString::number(s == 0 ? 0 : 10 - s);
}

QString CampoLivre(const TDados &d)
{
    return u'0' + F(d.Ag, 3) + Contrato(d) + F(d.NN, 7) + F(Digito(d), 1) + QStringLiteral("000");
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente =
        F(d.Ag, 4) + u' ' + F(d.ContaBancaria.TipoConta, 2) + u'.' + F(d.Conta, 7) + u'-' + d.DigConta;
    x.NossoNumero = F(d.NN, 7) + u'-' + Digito(d);
    x.Carteira = QStringLiteral("CV");
    x.EspecieDocumento = QStringLiteral("DM");
    x.UsoBanco = F(d.ContaBancaria.UsoBanco, 10);
}

} // namespace

TboClasseBanco ClasseTboBanco453()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("453", [] { return QStringLiteral("BANCO RURAL"); });
}

} // namespace bo
