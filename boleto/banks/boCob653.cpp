/*
 * Builds the rule class of bank 653, whose free field identifies the beneficiary by the company
 * code instead of branch and account, and adds the remittance and return operations to the method
 * table.
 */
#include "boleto/banks/boBancos.h"
#include "boleto/cnab/boArquivosBanco.h"

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(DigitoModulo10(TTextoCampo().F(d.NN, 8).Vista()));
}

// Needs the title's Cedente to be set, since the company code is read through it. The number's
// digit is not part of the field: 5+8+8+4 = 25.
void CampoLivre(const TDados &d, TTextoCampo &c)
{
    (c << "30000").F(d.NN, 8).F(d.T.Cedente->CodigoEmpresaBanco, 8) << "0000";
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'/' + F(d.Ced, 9) + u'-' + d.DigCed;
    x.NossoNumero = F(d.NN, 8);
    x.Carteira = F(d.Cart, 3);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco653()
{
    TboClasseBanco classe = ClasseBoleto<Digito, CampoLivre, Formatar>(
        "653", [] { return QStringLiteral("Banco Indusval S. A. - Voiter"); });
    classe.Metodos.push_back({"GerarRemessa", &cnab::GerarRemessa653});
    classe.Metodos.push_back({"LerRetorno", &cnab::LerRetorno653});
    return classe;
}

} // namespace bo
