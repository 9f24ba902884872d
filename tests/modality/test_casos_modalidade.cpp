// The edge cases of the form's showing, paying bank, save and payment-type
// change, on the real form.
#include "ModalidadeFixture.h"
#include "TelaTeste.h"
#include "support/Teclado.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal.h"
#include "platform/rtl/Exceptions.h"

#include <QRadioButton>

using namespace modalidadetest;

namespace {
// These texts are compared with whole dialog messages, so they must match the form's wording
// letter for letter, spelling included.
const QString PixSomente = QStringLiteral("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"");
const QString PixTipo = QStringLiteral("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"Tipo PIX\" "
                                       "prenchido! Por favor verifique");
const QString PixChave = QStringLiteral("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo "
                                        "\"CHAVE PIX\" prenchido! Por favor verifique");
} // namespace

// Follows leiautePagfor through three steps: read from a stored row, kept for a new row, and read
// again when the bank field is left.
TEST_F(ModalidadeTest, LeiauteDoBradescoValeAteOBancoSerDigitadoDeNovo)
{
    // The stored row carries bank 237 without naming a layout. The layout comes from the bank
    // table through the query's join.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR,"
                           " VALOR, CODIGO_BANCO_MODALIDADE, MODALIDADE_PAGAMENTO) VALUES (9001, 8, 10, 237, '01')"));
    db::TQuery &q = Reabre();
    ASSERT_TRUE(q.Locate(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), 9001));
    q.Edit();
    form->FormShow(nullptr);
    EXPECT_EQ(form->leiautePagfor, "CNAB 240");
    EXPECT_EQ(AbasVisiveis(), QStringList{"Bradesco CNAB 240"});
    // The edit is dropped before the bank's layout changes, so the insert below starts from a row
    // at rest.
    q.Cancel();
    // A new row keeps the layout of the row shown before, until the bank is typed.
    LeiauteBradesco(QStringLiteral("PAGFOR"));
    q.Insert();
    q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(237);
    form->FormShow(nullptr);
    EXPECT_EQ(AbasVisiveis(), QStringList{"Bradesco CNAB 240"});
    // The row still holds 237. Only the exit makes the form pick up PAGFOR, which the table has
    // held since the update above.
    form->DBEdit2Exit(form->DBEdit2);
    EXPECT_EQ(form->leiautePagfor, "PAGFOR");
    EXPECT_EQ(AbasVisiveis(), QStringList{"Bradesco"});
    // A bank without electronic-payment settings: the message, no tab, the exit aborted.
    q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(999);
    // EAbort is the silent exception of the runtime, so the text checked next has to come from the
    // form's own message.
    EXPECT_THROW(form->DBEdit2Exit(form->DBEdit2), rtl::EAbort);
    EXPECT_TRUE(script->Texts().contains(QStringLiteral("Banco não Localizado! Por favor, verifique!")));
    EXPECT_TRUE(AbasVisiveis().isEmpty());
    q.Cancel();
}

TEST_F(ModalidadeTest, RegrasPixDoBanrisulAoGravar)
{
    // A null camara or a tipoChave of -1 leaves that column untouched in the new row, while chave
    // is written even when empty.
    struct Caso {
        double banco;
        const char *tipo;
        const char *camara;  // CODIGO_COMPENSACAO
        int tipoChave;
        const char *chave;
        QString recusa;      // empty: the Banrisul rules let it through
    };
    // The first four cases go through the rules in turn: a clearing house of PIX with another
    // type, PIX without a key kind, a kind without a key, and both filled in. The last one shows
    // that bank 341 is not held to the Banrisul rules.
    const QList<Caso> casos{
        {41, "01", "009", -1, "", PixSomente},
        {41, "45", "009", -1, "", PixTipo},
        {41, "45", "009", 0, "", PixChave},
        {41, "45", "009", 0, "+5551999990000", {}},
        {41, "45", "009", 4, "", {}},  // "Dados Bancários" needs no key
        {341, "45", nullptr, -1, "", {}},
    };
    for (const Caso &c : casos) {
        NovaInstrucao(c.banco, QString::fromLatin1(c.tipo));
        db::TQuery &q = Instrucoes();
        if (c.camara)
            q.FieldByName(QStringLiteral("CODIGO_COMPENSACAO")).SetAsString(QString::fromLatin1(c.camara));
        // The table counts the kinds from 0 and the column from 01, so 0 is stored as 01 and 4 as
        // 05.
        if (c.tipoChave >= 0)
            q.FieldByName(QStringLiteral("TIPO_CHAVE")).SetAsString(QStringLiteral("0%1").arg(c.tipoChave + 1));
        q.FieldByName(QStringLiteral("CHAVE_PIX")).SetAsString(QString::fromLatin1(c.chave));
        // Messages from showing the form are taken away here, so that the check below sees only
        // those of the save.
        script->Take();
        try {
            form->Grava();
        } catch (const std::exception &) {
            // The title detail's own checks may refuse what these rules let through.
        }
        // All three messages are checked in every case. With a refusal of PixTipo, the other two
        // must be absent; with an empty recusa no text matches, so none of the three may appear.
        const QStringList textos = script->Texts();
        for (const QString &m : {PixSomente, PixTipo, PixChave})
            EXPECT_EQ(textos.contains(m), m == c.recusa) << c.banco << " " << c.tipo << " " << c.tipoChave << ": " << m.toStdString();
        // A refused save leaves the row in insert, and a save that got further may leave it in the
        // update cache. Both are dropped, so that the next case does not inherit the row.
        if (q.State() != db::dsBrowse)
            q.Cancel();
        q.CancelUpdates();
    }
}

// Two PIX rows are stored with an account, a key and a QR code together, so that whatever is
// missing after FormShow was cleared by the form.
TEST_F(ModalidadeTest, MostrarInstrucaoPixLimpaOQueElaNaoUsa)
{
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR,"
                           " VALOR, CODIGO_BANCO_MODALIDADE, MODALIDADE_PAGAMENTO, CODIGO_BANCO_FORNECEDOR, CODIGO_AGENCIA_FORNECEDOR,"
                           " CONTA_CORRENTE_FORNECEDOR, TIPO_CHAVE, CHAVE_PIX, PIX_QRCODE) VALUES"
                           " (9001, 8, 10, 341, '45', 341, 1234, 5678, '02', 'A@B.COM', 'QR1'),"
                           " (9002, 8, 10, 341, '47', 341, 1234, 5678, '02', 'A@B.COM', 'QR2')"));
    db::TQuery &q = Reabre();
    for (int id : {9001, 9002}) {
        ASSERT_TRUE(q.Locate(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), id));
        // The row has to be in edit because showing it writes nulls to its fields.
        q.Edit();
        form->FormShow(nullptr);
        for (const char *c : {"CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR"})
            EXPECT_TRUE(q.FieldByName(QString::fromLatin1(c)).IsNull()) << id << c;
        // Row 9001, type 45, keeps the key and loses the QR code. Row 9002, type 47, does the
        // reverse. The supplier's account goes in both.
        const bool chave = id == 9001;
        EXPECT_EQ(q.FieldByName(QStringLiteral("CHAVE_PIX")).IsNull(), !chave) << id;
        EXPECT_EQ(q.FieldByName(QStringLiteral("PIX_QRCODE")).IsNull(), chave) << id;
        // Cancelling undoes the clearing in the row and leaves the query free to move to the next
        // one.
        q.Cancel();
    }
}

// Once the title names a payee, the account fields of the instruction are no longer the clerk's to
// change, whichever tab shows them.
TEST_F(ModalidadeTest, FavorecidoDoTituloTravaAsContasDeTodasAsAbas)
{
    db::TQuery &titulo = browse->Q_TituloPagar;
    titulo.Edit();
    // The payee is set before the form is shown, since FormShow is what applies the locks.
    titulo.FieldByName(QStringLiteral("CODIGO_FAVORECIDO")).SetAsFloat(2);
    NovaInstrucao(1, "01");
    int travados = 0;
    // Going through the components by data field, and not by a list of names, also covers the tabs
    // that are hidden. The class name is compared exactly, so controls derived from TDBEdit are
    // left out.
    for (const QString &nome : form->NomesComponentes()) {
        auto *e = form->C<ui::TDBEdit>(nome);
        if (!e || e->ClassName() != QLatin1String("TDBEdit"))
            continue;
        if (QStringList{"CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR",
                        "CNPJ_CPF_FAVORECIDO", "RAZAO_SOCIAL_FAVORECIDO"}
                .contains(e->DataField())) {
            EXPECT_TRUE(e->ReadOnly()) << nome.toStdString();
            EXPECT_EQ(e->Color(), ui::clBtnFace) << nome.toStdString();
            ++travados;
        }
    }
    // Without this count the loop would also pass if it found no matching field at all.
    EXPECT_GT(travados, 20);
    for (const char *b : {"psqBancoBB1", "SpeedButton29", "psqBancoBradesco", "SpeedButton8"})
        EXPECT_FALSE(F<ui::TSpeedButton>(b)->Enabled()) << b;
    EXPECT_TRUE(F<ui::TCustomRadioGroup>("rgTipoPessoaBB")->ReadOnly());
    EXPECT_FALSE(form->B_AtualizaCadForn->Enabled());
    // The title was put in edit by this test, so it is cancelled as well as the instruction.
    Instrucoes().Cancel();
    titulo.Cancel();
}

TEST_F(ModalidadeTest, NotaDeEntradaFechadaTravaOFormularioAteOutroTitulo)
{
    // The flag belongs to the detail and is read when the form is shown, so it is set before
    // NovaInstrucao.
    Detalhe().v_nota_entrada_fechado = true;
    NovaInstrucao(1, "01");
    EXPECT_FALSE(form->DBEdit2->Enabled());
    EXPECT_FALSE(form->B_Grava->Enabled());
    EXPECT_FALSE(form->B_Novo->Enabled());
    EXPECT_FALSE(form->Grava1->Enabled);
    EXPECT_TRUE(F<ui::TDBEdit>("dbeCodBancoForn")->ReadOnly());
    EXPECT_TRUE(F<ui::TComboBox>("dbFormaLancamento")->ReadOnly());
    EXPECT_FALSE(F<ui::TSpeedButton>("psqBancoBB1")->Enabled());
    // Closing asks nothing and keeps nothing.
    ui::TCloseAction acao = ui::caHide;
    // FormClose is called directly with the action a closing form would receive. The new row is
    // still in insert at this point, and the browse state checked next shows that it was
    // discarded.
    form->FormClose(form, acao);
    EXPECT_EQ(Instrucoes().State(), db::dsBrowse);
    EXPECT_TRUE(script->Texts().filter(QStringLiteral("Deseja gravar")).isEmpty());
    // The same form object is shown again with the flag off. The locks have to be lifted by
    // FormShow, as the form is not created anew for each title.
    Detalhe().v_nota_entrada_fechado = false;
    NovaInstrucao(1, "01");
    EXPECT_TRUE(form->DBEdit2->Enabled());
    EXPECT_FALSE(F<ui::TDBEdit>("dbeCodBancoForn")->ReadOnly());
    EXPECT_FALSE(F<ui::TComboBox>("dbFormaLancamento")->ReadOnly());
    Instrucoes().Cancel();
}

// The return mode saves as the normal mode does: the Banrisul PIX rules, the
// focused field's exit, one transaction; a refusal shows its own message only.
TEST_F(ModalidadeTest, ModoDevolucaoGravaComAsMesmasRegrasDoModoNormal)
{
    // The mode is set before the detail opens the form. It also disables the button for a new
    // instruction, which the handler records in novo.
    browse->utiliza_devolucao = 1;
    Reabre();
    browse->Q_TituloPagar.Edit();
    auto *camara = F<ui::TCustomRadioGroup>("rgpBanrisulCamaraCompensacao");
    auto contagem = [this] {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"
                                    " AND CODIGO_BANCO_MODALIDADE = 41"))
            .toInt();
    };
    // Both flags start at the opposite of what is expected, so the test fails if the modal handler
    // does not run.
    bool novo = true, aberto = false;
    QStringList recusa, saida;
    // The handler only records what it sees, and the checks come after the form has closed. A
    // failed ASSERT in here leaves the handler, not the test.
    script->OnModal([&](ui::TForm &) {
        novo = form->B_Novo->Enabled();
        form->DBEdit2->SetFocus();
        testsupport::Digita(form->DBEdit2, QStringLiteral("41"));
        // Tab runs the real exit of the bank field, which brings up the Banrisul tab whose list is
        // used next.
        testsupport::Tecla(form->DBEdit2, Qt::Key_Tab);
        auto *combo = F<ui::TComboBox>("cmbBanrisulModalidade");
        ASSERT_TRUE(telateste::EscolheLegenda(combo, QStringLiteral("DOC/TED")));
        // The clearing house "PIX" with a payment type that is not PIX.
        camara->SetEnabled(true);
        camara->findChildren<QRadioButton *>().at(2)->click();
        // Emptying the message list here lets recusa hold the refusal alone, which is then
        // compared as a whole list and not searched.
        script->Take();
        form->B_Grava->click();
        recusa = script->Texts();
        // A refused save must leave the form open, so the clerk can correct the instruction in
        // place.
        aberto = form->Modal();
        // The clerk picks TED and types the supplier's bank, still in the field when saving.
        camara->findChildren<QRadioButton *>().at(1)->click();
        auto *banco = F<ui::TDBEdit>("edtBanrisulBancoFornecedor");
        U_TOLVA::HabilitaCampoEdicao(banco, true);
        banco->SetFocus();
        banco->selectAll();
        // There is no Tab after the typing. The bank code reaches the row only if the save itself
        // runs the exit of the focused field.
        testsupport::Digita(banco, QStringLiteral("341"));
        script->Take();
        form->B_Grava->click();
        saida = script->Texts();
    });
    Detalhe().SpeedButton1Click(nullptr);
    EXPECT_FALSE(novo);
    EXPECT_EQ(recusa, QStringList{PixSomente});
    EXPECT_TRUE(aberto);
    // An abort raised inside the save must not surface as a message of its own.
    EXPECT_TRUE(saida.filter(QStringLiteral("Operation aborted")).isEmpty()) << saida.join(" | ").toStdString();
    // Two clicks on save, the first refused, must leave exactly one row.
    EXPECT_EQ(contagem(), 1) << saida.join(" | ").toStdString();
    // TED is stored as clearing house 018, and 341 is the code that was still being typed when the
    // save was clicked.
    EXPECT_EQ(Valor(QStringLiteral("SELECT CODIGO_COMPENSACAO || '|' || CODIGO_BANCO_FORNECEDOR FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE"
                                   " WHERE SEQUENCIAL_TITULO_PAGAR = 8 AND CODIGO_BANCO_MODALIDADE = 41"))
                  .toString(),
              "018|341");
    // The transaction must be closed and the update cache empty, or a later save could write this
    // row again.
    EXPECT_FALSE(base->InTransaction());
    EXPECT_FALSE(Instrucoes().UpdatesPending());
    browse->utiliza_devolucao = 0;
}

// A Banrisul transfer to the bank data keeps them when it is shown and saved again.
TEST_F(ModalidadeTest, PixDoBanrisulPorDadosBancariosGuardaAContaAoReabrir)
{
    // The rows differ in amount and key: 9101 has kind 05, the bank data, and no key, while 9102
    // has kind 02 with an e-mail key. Their accounts are identical, so any difference after saving
    // comes from the kind.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR,"
                           " VALOR, CODIGO_BANCO_MODALIDADE, MODALIDADE_PAGAMENTO, DESCRICAO_MODALIDADE, CODIGO_COMPENSACAO,"
                           " CODIGO_BANCO_FORNECEDOR, CODIGO_AGENCIA_FORNECEDOR, DIGITO_AGENCIA_FORNECEDOR, CONTA_CORRENTE_FORNECEDOR,"
                           " DIGITO_CONTA_FORNECEDOR, TIPO_CHAVE, CHAVE_PIX, TIPO_CONTA) VALUES"
                           " (9101, 8, 7000, 41, '45', 'Transferências via PIX', '009', 748, 911, '1', 300450, '2', '05', NULL, '01'),"
                           " (9102, 8, 10, 41, '45', 'Transferências via PIX', '009', 748, 911, '1', 300450, '2', '02', 'A@B.COM', '01')"));
    // Oracle joins a null as an empty string, so a cleared column still leaves its separator. Five
    // columns with only the bank filled read 748 followed by four bars.
    auto conta = [this](int id) {
        return Valor(QStringLiteral("SELECT CODIGO_BANCO_FORNECEDOR || '|' || CODIGO_AGENCIA_FORNECEDOR || '|' || DIGITO_AGENCIA_FORNECEDOR"
                                    " || '|' || CONTA_CORRENTE_FORNECEDOR || '|' || DIGITO_CONTA_FORNECEDOR"
                                    "  FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE ID_TITULO_PAGAR_MODALIDADE = :I"),
                     {{"I", id}})
            .toString();
    };
    db::TQuery &q = Reabre();
    browse->Q_TituloPagar.Edit();
    for (int id : {9101, 9102}) {
        ASSERT_TRUE(q.Locate(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), id));
        // Nothing is changed on the form. Showing the row and saving it is enough to bring out a
        // loss of the account.
        script->OnModal([&](ui::TForm &) { form->B_Grava->click(); });
        Detalhe().SpeedButton2Click(nullptr);
        // Another key kind pays to the key: its account goes, as before (the
        // bank comes back from the supplier's register).
        EXPECT_EQ(conta(id), id == 9101 ? QStringLiteral("748|911|1|300450|2") : QStringLiteral("748||||"))
            << script->Texts().join(" | ").toStdString();
        script->Take();
        // The query is read again so that the next Locate works on the stored rows, not on what
        // the last save left in memory.
        Reabre();
    }
}

TEST_F(ModalidadeTest, F3NoBancoPagadorAbreAPesquisaECancelarNaoMudaNada)
{
    // The application's lookup dialog, created at load in the host.
    std::unique_ptr<TF_PesquisaGlobal> pesquisa(ui::TForm::Create<TF_PesquisaGlobal>(nullptr));
    // The form reaches the lookup dialog through this global, so the test lends it one for as long
    // as it runs.
    F_PesquisaGlobal = pesquisa.get();
    Reabre();
    browse->Q_TituloPagar.Edit();
    QVariant antes, depois;
    // The two OnModal handlers are used in the order they are registered: this one for the
    // modality form, the next for the lookup that F3 opens from inside it.
    script->OnModal([&](ui::TForm &) {
        db::TQuery &q = Instrucoes();
        q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(1);
        antes = q.FieldValues(QStringLiteral("CODIGO_BANCO_MODALIDADE"));
        ui::Word f3 = ui::VK_F3;
        // The key goes to the handler by reference, which is why it needs a variable. The call
        // returns after the lookup has closed, so depois is read with the dialog gone.
        form->DBEdit2->OnKeyDown(form->DBEdit2, f3, {});
        depois = q.FieldValues(QStringLiteral("CODIGO_BANCO_MODALIDADE"));
        form->Close();
    });
    script->OnModal([](ui::TForm &f) { f.Close(); });  // the bank lookup, cancelled
    script->Answer(ui::mrNo);                          // nothing to keep
    Detalhe().SpeedButton1Click(nullptr);
    EXPECT_EQ(depois, antes);
    // Two unset variants are equal too, so the comparison above would pass even if the handler had
    // not run. Counting the dialog proves that F3 opened it, and just once.
    int pesquisas = 0;
    for (const ui::ShownDialog &d : script->Shown())
        pesquisas += d.kind == ui::DialogKind::ModalForm && d.value == QLatin1String("F_PesquisaGlobal");
    EXPECT_EQ(pesquisas, 1);
    // The dialog is destroyed when the test ends, and the global must not keep pointing at it.
    F_PesquisaGlobal = nullptr;
}

// Picks a caption in the list of one bank tab and checks which columns its change handler fills,
// clears or leaves alone.
TEST_F(ModalidadeTest, EscolhasNosCombosDasAbasAntigas)
{
    struct Caso {
        double banco;
        const char *combo;
        QString item;  // the caption chosen
        QVariantMap antes;
        QVariantMap depois;  // invalid: null
    };
    // The expected columns depend on the starting ones. On bank 356 the same caption gives
    // FINALIDADE_DOC 98 with PAGAMENTO_FGTS 0 and 22 with 1. On bank 745 the branch 010 stays for
    // the cheque and is cleared for the DOC.
    const QList<Caso> casos{
        {1, "dbFormaLancamento", "Crédito em Conta Corrente", {{"TIPO_CONTRIBUINTE", "2"}},
         {{"MODALIDADE_PAGAMENTO", "01"}, {"CODIGO_BANCO_FORNECEDOR", 1}, {"TIPO_CONTRIBUINTE", QVariant()}}},
        {1, "dbFormaLancamento", "OP à disposição", {},
         {{"MODALIDADE_PAGAMENTO", "10"}, {"CODIGO_BANCO_FORNECEDOR", QVariant()}, {"CONTA_CORRENTE_FORNECEDOR", QVariant()}}},
        {356, "dbFormaLancamentoReal", "Pagamento de Contas e Tributos com Código de Barras", {{"PAGAMENTO_FGTS", 0}},
         {{"MODALIDADE_PAGAMENTO", "11"}, {"FINALIDADE_DOC", "98"}}},
        {356, "dbFormaLancamentoReal", "Pagamento de Contas e Tributos com Código de Barras", {{"PAGAMENTO_FGTS", 1}},
         {{"MODALIDADE_PAGAMENTO", "11"}, {"FINALIDADE_DOC", "22"}}},
        {409, "dbFormaLancamentoUnb", "Crédito em Conta Corrente do Unibanco", {}, {{"CODIGO_BANCO_FORNECEDOR", 409}}},
        {745, "dbFormaLancamentoCtb", "Cheque administrativo", {{"CODIGO_FILIAL", "010"}}, {{"CODIGO_FILIAL", "010"}}},
        {745, "dbFormaLancamentoCtb", "DOC COMPE", {{"CODIGO_FILIAL", "010"}}, {{"CODIGO_FILIAL", QVariant()}}},
        {399, "DBComboBox2", "Liquidação de Títulos em Carteira em outros Bancos", {{"CODIGO_BANCO_FORNECEDOR", 399}},
         {{"MODALIDADE_PAGAMENTO", "31"}, {"CODIGO_BANCO_FORNECEDOR", QVariant()}}},
        {399, "DBComboBox2", "Liquidação de Títulos em Carteira de Cobrança no HSBC", {{"CODIGO_BANCO_FORNECEDOR", QVariant()}},
         {{"MODALIDADE_PAGAMENTO", "30"}, {"CODIGO_BANCO_FORNECEDOR", 399}}},
        {237, "DBCBFormaLancamentoBradesco", "Tributo - IPVA", {}, {{"MODALIDADE_PAGAMENTO", "25"}}},
        {237, "DBCBFormaLancamentoBradesco", "Cadastro de favorecidos", {}, {{"MODALIDADE_PAGAMENTO", "99"}}},
        {33, "dbFormaLancamentoSantander", "Crédito em Conta Corrente", {{"CODIGO_BANCO_FORNECEDOR", 33}},
         {{"MODALIDADE_PAGAMENTO", "01"}, {"CODIGO_BANCO_FORNECEDOR", 33}, {"CODIGO_COMPENSACAO", "000"}}},
    };
    for (const Caso &c : casos) {
        const QString caso = QStringLiteral("%1 %2").arg(c.banco).arg(c.item);
        NovaInstrucao(c.banco);
        db::TQuery &q = Instrucoes();
        // The starting values go in after the form is shown, because FormShow may clear columns,
        // and before the handler that reads them.
        for (auto it = c.antes.cbegin(); it != c.antes.cend(); ++it)
            form->Poe(it.key(), it.value());
        auto *cb = F<ui::TComboBox>(c.combo);
        // The list is bound to this column, so writing the caption selects the item. An index
        // below 0 means that the list has no such caption.
        q.FieldByName(QStringLiteral("DESCRICAO_MODALIDADE")).SetAsString(c.item);
        ASSERT_GE(cb->ItemIndex(), 0) << caso.toStdString();
        script->Take();
        // The handler is run by hand, as the caption was set through the row and not by a pick in
        // the list.
        cb->OnChange(cb);
        for (auto it = c.depois.cbegin(); it != c.depois.cend(); ++it) {
            // Values are compared as text, so an expected integer 409 matches a column that
            // returns it as another numeric type.
            const QVariant v = q.FieldValues(it.key());
            if (!it.value().isValid())
                EXPECT_TRUE(v.isNull()) << caso.toStdString() << " " << it.key().toStdString() << " = " << v.toString().toStdString();
            else
                EXPECT_EQ(v.toString(), it.value().toString()) << caso.toStdString() << " " << it.key().toStdString();
        }
        // For Santander the supplier's bank is already 33, the bank that pays, so the choice must
        // not bring up a message about it.
        if (c.banco == 33)
            EXPECT_TRUE(script->Texts().filter(QStringLiteral("Banco Santander")).isEmpty());
        q.Cancel();
    }
}

// Some tabs hold a page control of their own, and the payment type decides which inner page,
// panels and locks are shown.
TEST_F(ModalidadeTest, PaginasDasAbasPagforEHsbc)
{
    // The layout is set both in the bank table and on the form, so the two agree if the form reads
    // it again.
    LeiauteBradesco(QStringLiteral("PAGFOR"));
    NovaInstrucao(237, {}, QStringLiteral("PAGFOR"));
    auto *cb = F<ui::TComboBox>("DBComboBox1");
    // The supplier's bank is written before the handler runs, since the handler uses it to decide
    // whether Panel14 is shown.
    auto escolhe = [&](const QString &item, const QVariant &bancoFornecedor) {
        form->Poe(QStringLiteral("CODIGO_BANCO_FORNECEDOR"), bancoFornecedor);
        Instrucoes().FieldByName(QStringLiteral("DESCRICAO_MODALIDADE")).SetAsString(item);
        cb->OnChange(cb);
    };
    escolhe(QStringLiteral("Rastreamento de Titulo (DDA)"), 341);
    EXPECT_EQ(F<ui::TPageControl>("PageControl2")->VisibleTabs(), QStringList{"Rastreamento de Titulos (DDA)"});
    EXPECT_TRUE(F<ui::TPanel>("Panel14")->Visible());
    // Same type, other supplier's bank: the panel shows for 341 and hides for 237, the paying bank
    // itself.
    escolhe(QStringLiteral("Rastreamento de Titulo (DDA)"), 237);
    EXPECT_FALSE(F<ui::TPanel>("Panel14")->Visible());
    escolhe(QStringLiteral("TED CIP"), QVariant());
    EXPECT_EQ(F<ui::TPageControl>("PageControl2")->VisibleTabs(), QStringList{"TED CIP"});
    EXPECT_TRUE(F<ui::TDBEdit>("DBEdit1")->ReadOnly());
    EXPECT_TRUE(F<ui::TAdrockDBDateTimeEdit>("AdrockDBDateTimeEdit4")->Visible());
    // Choosing TED CIP also writes to the row, not only to the screen.
    EXPECT_EQ(Instrucoes().FieldByName(QStringLiteral("CAMPO_LIVRE")).AsString(), "C");
    // The combo takes no keys.
    ui::Word tecla = ui::VK_DOWN;
    // The handler receives the key by reference and swallows it by setting it to 0, so the arrow
    // cannot change the type.
    cb->OnKeyDown(cb, tecla, {});
    EXPECT_EQ(tecla, 0);
    Instrucoes().Cancel();

    // Here the type is given before the form is shown, so the inner page has to be chosen by
    // FormShow, without any change in the list.
    NovaInstrucao(399, "02");
    EXPECT_EQ(F<ui::TPageControl>("PageControl3")->VisibleTabs(), QStringList{"Crédito Administrativo"});
    EXPECT_FALSE(F<ui::TDBEdit>("DBEdit7")->ReadOnly());
    EXPECT_TRUE(F<ui::TDBEdit>("DBEdit8")->ReadOnly());
    EXPECT_EQ(F<ui::TDBEdit>("DBEdit8")->Color(), ui::clMenu);
    EXPECT_FALSE(F<ui::TDBEdit>("DBEdit11")->Visible());
    Instrucoes().Cancel();
    // Type 34 is shown on the same form object after type 02, so DBEdit11, hidden a moment ago,
    // has to come back.
    NovaInstrucao(399, "34");
    EXPECT_TRUE(F<ui::TDBEdit>("DBEdit11")->Visible());
    EXPECT_TRUE(F<ui::TCustomRadioGroup>("AdrockDBRadioGroup12")->ReadOnly());
    Instrucoes().Cancel();
}
