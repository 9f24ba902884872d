#include "module/ModuleFixture.h"

#include "frame/Library.h"
#include "frame/U_DataModule_Library.h"
#include "frame/U_Erro.h"
#include "platform/db/Routines.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Translation.h"
#include "frame/forms/C_Global_Form.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QPointer>
#include "support/TestDir.h"

using namespace frame;
using frametest::ModuleTest;

namespace {

// Stands in for the contracts screen; counts the live ones.
class TelaTeste : public ui::TForm {
public:
    explicit TelaTeste(QWidget *owner) : ui::TForm(owner, QStringLiteral("F_ContratoCambio")) { ++vivas; }
    ~TelaTeste() override { --vivas; }
    // Static because the forms are made inside a registered factory and freed by the module; a
    // test has no other way to see that one was left alive.
    static int vivas;
};
int TelaTeste::vivas = 0;

void RegistraTelaTeste()
{
    // Registers a factory, not a form: each request for the screen makes a new TelaTeste, which
    // the modal and modeless tests rely on to tell two screens apart.
    RegistraTelaContratoCambio([](QWidget *owner) { return ui::TForm::Create<TelaTeste>(owner); });
}

// ordem goes into N_VALUE and decides the place of the entry in the resulting parameter list,
// whatever the order of insertion.
void InsereSessao(db::Connection &c, const QString &nome, const QString &valor, int ordem)
{
    c.Execute(QStringLiteral("INSERT INTO \"TOLVA.TOLVA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES (?, ?, ?)"),
              {nome, valor, ordem});
}

class ModuleEntry : public ModuleTest {};

} // namespace

TEST_F(ModuleEntry, DBSyncTakesTheSessionsHandOverRows)
{
    // Another session of the same database keeps its own rows.
    auto other = hostdb::OpenTestDatabase(QStringLiteral("TOLVA"), false, QStringLiteral("f1-dbsync"));
    auto mine = db::Connection::Open(db::Connection::MemoryLocation(QStringLiteral("f1-dbsync")), QStringLiteral("TOLVA"));
    InsereSessao(*other, "*BDE*USER NAME", "outro", 1);
    // Inserted before LANGUAGE but numbered after it. The expected list starts with LANGUAGE=3,
    // which shows that N_VALUE sets the order and that the *BDE* prefix is cut off the names.
    InsereSessao(*mine, "*BDE*USER NAME", "x", 2);
    InsereSessao(*mine, "*BDE*LANGUAGE", "3", 1);
    InsereSessao(*mine, "*BDE*PASSWORD", "s3gr3d0", 3);
    InsereSessao(*mine, "OUTRA COISA", "fica", 4);

    ASSERT_EQ(DBSync(nullptr, mine.get(), nullptr), EntradaOk);
    EXPECT_EQ(DataModule_Library->Database1.Params(), QStringList({"LANGUAGE=3", "USER NAME=x", "PASSWORD=s3gr3d0"}));
    // Compares addresses: the database must work on the very connection handed over, since the
    // session rows belong to that connection alone.
    EXPECT_EQ(DataModule_Library->Database1.Handle(), mine.get());
    EXPECT_EQ(DataModule_Library->ActiveLanguage(), 3);
    // Rows with the *BDE* prefix are consumed by the hand-over, while a row without it stays in
    // the table.
    EXPECT_EQ(SessionRows(*mine), "OUTRA COISA=fica");
    EXPECT_EQ(SessionRows(*other), "*BDE*USER NAME=outro");
    EXPECT_TRUE(bool(ui::Application()->OnException));

    // A second hand-over without new rows leaves an empty list and Portuguese.
    ASSERT_EQ(DBSync(nullptr, mine.get(), nullptr), EntradaOk);
    EXPECT_TRUE(DataModule_Library->Database1.Params().isEmpty());
    EXPECT_EQ(DataModule_Library->ActiveLanguage(), 1);
    // mine is destroyed when this test ends, so Database1 is given the fixture's host again;
    // otherwise it would keep a handle to a closed connection.
    ASSERT_EQ(DBSync(nullptr, host.get(), nullptr), EntradaOk);
}

TEST_F(ModuleEntry, LanguageFromTheHandOver)
{
    // Only 2 and 3, with or without blanks around them, choose another language. No row, empty
    // text, letters and the out-of-range 7 end up as 1.
    const struct { const char *value; int language; } cases[] = {
        {nullptr, 1}, {"2", 2}, {"3", 3}, {" 3 ", 3}, {"1", 1}, {"abc", 1}, {"7", 1}, {"", 1},
    };
    for (const auto &c : cases) {
        if (c.value)
            InsereSessao(*host, "*BDE*LANGUAGE", c.value, 1);
        // Each hand-over consumes its row, so the next pass can insert *BDE*LANGUAGE again without
        // finding the earlier value.
        ASSERT_EQ(DBSync(nullptr, host.get(), nullptr), EntradaOk);
        EXPECT_EQ(DataModule_Library->ActiveLanguage(), c.language) << (c.value ? c.value : "(none)");
    }
}

TEST_F(ModuleEntry, DBSyncRefusesNoHandle)
{
    ui::ScriptedInteraction script;
    EXPECT_EQ(DBSync(nullptr, nullptr, nullptr), EntradaFalhou);
}

TEST_F(ModuleEntry, DesignParametersAndSelfLogin)
{
    const QStringList params = TDataModule_Library::DesignParams();
    EXPECT_EQ(params.first(), "NET PROTOCOL=TNS");
    EXPECT_EQ(params.last(), "DEFAULT COMPANY=1");
    // Server, user and password must come from the hand-over or from the caller, so the built-in
    // list may not carry them.
    for (const QString &p : params)
        EXPECT_FALSE(p.startsWith("PASSWORD") || p.startsWith("SERVER NAME") || p.startsWith("USER NAME")) << p.toStdString();
    EXPECT_EQ(DataModule_Library->Main_StyleRepository.Styles.size(), 23);
    EXPECT_EQ(DataModule_Library->Main_StyleRepository.StyleSheet("Default2")->Caption, "Windows Standard");

    // Without a host handle the database logs in with its own list and sets
    // the session up: NLS, and the company of "DEFAULT COMPANY".
    db::TDatabase &d = DataModule_Library->Database1;
    // The host's handle has to go first: with a handle set, the database would use that connection
    // and never log in with its own list.
    d.SetHandle(nullptr);
    const QString file = testsupport::TestFile("selflogin.db");
    QFile::remove(file);
    hostdb::CreateDatabaseFile(file, false);
    // Company 2 differs from the built-in DEFAULT COMPANY=1, so reading 2 back proves that the
    // value came from this list.
    d.SetParams({"SERVER NAME=" + file, "USER NAME=TOLVA", "DEFAULT COMPANY=2"});
    d.Open();
    EXPECT_EQ(d.Handle()->State("EMPRESA").toDouble(), 2.0);
    EXPECT_FALSE(d.Handle()->State("NLS_DATE_FORMAT").toString().isEmpty());
    DataModule_Library->SetEmpresa(1);
    EXPECT_EQ(d.Handle()->State("EMPRESA").toDouble(), 1.0);
    d.Close();
    QFile::remove(file);
}

TEST_F(ModuleEntry, NoContractsScreenYet)
{
    // No factory is registered here, so the request is answered with its own code instead of a
    // failure. A registration left over from another test would break this.
    EXPECT_EQ(Ex_F_ContratoCambio(nullptr, true), TelaNaoConstruida);
}

// The server clock against the workstation's, around three hours.
TEST_F(ModuleEntry, ModalRequestComparesTheClocks)
{
    RegistraTelaTeste();
    const double local = rtl::EncodeDateTime(2026, 6, 10, 12, 0, 0);
    // Freezes the workstation's time. With a running clock the cases lying one minute from the
    // limit, and the one exactly on it, would depend on how long the test takes.
    rtl::ClockOverride clock(local);
    const double minute = 1.0 / 1440;
    // Offsets are fractions of a day: 3 h is 3/24 = 0.125, and 179 minutes is about 0.1243.
    // Exactly three hours still opens the screen, in either direction; 181 minutes, about 0.1257,
    // does not.
    const struct { double offset; bool shown; } cases[] = {
        {179 * minute, true}, {-179 * minute, true}, {0.125, true}, {-0.125, true},
        {181 * minute, false}, {-181 * minute, false},
    };
    for (const auto &c : cases) {
        db::SetServerClock([&] { return local + c.offset; });
        ui::ScriptedInteraction script;
        // Answers the modal form at once, since no user is there to close it. When the clocks
        // differ too much a message appears instead of the form, so Pending() is only checked
        // where the form was shown.
        script.OnModal([](ui::TForm &f) { f.SetModalResult(ui::mrOk); });
        ASSERT_EQ(Ex_F_ContratoCambio(nullptr, true), EntradaOk);
        ASSERT_EQ(script.Shown().size(), 1);
        const ui::ShownDialog &d = script.Shown().first();
        if (c.shown) {
            EXPECT_EQ(d.kind, ui::DialogKind::ModalForm) << c.offset / minute;
            EXPECT_EQ(script.Pending(), 0);
        } else {
            EXPECT_EQ(d.text, "Data/hora do servidor é muito diferente do computador local.");
            EXPECT_EQ(d.icon, ui::DialogIcon::Warning);
        }
        // Holds for both outcomes: once the modal request returns, no form is alive and the global
        // pointer is cleared.
        EXPECT_EQ(TelaTeste::vivas, 0);
        EXPECT_EQ(F_ContratoCambio, nullptr);
    }
}

TEST_F(ModuleEntry, ModelessScreenStaysUntilLibExit)
{
    RegistraTelaTeste();
    // Modeless requests compare nothing.
    db::SetServerClock([] { return rtl::Now() + 1; });
    ASSERT_EQ(Ex_F_ContratoCambio(nullptr, false), EntradaOk);
    // A QPointer turns null by itself when the form is destroyed, so the checks after LibExit
    // never touch freed memory.
    QPointer<ui::TForm> modeless = F_ContratoCambio;
    ASSERT_TRUE(modeless);
    EXPECT_TRUE(modeless->Visible());

    // Removes the one-day difference set above. With it the modal request would end in the
    // warning, shown would stay null and the comparison below would prove nothing.
    db::SetServerClock(nullptr);
    {
        ui::ScriptedInteraction script;
        ui::TForm *shown = nullptr;
        script.OnModal([&](ui::TForm &f) { shown = &f; f.SetModalResult(ui::mrOk); });
        ASSERT_EQ(Ex_F_ContratoCambio(nullptr, true), EntradaOk);
        EXPECT_NE(shown, modeless.data());  // a fresh screen
    }
    EXPECT_TRUE(modeless);
    // One form left: the modal screen was freed on return, while the modeless one outlived it.
    EXPECT_EQ(TelaTeste::vivas, 1);

    // The exit must free the modeless screen, the error dialog and the data module, and take its
    // handler off the application, which lives longer than the module.
    LibExit();
    EXPECT_FALSE(modeless);
    EXPECT_EQ(TelaTeste::vivas, 0);
    EXPECT_FALSE(bool(ui::Application()->OnException));
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_EQ(db::TDatabase::Find("data_base"), nullptr);
    // An exception after the exit reaches no freed dialog.
    ui::ScriptedInteraction script;
    // With the module's handler gone, the application shows the message itself and ends it with a
    // full stop.
    ui::Application()->HandleException(nullptr, rtl::Exception("depois"));
    EXPECT_EQ(script.Texts(), QStringList({"depois."}));
}

TEST_F(ModuleEntry, FailingClockFreesTheScreen)
{
    RegistraTelaTeste();
    db::TDatabase &d = DataModule_Library->Database1;
    d.SetHandle(nullptr);
    d.SetParams({});  // no server: the clock cannot be read
    // A modeless request compares no clocks but needs the database all the same, so both kinds
    // must fail, and neither may leave a form behind.
    for (bool modal : {true, false}) {
        ui::ScriptedInteraction script;
        script.OnModal([](ui::TForm &f) { f.SetModalResult(ui::mrOk); });
        EXPECT_EQ(Ex_F_ContratoCambio(nullptr, modal), EntradaFalhou);
        EXPECT_EQ(TelaTeste::vivas, 0);
        EXPECT_EQ(F_ContratoCambio, nullptr);
        // The failure reached the error dialog, which shows the raw text as
        // nothing can translate it.
        ASSERT_EQ(script.Shown().size(), 1);
        EXPECT_EQ(script.Shown().first().value, "F_Erro");
        EXPECT_TRUE(F_Erro->Memo1->Text().startsWith("ORA-12154")) << F_Erro->Memo1->Text().toStdString();
    }
}

TEST(Localizer, LoadsTheGridTexts)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("traducaodevexpress.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[cxGridStrings]\nscxGridGroupByBoxCaption=Arraste aqui o título de uma coluna\n");
    // Closing writes out the buffered text; loading before that could find an empty file.
    f.close();
    TcxLocalizer l;
    l.LoadFromFile(file);
    EXPECT_EQ(l.Count(), 1);
    // Loading alone changes nothing: until Active is set, a key is answered with itself.
    EXPECT_EQ(l.Translate("scxGridGroupByBoxCaption"), "scxGridGroupByBoxCaption");  // not active yet
    l.Active = true;
    EXPECT_EQ(l.Translate("scxGridGroupByBoxCaption"), "Arraste aqui o título de uma coluna");
    EXPECT_THROW(l.LoadFromFile(dir.filePath("nada.ini")), rtl::EInOutError);
}

TEST_F(ModuleEntry, TheHandedOverLanguageRelabelsTheScreens)
{
    ui::TForm form(nullptr, "F_Teste");
    auto *button = new ui::TButton(&form, "B_Novo");
    button->SetCaption("&Novo");
    auto *lang = new ui::TsiLang(&form, "siLang_F_Teste", DataModule_Library->siLangDispatcher_Main);
    // The captions stand in language order, so language 3 picks "&New" and language 1 picks
    // "&Novo".
    lang->SetCaptions("B_Novo", {"&Novo", "&Nuevo", "&New"});
    InsereSessao(*host, "*BDE*LANGUAGE", "3", 1);
    ASSERT_EQ(DBSync(nullptr, host.get(), nullptr), EntradaOk);
    // The screens are relabelled by a posted event, so the queue has to be delivered before the
    // caption is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(button->Caption(), "&New");
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main, &DispatcherPrincipal());  // one for the whole module
    // A hand-over without a language row goes back to language 1, and a screen already open must
    // follow that too.
    ASSERT_EQ(DBSync(nullptr, host.get(), nullptr), EntradaOk);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(button->Caption(), "&Novo");
}
