#pragma once
// The module's entry points as the host calls them, the main procedure that
// runs once the module is loaded, and the factory through which the
// contracts subsystem provides its screen.
#include "platform/ui/Forms.h"

#include <functional>

namespace frame {

// Results of the entry points: the host learns of a failure, whose text the
// module has already shown (or written to standard error before its dialogs exist).
enum ResultadoEntrada : int {
    EntradaOk = 0,
    EntradaFalhou = 1,
    TelaNaoConstruida = 2,  // no contracts screen is registered
};

using FabricaTelaContratoCambio = std::function<ui::TForm *(QWidget *owner)>;
// The contracts subsystem registers its screen here when the module loads.
void RegistraTelaContratoCambio(FabricaTelaContratoCambio fabrica);
bool TelaContratoCambioRegistrada();

extern ui::TForm *F_ContratoCambio;

// Creates the shared dialogs and the data module; runs once, and only once
// the application object exists. False when it cannot run yet.
bool ProcedimentoPrincipal();
bool ModuloCarregado();
// What stays until the module is unloaded (the multi-selection lookup).
void LiberaRestoDoModulo();

} // namespace frame

extern "C" {
// The second argument is the host's open database connection (db::HostConnection *).
__attribute__((visibility("default"))) int DBSync(void *unused1, void *handle, void *unused3);
__attribute__((visibility("default"))) int Ex_F_ContratoCambio(void *unused, bool modal);
__attribute__((visibility("default"))) void LibExit(void);
}
