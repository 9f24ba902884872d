// Editing text and number cells inside the grids: typing opens the editor
// and puts the dataset into edit, the keys that end it write through the
// field, refusals keep the editor open, and what may not be edited is not.
#include "DbFixture.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Render.h"

#include <QApplication>
#include <QTest>
#include "support/TestDir.h"

using namespace ui;

namespace {

// Puts five titles on a form through a query, a data source and a grid whose columns stand in the
// order CODIGO 0, NOME 1, VALOR 2. The tests select a cell with Goto, send real key events with
// Type and Key, then compare the dataset, the grid and the collected errors. Edit1 gives the focus
// somewhere to go when Tab leaves the grid.
class GridEditing : public uitest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        FillTitles(5);
        // VENCIMENTO is read here but gets no column in SetUp; the date test adds one itself.
        q = Open("select CODIGO, NOME, ATIVO, VALOR, VENCIMENTO, TIPO from TITULO order by CODIGO");
        q->FieldByName("VALOR").SetDisplayFormat(",0.00");
        // This size is the limit that cuts thirty typed characters to twenty in the F2 test.
        q->FieldByName("NOME").SetSize(20);
        ds.SetDataSet(q.get());
        form = new TForm(nullptr, "F_Edit");
        form->resize(480, 260);
        grid = new TDBGrid(form, "DBGrid1");
        grid->SetBounds(0, 0, 480, 200);
        grid->AddColumn("CODIGO", "Código", 60);
        grid->AddColumn("NOME", "Nome", 160);
        grid->AddColumn("VALOR", "Valor", 90)->Alignment = Qt::AlignRight | Qt::AlignVCenter;
        grid->SetDataSource(&ds);
        edit = new TEdit(form, "Edit1");
        edit->SetBounds(0, 210, 100, 22);
        form->Show();
        grid->SetFocus();
    }
    void TearDown() override
    {
        // The form goes before the base fixture is torn down, so the grid is gone while the query
        // and data source it is bound to are still there.
        form->Free();
        DbFixture::TearDown();
    }
    // Keys go where the focus is, as the user's would.
    void Type(const QString &text)
    {
        // The focus is looked up again for each character: the first one goes to the grid and
        // opens the editor, which takes the focus, and the rest must go to that editor. An empty
        // text sends no key at all.
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void Key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    // Rows count from 1 here, as record numbers do, while the grid's model counts from 0. The
    // column is given by field and turned into its place among the visible columns.
    void Goto(int row, const QString &field)
    {
        q->SetRecNo(row);
        grid->SetSelectedIndex(int(grid->VisibleColumns().indexOf(grid->ColumnByField(field))));
    }
    // Takes model positions counted from 0, so record 2 is read with row 1.
    QString Shown(int row, int col) { return grid->Model()->data(grid->Model()->index(row, col), Qt::DisplayRole).toString(); }
    TForm *form = nullptr;
    TDBGrid *grid = nullptr;
    TEdit *edit = nullptr;
};

// The ways an edit can end. Post is the one that comes from code, with the editor still open and
// no key or click.
enum class End { Enter, Down, Esc, Tab, Click, Post };

struct EditCase {
    // Also becomes the test's name, so it must be unique and hold nothing but letters, digits and
    // underscores.
    const char *name;
    const char *field;
    const char *typed;
    End end;
    QVariant stored;          // the field's value on row 2 afterwards
    db::TDataSetState state;  // the dataset's state afterwards
    const char *shown;        // the cell's text afterwards
};

class Endings : public GridEditing, public ::testing::WithParamInterface<EditCase> {};

// Each case edits record 2 and ends the edit in one way. The state is compared before the cursor
// is brought back to that record, because Down and Click have left it by then.
TEST_P(Endings, TheKeyThatEndsTheEditorDecidesWhatIsWritten)
{
    const EditCase &c = GetParam();
    Goto(2, c.field);
    const int col = grid->SelectedIndex();
    int changed = 0;
    // Counts the writes: one for each ending that keeps the text, none for Esc.
    grid->ColumnByField(c.field)->OnEditValueChanged = [&](QObject *) { ++changed; };
    // The first character replaces the old content instead of adding to it, so typing "Novo" over
    // "Título 2" leaves "Novo".
    Type(c.typed);
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(q->State(), db::dsEdit);  // typing put the dataset into edit
    EXPECT_EQ(grid->SelectedIndex(), col);  // and the cell stayed where it was
    EXPECT_EQ(QApplication::focusWidget(), grid->InplaceEditor());
    // For the form the active control is still the grid, although the keyboard focus is in the
    // editor inside it.
    EXPECT_EQ(form->ActiveControl(), grid);
    switch (c.end) {
    case End::Enter: Key(Qt::Key_Return); break;
    case End::Down: Key(Qt::Key_Down); break;
    case End::Esc: Key(Qt::Key_Escape); break;
    case End::Tab: Key(Qt::Key_Tab); break;
    case End::Click:
        // Model row 3 is record 4, so the click leaves record 2 and the row is posted.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->Model()->index(3, 0)).center());
        break;
    case End::Post: q->Post(); break;
    }
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(q->State(), c.state);
    q->SetRecNo(2);
    EXPECT_EQ(q->FieldByName(c.field).Value(), c.stored);
    EXPECT_EQ(Shown(1, col), QString::fromUtf8(c.shown));
    EXPECT_EQ(changed, c.end == End::Esc ? 0 : 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    // Enter and Tab write the field but leave the record in edit; it is cancelled so that no open
    // edit reaches TearDown.
    if (q->State() != db::dsBrowse) q->Cancel();
}

// Refused characters are dropped and typing goes on: "1x2" in VALOR becomes 12 and shows as
// "12,00", and "4,5" in the integer column becomes 45. The expected state follows the ending:
// Enter and Tab stay in dsEdit, while Down, Click and Post store the row, and Esc gives the edit
// up.
INSTANTIATE_TEST_SUITE_P(Cells, Endings, ::testing::Values(
    EditCase{"text_enter_keeps_the_record_in_edit", "NOME", "Novo", End::Enter, "Novo", db::dsEdit, "Novo"},
    EditCase{"text_down_posts_the_row", "NOME", "Novo", End::Down, "Novo", db::dsBrowse, "Novo"},
    EditCase{"text_click_on_another_row_posts", "NOME", "Outro", End::Click, "Outro", db::dsBrowse, "Outro"},
    EditCase{"text_tab_leaves_the_grid_written", "NOME", "Tab", End::Tab, "Tab", db::dsEdit, "Tab"},
    EditCase{"post_from_code_takes_the_open_editor", "NOME", "Salvo", End::Post, "Salvo", db::dsBrowse, "Salvo"},
    EditCase{"esc_drops_the_text_and_the_edit", "NOME", "Nada", End::Esc, QString::fromUtf8("Título 2"), db::dsBrowse,
             "Título 2"},
    EditCase{"float_through_the_display_format", "VALOR", "1234,5", End::Enter, 1234.5, db::dsEdit, "1.234,50"},
    EditCase{"float_refuses_letters_while_typing", "VALOR", "1x2", End::Down, 12.0, db::dsBrowse, "12,00"},
    EditCase{"integer_with_sign", "CODIGO", "-7", End::Enter, qlonglong(-7), db::dsEdit, "-7"},
    EditCase{"integer_refuses_the_decimal_separator", "CODIGO", "4,5", End::Down, qlonglong(45), db::dsBrowse, "45"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GridEditing, F2EditsTheValueAsTheFieldGivesItAndLongTextIsCut)
{
    Goto(1, "VALOR");
    Key(Qt::Key_F2);
    // Must stop the test when it fails: InplaceEditor() is null while no editor is open, and the
    // next lines use it.
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->InplaceEditor()->text(), "1,5");  // the edit text, not "1,50"
    EXPECT_EQ(grid->InplaceEditor()->selectedText(), "1,5");
    EXPECT_TRUE(grid->InplaceEditor()->alignment() & Qt::AlignRight);
    EXPECT_EQ(Shown(4, 1), QString::fromUtf8("Título 5"));  // the other rows still show while the record is edited
    RenderToPng(form, testsupport::TestFile("ui_grid_editing.png"));
    // F2 selected the whole text, so a digit typed now would replace it. End drops the selection,
    // and "9" turns "1,5" into "1,59".
    Key(Qt::Key_End);
    Type("9");
    Key(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), 1.59);
    // Unchanged text writes nothing.
    Goto(1, "NOME");
    // Enter left the record in edit with 1.59 in it. Without this cancel, Modified() would already
    // be true before the unchanged text is tried.
    q->Cancel();
    Key(Qt::Key_F2);
    Key(Qt::Key_Return);
    EXPECT_FALSE(q->Modified());
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    Type(QString(30, 'x'));
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->InplaceEditor()->text().size(), 20);  // the field's size
    Key(Qt::Key_Escape);
}

// A refused value: the editor stays with the text, the cursor does not move,
// the exception handler gets the message; a good value then goes through.
TEST_F(GridEditing, RefusedValuesKeepTheEditorOpen)
{
    // The handler gets the text by reference and may change what is stored, so "ok" ends as "OK".
    // It throws before the upper-casing, and a refused "!a" stays in the editor as typed.
    grid->ColumnByField("NOME")->OnValidate = [](QObject *, QString &text) {
        if (text.startsWith('!')) throw rtl::Exception("Nome inválido");
        text = text.toUpper();
    };
    int exits = 0;
    grid->OnExit = [&](QObject *) { ++exits; };
    // Enter would stay on the row, Down would leave the row and Tab would leave the grid; a
    // refusal has to stop all three.
    const struct { const char *typed; Qt::Key key; const char *error; } refusals[] = {
        {"!a", Qt::Key_Return, "Nome inválido"},
        {"!b", Qt::Key_Down, "Nome inválido"},
        {"!c", Qt::Key_Tab, "Nome inválido"},
    };
    for (const auto &r : refusals) {
        Goto(3, "NOME");
        errors.clear();
        Type(r.typed);
        Key(r.key);
        EXPECT_TRUE(grid->EditorMode()) << r.typed;
        EXPECT_EQ(grid->InplaceEditor()->text(), r.typed);
        EXPECT_EQ(errors, QStringList({QString::fromUtf8(r.error)}));
        EXPECT_EQ(q->RecNo(), 3);
        // Model row 2 is record 3, so the grid's own cursor agrees with the dataset's.
        EXPECT_EQ(grid->currentIndex().row(), 2);
        EXPECT_EQ(form->ActiveControl(), grid);
        EXPECT_EQ(QApplication::focusWidget(), grid->InplaceEditor());
        EXPECT_EQ(exits, 0);
        // Closes the refused editor, so the next case starts from a cell that is not being edited.
        Key(Qt::Key_Escape);
    }
    // A post from code is refused the same way and leaves the row in edit.
    Goto(3, "NOME");
    Type("!d");
    // Here the exception reaches the caller of Post, while a refusal caused by a key ends up in
    // the errors list.
    EXPECT_THROW(q->Post(), rtl::Exception);
    EXPECT_EQ(q->State(), db::dsEdit);
    EXPECT_TRUE(grid->EditorMode());
    // The field's own conversion refuses too.
    Key(Qt::Key_Escape);
    errors.clear();
    Goto(3, "VALOR");
    // The second comma gets past the check on each key; it is the conversion of the whole text, on
    // Enter, that refuses it.
    Type("1,2,3");
    Key(Qt::Key_Return);
    EXPECT_TRUE(grid->EditorMode());
    ASSERT_EQ(errors.size(), 1);
    // Puts a good value into the editor that is still open. Tab can then write 7, move to Edit1
    // and raise the grid's first OnExit.
    grid->InplaceEditor()->setText("7");
    Key(Qt::Key_Tab);
    EXPECT_EQ(form->ActiveControl(), edit);
    EXPECT_EQ(exits, 1);
    EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), 7.0);
    // Tab left the focus on Edit1, and Type sends its keys to whatever has the focus.
    grid->SetFocus();
    Goto(3, "NOME");
    Type("ok");
    Key(Qt::Key_Down);
    // Down moved on to the next record, so the cursor goes back to read what was posted.
    q->SetRecNo(3);
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "OK");  // the handler's change
}

// A date cell refuses an impossible or incomplete date when it is left, in
// Portuguese: the editor keeps the text and the field its date. A whole
// date is written; an emptied cell empties the field. An amount is typed as
// the cell shows it.
TEST_F(GridEditing, DateAndAmountCellsTakeOnlyWhatTheyShow)
{
    grid->AddColumn("VENCIMENTO", "Vencimento", 90);
    Goto(2, "VENCIMENTO");
    // Read once for the whole table, which is why the refused dates must stand before the accepted
    // ones: a date taken earlier would change the row and break the comparison.
    const QVariant antes = q->FieldByName("VENCIMENTO").Value();
    const struct {
        const char *typed;
        const char *error;  // empty: taken
        double stored;      // 0: the date the row had; -1: empty
    } casos[] = {
        {"31/02/2026", "'31/02/2026' não é uma data válida: fevereiro de 2026 tem 28 dias.", 0},
        {"12/2026", "'12/2026' não é uma data completa: informe dia, mês e ano (DD/MM/AAAA).", 0},
        {"1/13/2026", "'1/13/2026' não é uma data válida: não existe o mês 13.", 0},
        {"2026-03-05", "'2026-03-05' não é uma data completa: informe dia, mês e ano (DD/MM/AAAA).", 0},
        {"28/02/2026", "", rtl::EncodeDate(2026, 2, 28)},
        {"", "", -1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.typed);
        errors.clear();
        Goto(2, "VENCIMENTO");
        // F2 opens the editor because the last case types nothing, and without a key no editor
        // would open.
        Key(Qt::Key_F2);
        ASSERT_TRUE(grid->EditorMode());
        grid->InplaceEditor()->selectAll();
        Key(Qt::Key_Backspace);
        Type(QString::fromLatin1(c.typed));
        Key(Qt::Key_Down);
        // An empty message marks a value that must be taken; otherwise the stored column of the
        // table is not looked at.
        if (*c.error) {
            EXPECT_EQ(errors, QStringList{QString::fromUtf8(c.error)});
            EXPECT_TRUE(grid->EditorMode());
            EXPECT_EQ(q->FieldByName("VENCIMENTO").Value(), antes);
            Key(Qt::Key_Escape);
            // The refused record must be out of edit before the next case moves and types again.
            q->Cancel();
            continue;
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        q->SetRecNo(2);
        if (c.stored < 0)
            EXPECT_TRUE(q->FieldByName("VENCIMENTO").IsNull());
        else
            EXPECT_DOUBLE_EQ(q->FieldByName("VENCIMENTO").AsFloat(), c.stored);
    }
    // "7500,125" is stored as 7500.13, rounded to two decimals. "1.5" is refused because a point
    // must be followed by a group of three digits, and "1e308" because it is too large for the
    // field, though a double could hold it.
    const struct {
        const char *typed;
        const char *error;
        double stored;
    } valores[] = {
        {"1.234,56", "", 1234.56},
        {"7500,125", "", 7500.13},
        {"1.5", "'1.5' não é um número válido: o ponto separa os milhares em grupos de três algarismos e a vírgula, os "
                "decimais (1.234,56).", 0},
        {"1e308", "'1e308' é um número grande demais para o campo VALOR.", 0},
    };
    for (const auto &v : valores) {
        SCOPED_TRACE(v.typed);
        errors.clear();
        Goto(2, "VALOR");
        // Read again for each case, unlike the date above: the accepted amounts come first here,
        // so the row holds 7500.13 when "1.5" is refused.
        const double antesValor = q->FieldByName("VALOR").AsFloat();
        Type(QString::fromLatin1(v.typed));
        Key(Qt::Key_Down);
        if (*v.error) {
            EXPECT_EQ(errors, QStringList{QString::fromUtf8(v.error)});
            EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), antesValor);
            Key(Qt::Key_Escape);
            q->Cancel();
            continue;
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        q->SetRecNo(2);
        EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), v.stored);
    }
}

TEST_F(GridEditing, ColumnEventsAndNoAppendedRows)
{
    QStringList log;
    // The selection has already moved when this runs, so the exit line names VALOR, the column
    // being entered. The value of NOME in the same line shows that the text was written by then.
    grid->OnColExit = [&](QObject *) { log << "exit " + grid->SelectedField() + " " + q->FieldByName("NOME").AsString(); };
    grid->OnColEnter = [&](QObject *) { log << "enter " + grid->SelectedField(); };
    Goto(5, "NOME");
    // Goto can change the column itself, and those events are not part of what is compared.
    log.clear();
    Type("Fim");
    grid->SetSelectedIndex(2);
    EXPECT_EQ(log, QStringList({"exit VALOR Fim", "enter VALOR"}));  // written before the column is left
    Key(Qt::Key_Down);  // on the last row: nothing is appended
    EXPECT_EQ(q->RecordCount(), 5);
    EXPECT_EQ(q->RecNo(), 5);
}

// Screens whose key preview moves Enter to the next column: the text is
// written first, and a refusal is reported once with the cursor in place.
TEST_F(GridEditing, EnterOfTheScreenFamiliesWritesBeforeMoving)
{
    form->KeyPreview = true;
    // The form sees Enter although the focus is in the cell's editor. Moving to the next column
    // takes the selection from 1 to 2, while a refused text keeps it on 1.
    form->OnKeyPress = [this](QObject *, QChar &key) { HandleEnterKey(form, key, {EnterInControl::MoveNext, EnterInControl::PassOn}); };
    grid->ColumnByField("NOME")->OnValidate = [](QObject *, QString &text) {
        if (text == "!") throw rtl::Exception("Nome inválido");
    };
    const struct { const char *typed; int column; int errors; const char *stored; } cases[] = {
        {"Novo", 2, 0, "Novo"},
        {"!", 1, 1, "Título 4"},
    };
    for (const auto &c : cases) {
        // Drops the "Novo" that the first case left in the record, so the second can expect
        // "Título 4" again.
        q->Cancel();
        errors.clear();
        Goto(4, "NOME");
        Type(c.typed);
        Key(Qt::Key_Return);
        EXPECT_EQ(grid->SelectedIndex(), c.column) << c.typed;
        EXPECT_EQ(errors.size(), c.errors) << c.typed;
        EXPECT_EQ(grid->EditorMode(), c.errors > 0);
        EXPECT_EQ(q->FieldByName("NOME").AsString(), QString::fromUtf8(c.stored));
        if (grid->EditorMode()) Key(Qt::Key_Escape);
    }
}

struct EditableCase {
    const char *name;
    bool cx;
    // Changes one setting before the cell is tried. The view is null in the cases with cx false,
    // so their setups must not use it.
    std::function<void(TCustomGrid *, TcxGridDBTableView *, TGridColumn *, db::TDataSet *, db::TDataSource *)> setup;
    bool editable;
};

class Editability : public GridEditing, public ::testing::WithParamInterface<EditableCase> {};

TEST_P(Editability, CellsEditUnlessSomethingIsReadOnly)
{
    const EditableCase &c = GetParam();
    TCustomGrid *g = grid;
    TcxGridDBTableView *view = nullptr;
    if (c.cx) {
        auto *cx = new TcxGrid(form, "cxGrid1");
        cx->SetBounds(0, 0, 480, 200);
        view = cx->CreateView("cxGrid1DBTableView1");
        view->CreateColumn("cxNome", "NOME", "Nome", 160);
        view->SetDataSource(&ds);
        view->Editing = true;
        // The view's site is itself a TCustomGrid, so the checks below are the same for both kinds
        // of grid.
        g = view->Site();
        // A child widget created after its parent is on screen stays hidden until it is shown, and
        // SetUp has already shown the form.
        cx->show();
    }
    TGridColumn *col = g->ColumnByField("NOME");
    // Runs after the grid is built and bound, so a case can take back what was set above, such as
    // Editing on the view.
    c.setup(g, view, col, q.get(), &ds);
    g->SetFocus();
    q->SetRecNo(2);
    g->SetSelectedIndex(int(g->VisibleColumns().indexOf(col)));
    EXPECT_EQ(g->ColumnEditable(col), c.editable);
    QTest::keyClick(QApplication::focusWidget(), 'z');
    EXPECT_EQ(g->EditorMode(), c.editable);
    // Where the cell may not be edited, the key must not put the dataset into edit either.
    EXPECT_EQ(q->State(), c.editable ? db::dsEdit : db::dsBrowse);
    if (g->EditorMode()) Key(Qt::Key_Escape);
    EXPECT_EQ(q->State(), db::dsBrowse);
}

using G = TCustomGrid *;
using V = TcxGridDBTableView *;
using C = TGridColumn *;
using D = db::TDataSet *;
using S = db::TDataSource *;
// Each refusing case changes a single setting and leaves the others alone, so a failure points at
// that setting. The two cases with empty setups show that a cell can be edited when nothing
// forbids it.
INSTANTIATE_TEST_SUITE_P(Flags, Editability, ::testing::Values(
    EditableCase{"dbgrid", false, [](G, V, C, D, S) {}, true},
    EditableCase{"grid_read_only", false, [](G g, V, C, D, S) { g->ReadOnly = true; }, false},
    EditableCase{"column_read_only", false, [](G, V, C c, D, S) { c->ReadOnly = true; }, false},
    EditableCase{"field_read_only", false, [](G, V, C, D d, S) { d->FieldByName("NOME").SetReadOnly(true); }, false},
    EditableCase{"dataset_read_only", false, [](G, V, C, D d, S) { d->ReadOnly = true; }, false},
    EditableCase{"no_auto_edit", false, [](G, V, C, D, S s) { s->AutoEdit = false; }, false},
    EditableCase{"check_column", false, [](G, V, C c, D, S) { c->Kind = ckCheck; }, false},
    EditableCase{"cx_view_editing", true, [](G, V, C, D, S) {}, true},
    EditableCase{"cx_view_not_editing", true, [](G, V v, C, D, S) { v->Editing = false; }, false},
    EditableCase{"cx_site_read_only", true, [](G g, V, C, D, S) { g->ReadOnly = true; }, false},
    EditableCase{"cx_column_read_only", true, [](G, V, C c, D, S) { c->ReadOnly = true; }, false}),
    [](const auto &info) { return std::string(info.param.name); });

// An abort in the dataset's BeforeEdit refuses the typing silently.
TEST_F(GridEditing, ARefusedEditOpensNoEditor)
{
    // BeforeEdit runs before the state changes, so the abort leaves the dataset in dsBrowse, and
    // Abort's exception is one that is not reported.
    q->BeforeEdit = [](db::TDataSet &) { rtl::Abort(); };
    Goto(2, "NOME");
    Type("a");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(q->State(), db::dsBrowse);
    EXPECT_TRUE(errors.isEmpty());
}

// Grids over rows in memory edit the same way.
TEST(GridEditingMemory, RowsInMemoryTakeTheText)
{
    TForm form(nullptr, "F_Mem");
    form.resize(300, 200);
    auto *grid = new TDBGrid(&form, "DBGrid1");
    grid->SetBounds(0, 0, 300, 200);
    TMemoryGridData data({"DESCRICAO_CAMPO", "VALOR_CAMPO"});
    data.AppendRow({"Valor", "10"});
    data.AppendRow({"Vencimento", " "});
    grid->SetData(&data);
    // No AddColumn was called: SetData gave the grid its columns, and the first one shows
    // DESCRICAO_CAMPO.
    grid->Columns()[0]->ReadOnly = true;
    form.Show();
    grid->SetFocus();
    grid->setCurrentIndex(grid->Model()->index(1, 1));
    // The first key goes to the grid and opens the editor; the next ones go to the widget that
    // then has the focus.
    QTest::keyClick(grid, 'a');
    QTest::keyClick(QApplication::focusWidget(), 'b');
    // Leaving the row writes the text: "ab" replaces the single blank in row 1, and the current
    // row becomes 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(data.Value(1, 1).toString(), "ab");
    EXPECT_EQ(data.CurrentRow(), 0);
    // Moves from the value column to the read-only one, still in row 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), 'x');
    EXPECT_FALSE(grid->EditorMode());  // a read-only column
    EXPECT_EQ(data.Value(0, 0).toString(), "Valor");
}

} // namespace

// The control grid's panel edits are the field's own editors: typing edits
// the current record, and going to another panel posts it.
TEST_F(GridEditing, ControlGridPanelsEditThroughTheirControls)
{
    auto *ctrl = new TDBCtrlGrid(form, "DBCtrlGrid1");
    ctrl->SetBounds(0, 0, 300, 200);
    ctrl->SetRowCount(5);
    // The control sits on the grid's panel but is bound to the data source directly, so its typing
    // edits whichever record is current.
    auto *value = new TDBEdit(ctrl->Panel(), "dbeCampoBoleto", &ds, "NOME");
    value->SetBounds(4, 4, 150, 22);
    ctrl->SetDataSource(&ds);
    ctrl->show();
    // DBGrid1 covers the same area of the form; the control grid must be on top of it.
    ctrl->raise();
    q->First();
    value->SetFocus();
    // With the old title selected, "Campo" replaces it.
    value->selectAll();
    Type("Campo");
    EXPECT_EQ(q->State(), db::dsEdit);
    // Five rows in a height of 200 give panels of 40, so y = 90 falls between 80 and 119. The x of
    // 200 is to the right of the edit, which ends at 154.
    QTest::mouseClick(ctrl, Qt::LeftButton, {}, QPoint(200, 40 * 2 + 10));  // the third panel
    EXPECT_EQ(q->RecNo(), 3);
    EXPECT_EQ(q->State(), db::dsBrowse);
    q->First();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Campo");
}
