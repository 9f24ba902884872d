// Browse bases: rights on buttons and menu items, filter memory, title
// sorts, listing titles, the one-row refresh.
#include "FormsFixture.h"

#include "frame/forms/C_EntryGrid2.h"
#include "frame/forms/C_EntryGrid5.h"
#include "frame/forms/U_FiltroGlobal2.h"
#include "frame/forms/U_Preview.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"

#include <QFileInfo>
#include <QTest>
#include "support/TestDir.h"

using namespace formstest;
using namespace ui;

namespace {

// Tests two generations of browse forms, TF_EntryGrid5 and TF_EntryGrid2, through one small
// descendant of each over the same bank table. The fixture replaces the dialog factories in
// DialogosBrowse() with fakes that write to a shared log, so a test can check what a form asked
// for and in which order. Tests that need the real listing or filter first put the saved factory
// back. Rights are set before a form is created, and the test frees each form itself.
const char *const kSqlBancos = "select codigo_banco, nome from tolva_fin.banco\n"
                               "/* Clausula WHERE */\n"
                               "/* Clausula ORDER BY */\n"
                               "order by codigo_banco";

// The base brings the query, its data source and its update object. The descendant adds the SQL
// and a grid, and stores that grid in Grid, without which printing does nothing.
class TF_Bancos5 : public frame::TF_EntryGrid5 {
public:
    explicit TF_Bancos5(QWidget *owner = nullptr) : TF_EntryGrid5(owner, "F_Bancos5")
    {
        SetCaption("Bancos");
        MainTable->SQL().SetText(kSqlBancos);
        // :CODIGO_BANCO and :NOME take the new values, while the OLD_ prefix in the delete below
        // asks for the key as it was read. There is no update text because these tests only insert
        // and delete through this form.
        UPD_MainTable.InsertSQL.SetText("insert into tolva_fin.banco (codigo_banco, nome) values (:CODIGO_BANCO, :NOME)");
        UPD_MainTable.DeleteSQL.SetText("delete tolva_fin.banco where codigo_banco = :OLD_CODIGO_BANCO");
        Grid_Bancos = new TDBGrid(this, "Grid_Bancos");
        Grid_Bancos->SetAlign(alClient);
        Grid_Bancos->SetDataSource(&DS_MainTable);
        Grid = Grid_Bancos;
    }
    // Unhooks the grid while the base's data source still exists. The base members are destroyed
    // after this body, and the grid must not be left pointing at them.
    ~TF_Bancos5() override { Grid_Bancos->SetDataSource(nullptr); }
    TDBGrid *Grid_Bancos;
};

// Unlike the other browse, this one owns its query, update object and data source and hands the
// query to the base through the MainTable pointer.
class TF_Bancos2 : public frame::TF_EntryGrid2 {
public:
    explicit TF_Bancos2(QWidget *owner = nullptr) : TF_EntryGrid2(owner, "F_Bancos2")
    {
        SetCaption("Bancos");
        Q_Banco.SQL().SetText("select codigo_banco, nome from tolva_fin.banco\norder by codigo_banco");
        // With cached updates a Post stays in the dataset and does not reach the table. The row
        // refresh test relies on that.
        Q_Banco.SetCachedUpdates(true);
        Q_Banco.UpdateObject = &UPD_Banco;
        UPD_Banco.ModifySQL.SetText("update tolva_fin.banco set nome = :NOME where codigo_banco = :OLD_CODIGO_BANCO");
        DS_Banco.SetDataSet(&Q_Banco);
        Grid_Bancos = new TDBGrid(this, "Grid_Bancos");
        Grid_Bancos->SetAlign(alClient);
        Grid_Bancos->SetDataSource(&DS_Banco);
        Grid = Grid_Bancos;
        MainTable = &Q_Banco;
    }
    // The body runs before the members are destroyed, so grid, data source and query are separated
    // while all three are still alive.
    ~TF_Bancos2() override
    {
        Grid_Bancos->SetDataSource(nullptr);
        DS_Banco.SetDataSet(nullptr);
    }
    // Declared ahead of the data source, so it is destroyed after it.
    db::TQuery Q_Banco{"Data_Base"};
    db::TUpdateSQL UPD_Banco;
    db::TDataSource DS_Banco;
    TDBGrid *Grid_Bancos;
};

// Records what a browse asks of the listing.
struct FakeListagem : frame::IListagem {
    // Not owned: it points at the fixture's log, which outlives the listing.
    QStringList *log;
    explicit FakeListagem(QStringList *l) : log(l) {}
    void SetTitulo(const QString &t) override { *log << "titulo:" + t; }
    // Opens no window, so tests that use this fake need no modal handler for a print.
    void Preview() override { *log << "preview"; }
};

// DialogosBrowse() returns a reference to shared state. The fixture copies it before putting in
// its fakes and writes the copy back at the end, so that no fake with a pointer to this log stays
// behind for the next test.
class EntryGridTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        salvos = frame::DialogosBrowse();
        auto &d = frame::DialogosBrowse();
        d.Listagem = [this](TDBGrid &g) { log << "listagem:" + g.Name(); return std::make_unique<FakeListagem>(&log); };
        d.Listagem5 = [this](TDBGrid *g, TcxGridDBTableView *v) {
            // A browse passes either a grid or a view. The grid wins when it is set, and the view
            // is used only when it is null.
            log << "listagem5:" + (g ? g->Name() : v->Name());
            return std::make_unique<FakeListagem>(&log);
        };
    }
    void TearDown() override
    {
        frame::DialogosBrowse() = salvos;
        FormsTest::TearDown();
    }
    // Walks the whole dataset and leaves it at the end, so it must not be called where the current
    // record matters.
    static QString Linhas(db::TQuery &q)
    {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName("NOME").AsString();
        return out.join(',');
    }
    // Case-sensitive, which is why a caller that wants both spellings converts the text to upper
    // case first.
    static int Conta(const QString &texto, const QString &parte) { return int(texto.count(parte)); }
    QStringList log;
    frame::TDialogosBrowse salvos;
};

// "B_Novo=1 ..." of the four buttons and their items.
QString Botoes(frame::TEntryGridBase &f)
{
    // Each pair is the button and then its menu item: "imprime=01" means a disabled button beside
    // an enabled item.
    return QString("novo=%1%2 altera=%3%4 exclui=%5%6 imprime=%7%8")
        .arg(f.B_Novo->Enabled()).arg(f.Novo1->Enabled).arg(f.B_Altera->Enabled()).arg(f.Altera1->Enabled)
        .arg(f.B_Exclui->Enabled()).arg(f.Exclui1->Enabled).arg(f.B_Print->Enabled()).arg(f.Imprime1->Enabled);
}

TEST_F(EntryGridTest, Generation5ButtonsFollowRightsAndRowsAfterOpenPostAndDelete)
{
    // A 1 in noInsert or noDelete withholds the right. The three texts are the states expected
    // after opening, after posting one row and after deleting it.
    struct Caso { int noInsert, noDelete; bool vazio; const char *depoisAbrir, *depoisPost, *depoisDelete; };
    // The third case starts without rows and without the insert right. Everything is off at first,
    // the posted row switches on all but novo, and the delete switches it off again.
    const Caso casos[] = {
        {0, 0, false, "novo=11 altera=11 exclui=11 imprime=11", "novo=11 altera=11 exclui=11 imprime=11",
         "novo=11 altera=11 exclui=11 imprime=11"},
        {0, 1, false, "novo=11 altera=11 exclui=00 imprime=11", "novo=11 altera=11 exclui=00 imprime=11",
         "novo=11 altera=11 exclui=00 imprime=11"},
        {1, 0, true, "novo=00 altera=00 exclui=00 imprime=00", "novo=00 altera=11 exclui=11 imprime=11",
         "novo=00 altera=00 exclui=00 imprime=00"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.depoisAbrir);
        Direitos(c.noInsert, 0, c.noDelete);
        // The quotes make TOLVA_FIN.BANCO a single table name with a dot in it, not a schema and a
        // table.
        conn->Execute("DELETE FROM \"TOLVA_FIN.BANCO\"");
        if (!c.vazio)
            conn->Execute("INSERT INTO \"TOLVA_FIN.BANCO\" (CODIGO_BANCO, NOME) VALUES (1, 'Banco do Brasil')");
        auto *f = TForm::Create<TF_Bancos5>(nullptr);
        f->Show();
        EXPECT_EQ(Botoes(*f), c.depoisAbrir);
        // Appends on the dataset and not through B_Novo, so a row can be added even in the case
        // where that button is disabled.
        f->MainTable->Append();
        f->MainTable->FieldByName("CODIGO_BANCO").SetAsInteger(104);
        f->MainTable->FieldByName("NOME").SetAsString("Caixa");
        f->MainTable->Post();
        EXPECT_EQ(Botoes(*f), c.depoisPost);
        // The posted row is still current, so this removes 104. Banco do Brasil stays where it was
        // inserted, and the table is empty in the third case.
        f->MainTable->Delete();
        EXPECT_EQ(Botoes(*f), c.depoisDelete);
        // A hidden button is left alone.
        EXPECT_FALSE(f->B_Pesquisa_Principal->Visible());
        f->B_Sair->Click();
        f->Free();
    }
}

TEST_F(EntryGridTest, Generation2ShowsTheRightsOnceAndViewsWithoutTheUpdateRight)
{
    struct Caso { int i, u, d; const char *botoes; const char *altera; };
    // Losing the update right does not disable altera. The button stays usable and changes its
    // caption to Visualiza, whereas insert and delete are switched off.
    const Caso casos[] = {
        {0, 0, 0, "novo=11 altera=11 exclui=11 imprime=01", "&Altera"},
        {1, 1, 1, "novo=00 altera=11 exclui=00 imprime=01", "&Visualiza"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.altera);
        Direitos(c.i, c.u, c.d);
        auto *f = TForm::Create<TF_Bancos2>(nullptr);
        f->Show();
        EXPECT_EQ(Botoes(*f), c.botoes);
        EXPECT_EQ(f->B_Altera->Caption(), c.altera);
        // Print stays as the layout has it (disabled) until a descendant enables it.
        EXPECT_EQ(f->Q_Banco.RecordCount(), 3);
        f->Free();
    }
}

TEST_F(EntryGridTest, ListingTitlesPutABlankBetweenTheWordAndTheCaption)
{
    // Only the newer generation follows the active language. The older one keeps "Listagem" for
    // all three, as the expected log below shows.
    const QStringList esperados = {"titulo:Listagem Bancos", "titulo:Listado Bancos", "titulo:Report Bancos"};
    auto *f5 = TForm::Create<TF_Bancos5>(nullptr);
    auto *f2 = TForm::Create<TF_Bancos2>(nullptr);
    for (int lingua = 1; lingua <= 3; ++lingua) {
        // Set after both forms exist, so the word has to be chosen at the click and not when the
        // form is built.
        frame::DispatcherPrincipal().SetActiveLanguage(lingua);
        f5->B_Print->Click();
        f2->B_Print->Click();
        EXPECT_EQ(log, QStringList({"listagem5:Grid_Bancos", esperados[lingua - 1], "preview", "listagem:Grid_Bancos",
                                    "titulo:Listagem Bancos", "preview"}));
        log.clear();
    }
    // The dispatcher is shared between tests, so the language goes back to 1.
    frame::DispatcherPrincipal().SetActiveLanguage(1);
    // No grid set: nothing is printed.
    f5->Grid = nullptr;
    f5->B_Print->Click();
    EXPECT_TRUE(log.isEmpty());
    f5->Free();
    f2->Free();
}

// The criteria dialog: its own criteria table; each run records what it was
// given, adds one criterion and reports the scripted answer.
struct FakeFiltro2 : frame::IFiltroGlobal2 {
    db::TQuery criterios{"Data_Base"};
    db::TUpdateSQL upd;
    QStringList *log;
    bool ok;
    FakeFiltro2(QStringList *l, bool resposta) : log(l), ok(resposta)
    {
        // The condition 1 = 0 gives an empty result that still has the five text columns, with
        // room for 30 characters in a field name and 40 in a value.
        criterios.SQL().SetText("select rpad(' ',2) conector, rpad(' ',30) campo, rpad(' ',15) operador, "
                                "rpad(' ',40) valor1, rpad(' ',40) valor2 from dual where 1 = 0");
        // A text without a statement: criteria are rows held in the cached dataset, and no table
        // stands behind them.
        upd.InsertSQL.SetText("/* memoria */");
        criterios.SetCachedUpdates(true);
        criterios.UpdateObject = &upd;
    }
    db::TDataSet &Criterios() override { return criterios; }
    bool Filtro(db::TQuery &) override
    {
        QStringList campos;
        // The columns are padded with blanks, so the names are trimmed before they are logged.
        for (criterios.First(); !criterios.Eof(); criterios.Next())
            campos << criterios.FieldByName("CAMPO").AsString().trimmed();
        *log << "recebeu:" + campos.join(',');
        criterios.Append();
        // The log already holds this run's line, so the first run adds C1, the second C2 and the
        // third C3.
        criterios.FieldByName("CAMPO").SetAsString(QString("C%1").arg(log->size()));
        criterios.Post();
        // The new criterion stays in the dataset even when the answer is false. Dropping it after
        // a cancel is the form's job, and that is what the test checks.
        return ok;
    }
};

TEST_F(EntryGridTest, Generation5CriteriaSurviveFilterRunsUnlessCancelledAndEmptyAtClose)
{
    // One answer per click, taken from the front. A further click would find the list empty.
    QList<bool> respostas = {true, false, true};
    frame::DialogosBrowse().FiltroGlobal2 = [&](QWidget *) {
        return std::make_unique<FakeFiltro2>(&log, respostas.takeFirst());
    };
    auto *f = TForm::Create<TF_Bancos5>(nullptr);
    f->Show();
    f->B_Filtro->Click();  // OK: C1 kept
    f->B_Filtro->Click();  // Cancel: C2 dropped
    f->B_Filtro->Click();  // OK: C1 and C3 kept
    // The third run receives C1 alone, which proves that C2 was dropped at the cancel and did not
    // merely go uncounted.
    EXPECT_EQ(log, QStringList({"recebeu:", "recebeu:C1", "recebeu:C1"}));
    EXPECT_EQ(f->Q_Criterio_Filtro2->RecordCount(), 2);
    // The pointer is cleared after each run, so the form does not keep hold of a dialog that is
    // gone.
    EXPECT_EQ(f->F_FiltroGlobal2, nullptr);
    f->B_Sair->Click();
    // Leaving the browse closes the criteria query, and showing it again starts with no criteria.
    // They last for one showing only.
    EXPECT_FALSE(f->Q_Criterio_Filtro2->Active());
    f->Show();
    EXPECT_EQ(f->Q_Criterio_Filtro2->RecordCount(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(';').toStdString();
    f->Free();
}

TEST_F(EntryGridTest, Generation5FiltersThroughTheRealCriteriaDialog)
{
    frame::DialogosBrowse().FiltroGlobal2 = salvos.FiltroGlobal2;
    auto *f = TForm::Create<TF_Bancos5>(nullptr);
    f->Show();
    // Starts at a value no count can have, so a handler that never ran is not mistaken for an
    // empty list.
    int copiados = -1;
    script->OnModal([&](TForm &d) {
        // A cast to a reference throws if the modal form is some other dialog, so the test fails
        // at once.
        auto &q = dynamic_cast<TF_FiltroGlobal2 &>(d).Q_Criterio;
        copiados = q.RecordCount();
        q.Append();
        q.FieldByName("CONECTOR").SetAsString("E");
        q.FieldByName("CAMPO").SetAsString("CODIGO_BANCO");
        // MAIOR means greater than: with 100 it keeps 237 and 341 and drops Banco do Brasil, whose
        // code is 1.
        q.FieldByName("OPERADOR").SetAsString("MAIOR");
        q.FieldByName("VALOR1").SetAsString("100");
        q.Post();
        dynamic_cast<TF_FiltroGlobal2 &>(d).B_OK->Click();
    });
    f->B_Filtro->Click();
    EXPECT_EQ(copiados, 0);
    EXPECT_EQ(Linhas(*f->MainTable), "Bradesco,Itau");
    EXPECT_EQ(f->Q_Criterio_Filtro2->RecordCount(), 1);
    // Cancelled: the criteria stay as they were.
    script->OnModal([&](TForm &d) {
        copiados = dynamic_cast<TF_FiltroGlobal2 &>(d).Q_Criterio.RecordCount();
        dynamic_cast<TF_FiltroGlobal2 &>(d).B_Cancela->Click();
    });
    f->B_Filtro->Click();
    // The dialog opened with the criterion of the first run already in it, so the form copies its
    // criteria in as well as out.
    EXPECT_EQ(copiados, 1);
    EXPECT_EQ(f->Q_Criterio_Filtro2->RecordCount(), 1);
    EXPECT_EQ(Linhas(*f->MainTable), "Bradesco,Itau");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(';').toStdString();
    f->Free();
}

TEST_F(EntryGridTest, PrintShowsTheListingInThePreview)
{
    frame::DialogosBrowse().Listagem = salvos.Listagem;
    frame::DialogosBrowse().Listagem5 = salvos.Listagem5;
    auto *f5 = TForm::Create<TF_Bancos5>(nullptr);
    auto *f2 = TForm::Create<TF_Bancos2>(nullptr);
    f5->Show();
    f2->Show();
    QStringList previas;
    auto olha = [&](TForm &p) { previas << p.Name(); p.Close(); };
    // Two handlers are queued because each print opens its own preview, and each must be closed
    // before the next line can run.
    script->OnModal(olha).OnModal(olha);
    f5->B_Print->Click();
    f2->B_Print->Click();
    EXPECT_EQ(previas.size(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(';').toStdString();
    f5->Free();
    f2->Free();
}

// Printing the listing leaves the browse where the clerk stood: on the
// record chosen, with the rows picked in a multi-selection grid still
// picked, after the preview closes and when the report fails half way.
TEST_F(EntryGridTest, PrintingKeepsTheCurrentRecordAndTheSelection)
{
    frame::DialogosBrowse().Listagem = salvos.Listagem;
    frame::DialogosBrowse().Listagem5 = salvos.Listagem5;
    auto *f = TForm::Create<TF_Bancos2>(nullptr);
    TDBGrid *grid = f->Grid_Bancos;
    grid->SetMultiSelect(true);
    // The grid needs a real size before the clicks, since clica takes its positions from the
    // visual rectangles of the rows.
    f->resize(600, 400);
    f->Show();
    // Sends mouse events to the viewport, so that selection and current record change the way they
    // do for a user. Setting them in code would skip that path.
    auto clica = [grid](int linha, Qt::KeyboardModifiers teclas) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, teclas, grid->visualRect(grid->Model()->index(linha, 0)).center());
    };
    // Banco do Brasil, then Itau with Ctrl; Bradesco in between stays out.
    clica(0, {});
    clica(2, Qt::ControlModifier);
    ASSERT_EQ(grid->SelectedRows(), (QList<int>{0, 2}));
    ASSERT_EQ(f->Q_Banco.FieldByName("NOME").AsString(), "Itau");
    // The first Ctrl click takes row 0 out of the selection and the second puts it back. This
    // leaves both rows selected with the current record on Banco do Brasil and no longer on Itau.
    clica(0, Qt::ControlModifier);
    clica(0, Qt::ControlModifier);
    ASSERT_EQ(f->Q_Banco.FieldByName("NOME").AsString(), "Banco do Brasil");
    ASSERT_EQ(grid->SelectedRows(), (QList<int>{0, 2}));
    for (bool falha : {false, true}) {
        SCOPED_TRACE(falha ? "report fails" : "preview closed");
        int paginas = -1;
        script->OnModal([&](TForm &p) {
            paginas = static_cast<TF_Preview &>(p).Model.PageCount();
            p.Close();
        });
        // The hook throws when the listing reaches the third and last record, so the report breaks
        // off with the dataset away from where the clerk stood.
        if (falha)
            f->Q_Banco.AfterScroll = [](db::TDataSet &d) {
                if (d.RecNo() == 3)
                    throw rtl::Exception("falha no meio do relatório");
            };
        // Runs the click as the application would: the exception ends up in errors and does not
        // leave the test body.
        Application()->Dispatch(f, [&] { f->B_Print->Click(); });
        // Taken off straight away, since any later move to record 3 would throw as well.
        f->Q_Banco.AfterScroll = nullptr;
        if (!falha)
            EXPECT_EQ(paginas, 1);
        EXPECT_EQ(errors.isEmpty(), !falha) << errors.join(';').toStdString();
        errors.clear();
        script->Take();
        EXPECT_EQ(f->Q_Banco.FieldByName("NOME").AsString(), "Banco do Brasil");
        // The row the grid shows as current must agree with the dataset, and not just the field
        // values.
        EXPECT_EQ(grid->CurrentRow(), f->Q_Banco.GetBookmark());
        EXPECT_EQ(grid->SelectedRows(), (QList<int>{0, 2}));
    }
    f->Free();
}

TEST_F(EntryGridTest, Generation5TitleSortKeepsOneMarkerAndOneOrderLine)
{
    auto *f = TForm::Create<TF_Bancos5>(nullptr);
    f->Show();
    TGridColumn *nome = f->Grid_Bancos->ColumnByField("NOME");
    ASSERT_NE(nome, nullptr);
    f->CliqueTitulo(nome);
    // The second click must replace the order line and not add another. In this generation it does
    // not reverse the order either: the rows still come out ascending.
    f->CliqueTitulo(nome);
    const QString sql = f->MainTable->SQL().Text();
    EXPECT_EQ(Conta(sql, "/* Clausula ORDER BY */"), 1);
    EXPECT_EQ(Conta(sql, "/* Clausula WHERE */"), 1);
    // The query starts with a lower-case order by, hence the upper case. The line break in front
    // keeps the marker comment out of the count.
    EXPECT_EQ(Conta(sql.toUpper(), "\nORDER BY "), 1);
    EXPECT_TRUE(sql.endsWith("ORDER BY \"NOME\"")) << sql.toStdString();
    EXPECT_EQ(Linhas(*f->MainTable), "Banco do Brasil,Bradesco,Itau");

    // A DevExpress view sorts by its focused column, against its sort order.
    auto *cx = new TcxGrid(f, "cxGrid1");
    auto *tv = cx->CreateView<TcxGridDBTableView>("cxGridTV");
    tv->SetDataSource(&f->DS_MainTable);
    tv->CreateColumn("cxCodigo", "CODIGO_BANCO");
    TGridColumn *cxNome = tv->CreateColumn("cxNome", "NOME");
    // The view counts as sorted ascending, so the click must give DESC. With soNone further down
    // it gives ASC.
    cxNome->SetSortOrder(soAscending);
    cxNome->SetFocused();
    f->CliqueTituloCxGrid(tv, cxNome);
    EXPECT_TRUE(f->MainTable->SQL().Text().endsWith("ORDER BY \"NOME\" DESC"));
    EXPECT_EQ(Linhas(*f->MainTable), "Itau,Bradesco,Banco do Brasil");
    cxNome->SetSortOrder(soNone);
    cxNome->SetFocused();
    f->CliqueTituloCxGrid(tv, cxNome);
    EXPECT_TRUE(f->MainTable->SQL().Text().endsWith("ORDER BY \"NOME\" ASC"));
    EXPECT_EQ(Conta(f->MainTable->SQL().Text(), "/* Clausula ORDER BY */"), 1);
    // The form's destructor unhooks Grid_Bancos only, so this view has to be released from the
    // data source by hand before Free.
    tv->SetDataSource(nullptr);
    f->Free();
}

TEST_F(EntryGridTest, Generation2TitleClicksToggleAndWrapOnce)
{
    auto *f = TForm::Create<TF_Bancos2>(nullptr);
    f->Show();
    TGridColumn *nome = f->Grid_Bancos->ColumnByField("NOME");
    ASSERT_NE(nome, nullptr);
    // The direction is also written as a comment at the end of the text. It goes ASC, DESC and
    // then ASC again, so the third click gives the same ending as the first.
    const QStringList fins = {"ORDER BY \"NOME\" ASC /* ORDER ASC */", "ORDER BY \"NOME\" DESC /* ORDER DESC */",
                              "ORDER BY \"NOME\" ASC /* ORDER ASC */"};
    const QStringList linhas = {"Banco do Brasil,Bradesco,Itau", "Itau,Bradesco,Banco do Brasil",
                                "Banco do Brasil,Bradesco,Itau"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        f->OnCliqueTitulo(nome);
        const QString sql = f->Q_Banco.SQL().Text();
        EXPECT_TRUE(sql.endsWith(fins[i])) << sql.toStdString();
        // The first click wraps the query in an outer select, and later clicks must reuse that
        // wrapper. A count of 2 would mean it grows with each click.
        EXPECT_EQ(Conta(sql, "SELECT * FROM ("), 1);
        EXPECT_EQ(Conta(sql, "/* Clausula ORDER BY */"), 1);
        EXPECT_EQ(Linhas(f->Q_Banco), linhas[i]);
    }
    // The filter dialog will open with that order.
    EXPECT_EQ(f->ULTIMO_ORDER_BY_Filtro, "\"NOME\"");
    // Another column starts ascending.
    f->OnCliqueTitulo(f->Grid_Bancos->ColumnByField("CODIGO_BANCO"));
    EXPECT_TRUE(f->Q_Banco.SQL().Text().endsWith("ORDER BY \"CODIGO_BANCO\" ASC /* ORDER ASC */"));
    // Sorting by a direct call writes no direction and no trailing comment, unlike a title click.
    f->OrdenaPorColuna(f->Grid_Bancos, nome);
    EXPECT_TRUE(f->Q_Banco.SQL().Text().endsWith("ORDER BY \"NOME\""));
    f->Free();
}

// The filter-and-sort dialog: records what it was given and returns the
// scripted SQL with one parameter.
struct FakeFiltro : frame::IFiltroGlobal {
    QStringList *log;
    // extra is handed back as it was received, whereas the criterion and the order returned are
    // fixed texts, whatever the form passed in.
    QString sql, memo, extra, ordem;
    FakeFiltro(QStringList *l, QString novoSql) : log(l), sql(std::move(novoSql)) {}
    // Line breaks become blanks so that the SQL fits in one log entry.
    void SetSQL_MAINTABLE(const QString &s) override { *log << "sql:" + QString(s).replace('\n', ' '); }
    void SetMemoWhere(const QString &t) override { memo = t; *log << "memo:" + t; }
    QString MemoWhere() const override { return "\"NOME\" = :pFiltro1"; }
    void SetCONDICAO_EXTRA(const QString &c) override { extra = c; *log << "extra:" + c; }
    QString CONDICAO_EXTRA() const override { return extra; }
    void SetOrdem(const QString &o) override { *log << "ordem:" + o; }
    QString Ordem() const override { return "\"CODIGO_BANCO\""; }
    QString Filtro(db::TQuery &, bool oculto) override
    {
        *log << QString("oculto:%1").arg(oculto);
        return sql;
    }
    // The name matches :pFiltro1 in the criterion. Without this value the filtered query would
    // have nothing to compare NOME with.
    QList<db::TParam> ParametersValues() const override { return {db::TParam("pFiltro1", db::ftString, "Bradesco")}; }
};

TEST_F(EntryGridTest, Generation2FilterRemembersCriterionOrderAndExtraCondition)
{
    auto *f = TForm::Create<TF_Bancos2>(nullptr);
    f->Show();
    const QString inicial = f->Q_Banco.SQL().Text();
    QString proximo = inicial;  // the dialog hands the same text back
    // proximo is captured by reference, so assigning it before a click decides what the next
    // dialog returns.
    frame::DialogosBrowse().FiltroGlobal = [&](QWidget *) { return std::make_unique<FakeFiltro>(&log, proximo); };

    f->B_Filtro->Click();
    // The dialog returned the SQL unchanged, so the form takes it as no filter and remembers
    // nothing, although the fake does report a criterion.
    EXPECT_EQ(f->ULTIMO_CRITERIO_Filtro, "");
    EXPECT_EQ(f->Q_Banco.SQL().Text(), inicial);
    EXPECT_EQ(f->Q_Banco.RecordCount(), 3);

    proximo = "select * from (" + inicial + ") X where (\"NOME\" = :pFiltro1)";
    f->B_Filtro->Click();
    EXPECT_EQ(f->ULTIMO_CRITERIO_Filtro, "\"NOME\" = :pFiltro1");
    EXPECT_EQ(f->ULTIMO_ORDER_BY_Filtro, "\"CODIGO_BANCO\"");
    EXPECT_EQ(f->ULTIMA_CONDICAO_EXTRA, "");
    EXPECT_EQ(Linhas(f->Q_Banco), "Bradesco");

    proximo = "select * from (" + inicial + ") X where (\"NOME\" = :pFiltro1) and codigo_banco > 100";
    // Runs the same dialog without showing it, which the log records as oculto:1, and adds the
    // extra condition to the remembered criterion.
    f->AplicaFiltro("codigo_banco > 100");
    EXPECT_EQ(f->ULTIMA_CONDICAO_EXTRA, "codigo_banco > 100");
    const QString base = "sql:" + QString(inicial).replace('\n', ' ');
    // Each run starts from the unfiltered SQL, so filters do not nest. The second run still gets
    // an empty memo because the first kept nothing, and the third gets the criterion and order of
    // the second.
    EXPECT_EQ(log, QStringList({base, "memo:", "extra:", "ordem:", "oculto:0",
                                base, "memo:", "extra:", "ordem:", "oculto:0",
                                base, "memo:\"NOME\" = :pFiltro1", "extra:codigo_banco > 100", "ordem:\"CODIGO_BANCO\"",
                                "oculto:1"}));
    EXPECT_EQ(f->GetSQLPrincipal(), inicial);
    EXPECT_EQ(f->GetCriterioFiltro(), "\"NOME\" = :pFiltro1");
    f->Free();
}

// A text that differs in letter case only is a different filter: string
// literals and quoted names are case-sensitive.
TEST_F(EntryGridTest, Generation2AppliesAFilterThatDiffersInLetterCaseOnly)
{
    auto *f = TForm::Create<TF_Bancos2>(nullptr);
    f->Show();
    const QString inicial = f->Q_Banco.SQL().Text();
    const QString filtrado = "select * from (" + inicial + ") X where (\"NOME\" = :pFiltro1)";
    QString proximo = filtrado;
    frame::DialogosBrowse().FiltroGlobal = [&](QWidget *) { return std::make_unique<FakeFiltro>(&log, proximo); };
    f->B_Filtro->Click();
    ASSERT_EQ(f->Q_Banco.SQL().Text(), filtrado);

    // Only the outer select changes: the inner query begins with a column name after select and
    // does not match the replaced text.
    proximo = QString(filtrado).replace("select * from", "SELECT * FROM");
    f->B_Filtro->Click();
    EXPECT_EQ(f->Q_Banco.SQL().Text(), proximo);
    // The query was opened again with its parameter, so the new text still finds the one row.
    EXPECT_EQ(Linhas(f->Q_Banco), "Bradesco");
    f->Free();
}

TEST_F(EntryGridTest, Generation2NarrowsThroughTheRealFilterDialogUnseen)
{
    frame::DialogosBrowse().FiltroGlobal = salvos.FiltroGlobal;
    auto *f = TForm::Create<TF_Bancos2>(nullptr);
    f->Show();
    f->AplicaFiltro("CODIGO_BANCO > 100");
    EXPECT_EQ(Linhas(f->Q_Banco), "Bradesco,Itau");
    EXPECT_EQ(f->ULTIMA_CONDICAO_EXTRA, "CODIGO_BANCO > 100");
    EXPECT_EQ(f->GetSQLPrincipal(), "select codigo_banco, nome from tolva_fin.banco\norder by codigo_banco");
    // The dialog did its work without ever being shown, and no message came up on the way.
    EXPECT_TRUE(script->Shown().isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(';').toStdString();
    f->Free();
}

TEST_F(EntryGridTest, RowRefreshLeavesOtherPendingChangesAlone)
{
    auto *f = TForm::Create<TF_Bancos2>(nullptr);
    f->Show();
    db::TQuery &q = f->Q_Banco;
    q.First();
    q.Edit();
    q.FieldByName("NOME").SetAsString("BB alterado");
    // Because of the cached updates this change is now pending in the dataset only, and the table
    // still has the old name.
    q.Post();
    ASSERT_TRUE(q.Locate("CODIGO_BANCO", 237));
    // Changes the row behind the dataset's back, as another session would, so that a refresh has
    // something to pick up.
    conn->Execute("UPDATE \"TOLVA_FIN.BANCO\" SET NOME = 'Bradesco novo' WHERE CODIGO_BANCO = 237");

    f->AtualizaValueFields("CODIGO_BANCO");
    EXPECT_EQ(q.FieldByName("NOME").AsString(), "Bradesco novo");
    // The fetched value counts as the stored one. Were it marked as modified, the next apply would
    // write it back to the table.
    EXPECT_EQ(q.UpdateStatus(), db::usUnmodified);
    EXPECT_TRUE(q.UpdatesPending());
    // Bancos() reads the table: row 1 still has its old name, so the refresh did not send the
    // pending change along.
    EXPECT_EQ(Bancos(), "1|Banco do Brasil;237|Bradesco novo;341|Itau");
    q.First();
    EXPECT_EQ(q.FieldByName("NOME").AsString(), "BB alterado");

    // A row with its own pending change, and a key that is no column name, are refused.
    EXPECT_THROW(f->AtualizaValueFields("CODIGO_BANCO"), rtl::Exception);
    ASSERT_TRUE(q.Locate("CODIGO_BANCO", 341));
    EXPECT_THROW(f->AtualizaValueFields("CODIGO_BANCO = 1 OR 1"), rtl::Exception);
    EXPECT_EQ(q.FieldByName("NOME").AsString(), "Itau");
    f->Free();
}

} // namespace

namespace {

TEST_F(EntryGridTest, BrowseRendersToPng)
{
    auto *f = TForm::Create<TF_Bancos5>(nullptr);
    f->Show();
    const QString png = testsupport::TestFile(QStringLiteral("frame_forms_F_Bancos5.png"));
    EXPECT_TRUE(RenderToPng(f, png, 640, 300));
    // A rough check that a picture was really written: an empty or broken file would stay below
    // 1000 bytes.
    EXPECT_GT(QFileInfo(png).size(), 1000);
    f->Free();
}

} // namespace
