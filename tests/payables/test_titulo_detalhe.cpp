/*
 * Drives the payable-title detail form against a database and checks what it saves, refuses,
 * recalculates and shows. A test usually opens one title by its key with Abre, sets
 * AtivaOuDesativa, and shows the form through Mostra, whose callback acts while the modal call is
 * running. Results are then read back from the database with Valor and from the dialog texts
 * collected in script. That script is shared by all the steps of a test, so Take clears the
 * earlier texts before a check that a message did not appear. Session rights, parameters and
 * direct updates are set before the opening or action they should influence.
 */
#include "TitulosFixture.h"
#include "DigitaTitulo.h"

#include "contracts/ITituloPagarContrato.h"
#include "frame/common/U_TOLVA.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Render.h"
#include "support/Teclado.h"

#include <QCoreApplication>
#include <QTest>

namespace titulopagar {
// Declared here because ContratoAbreAsTelasPelaInterface has to register the screens before it
// asks CriaTituloPagarContrato for them.
void RegistraTelasContrato();
}

using namespace titulostest;

namespace {

// Runs `acao` on the detail while it is shown modally, then closes it.
void Mostra(TF_Titulo_Pagar_Detalhe &d, ui::ScriptedInteraction &script, std::function<void(TF_Titulo_Pagar_Detalhe &)> acao)
{
    // The callback has to be registered before ShowModal, which returns only once the form is
    // closed. `acao` is copied into it, while `d` is held by reference and must outlive the modal
    // call. An EAbort out of `acao` is swallowed here and skips the rest of the action, so a test
    // that needs the state after a refusal catches it itself.
    script.OnModal([&d, acao](ui::TForm &) {
        try {
            acao(d);
        } catch (const rtl::EAbort &) {
        }
        // The action may have closed the form already. This close lies outside the try, so an
        // action that provokes a refusal must first undo its cause (cancel the edit, drop the
        // cached change, remove the hook), or the exception leaves the callback.
        if (d.Visible())
            d.Close();
    });
    d.ShowModal();
}

bool Habilitado(QWidget *w) { return ui::AsControl(w)->Enabled(); }

} // namespace

TEST_F(TitulosTest, GravarSalvaOTituloEFechaANovaPerguntaNaoDescarta)
{
    db::TQuery &t = Abre(8);
    Detalhe().AtivaOuDesativa = true;
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        d.MainTable->Edit();
        d.MainTable->FieldByName(QStringLiteral("VALOR")).SetAsFloat(8100);
        d.B_GravaClick(nullptr);
    });
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT VALOR FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toDouble(), 8100);
    // Posting alone would leave the row in the cache; no pending updates means the save also
    // applied it.
    EXPECT_FALSE(t.UpdatesPending());

    // Closing after a change asks; No leaves the database as it was.
    script->Take();
    Mostra(Detalhe(), *script, [this](TF_Titulo_Pagar_Detalhe &d) {
        d.MainTable->Edit();
        d.MainTable->FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(QStringLiteral("OUTRO"));
        // Queued before Close, because the question is asked and answered inside that call.
        script->Answer(ui::mrNo);
        d.Close();
    });
    EXPECT_TRUE(script->Texts().contains(QStringLiteral("Dados alterados. Deseja gravar o registro?")));
    EXPECT_EQ(Valor(QStringLiteral("SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toString(), "EMB-3090");
    // Closing without a change asks nothing.
    script->Take();
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) { d.Close(); });
    EXPECT_FALSE(script->Texts().contains(QStringLiteral("Dados alterados. Deseja gravar o registro?")));
}

TEST_F(TitulosTest, GravarSemDireitoOuSemNumeroRecusa)
{
    Abre(8);
    Detalhe().AtivaOuDesativa = true;
    // The 1 in the second place takes the update right away; three zeros give it back.
    hostdb::SetSessionRights(*conn, 0, 1, 0);
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        d.MainTable->Edit();
        d.MainTable->FieldByName(QStringLiteral("VALOR")).SetAsFloat(1);
        EXPECT_THROW(d.B_GravaClick(nullptr), rtl::EAbort);
        // The refused value would no longer match the allocation at the close.
        d.MainTable->Cancel();
    });
    EXPECT_TRUE(script->Texts().contains(QStringLiteral("Usuário sem permissão para alterar registros.")));
    // 7500 is the value title 8 had before, so the refused 1 never reached the table.
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT VALOR FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toDouble(), 7500);
    // With the right restored, the next refusal can only come from the empty number.
    hostdb::SetSessionRights(*conn, 0, 0, 0);
    script->Take();
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        d.MainTable->Edit();
        d.MainTable->FieldByName(QStringLiteral("NUMERO_TITULO")).Clear();
        EXPECT_THROW(d.B_GravaClick(nullptr), rtl::EAbort);
        // The refusal leaves the row in edit, so the clerk can still fill in the number.
        EXPECT_EQ(d.MainTable->State(), db::dsEdit);
        d.MainTable->Cancel();
    });
    EXPECT_TRUE(script->Texts().contains(QStringLiteral("Numero do Titulo Precisa Ser Preenchido !")));
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join("|").toStdString();
}

TEST_F(TitulosTest, ChaveSemLinhaNaoAbreDetalheVazio)
{
    Abre(12345);
    bool mostrou = false;
    script->OnModal([&mostrou](ui::TForm &f) {
        mostrou = true;
        f.Close();
    });
    Detalhe().ShowModal();
    EXPECT_TRUE(script->Texts().contains(QStringLiteral("Título inexistente ou título já foi baixado !")));
    // Browse state on an empty dataset shows that no blank title was started in place of the
    // missing one.
    EXPECT_EQ(Detalhe().MainTable->State(), db::dsBrowse);
    EXPECT_TRUE(Detalhe().MainTable->IsEmpty());
}

// Return mode fills the refund from the browse's fields when the title is shown.
TEST_F(TitulosTest, ModoDevolucaoPreencheOReembolsoNaExibicao)
{
    db::TQuery &t = Abre(8);
    // The browse's fields are set before the detail is shown, because the fill reads them at that
    // moment.
    browse->utiliza_devolucao = 1;
    browse->v_EmpresaDevolucao = 1;
    // Takes a supplier that exists, so the name the form fills in can be compared with the
    // supplier table.
    const double fornecedor = Valor(QStringLiteral("SELECT MIN(CODIGO_FORNECEDOR) FROM TOLVA_MAT.FORNECEDOR")).toDouble();
    browse->v_ClienteDevolucao = fornecedor;
    browse->v_ValorDevolucao = 321.45;
    const QString razao = Valor(QStringLiteral("SELECT RAZAO_SOCIAL FROM TOLVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :C"),
                                {{QStringLiteral("C"), fornecedor}})
                              .toString();
    // The title is already in edit when the form appears, and the filled fields are checked inside
    // the callback, before the close can drop them.
    t.Edit();
    Mostra(Detalhe(), *script, [&](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_EQ(t.FieldValues(QStringLiteral("CODIGO_EMPRESA")).toDouble(), 1);
        EXPECT_EQ(t.FieldValues(QStringLiteral("CODIGO_FORNECEDOR")).toDouble(), fornecedor);
        EXPECT_EQ(t.FieldValues(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).toString(), razao);
        EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("VALOR")).toDouble(), 321.45);
        EXPECT_FALSE(d.B_Novo->Enabled());
        EXPECT_FALSE(d.Novo1->Enabled);
    });
    if (t.State() != db::dsBrowse)
        t.Cancel();
    // Back to 0, so that a later opening from this browse does not fill a refund.
    browse->utiliza_devolucao = 0;
}

TEST_F(TitulosTest, EstadosDosControlesPorSituacaoEOrigem)
{
    // Approved title with payment approval on: the number stays, the value and supplier lock.
    Config(QStringLiteral("APROVACAO_PAGAMENTO"), 1);
    Abre(6);
    Detalhe().AtivaOuDesativa = true;
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_TRUE(Habilitado(d.DBEdit1));
        EXPECT_FALSE(Habilitado(d.DBEdit7));
        EXPECT_FALSE(Habilitado(d.DBEdit2));
        EXPECT_FALSE(Habilitado(d.DBDateEdit3));
        // A title with payments keeps its currency.
        EXPECT_FALSE(Habilitado(d.DBEdit4));
        EXPECT_FALSE(Habilitado(d.b_indice));
    });
    // Title 6 used an advance; title 7 has a cancelled electronic payment.
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_TRUE(d.tabTitulosAdiantamento->TabVisible());
        EXPECT_FALSE(d.TabSheet7->TabVisible());
        EXPECT_FALSE(d.tbs_Conversao->TabVisible());
    });
    Abre(7);
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_TRUE(d.TabSheet7->TabVisible());
        EXPECT_FALSE(d.tabTitulosAdiantamento->TabVisible());
    });
    // Pending title: value and supplier open again.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'N' WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    Abre(8);
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_TRUE(Habilitado(d.DBEdit7));
        EXPECT_TRUE(Habilitado(d.DBEdit2));
        EXPECT_TRUE(Habilitado(d.DBEdit4));
    });
    // A contract title shows no New.
    Abre(1);
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_FALSE(d.B_Novo->Visible());
        EXPECT_FALSE(d.Novo1->Visible);
    });
    // Payroll: read-only but the electronic-payment note.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET ORIGEM = 'L' WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    Abre(8);
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        // The casts give the braced list a single element type; controls of different classes
        // would not deduce one.
        for (QWidget *w : {static_cast<QWidget *>(d.DBEdit1), static_cast<QWidget *>(d.DBEdit7),
                           static_cast<QWidget *>(d.edmObservacao), static_cast<QWidget *>(d.RG_Origem)})
            EXPECT_FALSE(Habilitado(w)) << w->objectName().toStdString();
        EXPECT_TRUE(Habilitado(d.edmObservacaoPagFor));
    });
    // Without the change right (AtivaOuDesativa false, ALTERA_TITULO_PAGAR 0) amounts lock.
    Detalhe().AtivaOuDesativa = false;
    // Payment approval goes off again, so the locks checked below come from the missing change
    // right and not from the approval.
    Config(QStringLiteral("APROVACAO_PAGAMENTO"), 0);
    Abre(5);
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_FALSE(Habilitado(d.DBEdit8));
        EXPECT_FALSE(Habilitado(d.dbEdtTaxaBoleto));
        EXPECT_FALSE(d.Novo1->Enabled);
    });
}

TEST_F(TitulosTest, RecarregarOTituloNaoExecutaNada)
{
    db::TQuery &t = Abre(8);
    // Written after the title was opened: the dataset still holds the old rebate, and only a fresh
    // read can return 12.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET ABATIMENTO = 12 WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    const QVariant antes = Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA.CLAUSULA_IN"));
    // The reload starts from edit state, so the browse state checked below proves that it ended
    // the edit itself.
    t.Edit();
    Detalhe().RecarregaTitulo();
    EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("ABATIMENTO")).toDouble(), 12);
    EXPECT_EQ(t.State(), db::dsBrowse);
    EXPECT_FALSE(t.UpdatesPending());
    // The same row count before and after shows that the reload left no new rows in this table.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA.CLAUSULA_IN")), antes);
    EXPECT_FALSE(Habilitado(Detalhe().DBEdit7));
}

TEST_F(TitulosTest, ValorLiquidoDeHojeComRelogioInjetado)
{
    // 14 December 2026 is a Monday. Dates are day numbers, so subtracting 2 and 1 gives the
    // Saturday and Sunday before it.
    const double seg = rtl::EncodeDate(2026, 12, 14), sab = seg - 2, dom = seg - 1;
    // Every case has a value of 1000, a fine of 20 and daily interest of 1. A title due on
    // Saturday is still 1000 on Monday, but on Tuesday it is 1000 + 20 + 3, as the interest counts
    // three days from Saturday and not one from Monday. The daily discount counts the days left: 2
    // a day, 3 days early, takes off 6. With a rebate, a valid discount of 20 replaces it (995 -
    // 20 = 975) and an expired one gives way to it (995 - 6 = 989); without a rebate both apply
    // (1000 - 20 - 6 = 974).
    struct Caso {
        const char *nome;
        double hoje;
        QVariant vencimentoOriginal;
        double abatimento, desconto;
        QVariant dataDesconto;
        const char *tipo;
        double descontoDiario, taxa;
        double esperado;
    } casos[] = {
        {"segunda, vencido no sabado", seg, sab, 0, 0, {}, "$", 0, 0, 1000},
        {"terca, vencido no sabado", seg + 1, sab, 0, 0, {}, "$", 0, 0, 1000 + 20 + 3},
        {"quarta, vencido no domingo", seg + 2, dom, 0, 0, {}, "$", 0, 0, 1000 + 20 + 3},
        {"domingo, vencido no sabado", dom, sab, 0, 0, {}, "$", 0, 0, 1000},
        {"vence hoje", seg + 1, seg + 1, 0, 0, {}, "$", 0, 0, 1000},
        {"sem vencimento original", seg, {}, 0, 0, {}, "$", 2, 0, 1000},
        {"desconto de 10% ate hoje", seg, seg + 10, 0, 10, seg, "%", 0, 0, 900},
        {"abatimento, desconto valido", seg, seg + 3, 5, 20, seg, "$", 2, 0, 995 - 20},
        {"abatimento, desconto vencido", seg, seg + 3, 5, 20, seg - 1, "$", 2, 0, 995 - 6},
        {"sem abatimento, os dois", seg, seg + 3, 0, 20, seg, "$", 2, 0, 1000 - 20 - 6},
        {"taxa de boleto no fim", seg, seg + 3, 0, 0, {}, "$", 0, 3, 1003},
    };
    // No title has this key, so the dataset opens empty and each case builds its own row, which is
    // cancelled and never saved.
    db::TQuery &t = Abre(-1);
    for (const Caso &c : casos) {
        // The added 0.4 sets the clock to 09:36. The expected amounts are whole days, so a
        // calculation that let the time of day into its day count would miss them.
        rtl::ClockOverride relogioCaso(c.hoje + 0.4);
        t.Insert();
        t.FieldByName(QStringLiteral("VALOR")).SetAsFloat(1000);
        t.FieldByName(QStringLiteral("MULTA")).SetAsFloat(20);
        t.FieldByName(QStringLiteral("MORA_DIARIA")).SetAsFloat(1);
        // An empty QVariant leaves the due date null, which is the case without an original due
        // date: nothing is added or taken off, although a daily discount is set.
        t.FieldByName(QStringLiteral("DATA_VENCIMENTO_ORIGINAL")).SetValue(c.vencimentoOriginal);
        t.FieldByName(QStringLiteral("ABATIMENTO")).SetAsFloat(c.abatimento);
        t.FieldByName(QStringLiteral("DESCONTO")).SetAsFloat(c.desconto);
        t.FieldByName(QStringLiteral("DATA_DESCONTO")).SetValue(c.dataDesconto);
        // The type decides how the discount is read: 10 with "%" takes 100 off 1000, while 20 with
        // "$" takes off 20.
        t.FieldByName(QStringLiteral("DESC_TIPO_DESCONTO")).SetAsString(QString::fromLatin1(c.tipo));
        t.FieldByName(QStringLiteral("DESCONTO_DIARIO")).SetAsFloat(c.descontoDiario);
        t.FieldByName(QStringLiteral("TAXA_BOLETO")).SetAsFloat(c.taxa);
        EXPECT_DOUBLE_EQ(Detalhe().CalculaValorAtualizadoHoje(), c.esperado) << c.nome;
        // Once the settlement date is filled, the same row owes 0, whatever its amounts are.
        t.FieldByName(QStringLiteral("DATA_BAIXA")).SetAsFloat(c.hoje);
        EXPECT_DOUBLE_EQ(Detalhe().CalculaValorAtualizadoHoje(), 0.0) << c.nome;
        t.Cancel();
    }
}

TEST_F(TitulosTest, SaidasDosValoresSoEscrevemEmEdicao)
{
    db::TQuery &t = Abre(6);
    const double liquido = t.FieldValues(QStringLiteral("VALOR_LIQUIDO")).toDouble();
    // The exit handlers also run when a clerk merely tabs through a title; in browse state they
    // must neither start an edit nor change the net value.
    Detalhe().dbMultaPercExit(nullptr);
    Detalhe().dbEdtTaxaBoletoExit(nullptr);
    EXPECT_EQ(t.State(), db::dsBrowse);
    EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("VALOR_LIQUIDO")).toDouble(), liquido);
    t.Edit();
    // Fixed interest over daily interest clears the daily interest.
    t.FieldByName(QStringLiteral("VALOR_JUROS")).SetAsFloat(7);
    Detalhe().DBEdit12Exit(nullptr);
    EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("MORA_DIARIA")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("JUROS_MORA")).toDouble(), 0);
    // A fee back to 0 refreshes the net value too.
    t.FieldByName(QStringLiteral("TAXA_BOLETO")).SetAsFloat(4);
    Detalhe().dbEdtTaxaBoletoExit(nullptr);
    // The net value including the fee of 4 is the reference, so the last check does not depend on
    // what the interest change above did to the total.
    const double comTaxa = t.FieldValues(QStringLiteral("VALOR_LIQUIDO")).toDouble();
    t.FieldByName(QStringLiteral("TAXA_BOLETO")).SetAsFloat(0);
    Detalhe().dbEdtTaxaBoletoExit(nullptr);
    EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("VALOR_LIQUIDO")).toDouble(), comTaxa - 4);
    t.Cancel();
}

TEST_F(TitulosTest, ContratoAbreAsTelasPelaInterface)
{
    // Has to come before CriaTituloPagarContrato, which needs the registered screens.
    titulopagar::RegistraTelasContrato();
    auto telas = contratos::CriaTituloPagarContrato(nullptr);
    db::TQuery &t = telas->Q_TituloPagar();
    telas->AbreEmpresas();
    EXPECT_FALSE(telas->Q_Empresa().IsEmpty());
    // The query is opened here without the fixture's Abre, so the test binds the parameters
    // itself, before Open.
    t.ParamByName(QStringLiteral("chave")).SetAsFloat(3);
    t.ParamByName(QStringLiteral("empresa")).SetAsFloat(0);
    t.ParamByName(QStringLiteral("Usuario")).SetAsString(QStringLiteral("TOLVA"));
    for (const char *p : {"aberto", "liquidado", "vencido"})
        t.ParamByName(QString::fromLatin1(p)).SetAsString(QStringLiteral("S"));
    t.Open();
    ASSERT_EQ(t.RecordCount(), 1);
    telas->SetAtivaOuDesativa(true);
    // The setter is called on the interface and read on the global form, which shows that both
    // reach the same detail.
    EXPECT_TRUE(F_Titulo_Pagar_Detalhe->AtivaOuDesativa);
    EXPECT_EQ(telas->F_Titulo_Pagar_Detalhe().objectName(), "F_Titulo_Pagar_Detalhe");
    // Releasing the contract destroys both forms and clears their global pointers, so nothing can
    // go on using a form that is gone.
    telas.reset();
    EXPECT_EQ(F_Titulo_Pagar, nullptr);
    EXPECT_EQ(F_Titulo_Pagar_Detalhe, nullptr);
}

TEST_F(TitulosTest, DetalheDesenhado)
{
    Abre(5);
    Detalhe().AtivaOuDesativa = true;
    Mostra(Detalhe(), *script, [](TF_Titulo_Pagar_Detalhe &d) {
        // Only the success of the rendering is checked; no picture is compared with a reference.
        // The form is drawn inside the modal call, while it is shown.
        EXPECT_TRUE(ui::RenderToPng(&d, DirPng() + QStringLiteral("titulo_pagar_detalhe.png")));
        d.PageControl1->SetActivePage(d.TabSheet4);
        EXPECT_TRUE(ui::RenderToPng(&d, DirPng() + QStringLiteral("titulo_pagar_detalhe_modalidade.png")));
    });
}

TEST_F(TitulosTest, PrazoMinimoRecusaOFechamentoSoComAlteracaoEmCache)
{
    Executa(QStringLiteral("UPDATE TOLVA_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 5 WHERE CODIGO_EMPRESA = 1"));
    // Three days between issue and due date is less than the minimum of 5 set above, so the title
    // breaks the rule from the start. Whether the close complains depends only on a change being
    // cached.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET DATA_VENCIMENTO = DATA_EMISSAO + 3 WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    // The allocation, checked first at the close, is complete, and its
    // commitment has no minimum of its own: the company's 5 days decide.
    Abre(8);
    Detalhe().AtivaOuDesativa = true;
    // Without the update right no save prompt runs: the change stays cached and the close is refused.
    hostdb::SetSessionRights(*conn, 0, 1, 0);
    bool ficou = false;
    Mostra(Detalhe(), *script, [&ficou](TF_Titulo_Pagar_Detalhe &d) {
        d.MainTable->Edit();
        d.MainTable->FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(QStringLiteral("X"));
        // Post moves the change from the edit into the cache, which is the state the deadline
        // check looks for.
        d.MainTable->Post();
        // The refusal is caught here and not left to Mostra, because the lines below must still
        // run.
        try {
            d.Close();
        } catch (const rtl::EAbort &) {
        }
        // Read before CancelUpdates empties the cache. Dropping the change afterwards lets the
        // final close in Mostra go through.
        ficou = d.MainTable->UpdatesPending();
        d.MainTable->CancelUpdates();
    });
    EXPECT_TRUE(ficou);
    EXPECT_TRUE(script->Texts().contains(QStringLiteral("O prazo de vencimento deve ser maior que 5 dias!")));
    // Saved through the prompt it closes.
    hostdb::SetSessionRights(*conn, 0, 0, 0);
    script->Take();
    Mostra(Detalhe(), *script, [this](TF_Titulo_Pagar_Detalhe &d) {
        d.MainTable->Edit();
        d.MainTable->FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(QStringLiteral("X"));
        // Yes saves the change during the close, so nothing is cached when the deadline is
        // checked. The title closes although it still has only 3 days.
        script->Answer(ui::mrYes);
        d.Close();
    });
    EXPECT_FALSE(script->Texts().contains(QStringLiteral("O prazo de vencimento deve ser maior que 5 dias!")));
    EXPECT_EQ(Valor(QStringLiteral("SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toString(), "X");
}

namespace {
// Stands in for the payment-modality form: records the calls.
struct TModalidadeFalsa : titulopagar::ITituloPagarModalidade {
    // Not owned: it points to a list in the test, which must outlive each fake made by the
    // factory.
    QStringList *chamadas;
    explicit TModalidadeFalsa(QStringList *c) : chamadas(c) {}
    void NovoRegistro(db::TQuery &) override { *chamadas << QStringLiteral("Novo"); }
    void AlteraRegistro(db::TQuery &) override { *chamadas << QStringLiteral("Altera"); }
    void ExcluiRegistro(db::TQuery &) override { *chamadas << QStringLiteral("Exclui"); }
    ui::TModalResult ShowModal() override { return ui::mrOk; }
    void SetaValorCampoBoleto(bool) override {}
    QString leiaute_pagfor() const override { return {}; }
    void FocaValor() override {}
    void FocaFormaLancamento() override {}
};
} // namespace

TEST_F(TitulosTest, InstrucoesDePagamentoPelaModalidade)
{
    QStringList chamadas;
    // Each request for the modality form gets a new fake, and all of them write to the same list,
    // so the order of calls is kept across instances.
    titulopagar::RegistraModalidade([&chamadas](QWidget *) { return std::make_unique<TModalidadeFalsa>(&chamadas); });
    // The portfolio value is current, so reopening the rows saves nothing more.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET VALOR_CARTEIRA = 7500 WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    db::TQuery &t = Abre(8);
    int gravacoes = 0;
    // Counts the saves, so the test can tell that the second click saved exactly once.
    Detalhe().AposGravar = [&gravacoes] { ++gravacoes; };
    // In browse state the first click only puts the title into edit.
    Detalhe().SpeedButton1Click(nullptr);
    EXPECT_TRUE(chamadas.isEmpty());
    EXPECT_EQ(t.State(), db::dsEdit);
    // Gives the title a change to save; its arrival in the database shows that the save went
    // before the instruction.
    t.FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(QStringLiteral("EMB-3090-B"));
    // The second saves the title first, then adds the instruction.
    Detalhe().SpeedButton1Click(nullptr);
    EXPECT_EQ(chamadas, QStringList{QStringLiteral("Novo")});
    EXPECT_EQ(gravacoes, 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toString(), "EMB-3090-B");
    Detalhe().SpeedButton2Click(nullptr);
    EXPECT_EQ(chamadas.last(), QStringLiteral("Altera"));
    // Without the update right nothing reaches the form.
    hostdb::SetSessionRights(*conn, 0, 1, 0);
    Detalhe().SpeedButton2Click(nullptr);
    // Still the two earlier calls, "Novo" and "Altera": the refused click added none.
    EXPECT_EQ(chamadas.size(), 2);
    EXPECT_TRUE(script->Texts().contains(QStringLiteral("Usuário sem permissão para alterar registros.")));
    t.Cancel();
    // The factory holds a reference to the local list, so it has to be removed before the test
    // returns, or a later request would write to a dead object.
    titulopagar::RegistraModalidade(nullptr);
}

TEST_F(TitulosTest, RateioRecusadoMantemODetalheAberto)
{
    Abre(8);
    Detalhe().AtivaOuDesativa = true;
    int verificacoes = 0;
    // Replaces the allocation check with one that counts its calls and refuses by raising EAbort.
    Detalhe().Verifica_Rateio = [&verificacoes] {
        ++verificacoes;
        rtl::Abort();
    };
    // Starts with a value the test does not expect, so a callback that never ran fails the check
    // at the end.
    db::TDataSetState depois = db::dsInactive;
    Mostra(Detalhe(), *script, [&depois](TF_Titulo_Pagar_Detalhe &d) {
        d.MainTable->Edit();
        try {
            d.Close();
        } catch (const rtl::EAbort &) {
        }
        depois = d.MainTable->State();
        // The hook is removed so that the final close in Mostra is not refused as well. That close
        // therefore does not count, and exactly one check is expected.
        d.Verifica_Rateio = nullptr;
    });
    EXPECT_EQ(verificacoes, 1);
    // The close stopped before it cancels the edit.
    EXPECT_EQ(depois, db::dsEdit);
}

// A national title whose exchange closing rate was never given: opening it
// for a change and closing it changes nothing, the rate stays empty.
TEST_F(TitulosTest, FechamentoVazioNaoViraZeroNemMarcaOTituloAlterado)
{
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET VALOR_FECHAMENTO_CAMBIO = NULL WHERE SEQUENCIAL_TITULO_PAGAR = 5"));
    db::TQuery &t = Abre(5);
    Detalhe().AtivaOuDesativa = true;
    // Both flags start with the wrong result, so the test fails if the form was never shown.
    bool editando = false, alterado = true;
    // Mostra does not fit here, because AlteraRegistro shows the form itself; the callback is only
    // registered and then waits for that call.
    script->OnModal([&](ui::TForm &) {
        TF_Titulo_Pagar_Detalhe &d = Detalhe();
        editando = d.MainTable->State() == db::dsEdit;
        alterado = U_TOLVA::RegistroAlterado(d.MainTable);
        d.B_Sair->Click();
    });
    // Were the close to ask, the answer would save.
    script->Answer(ui::mrYes);
    Detalhe().AlteraRegistro(t);
    EXPECT_TRUE(editando);
    EXPECT_FALSE(alterado);
    EXPECT_FALSE(script->Texts().contains(QStringLiteral("Dados alterados. Deseja gravar o registro?")));
    // The queued Yes is still there, so no question used it up. Had the form asked, the answer
    // would have saved the title.
    EXPECT_EQ(script->Pending(), 1);
    // Null and 0 are different here: a close that wrote 0 would turn a rate nobody gave into a
    // real one.
    EXPECT_TRUE(Valor(QStringLiteral("SELECT VALOR_FECHAMENTO_CAMBIO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 5")).isNull());
}

TEST_F(TitulosTest, GravarDeUmaCopiaDesatualizadaNaoDesfazOQueOutroUsuarioGravou)
{
    // Two clerks on one title: while this one has it open, another session
    // saves a new value; this clerk's save must not write the old one back,
    // whether the title's statement stores the column as typed or otherwise
    // (an empty bank number as ".", a date by the day).
    const struct {
        // `valor` goes into the statement as it stands, with quotes where the column holds text,
        // and `lido` is the text expected back. The day number 45400, counted from 30 December
        // 1899, is 18/04/2024.
        const char *coluna, *valor, *lido;
    } casos[] = {
        {"VALOR", "8200", "8200"},
        {"NUMERO_TITULO_BANCO", "'BANCO-77'", "BANCO-77"},
        {"MULTA", "7", "7"},
        {"DATA_EMISSAO", "45400", "18/04/2024"},
    };
    // A second connection to the same database plays the other clerk, so its writes bypass the
    // dataset the form has open.
    auto outro = db::Connection::Open(conn->Location(), QStringLiteral("TOLVA"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.coluna);
        const QString coluna = QString::fromLatin1(c.coluna);
        script->Take();
        Abre(8);
        Detalhe().AtivaOuDesativa = true;
        Mostra(Detalhe(), *script, [&](TF_Titulo_Pagar_Detalhe &d) {
            // Runs after the detail has read title 8, which makes the form's copy stale. The
            // quotes turn the dotted table name into one identifier for the engine.
            outro->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.TITULO_PAGAR\" SET %1 = %2 WHERE SEQUENCIAL_TITULO_PAGAR = 8")
                               .arg(coluna, QString::fromLatin1(c.valor)));
            // This clerk changes only the number, so in no case do both write the same column; the
            // save must still be refused.
            AcrescentaAoNumeroEGrava(d, QStringLiteral("-A"));
            // The refused change stays in the cache and would stand in the way of the close, so it
            // is dropped next.
            EXPECT_TRUE(d.MainTable->UpdatesPending());
            d.MainTable->CancelUpdates();
        });
        EXPECT_TRUE(script->Texts().contains(
            QStringLiteral("O registro foi alterado por outro usuário. Feche e abra o registro novamente.")))
            << script->Texts().join(QLatin1Char('\n')).toStdString();
        // A date as the clerk reads it, whichever way the engine holds it.
        const QString lido = coluna.startsWith(QLatin1String("DATA_")) ? QStringLiteral("TO_CHAR(%1, 'DD/MM/YYYY')").arg(coluna) : coluna;
        EXPECT_EQ(Valor(QStringLiteral("SELECT %1 FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8").arg(lido)).toString(),
                  QString::fromLatin1(c.lido));
        // The number is unchanged too: the save was refused as a whole and not merged with the
        // other session's value.
        EXPECT_EQ(Valor(QStringLiteral("SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toString(), "EMB-3090");
    }
}

namespace {
// The texts of one column of a grid, as the clerk reads them.
QStringList Coluna(ui::TDBGrid *grade, const QString &campo)
{
    QStringList textos;
    ui::TGridData *dados = grade->Data();
    // Without grid data, or with a negative index, the loop does not run and the list is empty. A
    // caller that compares two lists should therefore also check for a text it expects.
    const int indice = dados ? dados->FieldIndex(campo) : -1;
    for (int linha = 0; indice >= 0 && linha < dados->RowCount(); ++linha)
        textos << dados->Text(linha, indice);
    return textos;
}
} // namespace

TEST_F(TitulosTest, ListasDoDetalheMostramOQueOutroUsuarioGravouEntreDuasAberturas)
{
    // The detail's lists travel to the database together as it opens; what
    // another clerk saves between two opens shows in the second, never the
    // answers the first open read.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, "
                           "NOME_ARQUIVO) VALUES (71, 8, 'BOLETO', 'boleto.pdf')"));
    auto outro = db::Connection::Open(conn->Location(), QStringLiteral("TOLVA"));
    Abre(8);
    struct Visto {
        QStringList anexos, aprovacoes;
    };
    // Opens the title through the browse's change button, as a clerk would, and copies the grid
    // texts while the form is shown. An edit that this opening started is cancelled first, so the
    // close has nothing to ask.
    auto abrePelaConsulta = [this] {
        Visto visto;
        script->OnModal([this, &visto](ui::TForm &) {
            TF_Titulo_Pagar_Detalhe &d = Detalhe();
            visto.anexos = Coluna(d.Anexos->cxGridAnexos, QStringLiteral("DESCRICAO"));
            visto.aprovacoes = Coluna(d.DBGridAprovacao, QStringLiteral("TIPO"));
            if (d.MainTable->State() != db::dsBrowse)
                d.MainTable->Cancel();
            d.Close();
        });
        browse->B_Altera->Click();
        // Back in the event loop: the clerk's action ended.
        QCoreApplication::sendPostedEvents();
        return visto;
    };
    // Reads the expected texts with a query of its own, so the grid is compared with what the
    // database holds at that moment.
    auto doBanco = [this](const QString &sql) {
        QStringList textos;
        db::TQuery q(QStringLiteral("Data_Base"));
        q.SQL().SetText(sql);
        for (q.Open(); !q.Eof(); q.Next())
            textos << q.Fields(0).AsString();
        return textos;
    };
    const QString anexos = QStringLiteral("SELECT DESCRICAO FROM TOLVA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = 8"
                                          " ORDER BY ID_TITULO_PAGAR_ANEXOS");
    const Visto antes = abrePelaConsulta();
    EXPECT_EQ(antes.anexos, doBanco(anexos));
    // Two empty lists would also be equal; finding the inserted text proves that the grid really
    // showed rows.
    EXPECT_TRUE(antes.anexos.contains(QStringLiteral("BOLETO")));
    outro->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.TITULO_PAGAR_ANEXOS\" SET DESCRICAO = 'BOLETO CORRIGIDO'"
                                  " WHERE ID_TITULO_PAGAR_ANEXOS = 71"));
    // The new approval row is of type 'V', which the grid shows as "Visto".
    outro->Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.TITULO_PAGAR_APROVACAO\" (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR,"
                                  " TIPO, USUARIO, DATA) VALUES (91, 8, 'V', 'TOLVA', ?)"),
                   {hoje});
    const Visto depois = abrePelaConsulta();
    EXPECT_EQ(depois.anexos, doBanco(anexos));
    EXPECT_TRUE(depois.anexos.contains(QStringLiteral("BOLETO CORRIGIDO"))) << depois.anexos.join(QLatin1Char('|')).toStdString();
    // Compared with the first opening and not with a fixed number, so approvals the title already
    // had do not matter. The next check makes sure that the added row is the "Visto" one.
    EXPECT_EQ(depois.aprovacoes.size(), antes.aprovacoes.size() + 1);
    EXPECT_EQ(depois.aprovacoes.count(QStringLiteral("Visto")), antes.aprovacoes.count(QStringLiteral("Visto")) + 1);
}
