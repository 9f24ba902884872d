#pragma once
// A form designed larger than the screen it opens on is cut down to the
// screen only as far as nothing it holds is cut (grids and memos shrink,
// aligned panels give up their spare room); below that its client scrolls
// under its tool bars, and the control that takes the focus is brought into
// view.
#include <QSize>

class QScrollArea;
class QWidget;

namespace ui {

class TForm;

// The size the form (designed at `designed`) takes in `room`; when that would
// cut one of its controls, its client moves into a scroll area of its own
// first (once; later calls find it there).
QSize ScrollFormClient(TForm *form, QSize designed, QSize room);
// The scrolled client holding `w` takes the size what it shows needs (a
// page control shows another page).
void FitScrolledClient(const QWidget *w);
// The scroll area holding the form's client, or nullptr while it fits.
QScrollArea *FormScrollArea(const TForm *form);

} // namespace ui
