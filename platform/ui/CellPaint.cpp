/*
 * Paints a cell by a short path of its own, or turns it down. The refusals come before the painter
 * is first used, so after false the caller can hand the same option to the style. The text is laid
 * out at the cell's inner width, laid out again only if it had to be elided, and the layout that
 * was measured is the one drawn.
 */
#include "platform/ui/CellPaint.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

namespace ui {

namespace {

bool UmaLinha(const QString &text)
{
    for (QChar c : text)
        if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return false;
    return true;
}

// Lays the text out on one line of `width`; returns the line.
QTextLine Dispoe(QTextLayout &layout, qreal width)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}

} // namespace

bool PaintPlainCell(QPainter *p, const QStyleOptionViewItem &opt)
{
    using F = QStyleOptionViewItem;
    if (opt.features & (F::HasCheckIndicator | F::HasDecoration)) return false;
    if (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) return false;
    if (opt.direction != Qt::LeftToRight || !UmaLinha(opt.text)) return false;
    const QWidget *w = opt.widget;
    const QStyle *style = w ? w->style() : QApplication::style();
    // The style insets item text by its focus frame margin plus one pixel on both sides: with a
    // margin of 2, a cell 100 wide leaves 94 for text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect r = opt.rect.adjusted(margin, 0, -margin, 0);

    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(opt.direction);
    option.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(option);
    QTextLine line;
    if (!opt.text.isEmpty()) {
        line = Dispoe(layout, r.width());
        if (line.naturalTextWidth() > r.width()) {
            // Wrapped text is laid out by the style's own rules.
            if (opt.features & F::WrapText) return false;
            layout.setText(QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, r.width()));
            line = Dispoe(layout, r.width());
        }
    }

    p->save();
    p->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, w);
    // Empty text leaves the line invalid: such a cell gets its panel and nothing more.
    if (line.isValid()) {
        QPalette::ColorGroup cg = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active)) cg = QPalette::Inactive;
        p->setPen(opt.palette.color(cg, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        // The style centres a line of whole pixels.
        const int h = qCeil(line.height());
        int y = r.top();
        if (opt.displayAlignment & Qt::AlignBottom)
            y = r.top() + r.height() - h;
        else if (!(opt.displayAlignment & Qt::AlignTop))
            y = r.top() + (r.height() - h) / 2;
        layout.draw(p, QPointF(r.left(), y));
    }
    p->restore();
    return true;
}

} // namespace ui
