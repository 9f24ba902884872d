// The contract detail with the tabs of the applied values, the discount and
// the payable titles plugged in: each tab lists the contract's rows when chosen.
#include "ContratosFixture.h"

#include "contracts/U_ContratoCambioDesagio.h"
#include "contracts/U_ContratoCambioDetalheAbas.h"
#include "contracts/U_ContratoCambioTitulosPagar.h"
#include "contracts/U_ContratoCambioValoresAplicados.h"
#include "platform/ui/Render.h"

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
    EXPECT_EQ(titulos, 1);  // title 8, linked by hand
    EXPECT_EQ(desagio, 1);
}

} // namespace
