#pragma once
// Keys, text and mouse clicks delivered to a widget as the window system delivers them.
#include <QString>
#include <Qt>

class QComboBox;
class QPoint;
class QWidget;

namespace testsupport {

void Tecla(QWidget *w, Qt::Key key, const QString &text = QString());
// With Alt, Ctrl or Shift held.
void Tecla(QWidget *w, Qt::Key key, Qt::KeyboardModifiers modificadores);
// Each character pressed and released in turn.
void Digita(QWidget *w, const QString &texto);
// A left click at the middle of the widget.
void Clica(QWidget *w);
// A left click at `onde`, in the widget's own coordinates.
void Clica(QWidget *w, const QPoint &onde);
// Drops the combo's list and clicks the item whose caption is `item`;
// false when the list holds no such item or does not drop.
bool Escolhe(QComboBox *combo, const QString &item);

} // namespace testsupport
