// Barcode types and field maps of a bank: one default per bank, the order of
// a new field, the column names a map may give, the delete with its two
// questions and the copy to another bank.
#include "BancosFixture.h"

#include "banks/U_Config_Boleto.h"
#include "banks/U_Copia_Config_Boleto.h"
#include "banks/U_TipoCodBar.h"

#include "frame/forms/U_PesquisaGlobal.h"
#include "platform/ui/Application.h"

using namespace bancostest;

namespace {

// The columns leave out the type's id and the bank's code, so the map of a copied type can be
// compared as text with the map it came from. Rows of TIPO 0 come before those of TIPO 1, each
// group by ORDEM.
const QString kMapa = "SELECT ORDEM, NOME_CAMPO, POSICAO, TAMANHO, TIPO FROM \"TOLVA_FIN.CONFIG_BOLETO\" WHERE ID_TIPO_CODBAR = %1 "
                      "ORDER BY TIPO, ORDEM";

TEST_F(BancosTest, OnlyOneDefaultTypePerBank)
{
    // Bank 237 has just these two types and type 2 already holds the default. Type 3 is therefore
    // refused, while saving type 2 as default again must not collide with itself.
    struct Caso {
        int tipo;
        bool aceito;
    } casos[] = {{3, false}, {2, true}};
    TF_Banco_Detalhe &d = Detalhe(237);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        ASSERT_TRUE(d.Q_TipoCodBar.Locate("ID_TIPO_CODBAR", c.tipo));
        script->OnModal([&](ui::TForm &f) {
            auto &t = static_cast<TF_TipoCodBar &>(f);
            EXPECT_EQ(t.Q_Config_Boleto.RecordCount(), c.tipo == 2 ? 12 : 0);
            t.Chk_Padrao->SetChecked(true);
            Handler([&] { t.B_GravaClick(nullptr); });
            t.B_Sair->Click();
        });
        if (!c.aceito)
            script->Answer(ui::mrNo);  // the close question after the refusal
        EXPECT_TRUE(Handler([&] { d.bt_ModificaTpCodBarClick(nullptr); }));
        const QList<ui::ShownDialog> vistos = script->Take();
        if (!c.aceito) {
            // The script also records the form that was opened, as entry 0, so the message is
            // entry 1. The count is a minimum because the question asked on closing comes after
            // it.
            ASSERT_GE(vistos.size(), 2);
            EXPECT_EQ(vistos[1].caption, ".:: Informação ::.");
            EXPECT_EQ(vistos[1].text, "Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco.");
        }
        // Read from the table and not from the form's query, so an edit that was refused but is
        // still held in memory does not count. A NULL reads as 0 here too.
        EXPECT_EQ(Valor(QString("SELECT CODIGO_BARRA_PADRAO FROM \"TOLVA_FIN.TIPO_CODBAR\" WHERE ID_TIPO_CODBAR = %1").arg(c.tipo)).toInt(),
                  c.aceito ? 1 : 0);
    }
    F_Banco->Q_Banco.Cancel();
}

TEST_F(BancosTest, NewFieldTakesTheNextOrderOfTheStoredBarcodeRows)
{
    TF_Banco_Detalhe &d = Detalhe(237);
    // Type 2 has 12 rows, but the next order is 9 and not 13, since only its barcode rows (TIPO 0)
    // count. Type 3 has no rows and starts at 1.
    struct Caso {
        int tipo, ordem;
    } casos[] = {{2, 9}, {3, 1}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        ASSERT_TRUE(d.Q_TipoCodBar.Locate("ID_TIPO_CODBAR", c.tipo));
        d.Q_TipoCodBar.Edit();
        F_TipoCodBar->MainTable = &d.Q_TipoCodBar;
        F_TipoCodBar->FormShow(nullptr);
        script->OnModal([&](ui::TForm &f) {
            auto &e = static_cast<TF_Config_Boleto &>(f);
            db::TDataSet &q = F_TipoCodBar->Q_Config_Boleto;
            EXPECT_EQ(q.FieldByName("ORDEM").AsInteger(), c.ordem);
            EXPECT_EQ(q.FieldByName("TIPO").AsInteger(), 0);
            EXPECT_TRUE(q.FieldByName("CODIGO_BANCO").IsNull());
            // Switching to the typeable line keeps the order.
            e.DBRadioGroup1->SetItemIndex(1);
            q.FieldByName("NOME_CAMPO").SetAsString("NOSSO_NUMERO");
            q.FieldByName("POSICAO").SetAsInteger(30);
            q.FieldByName("TAMANHO").SetAsInteger(5);
            e.B_Grava->Click();
            e.B_Sair->Click();
        });
        EXPECT_TRUE(Handler([&] { F_TipoCodBar->bt_Adiciona->Click(); }));
        // The row was switched to TIPO 1, which the query sorts last, so it must end the text: for
        // type 2 that is "9|NOSSO_NUMERO|30|5|1". The check comes before the Cancel below, showing
        // that the field is stored without saving the type.
        EXPECT_TRUE(Linhas(kMapa.arg(c.tipo)).endsWith(QString("%1|NOSSO_NUMERO|30|5|1").arg(c.ordem)));
        d.Q_TipoCodBar.Cancel();
    }
    F_Banco->Q_Banco.Cancel();
}

TEST_F(BancosTest, FieldNameMustBeAWritableColumnOfThePaymentInstruction)
{
    // The match is exact, so the lower-case spelling of a real column is refused. So are the
    // reserved columns, although a query could name them, and the empty name. The last entry has
    // quotes in it and must be refused like any unknown name, not end in an SQL error.
    struct Caso {
        const char *nome;
        bool valido;
    } casos[] = {
        {"NOSSO_NUMERO", true},
        {"VALOR_DOCUMENTO", true},
        {"nosso_numero", false},
        {"NAO_EXISTE", false},
        {"", false},
        {"ID_TITULO_PAGAR_MODALIDADE", false},
        {"SEQUENCIAL_TITULO_PAGAR", false},
        {"ID_TIPO_CODBAR", false},
        {"X' OR '1'='1", false},
    };
    TF_Banco_Detalhe &d = Detalhe(237);
    ASSERT_TRUE(d.Q_TipoCodBar.Locate("ID_TIPO_CODBAR", 3));
    F_TipoCodBar->MainTable = &d.Q_TipoCodBar;
    F_TipoCodBar->FormShow(nullptr);
    db::TQuery &q = F_TipoCodBar->Q_Config_Boleto;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(bancos::CampoModalidadeValido(c.nome, "/*PRG# 3467*/"), c.valido);
        q.Insert();
        q.FieldByName("NOME_CAMPO").SetAsString(c.nome);
        // The rule is tested twice, by calling the function and by posting a row, so a form that
        // stopped using the function would be noticed. A refused post ends in an exception, which
        // Handler turns into false.
        const bool postou = Handler([&] { q.Post(); });
        EXPECT_EQ(postou, c.valido);
        const QList<ui::ShownDialog> vistos = script->Take();
        if (!c.valido) {
            ASSERT_EQ(vistos.size(), 1);
            EXPECT_EQ(vistos[0].text, "Nome de Campo Inválido!");
            EXPECT_EQ(vistos[0].icon, ui::DialogIcon::Error);
            // After a refused post the row is still being inserted; it has to be dropped before
            // the next round inserts another.
            q.Cancel();
        }
    }
    // Discards the rows with valid names that were posted above, so they do not stay in the type's
    // map.
    q.CancelUpdates();

    // The lookup never offers the reserved columns.
    QStringList oferecidos;
    // Plays the clerk in the search form: notes every column offered, then stands on CARTEIRA and
    // confirms. The names are copied out because the form is closed by the time they are checked.
    script->OnModal([&](ui::TForm &f) {
        auto &p = static_cast<TF_PesquisaGlobal &>(f);
        for (p.Query.First(); !p.Query.Eof(); p.Query.Next())
            oferecidos << p.Query.Fields(0).AsString();
        p.Query.Locate("Nome do Campo", "CARTEIRA");
        p.SetModalResult(ui::mrOk);
    });
    q.Insert();
    F_Config_Boleto->MainTable = &q;
    EXPECT_TRUE(Handler([] { F_Config_Boleto->B_CampoClick(nullptr); }));
    EXPECT_EQ(q.FieldByName("NOME_CAMPO").AsString(), "CARTEIRA");
    EXPECT_TRUE(oferecidos.contains("NOSSO_NUMERO"));
    // Without a lower bound, an empty list would pass the loop below, which only looks for names
    // that must be absent.
    EXPECT_GT(oferecidos.size(), 60);
    for (const QString &r : bancos::ColunasReservadasModalidade())
        EXPECT_FALSE(oferecidos.contains(r)) << r.toStdString();
    // Leaving the field gives an empty description the column's name.
    q.FieldByName("DESCRICAO").Clear();
    F_Config_Boleto->DBEdit2->SetText("CARTEIRA");
    F_Config_Boleto->DBEdit2Exit(nullptr);
    EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "CARTEIRA");
    q.Cancel();
    F_Banco->Q_Banco.Cancel();
}

TEST_F(BancosTest, DeletingATypeAsksBothQuestionsBeforeWritingAnything)
{
    // The answers are given in the order the questions come, and perguntas counts the dialogs
    // expected. The cases share type 2, so the one that deletes it must stay last.
    struct Caso {
        const char *nome;
        int negado;
        QList<int> respostas;
        int perguntas;
        bool apagado;
    } casos[] = {
        {"no to the rows", 0, {ui::IDNO}, 1, false},
        {"yes, then no to the delete", 0, {ui::IDYES, ui::mrNo}, 2, false},
        {"delete denied: the button is off", 1, {}, 0, false},
        {"yes and yes", 0, {ui::IDYES, ui::mrYes}, 2, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Direitos(0, 0, c.negado);
        TF_Banco_Detalhe &d = Detalhe(237);
        EXPECT_EQ(d.b_exclui->Enabled(), !c.negado);
        EXPECT_EQ(d.SpeedButton4->Enabled(), !c.negado);
        EXPECT_TRUE(d.bt_AdicionaTpCodBar->Enabled());
        ASSERT_TRUE(d.Q_TipoCodBar.Locate("ID_TIPO_CODBAR", 2));
        for (int r : c.respostas)
            script->Answer(r);
        EXPECT_EQ(d.bt_ExcluirTpCodBar->Enabled(), !c.negado);
        // The handler is called directly, so a disabled button does not stop it. The denied case
        // thus shows that the handler itself asks nothing and deletes nothing.
        Handler([&] { d.bt_ExcluirTpCodBarClick(nullptr); });
        const QList<ui::ShownDialog> vistos = script->Take();
        ASSERT_EQ(vistos.size(), c.perguntas);
        if (c.perguntas) {
            EXPECT_EQ(vistos[0].caption, ".:: Confirmação ::.");
            EXPECT_EQ(vistos[0].text, "Existem registros de campos para esse tipo de CodBar.\nDeseja excluir eles para poder continuar?");
        }
        if (c.perguntas == 2) {
            EXPECT_EQ(vistos[1].text, "Deseja excluir registro?");
        }
        // A yes to the first question deletes nothing by itself: after "yes, then no" all 12 rows
        // and the type must still be there. Only two yeses bring both counts to 0.
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.CONFIG_BOLETO\" WHERE ID_TIPO_CODBAR = 2").toInt(), c.apagado ? 0 : 12);
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.TIPO_CODBAR\" WHERE ID_TIPO_CODBAR = 2").toInt(), c.apagado ? 0 : 1);
        EXPECT_FALSE(base->InTransaction());
        F_Banco->Q_Banco.Cancel();
    }
    // A type without rows asks only the delete question.
    TF_Banco_Detalhe &d = Detalhe(237);
    ASSERT_TRUE(d.Q_TipoCodBar.Locate("ID_TIPO_CODBAR", 3));
    script->Answer(ui::mrYes);
    EXPECT_TRUE(Handler([&] { d.bt_ExcluirTpCodBarClick(nullptr); }));
    EXPECT_EQ(script->Take().size(), 1);
    EXPECT_EQ(d.Q_TipoCodBar.RecordCount(), 0);
    // With the list empty there is nothing to delete or copy.
    EXPECT_FALSE(Handler([&] { d.bt_ExcluirTpCodBarClick(nullptr); }));
    EXPECT_TRUE(Handler([&] { d.b_copiaTpCodBarClick(nullptr); }));
    // One notice from each handler. The delete also ends in an exception, the copy does not; that
    // exception must not reach errors, or the teardown would fail.
    const QList<ui::ShownDialog> avisos = script->Take();
    ASSERT_EQ(avisos.size(), 2);
    EXPECT_EQ(avisos[0].text, "Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!");
    EXPECT_EQ(avisos[1].text, "Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!");
    EXPECT_EQ(avisos[1].caption, ".:: Advertência ::.");
    F_Banco->Q_Banco.Cancel();
}

TEST_F(BancosTest, CopyTakesTheTypeAndItsMapToTheDestinationBank)
{
    // Taken before the first copy, so each new map is compared with the source as it was at the
    // start.
    const QString mapaOrigem = Linhas(kMapa.arg(2));
    // Bank 555 does not exist, so nothing may be added. Bank 33 is the plain case, and 237 copies
    // the type within its own bank.
    struct Caso {
        const char *destino;
        int novos;
    } casos[] = {{"555", 0}, {"33", 1}, {"237", 1}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.destino);
        TF_Banco_Detalhe &d = Detalhe(237);
        ASSERT_TRUE(d.Q_TipoCodBar.Locate("ID_TIPO_CODBAR", 2));
        const int antes = Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.TIPO_CODBAR\"").toInt();
        QString origem, tipo;
        script->OnModal([&](ui::TForm &f) {
            auto &copia = static_cast<TF_Copia_Config_Boleto &>(f);
            origem = copia.L_BancoOrigem->Caption();
            tipo = copia.L_TipoCodBarOrigem->Caption();
            copia.edtBanco->SetText(c.destino);
            // Setting the text from code does not move the focus, so the exit handler that looks
            // up the bank is called by hand.
            copia.edtBancoExit(nullptr);
            copia.B_OK->Click();
        });
        EXPECT_TRUE(Handler([&] { d.b_copiaTpCodBarClick(nullptr); }));
        EXPECT_EQ(origem, "237 - BANCO BRADESCO S.A.");
        EXPECT_EQ(tipo, "2 - BOLETO BRADESCO");
        const QList<ui::ShownDialog> vistos = script->Take();
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.TIPO_CODBAR\"").toInt(), antes + c.novos);
        // Back on the type it was on.
        EXPECT_EQ(d.Q_TipoCodBar.FieldByName("ID_TIPO_CODBAR").AsInteger(), 2);
        if (!c.novos) {
            ASSERT_EQ(vistos.size(), 2);
            EXPECT_EQ(vistos[1].text, "Banco Destino informado (555) não encontrado !\nInforme um Banco válido!");
            continue;
        }
        // The type just added has the highest id; that is how the test finds it.
        const QVariant novo = Valor("SELECT MAX(ID_TIPO_CODBAR) FROM \"TOLVA_FIN.TIPO_CODBAR\"");
        // Type 2 is its bank's default but the copy must not be, or copying within 237 would leave
        // that bank with two. IFNULL lets a flag stored as NULL count as 0.
        EXPECT_EQ(Linhas("SELECT CODIGO_BANCO, DESCRICAO, IFNULL(CODIGO_BARRA_PADRAO, 0) FROM \"TOLVA_FIN.TIPO_CODBAR\" "
                         "WHERE ID_TIPO_CODBAR = " + novo.toString()),
                  QString(c.destino) + "|BOLETO BRADESCO|0");
        EXPECT_EQ(Linhas(kMapa.arg(novo.toString())), mapaOrigem);
        // The map text compared above has no bank code, so this checks that all 12 copied rows
        // carry the destination's code and not the source's.
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.CONFIG_BOLETO\" WHERE ID_TIPO_CODBAR = " + novo.toString() +
                        " AND CODIGO_BANCO = " + c.destino).toInt(), 12);
        EXPECT_FALSE(base->InTransaction());
    }
}

TEST_F(BancosTest, CopyLeavesACallersTransactionOpen)
{
    TF_Copia_Config_Boleto *copia = ui::TForm::Create<TF_Copia_Config_Boleto>(nullptr);
    copia->idTipoCodBarOrigem = 1;
    copia->edtBanco->SetText("33");
    // The caller opens the transaction here, so the copy must write inside it and leave both
    // commit and rollback to the caller.
    base->StartTransaction();
    copia->B_OKClick(nullptr);
    EXPECT_TRUE(base->InTransaction());
    base->Rollback();
    // The rollback took the copied type with it, which shows that the copy had not committed on
    // its own.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.TIPO_CODBAR\" WHERE CODIGO_BANCO = 33").toInt(), 0);
    copia->Free();
}

} // namespace

namespace {

TEST_F(BancosTest, AddingATypeToANewBankSavesTheBankFirst)
{
    QString estadoNoEditor;
    // Two dialog steps are queued in the order the forms open: first the bank detail, then the
    // type editor, which the detail's add button opens while the detail is still on screen.
    script->OnModal([&](ui::TForm &f) {
        auto &d = static_cast<TF_Banco_Detalhe &>(f);
        db::TQuery &banco = F_Banco->Q_Banco;
        banco.FieldByName("CODIGO_BANCO").SetAsInteger(655);
        // The focus leaves the code before the name is set, because the exit empties the name of a
        // code that is not stored yet.
        d.SetActiveControl(d.DBEdit2);
        banco.FieldByName("NOME").SetAsString("BANCO VOTORANTIM");
        d.bt_AdicionaTpCodBar->Click();
        d.B_Sair->Click();
    });
    script->OnModal([&](ui::TForm &f) {
        auto &t = static_cast<TF_TipoCodBar &>(f);
        // Read while the type editor is still open: the name is found only if the bank was saved
        // before the editor came up, and the new type needs that bank's code.
        estadoNoEditor = Valor("SELECT NOME FROM \"TOLVA_FIN.BANCO\" WHERE CODIGO_BANCO = 655").toString();
        t.MainTable->FieldByName("DESCRICAO").SetAsString("BOLETO VOTORANTIM");
        t.B_Grava->Click();
        t.B_Sair->Click();
    });
    EXPECT_TRUE(Handler([] { F_Banco->B_Novo->Click(); }));
    EXPECT_EQ(estadoNoEditor, "BANCO VOTORANTIM");
    EXPECT_EQ(Linhas("SELECT CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO FROM \"TOLVA_FIN.TIPO_CODBAR\" WHERE CODIGO_BANCO = 655"),
              "655|BOLETO VOTORANTIM|0");
    EXPECT_EQ(F_Banco->Q_Banco.State(), db::dsBrowse);
}

TEST_F(BancosTest, TitleClickSortsADetailListOfTheSameBank)
{
    TF_Banco_Detalhe &d = Detalhe(1);
    ASSERT_EQ(d.Q_HistConcBanco.RecordCount(), 2);
    d.DBGrid3->OnTitleClick(d.DBGrid3, d.DBGrid3->ColumnByField("HISTORICO_CORRESPONDENTE"));
    // Sorting must not widen the list to other banks: bank 1 still shows its two rows, now in
    // order of the clicked column.
    EXPECT_EQ(d.Q_HistConcBanco.RecordCount(), 2);
    d.Q_HistConcBanco.First();
    EXPECT_EQ(d.Q_HistConcBanco.FieldByName("HISTORICO_CORRESPONDENTE").AsString(), "TARIFA PACOTE SERVICOS");
    d.DBGrid1->OnTitleClick(d.DBGrid1, d.DBGrid1->ColumnByField("DESCRICAO"));
    EXPECT_EQ(d.Q_TipoCodBar.RecordCount(), 1);
}

} // namespace
