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

void ContaCorrente(const TDados &d, QStringView separador, TTextoCampo &c)
{
    if (Conta637(d))
        c.F(d.Conta, 6) << separador << d.DigConta;
    else
        (c.F(d.Conta, 5) << separador).F(d.DigConta, 2);
}

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(Registrada(d) ? Mod11(TTextoCampo().F(d.NN, 10).Vista(), 7) : Mod11(d.NN));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    if (Registrada(d)) {
        c.F(d.NN, 10);
        Digito(d, c);
        ContaCorrente(d, QStringView(), c.F(d.Ag, 4));
        c << "001";
        return;
    }
    // The number without its last three characters; a short one leaves zeros.
    c.F(d.Ced, 7).F(Inicio(d.NN, d.NN.size() - 3), 13).F(d.T.DataJuliana, 4) << u'2';
}

void Formatar(const TDados &d, TTextos &x)
{
    x.EspecieDocumento.clear();
    if (d.T.CobrancaRegistrada != 1) return;
    TTextoCampo agenciaConta;
    ContaCorrente(d, u"-", agenciaConta.F(d.Ag, 4) << u'/');
    x.AgenciaCodigoCedente = agenciaConta.Texto();
    x.NossoNumero = F(d.NN, 10) + u'-' + Texto<Digito>(d);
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
