/*
 * Builds key and mouse events on the stack and hands them to the widget through sendEvent, which
 * returns only after the widget has handled them. Key calls all end in Envia and mouse calls in
 * Botao, so a press is fully processed before its release is sent.
 */
#include "support/Teclado.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace testsupport {

namespace {
void Envia(QWidget *w, Qt::Key key, Qt::KeyboardModifiers modificadores, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modificadores, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modificadores, text);
    QCoreApplication::sendEvent(w, &release);
}
} // namespace

void Tecla(QWidget *w, Qt::Key key, const QString &text) { Envia(w, key, Qt::NoModifier, text); }
void Tecla(QWidget *w, Qt::Key key, Qt::KeyboardModifiers modificadores) { Envia(w, key, modificadores, QString()); }

void Digita(QWidget *w, const QString &texto)
{
    // Letter key codes are the uppercase code points, so 'a' goes out as Qt::Key_A (0x41) while
    // its text stays "a".
    for (const QChar c : texto)
        Tecla(w, Qt::Key(c.toUpper().unicode()), QString(c));
}

namespace {
void Botao(QWidget *w, const QPoint &p, QEvent::Type tipo)
{
    const QPointF local(p);
    const QPointF global(w->mapToGlobal(p));
    // The held buttons are those after the event: left on a press, none on a release, though both
    // name left as their cause.
    const Qt::MouseButtons botoes = tipo == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    const Qt::MouseButton botao = tipo == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(tipo, local, global, botao, botoes, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

void Clica(QWidget *w) { Clica(w, w->rect().center()); }

void Clica(QWidget *w, const QPoint &onde)
{
    Botao(w, onde, QEvent::MouseButtonPress);
    Botao(w, onde, QEvent::MouseButtonRelease);
}

bool Escolhe(QComboBox *combo, const QString &item)
{
    const int i = combo->findText(item, Qt::MatchExactly);
    if (i < 0)
        return false;
    combo->showPopup();
    QAbstractItemView *lista = combo->view();
    if (!lista->isVisible())
        return false;
    const QModelIndex indice = combo->model()->index(i, combo->modelColumn(), combo->rootModelIndex());
    // A row scrolled out of view has its rectangle outside the viewport, so the scroll comes
    // before the point is taken. visualRect gives viewport coordinates, hence the viewport as
    // target.
    lista->scrollTo(indice);
    const QPoint p = lista->visualRect(indice).center();
    Botao(lista->viewport(), p, QEvent::MouseMove);
    Botao(lista->viewport(), p, QEvent::MouseButtonPress);
    Botao(lista->viewport(), p, QEvent::MouseButtonRelease);
    return true;
}

} // namespace testsupport
