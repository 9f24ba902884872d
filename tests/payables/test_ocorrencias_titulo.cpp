/*
 * Runs GoogleTest cases against the occurrence tab of a payable title, calling the form handlers
 * directly and checking the messages shown and the rows left in the database. Aba opens a title in
 * edit with its list. NoEditor registers what to do in the modal editor, so it has to come before
 * the click that opens it. Insere seeds rows by SQL without the editor, while Exclui goes through
 * the real delete handler. Questions are answered from the shared script object, whose answers are
 * queued before the handler runs and whose recorded texts the tests compare.
 */
#include "TitulosFixture.h"

#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_Ocorrencia.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Render.h"

using namespace titulostest;

namespace {

// Compared as a whole with the text shown when a deletion is out of order, so any change of
// wording or accent in the form has to be repeated here.
const QString kOrdem = QStringLiteral(
    "Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do titulo devem ser excluídas de acordo "
    "com a ordem de criação das mesmas, a última criada deverá ser a primeira a ser excluída.");

} // namespace

class OcorrenciasTest : public TitulosTest {
protected:
    // Kinds 7 and 8 carry ATUALIZA_TITULO = 1, which is what brings them under the creation-order
    // rule tested below.
    void SetUp() override
    {
        // The base set-up goes first: the statements below add to its data, and the UPDATE of
        // title 6 would match no row without that title.
        TitulosTest::SetUp();
        // A code kind that starts from the bank number, and a date kind; neither changes the title.
        Executa(QStringLiteral("INSERT INTO TOLVA_FIN.OCORRENCIA_PAGAR (ID_OCORRENCIA_PAGAR, DESCRICAO, COMPLEMENTO, TIPO_COMPLEMENTO, "
                               "CAMPO_MODIFICACAO, TIPO_MODIFICACAO, ATUALIZA_TITULO) VALUES "
                               "(5, 'NOSSO NUMERO INFORMADO', 1, 'C', 'R', 'A', 0), (6, 'DATA DE PROTESTO', 1, 'D', 'P', 'A', 0), "
                               "(7, 'INSTRUCAO A', 0, NULL, NULL, NULL, 1), (8, 'INSTRUCAO B', 0, NULL, NULL, NULL, 1)"));
        // This is the number that kind 5 offers as its initial complement, seen as "00042" in the
        // table of the first test.
        Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET NUMERO_TITULO_BANCO = '00042' WHERE SEQUENCIAL_TITULO_PAGAR = 6"));
    }
    // The returned reference belongs to the detail form, so fetch it again after browse is freed,
    // as ExclusoesRecusadas does on each pass.
    TTituloPagarOcorrencias &Aba(double titulo)
    {
        db::TQuery &t = Abre(titulo);
        // The title is put in edit before the list opens; the first test checks that it is still
        // in edit after several occurrences were added.
        t.Edit();
        auto *o = Detalhe().Ocorrencias;
        o->Abre();
        return *o;
    }
    // The action is copied into the callback because it runs later, when the click opens the modal
    // and this method has already returned.
    void NoEditor(std::function<void(TF_Titulo_Pagar_Detalhe_Ocorrencia &)> acao)
    {
        script->OnModal([acao](ui::TForm &f) {
            // The cast is unchecked, so the next modal form must be the occurrence editor.
            auto &e = static_cast<TF_Titulo_Pagar_Detalhe_Ocorrencia &>(f);
            // A handler may refuse by raising EAbort; catching it here lets the clean-up below run
            // and the test go on to check the messages.
            try {
                acao(e);
            } catch (const rtl::EAbort &) {
            }
            // An editor still open after the action, for example after a refused save, is closed
            // here. The pending record is cancelled first so that it is not left half entered.
            if (e.Visible()) {
                if (e.MainTable->State() != db::dsBrowse)
                    e.MainTable->Cancel();
                e.Close();
            }
        });
    }
    // Sets the kind in code, then calls the exit handler by hand, since that handler is what
    // prepares the complement box and checks permission.
    void Tipo(TF_Titulo_Pagar_Detalhe_Ocorrencia &e, int tipo)
    {
        e.MainTable->FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR")).SetAsInteger(tipo);
        e.DBEdit1Exit(nullptr);
    }
    // Counts every kind on the title, so tests compare against a starting count unless they know
    // the title has no occurrences.
    int Conta(double titulo)
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                     {{"T", titulo}}).toInt();
    }
    // The caller picks the id, and criacao is bound to both DATA and DATA_CRIACAO. The id comes
    // back as a double, ready for Exclui.
    double Insere(int id, int tipo, double titulo, double criacao, const QString &obs = {}, const QVariant &nota = {},
                  const QString &origem = {})
    {
        Executa(QStringLiteral("INSERT INTO TOLVA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, "
                               "SEQUENCIAL_TITULO_PAGAR, DATA, USUARIO, COMPLEMENTO, OBSERVACAO, DATA_CRIACAO, SEQUENCIAL_NOTA_ENTRADA, ORIGEM) "
                               "VALUES (:I, :K, :T, :C, 'TOLVA', '.', :O, :C, :N, :R)"),
                {{"I", id}, {"K", tipo}, {"T", titulo}, {"C", criacao}, {"O", obs}, {"N", nota}, {"R", origem}});
        return id;
    }
    // Reopens the list so that rows written by SQL are seen, then positions on the one to delete.
    // A failed ASSERT_TRUE leaves only this helper, not the calling test.
    void Exclui(TTituloPagarOcorrencias &o, double id)
    {
        o.Abre();
        ASSERT_TRUE(o.Q_HistoricoOcorrencia.Locate(QStringLiteral("ID_HISTORICO_OCORRENCIA"), id));
        try {
            o.b_del_ocorrenciaClick(nullptr);
        } catch (const rtl::EAbort &) {
        }
    }
};

// Each kind decides the complement; the row stores it with the server date and the user.
TEST_F(OcorrenciasTest, AdicionaComplementoConformeOTipo)
{
    // inicial is the text expected right after the kind is chosen and gravado the COMPLEMENTO
    // stored. Kind 5 appears twice: untouched it stores the offered 00042, and typing 00077
    // replaces it. For kind 6 the middle 0 of the mask keeps the slashes out, hence 01022027.
    const struct {
        int tipo;
        const char *digitado;  // nullptr: nothing typed
        bool habilitado;
        const char *mascara, *inicial, *gravado;
    } casos[] = {
        {4, nullptr, false, "", ".", "."},
        {2, "150,00", true, "", "", "150,00"},
        {5, nullptr, true, "", "00042", "00042"},
        {5, "00077", true, "", "00042", "00077"},
        {6, "01022027", true, "!99/99/0000;0;", "", "01022027"},
    };
    TTituloPagarOcorrencias &o = Aba(6);
    int esperadas = Conta(6);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo);
        // Drops texts recorded by the previous case, so the check after the click sees only this
        // one.
        script->Take();
        NoEditor([this, c](TF_Titulo_Pagar_Detalhe_Ocorrencia &e) {
            EXPECT_FALSE(e.AdrockDBDateTimeEdit1->Enabled());
            Tipo(e, c.tipo);
            EXPECT_EQ(e.AdrockMaskEdit1->Enabled(), c.habilitado);
            EXPECT_EQ(e.AdrockMaskEdit1->EditMask(), QString::fromLatin1(c.mascara));
            EXPECT_EQ(e.AdrockMaskEdit1->Text(), QString::fromLatin1(c.inicial));
            if (c.digitado) {
                e.AdrockMaskEdit1->SetText(QString::fromLatin1(c.digitado));
                e.AdrockMaskEdit1Change(e.AdrockMaskEdit1);
            }
            e.MainTable->FieldByName(QStringLiteral("OBSERVACAO")).SetAsString(QStringLiteral("NOTA %1").arg(c.tipo));
            if (c.tipo == 6)
                ui::RenderToPng(&e, DirPng() + QStringLiteral("ocorrencia_editor.png"));
            e.B_GravaClick(nullptr);
        });
        o.b_add_ocorrenciaClick(nullptr);
        EXPECT_TRUE(script->Texts().filter(QStringLiteral("Operação")).isEmpty()) << script->Texts().join("|").toStdString();
        ASSERT_EQ(Conta(6), ++esperadas);
        db::TQuery q(QStringLiteral("Data_Base"));
        // Descending id puts the row just added first, which is the only one read.
        q.SQL().SetText(QStringLiteral("SELECT COMPLEMENTO, USUARIO, DATA, DATA_CRIACAO FROM TOLVA_FIN.HISTORICO_OCORRENCIA "
                                       "WHERE SEQUENCIAL_TITULO_PAGAR = 6 ORDER BY ID_HISTORICO_OCORRENCIA DESC"));
        q.Open();
        EXPECT_EQ(q.FieldByName("COMPLEMENTO").AsString(), QString::fromLatin1(c.gravado));
        EXPECT_EQ(q.FieldByName("USUARIO").AsString(), "TOLVA");
        // DATA holds the day alone: a creation value of 46000.75 must give 46000.
        EXPECT_DOUBLE_EQ(q.FieldByName("DATA").AsFloat(), std::floor(q.FieldByName("DATA_CRIACAO").AsFloat()));
    }
    EXPECT_TRUE(browse->Log_Tolva.startsWith(QStringLiteral("Chave: 6; Emissao: "))) << browse->Log_Tolva.toStdString();
    EXPECT_TRUE(browse->Log_Tolva.contains(QStringLiteral("; Valor: 15.000,00; "))) << browse->Log_Tolva.toStdString();
    EXPECT_EQ(Detalhe().MainTable->State(), db::dsEdit);
    Detalhe().PageControl1->SetActivePage(Detalhe().TabSheet5);
    ui::RenderToPng(&Detalhe(), DirPng() + QStringLiteral("ocorrencias_aba.png"));
}

TEST_F(OcorrenciasTest, SalvarRecusaSemComplementoESemPermissao)
{
    // Kind 6 was accepted in the previous test without this row; listing only another user for it
    // is what shuts TOLVA out.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.OCORRENCIA_PAGAR_USUARIO (ID_OCORRENCIA_PAGAR, USUARIO) VALUES (6, 'OUTRO')"));
    TTituloPagarOcorrencias &o = Aba(8);
    const int antes = Conta(8);
    // Kind 2 starts with an empty complement, so saving without typing is refused.
    NoEditor([this](TF_Titulo_Pagar_Detalhe_Ocorrencia &e) {
        Tipo(e, 2);
        e.B_GravaClick(nullptr);
    });
    o.b_add_ocorrenciaClick(nullptr);
    // No save is attempted here: leaving the code box is enough to bring the permission message.
    NoEditor([this](TF_Titulo_Pagar_Detalhe_Ocorrencia &e) { Tipo(e, 6); });
    o.b_add_ocorrenciaClick(nullptr);
    QStringList textos = script->Texts().filter(QStringLiteral("!"));
    textos.removeDuplicates();  // leaving the code box tells it again
    EXPECT_EQ(textos,
              (QStringList{QStringLiteral("Por Favor informe o Complemento!"),
                           QStringLiteral("Operação não permitida! Usuário: \"TOLVA\", não tem permissão na oocorrencia a pagar: "
                                          "\"DATA DE PROTESTO\".  Por favor, verifique!")}));
    EXPECT_EQ(Conta(8), antes);
}

// Kinds that change the title are removed last-created first.
TEST_F(OcorrenciasTest, ExclusaoSegueAOrdemDeCriacao)
{
    // a is created a day before b, so a cannot go while b exists.
    const double a = Insere(11, 7, 8, hoje - 2), b = Insere(12, 8, 8, hoje - 1);
    TTituloPagarOcorrencias &o = Aba(8);
    script->Answer(ui::mrYes);
    Exclui(o, a);
    // The confirmation comes before the order check, so a refused deletion shows both texts.
    EXPECT_EQ(script->Texts(), (QStringList{QStringLiteral("Deseja excluir registro?"), kOrdem}));
    EXPECT_EQ(Conta(8), 2);
    script->Take();
    script->Answer(ui::mrYes);
    // With b gone, a becomes the last created and the same deletion that failed above succeeds.
    Exclui(o, b);
    script->Answer(ui::mrYes);
    Exclui(o, a);
    EXPECT_EQ(script->Texts(), (QStringList{QStringLiteral("Deseja excluir registro?"), QStringLiteral("Deseja excluir registro?")}));
    EXPECT_EQ(Conta(8), 0);
}

TEST_F(OcorrenciasTest, ExclusoesRecusadas)
{
    // Each statement breaks one condition for deleting occurrence 20. A user without an employee
    // row gets the same message as one without the right.
    const struct {
        const char *caso;
        QString prepara;  // statement that sets the case up
        QString mensagem;
    } casos[] = {
        {"funcionário sem direito",
         QStringLiteral("UPDATE TOLVA_RH.FUNCIONARIO SET PERMITE_EXCLUIR_OCORRENCIA = 0"),
         QStringLiteral("Usuário não possui permissão para excluir a Ocorrência !")},
        {"sem linha de funcionário", QStringLiteral("UPDATE TOLVA_RH.FUNCIONARIO SET USERNAME = 'NINGUEM' WHERE ID_FUNCIONARIO = 1"),
         QStringLiteral("Usuário não possui permissão para excluir a Ocorrência !")},
        {"tipo não permitido",
         QStringLiteral("INSERT INTO TOLVA_FIN.OCORRENCIA_PAGAR_USUARIO (ID_OCORRENCIA_PAGAR, USUARIO) VALUES (4, 'OUTRO')"),
         QStringLiteral("Operação não permitida! Usuário: \"TOLVA\", não tem permissão na Ocorrência à pagar.  Por favor, verifique!")},
        {"ocorrência de logística",
         QStringLiteral("INSERT INTO TOLVA_FIN.OCORRENCIA_LOGISTICA (ID_OCORRENCIA_LOGISTICA, ID_HISTORICO_OCORRENCIA) VALUES (77, 20)"),
         QStringLiteral("Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (77). Por favor, efetue a exclusão "
                        "pela tela de Ocorrência de Logística.")},
        {"gerada pela regra de dia fixo",
         QStringLiteral("UPDATE TOLVA_FIN.HISTORICO_OCORRENCIA SET SEQUENCIAL_NOTA_ENTRADA = 1, ORIGEM = 'A', "
                                      "OBSERVACAO = '(CVF) vencimento' WHERE ID_HISTORICO_OCORRENCIA = 20"),
         QStringLiteral("Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de Vencimento em dias Fixo. "
                        "Por favor verifique.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The screens are rebuilt for each case; the pointer is cleared because the next pass
        // tests it again.
        if (browse) {
            browse->Free();
            browse = nullptr;
        }
        // Undoes what earlier cases changed. The logistics row goes before occurrence 20, which it
        // refers to, and the employee is found by id because one case renames the user.
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.OCORRENCIA_LOGISTICA"));
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.HISTORICO_OCORRENCIA WHERE ID_HISTORICO_OCORRENCIA = 20"));
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.OCORRENCIA_PAGAR_USUARIO WHERE USUARIO = 'OUTRO'"));
        Executa(QStringLiteral("UPDATE TOLVA_RH.FUNCIONARIO SET USERNAME = 'TOLVA', PERMITE_EXCLUIR_OCORRENCIA = 1 WHERE ID_FUNCIONARIO = 1"));
        Insere(20, 4, 8, hoje - 1, QStringLiteral("ANOTADO"));
        // Runs after the insert because some cases update or refer to row 20, and before Aba so
        // that the tab opens on the changed data.
        Executa(c.prepara);
        TTituloPagarOcorrencias &o = Aba(8);
        script->Take();
        script->Answer(ui::mrYes);
        Exclui(o, 20);
        QStringList textos = script->Texts();
        // Only the refusal is compared, whether or not the confirmation was asked first.
        textos.removeAll(QStringLiteral("Deseja excluir registro?"));
        EXPECT_EQ(textos, QStringList{c.mensagem});
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.HISTORICO_OCORRENCIA WHERE ID_HISTORICO_OCORRENCIA = 20")).toInt(), 1);
        script->Take();
    }
}

TEST_F(OcorrenciasTest, CliqueNaDescricaoMostraAObservacao)
{
    TTituloPagarOcorrencias &o = Aba(6);
    ASSERT_FALSE(o.Q_HistoricoOcorrencia.IsEmpty());
    QString mostrado;
    // Capturing mostrado by reference works because the viewer opens and closes inside the cell
    // click below, while the variable is still alive.
    script->OnModal([&mostrado, this](ui::TForm &f) {
        auto &v = static_cast<TF_Titulo_Pagar_Ocorrencia &>(f);
        mostrado = v.mObservacao->Text();
        EXPECT_TRUE(v.mObservacao->ReadOnly());
        ui::RenderToPng(&v, DirPng() + QStringLiteral("ocorrencia_observacao.png"));
        v.Close();
    });
    o.DBGrid4CellClick(nullptr, o.DBGrid4->Columns().at(5));  // "Complemento": nothing
    EXPECT_TRUE(mostrado.isEmpty());
    // Columns count from zero, so this is the fifth one, and its click opens the viewer with the
    // full note.
    o.DBGrid4CellClick(nullptr, o.DBGrid4->Columns().at(4));
    EXPECT_EQ(mostrado, "FORNECEDOR INFORMADO DO ATRASO");
    // The list is back in edit after the viewer.
    EXPECT_EQ(o.Q_HistoricoOcorrencia.State(), db::dsEdit);
    // Leaves the edit state that the click put the list in, so no edit is pending when the test
    // ends.
    o.Q_HistoricoOcorrencia.Cancel();
}
