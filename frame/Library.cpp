/*
 * Carries a host application's calls into the module: one attaches the host's database connection,
 * one opens the contracts screen, one tears everything down. The first two run
 * ProcedimentoPrincipal before anything else, so the shared dialogs and the data module exist
 * whichever comes first. g_carregado records that state, and LibExit clears it so that a later
 * call can build everything again. Exceptions derived from std::exception go to Relata or standard
 * error and become a result code, because none may cross into the host.
 */
#include "frame/Library.h"

#include "frame/U_DataModule_Library.h"
#include "frame/U_Erro.h"
#include "frame/common/U_TOLVA.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QPointer>
#include <cstdio>

#include "frame/forms/C_EntryGrid5.h"
#include "frame/forms/U_PesquisaGlobal.h"
#include "frame/forms/U_PesquisaGlobal2.h"
#include "frame/forms/U_PesquisaGlobal5.h"
#include "frame/forms/U_PesquisaGlobal5Report.h"

namespace frame {

ui::TForm *F_ContratoCambio = nullptr;

namespace {

bool g_carregado = false;

FabricaTelaContratoCambio &Fabrica()
{
    // Built on first use, so a registration made while the module's static objects are still being
    // initialized finds a live object.
    static FabricaTelaContratoCambio fabrica;
    return fabrica;
}

// Every contracts screen a request created and that may still be alive.
QList<QPointer<ui::TForm>> &TelasCriadas()
{
    // QPointer entries turn null when their screen is destroyed elsewhere, so LibExit can go
    // through the list without touching a dead form.
    static QList<QPointer<ui::TForm>> telas;
    return telas;
}

// Failures of an entry point reach the user through the installed handler,
// or standard error before the module's dialogs exist.
void Relata(const std::exception &e)
{
    if (g_carregado && ui::Application()->OnException) {
        // A handler that throws in its turn must not escape to the host; the original failure then
        // goes to standard error below.
        try {
            ui::Application()->HandleException(nullptr, e);
            return;
        } catch (...) {
        }
    }
    std::fprintf(stderr, "%s\n", MensagemDe(e).toLocal8Bit().constData());
}

template <class T> void Libera(T *&global)
{
    // The global is cleared before the delete, so code reached from the destructor sees null and
    // not a half-destroyed object.
    T *objeto = global;
    global = nullptr;
    delete objeto;
}

void LiberaTela(ui::TForm *tela)
{
    if (tela)
        tela->Free();
}

// The dialogs LibExit frees in its own order, and the one it leaves.
bool DialogoCompartilhado(const ui::TForm *f)
{
    if (f == F_Erro)
        return true;
    if (f == F_PesquisaGlobal)
        return true;
    if (f == F_PesquisaGlobal2)
        return true;
    if (f == F_PesquisaGlobal5)
        return true;
    if (f == F_PesquisaGlobal5Report)
        return true;
    return false;
}

} // namespace

void RegistraTelaContratoCambio(FabricaTelaContratoCambio fabrica)
{
    Fabrica() = std::move(fabrica);
}

bool TelaContratoCambioRegistrada()
{
    // An empty std::function converts to false, so this holds only after a non-empty factory was
    // registered.
    return bool(Fabrica());
}

bool ModuloCarregado()
{
    return g_carregado;
}

bool ProcedimentoPrincipal()
{
    if (g_carregado)
        return true;
    // Widgets need a QApplication; a plain QCoreApplication fails the cast too. Nothing has been
    // created yet, so the call can simply be repeated later.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    ui::TApplication *app = ui::Application();
    try {
        app->CreateForm(F_PesquisaGlobal);
        app->CreateForm(F_PesquisaGlobal2);
        app->CreateForm(F_PesquisaGlobal5);
        // LibExit leaves this dialog alive, so after an unload and a new load it is reused and not
        // created twice.
        if (!F_PesquisaGlobal5Report)
            app->CreateForm(F_PesquisaGlobal5Report);
        app->CreateForm(F_Erro);
        DataModule_Library = new TDataModule_Library(app);
    } catch (const std::exception &e) {
        // Nothing may unwind into the host's loader.
        std::fprintf(stderr, "%s\n", MensagemDe(e).toLocal8Bit().constData());
        // Undoes a partial creation, so the next attempt starts from null globals. Libera accepts
        // those not reached yet, since deleting null does nothing.
        Libera(F_PesquisaGlobal);
        Libera(F_PesquisaGlobal2);
        Libera(F_PesquisaGlobal5);
        Libera(F_Erro);
        Libera(DataModule_Library);
        return false;
    }
    rtl::Settings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    g_carregado = true;
    return true;
}

void LiberaRestoDoModulo()
{
    // Kept apart from LibExit, which spares this dialog. Calling it twice is harmless because the
    // global is null after the first call.
    Libera(F_PesquisaGlobal5Report);
}

} // namespace frame

using namespace frame;

int DBSync(void *, void *handle, void *)
{
    try {
        if (!ProcedimentoPrincipal())
            throw rtl::Exception(QStringLiteral("DBSync: the module needs the host's application object"));
        auto *conexao = static_cast<db::HostConnection *>(handle);
        if (!conexao)
            throw rtl::Exception(QStringLiteral("DBSync: no database handle"));
        // Installed before the database work, so a failure further down is already shown through
        // F_Erro.
        ui::Application()->OnException = [](QObject *Sender, const std::exception &E) {
            if (F_Erro)
                F_Erro->Translate(Sender, E);
            else
                ui::Application()->ShowException(E);
        };
        db::TDatabase &banco = DataModule_Library->Database1;
        banco.CloseDataSets();
        banco.Close();
        // LeParametrosSessaoBDE queries this database, so the host's connection has to be attached
        // before the parameters can be read. It is detached while they are set and then attached
        // again.
        banco.SetHandle(conexao);
        rtl::TStringList parametros;
        parametros.SetText(LeParametrosSessaoBDE());
        banco.SetHandle(nullptr);
        banco.SetParams(parametros.List());
        banco.SetHandle(conexao);
        bool numero = false;
        const int idioma = parametros.Values(QStringLiteral("LANGUAGE")).trimmed().toInt(&numero);
        // A missing or non-numeric LANGUAGE gives 1. "3" selects 3, while "7" parses but is turned
        // into 1 by SetActiveLanguage.
        DataModule_Library->SetActiveLanguage(numero ? idioma : 1);
        return EntradaOk;
    } catch (const std::exception &e) {
        Relata(e);
    } catch (...) {
    }
    return EntradaFalhou;
}

int Ex_F_ContratoCambio(void *, bool modal)
{
    // A QPointer, because the form may be destroyed while its modal loop runs; LiberaTela then
    // receives null and does nothing.
    QPointer<ui::TForm> tela;
    try {
        if (!ProcedimentoPrincipal())
            throw rtl::Exception(QStringLiteral("Ex_F_ContratoCambio: the module needs the host's application object"));
        if (!TelaContratoCambioRegistrada())
            return TelaNaoConstruida;
        tela = Fabrica()(nullptr);
        if (!tela)
            throw rtl::Exception(QStringLiteral("Ex_F_ContratoCambio: the contracts screen could not be created"));
        F_ContratoCambio = tela;
        TelasCriadas().removeAll(nullptr);
        TelasCriadas().append(tela);
        // The clock read here goes with the reads of the screen's show.
        if (auto *browse = qobject_cast<TF_EntryGrid5 *>(tela.data()))
            browse->AntecipaAbertura();
        const double servidor = U_TOLVA::DataHoraServidor();
        const double local = rtl::Now();
        // A modeless screen outlives this call. It stays in TelasCriadas, through which LibExit
        // frees it.
        if (!modal) {
            tela->Show();
            return EntradaOk;
        }
        // The values count days, so 0.125 is three hours. With the server at 12:00, a local clock
        // at 08:30 brings the warning in place of the modal screen, and the result is still
        // EntradaOk.
        if (servidor - 0.125 > local || servidor + 0.125 < local)
            ui::MessageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."), ui::mtWarning,
                           ui::mbOK);
        else
            tela->ShowModal();
        // Another call may have put its own screen in the global while this one was modal; that
        // one is left alone.
        if (F_ContratoCambio == tela)
            F_ContratoCambio = nullptr;
        LiberaTela(tela);
        return EntradaOk;
    } catch (const std::exception &e) {
        if (F_ContratoCambio == tela)
            F_ContratoCambio = nullptr;
        LiberaTela(tela);
        F_ContratoCambio = nullptr;
        Relata(e);
    } catch (...) {
        LiberaTela(tela);
        F_ContratoCambio = nullptr;
    }
    return EntradaFalhou;
}

void LibExit(void)
{
    try {
        if (!ModuloCarregado())
            return;
        // Screens the module opened first, while everything they use is alive.
        QList<QPointer<ui::TForm>> vivas = TelasCriadas();
        TelasCriadas().clear();
        // Adds top-level forms that Ex_F_ContratoCambio did not create. A screen found in both
        // lists is not freed twice, since its second QPointer is null once the form is destroyed.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<ui::TForm *>(w); f && !DialogoCompartilhado(f))
                vivas.append(f);
        F_ContratoCambio = nullptr;
        for (const QPointer<ui::TForm> &f : vivas)
            LiberaTela(f);
        // Nothing may reach the error dialog once it is gone.
        ui::Application()->OnException = nullptr;
        Libera(F_PesquisaGlobal);
        Libera(F_PesquisaGlobal2);
        Libera(F_PesquisaGlobal5);
        Libera(F_Erro);
        Libera(DataModule_Library);
        g_carregado = false;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", MensagemDe(e).toLocal8Bit().constData());
    } catch (...) {
    }
}
