/*
 * Builds the rule class of bank 748, whose barcode holds two modulo-11 digits: one for the number,
 * one closing the whole free field.
 */
#include "boleto/banks/boBancos.h"

#include "platform/rtl/Text.h"

namespace bo {

namespace {

using namespace regra;

// The beneficiary code, or the account number when the code is all zeros.
TTextoCampo &ParteConta(const TDados &d, TTextoCampo &c)
{
    // The code is laid out at width 5 first, so that an empty one and one of zeros can be told by
    // the same comparison.
    TTextoCampo cedente;
    cedente.F(d.Ced, 5);
    return cedente.Vista() != u"00000" ? c << cedente : c.F(d.Conta, 5);
}

void Digito(const TDados &d, TTextoCampo &c)
{
    TTextoCampo texto;
    ParteConta(d, texto.F(d.Ag, 4).F(d.Posto, 2)).F(d.NN, 8);
    c.Digito(Mod11(texto.Vista()));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    TTextoCampo numero;
    // Number and digit are joined first and then placed as one nine-position field.
    Digito(d, numero << d.NN);
    TTextoCampo campo;
    (campo << (d.T.CobrancaRegistrada == 1 ? u'1' : u'3')).F(d.Cart, 1).F(numero.Vista(), 9);
    // This completes 1+1+9+4+2+5+2 = 24 positions; the digit over all of them is the 25th.
    ParteConta(d, campo.F(d.Ag, 4).F(d.Posto, 2)) << "10";
    (c << campo).Digito(Mod11(campo.Vista()));
}

void Formatar(const TDados &d, TTextos &x)
{
    x.AgenciaCodigoCedente = F(d.Ag, 4) + u'.' + d.Posto + u'.' + F(d.Ced, 5);
    // The number 24200001 prints as 24/200001 followed by its digit.
    x.NossoNumero = F(Primeiros(d.NN, 2), 2) + u'/' + F(rtl::Copy(d.NN, 3, 6), 6) + u'-' + Texto<Digito>(d);
    x.Carteira = F(d.Cart, 3);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(ub7SeDado, d, x.UsoBanco);
}

} // namespace

TboClasseBanco ClasseTboBanco748()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar>("748", [] { return QStringLiteral("SICREDI"); });
}

} // namespace bo
