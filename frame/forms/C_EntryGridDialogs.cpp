#include "frame/forms/C_EntryGridDialogs.h"

namespace frame {

TDialogosBrowse &DialogosBrowse()
{
    static TDialogosBrowse dialogos;
    return dialogos;
}

} // namespace frame
