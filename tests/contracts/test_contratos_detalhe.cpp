// The contract detail: a new contract saved through the browse's save rules,
// the rules refused one by one, the locked fields of an existing contract,
// the account checks, the mask of the record's company, the cost object of
// the unified chart of accounts.
#include "ContratosFixture.h"

#include "platform/db/Query.h"
#include "platform/ui/Render.h"

#include <QDir>

using namespace contratostest;

namespace {

// Fixture for the contract detail tests. Each test opens the browse, queues a handler with
// script->OnModal, and clicks a browse button; the handler then drives the detail form while it is
// open. The form and the test work on the same browse table, so a test can set a field through the
// table and see what the form's handlers make of it.
class Detalhe : public ContratosTest {
protected:
    // Dereferences the browse's main table, so AbreBrowse must have succeeded before C or Poe is
    // used. That is why the tests assert on AbreBrowse first.
    db::TQuery &C() { return *browse->MainTable; }
    void Poe(const QString &campo, const QVariant &v) { C().FieldByName(campo).SetValue(v); }
    // A complete new Pronto contract at Bradesco, company 1.
    void PreencheNovo(TF_ContratoCambioDetalhe &d)
    {
        // Poe writes to the table and moves no focus, so the exit handlers that fill the dependent
        // fields are called by hand. The order matters: the bank comes before the account, because
        // the account check needs a bank, and the amount and rate come before the exit that
        // multiplies them.
        Poe("NUMERO_CONTRATO", "261110001");
        Poe("CODIGO_BANCO", 237);
        d.DBEditCODIGO_BANCOExit(nullptr);
        Poe("MOEDA", 2);
        d.DBEditMOEDAExit(nullptr);
        Poe("VALOR_TOTAL", 1000.0);
        Poe("VALOR_CAMBIO", 5.3);
        d.DBEditVALOR_TOTALExit(nullptr);
        // The floor drops the time of day, leaving a whole day number.
        Poe("DATA_CONTRATO", std::floor(host->ServerNow()));
        Poe("CONTA_CORRENTE", "0045678-9");
        d.DBEditCONTA_CORRENTEExit(nullptr);
        Poe("CONTA", 2101);
        d.DBEditCODIGO_CONTA_CONTABILExit(nullptr);
        Poe("CODIGO_HISTORICO", 1);
        d.DBEditCODIGO_HISTORICOExit(nullptr);
        Poe("DATA_CREDITO", std::floor(host->ServerNow()));
    }
};

TEST_F(Detalhe, NewContractIsSavedWithItsDefaults)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    // Set inside the handler and checked after the click, so a handler that never ran also fails
    // the test.
    bool estados = false;
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        EXPECT_EQ(C().State(), db::dsInsert);
        EXPECT_EQ(C().FieldByName("OPERACAO").AsString(), "P");
        EXPECT_EQ(C().FieldByName("CODIGO_EMPRESA").AsInteger(), 1);
        // What decides the contract is open while it is created.
        estados = d.DBEditCODIGO_BANCO->Enabled() && d.cxDBRadioGroupOPERACAO->Enabled() && d.DBEditMOEDA->Enabled() &&
                  !d.DBEditVALOR_TOTAL_CONVERSAO->Enabled();
        EXPECT_EQ(d.Label18->Caption(), "Conta Contábil");
        EXPECT_EQ(C().FieldByName("NUMERO_CONTRATO").EditMask(), "999999999;0");
        PreencheNovo(d);
        EXPECT_EQ(C().FieldByName("BANCO").AsString(), "BANCO BRADESCO S.A.");
        EXPECT_EQ(C().FieldByName("DESC_CONTA_CORRENTE").AsString(), "BRADESCO MOVIMENTO");
        // The exit of VALOR_TOTAL computed this: 1000 at a rate of 5.3 gives 5300. The user cannot
        // type it, since its edit is disabled.
        EXPECT_DOUBLE_EQ(C().FieldByName("VALOR_TOTAL_CONVERSAO").AsFloat(), 5300);
        // The quotation of the currency came in only while it was empty.
        EXPECT_DOUBLE_EQ(C().FieldByName("VALOR_CAMBIO").AsFloat(), 5.3);
        // Executa turns the outcome of the save into a bool: true when it went through, false when
        // a rule refused it.
        EXPECT_TRUE(Executa([&] { d.B_GravaClick(nullptr); }));
        f.SetModalResult(ui::mrOk);
    });
    // The click returns only after the detail has closed, so the queued handler runs inside this
    // call and may capture the test's locals by reference.
    browse->B_Novo->Click();
    EXPECT_TRUE(estados);
    EXPECT_EQ(script->Pending(), 0);
    // Reads the stored row, not the table's buffer. The row holds internal codes and not what was
    // typed: account 0045678-9 became sequence 4 and ledger account 2101 became code 7.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE NUMERO_CONTRATO = '261110001' AND OPERACAO = 'P'"
                    " AND CODIGO_EMPRESA = 1 AND SEQUENCIAL_CONTA_CORRENTE = 4 AND CODIGO_CONTA_CONTABIL = 7")
                  .toInt(),
              1);
    EXPECT_EQ(C().FieldByName("DESCRICAO_OPERACAO").AsString(), "Pronto");
}

TEST_F(Detalhe, SaveRulesRefuseOnTheReleaseTab)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    // Each row names the field to empty, the one message the save must then show, and the control
    // that must receive the focus.
    const struct {
        const char *campo;
        const char *mensagem, *controle;
    } casos[] = {
        {"CONTA_CORRENTE", "A conta corrente precisa ser informada!", "DBEditCONTA_CORRENTE"},
        {"CODIGO_CONTA_CONTABIL", "A conta contábil precisa ser informada!", "DBEditCODIGO_CONTA_CONTABIL"},
        {"CODIGO_HISTORICO", "O histórico precisa ser informado!", "DBEditCODIGO_HISTORICO"},
        {"DATA_CREDITO", "A data do movimento bancário precisa ser informada!", "cxDBDateEdit1"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.campo);
        script->OnModal([&](ui::TForm &f) {
            auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
            qsizetype marca = 0;
            PreencheNovo(d);
            // Cleared after the whole form was filled and with no exit handler run afterwards, so
            // nothing fills it again and it is the only thing wrong. For the ledger account it is
            // the derived code that is emptied, while the typed CONTA stays.
            C().FieldByName(c.campo).Clear();
            // Marked after the filling, so only messages of the save attempt are compared.
            marca = script->Shown().size();
            EXPECT_FALSE(Executa([&] { d.B_GravaClick(nullptr); }));
            EXPECT_EQ(TextosDesde(marca), QStringList{QString::fromUtf8(c.mensagem)});
            EXPECT_EQ(d.PageControl1->ActivePage(), d.TabMovimento);
            ASSERT_NE(d.ActiveControl(), nullptr);
            EXPECT_EQ(d.ActiveControl()->objectName(), c.controle);
            EXPECT_EQ(C().State(), db::dsInsert);
            f.SetModalResult(ui::mrCancel);
        });
        // Queued before the click, because the question comes up while the form closes, before
        // Click returns. Answering no drops the unfinished insert, so the next round starts with a
        // new record.
        script->Answer(ui::mrNo);  // "Dados alterados. Deseja gravar o registro?"
        browse->B_Novo->Click();
        EXPECT_EQ(script->Pending(), 0);
    }
    // Four refused contracts leave the row count at 6, and the table is back in browse state.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\"").toInt(), 6);
    EXPECT_EQ(C().State(), db::dsBrowse);
}

TEST_F(Detalhe, ExistingContractOpensLockedAndAccountsAreChecked)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(3);
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        qsizetype marca = 0;
        // The explicit list type is needed because the controls have different classes; the braces
        // alone could not deduce a common QWidget pointer.
        for (QWidget *w : std::initializer_list<QWidget *>{d.cxDBRadioGroupOPERACAO, d.DBEditCODIGO_BANCO, d.SpeedButton1,
                                                           d.DBEditMOEDA, d.SpeedButton2, d.DBEditVALOR_CAMBIO,
                                                           d.DBEditCONTA_CORRENTE, d.SpeedButton3, d.cxDBDateEdit1,
                                                           d.DBEditVALOR_TOTAL_CONVERSAO})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d.DBEditVALOR_TOTAL->isEnabled());
        EXPECT_TRUE(d.TabMovimento->TabVisible());
        EXPECT_FALSE(d.TabMovimentoFechado->TabVisible());
        // The saved account 2101 has no cost centre: the object is cleared and locked.
        EXPECT_TRUE(C().FieldByName("CODIGO_OBJETO_CUSTO").IsNull());
        EXPECT_FALSE(d.b_objeto_custo->isEnabled());

        // A bank of 0 counts as not informed and sends the focus to the bank. The other rows have
        // a bank, so they fail on the account itself and the focus returns to the account.
        const struct {
            QVariant banco;
            const char *conta, *mensagem, *foco;
        } casos[] = {
            {0, "12345-6", "É Necessário Informar o Banco!", "DBEditCODIGO_BANCO"},
            {1, "0045678-9", "Conta Corrente inexistente ou não está ativa!", "DBEditCONTA_CORRENTE"},  // another bank's
            {1, "11111-1", "Conta Corrente inexistente ou não está ativa!", "DBEditCONTA_CORRENTE"},    // inactive
            {1, "77001-2", "Conta Corrente inexistente ou não está ativa!", "DBEditCONTA_CORRENTE"},    // another company's
        };
        // Both edits are locked on an existing contract, and a disabled control cannot take the
        // focus. They are unlocked here so the exit can run and the refusal can put the focus
        // back.
        d.DBEditCONTA_CORRENTE->SetEnabled(true);
        d.DBEditCODIGO_BANCO->SetEnabled(true);
        for (const auto &c : casos) {
            Poe("CODIGO_BANCO", c.banco);
            Poe("CONTA_CORRENTE", c.conta);
            // The exit runs as the focus leaves the account edit.
            Executa([&] { d.SetActiveControl(d.DBEditCONTA_CORRENTE); });
            marca = script->Shown().size();
            // Leaving for another edit triggers the check. A refusal shows in the active control,
            // which is then the one at fault and not DBEditVALOR_TOTAL.
            d.SetActiveControl(d.DBEditVALOR_TOTAL);
            EXPECT_EQ(TextosDesde(marca), QStringList{QString::fromUtf8(c.mensagem)}) << c.conta;
            EXPECT_EQ(d.ActiveControl() ? d.ActiveControl()->objectName() : QString(), c.foco) << c.conta;
        }
        // The refused accounts also left no sequence behind, so the one stored with the contract
        // cannot stay paired with a different account number.
        EXPECT_TRUE(C().FieldByName("SEQUENCIAL_CONTA_CORRENTE").IsNull());
        // The bank is still 1 from the last refused case, and this account is accepted under it.
        Poe("CONTA_CORRENTE", "12345-X");
        EXPECT_TRUE(Executa([&] { d.DBEditCONTA_CORRENTEExit(nullptr); }));
        EXPECT_EQ(C().FieldByName("SEQUENCIAL_CONTA_CORRENTE").AsInteger(), 8);
        EXPECT_EQ(d.LabelValorContratoCC->Caption(), "Valor Contrato (US$)");
        f.SetModalResult(ui::mrCancel);
    });
    script->Answer(ui::mrNo);
    browse->B_Altera->Click();
    EXPECT_EQ(script->Pending(), 0);
    // The sequence 8 found above existed only in the edited record. After cancel and the answer
    // no, the stored row still has 1.
    EXPECT_EQ(Valor("SELECT SEQUENCIAL_CONTA_CORRENTE FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE ID_CONTRATO_CAMBIO = 3").toInt(), 1);
}

// A contract stored without a release date can be saved again: the date,
// required at every save, stays enterable while it is empty.
TEST_F(Detalhe, ContractWithoutReleaseDateCanBeCompletedAndSaved)
{
    Executa("UPDATE \"TOLVA_FIN.CONTRATO_CAMBIO\" SET DATA_CREDITO = NULL WHERE ID_CONTRATO_CAMBIO = 3");
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(3);
    const double hoje = std::floor(host->ServerNow());
    bool livre = false, gravou = false;
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        livre = d.cxDBDateEdit1->isEnabled();
        EXPECT_FALSE(d.DBEditCONTA_CORRENTE->isEnabled());  // the rest stays locked
        Poe("DATA_CREDITO", hoje);
        gravou = Executa([&] { d.B_GravaClick(nullptr); });
        f.SetModalResult(ui::mrOk);
    });
    browse->B_Altera->Click();
    EXPECT_TRUE(livre);
    EXPECT_TRUE(gravou) << TextosDesde(0).join(" | ").toStdString();
    EXPECT_EQ(Valor("SELECT DATA_CREDITO FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE ID_CONTRATO_CAMBIO = 3").toDouble(), hoje);
    // Once it has a date, the contract opens with it locked.
    VaiPara(3);
    // livre is still true from the first opening, so it can only be false below if this second
    // handler ran and found the date locked.
    script->OnModal([&](ui::TForm &f) {
        livre = dynamic_cast<TF_ContratoCambioDetalhe &>(f).cxDBDateEdit1->isEnabled();
        f.SetModalResult(ui::mrCancel);
    });
    browse->B_Altera->Click();
    EXPECT_FALSE(livre);
}

TEST_F(Detalhe, MaskFollowsTheEditedContractsCompany)
{
    Executa("DELETE FROM \"TOLVA_VEN.PARAMETRO_EXPORTACAO\" WHERE CODIGO_EMPRESA = 2");
    ASSERT_NE(AbreBrowse(0), nullptr);
    QStringList mascaras;
    // Contract 6 is expected to open without a mask and contract 3 with nine digits. Opening both
    // in one browse shows that the mask is set again for each record and not kept from the
    // previous one.
    for (double id : {6.0, 3.0}) {
        VaiPara(id);
        script->OnModal([&](ui::TForm &f) {
            mascaras << C().FieldByName("NUMERO_CONTRATO").EditMask();
            // Nothing was edited, so no answer is queued for the closing of the form.
            f.SetModalResult(ui::mrCancel);
        });
        browse->B_Altera->Click();
    }
    EXPECT_EQ(mascaras, QStringList({"", "999999999;0"}));
}

TEST_F(Detalhe, CostObjectOfTheUnifiedChart)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(3);
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        qsizetype marca = 0;
        // One allowed object: filled and locked.
        Poe("CONTA", 3102);
        EXPECT_TRUE(Executa([&] { d.DBEditCODIGO_CONTA_CONTABILExit(nullptr); }));
        EXPECT_EQ(C().FieldByName("CODIGO_OBJETO_CUSTO").AsInteger(), 20);
        EXPECT_EQ(C().FieldByName("DESC_OBJETO_CUSTO").AsString(), "COMERCIAL EXPORTACAO");
        EXPECT_FALSE(d.b_objeto_custo->isEnabled());
        // Two allowed objects: free, and one outside the list is refused at save.
        Poe("CONTA", 3101);
        EXPECT_TRUE(Executa([&] { d.DBEditCODIGO_CONTA_CONTABILExit(nullptr); }));
        EXPECT_TRUE(d.b_objeto_custo->isEnabled());
        // Account 3101 accepts object 10 but not 30. The refusal leaves the form open with the
        // record still in edit, so correcting the object and saving again is enough.
        Poe("CODIGO_OBJETO_CUSTO", 30);
        marca = script->Shown().size();
        EXPECT_FALSE(Executa([&] { d.B_GravaClick(nullptr); }));
        EXPECT_EQ(TextosDesde(marca),
                  QStringList{"Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "});
        Poe("CODIGO_OBJETO_CUSTO", 10);
        EXPECT_TRUE(Executa([&] { d.B_GravaClick(nullptr); }));
        f.SetModalResult(ui::mrOk);
    });
    browse->B_Altera->Click();
    // The stored pair is the internal code 3 of account 3101 and the object 10 from the second
    // attempt.
    EXPECT_EQ(Valor("SELECT CODIGO_CONTA_CONTABIL || '/' || CODIGO_OBJETO_CUSTO FROM \"TOLVA_FIN.CONTRATO_CAMBIO\""
                    " WHERE ID_CONTRATO_CAMBIO = 3")
                  .toString(),
              "3/10");
}

TEST_F(Detalhe, RendersEveryTabOfItsOwn)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(3);
    const QString dir = QStringLiteral(MODULE_BINARY_DIR "/contracts-render");
    QDir().mkpath(dir);
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        for (ui::TTabSheet *aba : {d.TabGeral, d.TabMovimento, d.TabDespesasFinanceiras, d.tabOrdensPagamento}) {
            d.PageControl1->SetActivePage(aba);
            // Called by hand after each page change, so the handler's work is done before the
            // picture is taken, whether or not SetActivePage would trigger it.
            d.PageControl1Change(d.PageControl1);
            EXPECT_TRUE(ui::RenderToPng(&d, dir + "/detalhe_" + aba->Name() + ".png", 820, 560));
        }
        // The editors of an expense and of a payment-order tie.
        const auto renderiza = [&](const QString &nome) {
            // Queued while the outer handler is still running, for the editor opened by the next
            // click. nome is captured by value because the handler runs after renderiza has
            // returned, when its argument is gone.
            script->OnModal([&, nome](ui::TForm &e) {
                EXPECT_TRUE(ui::RenderToPng(&e, dir + "/" + nome + ".png"));
                e.SetModalResult(ui::mrCancel);
            });
        };
        d.PageControl1->SetActivePage(d.TabDespesasFinanceiras);
        d.PageControl1Change(d.PageControl1);
        renderiza("editor_despesa");
        d.b_AlteraDespesa->Click();
        d.PageControl1->SetActivePage(d.tabOrdensPagamento);
        d.PageControl1Change(d.PageControl1);
        renderiza("editor_ordem");
        d.btnAlteraOrdemPagamento->Click();
        f.SetModalResult(ui::mrCancel);
    });
    browse->B_Altera->Click();
}

} // namespace

namespace {

// Every lookup of the contract runs its list and stores the chosen row.
TEST_F(Detalhe, LookupsFillTheirFields)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    bool feito = false;
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        const struct {
            ui::TSpeedButton *botao;
            const char *campo;
        } casos[] = {
            {d.SpeedButton1, "CODIGO_BANCO"}, {d.SpeedButton2, "MOEDA"},          {d.SpeedButton4, "CONTA"},
            {d.SpeedButton5, "CODIGO_HISTORICO"}, {d.b_objeto_custo, "CODIGO_OBJETO_CUSTO"}, {d.SpeedButton3, "CONTA_CORRENTE"},
        };
        Poe("CODIGO_BANCO", 1);
        for (const auto &c : casos) {
            const qsizetype marca = script->Shown().size();
            // The object button is locked when the account allows a single object, and the account
            // lookup before this may have picked any account. Account 3101 allows two, so the
            // button is enabled.
            if (QLatin1String(c.campo) == QLatin1String("CODIGO_OBJETO_CUSTO")) {
                Poe("CONTA", 3101);
                Executa([&] { d.DBEditCODIGO_CONTA_CONTABILExit(nullptr); });
            }
            // Emptied first, so a value found afterwards can only come from the lookup.
            C().FieldByName(c.campo).Clear();
            // Accepts the list on the row it stands on when it opens.
            script->OnModal([](ui::TForm &lista) { lista.SetModalResult(ui::mrOk); });
            Executa([&] { c.botao->Click(); });
            EXPECT_FALSE(C().FieldByName(c.campo).IsNull()) << c.campo;
            EXPECT_EQ(TextosDesde(marca), QStringList()) << c.campo;
        }
        // The first active account of the company is Banco do Brasil's, as the contract's bank.
        EXPECT_EQ(C().FieldByName("SEQUENCIAL_CONTA_CORRENTE").AsInteger(), 1);
        feito = true;
        // Queued only after the last lookup, for the question about the unsaved new contract.
        script->Answer(ui::mrNo);
        f.SetModalResult(ui::mrCancel);
    });
    browse->B_Novo->Click();
    EXPECT_TRUE(feito);
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join('|').toStdString();
}

} // namespace
