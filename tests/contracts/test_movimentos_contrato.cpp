// Financial expenses of a contract: the limit of the contract value in
// cents, the currency conversion, the commitment and history checks, the
// rights, and the payment-order ties with their two balances.
#include "ContratosFixture.h"

#include "contracts/U_ContratoCambioDetalheMovimento.h"
#include "contracts/U_ContratoCambioDetalheOrdemPagamento.h"
#include "platform/db/Query.h"
#include "platform/ui/Menus.h"

#include <functional>

using namespace contratostest;

namespace {

// The helpers nest: NoDetalhe opens a contract's detail from the browse, and within it NovaDespesa
// opens the editor. Each modal form is driven by a handler registered before the click that shows
// it, because the click returns only after the form closes. AbreBrowse must have succeeded first.
class Movimentos : public ContratosTest {
protected:
    db::TQuery &C() { return *browse->MainTable; }
    // Alters contract `id` and runs `corpo` in its detail, on `aba`.
    void NoDetalhe(double id, ui::TTabSheet *TF_ContratoCambioDetalhe::*aba,
                   const std::function<void(TF_ContratoCambioDetalhe &)> &corpo)
    {
        VaiPara(id);
        script->OnModal([&](ui::TForm &f) {
            auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
            d.PageControl1->SetActivePage(d.*aba);
            // The change handler is called explicitly, so the tab's own preparation has run before
            // corpo, whichever page was active.
            d.PageControl1Change(d.PageControl1);
            corpo(d);
            // The detail closes with cancel, so what a test finds in the tables afterwards was
            // written by the actions inside corpo.
            f.SetModalResult(ui::mrCancel);
        });
        browse->B_Altera->Click();
    }
    // A new expense typed into the editor and saved; the texts shown meanwhile.
    QStringList NovaDespesa(TF_ContratoCambioDetalhe &d, const QString &conta, double valor, int empenho = 3101,
                            int historico = 2)
    {
        // Remembers how many dialogs had been shown, so that TextosDesde returns only those of
        // this expense.
        const qsizetype marca = script->Shown().size();
        script->OnModal([&](ui::TForm &f) {
            db::TQuery &m = d.Q_MovimentoContrato;
            // The editor must have marked the new row as an expense by itself; the helper never
            // sets TIPO.
            EXPECT_EQ(m.FieldByName("TIPO").AsString(), "D");
            m.FieldByName("NUMERO_CONTA").SetAsString(conta);
            m.FieldByName("CODIGO_HISTORICO").SetAsInteger(historico);
            m.FieldByName("CODIGO_EMPENHO").SetAsInteger(empenho);
            // The server's date without its time of day.
            m.FieldByName("DATA").SetAsDateTime(std::floor(host->ServerNow()));
            m.FieldByName("VALOR").SetAsFloat(valor);
            const bool gravou = Executa([&] { d.F_ContratoCambioDetalheMovimento->B_GravaClick(nullptr); });
            // The answer has to be queued before the form closes, since closing with a pending row
            // asks whether to save it. That question therefore appears in the returned list after
            // the refusal.
            if (!gravou)
                script->Answer(ui::mrNo);  // closing drops the refused row
            f.SetModalResult(gravou ? ui::mrOk : ui::mrCancel);
        });
        d.b_AdicionaDespesa->Click();
        return TextosDesde(marca);
    }
    // Counts in the table and not in the open dataset, so a row that was typed but refused does
    // not count. The quotes make the whole dotted name a single identifier.
    int Despesas(int contrato)
    {
        return Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO_MOVIMENTO\" WHERE TIPO = 'D' AND ID_CONTRATO_CAMBIO = ?1",
                     {contrato})
            .toInt();
    }
};

TEST_F(Movimentos, ExpensesMayReachButNotExceedTheContractValue)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    // Contract 3: US$ 200,000.00 at 5.348; its R$ 4,010.40 expense counts as US$ 749.89.
    NoDetalhe(3, &TF_ContratoCambioDetalhe::TabDespesasFinanceiras, [&](TF_ContratoCambioDetalhe &d) {
        EXPECT_EQ(d.lbCaptionValorDespesas->Caption(), "Valor Despesas Financeiras (US$)");
        EXPECT_EQ(d.lbValorDespesas->text(), "749,89");
        // 4010.40 / 5.348 is 749.8878, counted as 749.89. Adding 199250.12 gives 200000.01, one
        // cent too much, while 199250.11 gives exactly 200000.00 and is accepted.
        EXPECT_EQ(NovaDespesa(d, "12345-X", 199250.12),
                  QStringList({"O valor total da(s) despesa(s) financeiras(s) ( US$  200000,01 ) está maior que o valor "
                               "do contrato ( US$  200000,00 ). ",
                               "Dados alterados. Deseja gravar o registro?"}));
        EXPECT_EQ(Despesas(3), 1);
        EXPECT_EQ(NovaDespesa(d, "12345-X", 199250.11), QStringList());
        EXPECT_EQ(Despesas(3), 2);
        EXPECT_EQ(d.lbValorAbertoContrato->text(), "0,00");  // its bank movement took the whole value
        // Exactly 200000 requires the converted expense to be rounded to cents before the sum;
        // unrounded it would be about 199999.998.
        EXPECT_EQ(d.Q_ValidaValorMovimento.FieldByName("VALOR_DESPESA_CONTRATO").AsFloat(), 200000);
        // The list shows the new row with its history and commitment.
        EXPECT_EQ(d.Q_MovimentoContrato.RecordCount(), 2);
    });
    // The account filter picks the new row out of the contract's two expenses, and also shows that
    // the typed number 12345-X was stored as account 8.
    EXPECT_EQ(Valor("SELECT VALOR FROM \"TOLVA_FIN.CONTRATO_CAMBIO_MOVIMENTO\" WHERE ID_CONTRATO_CAMBIO = 3 AND "
                    "SEQUENCIAL_CONTA_CORRENTE = 8")
                  .toDouble(),
              199250.11);
}

// The expense grid's pop-up menu and double click open the editor in
// expense mode, as its own buttons do: an expense never takes a credit history.
TEST_F(Movimentos, ExpenseGridMenuAndDoubleClickKeepExpenseMode)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    NoDetalhe(3, &TF_ContratoCambioDetalhe::TabDespesasFinanceiras, [&](TF_ContratoCambioDetalhe &d) {
        ASSERT_FALSE(d.Q_MovimentoContrato.IsEmpty());
        // Looks the item up by name and returns an action that clicks it. If the item is missing,
        // the expectation fails and the action does nothing, so the remaining cases still run.
        auto menu = [&](const char *nome) {
            auto *item = dynamic_cast<ui::TMenuItem *>(d.FindComponent(QString::fromLatin1(nome)));
            EXPECT_NE(item, nullptr) << nome;
            return [item] {
                if (item)
                    item->Click();
            };
        };
        const std::pair<const char *, std::function<void()>> acoes[] = {
            {"Adiciona1", menu("Adiciona1")},
            {"Modifica1", menu("Modifica1")},
            {"duplo clique", [&] { d.cxGridDBTableView1->OnDblClick(d.cxGridDBTableView1); }},
        };
        for (const auto &[nome, acao] : acoes) {
            SCOPED_TRACE(nome);
            // Both flags start false for each action, so an editor that never opens is reported
            // and cannot pass on the values of the action before.
            bool despesa = false, aberto = false;
            QString titulo;
            script->OnModal([&](ui::TForm &f) {
                aberto = true;
                despesa = d.F_ContratoCambioDetalheMovimento->vDespesasFinanceiras;
                titulo = f.Caption();
                f.SetModalResult(ui::mrCancel);
            });
            // The flag is cleared on purpose: the editor can only see it true if the action itself
            // sets it, and not because an earlier action left it so.
            d.F_ContratoCambioDetalheMovimento->vDespesasFinanceiras = false;
            acao();
            EXPECT_TRUE(aberto);
            EXPECT_TRUE(despesa);
            EXPECT_EQ(titulo, "Contrato Câmbio - Detalhes Despesa Financeira");
            // Adding leaves the dataset in insert state after the editor is cancelled. The
            // unfinished row is dropped here, or the next action would work on it and not on a
            // saved expense.
            if (d.Q_MovimentoContrato.State() == db::dsInsert)
                d.Q_MovimentoContrato.Cancel();
        }
    });
}

TEST_F(Movimentos, UnknownCodesAndMissingQuotationAreRefused)
{
    // The quotation is removed before the browse opens, so the contract is loaded without it.
    Executa("UPDATE \"TOLVA_FIN.CONTRATO_CAMBIO\" SET VALOR_CAMBIO = NULL WHERE ID_CONTRATO_CAMBIO = 5");
    ASSERT_NE(AbreBrowse(), nullptr);
    NoDetalhe(5, &TF_ContratoCambioDetalhe::TabDespesasFinanceiras, [&](TF_ContratoCambioDetalhe &d) {
        // Without a quotation, a value in reais cannot be counted in dollars.
        EXPECT_EQ(NovaDespesa(d, "12345-6", 10).value(0),
                  "O contrato não possui cotação! Informe a cotação antes de lançar valores em outra moeda.");
        // A code the list could not show is never stored.
        EXPECT_EQ(NovaDespesa(d, "12345-X", 10, 9999).value(0), "Conta contábil inexistente!!");
        // Only the first text is compared, because a refused save is followed by the question
        // about unsaved changes. On an empty list value(0) gives an empty string, so an accepted
        // expense fails the comparison without a crash.
        EXPECT_EQ(NovaDespesa(d, "12345-X", 10, 3101, 99).value(0), "Histórico Bancário inexistente!");
        EXPECT_EQ(NovaDespesa(d, "11111-1", 10).value(0), "Conta corrente inexistente ou não está ativa !");
        // None of the four refused expenses reached the table, so the contract still has the one
        // it started with.
        EXPECT_EQ(Despesas(5), 1);
        // Same currency as the contract: no quotation needed.
        EXPECT_EQ(NovaDespesa(d, "12345-X", 10), QStringList());
        EXPECT_EQ(Despesas(5), 2);
    });
}

TEST_F(Movimentos, ChangingAnExpenseLeavesItsStoredValueOut)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    NoDetalhe(3, &TF_ContratoCambioDetalhe::TabDespesasFinanceiras, [&](TF_ContratoCambioDetalhe &d) {
        // The limit in reais is 200000 x 5.348 = 1069600.00. The higher value exceeds it by 0.06,
        // about 0.011 dollars, which rounds to one cent and is refused. The exact limit passes
        // only if the expense's old 4010.40 is left out of the sum; otherwise the total would be
        // 749.89 dollars over.
        for (const auto &[valor, aceito] : {std::pair{1069600.06, false}, std::pair{1069600.00, true}}) {
            const qsizetype marca = script->Shown().size();
            script->OnModal([&](ui::TForm &f) {
                // The cast to a reference throws if any other form opens, so the checks below
                // cannot run on the wrong dialog.
                auto &e = dynamic_cast<TF_ContratoCambioDetalheMovimento &>(f);
                // Account and date of a saved movement are locked.
                EXPECT_TRUE(e.DBEdit1->ReadOnly());
                EXPECT_FALSE(e.cxDBDateEdit1->isEnabled());
                d.Q_MovimentoContrato.FieldByName("VALOR").SetAsFloat(valor);
                const bool gravou = Executa([&] { e.B_GravaClick(nullptr); });
                EXPECT_EQ(gravou, aceito) << valor;
                if (!gravou)
                    script->Answer(ui::mrNo);
                f.SetModalResult(gravou ? ui::mrOk : ui::mrCancel);
            });
            d.b_AlteraDespesa->Click();
            // An accepted value must show no dialog and a refused one must show some. The texts
            // are printed when this fails.
            EXPECT_EQ(TextosDesde(marca).isEmpty(), aceito) << TextosDesde(marca).join('|').toStdString();
        }
    });
    EXPECT_EQ(Valor("SELECT VALOR FROM \"TOLVA_FIN.CONTRATO_CAMBIO_MOVIMENTO\" WHERE ID_CONTRATO_CAMBIO_MOVIMENTO = 4").toDouble(),
              1069600.00);
}

TEST_F(Movimentos, WriteActionsOfTheTabsFollowTheRights)
{
    // Without the update right the detail is read only, and adding an expense
    // (which saves the contract first) is refused even from code.
    hostdb::SetSessionRights(*host, 0, 1, 0);
    ASSERT_NE(AbreBrowse(), nullptr);
    NoDetalhe(3, &TF_ContratoCambioDetalhe::TabDespesasFinanceiras, [&](TF_ContratoCambioDetalhe &d) {
        EXPECT_FALSE(d.b_AdicionaDespesa->isEnabled());
        const qsizetype marca = script->Shown().size();
        // The button is disabled, yet the click still reaches its handler, so the refusal has to
        // come from the handler's own check of the right.
        d.b_AdicionaDespesa->Click();
        EXPECT_EQ(TextosDesde(marca), QStringList{"Usuário sem permissão para alterar registros."});
    });
    // Without the insert and delete rights, ties can be neither added nor removed.
    hostdb::SetSessionRights(*host, 1, 0, 1);
    NoDetalhe(3, &TF_ContratoCambioDetalhe::tabOrdensPagamento, [&](TF_ContratoCambioDetalhe &d) {
        const qsizetype marca = script->Shown().size();
        d.btnAdicionaOrdemPagamento->Click();
        d.btnExcluiOrdemPagamento->Click();
        EXPECT_EQ(TextosDesde(marca), QStringList({"Usuário sem permissão para incluir registros.",
                                                   "Usuário sem permissão para excluir registros."}));
    });
    // Counting again in the tables shows that the refusals came before any write. The second count
    // covers the ties of all contracts.
    EXPECT_EQ(Despesas(3), 1);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.ORDEM_PAGAMENTO_CONTRATO\"").toInt(), 2);
}

// The editors' lookups run their lists and resolve the chosen rows.
TEST_F(Movimentos, EditorLookupsFillTheirFields)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    NoDetalhe(3, &TF_ContratoCambioDetalhe::TabDespesasFinanceiras, [&](TF_ContratoCambioDetalhe &d) {
        script->OnModal([&](ui::TForm &f) {
            auto &e = dynamic_cast<TF_ContratoCambioDetalheMovimento &>(f);
            for (ui::TSpeedButton *b : {e.b_PesquisaConta, e.b_PesquisaHistorico, e.b_PesquisaEmpenho}) {
                // Registered inside the editor's handler, once for each button, because every
                // lookup opens its own list over the editor. Closing the list with OK takes the
                // row it stands on.
                script->OnModal([](ui::TForm &lista) { lista.SetModalResult(ui::mrOk); });
                EXPECT_TRUE(Executa([&] { b->Click(); })) << b->objectName().toStdString();
            }
            db::TQuery &m = d.Q_MovimentoContrato;
            EXPECT_EQ(m.FieldByName("NOME_CONTA_CORRENTE").AsString(), "BB MOVIMENTO");
            // Expenses take debit histories only.
            EXPECT_EQ(m.FieldByName("DESCRICAO_HISTORICO").AsString(), "DESPESAS BANCARIAS");
            EXPECT_FALSE(m.FieldByName("DESCRICAO_EMPENHO").IsNull());
            // The lookups have changed the new row without saving it, so closing will ask about
            // it; No discards it.
            script->Answer(ui::mrNo);
            f.SetModalResult(ui::mrCancel);
        });
        d.b_AdicionaDespesa->Click();
    });
    NoDetalhe(3, &TF_ContratoCambioDetalhe::tabOrdensPagamento, [&](TF_ContratoCambioDetalhe &d) {
        script->OnModal([&](ui::TForm &f) {
            auto &e = dynamic_cast<TF_ContratoCambioDetalheOrdemPagamento &>(f);
            script->OnModal([](ui::TForm &lista) { lista.SetModalResult(ui::mrOk); });
            EXPECT_TRUE(Executa([&] { e.btnOrdemPagamento->Click(); }));
            // Item 1 is tied already, so the list offers item 3 only.
            EXPECT_EQ(d.Q_OrdensPagamento.FieldByName("ID_ORDEM_PAGAMENTO_ITEM").AsInteger(), 3);
            EXPECT_EQ(d.Q_OrdensPagamento.FieldByName("NUMERO_ORDEM_PAGAMENTO").AsString(), "OP-778955");
            // The lookup also stores the chosen number as the editor's old value, in step with the
            // field.
            EXPECT_EQ(e.numeroOrdemPagamentoOld, "OP-778955");
            script->Answer(ui::mrNo);
            f.SetModalResult(ui::mrCancel);
        });
        d.btnAdicionaOrdemPagamento->Click();
    });
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join('|').toStdString();
}

// Adds the payment-order helpers to the detail helpers of Movimentos. Tests pass the value to tie,
// or none to keep the one the editor proposes.
class Ordens : public Movimentos {
protected:
    // Adds a tie typing the order number; the texts shown meanwhile.
    QStringList NovaOrdem(TF_ContratoCambioDetalhe &d, const QString &numero, std::optional<double> valor,
                          double *proposto = nullptr)
    {
        const qsizetype marca = script->Shown().size();
        script->OnModal([&, numero, valor](ui::TForm &f) {
            auto &e = dynamic_cast<TF_ContratoCambioDetalheOrdemPagamento &>(f);
            db::TQuery &o = d.Q_OrdensPagamento;
            // Read before anything is typed, so this is the editor's own proposal and not a value
            // adjusted for the chosen order.
            if (proposto)
                *proposto = o.FieldByName("VALOR_VINCULADO").AsFloat();
            o.FieldByName("NUMERO_ORDEM_PAGAMENTO").SetAsString(numero);
            // Filling the field from code does not trigger its exit, so the handler that resolves
            // the order number is called by hand. Each later step runs only if the one before
            // succeeded: after an unknown number no value is set and no save is tried.
            bool ok = Executa([&] { e.edtOrdemPagamentoExit(e.edtOrdemPagamento); });
            if (ok && valor)
                o.FieldByName("VALOR_VINCULADO").SetAsFloat(*valor);
            ok = ok && Executa([&] { e.B_GravaClick(nullptr); });
            if (!ok)
                script->Answer(ui::mrNo);
            f.SetModalResult(ok ? ui::mrOk : ui::mrCancel);
        });
        d.btnAdicionaOrdemPagamento->Click();
        QStringList t = TextosDesde(marca);
        // Removing the question asked on closing leaves only the refusals, so a successful tie
        // returns an empty list.
        t.removeAll("Dados alterados. Deseja gravar o registro?");
        return t;
    }
    int Ties(int contrato)
    {
        return Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.ORDEM_PAGAMENTO_CONTRATO\" WHERE ID_CONTRATO_CAMBIO = ?1", {contrato}).toInt();
    }
};

TEST_F(Ordens, TiesFollowTheContractAndTheItemBalances)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    // Contract 3 (US$ 200,000) has item 1 tied for 100,000; its sales order 1
    // also has item 3 (OP-778955, 50,000). Order OP-778812's other item is of
    // a sales order of another contract.
    NoDetalhe(3, &TF_ContratoCambioDetalhe::tabOrdensPagamento, [&](TF_ContratoCambioDetalhe &d) {
        EXPECT_EQ(d.vValorTotalOrdensPagamento, 100000);
        double proposto = 0;
        // With no value given, the tie keeps the proposed 200000 - 100000 = 100000. The contract
        // could take that much, but the order item has only 50000, so the item's balance is what
        // refuses it.
        EXPECT_EQ(NovaOrdem(d, "OP-778955", std::nullopt, &proposto),
                  QStringList{"Operação não permitida! A Ordem de Pagamento não possui saldo suficente. Saldo da Ordem de "
                              "Pagamento: 50.000,00.Por favor verifique"});
        EXPECT_EQ(proposto, 100000);  // the contract's remaining balance
        EXPECT_EQ(NovaOrdem(d, "OP-778812", 1000),
                  QStringList{"ATENÇÃO! Ordem Pagamento não Localizado. Por favor verifique"});
        EXPECT_EQ(NovaOrdem(d, "", 1000),
                  QStringList{"ATENÇÃO! É Obrigatório informar a Ordem Pagamento. Por favor verifique"});
        EXPECT_EQ(Ties(3), 1);
        // 50000 is exactly the item's balance, so the limit itself is accepted, and the contract's
        // tied total becomes 100000 + 50000 = 150000.
        EXPECT_EQ(NovaOrdem(d, "OP-778955", 50000), QStringList());
        EXPECT_EQ(Ties(3), 2);
        EXPECT_EQ(d.vValorTotalOrdensPagamento, 150000);
        EXPECT_EQ(d.Q_OrdensPagamento.FieldByName("DESCRICAO_ORDEM_PAGAMENTO").AsString(),
                  "Ordem Venda (1) Invoice (INV-2026/0105)");
        // Every item of the sales order is tied now: nothing is offered.
        EXPECT_EQ(NovaOrdem(d, "OP-778955", 1000),
                  QStringList{"ATENÇÃO! Ordem Pagamento não Localizado. Por favor verifique"});
    });
}

TEST_F(Ordens, NoBalanceLeftRefusesTheAdd)
{
    // The remaining balance becomes 61245.63 - 28059.49 = 33186.14. Item 3 is raised to 61245.63,
    // so the contract is the tighter limit and the item cannot cause a refusal. All three updates
    // come before the browse opens.
    Executa("UPDATE \"TOLVA_FIN.CONTRATO_CAMBIO\" SET VALOR_TOTAL = 61245.63 WHERE ID_CONTRATO_CAMBIO = 3");
    Executa("UPDATE \"TOLVA_FIN.ORDEM_PAGAMENTO_CONTRATO\" SET VALOR_VINCULADO = 28059.49 WHERE ID_ORDEM_PAGAMENTO_CONTRATO = 1");
    Executa("UPDATE \"TOLVA_FIN.ORDEM_PAGAMENTO_ITEM\" SET VALOR_VINCULADO = 61245.63 WHERE ID_ORDEM_PAGAMENTO_ITEM = 3");
    ASSERT_NE(AbreBrowse(), nullptr);
    NoDetalhe(3, &TF_ContratoCambioDetalhe::tabOrdensPagamento, [&](TF_ContratoCambioDetalhe &d) {
        // The proposed remaining balance itself passes the limit, to the cent.
        double proposto = 0;
        EXPECT_EQ(NovaOrdem(d, "OP-778955", std::nullopt, &proposto), QStringList());
        // The comparison is exact, so the proposal has to be the amount in cents, without the
        // small residue that a subtraction of doubles can leave.
        EXPECT_EQ(proposto, 33186.14);
        // The tie just made used up the balance, so even a value of 1 is refused, and with the
        // message about the contract's balance, not the one about the order.
        EXPECT_EQ(NovaOrdem(d, "OP-778955", 1),
                  QStringList{"Operação não permitida! Não existe Saldo a Vincular. Por favor verifique!"});
    });
    // The tie that was there from the start and the accepted one; the refused add left no row.
    EXPECT_EQ(Ties(3), 2);
}

} // namespace
