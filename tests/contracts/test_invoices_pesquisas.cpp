// The lookups of the contract tabs and the movement detail: each list opens
// on the database with its bound values, and a chosen row lands where it should.
#include "test_invoices_fixture.h"

#include "contracts/U_ContratoCambioDesagio.h"
#include "contracts/U_ContratoCambioTitulosPagar.h"
#include "contracts/U_MovimentoContratoCambio.h"
#include "contracts/U_MovimentoContratoCambioDetalhe.h"
#include "frame/forms/U_PesquisaGlobal2.h"

using namespace abascontratotest;

namespace {

// Drives the lookup dialogs through the script. EscolhePrimeira queues one answer, so it must be
// called again before each lookup.
class PesquisasTest : public AbasContratoTest {
protected:
    // Answers the next lookup with its first row, remembering its rows.
    void EscolhePrimeira()
    {
        script->OnModal([this](ui::TForm &f) {
            // A form of another kind gives null, and the assertion then leaves the handler before
            // the query is touched.
            auto *p = dynamic_cast<TF_PesquisaBase *>(&f);
            ASSERT_NE(p, nullptr);
            linhas = p->Query.RecordCount();
            p->Query.First();
            // An empty list has no row to take, so the lookup is cancelled and linhas stays 0.
            f.SetModalResult(linhas > 0 ? ui::mrOk : ui::mrCancel);
        });
    }
    // The value -1 means no lookup has opened, as distinct from 0 for an empty one.
    int linhas = -1;
};

TEST_F(PesquisasTest, MovementDetailLookups)
{
    // Created without a parent, so the test deletes it at the end, before the fixture closes the
    // database.
    TF_MovimentoContratoCambio *browse = ui::TForm::Create<TF_MovimentoContratoCambio>(nullptr);
    browse->ContratoCambioDetalhe = &AbreContrato(3);
    browse->SelecionaEmpresa(1);
    browse->RestringeContrato(3);
    db::TQuery &m = *browse->MainTable;
    m.ParamByName("CODIGO_EMPRESA").SetAsFloat(0);
    m.ParamByName("DATA_INICIAL").SetAsDate(0);
    m.ParamByName("DATA_FINAL").SetAsDate(999999);
    m.Open();
    m.Insert();
    TF_MovimentoContratoCambioDetalhe *d = browse->Detalhe();
    struct Caso {
        const char *nome;
        std::function<void()> clica;
        const char *campo;
    };
    // The order matters: the notes offered are those of the invoice chosen in the step before.
    const Caso casos[] = {
        {"contracts with a balance", [d] { d->SpeedButton1Click(nullptr); }, "ID_CONTRATO_CAMBIO"},
        {"invoices", [d] { d->SpeedButton2Click(nullptr); }, "ID_INVOICE"},
        {"notes of the invoice", [d] { d->btnNotaFiscalClick(nullptr); }, "NOTA_SAIDA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        linhas = -1;
        EscolhePrimeira();
        // An abort raised by a handler does not end the loop; the row count and the field decide
        // the case.
        try {
            c.clica();
        } catch (const rtl::EAbort &) {
        }
        EXPECT_GT(linhas, 0);
        EXPECT_FALSE(m.FieldByName(c.campo).IsNull());
    }
    // Nine characters cover the prefix and the number; the rest of the description is left open.
    EXPECT_EQ(m.FieldByName("DESC_NOTA_SAIDA").AsString().left(9), "NF: 10501");
    delete browse;
}

TEST_F(PesquisasTest, TitleAndProductLookups)
{
    QWidget aba;
    AbreContrato(3);
    db::TDataSource ds(contrato.get());
    // The save step is handed over as a callback, so the tab can save the contract without knowing
    // the fixture.
    contratos::TContratoCambioContexto ctx{&aba, contrato.get(), &ds, [this] { GravaContrato(); }};
    auto *titulos = new TContratoCambioTitulosPagar(&aba, ctx);
    EscolhePrimeira();
    titulos->btnPesqTitulosPagarDesagioClick(nullptr);
    EXPECT_EQ(linhas, 1);  // title 6: open, of origin "D", of the company, not linked
    EXPECT_EQ(titulos->edtTitulosPagarDesagio->Text(), "6");
    EXPECT_TRUE(titulos->btnTitulosPagarDesagioAdicionarTitulo->Enabled());

    QWidget painel;
    auto *desagio = new TContratoCambioDesagio(&painel, &aba, ctx);
    // The chosen product is written into the contract record, which must be in edit state to take
    // it.
    contrato->Edit();
    EscolhePrimeira();
    desagio->BtnBuscaProdutoFinanceiroClick(nullptr);
    EXPECT_EQ(linhas, 1);
    EXPECT_EQ(contrato->FieldValues("PRODUTO_FINANCEIRO").toString(), "ACC BANCO DO BRASIL");
    // A product starting on the contract's day is in force but not listed.
    Executa("UPDATE TOLVA_FIN.PRODUTO_FINANCEIRO SET INICIO_VIGENCIA = "
            "(SELECT DATA_CONTRATO FROM TOLVA_FIN.CONTRATO_CAMBIO WHERE ID_CONTRATO_CAMBIO = 3) WHERE ID_PRODUTO_FINANCEIRO = 1");
    EscolhePrimeira();
    desagio->BtnBuscaProdutoFinanceiroClick(nullptr);
    // The same lookup gave one row before; the start date is all that changed.
    EXPECT_EQ(linhas, 0);
}

} // namespace
