/*
 * Exercises the screen helpers of U_TOLVA on controls built in memory: locking and unlocking
 * fields, detecting a changed record, handling text and moving the focus. The locking tests build
 * a form, call a helper on one field or on the whole form, and read the outcome back through
 * ReadOnly, EstadoDe or the controls' own getters. The record test needs a real dataset, so it
 * opens a test database and drives one query through edit, insert and cancel. No test depends on
 * another.
 */
#include "FrameFixture.h"
#include "frame/common/U_TOLVA.h"

#include "platform/rtl/Environment.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/PageControl.h"

#include <QApplication>

using namespace U_TOLVA;

namespace {

// A descendant of TEdit: HabilitaCampo leaves it alone.
class TMeuEdit : public ui::TEdit {
public:
    using ui::TEdit::TEdit;
};

// The Qt line and plain-text editors answer through isReadOnly; other widgets are asked for a
// property named "ReadOnly". A widget without that property gives an invalid QVariant, which reads
// as false, so "has no such flag" and "is writable" look the same here.
bool ReadOnly(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->isReadOnly();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->isReadOnly();
    return w->property("ReadOnly").toBool();
}

struct Estado {
    bool enabled, readOnly, tabStop;
    ui::TColor color;
};

// The result of AsControl is dereferenced at once, so w must be one of the ui controls and not a
// bare QWidget.
Estado EstadoDe(QWidget *w)
{
    ui::TControl *c = ui::AsControl(w);
    return {c->Enabled(), ReadOnly(w), c->TabStop(), c->Color()};
}

} // namespace

TEST(HabilitaCampo, ByExactClass)
{
    ui::TForm form;
    auto *edit = new ui::TEdit(&form, "edit");
    auto *memo = new ui::TMemo(&form, "memo");
    auto *dbMemo = new ui::TDBMemo(&form, "dbMemo");
    auto *cxMemo = new ui::TcxDBMemo(&form, "cxMemo");
    auto *cxDate = new ui::TcxDateEdit(&form, "cxDate");
    auto *combo = new ui::TDBComboBox(&form, "combo");
    auto *meu = new TMeuEdit(&form, "meu");
    auto *mask = new ui::TMaskEdit(&form, "mask");

    // Each row holds the state expected after locking, in the order of Estado: enabled, read-only,
    // tab stop, colour. The edit's {true, true, false, clMenu} means it stays enabled but
    // read-only, is skipped by Tab and is painted in the menu colour.
    const struct { QWidget *w; Estado off; } cases[] = {
        {edit, {true, true, false, ui::clMenu}},
        {memo, {true, true, true, ui::clMenu}},     // memos stay reachable by Tab
        {dbMemo, {true, true, true, ui::clMenu}},
        {cxMemo, {true, true, true, ui::clMenu}},   // tab stop untouched
        {cxDate, {true, true, false, ui::clMenu}},
        {combo, {true, true, false, ui::clMenu}},
        {meu, {true, false, true, ui::clDefault}},  // a descendant: unchanged
        {mask, {true, false, true, ui::clDefault}}, // not a listed class
    };
    // This pass also leaves edit and cxMemo locked, which is the state the unlocking checks below
    // start from.
    for (const auto &c : cases) {
        HabilitaCampo(c.w, false);
        const Estado e = EstadoDe(c.w);
        const std::string name = c.w->objectName().toStdString();
        EXPECT_EQ(e.enabled, c.off.enabled) << name;
        EXPECT_EQ(e.readOnly, c.off.readOnly) << name;
        EXPECT_EQ(e.tabStop, c.off.tabStop) << name;
        EXPECT_EQ(e.color, c.off.color) << name;
    }
    // Unlocking enables too; the cx memo keeps its enabled flag.
    edit->SetEnabled(false);
    // Both fields are disabled by hand first, because locking left them enabled; otherwise the
    // checks could not tell whether unlocking touches that flag.
    cxMemo->SetEnabled(false);
    HabilitaCampoEdicao(edit, true);
    HabilitaCampo(cxMemo, true);
    EXPECT_TRUE(edit->Enabled());
    EXPECT_FALSE(ReadOnly(edit));
    EXPECT_TRUE(edit->TabStop());
    EXPECT_EQ(edit->Color(), ui::clWhite);
    EXPECT_FALSE(cxMemo->Enabled());
    EXPECT_FALSE(ReadOnly(cxMemo));
    EXPECT_EQ(cxMemo->Color(), ui::clWhite);
}

TEST(HabilitaControles, WalksTheContainer)
{
    ui::TForm form;
    auto *panel = new ui::TPanel(&form, "panel");
    auto *edit = new ui::TEdit(panel, "edit");
    auto *memo = new ui::TMemo(panel, "memo");
    auto *button = new ui::TButton(&form, "button");
    auto *check = new ui::TCheckBox(&form, "check");
    auto *cxCalc = new ui::TcxDBCalcEdit(&form, "cxCalc");
    auto *grid = new ui::TcxGrid(&form, "grid");
    auto *label = new ui::TLabel(&form, "label");
    HabilitaControles(&form, false);
    EXPECT_TRUE(ReadOnly(edit));
    EXPECT_TRUE(edit->Enabled());
    // The walk treats a memo differently from HabilitaCampo: here it is disabled, while the
    // single-field call leaves it enabled and read-only. The edit beside it is only made
    // read-only.
    EXPECT_FALSE(memo->Enabled());
    EXPECT_FALSE(button->Enabled());
    EXPECT_FALSE(check->Enabled());
    EXPECT_FALSE(grid->Enabled());
    EXPECT_TRUE(cxCalc->Enabled());  // not a listed kind
    EXPECT_TRUE(label->Enabled());
    // The panel must stay enabled, since in Qt a disabled parent disables its children too.
    EXPECT_TRUE(panel->Enabled());
    HabilitaControles(&form, true);
    EXPECT_FALSE(ReadOnly(edit));
    EXPECT_TRUE(memo->Enabled());
    EXPECT_TRUE(button->Enabled());
}

TEST(HabilitaControles, ReachesThePagesOfAPageControl)
{
    ui::TForm form;
    auto *pages = new ui::TPageControl(&form, "pages");
    auto *first = new ui::TTabSheet(pages, "first", "Primeira");
    auto *second = new ui::TTabSheet(pages, "second", "Segunda");
    auto *edit = new ui::TDBEdit(first, "edit");
    auto *button = new ui::TSpeedButton(second, "button");
    auto *inner = new ui::TPageControl(second, "inner");
    auto *deep = new ui::TTabSheet(inner, "deep", "Interna");
    // The check box sits two page controls deep (pages, second, inner, deep), so reaching it takes
    // a walk that descends again inside a page.
    auto *check = new ui::TCheckBox(deep, "check");
    HabilitaControles(&form, false);
    EXPECT_TRUE(ReadOnly(edit));
    EXPECT_FALSE(button->Enabled());
    EXPECT_FALSE(check->Enabled());
    HabilitaEdicaoControles(&form, true);
    HabilitaControles(&form, true);
    EXPECT_FALSE(ReadOnly(edit));
    EXPECT_TRUE(button->Enabled());
    EXPECT_TRUE(check->Enabled());
}

TEST(HabilitaEdicaoControles, APanelWithOneChildIsTreatedByItsOwnClass)
{
    ui::TForm form;
    auto *one = new ui::TPanel(&form, "one");
    auto *alone = new ui::TEdit(one, "alone");
    auto *two = new ui::TPanel(&form, "two");
    auto *a = new ui::TEdit(two, "a");
    auto *b = new ui::TDBEdit(two, "b");
    auto *cxRadio = new ui::TcxDBRadioGroup(&form, "cxRadio");
    HabilitaEdicaoControles(&form, false);
    // The panel with one child is not entered, so its edit stays writable, while both edits of the
    // two-child panel are locked.
    EXPECT_FALSE(ReadOnly(alone));
    EXPECT_TRUE(ReadOnly(a));
    EXPECT_TRUE(ReadOnly(b));
    EXPECT_EQ(b->Color(), ui::clMenu);
    EXPECT_TRUE(cxRadio->ReadOnly());
    EXPECT_TRUE(cxRadio->Enabled());
}

TEST(RegistroAlterado, FollowsTheDatasetState)
{
    hostdb::Install();
    // Declared before the database and the query, the connection is destroyed after them;
    // SetHandle receives only a raw pointer to it.
    auto host = hostdb::OpenTestDatabase("TOLVA", true);
    db::TDatabase database("Data_Base");
    database.SetHandle(host.get());
    db::TQuery q("Data_Base");
    EXPECT_FALSE(RegistroAlterado(nullptr));
    EXPECT_FALSE(RegistroAlterado(&q));
    q.SQL().SetText("select codigo_empresa, razao_social, cidade, uf from tolva_fis.empresa order by 1");
    // With cached updates the edits stay in the dataset, and each Cancel drops them before the
    // next case.
    q.SetCachedUpdates(true);
    q.Open();
    EXPECT_FALSE(RegistroAlterado(&q));
    q.Edit();
    EXPECT_FALSE(RegistroAlterado(&q));
    // Assigning a value is not enough to count as a change: the text must differ from what the row
    // held. This relies on the first company by code having CAMPO GRANDE as its city.
    q.FieldByName("CIDADE").SetAsString("CAMPO GRANDE");  // the same text
    EXPECT_FALSE(RegistroAlterado(&q));
    q.FieldByName("CIDADE").SetAsString("CORUMBÁ");
    EXPECT_TRUE(RegistroAlterado(&q));
    q.Cancel();
    // A new row counts as unchanged until a field receives a value, although the dataset is
    // already in insert state.
    q.Insert();
    EXPECT_FALSE(RegistroAlterado(&q));
    q.FieldByName("UF").SetAsString("MS");
    EXPECT_TRUE(RegistroAlterado(&q));
    q.Cancel();
}

TEST(TextRoutines, ReplaceFlattenIIf)
{
    // In the first row each of the three letters becomes two, giving six; rescanning the
    // replacement would never end. An empty search text returns the input as it was, and matching
    // is case-sensitive.
    const struct { const char *text, *find, *repl, *out; } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // no rescan
        {"abc", "", "x", "abc"},
        {"a.b.c", ".", "", "abc"},
        {"Abc abc", "abc", "X", "Abc X"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SubstituiTexto(c.text, c.find, c.repl), c.out) << c.text;
    // The outer blanks and the line breaks go, but "um" and "dois" end two spaces apart: inner
    // runs of spaces are not collapsed.
    EXPECT_EQ(TextoEmUmaLinha("  um \r\n\r\n dois\n três  "), "um  dois três");
    EXPECT_EQ(IIf(true, 1, 2).toInt(), 1);
    EXPECT_EQ(IIf(0, 1, 2).toInt(), 2);
    EXPECT_EQ(IIf("True", "a", "b").toString(), "a");
    // A null or unrecognised condition throws instead of counting as false.
    EXPECT_THROW(IIf(QVariant(), 1, 2), rtl::EConvertError);
    EXPECT_THROW(IIf("talvez", 1, 2), rtl::EConvertError);
    EXPECT_TRUE(DiretorioTemporario().endsWith('/'));
}

TEST(TextRoutines, TerminalName)
{
    const QString computer = rtl::ComputerName().left(15).toUpper();
    // A null expected value means the name is rejected and the computer name is used, cut to 15
    // characters and upper-cased. The literal "pc\xc3\xbf" "01" is split because a hex escape
    // would otherwise swallow the digits after it. The leading space of " pc01" is kept.
    const struct { const char *value; const char *expected; } cases[] = {
        {"", nullptr}, {"Console", nullptr}, {"MS Sans Serif", nullptr}, {"abc", nullptr},
        {"pc?01", nullptr}, {"pc\xc3\xbf" "01", nullptr}, {"estacao01", "ESTACAO01"}, {" pc01", " PC01"},
    };
    // The environment belongs to the whole process, so the value is put back for the tests that
    // follow.
    const QByteArray saved = qgetenv("ClientName");
    for (const auto &c : cases) {
        qputenv("ClientName", QByteArray(c.value));
        EXPECT_EQ(NomeTerminal(), c.expected ? QString::fromUtf8(c.expected) : computer) << c.value;
    }
    qputenv("ClientName", saved);
}

TEST(FocaControle, ShowsTheTabSheetsOnTheWay)
{
    ui::TForm form;
    auto *pages = new ui::TPageControl(&form, "pages");
    pages->SetBounds(0, 0, 300, 200);
    auto *first = pages->AddPage("first", "Um");
    auto *second = pages->AddPage("second", "Dois");
    new ui::TEdit(first, "e1");
    auto *e2 = new ui::TEdit(second, "e2");
    form.Show();
    // Starting on the first page leaves e2 on a hidden one, so it can take the focus only once its
    // own page is brought forward.
    pages->SetActivePage(first);
    FocaControle(e2);
    EXPECT_EQ(pages->ActivePage(), second);
    // Any of the three signs is accepted, because hasFocus depends on the window being active,
    // which a test run may not get.
    EXPECT_TRUE(e2->hasFocus() || QApplication::focusWidget() == e2 || form.ActiveControl() == e2);
    form.Hide();
}
