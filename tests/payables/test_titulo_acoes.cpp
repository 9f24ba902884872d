// The payable-title browse's own actions: alter and delete with the audit
// text, the grid's colours and marks, the listing, the cheque request and
// the audit write.
#include "TitulosFixture.h"

#include "frame/forms/U_Preview.h"
#include "payables/U_Relatorio_Solicitacao_Cheque.h"
#include "platform/report/Printing.h"
#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/GridData.h"

#include <QCoreApplication>

using namespace titulostest;

namespace {

// A printer that keeps what it was sent, or refuses the job.
class TImpressoraTeste : public report::PrinterSystem {
public:
    // Being constructed makes it the current printer system and being destroyed leaves none, so it
    // must live as long as the clicks that print. A second instance would replace the first.
    TImpressoraTeste() { SetCurrent(this); }
    ~TImpressoraTeste() override { SetCurrent(nullptr); }
    QStringList Printers() const override { return {QStringLiteral("Teste")}; }
    void Print(const report::PreparedReport &r, const report::PrintSettings &) override
    {
        // Thrown before the report is stored, so a refused job leaves `impressos` as it was.
        if (falha)
            throw rtl::Exception(QStringLiteral("Impressora desligada"));
        // Stores a copy, so a test can examine the pages after the click has returned.
        impressos.push_back(r);
    }
    bool falha = false;
    std::vector<report::PreparedReport> impressos;
};

// Takes a day count from 30 December 1899 and drops any time of day, giving the date form the
// audit texts use.
QString Dia(double d) { return QDate(1899, 12, 30).addDays(qint64(d)).toString(QStringLiteral("dd/MM/yyyy")); }

// Tests open the browse with Abre, queue the answers to coming dialogs in `script` and only then
// call the click handlers, because a modal dialog is answered from that queue while the click is
// still running.
class Acoes : public TitulosTest {
protected:
    // The grid row of a title key.
    int Linha(double chave)
    {
        // The search moves the query's cursor and leaves it on the row found, so a caller that
        // cares about the current row must set it again, as Seleciona does.
        db::TQuery &t = browse->Q_TituloPagar;
        for (int r = 0; r < t.RecordCount(); ++r) {
            t.SetRecNo(r + 1);
            if (t.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat() == chave)
                return r;
        }
        // Records a failure without stopping the test; the caller goes on with -1.
        ADD_FAILURE() << "no row for " << chave;
        return -1;
    }
    void Seleciona(std::initializer_list<double> chaves)
    {
        // The rows are all looked up before any is selected, since each lookup moves the cursor.
        QList<int> linhas;
        for (double c : chaves)
            linhas << Linha(c);
        // Puts the cursor back on the first row; the cheque test relies on this when it checks
        // RecNo at its end.
        browse->Q_TituloPagar.First();
        auto *g = browse->DBGrid1;
        g->selectionModel()->clearSelection();
        for (int l : linhas)
            g->selectionModel()->select(g->Model()->index(g->Model()->ModelRow(l), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    double PedidoCheque(int chave)
    {
        return Valor(QStringLiteral("SELECT PEDIDO_CHEQUE FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :C"),
                     {{QStringLiteral("C"), chave}})
            .toDouble();
    }
};

} // namespace

// Only the value 1 lets a visaed title be edited; 0, NULL and a missing parameter row all open the
// detail inactive and leave the audit text alone.
TEST_F(Acoes, AlterarTituloVistadoEditaSoComOParametroDaEmpresa)
{
    // Title 6 has a visa and an approval; company 1's parameter decides.
    struct Caso {
        QVariant altera;
        bool edita;
    };
    // The empty QVariant stands for a NULL parameter.
    for (const Caso &c : {Caso{1, true}, Caso{0, false}, Caso{QVariant(), false}}) {
        Executa(QStringLiteral("UPDATE TOLVA_FIN.PARAMETROS SET ALTERA_TITULO_PAGAR = :V WHERE CODIGO_EMPRESA = 1"),
                {{QStringLiteral("V"), c.altera}});
        // Opened again in every round, after the parameter has changed, so no edit state carries
        // over from the round before.
        Abre(6);
        // A marker: it must survive a refused edit and be replaced by an allowed one.
        browse->Log_Tolva = QStringLiteral("anterior");
        bool editando = false, ativa = false;
        // The state is read while the detail is open, because the test needs what the user would
        // see there and not what remains after closing.
        script->OnModal([&](ui::TForm &f) {
            editando = browse->Q_TituloPagar.State() == db::dsEdit;
            ativa = Detalhe().AtivaOuDesativa;
            f.Close();
        });
        browse->B_AlteraClick(browse->B_Altera);
        EXPECT_EQ(editando, c.edita) << c.altera.toString().toStdString();
        EXPECT_EQ(ativa, c.edita);
        if (c.edita)
            EXPECT_TRUE(browse->Log_Tolva.startsWith(QStringLiteral("Chave: 6; Emissao: ")));
        else
            EXPECT_EQ(browse->Log_Tolva, QStringLiteral("anterior"));
    }
    // A company without a parameter row counts as not allowed: title 4 of company 2, visaed.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, TIPO, "
                           "USUARIO, DATA) VALUES (90, 4, 'V', 'TOLVA', :H)"),
            {{QStringLiteral("H"), hoje}});
    // Removes the row itself, unlike the NULL case above, where the row exists and its value is
    // empty.
    Executa(QStringLiteral("DELETE FROM TOLVA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = 2"));
    Abre(4);
    // Starts from the opposite value, so the false checked below can only come from the click.
    Detalhe().AtivaOuDesativa = true;
    browse->Log_Tolva.clear();
    script->OnModal([](ui::TForm &f) { f.Close(); });
    browse->B_AlteraClick(nullptr);
    EXPECT_FALSE(Detalhe().AtivaOuDesativa);
    EXPECT_TRUE(browse->Log_Tolva.isEmpty());
}

// Each click is an action of its own: a parameter a DBA changes between two
// clicks decides the second, while a click reads each column of it once.
TEST_F(Acoes, AlterarTituloVistadoSegueOParametroMudadoEntreDoisCliques)
{
    // A second connection to the same database plays the DBA, so the change does not pass through
    // the connection the forms use.
    const auto dba = db::Connection::Open(conn->Location(), QStringLiteral("TOLVA"));
    auto parametro = [&](int altera) {
        // The table name is quoted as one identifier, dot included, unlike the plain names in the
        // texts given to Executa.
        dba->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.PARAMETROS\" SET ALTERA_TITULO_PAGAR = ?1 WHERE CODIGO_EMPRESA = 1"),
                     {altera});
    };
    auto clica = [&] {
        Abre(6);
        bool editando = false;
        script->OnModal([&](ui::TForm &f) {
            editando = browse->Q_TituloPagar.State() == db::dsEdit;
            f.Close();
        });
        browse->B_AlteraClick(browse->B_Altera);
        // Handles the events the click left queued, as the application's own loop would between
        // two clicks.
        QCoreApplication::processEvents();
        return editando;
    };
    // The sequence 1, 0, 1 tests both directions: an answer kept from the first click would fail
    // the second, and one kept from the second would fail the third.
    parametro(1);
    EXPECT_TRUE(clica());
    parametro(0);
    EXPECT_FALSE(clica());
    parametro(1);
    EXPECT_TRUE(clica());
}

TEST_F(Acoes, TextosDeAuditoriaDeAlterarEExcluir)
{
    // Title 5: open, no approval rows, paid nothing.
    Abre(5);
    script->OnModal([](ui::TForm &f) { f.Close(); });
    browse->B_AlteraClick(nullptr);
    // An open title leaves the settlement date empty after "Baixa:", while a paid amount of
    // nothing is written as 0,00.
    EXPECT_EQ(browse->Log_Tolva, QStringLiteral("Chave: 5; Emissao: %1; Vencimento: %2; Valor: 9.000,00; Baixa: ; "
                                                "Valor Pago: 0,00; Local de cobrança: 1")
                                     .arg(Dia(hoje - 15), Dia(hoje + 15)));
    // Title 7 is settled: the delete text names the number and the settlement, not the site.
    Abre(7);
    // The answer is queued before the click that asks. The audit text is already built when the
    // user says no, so it can be checked without deleting anything.
    script->Answer(ui::mrNo);
    browse->B_ExcluiClick(nullptr);
    // %2 appears twice because title 7 was due and settled on the same day, hoje - 5.
    EXPECT_EQ(browse->Log_Tolva, QStringLiteral("Número: NF-7781; Emissao: %1; Vencimento: %2; Valor: 2.500,00; Baixa: %2; "
                                                "Valor Pago: 2.500,00")
                                     .arg(Dia(hoje - 30), Dia(hoje - 5)));
    EXPECT_TRUE(script->Texts().contains(QStringLiteral("Deseja excluir registro?")));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 7")).toInt(), 1);
}

TEST_F(Acoes, NovoAbreODetalheComParcelas)
{
    Abre(-1);
    bool ativa = false, parcela = false, inserindo = false;
    script->OnModal([&](ui::TForm &f) {
        ativa = Detalhe().AtivaOuDesativa;
        parcela = Detalhe().b_parcela->Enabled();
        inserindo = browse->Q_TituloPagar.State() == db::dsInsert;
        f.Close();
    });
    // Set to false just before the click, so the true seen inside the dialog must come from
    // B_NovoClick.
    Detalhe().AtivaOuDesativa = false;
    browse->B_NovoClick(browse->B_Novo);
    EXPECT_TRUE(ativa);
    EXPECT_TRUE(parcela);
    EXPECT_TRUE(inserindo);
}

TEST_F(Acoes, CoresEMarcasDaGrade)
{
    // Title 5 due today, title 6 overdue since 10 days, title 7 settled; 5 awaits its return.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET DATA_VENCIMENTO = :H WHERE SEQUENCIAL_TITULO_PAGAR = 5"),
            {{QStringLiteral("H"), hoje}});
    // The electronic payment item has no return recorded, which is what makes the PagFor column
    // show title 5 as waiting.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.ITEM_PAGAMENTO_ELETRONICO (ID_ITEM_PAGAMENTO_ELETRONICO, SEQUENCIAL_TITULO_PAGAR) "
                           "VALUES (99, 5)"));
    Abre(0);
    auto *g = browse->DBGrid1;
    // Fatal because the fixed positions 10 and 24 are read next.
    ASSERT_EQ(g->Columns().size(), 25);
    EXPECT_EQ(g->Columns()[10]->Caption(), QStringLiteral("PagFor"));
    EXPECT_EQ(g->Columns()[24]->Caption(), QStringLiteral("No. Frigorífico Cliente"));
    ui::TGridColumn *pagFor = g->ColumnByField(QStringLiteral("RETORNO"));
    ui::TGridColumn *numero = g->ColumnByField(QStringLiteral("NUMERO_TITULO"));
    // Calls the draw handler with a hand-made cell, so colours and pictures are checked without
    // painting the grid. Linha also moves the query to the title being drawn.
    auto desenha = [&](double chave, ui::TGridColumn *col, bool selecionada = false) {
        ui::TGridDrawInfo i;
        i.Row = Linha(chave);
        i.Column = col;
        i.Selected = selecionada;
        i.GridFocused = selecionada;
        browse->DBGrid1DrawColumnCell(g, i);
        return i;
    };
    EXPECT_EQ(desenha(5, numero).FontColor, ui::clBlue);
    EXPECT_EQ(desenha(6, numero).FontColor, ui::clRed);
    // Title 7 is also past its due date, hoje - 5, but being settled it keeps the default colour.
    EXPECT_EQ(desenha(7, numero).FontColor, ui::clDefault);
    // Selection wins over the overdue red.
    EXPECT_EQ(desenha(6, numero, true).FontColor, ui::clWhite);
    const ui::TGridDrawInfo aguardando = desenha(5, pagFor), semRetorno = desenha(6, pagFor);
    // Compared as images, so the pixels decide and not the identity of the pixmap.
    EXPECT_EQ(aguardando.Picture.toImage(), browse->Image2.toImage());
    EXPECT_EQ(semRetorno.Picture.toImage(), browse->Image1.toImage());
    EXPECT_EQ(aguardando.PictureAt, QPoint(14, 2));
    EXPECT_EQ(browse->Image1.size(), QSize(17, 16));
    // Stands in for a user dragging the column wider; releasing the mouse must set it back to 40.
    pagFor->SetWidth(90);
    browse->DBGrid1MouseUp(g);
    EXPECT_EQ(pagFor->Width(), 40);
}

// The titles are marked only after a successful print. The same selection of 5, 6 and 8 serves the
// failed, the cancelled and the successful attempt, so the first two must leave it in place.
TEST_F(Acoes, SolicitacaoDeChequeMarcaSoOQueImprimiu)
{
    TImpressoraTeste impressora;
    Abre(0);
    // Nothing selected: nothing printed, nothing marked.
    browse->DBGrid1->selectionModel()->clearSelection();
    script->AnswerPrint(true);
    browse->b_solicitacaoClick(browse->b_solicitacao);
    EXPECT_TRUE(impressora.impressos.empty());

    // A failing printer marks no title and the failure is reported.
    Seleciona({5, 6, 8});
    impressora.falha = true;
    script->AnswerPrint(true);
    EXPECT_THROW(browse->b_solicitacaoClick(nullptr), rtl::Exception);
    for (int c : {5, 6, 8})
        EXPECT_EQ(PedidoCheque(c), 0) << c;
    // The report form has to be released even when the print ends in an exception.
    EXPECT_EQ(F_Relatorio_Solicitacao_Cheque, nullptr);

    // Cancelling the print dialog ends the action.
    impressora.falha = false;
    script->AnswerPrint(false);
    browse->b_solicitacaoClick(nullptr);
    EXPECT_TRUE(impressora.impressos.empty());

    // Printed: one report over exactly the three titles, and they are marked.
    script->AnswerPrint(true);
    browse->b_solicitacaoClick(nullptr);
    // Fatal because front() on an empty vector is undefined.
    ASSERT_EQ(impressora.impressos.size(), 1u);
    const report::PreparedReport &r = impressora.impressos.front();
    QStringList chaves;
    for (const report::PreparedPage &p : r.Pages())
        for (const report::PageOp *op : p.OpsOf(QStringLiteral("QRDBText_SEQUENCIAL_TITULO_PAGAR")))
            if (op->kind == report::OpKind::Text)
                chaves << op->text;
    EXPECT_EQ(chaves, (QStringList{"5", "6", "8"}));
    // Late charge of title 6: 5.00 a day for the 10 days since its due date.
    EXPECT_TRUE(r.Page(0).TextOf(QStringLiteral("QRDBText_VALOR_MORA")).contains(QStringLiteral("50,00")));
    // Goes through all eight titles, so a mark on one that was not selected fails as well.
    for (int c : {1, 2, 3, 4, 5, 6, 7, 8})
        EXPECT_EQ(PedidoCheque(c), (c == 5 || c == 6 || c == 8) ? 1 : 0) << c;
    // Printing must leave the cursor on the first row, where Seleciona put it.
    EXPECT_EQ(browse->Q_TituloPagar.RecNo(), 1);
}

// The audit row belongs to the caller's transaction: Registra_Log_Tolva neither commits nor rolls
// back, empties the text once it is written and keeps it otherwise.
TEST_F(Acoes, RegistroDeAuditoriaNaoConfirmaOTrabalhoDoChamador)
{
    Abre(5);
    auto linhas = [this] { return Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA.LOG_TOLVA")).toInt(); };
    // The switch reads 1 in the demo data: nothing is written, the text stays.
    QString log = QStringLiteral("Chave: 5");
    browse->Registra_Log_Tolva(log, QStringLiteral("ALTERA"), QStringLiteral("F_Titulo_Pagar"));
    EXPECT_EQ(log, QStringLiteral("Chave: 5"));
    EXPECT_EQ(linhas(), 0);

    // The switch works in reverse: 0 turns the audit on and 1 turns it off.
    Config(QStringLiteral("ATIVA_LOG_AUDITORIA"), 0);
    browse->Registra_Log_Tolva(log, QStringLiteral("ALTERA"), QStringLiteral("F_Titulo_Pagar"));
    EXPECT_TRUE(log.isEmpty());
    // Needs no WHERE because this is the only row written so far.
    EXPECT_EQ(Valor(QStringLiteral("SELECT FORM || '|' || ACTION || '|' || OBSERVACAO || '|' || USUARIO FROM TOLVA.LOG_TOLVA")).toString(),
              QStringLiteral("F_Titulo_Pagar|ALTERA|Chave: 5|TOLVA"));

    // Inside the caller's transaction the row goes with the caller's work.
    base->StartTransaction();
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET NUMERO_TITULO = 'X' WHERE SEQUENCIAL_TITULO_PAGAR = 5"));
    log = QStringLiteral("segundo");
    browse->Registra_Log_Tolva(log, QStringLiteral("EXCLUI"), QStringLiteral("F_Titulo_Pagar"));
    // A commit inside the audit write would end the transaction here and make the caller's
    // rollback useless.
    EXPECT_TRUE(base->InTransaction());
    base->Rollback();
    // Still the one row from before: "segundo" was undone together with the change of number.
    EXPECT_EQ(linhas(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 5")).toString(),
              QStringLiteral("FR-88120"));

    // Its own failure is not swallowed and the text is kept.
    Executa(QStringLiteral("DROP TABLE TOLVA.LOG_TOLVA"));
    log = QStringLiteral("terceiro");
    EXPECT_ANY_THROW(browse->Registra_Log_Tolva(log, QStringLiteral("ALTERA"), QStringLiteral("F_Titulo_Pagar")));
    EXPECT_EQ(log, QStringLiteral("terceiro"));

    browse->InserirTituloPagar(5);
    EXPECT_EQ(script->Texts().last(), QStringLiteral("Teste"));
}

TEST_F(Acoes, ListagemDosTitulos)
{
    Abre(0);
    // Ticks the box that the listing repeats in its heading as "[X] Liquidados".
    browse->CheckBox2->SetChecked(true);
    // Only a click of the button itself prints.
    browse->B_PrintClick(nullptr);
    EXPECT_TRUE(script->Shown().isEmpty());
    bool mostrou = false;
    script->OnModal([&](ui::TForm &f) {
        mostrou = static_cast<TF_Preview &>(f).Executed;
        f.Close();
    });
    browse->B_PrintClick(browse->B_Print);
    EXPECT_TRUE(mostrou);
    EXPECT_EQ(F_Preview, nullptr);

    // Builds the listing directly, without the preview, so its pages can be read here.
    std::unique_ptr<report::Report> r = browse->CriaListagem();
    const report::PreparedReport p = r->Prepare();
    ASSERT_GE(p.PageCount(), 1);
    // The grand total is looked for on the last page.
    const report::PreparedPage &pg = p.Page(p.PageCount() - 1);
    double soma = 0;
    int linhas = 0;
    db::TQuery &t = browse->Q_TituloPagar;
    // The expected sum and row count come from the browse's own query, starting again at First.
    for (t.First(); !t.Eof(); t.Next(), ++linhas)
        soma += t.FieldByName(QStringLiteral("VALOR")).AsFloat();
    EXPECT_EQ(pg.TextOf(QStringLiteral("ppDBCalc_VALOR")), QLocale(QLocale::Portuguese, QLocale::Brazil).toString(soma, 'f', 2));
    int impressas = 0;
    // The count adds 1 for each text operation. It is taken on the first page alone, so it equals
    // the row count only while all titles fit on that page.
    for (const report::PageOp *op : p.Page(0).OpsOf(QStringLiteral("ppDB_NUMERO_TITULO")))
        impressas += op->kind == report::OpKind::Text;
    EXPECT_EQ(impressas, linhas);
    EXPECT_EQ(p.Page(0).TextOf(QStringLiteral("ppLabelCaixa2")), QStringLiteral("[X] Liquidados"));
    EXPECT_EQ(p.Page(0).TextOf(QStringLiteral("ppLabelCaixa4")), QStringLiteral("[ ] PagFor"));
    EXPECT_EQ(pg.TextOf(QStringLiteral("ppUsuario")), QStringLiteral("Usuário: TOLVA"));
    p.PageImage(0).save(DirPng() + QStringLiteral("listagem_titulos_pagar.png"));
}
