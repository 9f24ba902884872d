/*
 * Builds the rule class of bank 453, whose digit and free field both draw on the contract data of
 * the bank account, not only on branch and number.
 */
#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

TTextoCampo &Contrato(const TDados &d, TTextoCampo &c)
{
    // Returns c so that callers can go on chaining fields after the contract.
    return c.F(d.ContaBancaria.TipoContrato, 2).F(d.ContaBancaria.NumeroContrato, 7).F(d.ContaBancaria.DigitoContrato, 1);
}

// 10 less the last digit of the weighted sum; 0 for a sum ending in 0.
void Digito(const TDados &d, TTextoCampo &c)
{
    TTextoCampo texto;
    const int s = SomaPesos1973(Contrato(d, texto.F(d.Ag, 4)).F(d.NN, 7).Vista()) % 10;
    // A sum of 47 leaves 7 and gives digit 3; without the zero case a sum of 40 would give 10,
    // which is not one digit.
    c.Digito(s == 0 ? 0 : 10 - s);
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    // The free field takes the branch at width 3, the digit rule at width 4.
    Digito(d, Contrato(d, (c << u'0').F(d.Ag, 3)).F(d.NN, 7));
    c << "000";
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente =
        F(d.Ag, 4) + u' ' + F(d.ContaBancaria.TipoConta, 2) + u'.' + F(d.Conta, 7) + u'-' + d.DigConta;
    x.NossoNumero = F(d.NN, 7) + u'-' + Texto<Digito>(d);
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
