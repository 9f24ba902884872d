// Load and unload of the module library: the main procedure runs as soon as
// the host has loaded it (the host's application object exists by then);
// what the application object would still own goes at unload.
#include "frame/Library.h"

#include <QCoreApplication>

namespace {

__attribute__((constructor)) void CarregaModulo()
{
    frame::ProcedimentoPrincipal();
}

__attribute__((destructor)) void DescarregaModulo()
{
    if (!QCoreApplication::instance())
        return;
    LibExit();
    frame::LiberaRestoDoModulo();
}

} // namespace
