#include "boleto/banks/boBancos.h"

#include "platform/rtl/Text.h"

namespace bo {

namespace {

using namespace regra;

QString Digito(const TDados &d)
{
    const QString nn = F(d.NN, 8);
    const QString primeiro = Modulo11(nn, 9, false);
    return primeiro + Modulo11(nn + primeiro, 10, false);
}

// Modulo 10 of the ASBACE key: products above 9 count less 9.
int Modulo10ASBACE(const QString &texto)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        int produto = ValorDigito(texto[i]) * peso;
        if (produto > 9) produto -= 9;
        soma += produto;
        peso = peso == 2 ? 1 : 2;
    }
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

// The key's two digits; a first digit that would leave remainder 1 for the
// second is raised by one.
QString DuploDigitoASBACE(const QString &texto)
{
    int p = Modulo10ASBACE(texto);
    int r = Modulo11(texto + QString::number(p), 7, true).toInt();
    for (int tentativas = 0; r == 1 && tentativas < 10; ++tentativas) {
        p = (p + 1) % 10;
        r = Modulo11(texto + QString::number(p), 7, true).toInt();
    }
    const int q = r > 1 ? 11 - r : 0;
    return QString::number(p) + QString::number(q);
}

QString CampoLivre(const TDados &d)
{
    const QString chave = F(d.NN, 8) + F(Primeiros(d.Conta + d.DigConta, 11), 11) + QStringLiteral("4021");
    return chave + DuploDigitoASBACE(chave);
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(d.Ced, 11) + u'-' + d.DigCed;
    x.NossoNumero = F(d.NN, 8) + u'-' + Digito(d);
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
