/*
 * Builds the rule class of bank 341, with one digit rule shared by the barcode free field and the
 * printed number, and adds the remittance and return operations to its method table.
 */
#include "boleto/banks/boBancos.h"
#include "boleto/cnab/boArquivosBanco.h"

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(DigitoModulo10(TTextoCampo().F(d.Ag, 4).F(d.Conta, 5).F(d.Cart, 3).F(d.NN, 8).Vista()));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    c.F(d.Cart, 3).F(d.NN, 8);
    Digito(d, c);
    TTextoCampo agenciaConta;
    // Branch and account get a buffer of their own because their digit must not cover the number
    // already in c. The widths 3+8+1+4+5+1+3 fill the 25 positions of a boleto's free field.
    agenciaConta.F(d.Ag, 4).F(d.Conta, 5);
    (c << agenciaConta).Digito(DigitoModulo10(agenciaConta.Vista())) << "000";
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(d.Ced, 5) + u'-' + d.DigCed;
    x.NossoNumero = F(d.Cart, 3) + u'/' + F(d.NN, 8) + u'-' + Texto<Digito>(d);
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
