#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

// Branch, client (code and its digit) and number weighted 3, 1, 9, 7 from the left.
QString Digito(const TDados &d)
{
    static constexpr int Pesos[] = {3, 1, 9, 7};
    const QString texto = F(d.Ag, 4) + F(d.Ced, 9) + F(d.DigCed, 1) + F(d.NN, 7);
    int soma = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) soma += ValorDigito(texto[i]) * Pesos[i % 4];
    const int r = soma % 11;
    return QString::number(r <= 1 ? 0 : 11 - r);
}

QString Cliente(const TDados &d)
{
    return F(RemoverZerosEsquerda(d.Ced), 6);
}

QString CampoLivre(const TDados &d)
{
    return F(d.Cart, 1) + F(d.Ag, 4) + F(d.Cart, 2) + Cliente(d) + F(d.DigCed, 1) + F(d.NN, 7) + F(Digito(d), 1)
        + FormatarCampo(d.T.Parcela, 3, true, u'0');
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + Cliente(d) + d.DigCed;
    x.NossoNumero = F(d.NN, 7);
    if (d.ContaBancaria.ImprimirDigitoBoleto == 1) x.NossoNumero += u'-' + Digito(d);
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
