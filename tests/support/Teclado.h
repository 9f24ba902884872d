#pragma once
// Keys and text delivered to a widget as the window system delivers them.
#include <QString>
#include <Qt>

class QWidget;

namespace testsupport {

void Tecla(QWidget *w, Qt::Key key, const QString &text = QString());
// Each character pressed and released in turn.
void Digita(QWidget *w, const QString &texto);

} // namespace testsupport
