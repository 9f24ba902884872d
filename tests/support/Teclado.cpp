#include "support/Teclado.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace testsupport {

void Tecla(QWidget *w, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

void Digita(QWidget *w, const QString &texto)
{
    for (const QChar c : texto)
        Tecla(w, Qt::Key(c.toUpper().unicode()), QString(c));
}

} // namespace testsupport
