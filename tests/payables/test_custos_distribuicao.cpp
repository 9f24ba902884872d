/*
 * Exercises how a payable title's value is distributed over cost lines: who may do it, sharing by
 * a percentage table, following an entry invoice, the checks of the line editor and the totals
 * shown. A case first prepares rows and settings by SQL, then opens the title, since opening reads
 * them, and then drives the tab or its modal editor with answers queued beforehand. Results are
 * judged by a separate query on the stored lines, by the messages shown and by the labels. Most
 * amounts are compared as whole cents, because the values travel as floating point.
 */
#include "TitulosFixture.h"

#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Render.h"

#include <QCoreApplication>
#include <QTabBar>
#include <QTest>
#include <cmath>
#include "support/BancoContado.h"
#include "support/TestDir.h"

using namespace titulostest;

namespace {

// The placeholder takes the verb of the refused action: adicionar, alterar or excluir.
const QString kSemPermissao = QStringLiteral("Usuário não possui permissão para %1 a Distribuição Financeira !");
const QString kSemPermissaoAprovado =
    QStringLiteral("Usuário não possui permissão para %1 a Distribuição Financeira de Títulos Aprovados ou Vistados !");
const QString kNotaEntrada = QStringLiteral(
    "Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas de Entrada, é necessário "
    "ajustar a Distribuição Financeira da Nota!");

qint64 Centavos(double v) { return std::llround(v * 100.0); }

// Base of the distribution tests. Its helpers write lines, title values and employee rights
// straight into the tables, past the rules of the screens, so a case can also start from a state
// the editor would refuse.
class CustosTest : public TitulosTest {
protected:
    void SetUp() override
    {
        TitulosTest::SetUp();
        // Title 8 starts undistributed: each case builds the lines it needs.
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    }
    // The title detail on `chave` with its cost tab, lines and totals open.
    TTituloPagarDistribuicao &Distribuicao(double chave)
    {
        Abre(chave);
        dist = Detalhe().Distribuicao;
        // The flags come before the lines are reopened, because reopening arranges the tab by
        // them. A case that needs separate commitments sets plano_contas_unificado back to 0 after
        // this call.
        Detalhe().plano_contas_unificado = 1;
        Detalhe().AtivaOuDesativa = true;
        dist->ReabreLinhas();
        return *dist;
    }
    // Reads the stored amounts by a fresh query, ordered by id, so comparing two lists also checks
    // the order in which the lines were created.
    QList<double> Linhas(int titulo)
    {
        db::TQuery q(QStringLiteral("Data_Base"));
        q.SQL().SetText(QStringLiteral("SELECT VALOR FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T "
                                       "ORDER BY ID_CUSTO_TITULO_PAGAR"));
        q.ParamByName(QStringLiteral("T")).SetValue(titulo);
        q.Open();
        QList<double> v;
        for (; !q.Eof(); q.Next())
            v << q.Fields(0).AsFloat();
        return v;
    }
    // Inserts a line without any check, which allows fractions of a cent and totals above the
    // title's value. The cost object is a QVariant so that a null can be stored.
    void Linha(int titulo, double valor, int empenho = 3101, QVariant objeto = 10)
    {
        Executa(QStringLiteral("INSERT INTO TOLVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                               "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR) VALUES (TOLVA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :T, :O, :E, :V)"),
                {{"T", titulo}, {"O", objeto}, {"E", empenho}, {"V", valor}});
    }
    // Has to run before the title is opened, or the detail would still hold the old value.
    void ValorTitulo(int titulo, double valor)
    {
        Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET VALOR = :V WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                {{"V", valor}, {"T", titulo}});
    }
    // Takes variants because an empty right and a zero right are judged differently. It finds the
    // employee by user name, so it changes nothing while that row is renamed.
    void Funcionario(QVariant permite, QVariant alterar)
    {
        Executa(QStringLiteral("UPDATE TOLVA_RH.FUNCIONARIO SET PERMITE_EXCLUIR_DISTRIB_FIN = :P, ALTERAR_DISTRIBUICAO = :A "
                               "WHERE USERNAME = 'TOLVA'"),
                {{"P", permite}, {"A", alterar}});
    }
    // Runs `acao` while the line editor is shown modally; an abort inside is the refusal being tested.
    void NoEditor(std::function<void(TF_Titulo_Pagar_Detalhe_Custo &)> acao)
    {
        // The handler does not save by itself: an action that wants the line stored presses the
        // save button. The action is copied because it runs later, during the click that shows the
        // editor.
        script->OnModal([acao](ui::TForm &f) {
            auto &e = static_cast<TF_Titulo_Pagar_Detalhe_Custo &>(f);
            try {
                acao(e);
            } catch (const rtl::EAbort &) {
            }
            // After a successful save the editor may be closed already; otherwise the pending line
            // is cancelled before the close.
            if (e.Visible()) {
                if (e.MainTable->State() != db::dsBrowse)
                    e.MainTable->Cancel();
                e.Close();
            }
        });
    }
    // Set by Distribuicao and null until its first call.
    TTituloPagarDistribuicao *dist = nullptr; // owned by the detail
};

// The same, through a path that counts the turns a clerk far from the
// server waits for (none on the file).
class CustosContadosTest : public CustosTest {
protected:
    // Wraps the connection the base fixture opens, so the same data and helpers are used while the
    // counter sees the traffic.
    std::unique_ptr<db::Connection> AbreBanco() override { return contado.Abre(CustosTest::AbreBanco()); }
    testsupport::BancoContado contado;
};

} // namespace

TEST_F(CustosTest, DireitoDeDistribuicaoParaAsTresAcoes)
{
    // The two rights treat empty values in opposite ways: an empty or zero permite refuses,
    // whereas alterar refuses on an explicit zero alone. The second right matters when payments
    // need approval, the title is approved or marked (A or V) and its origin is not P.
    const struct {
        QVariant permite, alterar;
        bool semLinha;
        int aprovacao;
        const char *situacao, *origem;
        int mensagem; // 0 allowed, 1 first message, 2 approved-titles message
    } casos[] = {
        {1, 1, false, 0, "A", "D", 0},
        {0, 1, false, 0, "A", "D", 1},
        {QVariant(), 1, false, 0, "A", "D", 1},
        {1, 1, true, 0, "A", "D", 1},              // no employee row
        {1, 0, false, 1, "A", "D", 2},
        {1, 0, false, 1, "V", "D", 2},
        {1, 0, false, 1, "A", "P", 0},              // forecasts stay free
        {1, 0, false, 1, "N", "D", 0},              // not approved
        {1, 0, false, 0, "A", "D", 0},              // payments without approval
        {1, QVariant(), false, 1, "A", "D", 0},     // empty right is not a denial
    };
    const char *palavras[] = {"adicionar", "alterar", "excluir"};
    for (const auto &c : casos) {
        Funcionario(c.permite, c.alterar);
        // Renaming comes after the rights are written, since those are written by user name, and
        // leaves the session's user without an employee row.
        if (c.semLinha)
            Executa(QStringLiteral("UPDATE TOLVA_RH.FUNCIONARIO SET USERNAME = 'OUTRO' WHERE USERNAME = 'TOLVA'"));
        Config(QStringLiteral("APROVACAO_PAGAMENTO"), c.aprovacao);
        Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = :S, ORIGEM = :O WHERE SEQUENCIAL_TITULO_PAGAR = 8"),
                {{"S", c.situacao}, {"O", c.origem}});
        TTituloPagarDistribuicao &d = Distribuicao(8);
        for (int acao = 0; acao < 3; ++acao) {
            // Each action starts with an empty message list, so the comparison below sees the
            // texts of this action alone.
            script->Take();
            const QString palavra = QString::fromLatin1(palavras[acao]);
            SCOPED_TRACE(palavra.toStdString() + " " + c.situacao + c.origem + " caso " + std::to_string(c.mensagem));
            if (c.mensagem == 0) {
                EXPECT_TRUE(d.VerificaPermissaoDistribuicao(acao));
                EXPECT_TRUE(script->Texts().isEmpty());
            } else {
                // The refusal shows its message and then aborts, which stops the caller; the
                // message has to be the single one.
                EXPECT_THROW(d.VerificaPermissaoDistribuicao(acao), rtl::EAbort);
                EXPECT_EQ(script->Texts(), QStringList{(c.mensagem == 1 ? kSemPermissao : kSemPermissaoAprovado).arg(palavra)});
            }
        }
        // Gives the name back, otherwise the rights of the next case would be written to no row.
        if (c.semLinha)
            Executa(QStringLiteral("UPDATE TOLVA_RH.FUNCIONARIO SET USERNAME = 'TOLVA' WHERE USERNAME = 'OUTRO'"));
    }
}

TEST_F(CustosTest, TabelaDeRateioPorPercentualFechaNoCentavo)
{
    // Table 1 shares 60% / 40%; the last line takes the rounding rest.
    const struct {
        double valor, jaDistribuido;
        QList<double> linhas;
    } casos[] = {
        {7500.00, 0, {4500.00, 3000.00}},
        {100.01, 0, {60.01, 40.00}},
        {0.05, 0, {0.03, 0.02}},
        {333.33, 0, {200.00, 133.33}},
        {7500.00, 1000.00, {1000.00, 3900.00, 2600.00}}, // only what is left is shared
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor);
        // Removes the lines of the previous case; left in place they would count as already
        // distributed.
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
        ValorTitulo(8, c.valor);
        if (c.jaDistribuido > 0)
            Linha(8, c.jaDistribuido);
        TTituloPagarDistribuicao &d = Distribuicao(8);
        // Holds the code of the sharing table the button is to apply.
        d.Edit2->SetText(QStringLiteral("1"));
        script->Take();
        // Queued ahead of the click, which asks for confirmation before it writes.
        script->Answer(ui::mrYes);
        d.SpeedButton5Click(nullptr);
        EXPECT_EQ(script->Texts(),
                  QStringList{QStringLiteral("Deseja incluir a Distribuição Financeira com base na Tabela RATEIO ADMINISTRATIVO/COMERCIAL?")});
        const QList<double> linhas = Linhas(8);
        ASSERT_EQ(linhas.size(), c.linhas.size());
        // Summed in integer cents, so no error of floating point addition can hide or fake a
        // missing cent.
        qint64 soma = 0;
        for (int i = 0; i < linhas.size(); ++i) {
            EXPECT_EQ(Centavos(linhas[i]), Centavos(c.linhas[i])) << i;
            soma += Centavos(linhas[i]);
        }
        EXPECT_EQ(soma, Centavos(c.valor));
        // The tab must show the new lines and a zero rest without being reopened by the test.
        EXPECT_EQ(d.Q_Custo_Titulo_Pagar.RecordCount(), c.linhas.size());
        EXPECT_EQ(Centavos(d.ADistribuir()), 0);
        EXPECT_EQ(d.L_A_Distribuir->Caption(), QStringLiteral("0,00"));
    }
}

TEST_F(CustosTest, TabelaDeRateioSemDireitoNaoGravaNada)
{
    Funcionario(0, 1);
    TTituloPagarDistribuicao &d = Distribuicao(8);
    d.Edit2->SetText(QStringLiteral("1"));
    script->Take();
    // The right is checked before the question: the refusal is the one text shown, and no answer
    // had been queued.
    EXPECT_THROW(d.SpeedButton5Click(nullptr), rtl::EAbort);
    EXPECT_EQ(script->Texts(), QStringList{kSemPermissao.arg(QStringLiteral("adicionar"))});
    EXPECT_TRUE(Linhas(8).isEmpty());
    // Answering No writes nothing either.
    Funcionario(1, 1);
    script->Take();
    script->Answer(ui::mrNo);
    d.SpeedButton5Click(nullptr);
    EXPECT_TRUE(Linhas(8).isEmpty());
}

TEST_F(CustosTest, NotaDeEntradaRegeraPorValorDepoisDoCommit)
{
    // The invoice distributes 9000 + 3000: the title's lines follow it in proportion.
    Executa(QStringLiteral("INSERT INTO TOLVA_MAT.NOTA_ENTRADA_CUSTO (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR) "
                           "VALUES (1, 3101, 10, 3000)"));
    TTituloPagarDistribuicao &d = Distribuicao(5);
    // The user changes the value and saves with the detail's button: the
    // save commits first, then the lines follow the new value.
    bool pendenteNoCommit = false;
    script->OnModal([&](ui::TForm &) {
        TF_Titulo_Pagar_Detalhe &detalhe = Detalhe();
        db::TQuery &t = *detalhe.MainTable;
        // Inside the save's transaction the regeneration is only marked.
        detalhe.OnCommit = [&](bool) { pendenteNoCommit = d.CustoPendente() && Linhas(5) == QList<double>{9000.00}; };
        t.Edit();
        t.FieldByName(QStringLiteral("VALOR")).SetAsFloat(1000.01);
        detalhe.B_GravaClick(nullptr);
    });
    // Showing the detail runs the handler above, which edits and saves; the checks that follow see
    // the finished save.
    Detalhe().ShowModal();
    EXPECT_TRUE(pendenteNoCommit);
    EXPECT_FALSE(d.CustoPendente());
    const QList<double> linhas = Linhas(5);
    ASSERT_EQ(linhas.size(), 2);
    // 1000.01 times 9000/12000 is 750.0075, rounded to 750.01; the other line gets the remaining
    // 250.00, so both add up to the new title value.
    EXPECT_EQ(Centavos(linhas[0]), 75001);
    EXPECT_EQ(Centavos(linhas[1]), 25000);
    EXPECT_EQ(Centavos(Valor(QStringLiteral("SELECT VALOR FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 5")).toDouble()), 100001);
    EXPECT_EQ(d.Q_Custo_Titulo_Pagar.RecordCount(), 2);

    // An unchanged value with lines regenerates nothing.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.CUSTO_TITULO_PAGAR SET VALOR = 1 WHERE SEQUENCIAL_TITULO_PAGAR = 5"));
    Distribuicao(5).GeraCustoTituloPagar();
    EXPECT_EQ(Linhas(5), (QList<double>{1, 1}));
}

TEST_F(CustosTest, RateioObrigatorioConfereNoCentavo)
{
    // A round value, so that the fractions below show where the rounding takes place.
    ValorTitulo(8, 100.00);
    // The total is rounded, not the single lines: three times 33.333 is 99.999 and passes as
    // 100.00, whereas lines rounded one by one would give 99.99. A difference of one cent or more
    // is refused in either direction, and a title without lines counts as 0,00.
    const struct {
        QList<double> linhas;
        bool confere;
        const char *soma;
    } casos[] = {
        {{}, false, "0,00"},
        {{60.00, 40.00}, true, ""},
        {{60.00, 39.999}, true, ""},
        {{33.333, 33.333, 33.333}, true, ""},
        {{60.00, 39.98}, false, "99,98"},
        {{60.00, 40.01}, false, "100,01"},
    };
    for (const auto &c : casos) {
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
        for (double v : c.linhas)
            Linha(8, v);
        TTituloPagarDistribuicao &d = Distribuicao(8);
        script->Take();
        if (c.confere) {
            EXPECT_NO_THROW(d.Verifica_Rateio());
            EXPECT_TRUE(script->Texts().isEmpty());
        } else {
            // The message quotes the rounded total beside the title's value, which is how the
            // clerk learns the difference.
            EXPECT_THROW(d.Verifica_Rateio(), rtl::EAbort);
            EXPECT_EQ(script->Texts(), QStringList{QStringLiteral("O total do rateio custo ( ") + QString::fromLatin1(c.soma) +
                                                   QStringLiteral(" ) não confere com o \nvalor do título ( 100,00 ) !")});
            // A refusal leaves the title in edit state so the user can go on correcting; the test
            // cancels that before the next case opens it again.
            EXPECT_EQ(Detalhe().MainTable->State(), db::dsEdit);
            Detalhe().MainTable->Cancel();
        }
    }
    // Not opened for editing: no check.
    Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    TTituloPagarDistribuicao &d = Distribuicao(8);
    // Must follow Distribuicao, which sets the flag to true.
    Detalhe().AtivaOuDesativa = false;
    EXPECT_NO_THROW(d.Verifica_Rateio());
}

TEST_F(CustosTest, NovaLinhaPropoeOQueFaltaDistribuir)
{
    // The cases share one database, so the one that needs title 8 without lines has to stand
    // before the one that adds 1000.10 to it. An over-allocated title gets a negative proposal,
    // -0.01 here, and not zero.
    const struct {
        int titulo;
        QList<double> extra;
        double proposto;
    } casos[] = {
        {8, {}, 7500.00},          // no line: the whole value
        {8, {1000.10}, 6499.90},   // what is left
        {6, {}, 0.00},             // fully allocated
        {7, {0.01}, -0.01},        // over-allocated
    };
    for (const auto &c : casos) {
        for (double v : c.extra)
            Linha(c.titulo, v);
        TTituloPagarDistribuicao &d = Distribuicao(c.titulo);
        // Appending alone fills the proposal, the title's key and a new id; nothing is posted, and
        // the cancel below drops the line.
        d.Q_Custo_Titulo_Pagar.Append();
        EXPECT_EQ(Centavos(d.Q_Custo_Titulo_Pagar.FieldValues(QStringLiteral("VALOR")).toDouble()), Centavos(c.proposto)) << c.titulo;
        EXPECT_EQ(d.Q_Custo_Titulo_Pagar.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toInt(), c.titulo);
        EXPECT_FALSE(d.Q_Custo_Titulo_Pagar.FieldValues(QStringLiteral("ID_CUSTO_TITULO_PAGAR")).isNull());
        d.Q_Custo_Titulo_Pagar.Cancel();
    }
}

TEST_F(CustosTest, EditorGravaLinhaEExcluirAvisaOQueFalta)
{
    TTituloPagarDistribuicao &d = Distribuicao(8);
    // The title goes into edit state before a line is added, as when a clerk is changing it.
    Detalhe().MainTable->Edit();
    NoEditor([](TF_Titulo_Pagar_Detalhe_Custo &e) {
        e.MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO")).SetValue(3101);
        e.MainTable->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetValue(20);
        e.MainTable->FieldByName(QStringLiteral("VALOR")).SetAsFloat(7000);
        e.MainTable->FieldByName(QStringLiteral("CODIGO_HISTORICO")).SetValue(200);
        // Setting fields from code moves no focus, so the exit handlers that look up the
        // descriptions are called by hand.
        e.DBEdit3Exit(nullptr);
        e.DBEdit2Exit(nullptr);
        e.DBEdit4Exit(nullptr);
        EXPECT_EQ(e.MainTable->FieldValues(QStringLiteral("DESCRICAO_EMPENHO")).toString(), QStringLiteral("(3101) DESPESAS BANCARIAS"));
        EXPECT_EQ(e.MainTable->FieldValues(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).toString(), QStringLiteral("COMERCIAL EXPORTACAO"));
        EXPECT_EQ(e.MainTable->FieldValues(QStringLiteral("DESCRICAO_HISTORICO")).toString(), QStringLiteral("DESPESAS DE EXPORTACAO"));
        QDir().mkpath(testsupport::TestDir());
        ui::RenderToPng(&e, testsupport::TestFile(QStringLiteral("custo_linha.png")));
        e.B_GravaClick(nullptr);
    });
    d.b_adicionaClick(nullptr);
    // Checked before the results, so a problem met by the script is reported with its own text.
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join("|").toStdString();
    EXPECT_EQ(Linhas(8), QList<double>{7000});
    // The clerk types history code 200, while the line stores the id of that history, 2.
    EXPECT_EQ(Valor(QStringLiteral("SELECT ID_HISTORICO FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toInt(), 2);
    EXPECT_EQ(d.L_A_Distribuir->Caption(), QStringLiteral("500,00"));
    // A second line for the picture alone. It is deleted again and the tab reopened, so that the
    // deletion below finds a single line.
    Linha(8, 250.5, 3103, 30);
    d.ReabreLinhas();
    ui::RenderToPng(Detalhe().TabSheet2, DirPng() + QStringLiteral("custo_aba.png"), 880, 340);
    Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE CODIGO_EMPENHO = 3103 AND SEQUENCIAL_TITULO_PAGAR = 8"));
    d.ReabreLinhas();

    // Delete: the question, then what is left; No still warns.
    script->Take();
    // Declining keeps the line, and the warning still names the 500 left of 7500 after 7000. It is
    // compared as the last text because the question comes before it.
    script->Answer(ui::mrNo);
    d.b_excluiClick(nullptr);
    EXPECT_EQ(script->Texts().last(), QStringLiteral("Atenção! Faltam 500 a serem distribuídos na apuração dos custos!!!"));
    script->Take();
    script->Answer(ui::mrYes);
    d.b_excluiClick(nullptr);
    EXPECT_TRUE(Linhas(8).isEmpty());
    // With the line gone the whole 7500 is open again.
    EXPECT_EQ(script->Texts().last(), QStringLiteral("Atenção! Faltam 7500 a serem distribuídos na apuração dos custos!!!"));
}

TEST_F(CustosTest, EditorRecusaSemEmpenhoAntesDeQualquerRegra)
{
    TTituloPagarDistribuicao &d = Distribuicao(8);
    Detalhe().MainTable->Edit();
    // Saves an untouched line. The missing commitment must be the single complaint, so it is
    // checked ahead of the cost object and rights rules and ends the save.
    NoEditor([](TF_Titulo_Pagar_Detalhe_Custo &e) { e.B_GravaClick(nullptr); });
    d.b_adicionaClick(nullptr);
    EXPECT_EQ(Mensagens(), QStringList{QStringLiteral("Cadastre um empenho válido!")});
    EXPECT_TRUE(Linhas(8).isEmpty());
}

TEST_F(CustosTest, RegrasDaLinhaAoGravar)
{
    // Moves commitment 3102 into a group of type 'R', which is neither of the kinds the group rule
    // accepts.
    Executa(QStringLiteral("INSERT INTO TOLVA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, TIPO) VALUES (3, 'R')"));
    Executa(QStringLiteral("UPDATE TOLVA_GER.EMPENHO SET CODIGO_GRUPO_EMPENHO = 3 WHERE CODIGO_EMPENHO = 3102"));
    // Each row names the settings, the commitment and the cost object, and the one message
    // expected; a null message means the line is accepted and stored. The same pair, 3101 with
    // object 30, fails with three different texts depending on the account plan and the
    // calculation method.
    const struct {
        int plano;
        const char *calculo;
        int empenho;
        QVariant objeto;
        const char *mensagem;
    } casos[] = {
        {1, "METODO_A", 3101, 30,
         "Objeto Custo não permitido para o usuário ou Objeto de Custo não configurado para a conta, verifique no "
         "Plano de Contas Unificado, aba Objeto Custo!"},
        // The user checks skipped; the pairing check still runs.
        {1, "METODO_C", 3101, 30, "Conta Contábil não cadastrada ou não permitida para o objeto de custo!"},
        {1, "METODO_A", 3102, 20, "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"},
        // Without unified accounts a line without cost object needs the commitment's row of cost object 0.
        {0, "METODO_A", 3101, QVariant(), "Empenho não cadastrado ou não permitido para o objeto de custo!"},
        {0, "METODO_A", 3101, 30, "Objeto Custo Inexistente ou não permitido para o usuário!"},
        {0, "METODO_A", 3101, 20, nullptr},
        {1, "METODO_A", 3101, 10, nullptr},
    };
    for (const auto &c : casos) {
        Config(QStringLiteral("PLANO_CONTAS_UNIFICADO"), c.plano);
        Config(QStringLiteral("CALCULO_FATURAMENTO"), QString::fromLatin1(c.calculo));
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
        TTituloPagarDistribuicao &d = Distribuicao(8);
        // Repeated on the detail because Distribuicao has just set it to 1, whatever the
        // configuration row says.
        Detalhe().plano_contas_unificado = c.plano;
        Detalhe().MainTable->Edit();
        script->Take();
        NoEditor([&c](TF_Titulo_Pagar_Detalhe_Custo &e) {
            // Under the unified plan the account is verified first, since this may fill, clear or
            // lock the cost object. The object under test is written afterwards so that it is the
            // one the save sees.
            if (c.plano == 1)
                e.verifica_conta_contabil(c.empenho);
            e.MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO")).SetValue(c.empenho);
            e.MainTable->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetValue(c.objeto);
            e.B_GravaClick(nullptr);
        });
        d.b_adicionaClick(nullptr);
        SCOPED_TRACE(std::to_string(c.plano) + c.calculo + " " + std::to_string(c.empenho) + " " + c.objeto.toString().toStdString());
        if (c.mensagem) {
            // Comparing the complete list shows that the first broken rule stops the save before
            // another can speak.
            EXPECT_EQ(Mensagens(), QStringList{QString::fromUtf8(c.mensagem)});
            EXPECT_TRUE(Linhas(8).isEmpty());
        } else {
            EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("|").toStdString();
            EXPECT_EQ(Linhas(8).size(), 1);
        }
        // Takes the title out of edit state before the next case opens it again.
        Detalhe().MainTable->Cancel();
    }
}

TEST_F(CustosTest, EditorDeLinhaDeAdiantamentoETelaSemHistorico)
{
    // Line 5 of the advance title 9 has origin 'A': commitment and cost object locked, account shown.
    Config(QStringLiteral("PLANO_CONTAS_UNIFICADO"), 0);
    // Turns the history display off, which the hidden panel below reflects.
    Executa(QStringLiteral("UPDATE TOLVA_FIS.PARAMETRO_CONTABIL SET VALOR_N = 0 WHERE NOME = 'p$_visualiza_historico_titulo_pagar'"));
    TTituloPagarDistribuicao &d = Distribuicao(9);
    // Overrides the value set by Distribuicao, so the editor speaks of commitments, as its label
    // shows.
    Detalhe().plano_contas_unificado = 0;
    // The expectations live in the modal handler; without this flag the test would pass unnoticed
    // if the editor did not open.
    bool viu = false;
    NoEditor([&viu](TF_Titulo_Pagar_Detalhe_Custo &e) {
        viu = true;
        EXPECT_FALSE(e.DBEdit3->Enabled());
        EXPECT_FALSE(e.DBEdit2->Enabled());
        EXPECT_FALSE(e.b_empenho->Enabled());
        EXPECT_FALSE(e.b_objeto->Enabled());
        EXPECT_EQ(e.Label3->Caption(), QStringLiteral("Empenho"));
        // Visibility is asked relative to the editor, which tells whether the label itself is
        // hidden, independent of the windows around it.
        EXPECT_TRUE(e.L_Conta_Contabil->isVisibleTo(&e));
        EXPECT_EQ(e.L_Conta_Contabil->Caption(), QStringLiteral("3101 - DESPESAS BANCARIAS"));
        EXPECT_FALSE(e.Panelhistorico->isVisibleTo(&e));
        ui::RenderToPng(&e, testsupport::TestFile(QStringLiteral("custo_linha_adiantamento.png")));
    });
    d.b_modificaClick(nullptr);
    EXPECT_TRUE(viu);
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join("|").toStdString();
}

TEST_F(CustosTest, ContaDoEmpenhoFixaLiberaOuLimpaOObjeto)
{
    // An account with no cost object linked to it, needed for the last step.
    Executa(QStringLiteral("INSERT INTO TOLVA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO, CODIGO_GRUPO_EMPENHO) "
                           "VALUES (1101, 'BANCOS', 1, 1, 1)"));
    TTituloPagarDistribuicao &d = Distribuicao(8);
    // The editor is used without being shown. It works on the tab's own dataset, so what it fills
    // in or clears can be read from that dataset at once.
    TF_Titulo_Pagar_Detalhe_Custo &e = *d.Editor;
    db::TQuery &l = d.Q_Custo_Titulo_Pagar;
    l.Append();
    // Starts from a different object, so the 30 expected below proves that the check replaced it.
    l.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetValue(10);
    // 3103's account takes exactly one cost object: it is filled and locked.
    e.verifica_conta_contabil(3103);
    EXPECT_EQ(l.FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO")).toInt(), 30);
    EXPECT_EQ(l.FieldValues(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).toString(), QStringLiteral("LOGISTICA"));
    EXPECT_FALSE(e.b_objeto->Enabled());
    EXPECT_TRUE(e.DBEdit2->ReadOnly());
    // 3101's account takes several: the choice is free.
    e.verifica_conta_contabil(3101);
    EXPECT_TRUE(e.b_objeto->Enabled());
    EXPECT_FALSE(e.DBEdit2->ReadOnly());
    EXPECT_EQ(l.FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO")).toInt(), 30);
    // 1101's account takes none: cleared and locked.
    e.verifica_conta_contabil(1101);
    EXPECT_TRUE(l.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).IsNull());
    EXPECT_FALSE(e.b_objeto->Enabled());
    // Drops the appended line; nothing of this test reaches the table.
    l.Cancel();
}

TEST_F(CustosTest, TituloDeNotaDeEntradaSoMudaValorNotaEHistorico)
{
    // Title 5 comes from an entry invoice, whose own distribution governs its cost lines.
    TTituloPagarDistribuicao &d = Distribuicao(5);
    db::TQuery &l = d.Q_Custo_Titulo_Pagar;
    ASSERT_EQ(l.RecordCount(), 1);
    // A new line is refused.
    l.Append();
    l.FieldByName(QStringLiteral("CODIGO_EMPENHO")).SetValue(3103);
    l.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetValue(30);
    script->Take();
    EXPECT_THROW(l.Post(), rtl::EAbort);
    // Looks for the text among the messages instead of comparing the list, since others may be
    // shown with it.
    EXPECT_TRUE(script->Texts().contains(kNotaEntrada));
    l.Cancel();
    // A changed commitment is refused; a changed amount and note pass.
    l.First();
    l.Edit();
    l.FieldByName(QStringLiteral("CODIGO_EMPENHO")).SetValue(3101);
    l.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetValue(10);
    script->Take();
    EXPECT_THROW(l.Post(), rtl::EAbort);
    EXPECT_TRUE(script->Texts().contains(kNotaEntrada));
    l.Cancel();
    l.Edit();
    l.FieldByName(QStringLiteral("VALOR")).SetAsFloat(8999.99);
    l.FieldByName(QStringLiteral("OBSERVACAO")).SetAsString(QStringLiteral("AJUSTE"));
    script->Take();
    EXPECT_NO_THROW(l.Post()) << script->Texts().join("|").toStdString();
    // Throws away the posted change, so the deletion below starts from the stored line.
    l.CancelUpdates();
    // Deleting is refused.
    script->Take();
    EXPECT_THROW(l.Delete(), rtl::EAbort);
    EXPECT_TRUE(script->Texts().contains(kNotaEntrada));
}

TEST_F(CustosTest, DireitosDaSessaoBarramAsEscritas)
{
    Linha(8, 1000);
    TTituloPagarDistribuicao &d = Distribuicao(8);
    // No delete right: the line stays.
    hostdb::SetSessionRights(*conn, 0, 0, 1);
    script->Take();
    // The click may abort or simply return; what counts is that the row is still there.
    try {
        d.b_excluiClick(nullptr);
    } catch (const rtl::EAbort &) {
    }
    EXPECT_EQ(Linhas(8), QList<double>{1000});
    // No insert right: the sharing table writes nothing and asks nothing.
    hostdb::SetSessionRights(*conn, 1, 0, 0);
    d.Edit2->SetText(QStringLiteral("1"));
    script->Take();
    // A single message and no question: the session's right is tested before the confirmation,
    // even though the employee's own permission is in place.
    EXPECT_THROW(d.SpeedButton5Click(nullptr), rtl::EAbort);
    EXPECT_EQ(Mensagens(), QStringList{QStringLiteral("Usuário sem permissão para incluir registros.")});
    EXPECT_EQ(Linhas(8), QList<double>{1000});
}

// Return mode: the tab inserts and edits the line itself and shows the
// editor, whose save writes without a transaction and whose close asks
// Yes or No; a delete needs no question and is written at once.
TEST_F(CustosTest, ModoDevolucaoDaDistribuicaoEDoEditor)
{
    TTituloPagarDistribuicao &d = Distribuicao(8);
    // Switches the return mode on for the browse form; it is set back to 0 at the end of the test.
    browse->utiliza_devolucao = 1;
    Detalhe().MainTable->Edit();
    // Starts true, so the test also fails if the editor does not appear.
    bool novo = true;
    NoEditor([&novo](TF_Titulo_Pagar_Detalhe_Custo &e) {
        novo = e.B_Novo->Enabled();
        e.MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO")).SetValue(3101);
        e.MainTable->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetValue(20);
        e.MainTable->FieldByName(QStringLiteral("VALOR")).SetAsFloat(7000);
        e.DBEdit3Exit(nullptr);
        e.B_GravaClick(nullptr);
    });
    d.b_adicionaClick(nullptr);
    EXPECT_FALSE(novo);
    EXPECT_EQ(Linhas(8), QList<double>{7000});
    EXPECT_EQ(d.L_A_Distribuir->Caption(), QStringLiteral("500,00"));
    // Changed, then closed: No keeps the stored line, Yes writes it.
    for (int resposta : {ui::mrNo, ui::mrYes}) {
        // Uses a handler of its own, since the shared helper would cancel the change before
        // closing and the question would not be asked.
        script->OnModal([this, resposta](ui::TForm &f) {
            auto &e = static_cast<TF_Titulo_Pagar_Detalhe_Custo &>(f);
            e.MainTable->FieldByName(QStringLiteral("VALOR")).SetAsFloat(7500);
            script->Answer(resposta);
            e.Close();
        });
        d.b_modificaClick(nullptr);
        EXPECT_EQ(Linhas(8), QList<double>{resposta == ui::mrYes ? 7500.0 : 7000.0});
        // The last dialog shown is the question of the close, and it offers Yes and No without a
        // way to cancel.
        EXPECT_EQ(script->Shown().at(script->Shown().size() - 1).buttons, ui::mbYesNo);
        script->Take();
    }
    // No answer is queued: in this mode the deletion must go through without asking.
    d.b_excluiClick(nullptr);
    EXPECT_TRUE(Linhas(8).isEmpty());
    EXPECT_FALSE(script->Texts().contains(QStringLiteral("Deseja excluir registro?")));
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join("|").toStdString();
    browse->utiliza_devolucao = 0;
    Detalhe().MainTable->Cancel();
}

TEST_F(CustosTest, TabelaDeRateioSoNoPlanoUnificado)
{
    TTituloPagarDistribuicao &d = Distribuicao(8);
    // Both plans run on the same open title, so reopening the lines is enough to switch the panel
    // and the column caption.
    for (int plano : {1, 0}) {
        Detalhe().plano_contas_unificado = plano;
        d.ReabreLinhas();
        // Asked relative to the tab sheet because the detail is not on screen in this test.
        EXPECT_EQ(d.Panel12->isVisibleTo(Detalhe().TabSheet2), plano == 1);
        EXPECT_EQ(d.DBGrid2->Columns().at(2)->Caption(), plano == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
    }
}

TEST_F(CustosTest, OTituloDescontadoNoContratoDoDemoMostraADistribuicaoESeusTotais)
{
    // Uses the demo rows unchanged: two lines that together cover the whole 4.800,00, so nothing
    // is left to distribute.
    TTituloPagarDistribuicao &d = Distribuicao(10);
    EXPECT_EQ(d.Q_Custo_Titulo_Pagar.RecordCount(), 2);
    EXPECT_EQ(d.L_Valor_Titulo->Caption(), QStringLiteral("4.800,00"));
    EXPECT_EQ(d.L_Distribuido->Caption(), QStringLiteral("4.800,00"));
    EXPECT_EQ(d.L_A_Distribuir->Caption(), QStringLiteral("0,00"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT ID_CONTRATO_CAMBIO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 10")).toInt(), 5);
}

namespace {

// The tab of the title detail's page control whose caption reads `legenda`, clicked.
bool ClicaAba(ui::TPageControl *pc, const QString &legenda)
{
    auto *barra = pc->findChild<QTabBar *>();
    if (!barra)
        return false;
    for (int i = 0; i < barra->count(); ++i)
        if (barra->tabText(i) == legenda) {
            // A real mouse click on the middle of the tab, so that the page changes by the same
            // path as for a user.
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
            return pc->ActivePage() && pc->ActivePage()->Caption() == legenda;
        }
    return false;
}

} // namespace

// What the clerk reads below the lines when the title detail opens on the
// tab: the title's value, what its stored lines hold and what is left.
TEST_F(CustosTest, OsTotaisDaAbaMostramOValorDoTituloTambemSemLinhas)
{
    const struct {
        const char *caso;
        QList<double> linhas;
        const char *valor, *distribuido, *falta;
    } casos[] = {
        {"nothing distributed", {}, "7.500,00", "0,00", "7.500,00"},
        {"part distributed", {1000.10}, "7.500,00", "1.000,10", "6.499,90"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
        for (double v : c.linhas)
            Linha(8, v);
        // Opens the title without the Distribuicao helper, so no test code reopens the lines: the
        // totals must come from the detail's own opening and the click on the tab.
        Abre(8);
        QStringList lidos;
        script->OnModal([&](ui::TForm &f) {
            EXPECT_TRUE(ClicaAba(Detalhe().PageControl1, QStringLiteral("Distribuição Financeira")));
            // Looks the labels up by object name in the form being shown, and the captions are
            // read while it is still open.
            auto texto = [&](const char *nome) { return f.findChild<ui::TLabel *>(QString::fromLatin1(nome))->Caption(); };
            lidos << texto("L_Valor_Titulo") << texto("L_Distribuido") << texto("L_A_Distribuir");
            f.Close();
        });
        Detalhe().ShowModal();
        // The three captions must agree: 7500.00 less 1000.10 leaves 6499.90, and without lines
        // the whole value is left.
        EXPECT_EQ(lidos, QStringList({c.valor, c.distribuido, c.falta}));
        script->Take();
    }
}

// The line editor repeats the totals beside the line's value: with no line
// yet, nothing distributed and the whole title still to distribute.
TEST_F(CustosTest, OEditorDaPrimeiraLinhaMostraOsTotais)
{
    Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    TTituloPagarDistribuicao &d = Distribuicao(8);
    Detalhe().MainTable->Edit();
    QStringList lidos;
    // Reads and does not save: the first caption is what has been distributed, the second what is
    // left. The helper then closes the editor with the new line cancelled.
    NoEditor([&lidos](TF_Titulo_Pagar_Detalhe_Custo &e) { lidos << e.DBText12->Caption() << e.DBText13->Caption(); });
    d.b_adicionaClick(nullptr);
    EXPECT_EQ(lidos, QStringList({QStringLiteral("0,00"), QStringLiteral("7.500,00")}));
}

// The editor's Grava saves the line and closes, and its close shows the
// totals read again: they come with the save's commit, so that closing
// costs the clerk no turn beyond the save's. The lines and totals stay.
TEST_F(CustosContadosTest, OEditorFechaAposGravarComOsTotaisDoCommit)
{
    TTituloPagarDistribuicao &d = Distribuicao(8);
    Detalhe().MainTable->Edit();
    // A line of `valor` typed and saved, by the Grava button (`fecha`) or
    // by the save alone: the fewest turns of the save of `vezes` lines, the
    // reading session's end sometimes counting as a turn of its own.
    auto grava = [&](int vezes, double valor, bool fecha) {
        // -1 stands for no measurement yet, so the first count replaces it whatever its size.
        long long menor = -1;
        for (int i = 0; i < vezes; ++i) {
            NoEditor([&](TF_Titulo_Pagar_Detalhe_Custo &e) {
                e.MainTable->FieldByName(QStringLiteral("CODIGO_EMPENHO")).SetValue(3101);
                e.MainTable->FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).SetValue(20);
                e.MainTable->FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
                e.MainTable->FieldByName(QStringLiteral("CODIGO_HISTORICO")).SetValue(200);
                // Delivers events still waiting from the opening, so that their turns are not
                // charged to the save.
                QCoreApplication::sendPostedEvents();
                const long long antes = contado.Assentadas();
                if (fecha)
                    e.B_GravaClick(nullptr);
                else
                    e.Grava();
                // Taken before the helper closes an editor left open by the plain save, so that
                // variant counts the save alone, while the button's count includes its close.
                const long long voltas = contado.Assentadas() - antes;
                menor = menor < 0 ? voltas : std::min(menor, voltas);
            });
            d.b_adicionaClick(nullptr);
            QCoreApplication::sendPostedEvents();
        }
        return menor;
    };
    // A first save whose count is dropped, so that one-time costs do not enter the comparison.
    grava(1, 100, true);
    const long long so = grava(5, 200, false);
    const long long eFecha = grava(5, 300, true);
    // The saving button may cost no more than the save by itself, which means that the close and
    // its totals add no turn.
    EXPECT_LE(eFecha, so);
    EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join(" | ").toStdString();
    // One line of 100, five of 200 and five of 300 make 2600, which leaves 4900 of the title's
    // 7500; all eleven saves were stored, in order.
    EXPECT_EQ(Linhas(8), (QList<double>{100, 200, 200, 200, 200, 200, 300, 300, 300, 300, 300}));
    EXPECT_EQ(d.L_Distribuido->Caption(), QStringLiteral("2.600,00"));
    EXPECT_EQ(d.L_A_Distribuir->Caption(), QStringLiteral("4.900,00"));
}
