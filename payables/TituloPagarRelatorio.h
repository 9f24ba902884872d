/*
 * Creates a label on a report band and sets it up in one call at a fixed height of 14, returning
 * it so the caller can adjust it further.
 */
#pragma once
// A transparent one-line label of the payable-title reports.
#include "platform/report/Report.h"

namespace titulopagar {

inline report::Label *RotuloRelatorio(report::Band *b, const QString &nome, const QString &texto, double x, double y, double w,
                                      const QFont &f, report::Align a = report::Align::Left)
{
    auto *l = b->Add<report::Label>(nome);
    l->SetCaption(texto);
    l->SetGeometry(x, y, w, 14);
    l->SetFont(f);
    l->SetAlignment(a);
    l->SetTransparent(true);
    return l;
}

} // namespace titulopagar
