#pragma once
// The fields of a form as a clerk finds them and fills them in.
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "support/Teclado.h"

#include <QWidget>

namespace testsupport {

// The control of `pagina` (a form, a page or a tab) bound to `coluna` that
// the clerk sees; null when none is.
inline QWidget *CampoDaPagina(QWidget *pagina, const char *coluna)
{
    for (QWidget *w : pagina->findChildren<QWidget *>())
        if (auto *d = dynamic_cast<ui::TDataAware *>(w); d && d->DataField() == QLatin1String(coluna) && w->isVisibleTo(pagina))
            return w;
    return nullptr;
}

// Goes into the control, replaces its text by typing and leaves it with
// Tab; false when there is no control that takes the focus.
inline bool Preenche(QWidget *w, const QString &texto)
{
    ui::TControl *c = w ? ui::AsControl(w) : nullptr;
    if (!c || !c->CanFocus())
        return false;
    c->SetFocus();
    if (auto *e = qobject_cast<ui::TCustomEdit *>(w))
        e->selectAll();
    Digita(w, texto);
    Tecla(w, Qt::Key_Tab);
    return true;
}

} // namespace testsupport
