#pragma once
// Whether a clerk can reach every control of a form on the screen it opens
// on: a control is within reach when it shows whole inside the screen's
// working area, or when the scroll area holding it brings it there (by
// itself when the control takes the focus, by its scroll bars otherwise).
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStringList>
#include <algorithm>

namespace testsupport {

// The part of the widget left on the screen by its ancestors' edges.
inline QRect ParteVisivel(const QWidget *w)
{
    QRect r(w->mapToGlobal(QPoint()), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
        r &= QRect(p->mapToGlobal(QPoint()), p->size());
    r &= QRect(w->window()->mapToGlobal(QPoint()), w->window()->size());
    r &= w->screen()->availableGeometry();
    return r;
}

// Whole, or, when larger than the scroll area's view, filling it.
inline bool Inteiro(const QWidget *w, const QAbstractScrollArea *rolagem = nullptr)
{
    const QRect parte = ParteVisivel(w);
    if (parte == QRect(w->mapToGlobal(QPoint()), w->size()))
        return true;
    if (!rolagem)
        return false;
    const QRect vista = ParteVisivel(rolagem->viewport());
    return parte.width() >= std::min(w->width(), vista.width()) && parte.height() >= std::min(w->height(), vista.height());
}

// A container is reached through the controls it holds.
inline bool Conteiner(const QWidget *w)
{
    for (const QWidget *k : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (ui::AsControl(const_cast<QWidget *>(k)) && k->isVisible())
            return true;
    return false;
}

inline QScrollArea *RolagemDe(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto *s = qobject_cast<QScrollArea *>(p); s && s->widget() && s->widget()->isAncestorOf(w))
            return s;
    return nullptr;
}

inline bool TomaFoco(QWidget *w)
{
    ui::TControl *c = ui::AsControl(w);
    return c && c->TabStop() && c->CanFocus() && (w->focusPolicy() & Qt::TabFocus);
}

// Names (or classes) of the enabled controls the clerk cannot reach, as the
// form shows now. A control that takes the focus is given it (its exit and
// enter handlers run as when the clerk clicks it).
inline QStringList ForaDeAlcance(ui::TForm *form)
{
    QStringList fora;
    if (!form->screen()->availableGeometry().contains(form->frameGeometry()))
        fora << QStringLiteral("(the window itself)");
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!ui::AsControl(w) || !w->isVisible() || !w->isEnabled() || w->window() != form || w->size().isEmpty()
            || Conteiner(w))
            continue;
        if (Inteiro(w))
            continue;
        if (QScrollArea *s = RolagemDe(w)) {
            if (TomaFoco(w) && !w->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != w)
                ui::AsControl(w)->SetFocus();
            else
                s->ensureWidgetVisible(w, 0, 0);
            if (Inteiro(w, s))
                continue;
        }
        fora << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    return fora;
}

} // namespace testsupport
