#include "boleto/banks/boBancos.h"

namespace bo {

namespace {

using namespace regra;

QString Digito(const TDados &d)
{
    return Modulo11(F(d.Cart, 2) + F(d.NN, 6), 9, false);
}

QString DigitoCampoLivre(const TDados &d)
{
    return Modulo10(F(d.NN, 13) + F(d.Ag, 4) + F(d.Ced, 7));
}

QString CampoLivre(const TDados &d)
{
    return F(d.Ag, 4) + F(d.Ced, 7) + DigitoCampoLivre(d) + F(d.NN, 13);
}

QString Especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao: return QStringLiteral("01");
    case edDuplicataServico:
    case edDuplicataServicoIndicacao: return QStringLiteral("08");
    case edNotaSeguro: return QStringLiteral("03");
    case edRecibo: return QStringLiteral("05");
    default: return QString();
    }
}

void Formatar(const TDados &d, TTextos &x)
{
    x.NossoNumero = F(d.NN, 13);
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'.' + F(d.Ced, 7) + u'.' + DigitoCampoLivre(d);
    x.Carteira = FEsq(d.Cart, 2);
    x.EspecieDocumento = Especie(d.T.EspecieDocumento);
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco347()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("347", [] { return QStringLiteral("SUDAMERIS"); });
}

} // namespace bo
