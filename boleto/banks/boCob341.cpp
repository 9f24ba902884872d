#include "boleto/banks/boBancos.h"
#include "boleto/cnab/boArquivosBanco.h"

namespace bo {

namespace {

using namespace regra;

QString Digito(const TDados &d)
{
    return Modulo10(F(d.Ag, 4) + F(d.Conta, 5) + F(d.Cart, 3) + F(d.NN, 8));
}

QString CampoLivre(const TDados &d)
{
    return F(d.Cart, 3) + F(d.NN, 8) + Digito(d) + F(d.Ag, 4) + F(d.Conta, 5) + Modulo10(F(d.Ag, 4) + F(d.Conta, 5))
        + QStringLiteral("000");
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(d.Ced, 5) + u'-' + d.DigCed;
    x.NossoNumero = F(d.Cart, 3) + u'/' + F(d.NN, 8) + u'-' + Digito(d);
    x.Carteira = F(d.Cart, 3);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco341()
{
    TboClasseBanco classe =
        ClasseBoleto<Digito, CampoLivre, Formatar>("341", [] { return QStringLiteral("Banco Itaú S.A."); });
    classe.Metodos.push_back({"GerarRemessa", &cnab::GerarRemessa341});
    classe.Metodos.push_back({"LerRetorno", &cnab::LerRetorno341});
    return classe;
}

} // namespace bo
