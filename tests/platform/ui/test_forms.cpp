// Forms, the dispatcher, focus and key rules, dialogs through the script.
#include "platform/rtl/ActionValue.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FormScroll.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/LazyForm.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "support/Alcance.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// A small screen: two edits, a memo, a speed button; Enter moves on as the
// generation-2 simple screens do (memos included).
class TF_Two : public TForm {
public:
    explicit TF_Two(QWidget *owner = nullptr) : TForm(owner, "F_Two")
    {
        resize(300, 200);
        KeyPreview = true;
        Edit1 = new TEdit(this, "Edit1");
        Edit1->SetBounds(10, 10, 100, 20);
        Edit2 = new TEdit(this, "Edit2");
        Edit2->SetBounds(10, 40, 100, 20);
        Memo1 = new TMemo(this, "Memo1");
        Memo1->SetBounds(10, 70, 100, 40);
        B_Pesquisa = new TSpeedButton(this, "B_Pesquisa");
        B_Pesquisa->SetBounds(120, 10, 20, 20);
    }
    void FormCreate(QObject *) override { log << "create"; }
    void FormShow(QObject *) override { log << "show"; }
    void FormActivate(QObject *) override { log << "activate"; }
    void FormDestroy(QObject *) override { log << "destroy"; if (destroyed) *destroyed = true; }
    void FormKeyPress(QObject *, QChar &key) override
    {
        log << "form-keypress";
        if (key == QChar(13) && memoPassesEnter && qobject_cast<TMemo *>(ActiveControl()))
            return;
        if (key == QChar(13)) {
            key = QChar();
            SelectNext();
        }
    }
    TEdit *Edit1, *Edit2;
    TMemo *Memo1;
    TSpeedButton *B_Pesquisa;
    QStringList log;
    bool memoPassesEnter = false;
    bool *destroyed = nullptr;
};

struct Fixture : ::testing::Test {
    ScriptedInteraction script;
    QStringList errors;
    void SetUp() override
    {
        Application()->OnException = [this](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); };
    }
    void TearDown() override
    {
        Application()->OnException = nullptr;
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    }
};

} // namespace

using Dispatcher = Fixture;

TEST_F(Dispatcher, RoutesExceptionsAndDropsTheSilentAbort)
{
    EXPECT_FALSE(Application()->Dispatch(nullptr, [] { rtl::Abort(); }));
    EXPECT_FALSE(Application()->Dispatch(nullptr, [] { throw rtl::Exception("Banco não Localizado!"); }));
    EXPECT_FALSE(Application()->Dispatch(nullptr, [] { throw std::runtime_error("raw"); }));
    EXPECT_TRUE(Application()->Dispatch(nullptr, [] {}));
    EXPECT_EQ(errors, QStringList({"Banco não Localizado!", "raw"}));
    EXPECT_TRUE(script.Shown().isEmpty());

    // Without a handler the error is shown as a stop box titled by the application.
    Application()->OnException = nullptr;
    Application()->Dispatch(nullptr, [] { throw rtl::Exception("falhou"); });
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text, "falhou.");
    EXPECT_EQ(script.Shown()[0].icon, DialogIcon::Error);
    EXPECT_EQ(script.Shown()[0].caption, Application()->Title);
}

TEST_F(Dispatcher, CodeCalledHandlersPropagateToTheirCaller)
{
    TForm form(nullptr, "F");
    auto *B_Sair = new TSpeedButton(&form, "B_Sair");
    auto *Sair1 = new TMenuItem(&form, "Sair1");
    QStringList ran;
    B_Sair->OnClick = [&](QObject *) { ran << "B_Sair"; rtl::Abort(); };
    Sair1->OnClick = [&](QObject *) { B_Sair->Click(); ran << "after"; };
    Sair1->Click();
    EXPECT_EQ(ran, QStringList({"B_Sair"}));  // the abort ended the outer handler too
    // A disabled button still runs when clicked from code, not by a shortcut.
    ran.clear();
    B_Sair->OnClick = [&](QObject *) { ran << "click"; };
    B_Sair->SetEnabled(false);
    B_Sair->Click();
    EXPECT_FALSE(B_Sair->ClickIfEnabled());
    EXPECT_EQ(ran, QStringList({"click"}));
}

using Focus = Fixture;

TEST_F(Focus, RefusingExitKeepsTheFocusAndEnterMovesOn)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    QStringList events;
    f->Edit1->OnExit = [&](QObject *) {
        events << "exit1";
        if (f->Edit1->Text().isEmpty()) throw rtl::Exception("Informe o código");
        if (f->Edit1->Text() == "x") rtl::Abort();
    };
    f->Edit2->OnEnter = [&](QObject *) { events << "enter2"; };
    f->Edit1->OnKeyDown = [&](QObject *, Word &key, TShiftState) { if (key == VK_RETURN) f->log << "edit-keydown"; };
    f->Show();
    EXPECT_EQ(f->log, QStringList({"create", "show", "activate"}));
    EXPECT_EQ(f->ActiveControl(), f->Edit1);  // first in tab order

    // Enter: the control's key-down runs before the form's Enter handling.
    f->log.clear();
    QTest::keyClick(f->Edit1, Qt::Key_Return);
    EXPECT_EQ(f->log, QStringList({"edit-keydown", "form-keypress"}));
    EXPECT_EQ(f->ActiveControl(), f->Edit1);
    EXPECT_EQ(errors, QStringList({"Informe o código"}));

    // The silent abort refuses quietly; Qt's own focus move is undone too.
    f->Edit1->SetText("x");
    f->Edit2->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), f->Edit1);
    EXPECT_EQ(f->ActiveControl(), f->Edit1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(events.contains("enter2"));

    f->Edit1->SetText("237");
    QTest::keyClick(f->Edit1, Qt::Key_Return);
    EXPECT_EQ(f->ActiveControl(), f->Edit2);
    EXPECT_EQ(QApplication::focusWidget(), f->Edit2);
    EXPECT_EQ(events.last(), "enter2");

    // Enter in a memo moves on (generation 2) or breaks the line (generation 5).
    f->Memo1->SetFocus();
    QTest::keyClick(f->Memo1, Qt::Key_Return);
    EXPECT_EQ(f->ActiveControl(), f->Edit1);  // wrapped round; speed buttons take no focus
    f->memoPassesEnter = true;
    f->Memo1->SetFocus();
    QTest::keyClicks(f->Memo1, "a");
    QTest::keyClick(f->Memo1, Qt::Key_Return);
    QTest::keyClicks(f->Memo1, "b");
    EXPECT_EQ(f->Memo1->Lines(), QStringList({"a", "b"}));
    EXPECT_EQ(f->ActiveControl(), f->Memo1);
    f->Free();
}

TEST_F(Focus, ExitMayMoveTheFocusBeforeRefusing)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    f->Edit2->OnExit = [&](QObject *) { f->Memo1->SetFocus(); rtl::Abort(); };
    f->Show();
    f->Edit2->SetFocus();
    EXPECT_FALSE(f->SetActiveControl(f->Edit1));
    EXPECT_EQ(f->ActiveControl(), f->Memo1);
    f->Free();
}

TEST_F(Focus, AClickedTabTakesTheFocusFromItsPageAloneAndARefusingExitKeepsThePage)
{
    TForm form(nullptr, "F");
    form.resize(400, 300);
    auto *header = new TEdit(&form, "EdHeader");
    header->SetBounds(10, 10, 100, 20);
    auto *pc = new TPageControl(&form, "PageControl1");
    pc->SetBounds(0, 40, 400, 260);
    auto *first = pc->AddPage("TabSheet1", "Documento");
    auto *second = pc->AddPage("TabSheet2", "Modalidade");
    auto *moeda = new TEdit(first, "EdMoeda");
    moeda->SetBounds(10, 10, 100, 20);
    auto *linhas = new TEdit(second, "EdLinhas");
    linhas->SetBounds(10, 10, 100, 20);
    QStringList events;
    for (TEdit *e : {header, moeda, linhas}) {
        e->OnEnter = [&events, e](QObject *) { events << "enter " + e->Name(); };
        e->OnExit = [&events, e](QObject *) {
            events << "exit " + e->Name();
            if (e->Text() == "x") rtl::Abort();
        };
    }
    pc->OnChanging = [&](QObject *) { events << "changing"; };
    pc->OnChange = [&](QObject *) { events << "change"; };
    form.Show();
    moeda->SetFocus();
    events.clear();
    auto clickTab = [pc](const QString &caption) {
        QTabBar *bar = pc->TabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(pc->VisibleTabs().indexOf(caption))).center());
    };

    // Only the field left runs its exit: the header's field is not passed
    // through, and the new page's field is not entered until the clerk goes there.
    clickTab("Modalidade");
    EXPECT_EQ(pc->ActivePage(), second);
    EXPECT_EQ(events, QStringList({"changing", "exit EdMoeda", "change"}));
    EXPECT_EQ(form.ActiveControl(), pc);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(form.ActiveControl(), linhas);
    EXPECT_EQ(events.last(), "enter EdLinhas");

    // An exit that keeps the focus keeps its page too.
    linhas->SetText("x");
    events.clear();
    clickTab("Documento");
    EXPECT_EQ(pc->ActivePage(), second);
    EXPECT_EQ(events, QStringList({"changing", "exit EdLinhas"}));
    EXPECT_EQ(form.ActiveControl(), linhas);
    EXPECT_EQ(QApplication::focusWidget(), linhas);
    EXPECT_EQ(pc->VisibleTabs().at(pc->TabBar()->currentIndex()), "Modalidade");
}

TEST_F(Focus, SpeedButtonTakesNoFocusSoNoExitRuns)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    int exits = 0, clicks = 0;
    f->Edit1->OnExit = [&](QObject *) { ++exits; };
    f->B_Pesquisa->OnClick = [&](QObject *) { ++clicks; };
    f->Show();
    QTest::mouseClick(f->B_Pesquisa, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(f->ActiveControl(), f->Edit1);
    // F3 in the code edit clicks its lookup button, only while enabled.
    f->Edit1->OnKeyDown = [&](QObject *, Word &key, TShiftState) {
        if (key == VK_F3) { f->B_Pesquisa->ClickIfEnabled(); key = 0; }
    };
    QTest::keyClick(f->Edit1, Qt::Key_F3, Qt::ShiftModifier);
    f->B_Pesquisa->SetEnabled(false);
    QTest::keyClick(f->Edit1, Qt::Key_F3);
    EXPECT_EQ(clicks, 2);
    f->Free();
}

TEST_F(Focus, MaxLengthLimitsTypingOnly)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    f->Show();
    f->Edit1->SetMaxLength(3);
    f->Edit1->SetText("12345");
    EXPECT_EQ(f->Edit1->Text(), "12345");
    f->Edit1->SetText("");
    QTest::keyClicks(f->Edit1, "abcdef");
    EXPECT_EQ(f->Edit1->Text(), "abc");
    f->Edit1->SetCharCase(ecUpperCase);
    EXPECT_EQ(f->Edit1->Text(), "ABC");
    f->Free();
}

TEST_F(Focus, ActiveControlSetWhileHiddenIsEnteredOnceOnShow)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    int enters = 0, exits = 0;
    f->Edit2->OnEnter = [&](QObject *) { ++enters; };
    f->Edit1->OnExit = [&](QObject *) { ++exits; };
    f->SetActiveControl(f->Edit1);
    f->SetActiveControl(f->Edit2);  // as laid out: no handlers while hidden
    EXPECT_EQ(enters + exits, 0);
    f->Show();
    EXPECT_EQ(f->ActiveControl(), f->Edit2);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 0);
    f->Free();
}

// Whatever took Qt's focus while the window appeared, or was cleared by the
// show handler, the first control in tab order has it once shown; and when
// the window manager activates the window later and hands the focus to the
// window itself, the activation gives it to that control again.
TEST_F(Focus, TheFirstControlHasTheFocusOnShowAndOnALateActivation)
{
    struct Caso {
        const char *nome;
        bool ativaDepois;  // another window is active when the show ends
    };
    for (const Caso c : {Caso{"activated on show", false}, Caso{"activated later by the window manager", true}}) {
        SCOPED_TRACE(c.nome);
        auto *f = TForm::Create<TF_Two>(nullptr);
        QWidget outra;
        f->OnShow = [&](QObject *) {
            f->Edit2->setFocus();            // Qt's own choice while the window appears
            f->SetActiveControl(nullptr);    // a browse's search clears the active control
            if (c.ativaDepois) {
                outra.show();
                QApplication::setActiveWindow(&outra);
            }
        };
        f->Show();
        if (c.ativaDepois) {
            f->setFocus();  // the window manager focuses the window itself...
            QApplication::setActiveWindow(f);  // ...as it activates it
        }
        EXPECT_EQ(QApplication::focusWidget(), f->Edit1);
        EXPECT_EQ(f->ActiveControl(), f->Edit1);
        f->Free();
    }
}

TEST_F(Focus, ClearingTheActiveControlRunsTheExit)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    int exits = 0;
    f->Edit1->OnExit = [&](QObject *) { ++exits; };
    f->Show();
    EXPECT_TRUE(f->SetActiveControl(nullptr));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(f->ActiveControl(), nullptr);
    f->Free();
}

using Lifecycle = Fixture;

TF_Two *F_Two = nullptr;

TEST_F(Lifecycle, CreateShowCloseDestroyInThePlatformsOrder)
{
    bool destroyed = false;
    {
        TForm owner(nullptr, "Owner");
        Application()->CreateForm(F_Two, &owner);
        ASSERT_NE(F_Two, nullptr);
        F_Two->destroyed = &destroyed;
        EXPECT_EQ(F_Two->log, QStringList({"create"}));  // unseen: FormShow never ran
        EXPECT_EQ(F_Two->ClassName(), "TF_Two");
    }
    EXPECT_TRUE(destroyed);  // destroyed with its owner, its own handler included
    EXPECT_EQ(F_Two, nullptr);

    // Close with action none keeps the form; caFree releases it.
    auto *f = TForm::Create<TF_Two>(nullptr);
    f->Show();
    TCloseAction next = caNone;
    f->OnClose = [&](QObject *, TCloseAction &a) { a = next; };
    f->Close();
    EXPECT_TRUE(f->Visible());
    next = caFree;
    destroyed = false;
    f->destroyed = &destroyed;
    QPointer<TForm> guard(f);
    f->Close();
    EXPECT_FALSE(f->Visible());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(guard.isNull());
}

// A button that closes a modal form and what the code that showed the form
// does next are one action, even when the program is back in its event
// loop between the two: a value read once per action is not read again
// there, and is read again once that code is over.
TEST_F(Lifecycle, AnActionGoesOnUntilTheCodeThatShowedAModalFormResumes)
{
    rtl::ActionValue<int> valor;
    int leituras = 0;
    auto le = [&] { return valor.Get([&] { return ++leituras; }); };
    auto *f = TForm::Create<TF_Two>(nullptr);
    auto *ok = new TButton(f, "B_OK");
    ok->ModalResult = mrOk;
    ok->OnClick = [&](QObject *) { le(); };
    script.OnModal([&](TForm &) {
        ok->click();
        QApplication::processEvents();
    });
    EXPECT_EQ(f->ShowModal(), mrOk);
    EXPECT_EQ(le(), 1);
    QApplication::processEvents();
    EXPECT_EQ(le(), 2);
    // A form still open when the loop runs ends the action as before.
    script.OnModal([&](TForm &form) {
        le();
        QApplication::processEvents();
        EXPECT_EQ(le(), 3);
        form.SetModalResult(mrOk);
    });
    f->ShowModal();
    f->Free();
}

TEST_F(Lifecycle, ModalFormsAreActedOnFromTheScript)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    auto *ok = new TButton(f, "B_OK");
    ok->ModalResult = mrOk;
    bool keepOpen = true;
    f->OnCloseQuery = [&](QObject *, bool &can) {
        // "Cancel keeps the form open"
        can = MessageDlg("Dados alterados. Deseja gravar o registro?", mtConfirmation, mbYesNoCancel) != mrCancel;
    };
    script.OnModal([&](TForm &form) {
        EXPECT_TRUE(form.Visible());
        EXPECT_TRUE(form.Modal());
        static_cast<TF_Two &>(form).Edit1->SetText("typed");
        form.Close();  // answered Cancel: stays
        EXPECT_TRUE(form.Modal());
        keepOpen = false;
        ok->click();   // answered Yes
    });
    script.Answer(mrCancel).Answer(mrYes);
    EXPECT_EQ(f->ShowModal(), mrOk);
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(f->Edit1->Text(), "typed");
    const auto shown = script.Take();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, DialogKind::ModalForm);
    EXPECT_EQ(shown[0].answer, mrOk);
    EXPECT_EQ(shown[1].buttons, mbYesNoCancel);
    EXPECT_EQ(shown[1].icon, DialogIcon::Question);
    EXPECT_EQ(shown[2].answer, mrYes);

    // Nested modal forms take the script's entries in order; the inner one
    // left open is reported and ends as cancelled.
    auto *inner = TForm::Create<TF_Two>(f);
    int innerResult = -1;
    f->OnCloseQuery = nullptr;
    script.OnModal([&](TForm &form) { innerResult = inner->ShowModal(); form.SetModalResult(mrYes); });
    script.OnModal([](TForm &) {});
    EXPECT_EQ(f->ShowModal(), mrYes);
    EXPECT_EQ(innerResult, mrCancel);
    ASSERT_EQ(script.Problems().size(), 1);
    EXPECT_TRUE(script.Problems()[0].contains("left open"));
    script.Take();
    const_cast<QStringList &>(script.Problems()).clear();
    f->Free();
}

TEST_F(Lifecycle, ShowHandlerParkedAtRunTimeAndWindowStyles)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    const TNotifyEvent parked = f->OnShow;
    f->OnShow = nullptr;
    f->Show();
    EXPECT_FALSE(f->log.contains("show"));
    f->Hide();
    f->OnShow = parked;
    f->SetBorderStyle(bsNone);
    f->SetWindowState(wsMaximized);
    f->Show();
    EXPECT_TRUE(f->log.contains("show"));
    EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(f->isMaximized());
    f->Free();
}

// A show handler that processes the pending messages (as the browses do
// before reading their rights and rows) does not get its form painted half
// made: the first paint comes once the handler has filled the form, also
// when it refuses, and for a modal form as for a modeless one.
TEST_F(Lifecycle, TheFirstPaintComesAfterTheShowHandler)
{
    struct ContaPinturas : QObject {
        int pinturas = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            pinturas += e->type() == QEvent::Paint;
            return false;
        }
    };
    struct Caso {
        const char *nome;
        bool modal;
        bool recusa;  // the handler ends in a silent abort after processing the messages
    };
    const Caso casos[] = {
        {"modeless", false, false},
        {"modeless, refused", false, true},
        {"modal", true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        auto *f = TForm::Create<TF_Two>(nullptr);
        f->resize(400, 300);
        ContaPinturas conta;
        f->installEventFilter(&conta);
        int durante = -1, aoFim = -1;
        f->OnShow = [&](QObject *) {
            Application()->ProcessMessages();
            durante = conta.pinturas;
            f->Edit1->SetText("filled");
            if (c.recusa)
                rtl::Abort();
        };
        if (c.modal) {
            script.OnModal([&](TForm &form) {
                QApplication::processEvents();
                aoFim = conta.pinturas;
                form.SetModalResult(mrOk);
            });
            f->ShowModal();
            script.Take();
        } else {
            f->Show();
            QApplication::processEvents();
            aoFim = conta.pinturas;
        }
        EXPECT_EQ(durante, 0);
        EXPECT_GT(aoFim, 0);
        EXPECT_TRUE(f->updatesEnabled());
        f->removeEventFilter(&conta);
        f->Free();
    }
}

// A form variable made on first use: looking does not make it, a use while
// it is being made finds none (as before its owner assigned it), a form
// deleted is made again, and nothing is made once its owner is gone.
TEST_F(Lifecycle, AFormMadeOnFirstUseOnlyWhileItsOwnerLives)
{
    static TLazyForm<TF_Two> lazy;
    auto *owner = new TForm(nullptr, "Owner");
    int feitos = 0;
    TF_Two *vistoAoFazer = reinterpret_cast<TF_Two *>(1);
    lazy.MakeWith(owner, [&] {
        ++feitos;
        vistoAoFazer = lazy;
        return TForm::Create<TF_Two>(owner);
    });
    EXPECT_EQ(lazy.Made(), nullptr);
    EXPECT_EQ(feitos, 0);
    TF_Two *f = lazy;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vistoAoFazer, nullptr);
    EXPECT_EQ(lazy->log, QStringList({"create"}));
    EXPECT_EQ(lazy.Made(), f);
    EXPECT_EQ(feitos, 1);
    delete f;
    EXPECT_EQ(lazy.Made(), nullptr);
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(feitos, 2);
    // Another owner's leaving does not stop this one's.
    TForm outro(nullptr, "Outro");
    lazy.Forget(&outro);
    delete lazy.Made();
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(feitos, 3);
    delete owner;
    EXPECT_EQ(lazy.Made(), nullptr);
    EXPECT_EQ(lazy, nullptr);
    EXPECT_EQ(feitos, 3);
}

// However it is placed or sized, a form opens whole within the working area
// of its screen, and one that grows while open is moved back into it.
TEST_F(Lifecycle, FormsStayWholeOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Caso {
        const char *nome;
        TPosition posicao;
        QRect onde;         // asked for before showing
        int cresceNoShow;   // pixels OnShow adds to the height
        QSize depois;       // a size given while open; empty: none
    };
    const Caso casos[] = {
        {"taller than the screen, centred", poScreenCenter, {0, 0, 600, area.height() + 200}, 0, {}},
        {"wider than the screen, designed", poDesigned, {40, 40, area.width() + 100, 300}, 0, {}},
        {"designed below the bottom edge", poDesigned, {area.right() - 100, area.bottom() - 50, 400, 300}, 0, {}},
        {"sized by its OnShow", poScreenCenter, {0, 0, 600, 300}, 300, {}},
        {"grown while open", poScreenCenter, {0, 0, 600, 300}, 0, {600, area.height() - 40}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TForm f;
        f.Position = c.posicao;
        f.setGeometry(c.onde);
        f.OnShow = [&](QObject *) { f.resize(f.width(), f.height() + c.cresceNoShow); };
        f.Show();
        if (!c.depois.isEmpty())
            f.resize(c.depois);
        EXPECT_TRUE(area.contains(f.frameGeometry())) << f.frameGeometry().x() << "," << f.frameGeometry().y() << " "
                                                      << f.frameGeometry().width() << "x" << f.frameGeometry().height();
        if (c.cresceNoShow)
            EXPECT_LE(std::abs(f.frameGeometry().center().y() - area.center().y()), 2) << "centred as it ends up";
        f.Hide();
    }
}

// A form designed larger than its screen keeps its tool bar on top and
// scrolls the rest, so every control stays within reach in the same tab
// order; one whose grid or memo can simply shrink is only cut down.
TEST_F(Lifecycle, AFormLargerThanItsScreenScrollsBelowItsToolBar)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TForm f;
    f.resize(area.width() + 300, area.height() + 400);
    auto *barra = new TPanel(&f, "Panel_ToolBar");
    barra->SetAlign(alTop);
    barra->SetHeight(30);
    auto *ferramentas = new TToolBar(barra, "ToolBar1");
    ferramentas->SetAlign(alClient);
    auto *corpo = new TPanel(&f, "Corpo");
    corpo->SetAlign(alClient);
    QList<QWidget *> campos;
    const QPoint lugares[] = {{10, 10}, {area.width() / 2, area.height() / 2}, {10, area.height() + 300}, {area.width() + 150, 40}};
    for (const QPoint &p : lugares) {
        auto *e = new TEdit(corpo, QStringLiteral("Edit%1").arg(campos.size() + 1));
        e->SetBounds(p.x(), p.y(), 100, 22);
        campos << e;
    }
    auto *rodape = new TPanel(&f, "Rodape");
    rodape->SetAlign(alBottom);
    rodape->SetHeight(40);
    auto *ok = new TButton(rodape, "B_OK");
    ok->SetBounds(10, 8, 80, 24);
    campos << ok;
    f.Show();
    EXPECT_TRUE(area.contains(f.frameGeometry()));
    ASSERT_NE(FormScrollArea(&f), nullptr);
    EXPECT_EQ(barra->parentWidget(), &f);
    EXPECT_EQ(barra->geometry(), QRect(0, 0, f.width(), 30));
    EXPECT_EQ(testsupport::ForaDeAlcance(&f).join(u'|').toStdString(), "");
    // Tab walks the controls as laid out, the far one brought into view as it is reached.
    QList<QWidget *> ordem;
    for (QWidget *w = f.FindNextControl(nullptr); w && !ordem.contains(w); w = f.FindNextControl(w))
        ordem << w;
    EXPECT_EQ(ordem, campos);
    f.SetActiveControl(campos[2]);
    EXPECT_TRUE(testsupport::Inteiro(campos[2]));
    EXPECT_TRUE(testsupport::Inteiro(barra));
    f.Hide();

    TForm g;
    g.resize(area.width() + 300, area.height() + 400);
    auto *memo = new TMemo(&g, "Memo1");
    memo->SetAlign(alClient);
    g.Show();
    EXPECT_TRUE(area.contains(g.frameGeometry()));
    EXPECT_EQ(FormScrollArea(&g), nullptr);
    EXPECT_EQ(memo->geometry(), g.rect());
    g.Hide();
}

using Dialogs = Fixture;
using Dialogs = Fixture;

TEST_F(Dialogs, EveryKindIsRecordedAndAnswered)
{
    script.Answer(mrNo).Answer(IDYES).AnswerInput(std::nullopt).AnswerInput(QString()).AnswerFile("/tmp/a.pdf");
    EXPECT_EQ(MessageDlg("Deseja excluir registro?", mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(MessageDlg("Aviso", mtWarning, mbOK), mrOk);  // OK-only needs no answer
    EXPECT_EQ(MessageBox("Deseja excluir eles?", ".:: Confirmação ::.", MB_YESNO | MB_ICONQUESTION), IDYES);
    MessageBox("Somente PIX", ".:: Opção Não Disponível ::.", MB_OK | MB_ICONINFORMATION);
    MessageBox("Atenção", ".:: Advertência ::.", MB_ICONWARNING);
    QString value = "10";
    EXPECT_FALSE(InputQuery("Valor Inicial", "", value));
    EXPECT_EQ(value, "10");
    EXPECT_TRUE(InputQuery("Valor Final", "", value));
    EXPECT_EQ(value, "");  // '' is not Cancel
    EXPECT_EQ(Service().OpenFile("Anexo", "*.*", {}), std::optional<QString>("/tmp/a.pdf"));

    struct Row { DialogKind kind; QString caption; DialogIcon icon; TMsgDlgButtons buttons; int answer; };
    const Row expected[] = {
        {DialogKind::MessageDlg, "Confirm", DialogIcon::Question, mbYesNo, mrNo},
        {DialogKind::MessageDlg, "Warning", DialogIcon::Warning, mbOK, mrOk},
        {DialogKind::MessageBox, ".:: Confirmação ::.", DialogIcon::Question, mbYesNo, mrYes},
        {DialogKind::MessageBox, ".:: Opção Não Disponível ::.", DialogIcon::Information, mbOK, mrOk},
        {DialogKind::MessageBox, ".:: Advertência ::.", DialogIcon::Warning, mbOK, mrOk},
        {DialogKind::Input, "Valor Inicial", DialogIcon::None, mbOKCancel, mrCancel},
        {DialogKind::Input, "Valor Final", DialogIcon::None, mbOKCancel, mrOk},
        {DialogKind::OpenFile, "Anexo", DialogIcon::None, mbOKCancel, mrOk},
    };
    ASSERT_EQ(script.Shown().size(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(script.Shown()[i].kind, expected[i].kind);
        EXPECT_EQ(script.Shown()[i].caption, expected[i].caption);
        EXPECT_EQ(script.Shown()[i].icon, expected[i].icon);
        EXPECT_EQ(script.Shown()[i].buttons, expected[i].buttons);
        EXPECT_EQ(script.Shown()[i].answer, expected[i].answer);
    }
    EXPECT_EQ(script.Pending(), 0);

    // An unscripted question is reported and answered the safe way.
    EXPECT_EQ(MessageDlg("?", mtConfirmation, mbYesNoCancel), mrCancel);
    EXPECT_EQ(script.Problems().size(), 1);
    const_cast<QStringList &>(script.Problems()).clear();
}

using Controls = Fixture;

TEST_F(Controls, ShortcutsRunEnabledItemsFromAnywhereInTheForm)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    auto *menu = new TPopupMenu(f, "PopupMenu3");
    f->PopupMenu = menu;
    auto *B_Sair = new TSpeedButton(f, "B_Sair");
    auto *Sair1 = menu->Add("Sair1", "&Sair", TextToShortCut("Esc"));
    auto *Novo1 = menu->Add("Novo1", "&Novo", TextToShortCut("Ins"));
    auto *B_Novo = new TSpeedButton(f, "B_Novo");
    Novo1->Button = B_Novo;
    int novo = 0;
    Sair1->OnClick = [&](QObject *) { B_Sair->Click(); };
    B_Sair->OnClick = [&](QObject *) { f->Close(); };
    Novo1->OnClick = [&](QObject *) { B_Novo->Click(); };
    B_Novo->OnClick = [&](QObject *) { ++novo; };
    f->Show();
    QTest::keyClick(f->Edit1, Qt::Key_Insert);
    B_Novo->SetEnabled(false);  // a disabled button disables its shortcut
    QTest::keyClick(f->Edit1, Qt::Key_Insert);
    EXPECT_EQ(novo, 1);
    QTest::keyClick(f->Edit1, Qt::Key_Escape);
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(TextToShortCut("Ctrl+Del"), ShortCut(VK_DELETE, ssCtrl));
    EXPECT_EQ(TextToShortCut("Alt+Enter"), ShortCut(VK_RETURN, ssAlt));
    EXPECT_EQ(ShortCutToText(TextToShortCut("Ctrl+S")), "Ctrl+S");
    f->Free();
}

// Esc that no control takes answers as the dialog's cancelling button, from
// whichever control has the focus; a dialog whose cancelling button the
// clerk could not press, or that has none, stays open.
TEST_F(Controls, EscAnswersAsTheCancellingButton)
{
    enum Botao { Nenhum, Ligado, Desligado, Escondido };
    struct Caso {
        const char *name;
        Botao botao;
        bool noCombo;
        TModalResult expected;
    };
    const Caso casos[] = {
        {"from an edit", Ligado, false, mrCancel},
        {"from a closed list", Ligado, true, mrCancel},
        {"button disabled", Desligado, false, mrNone},
        {"button hidden", Escondido, false, mrNone},
        {"no cancelling button", Nenhum, false, mrNone},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.name);
        auto *f = TForm::Create<TF_Two>(nullptr);
        f->KeyPreview = false;
        auto *ok = new TButton(f, "B_OK");
        ok->ModalResult = mrOk;
        ok->SetBounds(10, 150, 80, 24);
        auto *combo = new TComboBox(f, "ComboBox1");
        combo->SetStyle(csDropDownList);
        combo->SetItems({"E", "OU"});
        combo->SetBounds(150, 10, 80, 22);
        int cancelou = 0;
        if (c.botao != Nenhum) {
            auto *cancela = new TButton(f, "B_Cancela");
            cancela->SetCaption("&Cancela");
            cancela->ModalResult = mrCancel;
            cancela->SetBounds(100, 150, 80, 24);
            cancela->OnClick = [&](QObject *) { ++cancelou; };
            cancela->SetEnabled(c.botao != Desligado);
            cancela->SetVisible(c.botao != Escondido);
        }
        TModalResult visto = mrNone;
        script.OnModal([&](TForm &form) {
            QWidget *alvo = c.noCombo ? static_cast<QWidget *>(combo) : f->Edit1;
            form.SetActiveControl(alvo);
            ASSERT_EQ(QApplication::focusWidget(), alvo);
            QTest::keyClick(alvo, Qt::Key_Escape);
            visto = form.ModalResult();
            if (form.Modal() && visto == mrNone)
                form.SetModalResult(mrAbort);
        });
        f->ShowModal();
        EXPECT_EQ(visto, c.expected);
        EXPECT_EQ(cancelou, c.expected == mrCancel ? 1 : 0);
        script.Take();
        f->Free();
    }
}

// A lookup button answers F3 and clicks only while the user could press it:
// a field locked for the record stays locked, whoever asks.
TEST_F(Controls, LookupButtonsRunOnlyWhileUsable)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    int lookups = 0, otherKeys = 0;
    f->Edit1->OnKeyDown = [&](QObject *, Word &, TShiftState) { ++otherKeys; };
    f->B_Pesquisa->OnClick = [&](QObject *) { ++lookups; };
    BindLookup(f->Edit1, f->B_Pesquisa);
    f->Show();
    struct Case { const char *state; bool enabled, visible, panelEnabled; int expected; };
    const Case cases[] = {
        {"usable", true, true, true, 1},
        {"disabled", false, true, true, 0},
        {"hidden", true, false, true, 0},
        {"inside a disabled parent", true, true, false, 0},
    };
    auto *panel = new TPanel(f, "Panel1");
    f->B_Pesquisa->setParent(panel);
    panel->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        f->B_Pesquisa->SetEnabled(c.enabled);
        f->B_Pesquisa->SetVisible(c.visible);
        panel->SetEnabled(c.panelEnabled);
        lookups = 0;
        f->Edit1->setFocus();
        QTest::keyClick(f->Edit1, Qt::Key_F3);
        EXPECT_EQ(lookups, c.expected) << "F3";
        lookups = 0;
        f->B_Pesquisa->Click();  // a menu item or code
        EXPECT_EQ(lookups, c.expected) << "click from code";
    }
    // Other keys still reach the edit's own handler.
    QTest::keyClick(f->Edit1, Qt::Key_F2);
    EXPECT_EQ(otherKeys, 1);
    // An ordinary button still clicks from code while disabled, as the platform does.
    auto *b = new TSpeedButton(f, "B_Outro");
    int outro = 0;
    b->OnClick = [&](QObject *) { ++outro; };
    b->SetEnabled(false);
    b->Click();
    EXPECT_EQ(outro, 1);
    f->Free();
}

// A caption never shows cut: labels widen to their text from the left edge.
TEST_F(Controls, LabelsWidenToTheirCaption)
{
    TForm form(nullptr, "F_Rotulos");
    form.resize(400, 100);
    auto *total = new TLabel(&form, "LabelTotal", "Valor Deságio na Operação (US$)");
    total->SetBounds(10, 10, 40, 14);
    form.Show();
    const QFontMetrics fm(total->font());
    EXPECT_EQ(total->Left(), 10);
    EXPECT_GE(total->Width(), fm.horizontalAdvance(total->Caption()));
    total->SetCaption("Valor Líquido da Operação em Moeda Estrangeira (US$)");
    EXPECT_GE(total->Width(), fm.horizontalAdvance(total->Caption()));
    auto *fixed = new TLabel(&form, "LabelFixo", "Um texto bem mais longo que a caixa");
    fixed->SetAutoSize(false);
    fixed->SetBounds(10, 40, 40, 14);
    fixed->show();
    EXPECT_EQ(fixed->Width(), 40);
}

// The close-up handler runs when a list the user dropped closes, never when
// the combo or its form is hidden or destroyed.
TEST_F(Controls, ComboCloseUpOnlyAfterARealDropDown)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    auto *own = new TComboBox(f, "ComboBox1");
    own->SetItems({"A", "B"});
    QComboBox *combo = own;  // as Qt drives it
    own->SetBounds(10, 120, 100, 22);
    int closeUps = 0;
    own->OnCloseUp = [&](QObject *) { ++closeUps; };
    f->Show();
    f->Hide();
    EXPECT_EQ(closeUps, 0) << "hidden without a list";
    f->Show();
    combo->showPopup();
    combo->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps, 1) << "a dropped list closed";
    // An item clicked in the list is chosen before the close-up runs, as
    // its handler reads it.
    int chosen = -1;
    own->OnCloseUp = [&](QObject *) { ++closeUps; chosen = own->ItemIndex(); };
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    const QPoint item = list->visualRect(combo->model()->index(1, 0)).center();
    QTest::mouseMove(list->viewport(), item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps, 2);
    EXPECT_EQ(chosen, 1) << "the close-up sees the item clicked";
    combo->showPopup();
    f->Hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps, 2) << "hidden with the list down";
    f->Show();
    combo->showPopup();
    f->Free();
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps, 2) << "destroyed with the list down";
}

TEST_F(Controls, ToolbarButtonsOfWidthZeroCloseUp)
{
    TForm form;
    auto *bar = new TToolBar(&form, "ToolBar1");
    bar->SetBounds(0, 0, 400, 30);
    auto *a = new TSpeedButton(bar, "B_Novo");
    auto *b = new TSpeedButton(bar, "B_Altera");
    auto *c = new TSpeedButton(bar, "B_Sair");
    form.Show();
    EXPECT_EQ(c->Left(), 140);
    b->SetWidth(0);
    EXPECT_EQ(c->Left(), 70);
    b->SetWidth(70);
    a->SetVisible(false);
    EXPECT_EQ(c->Left(), 70);
}

TEST_F(Controls, PageStaysActiveWithItsTabHidden)
{
    TForm form;
    auto *pc = new TPageControl(&form, "PageControl1");
    auto *tab16 = pc->AddPage("Tab16", "DARF");
    auto *tab45 = pc->AddPage("Tab45", "PIX");
    QStringList shown;
    tab45->OnShow = [&](QObject *) { shown << "45"; };
    int changes = 0;
    pc->OnChange = [&](QObject *) { ++changes; };
    pc->SetActivePage(tab45);
    tab45->SetTabVisible(false);
    tab16->SetTabVisible(false);
    EXPECT_EQ(pc->ActivePage(), tab45);
    EXPECT_TRUE(pc->VisibleTabs().isEmpty());
    EXPECT_TRUE(tab45->Visible());  // its own flag
    EXPECT_EQ(shown, QStringList({"45"}));
    EXPECT_EQ(changes, 0);          // code changes fire no OnChange
    tab16->SetTabVisible(true);
    EXPECT_EQ(pc->VisibleTabs(), QStringList({"DARF"}));
    EXPECT_EQ(pc->ActivePage(), tab45);
}

TEST_F(Controls, RadioGroupsFireByTheirKindsRule)
{
    TForm form;
    auto *rg = new TRadioGroup(&form, "rgTipoLayoutBB");
    auto *cx = new TcxRadioGroup(&form, "RG_Origem");
    int clicks = 0, cxChanges = 0;
    rg->SetItems({"Código de Barras", "Linha Digitável"});
    cx->SetRadioItems({{"Manual", "M"}, {"Título", "T"}});
    rg->OnClick = [&](QObject *) { ++clicks; };
    cx->OnPropertiesChange = [&](QObject *) { ++cxChanges; };
    rg->SetItemIndex(0);   // fires, as the platform does
    rg->SetItemIndex(0);   // no change, no click
    cx->SetItemIndex(1);   // code change: no OnChange
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(cxChanges, 0);
    form.resize(400, 300);
    cx->SetBounds(0, 0, 200, 80);
    form.Show();
    cx->findChildren<QRadioButton *>()[0]->click();  // a user click
    EXPECT_EQ(cx->ItemIndex(), 0);
    EXPECT_EQ(cxChanges, 1);
    cx->SetReadOnly(true);
    cx->findChildren<QRadioButton *>()[1]->click();
    EXPECT_EQ(cx->ItemIndex(), 0);
}

// Columns of equal width, as the platform lays them out, unless that would
// cut a caption the group has room for: then each column is as wide as its own
// longest caption needs.
TEST_F(Controls, RadioCaptionsAreReadWhole)
{
    struct Caso {
        const char *nome;
        QStringList itens;
        int largura;       // the group's own; 0: what WidthFor(2) asks
        bool iguais;       // columns of equal width
        bool inteiras;     // every caption whole
    };
    const QString longa = QStringLiteral("Pagamento de prebenda (Remuneração a padres e sacerdotes)");
    const Caso casos[] = {
        {"short captions", {"DOC", "TED", "PIX", "Outros"}, 300, true, true},
        {"one long caption in the second column", {"DOC", "TED", "PIX", longa}, 0, false, true},
        {"too narrow for its captions", {"DOC", "TED", "PIX", longa}, 200, true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TForm form;
        form.resize(900, 300);
        auto *g = new TRadioGroup(&form, "rg");
        g->SetItems(c.itens);
        g->SetColumns(2);
        g->SetBounds(0, 0, c.largura ? c.largura : g->WidthFor(2), 80);
        form.Show();
        const QList<QRadioButton *> b = g->findChildren<QRadioButton *>();
        ASSERT_EQ(b.size(), 4);
        EXPECT_EQ(b[0]->width() == b[2]->width(), c.iguais);
        EXPECT_LE(b[2]->geometry().right(), g->contentsRect().right());
        bool inteiras = true;
        for (QRadioButton *r : b) {
            const int marca = r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r)
                              + r->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, r);
            inteiras = inteiras && marca + r->fontMetrics().horizontalAdvance(r->text()) <= r->width();
        }
        EXPECT_EQ(inteiras, c.inteiras);
        form.Hide();
    }
}

TEST_F(Controls, ExactClassNamesAndEditMasks)
{
    struct TMyEdit : TEdit { using TEdit::TEdit; };
    TForm form;
    TEdit *mine = new TMyEdit(&form, "Edit9");
    auto *plain = new TEdit(&form, "Edit1");
    EXPECT_EQ(plain->ClassName(), "TEdit");
    EXPECT_EQ(mine->ClassName(), "TMyEdit");
    EXPECT_EQ(ClassNameOf(new TSpeedButton(&form, "B")), "TSpeedButton");
    EXPECT_EQ(form.FindComponent("edit9"), mine);

    auto *mask = new TMaskEdit(&form, "AdrockMaskEdit1", "!99/99/0000;0;_");
    mask->SetText("12052024");
    EXPECT_EQ(mask->Text(), "12052024");
    EXPECT_EQ(mask->EditText(), "12/05/2024");
    auto *withLiterals = new TMaskEdit(&form, "MaskEdit2", "00:00;1;_");
    withLiterals->SetText("0930");
    EXPECT_EQ(withLiterals->Text(), "09:30");

    auto *rx = new TDateEdit(&form, "DateEdit1");
    auto *cx = new TcxDateEdit(&form, "cxDateEdit1");
    EXPECT_EQ(rx->Text(), "  /  /    ");
    EXPECT_EQ(cx->Text(), "");
    EXPECT_EQ(cx->Date(), cxNullDate);
    EXPECT_EQ(rx->Date(), 0.0);
    rx->SetDate(rtl::EncodeDate(2000, 12, 31));
    EXPECT_EQ(rx->Text(), "31/12/2000");
    EXPECT_EQ(rx->Date(), rtl::EncodeDate(2000, 12, 31));

    EXPECT_EQ(ToQColor(RGB(10, 36, 106)), QColor(10, 36, 106));
    EXPECT_EQ(RGB(10, 36, 106), 6956042);
    EXPECT_EQ(ToQColor(clBlue), QColor(0, 0, 255));
}

// Without a script the service shows real Qt dialogs; a zero timer plays the
// user inside their loops, so nothing waits.
// A test may take the records while a modal form is still open; the form's
// late answer must not land in a list that no longer holds its record.
TEST_F(Lifecycle, TakingTheRecordsInsideAModalActionIsSafe)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    auto *ok = new TButton(f, "B_OK");
    ok->ModalResult = mrOk;
    QList<ShownDialog> during;
    script.OnModal([&](TForm &) {
        MessageDlg("Um aviso", mtWarning, mbOK);
        during = script.Take();
        ok->click();
    });
    EXPECT_EQ(f->ShowModal(), mrOk);
    ASSERT_EQ(during.size(), 2);
    EXPECT_EQ(during[0].kind, DialogKind::ModalForm);
    EXPECT_TRUE(script.Take().isEmpty());
    f->Free();
}

TEST(ScreenDialogs, RealDialogsAndModalLoopsReturnTheUsersChoice)
{
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), ".:: Confirmação ::.");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        for (QAbstractButton *b : box->buttons())
            if (b->text() == "&No") b->click();
    });
    EXPECT_EQ(MessageBox("Deseja excluir eles?", ".:: Confirmação ::.", MB_YESNO | MB_ICONQUESTION), IDNO);

    auto *f = TForm::Create<TF_Two>(nullptr);
    QTimer::singleShot(0, [f] {
        EXPECT_TRUE(f->isModal() || f->windowModality() == Qt::ApplicationModal);
        f->Edit1->SetText("typed");
        f->SetModalResult(mrOk);
    });
    EXPECT_EQ(f->ShowModal(), mrOk);
    EXPECT_FALSE(f->Visible());

    // An exit that shows a real message and refuses keeps the focus, though
    // the message box took Qt's focus and handed it back.
    f->Edit1->OnExit = [](QObject *) {
        QTimer::singleShot(0, [] { if (QWidget *box = QApplication::activeModalWidget()) box->close(); });
        MessageDlg("Informe o código", mtWarning, mbOK);
        rtl::Abort();
    };
    f->Show();
    f->Edit1->SetFocus();
    f->Edit2->setFocus();
    EXPECT_EQ(f->ActiveControl(), f->Edit1);
    QApplication::setActiveWindow(f);  // what the window manager does once the box is gone
    EXPECT_EQ(QApplication::focusWidget(), f->Edit1);
    f->Edit1->OnExit = nullptr;
    f->Free();
}

// Sorted combos and list boxes show their items in the locale's order, so
// an accented caption stands among its letters.
TEST_F(Controls, SortedListsFollowTheLocaleOrder)
{
    auto *f = TForm::Create<TF_Two>(nullptr);
    auto *combo = new TComboBox(f, "ComboBox1");
    auto *lista = new TListBox(f, "ListBox1");
    const QStringList itens{"DOC/TED", "Depósito", "Débito", "cheque", "Crédito"};
    const QStringList ordem{"cheque", "Crédito", "Débito", "Depósito", "DOC/TED"};
    combo->SetSorted(true);
    combo->SetItems(itens);
    EXPECT_EQ(combo->Items(), ordem);
    lista->SetItems(itens);
    lista->SetSorted(true);
    EXPECT_EQ(lista->Items(), ordem);
    lista->ItemsAdd("Dez");
    EXPECT_EQ(lista->Items().indexOf("Dez"), 4);
    f->Free();
}
