// Bank list and bank detail: opening, new bank defaults, code exit, ISPB
// entry, save and delete through the browse, product links, cheque dialogs.
#include "BancosFixture.h"

#include "banks/U_Detalhe_Banco_Cheque.h"

#include "platform/ui/Application.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

using namespace bancostest;

namespace {

// The tail of a query: a test puts its SELECT list in front and the bank's code behind.
const char *const kBanco = "FROM \"TOLVA_FIN.BANCO\" WHERE CODIGO_BANCO = ";

TEST_F(BancosTest, BrowseListsTheBanksAndTheDetailOpensWithItsLists)
{
    EXPECT_EQ(F_Banco->Caption(), "Banco");
    EXPECT_EQ(F_Banco->Q_Banco.RecordCount(), 14);
    EXPECT_TRUE(F_Banco->B_Print->Enabled());
    EXPECT_NE(F_Banco->Q_Banco.FindField("NOME_CONTA_CORRENTE"), nullptr);

    // Starting at -1 tells a dialog that never opened from a list that opened empty. The counts
    // are taken inside the dialog step and checked after it, once the click has returned.
    int tipos = -1, regras = -1, produtos = -1;
    script->OnModal([&](ui::TForm &f) {
        auto &d = static_cast<TF_Banco_Detalhe &>(f);
        tipos = d.Q_TipoCodBar.RecordCount();
        regras = d.Q_HistConcBanco.RecordCount();
        produtos = d.Q_ProdutoFinanceiro.RecordCount();
        EXPECT_EQ(d.Caption(), "Detalhes do Banco");
        EXPECT_EQ(d.PageControl1->VisibleTabs(),
                  (QStringList{"Pagamento Eletrônico", "Cheque", "Tipos de Códigos de Barra", "Extrato Bancário",
                               "Produtos Financeiros"}));
        d.B_Sair->Click();
    });
    ASSERT_TRUE(F_Banco->Q_Banco.Locate("CODIGO_BANCO", 237));
    EXPECT_TRUE(Handler([] { F_Banco->B_Altera->Click(); }));
    EXPECT_EQ(tipos, 2);
    EXPECT_EQ(regras, 1);
    EXPECT_EQ(produtos, 1);
    EXPECT_EQ(F_Banco->Q_Banco.State(), db::dsBrowse);
}

TEST_F(BancosTest, HomologatedBanksKeepCodeNameAndCorrespondentFlag)
{
    // Santander's account 2 is the correspondent account of a homologated one.
    conn->Execute("INSERT INTO \"TOLVA_FIN.CONTA_CORRENTE\" (SEQUENCIAL_CONTA_CORRENTE, NUMERO_CONTA, NOME, CODIGO_INDICE, "
                  "SEQUENCIAL_AGENCIA, ATIVA, CODIGO_EMPRESA, SEQ_CONTA_CORRESPONDENTE) VALUES (20, '1-1', 'X', 1, 5, 'S', 1, 2)");
    conn->Execute("INSERT INTO \"TOLVA_FIN.HOMOLOGACAO_BOLETO\" (SEQUENCIAL_CONTA_CORRENTE) VALUES (20)");
    // Banks 1 and 237 are locked by the rows already in the database. Bank 341 is locked by the
    // new account 20, and bank 33 only through that account's SEQ_CONTA_CORRESPONDENTE = 2. Banks
    // 104 and 756 show that the two inserts do not lock every bank.
    struct Caso {
        int banco;
        bool travado;
    } casos[] = {{1, true}, {237, true}, {33, true}, {341, true}, {104, false}, {756, false}};
    // 341 holds account 20 itself.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.banco);
        TF_Banco_Detalhe &d = Detalhe(c.banco);
        EXPECT_EQ(d.PossuiHomologacaoBoleto(c.banco), c.travado);
        EXPECT_EQ(d.DBEdit1->ReadOnly(), c.travado);
        EXPECT_EQ(d.DBEdit2->ReadOnly(), c.travado);
        EXPECT_EQ(d.DBCheckBox1->Enabled(), !c.travado);
        EXPECT_EQ(d.DBEdit1->Color(), c.travado ? ui::clMenu : ui::clWindow);
    }
}

TEST_F(BancosTest, NewBankGetsItsDefaultsAndAnEmptyInitialNumberIsStoredAsOne)
{
    // The defaults are read while the dialog is open, before the test types anything, so they are
    // what the form filled in and not what the save added.
    QStringList vistos;
    script->OnModal([&](ui::TForm &f) {
        auto &d = static_cast<TF_Banco_Detalhe &>(f);
        db::TQuery &q = F_Banco->Q_Banco;
        vistos << d.cxDBComboBox1->Text() << d.edtNumeroInicialRemessa->Text()
               << q.FieldByName("DESCRICAO_VENCIMENTO").AsString() << q.FieldByName("ANO_QUANTIDADE_CASAS").AsString();
        // A new bank is never locked.
        EXPECT_FALSE(d.DBEdit1->ReadOnly());
        q.FieldByName("CODIGO_BANCO").SetAsInteger(999);
        // Leaving the code looks it up (and empties the name of an unknown code).
        d.SetActiveControl(d.DBEdit2);
        // The name has to be set after the focus change above: 999 is an unknown code, so leaving
        // the code field would empty a name typed earlier.
        q.FieldByName("NOME").SetAsString("BANCO NOVO");
        q.FieldByName("NUMERO_INICIAL_REMESSA_PAGFOR").Clear();
        d.B_Grava->Click();
        d.B_Sair->Click();
    });
    EXPECT_TRUE(Handler([] { F_Banco->B_Novo->Click(); }));
    EXPECT_EQ(vistos, (QStringList{"CNAB 240", "1", "BOM PARA ", "4"}));
    EXPECT_EQ(Linhas(QString("SELECT NOME, NUMERO_INICIAL_REMESSA_PAGFOR, DESCRICAO_VENCIMENTO, ANO_QUANTIDADE_CASAS, "
                             "LEIAUTE_PAGFOR, BANCO_CORRESPONDENTE, TIPO_NUMERACAO_BOLETO, NUMERO_DOCUMENTO_BOLETO, "
                             "LINHA_VALOR, COLUNA_ANO_CHEQUE3, LINHA_VENCIMENTO, COLUNA_VENCIMENTO ") + kBanco + "999"),
              "BANCO NOVO|1|BOM PARA |4|CNAB 240|0|B|T|0|0|null|null");
    // The initial number below 1 also becomes 1 on a change.
    conn->Execute("UPDATE \"TOLVA_FIN.BANCO\" SET NUMERO_INICIAL_REMESSA_PAGFOR = 7 WHERE CODIGO_BANCO = 999");
    // The UPDATE went straight through the connection, so the open query still holds the old row.
    // Reopening makes it read the 7, and the -3 typed next is then a change from a valid number.
    F_Banco->Q_Banco.Close();
    F_Banco->Q_Banco.Open();
    script->OnModal([&](ui::TForm &f) {
        F_Banco->Q_Banco.FieldByName("NUMERO_INICIAL_REMESSA_PAGFOR").SetAsInteger(-3);
        static_cast<TF_Banco_Detalhe &>(f).B_Grava->Click();
        static_cast<TF_Banco_Detalhe &>(f).B_Sair->Click();
    });
    ASSERT_TRUE(F_Banco->Q_Banco.Locate("CODIGO_BANCO", 999));
    EXPECT_TRUE(Handler([] { F_Banco->B_Altera->Click(); }));
    EXPECT_EQ(Valor(QString("SELECT NUMERO_INICIAL_REMESSA_PAGFOR ") + kBanco + "999").toInt(), 1);
}

TEST_F(BancosTest, CodeExitFillsNameAndHomePageOfTheBankWithThatCode)
{
    TF_Banco_Detalhe &d = Detalhe(1);
    db::TQuery &q = F_Banco->Q_Banco;
    q.Insert();
    // One stored code and one unknown code. Both start from the typed "DIGITADO" and "x.com", so
    // the exit is seen to overwrite what is there: 341 brings the stored name and page, 555 leaves
    // both empty.
    struct Caso {
        int codigo;
        const char *nome, *home;
    } casos[] = {{341, "ITAU UNIBANCO S.A.", "www.itau.com.br"}, {555, "", ""}};
    for (const Caso &c : casos) {
        q.FieldByName("NOME").SetAsString("DIGITADO");
        q.FieldByName("HOME_PAGE").SetAsString("x.com");
        q.FieldByName("CODIGO_BANCO").SetAsInteger(c.codigo);
        d.DBEdit1Exit(d.DBEdit1);
        EXPECT_EQ(q.FieldByName("NOME").AsString(), c.nome);
        EXPECT_EQ(q.FieldByName("HOME_PAGE").AsString(), c.home);
    }
    // Drops the inserted row, which was only a place to type in; nothing of it is stored.
    q.Cancel();
}

TEST_F(BancosTest, IspbTakesDigitsOnlyAndAtMostEight)
{
    TF_Banco_Detalhe &d = Detalhe(33);
    F_Banco->Q_Banco.Edit();
    d.edtCodigoISPB->SetText(QString());
    // The letters are dropped and the digits 1 to 8 fill the field; the 9, 0 and 1 that follow
    // find it full and are refused.
    Digita(d.edtCodigoISPB, "12a3b45678901");
    EXPECT_EQ(d.edtCodigoISPB->Text(), "12345678");
    // Pasted text goes through the same filter.
    d.edtCodigoISPB->SetText(QString());
    QGuiApplication::clipboard()->setText("9x9");
    QKeyEvent colar(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(d.edtCodigoISPB, &colar);
    // A paste with a wrong character is refused whole: "9x9" leaves the field empty and does not
    // become "99".
    EXPECT_EQ(d.edtCodigoISPB->Text(), "");
    QGuiApplication::clipboard()->setText("4321");
    QCoreApplication::sendEvent(d.edtCodigoISPB, &colar);
    EXPECT_EQ(d.edtCodigoISPB->Text(), "4321");
    // The handler takes the key by reference and swallows it by setting it to 0. Backspace must
    // come back unchanged, or the clerk could not correct the field.
    QChar k('z');
    d.edtCodigoISPBKeyPress(d.edtCodigoISPB, k);
    EXPECT_EQ(k, QChar(0));
    k = QChar(ui::VK_BACK);
    d.edtCodigoISPBKeyPress(d.edtCodigoISPB, k);
    EXPECT_EQ(k, QChar(ui::VK_BACK));
    F_Banco->Q_Banco.Cancel();
}

TEST_F(BancosTest, DeleteFromTheBrowseAsksAndFollowsTheRight)
{
    conn->Execute("INSERT INTO \"TOLVA_FIN.BANCO\" (CODIGO_BANCO, NOME) VALUES (998, 'APAGAR')");
    F_Banco->Q_Banco.Close();
    F_Banco->Q_Banco.Open();
    // The cases share bank 998, so the one that really deletes it comes last. In the denied case
    // resposta is 0, meaning no answer is scripted: the form only reports the refusal.
    struct Caso {
        int negado, resposta;
        int restantes;
        const char *texto;
    } casos[] = {
        {0, ui::mrNo, 1, "Deseja excluir registro?"},
        {1, 0, 1, "Usuário sem permissão para excluir registros."},
        {0, ui::mrYes, 0, "Deseja excluir registro?"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        Direitos(0, 0, c.negado);
        // An answer queued for a question that is not asked would stay pending and fail the
        // teardown.
        if (c.resposta)
            script->Answer(c.resposta);
        ASSERT_TRUE(F_Banco->Q_Banco.Locate("CODIGO_BANCO", 998));
        Handler([] { F_Banco->B_ExcluiClick(nullptr); });
        EXPECT_EQ(Valor(QString("SELECT COUNT(*) ") + kBanco + "998").toInt(), c.restantes);
        // value(0) gives an empty entry when no dialog was shown, so the comparison fails cleanly
        // where an index would go out of range.
        EXPECT_EQ(script->Take().value(0).text, c.texto);
    }
    // A bank other rows refer to stays, with its lists, and the failure is reported.
    script->Answer(ui::mrYes);
    ASSERT_TRUE(F_Banco->Q_Banco.Locate("CODIGO_BANCO", 237));
    Handler([] { F_Banco->B_ExcluiClick(nullptr); });
    EXPECT_EQ(errors.size(), 1);
    // This failure was expected. Left in the list, it would fail the teardown, which wants errors
    // empty.
    errors.clear();
    script->Take();
    EXPECT_EQ(Valor(QString("SELECT COUNT(*) ") + kBanco + "237").toInt(), 1);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.TIPO_CODBAR\" WHERE CODIGO_BANCO = 237").toInt(), 2);
    // The failed delete must undo all it began: the transaction is closed, the two barcode types
    // are still stored and the browse stands on bank 237 again.
    EXPECT_FALSE(base->InTransaction());
    EXPECT_EQ(F_Banco->Q_Banco.FieldByName("CODIGO_BANCO").AsInteger(), 237);
}

} // namespace
