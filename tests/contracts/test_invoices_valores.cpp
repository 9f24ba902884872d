// The invoices linked to a contract: the list with its totals and the
// buttons that drive the movements browse for one contract.
#include "test_invoices_fixture.h"

#include "contracts/U_ContratoCambioValoresAplicados.h"
#include "contracts/U_MovimentoContratoCambioDetalhe.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Render.h"

using namespace abascontratotest;

namespace {

// Opens the tab of linked invoices on one contract. The tab is a child of aba and is destroyed
// with it, so the raw pointer tab is not deleted separately.
class ValoresAplicadosTest : public AbasContratoTest {
protected:
    void Abre(int idContrato)
    {
        aba = std::make_unique<QWidget>();
        aba->resize(900, 300);
        AbreContrato(idContrato);
        contratos::TContratoCambioContexto ctx;
        ctx.Detalhe = aba.get();
        ctx.Contrato = contrato.get();
        // Routes the tab's saves through the fixture, where gravacoes counts them.
        ctx.Grava = [this] { GravaContrato(); };
        tab = new TContratoCambioValoresAplicados(aba.get(), ctx);
        tab->AbreValoresAplicados();
    }
    void TearDown() override
    {
        // The tab points at the contract query and the database, so it has to go before the base
        // releases them.
        aba.reset();
        AbasContratoTest::TearDown();
    }
    // Reads the current row; the totals are columns of the same query as the invoices.
    double Campo(const char *nome) { return tab->Q_ValoresAplicados.FieldValues(nome).toDouble(); }
    bool ColunaContratoVisivel()
    {
        return tab->cxGrid1DBTableView1->ColumnByName("cxGrid1DBTableView1VALOR_MOEDA_CONTRATO")->Visible();
    }
    std::unique_ptr<QWidget> aba;
    TContratoCambioValoresAplicados *tab = nullptr;
};

TEST_F(ValoresAplicadosTest, TotalsOfALiquidatedProntoContract)
{
    Abre(1);
    ASSERT_EQ(tab->Q_ValoresAplicados.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(Campo("TOTAL_APLICADO"), 130000);
    EXPECT_DOUBLE_EQ(Campo("SALDO_APLICAR"), 0);
    EXPECT_DOUBLE_EQ(Campo("VALOR_LIQUIDACAO"), 130000);  // the movement has a receipt
    EXPECT_DOUBLE_EQ(Campo("SALDO_LIQUIDAR"), 0);
    EXPECT_DOUBLE_EQ(Campo("VALOR_DESPESAS"), 150);
    // The company liquidates by the contract: additions, else discounts negated.
    EXPECT_DOUBLE_EQ(Campo("VARIACAO_CAMBIO"), -25);
    EXPECT_FALSE(ColunaContratoVisivel());
    // The text is appended as given, so its leading space separates it from the label.
    tab->atribuirCifraMoeda(" (US$)");
    EXPECT_EQ(tab->lblSaldoLiquidar->Caption(), "Saldo a Liquidar (US$)");
    EXPECT_TRUE(ui::RenderToPng(aba.get(), DirPng() + "TabValoresAplicados.png", 900, 300));
}

TEST_F(ValoresAplicadosTest, ExchangeVariationWithoutLiquidationByContractInvertsForPronto)
{
    // Changed before Abre, because the figures are worked out when the list is opened.
    Executa("UPDATE TOLVA_VEN.PARAMETRO_EXPORTACAO SET UTILIZA_LIQ_INVOICE_CONTRATO = 0");
    Abre(1);
    // 254800 invoiced less 130000 x 5.3620 liquidated, sign inverted for Pronto.
    EXPECT_NEAR(Campo("VARIACAO_CAMBIO"), -(Campo("VALOR_ORIGINAL") - 130000 * 5.3620), 0.005);
    // 130000 x 5.3620 is 697060; half a cent of tolerance absorbs floating-point rounding.
    EXPECT_NEAR(Campo("VALOR_LIQUIDACAO_MOEDA"), 130000 * 5.3620, 0.005);
}

TEST_F(ValoresAplicadosTest, ContractCurrencyColumnsShowForInvoicesInAnotherCurrency)
{
    // Contract 2 is in EUR (index 3) and so is its invoice; make the order dollars.
    Abre(2);
    EXPECT_FALSE(ColunaContratoVisivel());
    EXPECT_DOUBLE_EQ(Campo("VALOR_ORIGINAL"), 17100);  // the issued note of its container's order
    EXPECT_DOUBLE_EQ(Campo("SALDO_LIQUIDAR"), 17100);
    // The order is now in currency 2 while the contract stays in 3.
    Executa("UPDATE TOLVA_VEN.ORDEM_VENDA SET CODIGO_MOEDA = 2 WHERE ID_ORDEM_VENDA = 3");
    // Column visibility is decided on opening, so the list is read again after the change.
    tab->AbreValoresAplicados();
    EXPECT_TRUE(ColunaContratoVisivel());
}

TEST_F(ValoresAplicadosTest, DeleteRefusesALiquidatedMovementBeforeTheBrowse)
{
    Abre(1);
    script->Take();
    // Calling the handler directly lets the abort reach the test.
    EXPECT_THROW(tab->btnExcluirValoresAplicadosClick(nullptr), rtl::EAbort);
    EXPECT_EQ(script->Last()->text, "Operação não permitida! O Movimento de Contratos de Câmbio já foi liquidado.");
    // No form under the tab means that the refusal came before a browse was created.
    EXPECT_EQ(aba->findChild<ui::TForm *>(), nullptr);
    EXPECT_EQ(tab->Q_ValoresAplicados.RecordCount(), 1);
}

TEST_F(ValoresAplicadosTest, DeleteOfAnOpenMovementAsksAndRereads)
{
    Abre(3);
    ASSERT_EQ(tab->Q_ValoresAplicados.RecordCount(), 1);
    script->Answer(ui::mrYes);
    tab->btnExcluirValoresAplicados->Click();
    EXPECT_TRUE(script->Texts().contains("Deseja excluir registro?"));
    // The test does not reopen the list; the button rereads it after deleting.
    EXPECT_EQ(tab->Q_ValoresAplicados.RecordCount(), 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO WHERE ID_CONTRATO_CAMBIO = 3").toInt(), 0);
    EXPECT_EQ(aba->findChild<ui::TForm *>(), nullptr);  // the browse was released
}

TEST_F(ValoresAplicadosTest, AlterAndDeleteNeedARowOfTheTab)
{
    // Without export parameters the tab lists nothing, though the contract has a movement.
    Executa("DELETE FROM TOLVA_VEN.PARAMETRO_EXPORTACAO WHERE CODIGO_EMPRESA = 1");
    Abre(3);
    ASSERT_TRUE(tab->Q_ValoresAplicados.IsEmpty());
    int modais = 0;
    // This handler is meant to stay unused: it would count and close a dialog opened by mistake.
    script->OnModal([&](ui::TForm &f) { ++modais; f.Close(); });
    tab->btnAlterarValoresAplicados->Click();
    tab->btnExcluirValoresAplicados->Click();
    EXPECT_EQ(modais, 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO WHERE ID_CONTRATO_CAMBIO = 3").toInt(), 1);
    // The handler is still waiting, which confirms that neither click opened a modal form.
    EXPECT_EQ(script->Pending(), 1);
}

TEST_F(ValoresAplicadosTest, NewSavesTheContractFirstAndLinksToIt)
{
    // 100000 is already linked, leaving 30000, which is below the 50000 open on invoice 5 and so
    // becomes the proposed amount.
    Executa("UPDATE TOLVA_FIN.CONTRATO_CAMBIO SET VALOR_TOTAL = 130000 WHERE ID_CONTRATO_CAMBIO = 3");
    Abre(3);
    // The contract is left in edit state with an unsaved text, so the click has something to save
    // before linking.
    contrato->Edit();
    contrato->FieldByName("OBSERVACAO").SetAsString("ANTES DO VINCULO");
    script->OnModal([&](ui::TForm &f) {
        auto *d = static_cast<TF_MovimentoContratoCambioDetalhe *>(&f);
        db::TQuery &m = *d->MainTable;
        m.FieldByName("ID_INVOICE").SetAsFloat(5);
        d->DBEdit2Exit(d->DBEdit2);
        d->B_Grava->Click();
    });
    tab->btnInserirValoresAplicados->Click();
    // One save through the callback, and the observation below has reached the table.
    EXPECT_EQ(gravacoes, 1);
    EXPECT_EQ(Valor("SELECT OBSERVACAO FROM TOLVA_FIN.CONTRATO_CAMBIO WHERE ID_CONTRATO_CAMBIO = 3").toString(), "ANTES DO VINCULO");
    // The movement the contract already had plus the new one.
    EXPECT_EQ(tab->Q_ValoresAplicados.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(Valor("SELECT VALOR FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO WHERE ID_CONTRATO_CAMBIO = 3 AND ID_INVOICE = 5")
                         .toDouble(),
                     30000);
    EXPECT_EQ(aba->findChild<ui::TForm *>(), nullptr);
}

TEST_F(ValoresAplicadosTest, NewIsRefusedWithoutTheInsertRight)
{
    Abre(3);
    // The first argument denies inserting; changing and deleting stay allowed.
    Direitos(1, 0, 0);
    // Passing 0 asks for a new movement, where an existing one would be named by its number.
    EXPECT_THROW(tab->AbreMovimentoContratoCambio(0), rtl::EAbort);
    EXPECT_EQ(aba->findChild<ui::TForm *>(), nullptr);
}

} // namespace
