// Painting a plain grid cell: its background, its text on one line (elided
// when it does not fit) and nothing else, as the style paints such a cell,
// pixel for pixel, but shaping the text once instead of the three times the
// style's item painting takes. A screen of a browse is some hundreds of
// such cells, and shaping was most of its paint.
#pragma once

class QPainter;
class QStyleOptionViewItem;

namespace ui {

// Paints the cell `opt` describes (as the item delegate made it) and
// returns true; returns false, having painted nothing, for a cell the style
// must paint itself: a check box, an icon, the focused or edited cell, text
// of several lines or right to left, or text that would wrap.
bool PaintPlainCell(QPainter *p, const QStyleOptionViewItem &opt);

} // namespace ui
