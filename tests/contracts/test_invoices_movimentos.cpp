// Links of invoices to contracts: the save rules of a movement, the
// proposals of the detail, the liquidation and its undo.
#include "test_invoices_fixture.h"

#include "contracts/U_MovimentoContratoCambio.h"
#include "contracts/U_MovimentoContratoCambioDetalhe.h"
#include "frame/common/U_TOLVA.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Render.h"

#include <cmath>

using namespace abascontratotest;

namespace {

class MovimentosTest : public AbasContratoTest {
protected:
    // The base runs first because the browse opens its company query on the database that the base
    // registers.
    void SetUp() override
    {
        AbasContratoTest::SetUp();
        browse = ui::TForm::Create<TF_MovimentoContratoCambio>(nullptr);
        browse->Q_Empresa.Open();
    }
    void TearDown() override
    {
        // The form has no parent to free it, and its queries and contract pointer refer to objects
        // that the base TearDown destroys, so it goes first.
        delete browse;
        AbasContratoTest::TearDown();
    }
    // The browse as the contract detail drives it: one contract, all periods.
    db::TQuery &AbreDoContrato(int idContrato, qint64 idMovimento = 0)
    {
        // AbreContrato also sets the member contrato, from which the next statement reads the
        // company.
        browse->ContratoCambioDetalhe = &AbreContrato(idContrato);
        browse->SelecionaEmpresa(contrato->FieldValues("CODIGO_EMPRESA").toDouble());
        browse->RestringeContrato(idContrato, idMovimento);
        db::TQuery &m = *browse->MainTable;
        m.ParamByName("CODIGO_EMPRESA").SetAsFloat(0);
        // Dates are day counts, so 0 to 999999 covers every demo date and the period hides no
        // movement of the contract.
        m.ParamByName("DATA_INICIAL").SetAsDate(0);
        m.ParamByName("DATA_FINAL").SetAsDate(999999);
        m.Open();
        return m;
    }
    // A new movement of contract 3 for invoice 5 (same currency, balance 50000).
    db::TQuery &NovoMovimento(double valor)
    {
        // The result is a movement that would save as it stands, so a test can spoil one value and
        // know which rule answered. The contract is not set here: inserting from the contract
        // detail fills it in.
        db::TQuery &m = AbreDoContrato(3);
        m.Insert();
        m.FieldByName("ID_INVOICE").SetAsFloat(5);
        m.FieldByName("VALOR").SetAsFloat(valor);
        m.FieldByName("TAXA_CONVERSAO_INVOICE").SetAsFloat(1);
        return m;
    }
    // Returns the message of a refused Post, or an empty string when it goes through. Exceptions
    // other than EAbort pass on and fail the test. A refused record stays open, so the caller can
    // correct it and call again.
    QString Refusal(db::TQuery &m)
    {
        // Takes the dialogs shown so far, so that Last() below can come only from this Post.
        script->Take();
        try {
            m.Post();
        } catch (const rtl::EAbort &) {
            return script->Last() ? script->Last()->text : QStringLiteral("<abort without a message>");
        }
        return QString();
    }
    double SaldoContrato(int id)
    {
        // The package reads the tables, so a movement that is posted but not yet applied does not
        // lower this balance.
        return Valor("SELECT TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO(0, :ID) FROM DUAL", {{"ID", id}})
            .toDouble();
    }
    TF_MovimentoContratoCambio *browse = nullptr;
};

TEST_F(MovimentosTest, SaveRulesRefuseWithTheirMessages)
{
    // Dropping the time of day leaves a whole day, so hoje - 1 is yesterday at midnight.
    const double hoje = std::floor(U_TOLVA::DataHoraServidor());
    struct Caso {
        const char *nome;
        std::function<void(db::TQuery &)> prepara;
        QString mensagem;
    };
    const QList<Caso> casos = {
        {"no contract", [](db::TQuery &m) { m.FieldByName("ID_CONTRATO_CAMBIO").Clear(); },
         "Não Informado um Contrato de Câmbio, por favor verifique!"},
        {"liquidation before the link date",
         [&](db::TQuery &m) {
             // Yesterday comes before the link date that the insert proposes. The note is a valid
             // one, so the date is the one thing wrong.
             m.FieldByName("DATA_LIQUIDACAO").SetAsDateTime(hoje - 1);
             m.FieldByName("NOTA_SAIDA").SetAsFloat(10501);
         },
         "Operação não permitida!  A Data Liquidação deverá ser maior ou igual a Data de Movimento. Por favor verifique!"},
        {"liquidation without a note", [&](db::TQuery &m) { m.FieldByName("DATA_LIQUIDACAO").SetAsDateTime(hoje); },
         "Operação não permitida!  Para a Liquidação precisa ser Informado o Número da Nota Fiscal. Por favor verifique!"},
        // A note that is not the invoice's is cleared, and then the liquidation lacks it.
        {"liquidation with an unknown note",
         [&](db::TQuery &m) {
             m.FieldByName("DATA_LIQUIDACAO").SetAsDateTime(hoje);
             m.FieldByName("NOTA_SAIDA").SetAsFloat(99999);
         },
         "Operação não permitida!  Para a Liquidação precisa ser Informado o Número da Nota Fiscal. Por favor verifique!"},
        {"no link date", [](db::TQuery &m) { m.FieldByName("DATA_MOVIMENTO").Clear(); },
         "Operação não permitida!  A Data Vinculação tem que ser preenchida. Por favor verifique!"},
        {"invoice without balance", [](db::TQuery &m) { m.FieldByName("ID_INVOICE").SetAsFloat(3); },
         "A Invoice não possui saldo a ser vinculado."},
        {"amount zero", [](db::TQuery &m) { m.FieldByName("VALOR").SetAsFloat(0); }, "Informe o Valor Maior que 0."},
        {"other currency without quotation",
         [](db::TQuery &m) {
             m.FieldByName("MOEDA_ORDEM_VENDA").SetAsString("EUR ");
             m.FieldByName("CIFRA").SetAsString(" US$");
             // Replaces the 1 set by NovoMovimento; with differing currencies a rate of 0 counts
             // as no quotation.
             m.FieldByName("TAXA_CONVERSAO_INVOICE").SetAsFloat(0);
         },
         "A invoice escolhida está em EUR e o Contrato de Cambio em US$ . Por favor, informe a Cotação para o Saldo "
         "Financeiro da Invoice!"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        db::TQuery &m = NovoMovimento(100);
        c.prepara(m);
        // The whole text is compared, double and trailing spaces included.
        EXPECT_EQ(Refusal(m), c.mensagem);
        EXPECT_EQ(m.State(), db::dsInsert);
        // Drops the refused row and closes the query, so the next case can set its parameters and
        // open it again.
        m.Cancel();
        m.Close();
    }
}

TEST_F(MovimentosTest, ContractBalanceIsTheLimitToTheCent)
{
    // The contract already has 100000 linked, so this total of 120000.5 leaves exactly 20000.5.
    Executa("UPDATE TOLVA_FIN.CONTRATO_CAMBIO SET VALOR_TOTAL = 100000 + 20000.5 WHERE ID_CONTRATO_CAMBIO = 3");
    const double saldo = SaldoContrato(3);
    ASSERT_NEAR(saldo, 20000.5, 0.001);
    // Invoice 5 has 50000 left, more than the contract.
    db::TQuery &m = NovoMovimento(saldo + 0.01);
    // 20000.5 + 0.01 is one cent too much. The amounts appear with a decimal comma and no padding
    // zero, hence 20000,51 and 20000,5.
    EXPECT_TRUE(Refusal(m).startsWith("O  valor vinculado (20000,51)ultrapassa o Saldo disponível do Contrato (20000,5)."));
    m.FieldByName("VALOR").SetAsFloat(saldo);
    EXPECT_EQ(Refusal(m), QString());
    // Post leaves the movement in the cache; it has to be applied before the package can report a
    // balance of 0.
    m.ApplyUpdates();
    EXPECT_NEAR(SaldoContrato(3), 0, 0.001);
}

TEST_F(MovimentosTest, ContractOfAnotherCompanyOnlyFromTheContractDetail)
{
    // Opened from the contract detail, the company does not restrict the contract.
    db::TQuery &m = NovoMovimento(100);
    m.FieldByName("CODIGO_EMPRESA").SetAsFloat(2);
    EXPECT_EQ(Refusal(m), QString());
    // Throws away the movement just posted, which was still cached, so the second half starts
    // without it.
    m.CancelUpdates();
    // Opened by anyone else, it does.
    browse->ContratoCambioDetalhe = nullptr;
    m.Insert();
    // Without a contract detail behind the browse, the test has to name the contract itself.
    m.FieldByName("ID_CONTRATO_CAMBIO").SetAsFloat(3);
    m.FieldByName("ID_INVOICE").SetAsFloat(5);
    m.FieldByName("VALOR").SetAsFloat(100);
    m.FieldByName("CODIGO_EMPRESA").SetAsFloat(2);
    EXPECT_EQ(Refusal(m), "Este Contrato de Câmbio não pertence à empresa selecionada! ");
}

TEST_F(MovimentosTest, BalanceChecksRunWheneverAmountContractOrInvoiceChange)
{
    // Movement 1 is liquidated: unchanged, it saves without balance checks,
    // although its contract has nothing left.
    db::TQuery &m = AbreDoContrato(1, 1);
    // The detail form is not shown here, so the test supplies the date the record had before
    // editing, which is how the rules know the movement was already liquidated.
    browse->Detalhe()->oldDataLiquidacao = m.FieldByName("DATA_LIQUIDACAO").AsDateTime();
    m.Edit();
    m.FieldByName("ADIANTAMENTO").SetAsInteger(1);
    EXPECT_EQ(Refusal(m), QString());
    // A higher amount is checked against the balance even so.
    m.Edit();
    // The contract has 0 left, yet the message offers 130000: the movement's own stored amount is
    // given back before comparing, so one cent above it is refused.
    m.FieldByName("VALOR").SetAsFloat(130000.01);
    EXPECT_EQ(Refusal(m), "O  valor vinculado (130000,01)ultrapassa o Saldo disponível do Contrato (130000).");
}

TEST_F(MovimentosTest, EmptyLiquidationEditorCountsAsAnOpenMovement)
{
    // Movement 2 is open; entering its empty liquidation editor keeps it open
    // for the checks, so an amount over the balance is refused.
    db::TQuery &m = AbreDoContrato(3, 2);
    TF_MovimentoContratoCambioDetalhe *d = browse->Detalhe();
    // Runs the handler directly, since no form is on screen to receive the focus.
    d->cxDBDateEdit2Enter(d->cxDBDateEdit2);
    // An empty date is remembered as 0, which stands for not liquidated.
    EXPECT_EQ(d->oldDataLiquidacao, 0.0);
    m.Edit();
    m.FieldByName("VALOR").SetAsFloat(500000);
    EXPECT_TRUE(Refusal(m).startsWith("O  valor vinculado (500000)"));
}

TEST_F(MovimentosTest, LiquidatedMovementCannotBeDeleted)
{
    db::TQuery &m = AbreDoContrato(1);
    ASSERT_FALSE(m.IsEmpty());
    script->Take();
    // The dataset itself refuses, so the rule holds for callers that do not use the delete button.
    EXPECT_THROW(m.Delete(), rtl::EAbort);
    EXPECT_EQ(script->Last()->text, "Operação não permitida! O Movimento de Contratos de Câmbio já foi liquidado.");
    // An open one goes after the question.
    db::TQuery &aberto = AbreDoContrato(3, 2);
    // The answer is queued first because the question is asked and answered inside the click.
    script->Answer(ui::mrYes);
    browse->B_Exclui->Click();
    // Counts in the table: the button applies the deletion itself, without a call from the test.
    EXPECT_TRUE(Valor("SELECT COUNT(*) FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = 2").toInt() == 0);
    EXPECT_TRUE(aberto.IsEmpty());
}

TEST_F(MovimentosTest, NewMovementFromTheContractProposesTheLowerBalance)
{
    // With 100000 already linked, this total leaves 30000.
    Executa("UPDATE TOLVA_FIN.CONTRATO_CAMBIO SET VALOR_TOTAL = 100000 + 30000 WHERE ID_CONTRATO_CAMBIO = 3");
    AbreDoContrato(3);
    // Start values that no check accepts, so the test fails if the dialog never opens.
    double proposto = -1, depois = -1;
    QString cifra;
    bool cotacaoVisivel = true;
    // Registered before the click, because the click does not return until the detail closes. The
    // values are captured inside and compared afterwards.
    script->OnModal([&](ui::TForm &f) {
        auto *d = static_cast<TF_MovimentoContratoCambioDetalhe *>(&f);
        db::TQuery &m = *browse->MainTable;
        EXPECT_EQ(m.FieldValues("ID_CONTRATO_CAMBIO").toInt(), 3);
        // A double negative: the contract editor must be read-only, as the contract is given.
        EXPECT_FALSE(d->DBEdit1->isReadOnly() == false);
        m.FieldByName("ID_INVOICE").SetAsFloat(5);
        // Setting the field in code moves no focus, so the exit handler that makes the proposals
        // is called by hand.
        d->DBEdit2Exit(d->DBEdit2);
        proposto = m.FieldValues("VALOR").toDouble();
        cifra = d->LblCifraSaldoInvoice->Caption();
        cotacaoVisivel = d->Edt_CotacaoContratoCambio->Visible();
        // Typed amounts are kept.
        m.FieldByName("VALOR").SetAsFloat(1234);
        // Leaving the invoice editor again must not put 30000 back over the 1234.
        d->DBEdit2Exit(d->DBEdit2);
        depois = m.FieldValues("VALOR").toDouble();
        d->B_Grava->Click();
    });
    browse->B_Novo->Click();
    EXPECT_DOUBLE_EQ(proposto, 30000);  // the contract's 30000 against the invoice's 50000
    EXPECT_DOUBLE_EQ(depois, 1234);
    EXPECT_EQ(cifra, "(US$)");
    // Invoice and contract share a currency, so no quotation is asked for.
    EXPECT_FALSE(cotacaoVisivel);
    EXPECT_DOUBLE_EQ(Valor("SELECT VALOR FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO WHERE ID_CONTRATO_CAMBIO = 3 AND ID_INVOICE = 5")
                         .toDouble(),
                     1234);
    // The test never set this rate; for equal currencies the detail fills in 1.
    EXPECT_DOUBLE_EQ(
        Valor("SELECT TAXA_CONVERSAO_INVOICE FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO WHERE ID_INVOICE = 5").toDouble(), 1);
}

TEST_F(MovimentosTest, LiquidatedMovementShowsReadOnlyAndClosesWithoutAsking)
{
    AbreDoContrato(1, 1);
    // Each flag starts at the opposite of what is expected, so a dialog that never opens cannot
    // pass.
    bool alterado = true, gravaLigado = true, desfazLigado = false;
    script->OnModal([&](ui::TForm &f) {
        auto *d = static_cast<TF_MovimentoContratoCambioDetalhe *>(&f);
        alterado = U_TOLVA::RegistroAlterado(browse->MainTable.get());
        gravaLigado = d->B_Grava->Enabled();
        desfazLigado = d->B_DesfazLiquidacao->Enabled();
        const QString png = DirPng() + "F_MovimentoContratoCambioDetalhe.png";
        EXPECT_TRUE(ui::RenderToPng(&f, png, 720, 420));
        f.Close();
    });
    browse->B_Altera->Click();
    EXPECT_FALSE(alterado);
    EXPECT_FALSE(gravaLigado);
    EXPECT_TRUE(desfazLigado);
    // No "Dados alterados" question was asked.
    for (const QString &t : Textos())
        EXPECT_FALSE(t.contains("Dados alterados"));
    // Showing the movement must not leave it in edit state.
    EXPECT_EQ(browse->MainTable->State(), db::dsBrowse);
}

TEST_F(MovimentosTest, UndoLiquidationStoresTheOpenMovement)
{
    AbreDoContrato(1, 1);
    bool desfazDepois = true;
    script->OnModal([&](ui::TForm &f) {
        auto *d = static_cast<TF_MovimentoContratoCambioDetalhe *>(&f);
        // Queued inside the modal handler because the question comes up on top of the open detail.
        script->Answer(ui::mrYes);
        d->B_DesfazLiquidacao->Click();
        desfazDepois = d->B_DesfazLiquidacao->Enabled();
        f.Close();
    });
    browse->B_Altera->Click();
    EXPECT_FALSE(desfazDepois);
    // The save button was not pressed: the undo writes to the table on its own.
    EXPECT_TRUE(Valor("SELECT DATA_LIQUIDACAO FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = 1").isNull());
}

TEST_F(MovimentosTest, UndoThatTheRulesRefuseIsReported)
{
    // The invoice's order changed currency and the movement has no quotation:
    // the rules refuse the save of the undo.
    Executa("UPDATE TOLVA_VEN.ORDEM_VENDA SET CODIGO_MOEDA = 3 WHERE ID_ORDEM_VENDA = 1");
    // Both changes are needed: a currency differing from the contract's makes a quotation
    // necessary, and the NULL takes it away.
    Executa("UPDATE TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO SET TAXA_CONVERSAO_INVOICE = NULL WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = 1");
    AbreDoContrato(1, 1);
    bool dataLimpa = false;
    script->OnModal([&](ui::TForm &f) {
        auto *d = static_cast<TF_MovimentoContratoCambioDetalhe *>(&f);
        script->Answer(ui::mrYes);
        d->DesfazLiquidacao();
        // The record on screen loses its date even though the save is refused; the last check
        // shows that the table still has it.
        dataLimpa = browse->MainTable->FieldByName("DATA_LIQUIDACAO").IsNull();
        f.Close();
    });
    browse->B_Altera->Click();
    EXPECT_TRUE(dataLimpa);
    // The refusal is shown once, by the rule that refused; the silent abort
    // that follows it reaches no dialog.
    const QStringList textos = Textos();
    EXPECT_EQ(textos.filter("Falha ao Desfazer").size(), 0) << textos.join(" | ").toStdString();
    EXPECT_EQ(textos.filter("Operation aborted").size(), 0) << textos.join(" | ").toStdString();
    // value() returns an empty string for an empty list, so a missing dialog fails the comparison
    // and does not crash.
    EXPECT_EQ(textos.value(textos.size() - 1), "A invoice escolhida está em € e o Contrato de Cambio em US$ . Por favor, informe a "
                                               "Cotação para o Saldo Financeiro da Invoice!")
        << textos.join(" | ").toStdString();
    EXPECT_FALSE(Valor("SELECT DATA_LIQUIDACAO FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = 1").isNull());
}

} // namespace

namespace {

TEST_F(MovimentosTest, OwnScreenListsTheSessionCompanysLastThirtyDays)
{
    browse->Show();
    EXPECT_EQ(browse->EmpresaSelecionada(), 1);
    // The period is a difference of 30 days between the two editors, set by the form when it is
    // shown.
    EXPECT_EQ(browse->cxDateEdit2->Date() - browse->cxDateEdit1->Date(), 30);
    // Movements 1 to 4 are the company's, all within the month.
    EXPECT_EQ(browse->MainTable->RecordCount(), 4);
    EXPECT_EQ(browse->MainTable->FieldByName("NUMERO_CONTRATO").AsString(), "Pronto - 260010001");
    EXPECT_TRUE(ui::RenderToPng(browse, DirPng() + "F_MovimentoContratoCambio.png", 760, 400));
    browse->Hide();
}

TEST_F(MovimentosTest, InvoiceRegistrationModeSwapsTheKeyRows)
{
    TF_MovimentoContratoCambioDetalhe *d = browse->Detalhe();
    // The positions are read before the swap. The local contrato is a row position and hides the
    // fixture's contract query of the same name.
    const int contrato = d->DBEdit1->y(), invoice = d->DBEdit2->y();
    browse->InverterCamposInvoiceContratoCambio();
    EXPECT_EQ(d->DBEdit1->y(), invoice);
    EXPECT_EQ(d->DBEdit2->y(), contrato);
    // In this mode the invoice is the given side, so its editor and lookup button are locked.
    EXPECT_TRUE(d->DBEdit2->ReadOnly());
    EXPECT_FALSE(d->SpeedButton2->Enabled());
}

} // namespace
