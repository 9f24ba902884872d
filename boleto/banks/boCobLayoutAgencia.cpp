// Banks whose free field is branch, portfolio, agreement and nosso número
// with a modulo-10 digit; they differ only in how the printed boleto shows
// the branch/code and the nosso número.
#include "boleto/banks/boBancos.h"

#include <iterator>

namespace bo {

namespace {

using namespace regra;

void Digito(const TDados &d, TTextoCampo &c)
{
    // The agreement is in the free field but takes no part in the digit.
    c.Digito(DigitoModulo10(TTextoCampo().F(d.Ag, 4).F(d.Cart, 3).F(d.NN, 10).Vista()));
}

void CampoLivre(const TDados &d, TTextoCampo &c)
{
    // The digit closes the field, so it must come after the number: 4+3+7+10+1 = 25 positions.
    Digito(d, c.F(d.Ag, 4).F(d.Cart, 3).F(d.Conv, 7).F(d.NN, 10));
}

// Branch/portfolio/number/digit, the form most of these banks print.
QString NossoNumeroAgCartNN(const QString &agencia, const TDados &d, const QString &dv)
{
    // The branch text comes ready from the caller, because some banks add the branch digit to it
    // and others do not.
    return agencia + u'/' + F(d.Cart, 3) + u'/' + F(d.NN, 10) + u'-' + dv;
}

// One row per bank. Digit and free field are absent because the rows share them; only the name,
// the printed texts and the bank-use rule vary.
struct TLayout {
    const char *Codigo;
    const char *Nome;
    // Plain function pointers, so the lambdas in the table must not capture anything.
    QString (*AgenciaCodigoCedente)(const TDados &);
    // Receives the digit already computed, so a row decides only where it is placed.
    QString (*NossoNumero)(const TDados &, const QString &dv);
    TUsoBanco Uso;
};

const TLayout Layouts[] = {
    {"707", "DAYCOVAL",
     [](const TDados &d) -> QString { return F(d.Ag, 4) + u'-' + d.DigAg + u'/' + F(d.Ced, 7) + u'-' + d.DigCed; },
     [](const TDados &d, const QString &dv) -> QString { return NossoNumeroAgCartNN(F(d.Ag, 4) + d.DigAg, d, dv); },
     ubComoEsta},
    {"224", "BANCO FIBRA",
     [](const TDados &d) -> QString { return F(d.Ag, 4) + u'/' + F(d.Ced, 9) + d.DigCed; },
     [](const TDados &d, const QString &dv) -> QString { return NossoNumeroAgCartNN(F(d.Ag, 4), d, dv); },
     ubComoEsta},
    {"246", "ABC do Brasil",
     [](const TDados &d) -> QString { return F(d.Ag, 5) + u'/' + F(d.Ced, 8) + d.DigCed; },
     [](const TDados &d, const QString &dv) -> QString { return NossoNumeroAgCartNN(F(d.Ag, 4) + F(d.DigAg, 1), d, dv); },
     ubAparado},
    {"212", " Banco Original S/A",
     [](const TDados &d) -> QString { return F(d.Ag, 5) + u'/' + F(d.Ced, 8) + d.DigCed; },
     [](const TDados &d, const QString &dv) -> QString { return NossoNumeroAgCartNN(F(d.Ag, 4) + F(d.DigAg, 1), d, dv); },
     ubAparado},
    {"643", "Banco Pine S/A",
     [](const TDados &d) -> QString { return F(d.Ag, 4) + u'/' + F(d.Ced, 7); },
     [](const TDados &d, const QString &dv) -> QString {
         // Written out because the shared form puts a dash before the digit and this bank prints
         // none.
         return F(d.Ag, 4) + u'/' + F(d.Cart, 3) + u'/' + F(d.NN, 10) + dv;
     },
     ubComoEsta},
    {"604", "BANCO INDUSTRIAL DO BRASIL",
     [](const TDados &d) -> QString { return F(d.Ag, 4) + F(d.DigAg, 1) + u'/' + F(d.Ced, 8) + F(d.DigCed, 1); },
     [](const TDados &d, const QString &dv) -> QString { return NossoNumeroAgCartNN(F(d.Ag, 4) + F(d.DigAg, 1), d, dv); },
     ubAparado},
    {"594", "ASA SCD.",
     [](const TDados &d) -> QString { return F(d.Ag, 4) + u'/' + F(d.Ced, d.w) + u'-' + d.DigCed; },
     [](const TDados &d, const QString &dv) -> QString { return F(Primeiros(d.NN, 11), 11) + u'-' + dv; },
     ub7SeDado},
    {"637", "Banco Sofisa S.A.",
     [](const TDados &d) -> QString { return F(d.Ag, 4) + u'/' + F(d.Ced, d.w) + d.DigCed; },
     [](const TDados &d, const QString &dv) -> QString {
         // Takes the first ten characters of the number before laying it out.
         return F(d.Ag, 4) + u'/' + F(d.Cart, 3) + u'/' + F(Primeiros(d.NN, 10), 10) + u'-' + dv;
     },
     ub7SeDado},
};

// A published name operation takes no arguments, so the row has to be fixed at compile time
// through I.
template <int I>
QString Nome()
{
    return QString::fromUtf8(Layouts[I].Nome);
}

template <int I>
void Formatar(const TDados &d, TTextos &x)
{
    const TLayout &l = Layouts[I];
    // Uses the same digit rule as the free field, so the printed digit matches the one in the
    // barcode.
    const QString dv = Texto<Digito>(d);
    x.AgenciaCodigoCedente = l.AgenciaCodigoCedente(d);
    x.NossoNumero = l.NossoNumero(d, dv);
    x.Carteira = F(d.Cart, 3);
    x.EspecieDocumento = QStringLiteral("DM");
    AplicarUsoBanco(l.Uso, d, x.UsoBanco);
}

// Joins the shared digit and free field with the name and formatter of row I.
template <int I>
TboClasseBanco Classe()
{
    return ClasseBoleto<Digito, CampoLivre, Formatar<I>>(Layouts[I].Codigo, &Nome<I>);
}

template <int... I>
std::vector<TboClasseBanco> Classes(std::integer_sequence<int, I...>)
{
    // Expands to Classe<0>(), Classe<1>() and so on, in table order.
    return {Classe<I>()...};
}

} // namespace

std::vector<TboClasseBanco> ClassesLayoutAgencia()
{
    return Classes(std::make_integer_sequence<int, int(std::size(Layouts))>());
}

} // namespace bo
