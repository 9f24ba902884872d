/*
 * Builds the rule class of bank 409, whose number carries two chained modulo-11 digits, both
 * present in the barcode and in the printed number.
 */
#include "boleto/banks/boBancos.h"

#include "platform/rtl/DateTime.h"

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    c.Digito(Mod11(TTextoCampo().F(d.NN, 10).Vista()));
}

// A second digit over "1", the number and its digit.
void SuperDigito(const TDados &d, TTextoCampo &c)
{
    TTextoCampo texto;
    // Digito appends its result to texto, so the second digit covers twelve characters: the "1",
    // ten of number and the first digit.
    Digito(d, (texto << u'1').F(d.NN, 10));
    c.Digito(Mod11(texto.Vista()));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    // The due date as yymmdd.
    int ano, mes, dia;
    rtl::DecodeDate(d.T.DataVencimento, ano, mes, dia);
    (c << "04").Numero(ano % 100, 2).Numero(mes, 2).Numero(dia, 2);
    // The first digit must be in c before the second follows it. In all 2+6+4+1+10+1+1 = 25
    // positions; a due date of 5 March 2024 starts them with 04240305.
    Digito(d, c.F(d.Ag, 4).F(d.DigAg, 1).F(d.NN, 10));
    SuperDigito(d, c);
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = FDir(d.Ag, 4) + u'-' + F(d.DigAg, 1) + u'/' + F(d.Ced, 6) + u'-' + F(d.DigCed, 1);
    x.NossoNumero = QStringLiteral("1/") + F(d.NN, 10) + Texto<Digito>(d) + u'/' + Texto<SuperDigito>(d);
    x.Carteira = FEsq(d.Cart, 3);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ubAparado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco409()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("409", [] { return QStringLiteral("UNIBANCO"); });
}

} // namespace bo
