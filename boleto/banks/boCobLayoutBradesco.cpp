// Banks on Bradesco's layout: the modulo-11 base-7 digit with "P", and a
// free field of branch, portfolio, number and account (or, for 094 and
// 336, beneficiary code, number and portfolio). 237 and its twin 208 also
// issue through correspondent banks.
#include "boleto/banks/boBancos.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"

#include <iterator>

namespace bo {

namespace {

using namespace regra;

void CampoLivrePadrao(const TDados &d, TTextoCampo &c)
{
    // The number's digit is not in the field: 4+2+11+7 and the closing zero make 25 positions.
    c.F(d.Ag, 4).F(d.Cart, 2).F(d.NN, 11).F(d.Conta, 7) << u'0';
}

void CampoLivreCodigoCedente(const TDados &d, TTextoCampo &c, char16_t ultimo)
{
    // Here the caller supplies the last character, after 12+10+2 = 24 positions.
    c.F(d.Ced, 12).F(d.NN, 10).F(d.Cart, 2) << ultimo;
}

QString AgenciaComDigito(const TDados &d)
{
    // The width of the beneficiary code comes with the data instead of being fixed.
    return F(d.Ag, 4) + u'-' + d.DigAg + u'/' + F(d.Ced, d.w) + u'-' + d.DigCed;
}

// --- 237 and 208: the correspondent bank changes the number's layout.

// Two digits of this year: a rule of the Safra correspondent.
QString AnoCorrente()
{
    // In 2005 the remainder is 5, which the padding turns into "05". The value follows the system
    // clock, so the same title processed in another year gets another prefix.
    return QString::number(rtl::YearOf(rtl::Date()) % 100).rightJustified(2, u'0');
}

TTextoCampo &NossoNumeroSafra(const TDados &d, TTextoCampo &c)
{
    TTextoCampo numero;
    numero.F(d.NN, 8);
    // The Safra digit covers only the eight number positions, not the year before them. The block
    // is 2+8+1 = 11 positions long, the same as the ordinary number, so it can take that number's
    // place in the free field.
    return (c << AnoCorrente() << numero).Digito(Mod11Safra(numero.Vista()));
}

void DigitoCorrespondente(const TDados &d, TTextoCampo &c)
{
    // Each branch puts 11 positions after the portfolio, 2+9 for 320, 2+8+1 for 422 and 11
    // otherwise, so the final digit is computed over 13 in every case. For 422 the Safra digit is
    // itself covered by the Bradesco digit.
    TTextoCampo texto;
    texto.F(d.Cart, 2);
    if (d.Corresp == QLatin1String("320"))
        texto.F(d.ContaBancaria.CodigoAgenciaCorrespondente, 2).F(d.NN, 9);
    else if (d.Corresp == QLatin1String("422"))
        NossoNumeroSafra(d, texto);
    else
        texto.F(d.NN, 11);
    DigitoBradesco(texto.Vista(), c);
}

void CampoLivreCorrespondente(const TDados &d, TTextoCampo &c)
{
    // These two correspondents differ from the standard field only in its last block, which holds
    // the beneficiary code instead of the account. Correspondent 320 changes the digit but keeps
    // the standard field.
    if (d.Corresp == QLatin1String("229") || d.Corresp == QLatin1String("707"))
        c.F(d.Ag, 4).F(d.Cart, 2).F(d.NN, 11).F(d.Ced, 7) << u'0';
    else if (d.Corresp == QLatin1String("422"))
        NossoNumeroSafra(d, c.F(d.Ag, 4).F(d.Cart, 2)).F(d.Conta, 7) << u'0';
    else
        CampoLivrePadrao(d, c);
}

void Formatar237(const TDados &d, TTextos &x)
{
    // Computed by correspondent before the cases below, which only choose how number, portfolio
    // and bank-use text are shown.
    const QString dv = Texto<DigitoCorrespondente>(d);
    x.AgenciaCodigoCedente = AgenciaComDigito(d);
    x.EspecieDocumento = QStringLiteral("DM");
    // The split number needs both an empty correspondent and the account's setting. With no
    // correspondent and the setting off, the next case applies.
    if (d.Corresp.isEmpty() && d.ContaBancaria.NossoNumeroRegraPadrao == 1) {
        x.NossoNumero = F(d.Cart, 3) + u'/' + F(Primeiros(d.NN, 4), 4) + u'/' + F(d.NN, 7) + u'-' + dv;
        x.Carteira = F(d.Cart, 3);
        AplicarUsoBanco(ub7SeDado, d, x.UsoBanco);
    } else if (d.Corresp != QLatin1String("422")) {
        x.NossoNumero = F(d.Cart, 2) + u'/' + F(d.NN, 11) + u'-' + dv;
        x.Carteira = F(d.Cart, 2);
        AplicarUsoBanco(ubComoEsta, d, x.UsoBanco);
    } else {
        // The shown Safra digit is taken over the whole number, the coded
        // one over its last eight digits.
        x.NossoNumero = F(d.Cart, 2) + u'/' + AnoCorrente() + F(d.NN, 8) + Modulo11Safra(d.NN, 9, false)
            + u'-' + dv;
        x.Carteira = F(d.Cart, 2);
        // Trimmed first, so a text of blanks also gets the default CIP130.
        const QString uso = rtl::Trim(d.ContaBancaria.UsoBanco);
        x.UsoBanco = uso.isEmpty() ? QStringLiteral("CIP130") : uso;
    }
}

// --- the table of the layout's banks.

struct TLayout {
    // One row per bank. Unlike the digit and free field, which each row must supply, the text
    // functions may be null when the row has a formatter of its own.
    const char *Codigo;
    const char *Nome;
    TRegraTexto Digito;
    TRegraTexto CampoLivre;
    // The printed texts; a bank with a layout of its own sets them itself.
    void (*FormatarProprio)(const TDados &, TTextos &);
    // Called without a null check, so this and NossoNumero are required in a row whose
    // FormatarProprio is null.
    QString (*AgenciaCodigoCedente)(const TDados &);
    QString (*NossoNumero)(const TDados &, const QString &dv);
    // Width of the printed portfolio only; the digit and free-field rules set their own.
    int LarguraCarteira;
    TUsoBanco Uso;
};

// The digit most rows use: portfolio at 2 and number at 11, the same 13 positions as the case
// without a special correspondent.
void DigitoCart2NN11(const TDados &d, TTextoCampo &c) { DigitoBradesco(TTextoCampo().F(d.Cart, 2).F(d.NN, 11).Vista(), c); }
QString NossoNumeroCart2NN11(const TDados &d, const QString &dv)
{
    return F(d.Cart, 2) + u'/' + F(d.NN, 11) + u'-' + dv;
}

// 237 leaves its text functions null and its width 0 because Formatar237 replaces the code that
// would read them. 208 shares the digit and free field of 237, so correspondents affect those too,
// but its texts go through the common path.
const TLayout Layouts[] = {
    {"329", "QI SCD", DigitoCart2NN11, CampoLivrePadrao, nullptr,
     [](const TDados &d) -> QString { return F(d.Ag, 4) + u'/' + F(d.Ced, d.w) + u'-' + d.DigCed; },
     [](const TDados &d, const QString &dv) -> QString { return F(Primeiros(d.NN, 11), 11) + u'-' + dv; }, 3, ub7SeDado},
    {"457", "UY3", DigitoCart2NN11, CampoLivrePadrao, nullptr, AgenciaComDigito, NossoNumeroCart2NN11, 2,
     ubComoEsta},
    {"133", "CRESOL", DigitoCart2NN11, CampoLivrePadrao, nullptr, AgenciaComDigito, NossoNumeroCart2NN11, 2,
     ubComoEsta},
    {"274", "Banco BMP", DigitoCart2NN11, CampoLivrePadrao, nullptr, AgenciaComDigito, NossoNumeroCart2NN11, 2,
     ubComoEsta},
    {"094", "Banco FINAXIS",
     [](const TDados &d, TTextoCampo &c) { DigitoBradesco(TTextoCampo().F(d.Cart, 2).F(d.NN, 10).Vista(), c); },
     [](const TDados &d, TTextoCampo &c) { CampoLivreCodigoCedente(d, c, u'3'); }, nullptr, AgenciaComDigito,
     [](const TDados &d, const QString &dv) -> QString { return F(Primeiros(d.NN, 10), 10) + u'-' + dv; }, 2, ub7SeDado},
    {"336", "C6 BANK",
     [](const TDados &d, TTextoCampo &c) { DigitoBradesco(TTextoCampo().F(d.Cart, 3).F(d.NN, 10).Vista(), c); },
     [](const TDados &d, TTextoCampo &c) { CampoLivreCodigoCedente(d, c, d.T.TipoImpressaoBoleto != 0 ? u'4' : u'3'); },
     nullptr, AgenciaComDigito,
     [](const TDados &d, const QString &dv) -> QString { return F(d.Cart, 3) + F(d.NN, 10) + dv; }, 3, ubComoEsta},
    {"237", "BRADESCO S.A.", DigitoCorrespondente, CampoLivreCorrespondente, Formatar237, nullptr, nullptr, 0,
     ubComoEsta},
    {"208", "BTG Pactual", DigitoCorrespondente, CampoLivreCorrespondente, nullptr, AgenciaComDigito,
     NossoNumeroCart2NN11, 2, ubComoEsta},
};

template <int I>
QString Nome()
{
    return QString::fromUtf8(Layouts[I].Nome);
}

// This and CampoLivre give each row a function of its own, since ClasseBoleto takes its rules as
// template arguments and passes them no row.
template <int I>
void Digito(const TDados &d, TTextoCampo &c)
{
    Layouts[I].Digito(d, c);
}

template <int I>
void CampoLivre(const TDados &d, TTextoCampo &c)
{
    Layouts[I].CampoLivre(d, c);
}

template <int I>
void Formatar(const TDados &d, TTextos &x)
{
    const TLayout &l = Layouts[I];
    // Must come before the row's other entries are used, as they may be null here.
    if (l.FormatarProprio) return l.FormatarProprio(d, x);
    x.AgenciaCodigoCedente = l.AgenciaCodigoCedente(d);
    // The digit goes through the row's own rule, so number text and digit come from the same row.
    x.NossoNumero = l.NossoNumero(d, Texto<Digito<I>>(d));
    x.Carteira = F(d.Cart, l.LarguraCarteira);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(l.Uso, d, x.UsoBanco);
}

// The name is passed as a function and the code as text, both taken from row I.
template <int I>
TboClasseBanco Classe()
{
    return ClasseBoleto<Digito<I>, CampoLivre<I>, Formatar<I>>(Layouts[I].Codigo, &Nome<I>);
}

template <int... I>
std::vector<TboClasseBanco> Classes(std::integer_sequence<int, I...>)
{
    // The braces keep table order, so the classes come out as 329 first and 208 last.
    return {Classe<I>()...};
}

} // namespace

std::vector<TboClasseBanco> ClassesLayoutBradesco()
{
    // Adding a row to Layouts is enough to get another class, because the sequence is sized from
    // the array.
    return Classes(std::make_integer_sequence<int, int(std::size(Layouts))>());
}

} // namespace bo
