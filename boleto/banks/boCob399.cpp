#include "boleto/banks/boBancos.h"

#include "platform/rtl/DateTime.h"

namespace bo {

namespace {

using namespace regra;

bool Registrada(const TDados &d) { return d.T.CobrancaRegistrada != 0; }

// The correspondent 637 keeps a six-digit account with a one-digit check.
bool Conta637(const TDados &d)
{
    return d.Corresp == QLatin1String("637") && d.DigConta.size() == 1;
}

QString ContaCorrente(const TDados &d, const QString &separador)
{
    if (Conta637(d)) return F(d.Conta, 6) + separador + d.DigConta;
    return F(d.Conta, 5) + separador + F(d.DigConta, 2);
}

QString Digito(const TDados &d)
{
    if (Registrada(d)) return Modulo11(F(d.NN, 10), 7, false);
    return Modulo11(d.NN, 9, false);
}

QString CampoLivre(const TDados &d)
{
    if (Registrada(d)) return F(d.NN, 10) + Digito(d) + F(d.Ag, 4) + ContaCorrente(d, QString()) + QStringLiteral("001");
    // The number without its last three characters; a short one leaves zeros.
    return F(d.Ced, 7) + F(Primeiros(d.NN, int(d.NN.size()) - 3), 13) + F(d.T.DataJuliana, 4) + u'2';
}

void Formatar(const TDados &d, TTextos &x)
{
    x.EspecieDocumento.clear();
    if (d.T.CobrancaRegistrada != 1) return;
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + ContaCorrente(d, QStringLiteral("-"));
    x.NossoNumero = F(d.NN, 10) + u'-' + Digito(d);
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

// Day of the year in three digits followed by the year's last digit.
int DataJuliano(rtl::TDateTime DT)
{
    int ano, mes, dia;
    rtl::DecodeDate(DT, ano, mes, dia);
    const int diaDoAno = int(DT - rtl::EncodeDate(ano, 1, 1)) + 1;
    return diaDoAno * 10 + ano % 10;
}

} // namespace

TboClasseBanco ClasseTboBanco399()
{
    TboClasseBanco classe = ClasseBoleto<Digito, CampoLivre, Formatar>("399", [] { return QStringLiteral("HSBC"); });
    classe.Metodos.push_back({"DataJuliano", TDataJuliano(&DataJuliano)});
    return classe;
}

} // namespace bo
