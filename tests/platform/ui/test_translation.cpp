// The language switch relabels every open screen whose translator follows
// the dispatcher, through Qt's language-change event.
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Translation.h"

#include <gtest/gtest.h>

using namespace ui;

// Puts two forms with the same contents on separate dispatchers and switches only one of them, so
// the second form shows that a switch stays with its own dispatcher. The steps share one open form
// and run in order, through languages 1, 3, 2, 7 and 2 again.
TEST(Translation, SwitchRelabelsOpenScreensThatFollowTheDispatcher)
{
    TsiLangDispatcher dispatcher(nullptr, "siLangDispatcher_Main");
    TsiLangDispatcher other(nullptr, "siLangDispatcher_Other");
    auto make = [](TsiLangDispatcher *d) {
        auto *f = new TForm(nullptr, "F_DetailGrid5");
        new TSpeedButton(f, "B_Novo");
        new TSpeedButton(f, "B_Grava");
        auto *menu = new TPopupMenu(f, "PopupMenu2");
        menu->Add("Exclui1", "&Exclui");
        f->findChild<TSpeedButton *>("B_Novo")->SetCaption("&Novo");
        f->findChild<TSpeedButton *>("B_Grava")->SetCaption("&Grava");
        auto *lang = new TsiLang(f, "siLang_F_DetailGrid5", d);
        // Entries stand in language order, counted from 1: language 3 reads the third, "&New", and
        // language 2 the second, "&Nuevo".
        lang->SetCaptions("B_Novo", {"&Novo", "&Nuevo", "&New"});
        // With no third entry, language 3 still shows the first, "&Grava".
        lang->SetCaptions("B_Grava", {"&Grava"});  // Portuguese only
        lang->SetCaptions("Exclui1", {"&Exclui", "&Borra", "&Delete"});
        lang->SetString("IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
        return f;
    };
    TForm *open = make(&dispatcher);
    TForm *foreign = make(&other);
    open->Show();
    foreign->Show();
    // Both forms use the same object names, so the search starts from the form given.
    auto caption = [](TForm *f, const char *n) { return f->findChild<TSpeedButton *>(n)->Caption(); };
    auto *lang = open->findChild<TsiLang *>();

    EXPECT_EQ(dispatcher.ActiveLanguage(), 1);
    dispatcher.SetActiveLanguage(3);
    EXPECT_EQ(caption(open, "B_Novo"), "&New");
    EXPECT_EQ(caption(open, "B_Grava"), "&Grava");
    EXPECT_EQ(open->findChild<TMenuItem *>("Exclui1")->Caption(), "&Delete");
    EXPECT_EQ(lang->GetText("IDS_0"), "Do you delete record?");
    EXPECT_EQ(caption(foreign, "B_Novo"), "&Novo");  // follows another dispatcher

    dispatcher.SetActiveLanguage(2);
    EXPECT_EQ(caption(open, "B_Novo"), "&Nuevo");
    dispatcher.SetActiveLanguage(7);  // out of range: Portuguese
    EXPECT_EQ(caption(open, "B_Novo"), "&Novo");
    EXPECT_EQ(lang->GetText("IDS_0"), "Deseja excluir registro?");

    // Dialog titles and buttons follow the translator that carries them.
    DialogTexts pt{"Confirmação", "Erro", "Informação", "Advertência", "&Sim", "&Não", "Cancela", "OK"};
    // An empty text falls back to the first language: under language 2 the confirm title stays
    // "Confirmação".
    DialogTexts es{"", "Error", "Informacíon", "", "&Si", "&No", "Cancela", "OK"};
    lang->SetDialogTexts({pt, es});
    dispatcher.SetActiveLanguage(2);
    EXPECT_EQ(MessageDialogTexts().information, "Informacíon");
    EXPECT_EQ(MessageDialogTexts().confirm, "Confirmação");
    // These texts outlive the test, so they are reset for whatever runs next.
    MessageDialogTexts() = DialogTexts();
    // The forms go first, while the local dispatchers their translators were given still exist.
    open->Free();
    foreign->Free();
}
