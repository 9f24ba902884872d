/*
 * Shapes the boleto of bank 021, with two check digits on the number and two more closing the free
 * field's key.
 */
#include "boleto/banks/boBancos.h"

#include "platform/rtl/Text.h"

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    TTextoCampo nn;
    nn.F(d.NN, 8);
    const int primeiro = Mod11(nn.Vista());
    // The second digit covers the number with the first digit already appended, and uses base 10
    // instead of 9.
    c.Digito(primeiro).Digito(Mod11(nn.Digito(primeiro).Vista(), 10));
}

// Modulo 10 of the ASBACE key: products above 9 count less 9.
int Modulo10ASBACE(QStringView texto)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        // Weights alternate 2, 1 from the right: "4021" sums 2 + 2 + 0 + 4 = 8 and gives 2. A 7
        // with weight 2 makes 14, counted as 5.
        int produto = ValorDigito(texto[i]) * peso;
        if (produto > 9) produto -= 9;
        soma += produto;
        peso = peso == 2 ? 1 : 2;
    }
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

// The key's two digits; a first digit that would leave remainder 1 for the
// second is raised by one.
void DuploDigitoASBACE(QStringView texto, TTextoCampo &c)
{
    auto resto = [texto](int p) { return SomaPesosModulo11((TTextoCampo() << texto).Digito(p).Vista(), 7) % 11; };
    int p = Modulo10ASBACE(texto);
    int r = resto(p);
    // Remainder 1 would need a second digit of 10. The first digit wraps from 9 to 0, and the
    // remainder is recomputed after each change because it depends on that digit.
    for (int tentativas = 0; r == 1 && tentativas < 10; ++tentativas) {
        p = (p + 1) % 10;
        r = resto(p);
    }
    c.Digito(p).Digito(r > 1 ? 11 - r : 0);
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    TTextoCampo conta;
    conta << d.Conta << d.DigConta;
    TTextoCampo chave;
    // Inicio keeps the first 11 characters of account plus digit, since F alone would drop the
    // start of a longer text. The key has 23 positions, 25 with its two digits.
    chave.F(d.NN, 8).F(Inicio(conta.Vista(), 11), 11) << "4021";
    c << chave;
    DuploDigitoASBACE(chave.Vista(), c);
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(d.Ced, 11) + u'-' + d.DigCed;
    x.NossoNumero = F(d.NN, 8) + u'-' + Texto<Digito>(d);
    x.Carteira = F(d.Cart, 2);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco021()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("021", [] { return QStringLiteral("BANESTES"); });
}

} // namespace bo
