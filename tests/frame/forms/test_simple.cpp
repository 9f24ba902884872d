// Enter per family, the simple screens' close, translators in three
// languages, the dataset-to-JSON lists.
#include "FormsFixture.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/C_EntryGrid2.h"
#include "frame/forms/C_EntryGrid5.h"
#include "frame/forms/C_Filter.h"
#include "frame/forms/C_Form.h"
#include "frame/forms/C_Form5.h"
#include "frame/forms/UDeDadosParaJSON.h"

#include "platform/ui/Application.h"

using namespace formstest;
using namespace ui;

namespace {

// An edit, a memo, a data grid, a DevExpress grid site and a second edit on any form.
struct Campos {
    TEdit *Edit1;
    TMemo *Memo1;
    TDBGrid *Grid1;
    TcxGridSite *Site1;
    TEdit *Edit2;
};

// The form is the owner passed to each control, while both grids read the caller's single data
// source, so the caller has to detach them before letting the form go.
Campos PoeCampos(TForm &f, db::TDataSource &ds)
{
    Campos c;
    c.Edit1 = new TEdit(&f, "Edit1");
    c.Edit1->SetBounds(10, 50, 100, 22);
    c.Memo1 = new TMemo(&f, "Memo1");
    c.Memo1->SetBounds(10, 80, 100, 40);
    c.Grid1 = new TDBGrid(&f, "Grid1");
    c.Grid1->SetBounds(10, 130, 200, 80);
    c.Grid1->SetDataSource(&ds);
    c.Site1 = new TcxGridSite(&f, "Site1");
    c.Site1->SetBounds(220, 130, 200, 80);
    c.Site1->SetDataSource(&ds);
    c.Edit2 = new TEdit(&f, "Edit2");
    c.Edit2->SetBounds(10, 220, 100, 22);
    return c;
}

using EnterTest = FormsTest;

TEST_F(EnterTest, EachFamilyMovesOnOrPassesEnterByControl)
{
    auto q = QueryBancos();
    db::TDataSource ds(q.get());
    // Move means focus leaves the control. Fica means focus stays and a grid keeps its column.
    // Coluna means focus stays and the grid goes from its last column back to the first, 2 to 0.
    enum Efeito { Move, Fica, Coluna };
    struct Caso {
        const char *familia;
        // Each row needs its own factory because the form class is a template argument of Create
        // and can't be picked at run time.
        std::function<TForm *()> cria;
        Efeito memo, grid, site;
    };
    // Edit1 has no column here, since Enter must move on from it in every family. The others
    // differ: the memo moves on in TF_Single_Form but keeps the key in TF_Single_Form5.
    const Caso casos[] = {
        {"TF_Single_Form", [] { return TForm::Create<frame::TF_Single_Form>(nullptr); }, Move, Coluna, Move},
        {"TF_Single_Form5", [] { return TForm::Create<frame::TF_Single_Form5>(nullptr); }, Fica, Coluna, Fica},
        {"TFilter", [] { return TForm::Create<frame::TFilter>(nullptr); }, Fica, Coluna, Move},
        {"TF_EntryGrid5",
         [] {
             // The main query gets its statement here, before the loop calls Show on the form.
             auto *f = TForm::Create<frame::TF_EntryGrid5>(nullptr);
             f->MainTable->SQL().SetText("select codigo_banco from tolva_fin.banco");
             return f;
         },
         Move, Coluna, Move},
        {"TF_EntryGrid2", [] { return TForm::Create<frame::TF_EntryGrid2>(nullptr); }, Move, Move, Move},
        {"TF_DetailGrid5", [] { return TForm::Create<frame::TF_DetailGrid5>(nullptr); }, Fica, Coluna, Move},
        {"TF_DetailGrid2", [] { return TForm::Create<frame::TF_DetailGrid2>(nullptr); }, Fica, Coluna, Move},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.familia);
        TForm *f = c.cria();
        const Campos k = PoeCampos(*f, ds);
        f->Show();
        // Sends Enter to one control and compares focus, and for a grid the column, with the
        // expected effect. A failing ASSERT returns from this lambda only, so the remaining
        // controls are still tried.
        auto enter = [&](QWidget *w, Efeito esperado) {
            auto *grid = dynamic_cast<TCustomGrid *>(w);
            // Starting on column 2 keeps the effects apart: Coluna must end on 0, Fica must still
            // be on 2.
            if (grid)
                grid->SetSelectedIndex(2);  // the last of the three columns
            AsControl(w)->SetFocus();
            // Without this check a control that never took focus would satisfy the Move
            // expectation by accident.
            ASSERT_EQ(f->ActiveControl(), w);
            Tecla(w, Qt::Key_Return, "\r");
            if (esperado == Move) {
                EXPECT_NE(f->ActiveControl(), w) << w->objectName().toStdString();
            } else {
                EXPECT_EQ(f->ActiveControl(), w) << w->objectName().toStdString();
                if (grid)
                    EXPECT_EQ(grid->SelectedIndex(), esperado == Coluna ? 0 : 2);
            }
        };
        enter(k.Memo1, c.memo);
        enter(k.Grid1, c.grid);
        enter(k.Site1, c.site);
        enter(k.Edit1, Move);
        // In a memo that keeps Enter, the key is a line break.
        if (c.memo == Fica)
            EXPECT_EQ(k.Memo1->Lines().size(), 2);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(';').toStdString();
        // The data source outlives the loop and serves every form in turn, so each pass detaches
        // its own two grids before freeing the form.
        k.Grid1->SetDataSource(nullptr);
        k.Site1->SetDataSource(nullptr);
        f->Free();
    }
}

// Counts how often FormClose runs on any form class and then hands over to the base handler, so
// closing behaves as usual. The inherited constructors let TForm::Create build it like the plain
// form.
template <class Base>
class TContaFechamentos : public Base {
public:
    using Base::Base;
    void FormClose(QObject *s, TCloseAction &a) override
    {
        // Counted before the base call, so a handler that throws is counted too.
        ++fechamentos;
        Base::FormClose(s, a);
    }
    int fechamentos = 0;
};

using SimpleTest = FormsTest;

// One Esc must hide the form and run FormClose exactly once; a count of 2 would mean that the key
// and the button each closed it. The forms stay alive after closing, which is why their captions
// can still be read further down.
TEST_F(SimpleTest, EscClosesTheSimpleScreensOnceThroughTheCloseButton)
{
    auto *f2 = TForm::Create<TContaFechamentos<frame::TF_Single_Form>>(nullptr);
    auto *f5 = TForm::Create<TContaFechamentos<frame::TF_Single_Form5>>(nullptr);
    // The pairs hold the counters' addresses, because the count is read after the key press and a
    // copy would still be 0.
    for (auto [f, fechamentos] : {std::pair<TForm *, int *>{f2, &f2->fechamentos}, {f5, &f5->fechamentos}}) {
        SCOPED_TRACE(f->Name().toStdString());
        auto *edit = new TEdit(f, "Edit1");
        f->Show();
        // Showing a form writes its name here, so the second pass must find the second form's name
        // in place of the first's.
        EXPECT_EQ(U_TOLVA::TelaAtual, f->Name());
        edit->SetFocus();
        Tecla(edit, Qt::Key_Escape);
        EXPECT_FALSE(f->Visible());
        EXPECT_EQ(*fechamentos, 1);
    }
    // The two families have fixed texts in different languages: the first is Spanish, the second
    // Portuguese.
    EXPECT_EQ(f2->B_Sair->Hint(), "Cerra la pantalla");
    EXPECT_EQ(f2->Sair1->Caption(), "&Salir");
    EXPECT_EQ(f5->B_Sair->Hint(), "Fechar a tela");
    EXPECT_EQ(f5->Sair1->Caption(), "&Sair");
    EXPECT_NE(f5->findChild<TPanel *>("Panel_Separator_1"), nullptr);
    f2->Free();
    f5->Free();
    // Read only after both forms are freed: the current screen name is empty again, while
    // TelaCriada stays true.
    EXPECT_EQ(U_TOLVA::TelaAtual, "");
    EXPECT_TRUE(U_TOLVA::TelaCriada);
}

// The three forms are created once and live through all the language changes, so the captions have
// to be updated on open forms and not just at creation.
TEST_F(SimpleTest, TranslatorsFollowTheDispatcherInThreeLanguages)
{
    auto *b5 = TForm::Create<frame::TF_EntryGrid5>(nullptr);
    auto *d5 = TForm::Create<TEditor5>(nullptr);
    auto *d2 = TForm::Create<TEditor2>(nullptr);
    auto q = QueryBancos();
    struct Lingua {
        QStringList browse;   // B_Novo, Altera1, B_Localiza, B_Sair, Sair1
        QStringList dialogos; // confirm, warning, yes, no, cancel
        QStringList detalhe5; // B_Novo, Adiciona1, delete question
        QStringList detalhe2; // B_Novo, Novo1, Sair1, delete question
    };
    // Rows stand for languages 1 to 3. Some texts don't follow the language, and the table pins
    // that: the second row keeps Portuguese dialog titles beside Spanish yes and no, and detalhe2
    // has the same B_Novo caption and delete question in all three rows.
    const Lingua linguas[] = {
        {{"&Novo", "&Altera", "&Localiza", "&Sair", "&Sair"},
         {"Confirmação", "Advertência", "&Sim", "&Não", "Cancela"},
         {"&Novo", "&Adiciona", "Deseja excluir registro?"},
         {"&Novo", "&Novo", "&Sair", "Deseja excluir registro?"}},
        {{"&Nuevo", "&Edita", "En&contra", "&Salir", "&Salir"},
         {"Confirmação", "Advertência", "&Si", "&No", "Cancela"},
         {"&Nuevo", "&Añade", "Desea borrar el registro?"},
         {"&Novo", "&Nuevo", "&Salir", "Deseja excluir registro?"}},
        {{"&New", "&Edit", "&Find", "E&xit", "E&xit"},
         {"Confirm", "Warning", "&Yes", "&No", "Cancel"},
         {"&New", "&Adds", "Do you delete record?"},
         {"&Novo", "&New", "E&xit", "Deseja excluir registro?"}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        // Languages count from 1 and rows from 0, so row 2 belongs to language 3.
        frame::DispatcherPrincipal().SetActiveLanguage(i + 1);
        const Lingua &l = linguas[i];
        EXPECT_EQ(QStringList({b5->B_Novo->Caption(), b5->Altera1->Caption(), b5->B_Localiza->Caption(),
                               b5->B_Sair->Caption(), b5->Sair1->Caption()}), l.browse);
        const DialogTexts &t = MessageDialogTexts();
        EXPECT_EQ(QStringList({t.confirm, t.warning, t.yes, t.no, t.cancel}), l.dialogos);
        // Hints stay Portuguese.
        EXPECT_EQ(b5->B_Novo->Hint(), "Cria um novo registro");
        // One No for each of the two delete questions below, queued before they are asked because
        // the calls wait for an answer.
        script->Answer(mrNo).Answer(mrNo);
        d5->ExcluiRegistro(*q);
        d2->ExcluiRegistro(*q);
        // Copied before Take empties the script. Index 0 is the question from d5 and index 1 the
        // one from d2, in call order.
        const QStringList perguntas = script->Texts();
        script->Take();
        // Stops here if a question is missing, since perguntas[1] is read below.
        ASSERT_EQ(perguntas.size(), 2);
        EXPECT_EQ(QStringList({d5->B_Novo->Caption(), d5->Adiciona1->Caption(), perguntas[0]}), l.detalhe5);
        EXPECT_EQ(QStringList({d2->B_Novo->Caption(), d2->Novo1->Caption(), d2->Sair1->Caption(), perguntas[1]}),
                  l.detalhe2);
        // The save caption is the same in every language.
        EXPECT_EQ(d5->B_Grava->Caption(), "&Grava");
    }
    b5->Free();
    d5->Free();
    d2->Free();
}

// The counts pin each list's length, so adding or dropping a mapping means changing them here.
// Strings(32) and Strings(9) are the last entries of lists of 33 and 10.
TEST(DeDadosParaJSON, ListsHoldTheMappingsInOrder)
{
    using namespace frame;
    EXPECT_EQ(ListaTitulo().Count(), 33);
    EXPECT_EQ(ListaImpressao().Count(), 1);
    EXPECT_EQ(ListaCedente().Count(), 11);
    EXPECT_EQ(ListaConta().Count(), 10);
    EXPECT_EQ(ListaConvenio().Count(), 15);
    // Names and mappings share one index, so the position found by name also fetches the mapping.
    const TDeDadosParaJSON &valor = ListaTitulo().Objects(ListaTitulo().IndexOf("VALOR"));
    EXPECT_EQ(valor.NomeColunaDataSet, "VALOR");
    EXPECT_EQ(valor.NomeColunaAPI, "TituloValor");
    EXPECT_EQ(valor.TipoDoCampoJSON, tpMoney);
    EXPECT_EQ(ListaTitulo().Strings(32), "hibrido");
    EXPECT_EQ(ListaImpressao().Objects(0).TipoDoCampoJSON, tpInteger);
    // An entry may carry a type alone: this one is an integer with neither a data set column nor
    // an API name.
    const TDeDadosParaJSON &conta = ListaConvenio().Objects(ListaConvenio().IndexOf("Conta"));
    EXPECT_EQ(conta.TipoDoCampoJSON, tpInteger);
    EXPECT_TRUE(conta.NomeColunaDataSet.isEmpty());
    EXPECT_TRUE(conta.NomeColunaAPI.isEmpty());
    EXPECT_EQ(ListaConta().Strings(9), "ContaImpressaoAtualizada");
}

} // namespace
