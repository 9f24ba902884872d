/*
 * Drives the error dialog F_Erro, mostly through Translate, while a scripted interaction plays the
 * user in each modal form. The usual path asks the database to translate the raw text, shows the
 * result and keeps the raw text beside it. Messages with CTB_ONLINE take another path: pending
 * rows are recorded as inconsistencies, listed on a form of their own and cleared, with F_Erro as
 * the fallback. Tests read the dialog's contents inside the modal callback and check them once
 * Translate has returned.
 */
#include "module/ModuleFixture.h"

#include "frame/Library.h"
#include "frame/U_Erro.h"
#include "frame/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"
#include "platform/db/Routines.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Render.h"
#include "platform/report/Printing.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include "support/TestDir.h"

using namespace frame;
using frametest::ModuleTest;

namespace {

const QString kTraducao = QStringLiteral("TOLVA.PKG_ERRO.MENSAGEM_ERRO");

// Replaces the host's error package for one test.
class ErroTest : public ModuleTest {
protected:
    // The base set-up must come first: the routine found here is dereferenced at once, so it has
    // to be registered by then.
    void SetUp() override
    {
        ModuleTest::SetUp();
        original = *db::FindRoutine(kTraducao, 1);
    }
    // The original goes back while the connection is still open, since the base tear-down destroys
    // host.
    void TearDown() override
    {
        db::RegisterRoutine(original);
        host->RegisterFunctions();
        ModuleTest::TearDown();
    }
    // Replaces the host's error translation for one test, on the test
    // database's own engine: the value of a plain statement over the raw
    // text (?1), or a failure with the given text in its place.
    void Traducao(const QString &select, const QString &falha = QString())
    {
        // On SQLite the routine is a function of this process, and the connection sees the new one
        // only after registering its functions again. On the other engine it is created inside the
        // database.
        if (host->Kind() == db::Engine::Sqlite) {
            // The texts are captured by value because the function runs long after Traducao has
            // returned.
            db::RegisterFunction(kTraducao, 1, [select, falha](db::Connection &c, QVariantList &a) {
                if (!falha.isEmpty())
                    throw db::EDatabaseError(falha);
                return c.SelectValue(select, {a.value(0)});
            });
            host->RegisterFunctions();
            return;
        }
        // With a failure text the statement is ignored, and this body is replaced just below.
        QString corpo = QStringLiteral("RETURN (%1);").arg(falha.isEmpty() ? db::TranslatePlainSqlite(select) : QString());
        // Quotes are doubled so the text stays inside its SQL literal: d'água becomes d''água.
        if (!falha.isEmpty())
            corpo = QStringLiteral("RAISE EXCEPTION '%1';").arg(QString(falha).replace(QLatin1Char('\''), QStringLiteral("''")));
        host->ExecuteNative(QStringLiteral("CREATE OR REPLACE FUNCTION tolva.pkg_erro__mensagem_erro(p_erro text) RETURNS text "
                                           "LANGUAGE plpgsql AS $$ BEGIN %1 END $$").arg(corpo));
    }
    // Adds a pending row, not yet an inconsistency; the recording procedure makes it one. The key
    // is repeated in the description, so a test can tell which row it is looking at.
    void Pendente(const QString &chave)
    {
        host->Execute(QStringLiteral("INSERT INTO temp.\"TOLVA_FIS.INCONSISTENCIA_PENDENTE\" VALUES (1, 46000.5, ?, 'NF', '123', ?)"),
                      {chave, QStringLiteral("Conta contábil sem centro de custo na chave ") + chave});
    }
    // The table is temporary, so this counts the rows of the host's own session only.
    int Inconsistencias()
    {
        return host->SelectValue(QStringLiteral("SELECT COUNT(*) FROM temp.\"TOLVA_FIS.INCONSISTENCIA_CONTABILIZACAO\"")).toInt();
    }
    // A copy and not a pointer, so it outlives the replacement of the registered entry.
    db::Routine original;
};

} // namespace

TEST_F(ErroTest, ShowsTheDatabasesTranslationAndKeepsTheRawText)
{
    // The first nine characters of the raw text are ORA-20001, which gives the memo text expected
    // below.
    Traducao(QStringLiteral("SELECT 'Traduzido: ' || substr(?1, 1, 9)"));
    ui::ScriptedInteraction script;
    QString memo;
    // Runs while the dialog is up. It has to end the modal state itself, here with the button, or
    // Translate would not return.
    script.OnModal([&](ui::TForm &f) {
        memo = F_Erro->Memo1->Text();
        F_Erro->SpeedButton1->Click();
        EXPECT_EQ(&f, F_Erro);
    });
    F_Erro->Translate(nullptr, db::EDatabaseError("ORA-20001: título sem fornecedor"));
    EXPECT_EQ(memo, "Traduzido: ORA-20001");
    EXPECT_EQ(F_Erro->sMensagemTecnica, "ORA-20001: título sem fornecedor");
    EXPECT_EQ(script.Shown().size(), 1);
    // Works after the dialog has closed, because the form and its texts remain. The clipboard gets
    // the shown text first and the raw text second.
    F_Erro->Copiarinformaestcnicas1->Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "****** Mensagem Exibida ******\r\nTraduzido: ORA-20001\r\n\r\n****** Mensagem Técnica ******\r\n"
              "ORA-20001: título sem fornecedor\r\n");
}

TEST_F(ErroTest, AFailingTranslationShowsTheRawMessage)
{
    // The translation can fail by raising an error or by returning NULL, and in both cases the
    // user must see the raw message.
    const struct { const char *name; const char *select; const char *falha; } cases[] = {
        {"lost connection", "", "ORA-03113: end-of-file on communication channel"},
        {"null", "SELECT NULL", ""},
    };
    for (const auto &c : cases) {
        Traducao(QString::fromUtf8(c.select), QString::fromUtf8(c.falha));
        ui::ScriptedInteraction script;
        QString memo;
        script.OnModal([&](ui::TForm &) { memo = F_Erro->Memo1->Text(); F_Erro->SpeedButton1->Click(); });
        EXPECT_NO_THROW(F_Erro->Translate(nullptr, rtl::Exception("Falha ao gravar")));
        EXPECT_EQ(memo, "Falha ao gravar") << c.name;
        EXPECT_EQ(F_Erro->sMensagemTecnica, "Falha ao gravar");
    }
    // The database layer is left in order: the module can still close it.
    LibExit();
}

// The second error is raised from inside the first one's modal callback. It must not reuse the
// open dialog, so it appears as a plain message box and the first error's raw text stays in place.
TEST_F(ErroTest, AnErrorWhileTheDialogShowsGetsAPlainMessage)
{
    ui::ScriptedInteraction script;
    script.OnModal([&](ui::TForm &) {
        ui::Application()->HandleException(nullptr, rtl::Exception("segunda falha"));
        F_Erro->SpeedButton1->Click();
    });
    ui::Application()->HandleException(nullptr, rtl::Exception("primeira falha"));
    ASSERT_EQ(script.Shown().size(), 2);
    EXPECT_EQ(script.Shown()[0].value, "F_Erro");
    EXPECT_EQ(script.Shown()[1].kind, ui::DialogKind::MessageDlg);
    EXPECT_EQ(script.Shown()[1].text, "segunda falha");
    EXPECT_EQ(F_Erro->sMensagemTecnica, "primeira falha");
}

// No button is clicked here, so the result can change from mrNone to mrOk only through the Enter
// key.
TEST_F(ErroTest, EnterInTheMessageClosesTheDialog)
{
    ui::ScriptedInteraction script;
    ui::TModalResult result = ui::mrNone;
    script.OnModal([&](ui::TForm &) {
        F_Erro->Memo1->setFocus();
        QTest::keyClick(F_Erro->Memo1, Qt::Key_Return);
        result = F_Erro->ModalResult();
    });
    F_Erro->Translate(nullptr, rtl::Exception("x"));
    EXPECT_EQ(result, ui::mrOk);
}

// Two pending rows must open the inconsistency form instead of F_Erro, and the recorded rows must
// be gone when Translate returns.
TEST_F(ErroTest, AccountingFailureListsTheSessionsInconsistencies)
{
    // Another session's inconsistencies are not ours.
    auto other = db::Connection::Open(host->Location(), QStringLiteral("TOLVA"));
    // This row sits in the second connection's temporary table. It must neither appear in the list
    // nor be cleared, hence the final count of 1.
    other->Execute(QStringLiteral("INSERT INTO temp.\"TOLVA_FIS.INCONSISTENCIA_CONTABILIZACAO\" (CHAVE) VALUES ('alheia')"));
    Pendente("A1");
    Pendente("A2");
    // A marker: F_Erro has no part in this path, so its text must still be this one at the end.
    F_Erro->sMensagemTecnica = "anterior";
    host->SetState("EMPRESA", 1);
    ui::ScriptedInteraction script;
    // Starts at -1 so that a callback that never ran can't pass for an empty list.
    int linhas = -1;
    QString periodo;
    script.OnModal([&](ui::TForm &f) {
        // Casting to a reference throws if another form was opened.
        auto &tela = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia &>(f);
        linhas = tela.Q_Inconsistencia.RecordCount();
        periodo = tela.sPeriodoContabil;
        EXPECT_EQ(tela.sEmpresaContabil, "TOLVA ALIMENTOS S.A.");
        EXPECT_EQ(tela.Q_Inconsistencia.FieldByName("DESCRICAO").AsString(), "Conta contábil sem centro de custo na chave A1");
        EXPECT_EQ(tela.cxGrid1DBTableView1->RecordCount(), 2);
        f.SetModalResult(ui::mrOk);
    });
    F_Erro->Translate(nullptr, db::EDatabaseError("ORA-20100: CTB_ONLINE lançamento inconsistente"));
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].value, "F_ProcessarContabilizacaoInconsistencia");
    EXPECT_EQ(linhas, 2);
    EXPECT_TRUE(periodo.contains(" a "));
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(Inconsistencias(), 0);
    EXPECT_EQ(F_Erro->sMensagemTecnica, "anterior");
    EXPECT_EQ(other->SelectValue("SELECT COUNT(*) FROM temp.\"TOLVA_FIS.INCONSISTENCIA_CONTABILIZACAO\"").toInt(), 1);
}

// Nothing is pending, so there is nothing to list and the failure goes through the ordinary
// translated dialog.
TEST_F(ErroTest, AccountingFailureWithoutInconsistenciesIsStillReported)
{
    Traducao(QStringLiteral("SELECT 'A contabilização falhou.'"));
    ui::ScriptedInteraction script;
    QString memo;
    script.OnModal([&](ui::TForm &) { memo = F_Erro->Memo1->Text(); F_Erro->SpeedButton1->Click(); });
    F_Erro->Translate(nullptr, db::EDatabaseError("ORA-20100: CTB_ONLINE"));
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].value, "F_Erro");
    EXPECT_EQ(memo, "A contabilização falhou.");
    EXPECT_EQ(F_Erro->sMensagemTecnica, "ORA-20100: CTB_ONLINE");
    EXPECT_EQ(Inconsistencias(), 0);
}

// The two callbacks are used in order: the first throws from the inconsistency form, the second
// closes the F_Erro that follows. The form pointer and the recorded rows must be cleaned up
// despite the exception.
TEST_F(ErroTest, AccountingFailureWhileShowingStillClears)
{
    Pendente("B1");
    ui::ScriptedInteraction script;
    script.OnModal([](ui::TForm &) { throw rtl::Exception("falha da tela"); });
    script.OnModal([](ui::TForm &) { F_Erro->SpeedButton1->Click(); });
    EXPECT_NO_THROW(F_Erro->Translate(nullptr, rtl::Exception("CTB_ONLINE x")));
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(Inconsistencias(), 0);
    // The original failure is shown as it came.
    EXPECT_EQ(F_Erro->sMensagemTecnica, "CTB_ONLINE x");
    ASSERT_EQ(script.Shown().size(), 2);
    EXPECT_EQ(script.Shown()[1].value, "F_Erro");
}

TEST_F(ErroTest, RendersTheDialogAndTheInconsistencies)
{
    const QString dir = testsupport::TestDir();
    F_Erro->Memo1->SetText("Não foi possível gravar o título: o fornecedor está bloqueado para pagamentos.");
    EXPECT_TRUE(ui::RenderToPng(F_Erro, dir + "F_Erro.png"));
    Pendente("C1");
    Pendente("C2");
    db::TQuery q("Data_Base");
    // Recorded by calling the procedure directly, since Translate isn't used here and the form
    // lists recorded rows, not pending ones.
    q.SQL().Add("BEGIN TOLVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
    q.ExecSQL();
    auto *tela = ui::TForm::Create<TF_ProcessarContabilizacaoInconsistencia>(nullptr);
    EXPECT_TRUE(ui::RenderToPng(tela, dir + "F_ProcessarContabilizacaoInconsistencia.png", 760, 360));
    // Called by hand ahead of Prepare, so that what the handler sets is in place when the pages
    // are built.
    tela->RelatorioBeforePrint(tela->Relatorio);
    report::PreparedReport pages = tela->Relatorio.Prepare();
    ASSERT_EQ(pages.PageCount(), 1);
    EXPECT_TRUE(pages.PageImage(0).save(dir + "RelacaoInconsistencias.png"));
    tela->Free();
}

TEST_F(ErroTest, AccountingThatCannotBeRecordedShowsTheRawMessage)
{
    const QString grava = QStringLiteral("TOLVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA");
    // The fixture restores only the translation routine, so this test must keep and restore the
    // recording one itself.
    const db::Routine saved = *db::FindRoutine(grava, 0);
    db::RegisterProcedure(grava, {}, [](db::Connection &, QVariantList &) -> QVariant {
        throw db::EDatabaseError("ORA-03114: not connected to ORACLE");
    });
    host->RegisterFunctions();
    ui::ScriptedInteraction script;
    QString memo;
    script.OnModal([&](ui::TForm &) { memo = F_Erro->Memo1->Text(); F_Erro->SpeedButton1->Click(); });
    EXPECT_NO_THROW(F_Erro->Translate(nullptr, rtl::Exception("CTB_ONLINE y")));
    // Put back before the checks, so a failed expectation can't leave the throwing procedure
    // registered.
    db::RegisterRoutine(saved);
    host->RegisterFunctions();
    EXPECT_EQ(memo, "CTB_ONLINE y");
    // One dialog only: the recording error itself is not shown.
    EXPECT_EQ(script.Shown().size(), 1);
}

namespace {
// Stands in for the printers and adds up pages instead of printing them.
class ImpressoraTeste : public report::PrinterSystem {
public:
    QStringList Printers() const override { return {"Teste"}; }
    void Print(const report::PreparedReport &r, const report::PrintSettings &) override { paginas += r.PageCount(); }
    int paginas = 0;
};
} // namespace

TEST_F(ErroTest, PrintsTheInconsistencyList)
{
    Pendente("D1");
    db::TQuery q("Data_Base");
    q.SQL().Add("BEGIN TOLVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
    q.ExecSQL();
    ImpressoraTeste impressora;
    // A raw pointer to a local object, so it is reset to null before the test ends.
    report::PrinterSystem::SetCurrent(&impressora);
    auto *tela = ui::TForm::Create<TF_ProcessarContabilizacaoInconsistencia>(nullptr);
    tela->B_Imprime->Click();
    report::PrinterSystem::SetCurrent(nullptr);
    EXPECT_EQ(impressora.paginas, 1);
    EXPECT_EQ(tela->pplbPeriodo->Caption(), tela->sPeriodoContabil);
    tela->Free();
}
