// The form as the title detail opens it: add, change and delete an
// instruction through the detail's buttons, and the save's own rules.
#include "ModalidadeFixture.h"

using namespace modalidadetest;

namespace {

// Drives the modality form through the title detail's buttons and checks the rows left in
// TITULO_PAGAR_MODALIDADE. A test sets an OnModal callback and then calls the button's click.
// While the form is up, the callback fills the instruction and presses save, and the table is
// queried once the click has returned. The last test creates a second form instead, to show that
// handlers registered as a family are bound to it and that its routines are called on show.
struct Credito {
    double banco;
    const char *leiaute;
    const char *combo;  // empty: a newer tab, the type comes from its list
    int item;
    const char *tipo;
};

} // namespace

TEST_F(ModalidadeTest, GravaUmaInstrucaoDeCreditoDeCadaBanco)
{
    // The rows all go to title 8 and stay there, so the order counts for the two 237 cases. The
    // item is a position in the combo, not the type: item 3 of DBCBFormaLancamentoBradesco stands
    // for "01".
    const QList<Credito> casos{
        {1, "CNAB 240", "dbFormaLancamento", 0, "01"},
        {33, "CNAB 240", "dbFormaLancamentoSantander", 1, "03"},
        {41, "CNAB 240", "", -1, "01"},
        {237, "PAGFOR", "DBComboBox1", 0, "01"},
        {237, "CNAB 240", "DBCBFormaLancamentoBradesco", 3, "01"},
        {341, "CNAB 240", "dbFormaLancamentoItau", 0, "01"},
        {356, "CNAB 240", "dbFormaLancamentoReal", 0, "01"},
        {399, "CNAB 240", "DBComboBox2", 2, "03"},
        {409, "CNAB 240", "dbFormaLancamentoUnb", 0, "01"},
        {745, "CNAB 240", "dbFormaLancamentoCtb", 0, "071"},
        {637, "CNAB 240", "", -1, "01"},
        {756, "CNAB 240", "", -1, "01"},
        {422, "CNAB 240", "", -1, "CC"},
        {748, "CNAB 240", "", -1, "01"},
    };
    db::TQuery &titulo = browse->Q_TituloPagar;
    Reabre();
    for (const Credito &c : casos) {
        const QString caso = QStringLiteral("%1 %2").arg(c.banco).arg(QString::fromLatin1(c.leiaute));
        // Bank 237 appears twice with different layouts, so its layout has to be set before the
        // form opens.
        if (c.banco == 237)
            LeiauteBradesco(QString::fromLatin1(c.leiaute));
        // Each round needs the title in edit state. Edit is called only from browse, so an edit
        // already under way is left as it is.
        if (titulo.State() == db::dsBrowse)
            titulo.Edit();
        // The callback has to be set before the click, because it runs inside it. It captures by
        // reference, which holds because the click returns before c and caso go out of scope.
        script->OnModal([&](ui::TForm &) {
            db::TQuery &q = Instrucoes();
            q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(c.banco);
            // Setting the field from code does not leave the edit, so its exit handler is called
            // by hand to make the form follow the new bank.
            form->DBEdit2Exit(form->DBEdit2);
            if (*c.combo) {
                auto *cb = form->C<ui::TComboBox>(QString::fromLatin1(c.combo));
                q.FieldByName(QStringLiteral("DESCRICAO_MODALIDADE")).SetAsString(cb->Items().value(c.item));
                // The combo must have followed the caption written to the field. A failed ASSERT
                // leaves only this lambda, before the save, so the loop still goes on to the other
                // banks.
                ASSERT_EQ(cb->ItemIndex(), c.item) << caso.toStdString();
                cb->OnChange(cb);
            } else {
                // With no combo to change, the type and caption are set directly, and
                // AjustaCamposModalidade is called in place of a combo's OnChange.
                q.FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO")).SetAsString(QString::fromLatin1(c.tipo));
                q.FieldByName(QStringLiteral("DESCRICAO_MODALIDADE")).SetAsString(QStringLiteral("Crédito em Conta Corrente"));
                form->AjustaCamposModalidade();
            }
            q.FieldByName(QStringLiteral("VALOR")).SetAsFloat(1);
            form->B_GravaClick(form->B_Grava);
        });
        try {
            Detalhe().SpeedButton1Click(nullptr);
        } catch (const std::exception &e) {
            // The failure is recorded with the messages shown so far, and the remaining banks
            // still run.
            ADD_FAILURE() << caso.toStdString() << ": " << e.what() << ": " << script->Texts().join(" | ").toStdString();
        }
        // The count does not look at the layout. The second 237 case therefore finds its own row
        // and the earlier PAGFOR one, both of type "01", and expects 2; the other cases expect 1.
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 8"
                                       " AND CODIGO_BANCO_MODALIDADE = :B AND MODALIDADE_PAGAMENTO = :T"),
                        {{"B", c.banco}, {"T", QString::fromLatin1(c.tipo)}})
                      .toInt(),
                  c.banco == 237 && QLatin1String(c.leiaute) == QLatin1String("CNAB 240") ? 2 : 1)
            << caso.toStdString() << ": " << script->Texts().join(" | ").toStdString();
        // Clears the messages so that a failure in the next round lists only its own.
        script->Take();
    }
}

TEST_F(ModalidadeTest, AlteraEExcluiPelosBotoesDoDetalhe)
{
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR,"
                           " VALOR, CODIGO_BANCO_MODALIDADE, MODALIDADE_PAGAMENTO, DESCRICAO_MODALIDADE, CODIGO_BANCO_FORNECEDOR,"
                           " CODIGO_AGENCIA_FORNECEDOR, CONTA_CORRENTE_FORNECEDOR, DIGITO_CONTA_FORNECEDOR, RAZAO_SOCIAL_FAVORECIDO,"
                           " TIPO_PESSOA_FAVORECIDO, CNPJ_CPF_FAVORECIDO)"
                           " VALUES (9001, 8, 10, 1, '03', 'DOC/TED - Documento de Crédito', 341, 911, 300450, '2',"
                           " 'EMBALAGENS CENTRO-OESTE S.A.', 'J', '33444555000181')"));
    // Reopened after the INSERT so that the query holds row 9001. Locate makes it the current row,
    // the one the change button works on.
    db::TQuery &q = Reabre();
    ASSERT_TRUE(q.Locate(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), 9001));
    QStringList abas;
    script->OnModal([&](ui::TForm &) {
        // The tabs are read while the form is up and before the type changes; they are compared
        // after the click.
        abas = AbasVisiveis();
        // The stored caption selects its item; choosing another changes the type.
        auto *cb = F<ui::TComboBox>("dbFormaLancamento");
        q.FieldByName(QStringLiteral("DESCRICAO_MODALIDADE")).SetAsString(cb->Items().value(0));
        cb->OnChange(cb);
        form->B_GravaClick(form->B_Grava);
    });
    Detalhe().SpeedButton2Click(nullptr);
    EXPECT_EQ(abas, QStringList{"Banco do Brasil"});
    // Reads type and caption as one text, so both must have moved from "03" and its DOC/TED
    // caption to those of item 0.
    EXPECT_EQ(Valor(QStringLiteral("SELECT MODALIDADE_PAGAMENTO || '/' || DESCRICAO_MODALIDADE FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE"
                                   " WHERE ID_TITULO_PAGAR_MODALIDADE = 9001"))
                  .toString(),
              "01/Crédito em Conta Corrente")
        << script->Texts().join(" | ").toStdString();
    // Deleting also works on the current row, so 9001 is located again after the change.
    ASSERT_TRUE(Instrucoes().Locate(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), 9001));
    script->Answer(ui::mrYes);
    Detalhe().SpeedButton3Click(nullptr);
    EXPECT_TRUE(script->Texts().contains(QStringLiteral("Deseja excluir registro?")));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE ID_TITULO_PAGAR_MODALIDADE = 9001"))
                  .toInt(),
              0);
}

TEST_F(ModalidadeTest, FamiliaDeHandlersLigaPorNomeEForneceRotinas)
{
    // A family as the barcode or lookup sources add one: bound by name when a form is created.
    QStringList chamadas;
    RegistraFamiliaModalidade(QStringLiteral("Teste"), [&chamadas](TF_Titulo_Pagar_Detalhe_Modalidade &f) {
        f.C<ui::TEdit>(QStringLiteral("edtCodBarBB"))->OnExit = [&chamadas](QObject *) { chamadas << QStringLiteral("exit"); };
        f.Rotinas[QStringLiteral("AtualizaGridCamposBoleto")] = [&chamadas](const QString &) { chamadas << QStringLiteral("grade"); };
    });
    // Declared after chamadas, so the form is destroyed first and its handlers never outlive the
    // list they refer to.
    std::unique_ptr<TF_Titulo_Pagar_Detalhe_Modalidade> outro(ui::TForm::Create<TF_Titulo_Pagar_Detalhe_Modalidade>(&Detalhe()));
    EXPECT_TRUE(FamiliasModalidade().contains(QStringLiteral("Teste")));
    // The registered function refers to the local chamadas, so it is replaced before the test
    // ends. The handlers already bound to outro stay, as the calls below show.
    RegistraFamiliaModalidade(QStringLiteral("Teste"), nullptr);
    auto *f = outro.get();
    db::TQuery &q = Reabre();
    q.Insert();
    q.FieldByName(QStringLiteral("CODIGO_BANCO_MODALIDADE")).SetAsFloat(1);
    q.FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO")).SetAsString(QStringLiteral("30"));
    // FormShow is called directly, with no modal run, so the bank and type must already be in the
    // row.
    f->FormShow(nullptr);
    // The boleto rows of Banco do Brasil refill the grid through the family's routine.
    EXPECT_TRUE(chamadas.contains(QStringLiteral("grade")));
    auto *codigo = f->C<ui::TEdit>(QStringLiteral("edtCodBarBB"));
    codigo->OnExit(codigo);
    EXPECT_TRUE(chamadas.contains(QStringLiteral("exit")));
    // Drops the inserted row, which was never posted.
    q.Cancel();
}
