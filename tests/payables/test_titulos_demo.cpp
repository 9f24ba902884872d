// The demo database as a newcomer meets it: every title's detail opened for
// editing the ways a clerk opens it (from its contract's "Títulos a Pagar"
// tab, and from the title browse) and closed with Esc and with Sair, without
// a refusal; and the demo rows the detail's close checks, read back.
#include "contracts/ContratosFixture.h"

#include "contracts/U_ContratoCambioDetalheAbas.h"
#include "contracts/U_ContratoCambioTitulosPagar.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Query.h"
#include "platform/ui/Render.h"
#include "sessao/Balcao.h"
#include "support/Teclado.h"
#include "support/TestDir.h"

#include <QApplication>
#include <QDir>
#include <QSet>

namespace titulopagar {
// Declared here by hand for SetUp, so the signature and namespace must match the definition or the
// test program will not link.
void RegistraTelasContrato();
}

namespace {

enum class Saida { Esc, Sair };

// Drives the detail form and keeps a log across clicks. FechaProximoDetalhe queues what to do with
// the next modal form, then Clica triggers it and files whatever was said in ditos. The tests
// finally expect ditos to be empty and vistos to cover the expected titles.
class TitulosDemo : public contratostest::ContratosTest {
protected:
    void SetUp() override
    {
        RegistraAbasContratoCambio();
        titulopagar::RegistraTelasContrato();
        ContratosTest::SetUp();
    }
    void TearDown() override
    {
        // Stays null in tests that never open the title browse.
        if (titulos)
            titulos->Free();
        ContratosTest::TearDown();
    }
    // The detail shown by the next click, closed as the clerk closes it.
    void FechaProximoDetalhe(Saida saida, const std::function<void(ui::TForm &)> &antes = {})
    {
        // Must be queued before the click that shows the form. The handler runs after this method
        // has returned, so saida and antes are captured by value; anything antes itself holds by
        // reference must outlive the click.
        script->OnModal([this, saida, antes](ui::TForm &f) {
            // Noted before antes runs, so that antes can ask vistos.last() which title is on
            // screen.
            vistos << F_Titulo_Pagar_Detalhe->MainTable->FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toInt();
            if (antes)
                antes(f);
            if (saida == Saida::Esc) {
                // The key goes where a keyboard would send it, to the focused widget, and to the
                // form itself when nothing has the focus.
                QWidget *foco = f.focusWidget();
                testsupport::Tecla(foco ? foco : &f, Qt::Key_Escape);
            } else {
                testsupport::Clica(f.findChild<ui::TSpeedButton *>(QStringLiteral("B_Sair")));
            }
        });
    }
    // Clicks, and notes what the screens said and what stayed open, by the
    // title the click showed.
    void Clica(QWidget *botao, Saida saida)
    {
        // The script's lists grow over the whole test; these starting sizes limit the notes below
        // to this click.
        const qsizetype mostrados = script->Shown().size(), problemas = script->Problems().size();
        testsupport::Clica(botao);
        // Built after the click, because the handler adds the key while the click runs. A message
        // for title 8 closed with Esc starts with "8 Esc: "; the number is 0 while no detail has
        // been shown.
        const QString titulo = QStringLiteral("%1 %2: ").arg(vistos.isEmpty() ? 0 : vistos.last())
                                   .arg(saida == Saida::Esc ? QStringLiteral("Esc") : QStringLiteral("Sair"));
        for (qsizetype i = mostrados; i < script->Shown().size(); ++i)
            if (script->Shown()[i].kind != ui::DialogKind::ModalForm)
                ditos << titulo + script->Shown()[i].text;
        for (qsizetype i = problemas; i < script->Problems().size(); ++i)
            ditos << titulo + script->Problems()[i];
    }
    // The condition is pasted into the SQL as it stands, so pass only fixed text from the tests.
    // The default matches every row.
    QSet<int> Titulos(const QString &onde = QStringLiteral("1 = 1"))
    {
        QSet<int> r;
        for (const QVariantList &l : host->SelectRows(QStringLiteral("SELECT SEQUENCIAL_TITULO_PAGAR FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE ") + onde))
            r << l.value(0).toInt();
        return r;
    }

    TF_Titulo_Pagar *titulos = nullptr;
    // In order of opening, with a title once per showing; the tests turn it into a set before
    // comparing.
    QList<int> vistos;
    QStringList ditos;
};

TEST_F(TitulosDemo, CadaTituloDeContratoAbreEFechaPelaAbaDoContrato)
{
    TF_ContratoCambio *contratos = AbreBrowse();
    ASSERT_NE(contratos, nullptr);
    contratos->DBLookupComboBox1->SetKeyValue(0);
    // Moves the start 3650 days back, about ten years, so that older contracts also fall within
    // the search.
    contratos->edtDataInicial->SetDate(contratos->edtDataInicial->Date() - 3650);
    contratos->B_Localiza->Click();
    const QString png = testsupport::TestDir();
    QDir().mkpath(png);
    db::TQuery &lista = *contratos->MainTable;
    ASSERT_GT(lista.RecordCount(), 0);
    for (lista.First(); !lista.Eof(); lista.Next()) {
        // Taken before the detail works on this same dataset, and restored below so that Next()
        // goes on from this contract.
        const db::TBookmark b = lista.GetBookmark();
        script->OnModal([&](ui::TForm &f) {
            TF_ContratoCambioDetalhe &d = Detalhe();
            d.PageControl1->SetActivePage(d.TabTitulosPagarDesagio);
            Executa([&] { d.PageControl1Change(d.PageControl1); });
            auto *aba = d.TabTitulosPagarDesagio->findChild<TContratoCambioTitulosPagar *>();
            // A contract without this tab content is passed over, but a title missed that way
            // still fails the set comparison at the end.
            if (aba) {
                db::TQuery &q = aba->Q_TitulosPagarDesagio;
                for (int linha = 1; linha <= q.RecordCount(); ++linha)
                    for (Saida saida : {Saida::Esc, Saida::Sair}) {
                        // Set again for each way out, so the second opening starts on the same row
                        // wherever the first left the cursor. Two rows give four openings.
                        q.SetRecNo(linha);
                        FechaProximoDetalhe(saida, [&](ui::TForm &detalhe) {
                            // The distribution of the title the demo's first contract lists by hand.
                            if (vistos.last() == 8 && saida == Saida::Esc) {
                                F_Titulo_Pagar_Detalhe->PageControl1->SetActivePage(F_Titulo_Pagar_Detalhe->TabSheet2);
                                EXPECT_TRUE(ui::RenderToPng(&detalhe, png + QStringLiteral("titulo_demo_custos.png"), 1366, 768));
                            }
                        });
                        Clica(aba->btnTitulosPagarDesagioAlterar, saida);
                    }
            }
            // Ends the contract's own modal form, which lets the click on B_Altera below return.
            f.Close();
        });
        contratos->B_Altera->Click();
        // An edit still pending is dropped before the cursor moves.
        if (lista.State() != db::dsBrowse)
            lista.Cancel();
        lista.GotoBookmark(b);
    }
    // Comparing the joined text, not a count, makes a failure print each message with its title
    // and way out.
    EXPECT_EQ(ditos.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(script->Problems().join(QLatin1Char('\n')).toStdString(), "");
    // Every title a contract holds, the automatic ones among them, was reached.
    const QSet<int> reached(vistos.begin(), vistos.end());
    // Equality works both ways: no contract title was missed, and none without a contract was
    // shown.
    EXPECT_EQ(reached, Titulos(QStringLiteral("ID_CONTRATO_CAMBIO IS NOT NULL")));
    // Two empty sets would also be equal; this rules that out.
    EXPECT_TRUE(reached.contains(1));
}

TEST_F(TitulosDemo, CadaTituloAbreParaAlteracaoEFechaPeloBrowse)
{
    const QSet<int> todos = Titulos();
    // Keeps the loop from passing on an empty or nearly empty table.
    ASSERT_GE(todos.size(), 10);
    for (int chave : todos)
        for (Saida saida : {Saida::Esc, Saida::Sair}) {
            balcao::AbreTitulos(titulos, chave);
            ASSERT_FALSE(titulos->Q_TituloPagar.IsEmpty()) << chave;
            FechaProximoDetalhe(saida);
            Clica(titulos->B_Altera, saida);
            // Closing must leave no edit or insert pending on the title.
            EXPECT_EQ(F_Titulo_Pagar_Detalhe->MainTable->State(), db::dsBrowse) << chave;
        }
    EXPECT_EQ(ditos.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(script->Problems().join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(QSet<int>(vistos.begin(), vistos.end()), todos);
}

// What the close checks, for every demo title: its cost lines add up to its
// value, each an account of the chart with one of the account's cost objects.
TEST_F(TitulosDemo, RateioDeCadaTituloConfereComContasEObjetosExistentes)
{
    // The sum is null for a title without cost lines and reads as 0 below, so such a title passes
    // only if its value rounds to zero.
    const QList<QVariantList> foraDoValor = host->SelectRows(QStringLiteral(
        "SELECT T.SEQUENCIAL_TITULO_PAGAR, T.VALOR, (SELECT SUM(C.VALOR) FROM \"TOLVA_FIN.CUSTO_TITULO_PAGAR\" C "
        "                                           WHERE C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) "
        "  FROM \"TOLVA_FIN.TITULO_PAGAR\" T"));
    ASSERT_FALSE(foraDoValor.isEmpty());
    // Compared in whole cents, since sums of doubles drift: 0.1 + 0.2 is not exactly 0.3, yet both
    // round to 30.
    for (const QVariantList &l : foraDoValor)
        EXPECT_EQ(qRound64(l.value(1).toDouble() * 100), qRound64(l.value(2).toDouble() * 100)) << "title " << l.value(0).toInt();
    // Counts the lines that fail at least one of three checks. The line's CODIGO_EMPENHO is looked
    // up twice, as an active EMPENHO and as the CONTA of an active account, and that account must
    // be linked to the line's own cost object.
    EXPECT_EQ(host->SelectValue(QStringLiteral(
                  "SELECT COUNT(*) FROM \"TOLVA_FIN.CUSTO_TITULO_PAGAR\" C "
                  " WHERE NOT EXISTS (SELECT 1 FROM \"TOLVA_GER.EMPENHO\" E WHERE E.CODIGO_EMPENHO = C.CODIGO_EMPENHO AND E.ATIVO = 1) "
                  "    OR NOT EXISTS (SELECT 1 FROM \"TOLVA_GER.OBJETO_CUSTO\" O WHERE O.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO AND O.ATIVO = 1) "
                  "    OR NOT EXISTS (SELECT 1 FROM \"TOLVA_FIS.CONTA_CONTABIL\" K JOIN \"TOLVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO\" KO "
                  "                      ON KO.CODIGO_CONTA_CONTABIL = K.CODIGO_CONTA_CONTABIL "
                  "                   WHERE K.CONTA = C.CODIGO_EMPENHO AND K.ATIVA = 1 AND KO.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO)"))
                  .toInt(),
              0);
}

} // namespace
