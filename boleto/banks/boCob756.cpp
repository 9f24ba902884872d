/*
 * Builds the rule class of bank 756, whose digit over branch, client and number goes into the
 * barcode and, when the account asks for it, into the printed number.
 */
#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

// Branch, client (code and its digit) and number weighted 3, 1, 9, 7 from the left.
void Digito(const TDados &d, TTextoCampo &c)
{
    static constexpr int Pesos[] = {3, 1, 9, 7};
    TTextoCampo texto;
    // t only views the buffer, so texto must stay alive and unchanged until the loop ends.
    const QStringView t = texto.F(d.Ag, 4).F(d.Ced, 9).F(d.DigCed, 1).F(d.NN, 7).Vista();
    int soma = 0;
    for (qsizetype i = 0; i < t.size(); ++i) soma += ValorDigito(t[i]) * Pesos[i % 4];
    const int r = soma % 11;
    // A sum of 95 leaves 7 and gives 4. Remainders 0 and 1 would give 11 and 10, so both become 0.
    c.Digito(r <= 1 ? 0 : 11 - r);
}

TTextoCampo &Cliente(const TDados &d, TTextoCampo &c)
{
    // Leading zeros go first, so a code stored as 000123456 fits the six positions.
    return c.F(SemZerosEsquerda(d.Ced), 6);
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    // The portfolio is written twice, at width 1 and again at width 2 after the branch.
    Digito(d, Cliente(d, c.F(d.Cart, 1).F(d.Ag, 4).F(d.Cart, 2)).F(d.DigCed, 1).F(d.NN, 7));
    c.Campo(d.T.Parcela, 3, true, u'0');
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(RemoverZerosEsquerda(d.Ced), 6) + d.DigCed;
    x.NossoNumero = F(d.NN, 7);
    if (d.ContaBancaria.ImprimirDigitoBoleto == 1) x.NossoNumero += u'-' + Texto<Digito>(d);
    x.Carteira = F(d.Cart, 1);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco756()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("756", [] { return QStringLiteral("SICOOB"); });
}

} // namespace bo
