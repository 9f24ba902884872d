// The contract detail with the tabs of the applied values, the discount and
// the payable titles plugged in: each tab lists the contract's rows when chosen.
#include "ContratosFixture.h"

#include "contracts/U_ContratoCambioDesagio.h"
#include "contracts/U_ContratoCambioDetalheAbas.h"
#include "contracts/U_ContratoCambioTitulosPagar.h"
#include "contracts/U_ContratoCambioValoresAplicados.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Render.h"
#include "support/Catalogo.h"

#include <QDir>
#include "support/TestDir.h"

using namespace contratostest;

namespace {

class AbasDetalhe : public ContratosTest {
protected:
    void SetUp() override
    {
        RegistraAbasContratoCambio();
        ContratosTest::SetUp();
    }
};

TEST_F(AbasDetalhe, TabsOfTheDetailListTheContractsRows)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(3);
    const QString dir = testsupport::TestDir();
    QDir().mkpath(dir);
    int valores = -1, titulos = -1, desagio = -1;
    bool produto = false;
    script->OnModal([&](ui::TForm &f) {
        TF_ContratoCambioDetalhe &d = Detalhe();
        // An existing contract keeps its product.
        auto *editProduto = d.PanelProdutoFinanceiro->findChild<ui::TDBNumEdit *>("NumEditProdutoFinanceiro");
        produto = editProduto && !editProduto->Enabled() && editProduto->Text() == "1";
        auto *va = d.TabValoresAplicados->findChild<TContratoCambioValoresAplicados *>();
        auto *tp = d.TabTitulosPagarDesagio->findChild<TContratoCambioTitulosPagar *>();
        auto *de = d.tabDesagio->findChild<TContratoCambioDesagio *>();
        if (!va || !tp || !de) {
            f.Close();
            return;
        }
        const std::pair<ui::TTabSheet *, const char *> abas[] = {
            {d.TabValoresAplicados, "F_ContratoCambioDetalhe_ValoresAplicados.png"},
            {d.tabDesagio, "F_ContratoCambioDetalhe_Desagio.png"},
            {d.TabTitulosPagarDesagio, "F_ContratoCambioDetalhe_TitulosPagar.png"}};
        for (const auto &[aba, png] : abas) {
            d.PageControl1->SetActivePage(aba);
            Executa([&] { d.PageControl1Change(d.PageControl1); });
            EXPECT_TRUE(ui::RenderToPng(&f, dir + png));
        }
        valores = va->Q_ValoresAplicados.RecordCount();
        titulos = tp->Q_TitulosPagarDesagio.RecordCount();
        desagio = de->Q_Desagio.RecordCount();
        f.Close();
    });
    browse->B_Altera->Click();
    EXPECT_TRUE(produto);
    EXPECT_EQ(valores, 1);
    EXPECT_EQ(titulos, 2);  // the automatic title, and title 8 linked by hand
    EXPECT_EQ(desagio, 1);
}

// A contract holding years of titles: the tab reads the titles of its first
// screen, and its footer totals every title all the same, by the database.
TEST_F(AbasDetalhe, TitlesTabTotalsEveryTitleWithoutReadingThem)
{
    constexpr int kCopias = 400;
    QStringList colunas, copias;
    for (const catalogo::Coluna &c : catalogo::Colunas(*host, QStringLiteral("TOLVA_FIN.TITULO_PAGAR"))) {
        colunas << c.nome;
        copias << (c.nome == QLatin1String("SEQUENCIAL_TITULO_PAGAR") ? c.nome + QStringLiteral(" + N.I * 1000") : c.nome);
    }
    Executa(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %3) "
                           "INSERT INTO \"TOLVA_FIN.TITULO_PAGAR\" (%1) SELECT %2 FROM \"TOLVA_FIN.TITULO_PAGAR\", N "
                           " WHERE SEQUENCIAL_TITULO_PAGAR = 8")
                .arg(colunas.join(QLatin1Char(',')), copias.join(QLatin1Char(',')))
                .arg(kCopias));
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(3);
    QStringList rodape;
    int lidos = -1, linhas = -1;
    bool todos = true;
    script->OnModal([&](ui::TForm &f) {
        TF_ContratoCambioDetalhe &d = Detalhe();
        f.resize(1366, 768);
        d.PageControl1->SetActivePage(d.TabTitulosPagarDesagio);
        Executa([&] { d.PageControl1Change(d.PageControl1); });
        EXPECT_TRUE(ui::RenderToPng(&f, testsupport::TestDir() + QStringLiteral("F_ContratoCambioDetalhe_TitulosPagar_muitos.png")));
        if (auto *tp = d.TabTitulosPagarDesagio->findChild<TContratoCambioTitulosPagar *>()) {
            for (const char *coluna : {"VALOR", "VALOR_ABERTO"})
                rodape << tp->view_TitulosPagarDesagio->Site()->FooterText(
                    tp->view_TitulosPagarDesagio->ColumnByName(QStringLiteral("view_TitulosPagarDesagio") + QLatin1String(coluna)));
            lidos = tp->Q_TitulosPagarDesagio.FetchedCount();
            todos = tp->Q_TitulosPagarDesagio.AllFetched();
            linhas = tp->Q_TitulosPagarDesagio.RecordCount();
        }
        f.Close();
    });
    browse->B_Altera->Click();
    // The automatic title of the contract and the title linked by hand, with its copies.
    EXPECT_EQ(linhas, kCopias + 2);
    EXPECT_FALSE(todos);
    EXPECT_GT(lidos, 10);
    EXPECT_LT(lidos, kCopias);
    const QString total = rtl::FormatFloat(QStringLiteral("##,###,##0.00"), 200000.00 + 7500.00 * (kCopias + 1));
    EXPECT_EQ(rodape, QStringList({total, total}));
}

} // namespace
