// The modality form's steps as a clerk takes them, counted through a path
// that counts the turns a clerk far from the server waits for (none on the
// file): the reads of a step that need no other's answer travel together,
// and what the form shows and writes stays as it was.
#include "TelaTeste.h"

#include "frame/common/U_TOLVA.h"
#include "support/BancoContado.h"

#include <QCoreApplication>

#include <algorithm>

using namespace telateste;

namespace {

// The row's columns a new row takes from the supplier's account.
const QList<QPair<const char *, const char *>> kContaDoFornecedor{
    {"CODIGO_BANCO_FORNECEDOR", "CODIGO_BANCO"},     {"CONTA_CORRENTE_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR"},
    {"DIGITO_CONTA_FORNECEDOR", "DIGITO_CONTA_CORRENTE"}, {"CODIGO_AGENCIA_FORNECEDOR", "CODIGO_AGENCIA"},
    {"DIGITO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA"}};

class VoltasModalidadeTest : public TelaTest {
protected:
    std::unique_ptr<db::Connection> AbreBanco() override { return contado.Abre(TelaTest::AbreBanco()); }
    long long Voltas(const std::function<void()> &passo) { return contado.VoltasDoPasso(passo); }
    struct Passos {
        long long mostra = -1, banco = -1, grava = -1;
    };
    // The detail's Add up to the form's showing, the paying bank typed and
    // left with Tab, a value typed, and Grava clicked. With `contaNaLinha`
    // the new row has the supplier's account before the form shows it.
    Passos Adiciona(bool contaNaLinha)
    {
        Passos p;
        db::TQuery &titulo = browse->Q_TituloPagar;
        if (titulo.State() == db::dsBrowse)
            titulo.Edit();
        // The show counted from the new row on: the rights and the title's
        // save before it are the same either way.
        long long inserida = 0;
        const db::TDataSetNotifyEvent depois = Instrucoes().AfterInsert;
        Instrucoes().AfterInsert = [&, depois](db::TDataSet &d) {
            if (depois)
                depois(d);
            if (contaNaLinha)
                for (const auto &[coluna, doFornecedor] : kContaDoFornecedor)
                    d.FieldByName(QString::fromLatin1(coluna)).SetValue(conta.value(QString::fromLatin1(doFornecedor)));
            inserida = contado.Voltas();
        };
        QCoreApplication::sendPostedEvents();
        script->OnModal([&](ui::TForm &) {
            p.mostra = contado.Voltas() - inserida;
            p.banco = Voltas([&] { Preenche(form->DBEdit2, QStringLiteral("1")); });
            QWidget *valor = CampoDaPagina(form, "VALOR");
            ASSERT_NE(valor, nullptr);
            Preenche(valor, QStringLiteral("10,00"));
            p.grava = Voltas([&] { Grava(); });
            if (form->Visible()) {
                Instrucoes().Cancel();
                form->Close();
            }
        });
        Detalhe().SpeedButton1->click();
        Instrucoes().AfterInsert = depois;
        return p;
    }
    // The supplier's account, as its columns are named in its table.
    QVariantMap conta;
    testsupport::BancoContado contado;
};

} // namespace

// A new row's show reads the supplier's account with the form's other reads;
// the paying bank's exit reads the favoured party's bank, the banks' names,
// the layout and the paying company at once, no more than one lookup alone,
// and the save, which runs that exit again, adds no more to its own turns.
TEST_F(VoltasModalidadeTest, CadaPassoDaFormaEsperaSoOQuePrecisa)
{
    const QVariant fornecedor = Valor(QStringLiteral("SELECT CODIGO_FORNECEDOR FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    for (const auto &[coluna, doFornecedor] : kContaDoFornecedor)
        conta.insert(QString::fromLatin1(doFornecedor),
                     Valor(QStringLiteral("SELECT %1 FROM TOLVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :F").arg(doFornecedor),
                           {{QStringLiteral("F"), fornecedor}}));
    ASSERT_FALSE(conta.value(QStringLiteral("CODIGO_BANCO")).toString().isEmpty());
    Reabre();
    // Every statement of both ways once, before any is counted.
    Adiciona(false);
    Adiciona(true);
    // The reading session's end, sent without waiting for its answer,
    // sometimes counts as a turn of its own: the fewest of a few runs.
    Passos lendo{LLONG_MAX, LLONG_MAX, LLONG_MAX}, naLinha = lendo;
    for (int i = 0; i < 5; ++i) {
        const Passos a = Adiciona(false), b = Adiciona(true);
        lendo = {std::min(lendo.mostra, a.mostra), std::min(lendo.banco, a.banco), std::min(lendo.grava, a.grava)};
        naLinha = {std::min(naLinha.mostra, b.mostra), std::min(naLinha.banco, b.banco), std::min(naLinha.grava, b.grava)};
    }
    long long consulta = LLONG_MAX;
    for (int i = 0; i < 3; ++i)
        consulta = std::min(consulta, Voltas([] {
                                U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.BANCO"), QStringLiteral("NOME"),
                                                    QStringLiteral("CODIGO_BANCO"), {}, QVariant(1));
                            }));
    ASSERT_GE(lendo.mostra, 0);
    ASSERT_GE(naLinha.grava, 0);
    EXPECT_LE(lendo.mostra, naLinha.mostra);
    EXPECT_LE(lendo.banco, consulta);
    EXPECT_LE(naLinha.banco, consulta);
    // The save adds its checks' turn and its write's, the commit with it.
    EXPECT_LE(lendo.grava, consulta + 2);
    EXPECT_LE(naLinha.grava, consulta + 2);

    EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join(" | ").toStdString();
    EXPECT_EQ(Gravados(), QList<double>(12, 10.0)) << script->Texts().join(" | ").toStdString();
    // Each row keeps the supplier's account, read by the show or already on it.
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral("SELECT * FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    int linhas = 0;
    for (q.Open(); !q.Eof(); q.Next(), ++linhas) {
        EXPECT_EQ(q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).AsInteger(), 1);
        for (const auto &[coluna, doFornecedor] : kContaDoFornecedor)
            EXPECT_EQ(q.FieldByName(QString::fromLatin1(coluna)).AsString(), conta.value(QString::fromLatin1(doFornecedor)).toString())
                << coluna;
    }
    EXPECT_EQ(linhas, 12);
}
