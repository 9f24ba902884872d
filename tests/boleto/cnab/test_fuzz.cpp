// Every return reader fed with damaged files: truncated, cut, shuffled and
// random lines. Each read must end in a result or in an rtl::Exception that
// leaves no titles behind; anything else (another exception, a crash) fails.
// The generator is seeded, so a failure is reproducible.
#include "CnabTeste.h"

#include "boleto/cnab/boArquivosBanco.h"

#include <random>

using namespace bo;
using namespace cnabteste;

namespace {

using TLeitor = bool (*)(TboCobranca &, rtl::TStringList &);

// A sound file of header, four titles and trailer. The number 00042 stands at both 109 and 390, so
// the same base serves banks that look for it in different places.
QStringList Retorno400(const QString &banco)
{
    QStringList l{Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "EMPRESA"}, {77, banco}, {95, "100225"}, {109, "00042"},
                              {390, "00042"}})};
    for (int i = 0; i < 4; ++i)
        l << Linha(400, {{1, "1"}, {2, "02"}, {63, "1234567890"}, {80, "021"}, {109, "06"}, {153, Num(15000 + i, 13)},
                         {174, "01"}, {294, "070325"}, {296, "070325"}, {325, "JOSE"}});
    l << Linha(400, {{1, "9"}});
    return l;
}

// Ten lines: two headers, three pairs of segments T and U, and two trailers.
QStringList Retorno240()
{
    QStringList l{Linha(240, {{1, "104"}, {8, "0"}, {18, "2"}, {73, "EMPRESA"}, {143, "2"}}),
                  Linha(240, {{1, "104"}, {8, "1"}, {9, "T01"}, {184, "00000042"}, {192, "10022025"}})};
    for (int i = 0; i < 3; ++i) {
        l << Linha(240, {{1, "104"}, {8, "3"}, {14, "T"}, {16, "06"}, {47, "1234567890"}, {74, "05032025"},
                         {82, Num(15000 + i, 15)}, {149, "JOSE"}});
        l << Linha(240, {{1, "104"}, {8, "3"}, {14, "U"}, {18, Num(50, 15)}, {146, "07032025"}});
    }
    l << Linha(240, {{1, "104"}, {8, "5"}}) << Linha(240, {{1, "104"}, {8, "9"}});
    return l;
}

// All choices draw on one seeded generator, so adding or reordering a call changes every later
// round.
class Mutador {
public:
    explicit Mutador(unsigned semente) : FGerador(semente) {}

    // Gives 0 to n - 1. For n of 0 or less it gives 0, as the distribution needs a range that is
    // not empty.
    int Ate(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(FGerador); }

    QChar Caractere()
    {
        // Digits, blanks and segment letters keep damaged lines plausible; control characters and
        // non-ASCII letters, one of them outside Windows-1252, test the conversions.
        static const QString alfabeto = QStringLiteral("0123456789 ABCTUZ9-.\t\r\x1A" "ÉçÿΩ");
        return alfabeto.at(Ate(int(alfabeto.size())));
    }

    QString Aleatoria(int tamanho)
    {
        QString s(tamanho, QLatin1Char(' '));
        for (QChar &c : s) c = Caractere();
        return s;
    }

    // The index is 0 for an empty list, which the insertions accept; the other cases check for
    // lines before indexing.
    void Mutar(QStringList &l)
    {
        const int i = Ate(int(l.size()));
        switch (Ate(8)) {
        case 0:  // truncated line
            if (!l.isEmpty()) l[i].truncate(Ate(int(l[i].size()) + 1));
            break;
        case 1:  // characters replaced
            if (!l.isEmpty() && !l[i].isEmpty())
                for (int k = Ate(12) + 1; k > 0; --k) l[i][Ate(int(l[i].size()))] = Caractere();
            break;
        case 2: if (!l.isEmpty()) l.removeAt(i); break;
        case 3: if (!l.isEmpty()) l.insert(i, l[i]); break;
        // Random content of a valid length gets past a check of the length alone.
        case 4: l.insert(i, Aleatoria(Ate(2) ? 400 : 240)); break;
        case 5: l.insert(i, Aleatoria(Ate(500))); break;
        case 6: if (l.size() > 1) l.swapItemsAt(i, Ate(int(l.size()))); break;
        case 7: l = l.mid(0, Ate(int(l.size()) + 1)); break;  // file cut short
        }
    }

private:
    std::mt19937 FGerador;
};

// Runs 1000 rounds, each damaging a fresh copy of the base one to three times.
void Martelar(TLeitor leitor, const QStringList &base, unsigned semente)
{
    Mutador m(semente);
    int lidos = 0, recusados = 0;
    for (int rodada = 0; rodada < 1000; ++rodada) {
        QStringList linhas = base;
        for (int k = m.Ate(3) + 1; k > 0; --k) m.Mutar(linhas);
        rtl::TStringList retorno(linhas);
        TboCobranca cob;
        // A title is already there, so a count of 0 after an exception proves that the reader
        // removed it.
        cob.Titulos().Add(TboTitulo());
        try {
            if (leitor(cob, retorno)) {
                ++lidos;
                // A title needs at least one line of its own.
                EXPECT_LE(cob.Titulos().Count(), linhas.size());
            }
        } catch (const rtl::Exception &e) {
            ++recusados;
            EXPECT_FALSE(e.Message().isEmpty());
            EXPECT_EQ(cob.Titulos().Count(), 0) << "round " << rodada << ": " << e.Message().toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "round " << rodada << " raised " << e.what();
        }
    }
    // Both outcomes must occur: no success would mean a bad base file, no refusal that the damage
    // goes unnoticed.
    EXPECT_GT(lidos, 0);
    EXPECT_GT(recusados, 0);
}

} // namespace

TEST(FuzzRetorno, ItauAndIndusval)
{
    Martelar(&cnab::LerRetorno341, Retorno400("341"), 341);
    Martelar(&cnab::LerRetorno653, Retorno400("653"), 653);
}

// The bank's reader gets both layouts and the two layout readers are also called directly, with
// seeds of their own.
TEST(FuzzRetorno, CaixaBothLayouts)
{
    Martelar(&cnab::LerRetorno104, Retorno240(), 240);
    Martelar(&cnab::LerRetorno104, Retorno400("104"), 400);
    Martelar(&cnab::LerRetornoCNAB240, Retorno240(), 2401);
    Martelar(&cnab::LerRetornoCNAB400, Retorno400("104"), 4001);
}
