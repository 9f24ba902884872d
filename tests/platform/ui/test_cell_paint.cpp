// A plain grid cell is painted as the style paints it, pixel for pixel, in
// every alignment, font, state and size a browse uses; cells the style must
// paint itself are handed back untouched.
#include "platform/ui/CellPaint.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

QStyleOptionViewItem Celula(const QWidget *view, const QString &text, Qt::Alignment align, QSize size)
{
    QStyleOptionViewItem o;
    o.initFrom(view);
    o.widget = view;
    // The cell sits away from the origin, so painting that ignored the rectangle's position would
    // show up in the comparison.
    o.rect = QRect(QPoint(3, 2), size);
    o.text = text;
    o.features = QStyleOptionViewItem::HasDisplay;
    o.displayAlignment = align;
    o.textElideMode = Qt::ElideRight;
    // The view is not shown in these tests, so its window is not the active one; the state is set
    // by hand to get the colours of an active window.
    o.state |= QStyle::State_Enabled | QStyle::State_Active;
    o.showDecorationSelected = true;
    return o;
}

// Draws the same option either through the style or through PaintPlainCell, on equal white images.
// The result flag is written only on the second path, and with neither a style request nor a flag
// nothing is painted.
QImage Pinta(const QStyleOptionViewItem &o, bool viaEstilo, bool *pintou = nullptr)
{
    // QRect::right() is the last column inside the rectangle, so three pixels stay free to the
    // right and below. For a width of 90 the cell covers columns 3 to 92 of 96, and anything drawn
    // beyond it makes the images differ.
    QImage img(o.rect.right() + 4, o.rect.bottom() + 4, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    if (viaEstilo)
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, &p, o.widget);
    else if (pintou)
        *pintou = ui::PaintPlainCell(&p, o);
    return img;
}

} // namespace

TEST(CellPaint, PlainCellsMatchTheStyle)
{
    QTableView view;
    view.resize(400, 200);
    const QString textos[] = {QStringLiteral("260010001"), QStringLiteral("1.234.567,89"),
                              QStringLiteral("TRANSPORTES RIO PARDO LTDA - FILIAL DE CAMPINAS"),
                              QStringLiteral("Ação à vista — câmbio"), QStringLiteral("W"), QString()};
    const Qt::Alignment alinhamentos[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                                          Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignTop,
                                          Qt::AlignRight | Qt::AlignBottom};
    const QSize tamanhos[] = {{90, 18}, {160, 18}, {40, 12}, {120, 25}, {300, 17}};
    const Qt::TextElideMode elisoes[] = {Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle};
    int casos = 0;
    for (const QString &texto : textos)
        for (Qt::Alignment a : alinhamentos)
            for (QSize t : tamanhos)
                for (int estado = 0; estado < 4; ++estado) {
                    QStyleOptionViewItem o = Celula(&view, texto, a, t);
                    if (estado & 1) o.state |= QStyle::State_Selected;
                    if (estado & 2) {
                        o.font.setBold(true);
                        o.state &= ~QStyle::State_Active;
                        o.backgroundBrush = QColor(255, 255, 200);
                    }
                    // The elide mode turns with the running case number instead of adding another
                    // loop. With four states and three modes, state 0 meets right, left and middle
                    // at cases 0, 4 and 8, so no state is tied to one mode.
                    o.textElideMode = elisoes[casos % 3];
                    bool pintou = false;
                    const QImage nosso = Pinta(o, false, &pintou);
                    // The refusal is checked before the pixels, because a cell handed back is left
                    // blank and would fail the comparison for the wrong reason.
                    ASSERT_TRUE(pintou) << texto.toStdString();
                    ASSERT_EQ(nosso, Pinta(o, true)) << "text '" << texto.toStdString() << "' alignment " << int(a)
                                                     << " size " << t.width() << "x" << t.height() << " state " << estado;
                    ++casos;
                }
}

TEST(CellPaint, CellsTheStyleMustPaintAreLeftToIt)
{
    QTableView view;
    struct Caso {
        const char *nome;
        // Each case changes one otherwise plain option, so a refusal can be put down to that
        // feature.
        void (*muda)(QStyleOptionViewItem &);
    } casos[] = {
        {"check box", [](QStyleOptionViewItem &o) { o.features |= QStyleOptionViewItem::HasCheckIndicator; }},
        {"icon", [](QStyleOptionViewItem &o) { o.features |= QStyleOptionViewItem::HasDecoration; }},
        {"focused", [](QStyleOptionViewItem &o) { o.state |= QStyle::State_HasFocus; }},
        {"edited", [](QStyleOptionViewItem &o) { o.state |= QStyle::State_Editing; }},
        {"right to left", [](QStyleOptionViewItem &o) { o.direction = Qt::RightToLeft; }},
        {"two lines", [](QStyleOptionViewItem &o) { o.text = QStringLiteral("linha um\nlinha dois"); }},
        {"wrapping", [](QStyleOptionViewItem &o) {
             o.features |= QStyleOptionViewItem::WrapText;
             // Wrapping alone is not enough for a refusal, as the end of this test shows; the text
             // must also be too long for the 80 pixel cell.
             o.text = QStringLiteral("um texto longo demais para a largura da coluna");
         }},
    };
    for (const Caso &c : casos) {
        QStyleOptionViewItem o = Celula(&view, QStringLiteral("texto"), Qt::AlignLeft | Qt::AlignVCenter, {80, 18});
        c.muda(o);
        // Starts as true so that the check below passes only if PaintPlainCell really reports
        // false.
        bool pintou = true;
        const QImage img = Pinta(o, false, &pintou);
        EXPECT_FALSE(pintou) << c.nome;
        QImage branca(img.size(), img.format());
        branca.fill(Qt::white);
        // The caller lets the style paint a refused cell, so any pixel already drawn would remain
        // underneath.
        EXPECT_EQ(img, branca) << c.nome << ": painted before handing the cell back";
    }
    // Wrapping text that fits on its line is still a plain cell.
    QStyleOptionViewItem o = Celula(&view, QStringLiteral("curto"), Qt::AlignLeft | Qt::AlignVCenter, {80, 18});
    o.features |= QStyleOptionViewItem::WrapText;
    bool pintou = false;
    EXPECT_EQ(Pinta(o, false, &pintou), Pinta(o, true));
    EXPECT_TRUE(pintou);
}
