// Data-aware controls: following the dataset, putting it into edit on
// typing, posting what was typed, and firing handlers on user changes only.
#include "DbFixture.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBControls.h"

#include <QTest>

using namespace ui;

namespace {

class DbControls : public uitest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        FillTitles(3);
        q = Open("select CODIGO, NOME, ATIVO, VALOR, VENCIMENTO, TIPO from TITULO order by CODIGO");
        ds.SetDataSet(q.get());
        form = new TForm(nullptr, "F_Titulo");
        form->resize(400, 300);
    }
    void TearDown() override
    {
        form->Free();
        DbFixture::TearDown();
    }
    TForm *form = nullptr;
};

} // namespace

TEST_F(DbControls, EditFollowsTheDatasetAndPostsTypedTextBeforeTheExit)
{
    auto *nome = new TDBEdit(form, "DBEdit1", &ds, "NOME");
    auto *other = new TEdit(form, "Edit2");
    QString seenInExit;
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
    q->Cancel();

    q->Close();
    EXPECT_EQ(nome->Text(), "");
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
    QTest::keyClicks(venc, "31/02/2024");
    other->SetFocus();
    EXPECT_EQ(form->ActiveControl(), venc);
    EXPECT_EQ(exits, 0);
    ASSERT_EQ(errors.size(), 1);
    q->Cancel();
    EXPECT_EQ(form->ActiveControl(), venc);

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
    combo->Reload();
    EXPECT_EQ(combo->Text(), "T");  // row 1: 1 % 3 == 1
    q->Next();
    EXPECT_EQ(combo->Text(), "A");
    EXPECT_EQ(comboChanges, 0);     // data loads fire no OnChange
    combo->setCurrentIndex(1);      // the user picks "M"
    emit combo->activated(1);
    EXPECT_EQ(comboChanges, 1);
    EXPECT_EQ(q->State(), db::dsEdit);
    q->Post();
    EXPECT_EQ(q->FieldByName("TIPO").AsString(), "M");

    auto *check = new TcxDBCheckBox(form, "cxDBCheckBox1", &ds, "ATIVO", "Ativo");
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
    EXPECT_TRUE(q->UpdatesPending());

    auto *rg = new TcxDBRadioGroup(form, "RG_Origem", &ds, "TIPO");
    rg->SetRadioItems({{"Manual", "M"}, {"Título", "T"}, {"Avulso", "A"}});
    rg->Reload();
    int rgChanges = 0;
    rg->OnPropertiesChange = [&](QObject *) { ++rgChanges; };
    EXPECT_EQ(rg->ItemIndex(), 1);
    rg->SetItemIndex(2);             // from code: written as a click, no OnChange
    EXPECT_EQ(q->FieldByName("TIPO").AsString(), "A");
    EXPECT_EQ(rgChanges, 0);
    q->FieldByName("TIPO").SetAsString("X");
    EXPECT_EQ(rg->ItemIndex(), -1);
    q->Cancel();

    auto *vcl = new TDBRadioGroup(form, "DBRadioGroup1", &ds, "ATIVO");
    vcl->SetItems({"Não", "Sim"});
    vcl->Values = QStringList{"0", "1"};
    vcl->Reload();
    int clicks = 0;
    vcl->OnClick = [&](QObject *) { ++clicks; };
    q->Next();
    EXPECT_EQ(vcl->ItemIndex(), 0);
    EXPECT_EQ(clicks, 0);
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
    EXPECT_EQ(valor->Text(), "1,50");
    EXPECT_EQ(label->text(), "Título 1");
    q->Edit();
    q->FieldByName("VENCIMENTO").Clear();
    EXPECT_EQ(rx->Text(), "  /  /    ");
    EXPECT_EQ(cx->Text(), "");
    EXPECT_EQ(cx->Date(), cxNullDate);
    EXPECT_EQ(rx->Date(), 0.0);
    q->Cancel();
    label->SetDataField("TIPO");  // rebound
    EXPECT_EQ(label->text(), "T");

    auto bancos = Open("select CODIGO_BANCO, NOME from BANCO order by CODIGO_BANCO");
    db::TDataSource dsBanco(bancos.get());
    host->Execute("update TITULO set CODIGO = 237 where CODIGO = 1");
    q->Close();
    q->Open();
    auto *lookup = new TDBLookupComboBox(form, "DBLookupComboBox1", nullptr, "CODIGO");
    lookup->ListSource = &dsBanco;
    lookup->KeyField = "CODIGO_BANCO";
    lookup->ListField = "NOME";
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
    EXPECT_EQ(bancos->RecNo(), 1);  // the list walk left the list where it was
    q->Cancel();
}

TEST_F(DbControls, PlatformAncestryIsThePlatformsNotOurs)
{
    struct TMyEdit : TEdit { using TEdit::TEdit; };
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
