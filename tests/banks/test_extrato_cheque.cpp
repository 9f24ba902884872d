// Statement-reconciliation rules, cheque field dialogs and financial
// product links of the bank detail; the screens drawn.
#include "BancosFixture.h"

#include "banks/U_Banco_Detalhe_Extrato_Bancario.h"
#include "banks/U_Config_Boleto.h"
#include "banks/U_Copia_Config_Boleto.h"
#include "banks/U_Detalhe_Banco_Cheque.h"
#include "banks/U_TipoCodBar.h"

#include "frame/forms/U_PesquisaGlobal.h"
#include "frame/forms/U_PesquisaGlobal2.h"
#include "platform/ui/Application.h"

#include <QFileInfo>

using namespace bancostest;

namespace {

// Walks one new rule of bank 341 through its whole life: defaults on insert, the exit checks of
// the credit box (DBEdit2) and the debit box (DBEdit3), a refused save and an accepted one. The
// steps build on each other, because the row saved at the end holds whatever the last accepted
// cases left in it.
TEST_F(BancosTest, StatementRuleChecksItsDescriptionAndTheKindOfEachHistory)
{
    TF_Banco_Detalhe &d = Detalhe(341);
    TF_Banco_Detalhe_Extrato_Bancario &e = *F_Banco_Detalhe_Extrato_Bancario;
    db::TQuery &q = d.Q_HistConcBanco;
    // The dialog works on the table it is handed through MainTable, so this must be set before any
    // of its handlers run.
    e.MainTable = &q;
    // Insert alone has to bring the defaults: the box ticked, search form 0 and the bank code 341,
    // with nothing typed.
    q.Insert();
    // A new rule updates the statement and looks for the exact text.
    EXPECT_TRUE(e.DBCheckBox1->Checked());
    EXPECT_EQ(e.rdgFormaBuscaHist->ItemIndex(), 0);
    EXPECT_EQ(q.FieldByName("CODIGO_BANCO").AsInteger(), 341);

    // The order of the cases matters. Each box ends on an accepted value, 5 for credit and empty
    // for debit, and these are the "5|null" of the saved row. The last case also shows that
    // emptying the debit code clears the description "IOF SOBRE CAMBIO" left by the case before
    // it. For refused codes descricao is not compared.
    struct Caso {
        ui::TDBEdit *caixa;
        const char *codigo;
        const char *mensagem;  // empty: accepted
        const char *descricao;
    } casos[] = {
        {e.DBEdit2, "2", "Histórico Bancário não é do tipo 'Crédito'.", ""},
        {e.DBEdit2, "77", "Histórico Bancário Inexistente.", ""},
        {e.DBEdit2, "5", "", "TRANSFERENCIA RECEBIDA"},
        {e.DBEdit3, "1", "Histórico Bancário não é do tipo 'Débito'.", ""},
        {e.DBEdit3, "3", "", "IOF SOBRE CAMBIO"},
        {e.DBEdit3, "", "", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + " " + c.caixa->Name().toStdString());
        // What the box writes into the rule before its exit runs.
        q.FieldByName(c.caixa->DataField()).SetAsString(c.codigo);
        // Handler gives false when the exit refuses the code, so the result must agree with
        // whether a message is expected.
        const bool aceito = Handler([&] { c.caixa == e.DBEdit2 ? e.DBEdit2Exit(c.caixa) : e.DBEdit3Exit(c.caixa); });
        EXPECT_EQ(aceito, QString(c.mensagem).isEmpty());
        const QList<ui::ShownDialog> vistos = script->Take();
        // No dialog counts as an empty text, so one comparison covers both the refused and the
        // accepted codes.
        EXPECT_EQ(vistos.isEmpty() ? QString() : vistos[0].text, QString::fromUtf8(c.mensagem));
        if (aceito) {
            EXPECT_EQ(q.FieldByName(c.caixa == e.DBEdit2 ? "DESC_HIST_CRE" : "DESC_HIST_DEB").AsString(), c.descricao);
        }
    }
    // Without description the rule is refused; with it, saved without the debit history.
    EXPECT_FALSE(Handler([&] { e.Grava(); }));
    EXPECT_EQ(script->Take().value(0).text, "Campo descrição precisa ser preenchido.");
    // A field can be written only while its table is being edited, so Edit comes before the
    // description.
    q.Edit();
    q.FieldByName("HISTORICO_CORRESPONDENTE").SetAsString("PIX RECEBIDO");
    EXPECT_TRUE(Handler([&] { e.Grava(); }));
    // The final 1 and 0 are the ticked box and the exact-text search, still as the insert set
    // them.
    EXPECT_EQ(Linhas("SELECT CODIGO_BANCO, HISTORICO_CORRESPONDENTE, CODIGO_HISTORICO_BANCARIO, CODIGO_HISTORICO_BANCARIO_DEB, "
                     "ATUALIZA_EXTRATO, FORMA_BUSCA_HIST_BANCARIO FROM \"TOLVA_FIN.HISTORICO_CONCILIACAO_EXTRATO\" "
                     "WHERE CODIGO_BANCO = 341"),
              "341|PIX RECEBIDO|5|null|1|0");
}

// The debit lookup must leave out histories of the other kind: 5, which the credit box accepts in
// the test above, is not among the codes offered.
TEST_F(BancosTest, StatementRuleLookupOffersOnlyHistoriesOfItsKind)
{
    TF_Banco_Detalhe &d = Detalhe(1);
    TF_Banco_Detalhe_Extrato_Bancario &e = *F_Banco_Detalhe_Extrato_Bancario;
    e.MainTable = &d.Q_HistConcBanco;
    ASSERT_TRUE(d.Q_HistConcBanco.Locate("ID_HISTOR_CONCILIACAO_EXTRATO", 2));
    QStringList oferecidos;
    // The lookup is modal and blocks the click, so what happens inside it is registered
    // beforehand. The cast holds only because this button opens a TF_PesquisaGlobal; the product
    // lookup further down is a TF_PesquisaGlobal2.
    script->OnModal([&](ui::TForm &f) {
        auto &p = static_cast<TF_PesquisaGlobal &>(f);
        for (p.Query.First(); !p.Query.Eof(); p.Query.Next())
            oferecidos << p.Query.Fields(1).AsString();
        // The row current when the dialog closes with mrOk is the one taken over, here code 3.
        p.Query.Locate("Código", 3);
        p.SetModalResult(ui::mrOk);
    });
    EXPECT_TRUE(Handler([&] { e.b_bancoDebClick(nullptr); }));
    EXPECT_EQ(oferecidos, (QStringList{"2", "3", "4"}));
    EXPECT_EQ(d.Q_HistConcBanco.FieldByName("CODIGO_HISTORICO_BANCARIO_DEB").AsInteger(), 3);
    EXPECT_EQ(d.Q_HistConcBanco.FieldByName("DESC_HIST_DEB").AsString(), "IOF SOBRE CAMBIO");
    // Drops the changed debit history, which was only ever checked in memory.
    d.Q_HistConcBanco.CancelUpdates();
}

TEST_F(BancosTest, ChequeDialogsWriteTheTypedValueIntoTheBankRowAndAreLostWithoutSaving)
{
    TF_Banco_Detalhe &d = Detalhe(104);
    db::TQuery &banco = F_Banco->Q_Banco;
    // The cheque dialogs write into this shared bank row, so it has to be in edit before they
    // open.
    banco.Edit();
    QString caption;
    QStringList anos;
    script->OnModal([&](ui::TForm &f) {
        auto &c = static_cast<TF_Detalhe_Banco_Cheque &>(f);
        caption = c.Caption();
        for (int i = 0; i < c.DBLookupComboBox1->count(); ++i)
            anos << c.DBLookupComboBox1->itemText(i);
        c.SE_Linha->SetFocus();
        // Selecting everything first makes the typed 17 replace the old line number instead of
        // being added to it.
        c.SE_Linha->selectAll();
        Digita(c.SE_Linha, "17");
        c.DBLookupComboBox1->setCurrentIndex(1);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand. Index 1 is "2 - AA", hence the 2 expected as number of places.
        emit c.DBLookupComboBox1->activated(1);
        c.B_Sair->Click();
    });
    EXPECT_TRUE(Handler([&] { d.b_anoClick(nullptr); }));
    EXPECT_EQ(caption, "Detalhes do Ano...");
    EXPECT_EQ(anos, (QStringList{"4 - AAAA", "2 - AA"}));
    EXPECT_EQ(banco.FieldByName("LINHA_ANO").AsInteger(), 17);
    EXPECT_EQ(banco.FieldByName("ANO_QUANTIDADE_CASAS").AsInteger(), 2);

    script->OnModal([&](ui::TForm &f) {
        auto &c = static_cast<TF_Detalhe_Banco_Cheque &>(f);
        caption = c.Caption();
        c.DBEdit1->SetFocus();
        c.DBEdit1->selectAll();
        Digita(c.DBEdit1, "PARA ");
        c.B_Sair->Click();
    });
    EXPECT_TRUE(Handler([&] { d.btVencimentoClick(nullptr); }));
    EXPECT_EQ(caption, "Detalhes Vencimento");
    EXPECT_EQ(banco.FieldByName("DESCRICAO_VENCIMENTO").AsString(), "PARA ");
    // Cancelling the bank row throws away what both dialogs wrote; the database still has 11, 4
    // and "BOM PARA ".
    banco.Cancel();
    EXPECT_EQ(Linhas("SELECT LINHA_ANO, ANO_QUANTIDADE_CASAS, DESCRICAO_VENCIMENTO FROM \"TOLVA_FIN.BANCO\" WHERE CODIGO_BANCO = 104"),
              "11|4|BOM PARA ");
}

TEST_F(BancosTest, ProductLinksAreWrittenAtOnceAndTheLookupSkipsLinkedOnes)
{
    TF_Banco_Detalhe &d = Detalhe(1);
    QStringList oferecidos;
    // Records the products offered and picks 4. Products 1 and 2 are already linked, so only 3 and
    // 4 may appear.
    script->OnModal([&](ui::TForm &f) {
        auto &p = static_cast<TF_PesquisaGlobal2 &>(f);
        for (p.Query.First(); !p.Query.Eof(); p.Query.Next())
            oferecidos << p.Query.Fields(0).AsString();
        p.Query.Locate("Código", 4);
        p.SetModalResult(ui::mrOk);
    });
    EXPECT_TRUE(Handler([&] { d.SpeedButton2->Click(); }));
    EXPECT_EQ(oferecidos, (QStringList{"3", "4"}));
    const QString links = "SELECT ID_PRODUTO_FINANCEIRO FROM \"TOLVA_FIN.BANCO_PRODUTO_FINANCEIRO\" WHERE CODIGO_BANCO = 1 "
                          "ORDER BY 1";
    EXPECT_EQ(Linhas(links), "1;2;4");
    EXPECT_EQ(d.Q_ProdutoFinanceiro.FieldByName("DESCRICAO").AsString(), "ACC ITAU");
    // Nothing may be left pending, since the link goes to the database without the bank being
    // saved.
    EXPECT_FALSE(d.Q_ProdutoFinanceiro.UpdatesPending());
    // Empties the record of dialogs, so that value(0) in the loop below is the delete question and
    // not something older.
    script->Take();

    // Delete asks; No keeps the link, Yes removes it; the rights come first.
    struct Caso {
        // An answer of 0 means none is queued, because the denied right stops the click before the
        // question. The Yes case must come last: it removes link 4, which the other cases still
        // have to find.
        int negado, resposta;
        const char *restam;
    } casos[] = {{0, ui::mrNo, "1;2;4"}, {1, 0, "1;2;4"}, {0, ui::mrYes, "1;2"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.restam);
        SCOPED_TRACE(c.negado);
        Direitos(c.negado, 0, c.negado);
        ASSERT_TRUE(d.Q_ProdutoFinanceiro.Locate("ID_PRODUTO_FINANCEIRO", 4));
        if (c.resposta)
            script->Answer(c.resposta);
        Handler([&] { d.SpeedButton4->Click(); });
        EXPECT_EQ(Linhas(links), c.restam);
        EXPECT_EQ(script->Take().value(0).text, c.negado ? "Usuário sem permissão para excluir registros."
                                                         : "Deseja excluir o registro ?");
    }
    // Without the insert right the lookup is not even shown.
    Direitos(1, 0, 0);
    // No modal step is registered here, as the refusal must come before the lookup opens.
    EXPECT_FALSE(Handler([&] { d.SpeedButton2->Click(); }));
    EXPECT_EQ(script->Take().value(0).text, "Usuário sem permissão para incluir registros.");
    F_Banco->Q_Banco.Cancel();
}

// Draws each screen to an image for viewing. Only the first image is checked for content; for the
// rest it is enough that drawing works.
TEST_F(BancosTest, ScreensRender)
{
    EXPECT_TRUE(QFileInfo(Render(F_Banco, "F_Banco")).size() > 0);
    TF_Banco_Detalhe &d = Detalhe(237);
    d.resize(720, 540);
    for (ui::TTabSheet *t : {d.TS_PagamentoEletronico, d.TS_Cheque, d.TS_TipoCodBar, d.TS_Extrato, d.TS_ProdutosFinanceiros}) {
        // The page has to be the active one when the form is drawn. Its name loses the first three
        // characters, so TS_Cheque gives F_Banco_Detalhe_Cheque.
        d.PageControl1->SetActivePage(t);
        Render(&d, "F_Banco_Detalhe_" + t->Name().mid(3));
    }
    d.Q_TipoCodBar.Locate("ID_TIPO_CODBAR", 2);
    // The record and MainTable are set before FormShow, and the Q_Config_Boleto of this form then
    // serves as the table of the next screen.
    F_TipoCodBar->MainTable = &d.Q_TipoCodBar;
    F_TipoCodBar->FormShow(nullptr);
    Render(F_TipoCodBar, "F_TipoCodBar");
    F_Config_Boleto->MainTable = &F_TipoCodBar->Q_Config_Boleto;
    Render(F_Config_Boleto, "F_Config_Boleto");
    Render(F_Banco_Detalhe_Extrato_Bancario, "F_Banco_Detalhe_Extrato_Bancario");
    auto *copia = ui::TForm::Create<TF_Copia_Config_Boleto>(nullptr);
    // The captions are filled by hand because the form is created directly here, not through the
    // screen that opens it.
    copia->L_BancoOrigem->SetCaption("237 - BANCO BRADESCO S.A.");
    copia->L_TipoCodBarOrigem->SetCaption("2 - BOLETO BRADESCO");
    Render(copia, "F_Copia_Config_Boleto");
    copia->Free();
    auto *ano = ui::TForm::Create<TF_Detalhe_Banco_Cheque_Ano>(nullptr, &F_Banco->DS_Banco);
    ano->FormShow(nullptr);
    Render(ano, "F_Detalhe_Banco_Cheque_Ano");
    ano->Free();
}

} // namespace
