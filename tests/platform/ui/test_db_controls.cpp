// Data-aware controls: following the dataset, putting it into edit on
// typing, posting what was typed, and firing handlers on user changes only.
#include "DbFixture.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RowActions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <functional>

using namespace ui;

namespace {

class DbControls : public uitest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        FillTitles(3);
        // By code, the rows hold ATIVO 1, 0, 1, VALOR 1.5, 3.0, 4.5 and TIPO T, A, M; the tests
        // below count on these values and on this order.
        q = Open("select CODIGO, NOME, ATIVO, VALOR, VENCIMENTO, TIPO from TITULO order by CODIGO");
        ds.SetDataSet(q.get());
        form = new TForm(nullptr, "F_Titulo");
        form->resize(400, 300);
    }
    void TearDown() override
    {
        // The form goes before the base teardown, because the controls made on it still refer to
        // the data source and query that are released there.
        form->Free();
        DbFixture::TearDown();
    }
    TForm *form = nullptr;
};

// Combos, with the bank list for the lookup kinds.
class Combos : public DbControls {
protected:
    void SetUp() override
    {
        // The base class comes first: it creates the host and the database that the bank query
        // opens on.
        DbControls::SetUp();
        bancos = Open("select CODIGO_BANCO, NOME from BANCO order by CODIGO_BANCO");
        dsBanco.SetDataSet(bancos.get());
    }
    void TearDown() override
    {
        // The list source lets go of the query before it is destroyed, and both are finished
        // before the base class drops the database.
        dsBanco.SetDataSet(nullptr);
        bancos.reset();
        DbControls::TearDown();
    }
    // The lookup gets no data source, so its key lives in the control alone. The list source and
    // the two field names must be set before RefreshList, which builds the items from them.
    template <class Lookup = TDBLookupComboBox>
    Lookup *UnboundLookup(const QString &name)
    {
        auto *lookup = new Lookup(form, name);
        lookup->ListSource = &dsBanco;
        lookup->KeyField = "CODIGO_BANCO";
        lookup->ListField = "NOME";
        lookup->RefreshList();
        return lookup;
    }
    static void Wheel(QWidget *w)
    {
        // An angle of -120 is one wheel notch downwards, which moves a combo to its next item. The
        // event goes straight to the widget, so the position of the mouse does not matter.
        QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    std::unique_ptr<db::TQuery> bancos;
    db::TDataSource dsBanco;
};

} // namespace

TEST_F(DbControls, EditFollowsTheDatasetAndPostsTypedTextBeforeTheExit)
{
    auto *nome = new TDBEdit(form, "DBEdit1", &ds, "NOME");
    auto *other = new TEdit(form, "Edit2");
    QString seenInExit;
    // Reads the field from inside the exit handler, which shows whether the typed text was written
    // before the handler ran or only after it.
    nome->OnExit = [&](QObject *) { seenInExit = q->FieldByName("NOME").AsString(); };
    form->Show();
    EXPECT_EQ(nome->Text(), "Título 1");
    q->Next();
    EXPECT_EQ(nome->Text(), "Título 2");
    EXPECT_EQ(q->State(), db::dsBrowse);

    nome->SetFocus();
    nome->selectAll();
    QTest::keyClicks(nome, "Novo");
    EXPECT_EQ(q->State(), db::dsEdit);  // typing put the dataset into edit
    // While typing goes on, the new text is held in the control and the record keeps its old
    // value; the change of focus below is what writes it.
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Título 2");
    other->SetFocus();
    EXPECT_EQ(seenInExit, "Novo");       // written before OnExit ran
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Novo");

    // Posting writes a pending change too.
    nome->SetFocus();
    QTest::keyClicks(nome, "!");
    q->Post();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Novo!");
    EXPECT_EQ(q->State(), db::dsBrowse);

    // Clearing the active control posts the pending text without moving on.
    nome->SetFocus();
    QTest::keyClicks(nome, "?");
    EXPECT_TRUE(form->SetActiveControl(nullptr));
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Novo!?");
    // Drops the unposted "Novo!?", so the dataset is back in browse state before it is closed.
    q->Cancel();

    q->Close();
    EXPECT_EQ(nome->Text(), "");
    // Adds nothing but a class name of its own, to show that ClassName reports the derived type
    // even through a TDBEdit pointer.
    struct TMyDBEdit : TDBEdit { using TDBEdit::TDBEdit; };
    TDBEdit *descendant = new TMyDBEdit(form, "DBEdit9", &ds, "NOME");
    EXPECT_EQ(nome->ClassName(), "TDBEdit");
    EXPECT_EQ(descendant->ClassName(), "TMyDBEdit");  // "exactly TDBEdit" leaves it alone
}

TEST_F(DbControls, FailingWriteKeepsTheFocusAndReadOnlyDatasetsRefuseTyping)
{
    auto *venc = new TDBEdit(form, "DBEdit3", &ds, "VENCIMENTO");
    auto *other = new TEdit(form, "Edit2");
    int exits = 0;
    venc->OnExit = [&](QObject *) { ++exits; };
    form->Show();
    venc->SetFocus();
    venc->selectAll();
    // February has no 31st, so the text can be typed but fails when leaving the control tries to
    // write it.
    QTest::keyClicks(venc, "31/02/2024");
    other->SetFocus();
    // The failed write stops the focus change: the same control stays active, its exit handler
    // does not run, and the exception arrives once in the fixture's error list.
    EXPECT_EQ(form->ActiveControl(), venc);
    EXPECT_EQ(exits, 0);
    ASSERT_EQ(errors.size(), 1);
    q->Cancel();
    EXPECT_EQ(form->ActiveControl(), venc);

    // A read-only dataset cannot go into edit, so the control has to refuse the key itself;
    // otherwise it would show text that the record can never take.
    q->ReadOnly = true;
    const QString before = venc->Text();
    QTest::keyClicks(venc, "1");
    EXPECT_EQ(venc->Text(), before);
    EXPECT_EQ(q->State(), db::dsBrowse);
}

TEST_F(DbControls, ChoicesLoadQuietlyAndWriteOnUserChanges)
{
    auto *combo = new TDBComboBox(form, "DBComboBox1", &ds, "TIPO");
    int comboChanges = 0;
    combo->OnChange = [&](QObject *) { ++comboChanges; };
    combo->SetStyle(csDropDownList);
    combo->SetItems({"A", "M", "T"});
    // The style and items were set after the control was bound, so it has to read the field again
    // to find its value among them.
    combo->Reload();
    EXPECT_EQ(combo->Text(), "T");  // row 1: 1 % 3 == 1
    q->Next();
    EXPECT_EQ(combo->Text(), "A");
    EXPECT_EQ(comboChanges, 0);     // data loads fire no OnChange
    combo->setCurrentIndex(1);      // the user picks "M"
    // setCurrentIndex alone does not count as a choice by the user. Qt emits activated only for
    // user action, so the test emits it to reach the code that writes the field and fires
    // OnChange.
    emit combo->activated(1);
    EXPECT_EQ(comboChanges, 1);
    EXPECT_EQ(q->State(), db::dsEdit);
    q->Post();
    EXPECT_EQ(q->FieldByName("TIPO").AsString(), "M");

    auto *check = new TcxDBCheckBox(form, "cxDBCheckBox1", &ds, "ATIVO", "Ativo");
    // These two strings link the field's content to the box: row 1 holds 1 and shows ticked, row 2
    // holds 0 and shows unticked.
    check->ValueChecked = "1";
    check->ValueUnchecked = "0";
    check->Reload();
    int userChanges = 0;
    check->OnPropertiesChange = [&](QObject *) { ++userChanges; };
    EXPECT_FALSE(check->Checked());  // row 2: 0
    q->First();
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(userChanges, 0);
    check->click();                  // the user unticks: written and posted at once
    EXPECT_EQ(userChanges, 1);
    EXPECT_EQ(q->FieldByName("ATIVO").AsInteger(), 0);
    EXPECT_EQ(q->State(), db::dsBrowse);
    // Posting ends the edit but, with cached updates, the change still waits to be applied, so the
    // query reports it as pending.
    EXPECT_TRUE(q->UpdatesPending());

    auto *rg = new TcxDBRadioGroup(form, "RG_Origem", &ds, "TIPO");
    // Each pair is a caption and the value stored for it, so "T" in row 1 selects the second
    // button, index 1.
    rg->SetRadioItems({{"Manual", "M"}, {"Título", "T"}, {"Avulso", "A"}});
    rg->Reload();
    int rgChanges = 0;
    rg->OnPropertiesChange = [&](QObject *) { ++rgChanges; };
    EXPECT_EQ(rg->ItemIndex(), 1);
    rg->SetItemIndex(2);             // from code: written as a click, no OnChange
    EXPECT_EQ(q->FieldByName("TIPO").AsString(), "A");
    EXPECT_EQ(rgChanges, 0);
    q->FieldByName("TIPO").SetAsString("X");
    // "X" belongs to none of the buttons, so the group shows no selection instead of keeping the
    // previous one.
    EXPECT_EQ(rg->ItemIndex(), -1);
    q->Cancel();

    auto *vcl = new TDBRadioGroup(form, "DBRadioGroup1", &ds, "ATIVO");
    vcl->SetItems({"Não", "Sim"});
    // Values run parallel to the captions: index 0 stores "0" and index 1 stores "1".
    vcl->Values = QStringList{"0", "1"};
    vcl->Reload();
    int clicks = 0;
    vcl->OnClick = [&](QObject *) { ++clicks; };
    q->Next();
    EXPECT_EQ(vcl->ItemIndex(), 0);
    EXPECT_EQ(clicks, 0);
    // Selecting from code writes the field in both groups, but this one also fires its handler,
    // while the Tcx group above stayed silent.
    vcl->SetItemIndex(1);            // the platform's group fires OnClick from code
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(q->FieldByName("ATIVO").AsString(), "1");
    q->Cancel();
}

TEST_F(DbControls, DatesNumbersTextsAndLookups)
{
    auto *rx = new TDBDateEdit(form, "DBDateEdit1", &ds, "VENCIMENTO");
    auto *cx = new TcxDBDateEdit(form, "cxDBDateEdit1", &ds, "VENCIMENTO");
    auto *valor = new TDBNumEdit(form, "DBNumEdit1", &ds, "VALOR");
    valor->Decimals = 2;
    valor->Reload();
    auto *label = new TDBText(form, "DBText1", &ds, "NOME");
    EXPECT_EQ(rx->Text(), rtl::ToQDate(45001).toString("dd/MM/yyyy"));
    // With two decimals, 1.5 is shown as "1,50"; the reload is needed because Decimals was set
    // after the control was bound.
    EXPECT_EQ(valor->Text(), "1,50");
    EXPECT_EQ(label->text(), "Título 1");
    q->Edit();
    q->FieldByName("VENCIMENTO").Clear();
    // A null date looks different in each control: this one shows its empty mask and returns 0,
    // while the Tcx one shows no text and returns cxNullDate.
    EXPECT_EQ(rx->Text(), "  /  /    ");
    EXPECT_EQ(cx->Text(), "");
    EXPECT_EQ(cx->Date(), cxNullDate);
    EXPECT_EQ(rx->Date(), 0.0);
    q->Cancel();
    label->SetDataField("TIPO");  // rebound
    EXPECT_EQ(label->text(), "T");

    auto bancos = Open("select CODIGO_BANCO, NOME from BANCO order by CODIGO_BANCO");
    db::TDataSource dsBanco(bancos.get());
    // Code 237 exists in the bank list, so this title gets a match. It also sorts after codes 2
    // and 3, which is why the test moves to the last row once the query has been reopened.
    host->Execute("update TITULO set CODIGO = 237 where CODIGO = 1");
    q->Close();
    q->Open();
    auto *lookup = new TDBLookupComboBox(form, "DBLookupComboBox1", nullptr, "CODIGO");
    lookup->ListSource = &dsBanco;
    lookup->KeyField = "CODIGO_BANCO";
    lookup->ListField = "NOME";
    // The data source is connected last, when the list settings are already in place, so the
    // lookup can fill its items and find the current code without a separate refresh.
    lookup->SetDataSource(&ds);
    q->Last();
    EXPECT_EQ(lookup->Items(), QStringList({"Banco do Brasil", "Bradesco", "Itaú"}));
    EXPECT_EQ(lookup->Text(), "Bradesco");
    int changes = 0;
    lookup->OnChange = [&](QObject *) { ++changes; };
    lookup->setCurrentIndex(2);
    emit lookup->activated(2);
    EXPECT_EQ(q->FieldByName("CODIGO").AsInteger(), 341);
    EXPECT_EQ(changes, 1);
    // Filling the items means reading through the whole bank query, whose current row must be put
    // back afterwards.
    EXPECT_EQ(bancos->RecNo(), 1);  // the list walk left the list where it was
    q->Cancel();
}

TEST_F(DbControls, PlatformAncestryIsThePlatformsNotOurs)
{
    struct TMyEdit : TEdit { using TEdit::TEdit; };
    // Ancestry is asked for by class name. TDBEdit counts as a TCustomEdit but not as a TEdit, so
    // code looking for plain edits passes it by, and the Tcx controls stand outside the custom
    // edit and radio group families.
    struct Case { QObject *control; const char *cls; bool is; };
    const Case cases[] = {
        {new TDBEdit(form, "a"), "TCustomEdit", true},
        {new TDBEdit(form, "b"), "TEdit", false},
        {new TMyEdit(form, "c"), "TEdit", true},
        {new TMemo(form, "d"), "TCustomEdit", true},
        {new TDBMemo(form, "e"), "TCustomMemo", true},
        {new TcxDBMemo(form, "f"), "TCustomEdit", false},
        {new TDBCheckBox(form, "g"), "TCheckBox", false},
        {new TAdrockDBRadioGroup(form, "h"), "TCustomRadioGroup", true},
        {new TcxDBRadioGroup(form, "i"), "TCustomRadioGroup", false},
        {new TMaskEdit(form, "j"), "TCustomEdit", true},
        {new TSpeedButton(form, "k"), "TSpeedButton", true},
        {new TBitBtn(form, "l"), "TButton", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InheritsFrom(c.control, c.cls), c.is) << ClassNameOf(c.control).toStdString() << " is " << c.cls;
}

TEST_F(Combos, UnboundLookupKeepsItsKeyAcrossReloadsAndFocusChanges)
{
    struct Case {
        const char *what;
        std::function<void(TDBLookupComboBox *, TEdit *)> act;
        const char *text;  // shown afterwards
        int listRow;       // the list's row afterwards, 0: not checked
    };
    const Case cases[] = {
        {"list reloaded", [](TDBLookupComboBox *l, TEdit *) { l->RefreshList(); }, "Bradesco", 3},
        {"list reopened and reloaded",
         [this](TDBLookupComboBox *l, TEdit *) { bancos->Close(); bancos->Open(); l->RefreshList(); },
         "Bradesco", 0},
        {"focus in and out",
         [](TDBLookupComboBox *l, TEdit *other) { l->SetFocus(); other->SetFocus(); }, "Bradesco", 3},
        {"key gone from the reloaded list",
         [this](TDBLookupComboBox *l, TEdit *) {
             host->Execute("delete from BANCO where CODIGO_BANCO = 237");
             bancos->Close();
             bancos->Open();
             l->RefreshList();
         },
         "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *lookup = UnboundLookup(QStringLiteral("DBLookupComboBox1"));
        auto *other = new TEdit(form, "Edit1");
        form->Show();
        // Qt does not show children added to a form that is already visible, and from the second
        // case on it is, so each control is shown explicitly.
        lookup->show();
        other->show();
        // The list is parked on row 3, away from bank 237 on row 2, so the row check can tell
        // whether the lookup moved the list and left it there.
        bancos->Last();
        lookup->SetKeyValue(237);
        ASSERT_EQ(lookup->Text(), "Bradesco");
        c.act(lookup, other);
        // The key survives even when its bank has left the list. Only the display changes then:
        // the text is empty and the index is -1, where a bank found gives 1, the second of 1, 237
        // and 341.
        EXPECT_EQ(lookup->KeyValue(), QVariant(237));
        EXPECT_EQ(lookup->Text(), c.text);
        EXPECT_EQ(lookup->ItemIndex(), QString(c.text).isEmpty() ? -1 : 1);
        if (c.listRow) {
            EXPECT_EQ(bancos->RecNo(), c.listRow);
        }
        delete lookup;
        delete other;
        // Deleting before inserting leaves exactly one row for bank 237, whether or not the case
        // removed it, so the next case starts from the same list.
        host->Execute("delete from BANCO where CODIGO_BANCO = 237");
        host->Execute("insert into BANCO values (237, 'Bradesco')");
        bancos->Close();
        bancos->Open();
    }
}

TEST_F(Combos, ReadOnlyRefusesKeyboardWheelAndPopupButNotCode)
{
    struct Kind {
        const char *what;
        std::function<TComboBox *()> make;  // standing on its first item
        std::function<void(TComboBox *)> setByCode;  // to the third item
    };
    const auto plain = [this](TComboBoxStyle style) {
        // The inner function runs after the outer one has returned, so it keeps its own copy of
        // the style.
        return [this, style]() {
            auto *c = new TComboBox(form, "ComboBox1");
            c->SetStyle(style);
            c->SetItems({"T", "M", "A"});
            c->SetItemIndex(0);
            return static_cast<TComboBox *>(c);
        };
    };
    const auto byIndex = [](TComboBox *c) { c->SetItemIndex(2); };
    // Bank 341 is the third in the list, so this lands on the same index 2 as the plain combos;
    // bank 1 below is the first.
    const auto byKey = [](TComboBox *c) { static_cast<TDBLookupComboBox *>(c)->SetKeyValue(341); };
    const auto keyed = [](TDBLookupComboBox *l) { l->SetKeyValue(1); return static_cast<TComboBox *>(l); };
    const Kind kinds[] = {
        {"TComboBox list", plain(csDropDownList), byIndex},
        {"TComboBox drop-down", plain(csDropDown), byIndex},
        {"TDBComboBox",
         [this]() {
             auto *c = new TDBComboBox(form, "DBComboBox1");
             c->SetStyle(csDropDownList);
             c->SetItems({"T", "M", "A"});
             c->SetDataSource(&ds);
             // The current row holds "T", the first item, so this combo starts on index 0 without
             // a selection being set.
             c->SetDataField("TIPO");
             return static_cast<TComboBox *>(c);
         },
         [this](TComboBox *) {
             // A bound combo is changed through its field: "A" is the third item, and the control
             // follows the dataset even while it is read-only.
             q->Edit();
             q->FieldByName("TIPO").SetAsString("A");
         }},
        {"TDBLookupComboBox", [this, keyed]() { return keyed(UnboundLookup("DBLookupComboBox1")); }, byKey},
        {"TRxDBLookupCombo",
         [this, keyed]() { return keyed(UnboundLookup<TRxDBLookupCombo>("RxDBLookupCombo1")); }, byKey},
    };
    form->Show();
    for (const Kind &k : kinds) {
        for (const bool viaProperty : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (viaProperty ? " by the dynamic property" : " by ReadOnly"));
            TComboBox *c = k.make();
            c->show();
            int changes = 0, dropDowns = 0;
            c->OnChange = [&](QObject *) { ++changes; };
            c->OnDropDown = [&](QObject *) { ++dropDowns; };
            // Taken beforehand to show that read-only leaves the focus policy alone: the combo can
            // still be entered, and only changes by the user are blocked.
            const Qt::FocusPolicy policy = c->focusPolicy();
            if (viaProperty)
                c->setProperty("ReadOnly", true);
            else
                c->SetReadOnly(true);
            EXPECT_TRUE(c->ReadOnly());
            EXPECT_TRUE(c->property("ReadOnly").toBool());
            c->SetColor(clMenu);
            EXPECT_EQ(c->palette().color(QPalette::Base), ToQColor(clMenu));
            EXPECT_EQ(c->focusPolicy(), policy);
            c->SetFocus();
            EXPECT_TRUE(c->Focused());

            // Tries every route in turn: arrow, End, Alt+Down for the list, a letter that matches
            // an item, the wheel and a direct popup call. None may move the index, open the list,
            // fire a handler or put the dataset into edit.
            QTest::keyClick(c, Qt::Key_Down);
            QTest::keyClick(c, Qt::Key_End);
            QTest::keyClick(c, Qt::Key_Down, Qt::AltModifier);
            QTest::keyClicks(c, "M");
            Wheel(c);
            static_cast<QComboBox *>(c)->showPopup();  // public in Qt
            EXPECT_EQ(c->ItemIndex(), 0);
            EXPECT_EQ(c->Text(), c->itemText(0));
            EXPECT_FALSE(c->view()->isVisible());
            EXPECT_EQ(changes, 0);
            EXPECT_EQ(dropDowns, 0);
            EXPECT_EQ(q->State(), db::dsBrowse);

            k.setByCode(c);
            EXPECT_EQ(c->ItemIndex(), 2);
            EXPECT_EQ(c->Text(), c->itemText(2));
            // Returns the bound combo's record to browse and to its stored "T"; the other kinds
            // never touched the dataset.
            q->Cancel();

            // Writable again, the same keys and wheel change the value.
            if (viaProperty)
                c->setProperty("ReadOnly", false);
            else
                c->SetReadOnly(false);
            EXPECT_FALSE(c->ReadOnly());
            // Cancel took the bound combo back to its first item, so all kinds are set to index 2
            // again. From there Up gives 1 and one notch down gives 2, two changes by the user.
            k.setByCode(c);
            QTest::keyClick(c, Qt::Key_Up);
            EXPECT_EQ(c->ItemIndex(), 1);
            Wheel(c);
            EXPECT_EQ(c->ItemIndex(), 2);
            EXPECT_GE(changes, 2);
            // Undoes the bound combo's edit, since the next kind uses the same dataset and expects
            // it in browse state.
            q->Cancel();
            delete c;
        }
    }
}

namespace {

// Change and delete act on a row: over an empty list they are disabled,
// whatever the screen set meanwhile, and the screen's own choice returns
// with the rows. A menu item that clicks the button follows it.
TEST_F(DbControls, RowActionsWaitForRows)
{
    auto *altera = new TSpeedButton(form, "B_Altera");
    auto *exclui = new TSpeedButton(form, "B_Exclui");
    auto *menu = new TPopupMenu(form, "PopupMenu1");
    form->PopupMenu = menu;
    int alteracoes = 0;
    altera->OnClick = [&](QObject *) { ++alteracoes; };
    TMenuItem *altera1 = menu->Add("Altera1", "&Altera", TextToShortCut("Alt+Enter"));
    // Links the item to the button, so its shortcut is refused along with the button; the click
    // handler alone would not tell the item about the button's state.
    altera1->Button = altera;
    altera1->OnClick = [&](QObject *) { altera->Click(); };
    auto *edit = new TEdit(form, "Edit1");
    new TRowActions(form, &ds, {altera, exclui});
    form->Show();
    edit->SetFocus();
    // The first digit is the change button and the second the delete button, so "10" means change
    // enabled and delete disabled.
    auto estados = [&] { return QString("%1%2").arg(altera->Enabled()).arg(exclui->Enabled()); };
    EXPECT_EQ(estados(), "11") << "three rows";

    struct Passo {
        const char *what;
        std::function<void()> act;
        const char *expected;
    };
    // The steps run in order on the same buttons, and each state depends on what came before. What
    // the screen asks for over no rows shows as "00" but is remembered: enabling both while closed
    // gives "11" once a row is added, and disabling change gives "01" when rows return.
    const Passo passos[] = {
        {"the screen disables delete", [&] { exclui->SetEnabled(false); }, "10"},
        {"the list closes", [&] { q->Close(); }, "00"},
        {"the screen enables both over no rows", [&] { altera->SetEnabled(true); exclui->SetEnabled(true); }, "00"},
        {"the list opens on no row", [&] { q->SQL().SetText("select * from TITULO where CODIGO < 0"); q->Open(); }, "00"},
        {"a row is added", [&] { q->Append(); q->FieldByName("CODIGO").SetAsInteger(9); q->Post(); }, "11"},
        {"the screen disables change", [&] { altera->SetEnabled(false); }, "01"},
        {"the row is deleted", [&] { q->Delete(); }, "00"},
        {"the list reopens with rows", [&] { q->Close(); q->SQL().SetText("select * from TITULO"); q->Open(); }, "01"},
        {"the screen enables change", [&] { altera->SetEnabled(true); }, "11"},
    };
    for (const Passo &p : passos) {
        p.act();
        EXPECT_EQ(estados(), p.expected) << p.what;
    }
    q->Close();
    q->SQL().SetText("select * from TITULO where CODIGO < 0");
    q->Open();
    // The focus is in the edit, not on the button, so Alt+Enter can reach the action only through
    // the menu item's shortcut.
    QTest::keyClick(edit, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(alteracoes, 0) << "the menu's key over no rows";
    q->Close();
    q->SQL().SetText("select * from TITULO");
    q->Open();
    // The same key with rows present runs the handler exactly once, which shows that the earlier
    // silence came from the empty list and not from a dead shortcut.
    QTest::keyClick(edit, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(alteracoes, 1);
}

} // namespace
