/*
 * Printing an item adds operations to the page in the context rather than painting: each Print
 * works out its rectangle, fills in a PageOp and hands it to PrintContext::Add. Fonts, pictures
 * and symbol data are registered with the output and referred to by index. Text items differ
 * mainly in TextLines, which supplies the strings that TextItem::Print then wraps, aligns and cuts
 * to the box. A page total is not known at that point, so SysData prints a mark and notes where it
 * stands for PageCountText to replace.
 */
#include "platform/report/Items.h"

#include "platform/report/DataSource.h"
#include "platform/report/Fonts.h"
#include "platform/report/Report.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberFormat.h"

#include <QFontMetricsF>
#include <cmath>

namespace report {

// Operations are appended in print order, and SysData::Print relies on this to find its own by
// index.
void PrintContext::Add(PageOp op, const QString &item)
{
    op.item = item;
    page.Ops().push_back(std::move(op));
}

void Item::BringToFront()
{
    if (m_band)
        m_band->Restack(this, true);
}

void Item::SendToBack()
{
    if (m_band)
        m_band->Restack(this, false);
}

namespace {

int HorizontalFlag(Align a)
{
    switch (a) {
    case Align::Right: return Qt::AlignRight;
    case Align::Center: return Qt::AlignHCenter;
    // Justify comes here too: the last line of a paragraph and a line of one word are set left.
    default: return Qt::AlignLeft;
    }
}

struct Line {
    QString text;
    bool lastOfParagraph = true;
};

// Greedy word wrap; a word wider than the box is broken where it overflows.
template <class Advance> void Wrap(const QString &paragraph, Advance &&advance, double width, std::vector<Line> &out)
{
    // Runs of spaces collapse and leading ones are lost, so wrapped text keeps no indent.
    const QStringList words = paragraph.split(QChar(' '), Qt::SkipEmptyParts);
    const size_t first = out.size();
    // Most paragraphs fit their box: measured whole once, where the greedy
    // loop would measure every growing prefix.
    if (words.size() > 1) {
        const QString whole = words.join(QChar(' '));
        if (advance(whole) <= width) {
            out.push_back({whole, true});
            return;
        }
    }
    QString current;
    auto flush = [&] { out.push_back({current, false}); current.clear(); };
    for (QString word : words) {
        const QString candidate = current.isEmpty() ? word : current + QChar(' ') + word;
        if (advance(candidate) <= width) {
            current = candidate;
            continue;
        }
        if (!current.isEmpty())
            flush();
        // Each piece takes as many characters as fit but at least one, so the loop ends even in a
        // box narrower than a character. At 10 units a character and a width of 35, "abcdefgh"
        // becomes "abc", "def" and a rest "gh", which the next word may join.
        while (advance(word) > width && word.size() > 1) {
            int n = 1;
            while (n < word.size() && advance(word.left(n + 1)) <= width)
                ++n;
            current = word.left(n);
            flush();
            word = word.mid(n);
        }
        current = word;
    }
    // An empty paragraph still gives one empty line, so blank lines in the text keep their height.
    if (!current.isEmpty() || out.size() == first)
        out.push_back({current, false});
    // Every line of the loop was pushed as not the last; this sets the mark that keeps Justify
    // from stretching the final one.
    out.back().lastOfParagraph = true;
}

} // namespace

TextItem::TextItem(QString name) : Item(std::move(name)), m_font(ReportFont()) {}

double TextItem::LineHeight() const
{
    Measures &m = m_measures;
    // A refilled form gives its items back their own fonts: the same font
    // data, told apart without comparing every attribute.
    if (m.lineHeight <= 0 || (!m.font.isCopyOf(m_font) && m.font != m_font)) {
        const QFontMetricsF fm(m_font, DesignDevice());
        // Lines are as high as the layouts were designed with: whole design
        // pixels of ascent and descent (nine lines of 7-point Arial in 105).
        m.lineHeight = std::ceil(fm.ascent()) + std::ceil(fm.descent());
        m.font = m_font;
        // Widths measured with the former font would put the breaks in the wrong places.
        m.widths.clear();
    }
    return m.lineHeight;
}

double TextItem::Advance(const QString &text) const
{
    LineHeight();  // the measures are of the current font
    Measures &m = m_measures;
    const auto it = m.widths.constFind(text);
    if (it != m.widths.constEnd())
        return *it;
    // A batch prints few distinct texts in one box; a bound keeps a box
    // that prints many from holding them all.
    if (m.widths.size() >= 256)
        m.widths.clear();
    const double w = QFontMetricsF(m_font, DesignDevice()).horizontalAdvance(text);
    m.widths.insert(text, w);
    return w;
}

void TextItem::Print(PrintContext &ctx) const
{
    const double lineHeight = LineHeight();
    QRectF box = PageRect(ctx);
    // A box without height becomes one line high, so a text of several lines prints just its
    // first.
    if (box.height() <= 0)
        box.setHeight(lineHeight);
    if (!m_transparent) {
        PageOp fill;
        fill.kind = OpKind::Fill;
        fill.rect = box;
        fill.fill = m_color;
        ctx.Add(std::move(fill), Name());
    }

    const int font = ctx.out.FontIndex(m_font);
    const int hflag = HorizontalFlag(m_align);
    auto text = [&](const QRectF &r, int flags, const QString &s) {
        PageOp op;
        op.kind = OpKind::Text;
        op.font = font;
        op.flags = flags | Qt::AlignTop | Qt::TextSingleLine;
        op.rect = r;
        op.color = m_fontColor;
        op.text = s;
        ctx.Add(std::move(op), Name());
    };

    const QStringList entries = TextLines(ctx);
    // The common case, one line that needs no layout, goes straight out.
    if (entries.size() == 1 && !m_wordWrap && m_align != Align::Justify && !entries[0].contains(QChar('\n'))) {
        text(QRectF(box.left(), box.top(), box.width(), std::max(lineHeight, box.height())), hflag, entries[0]);
        return;
    }

    const auto advance = [this](const QString &s) { return Advance(s); };
    std::vector<Line> lines;
    for (const QString &entry : entries) {
        for (const QString &para : entry.split(QChar('\n'))) {
            // Unwrapped lines each end their paragraph, so justified text without word wrap prints
            // left-aligned.
            if (m_wordWrap)
                Wrap(para, advance, box.width(), lines);
            else
                lines.push_back({para, true});
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // With lines of 12 in a box of 30, those at 0 and 12 are printed and the third, which
        // would end at 36, is dropped. The 0.01 keeps rounding from losing a line that fits
        // exactly.
        const double top = box.top() + double(i) * lineHeight;
        // The box has a fixed height: a line that does not fit whole is not
        // printed (the first always is, clipped to the box).
        if (i > 0 && top + lineHeight > box.bottom() + 0.01)
            break;
        const QRectF row(box.left(), top, box.width(), std::max(lineHeight, i == 0 ? box.height() : 0.0));
        const QString &s = lines[i].text;
        if (m_align != Align::Justify || lines[i].lastOfParagraph) {
            text(row, hflag, s);
            continue;
        }
        const QStringList words = s.split(QChar(' '), Qt::SkipEmptyParts);
        if (words.size() < 2) {
            text(row, hflag, s);
            continue;
        }
        double used = 0;
        std::vector<double> widths;
        for (const QString &w : words) {
            widths.push_back(Advance(w));
            used += widths.back();
        }
        // Words of 20, 30 and 20 in a box of 100 leave 30 for two gaps of 15, so they start at 0,
        // 35 and 80 and the last ends at 100. The floor of zero keeps words from overlapping when
        // they are wider than the box.
        const double gap = std::max(0.0, (box.width() - used) / double(words.size() - 1));
        double x = box.left();
        for (qsizetype w = 0; w < words.size(); ++w) {
            // The extra unit and the missing clip leave room for a glyph that reaches a little
            // past its measured advance.
            text(QRectF(x, top, widths[size_t(w)] + 1, lineHeight), Qt::AlignLeft | Qt::TextDontClip,
                 words[w]);
            x += widths[size_t(w)] + gap;
        }
    }
}

QStringList DataField::TextLines(const PrintContext &ctx) const
{
    const DataSource *src = SourceFor(ctx.source);
    if (!src)
        return {QString()};
    // Without a format the source's display text is used as it is; with one, the field's value has
    // to become a number first.
    if (m_format.isEmpty())
        return {src->FieldText(Field())};
    const QVariant v = src->FieldValue(Field());
    double d = 0;
    // Text that does not read as a number is printed unchanged, not dropped.
    if (v.typeId() == QMetaType::QString) {
        if (!rtl::TryStrToFloat(v.toString().trimmed(), d))
            return {v.toString()};
    } else if (v.isNull() || !v.canConvert<double>()) {
        // A null value prints as nothing, where formatting it would show a zero.
        return {QString()};
    } else {
        d = v.toDouble();
    }
    return {rtl::FormatFloat(m_format, d)};
}

void DataSum::Accumulate(const DataSource *recordSource)
{
    const DataSource *src = SourceFor(recordSource);
    if (!src)
        return;
    const QVariant v = src->FieldValue(Field());
    double d = 0;
    // A value that is no number adds nothing, so one such record does not spoil the total. Neither
    // this method nor TextLines clears the sum, so printing it leaves it growing.
    if (v.typeId() == QMetaType::QString ? rtl::TryStrToFloat(v.toString().trimmed(), d) : v.canConvert<double>())
        m_sum += v.typeId() == QMetaType::QString ? d : v.toDouble();
}

QStringList DataSum::TextLines(const PrintContext &) const
{
    return {rtl::FormatFloat(m_mask, m_sum)};
}

Memo::Memo(QString name) : Copyable(std::move(name))
{
    SetWordWrap(true);
}

namespace {
// A private-use character, to which Unicode gives no meaning of its own. It is measured and
// aligned as a single character, whatever the number of digits in the total that replaces it.
const QChar kPageCountMark(0xE000);
}

QString PageCountText(const QString &text, int total)
{
    // QString::replace works in place, hence the copy; each mark in the text is replaced, not just
    // the first.
    QString out = text;
    return out.replace(kPageCountMark, QString::number(total));
}

QStringList SysData::TextLines(const PrintContext &ctx) const
{
    QString value;
    switch (m_data) {
    case SysDataKind::DateTime:
        // The moment comes from the context, not from the clock, so items printed with the same
        // context time agree.
        value = rtl::FormatDateTime(m_format.isEmpty() ? rtl::Settings().ShortDateFormat + QChar(' ')
                                                             + rtl::Settings().LongTimeFormat
                                                       : m_format,
                                    ctx.printTime);
        break;
    case SysDataKind::Date:
        value = rtl::FormatDateTime(m_format.isEmpty() ? rtl::Settings().ShortDateFormat : m_format, ctx.printTime);
        break;
    case SysDataKind::Time:
        value = rtl::FormatDateTime(m_format.isEmpty() ? rtl::Settings().LongTimeFormat : m_format, ctx.printTime);
        break;
    case SysDataKind::PageNumber:
        value = QString::number(ctx.pageNumber);
        break;
    case SysDataKind::PageCount:
        value = kPageCountMark;
        break;
    case SysDataKind::PageOfPages:
        value = QString::number(ctx.pageNumber) + QStringLiteral(" de ") + kPageCountMark;
        break;
    case SysDataKind::ReportTitle:
        value = ctx.reportTitle;
        break;
    }
    return {m_text + value};
}

void SysData::Print(PrintContext &ctx) const
{
    // TextItem::Print only appends, so the operations from this index on are this item's. They are
    // noted by page and position, which holds only as long as nothing is inserted or removed
    // before them on that page.
    const size_t before = ctx.page.Ops().size();
    TextItem::Print(ctx);
    if (ctx.pageCountOps && (m_data == SysDataKind::PageCount || m_data == SysDataKind::PageOfPages))
        for (size_t i = before; i < ctx.page.Ops().size(); ++i)
            if (ctx.page.Ops()[i].kind == OpKind::Text)
                ctx.pageCountOps->push_back({size_t(ctx.pageIndex), i});
}

void Image::Print(PrintContext &ctx) const
{
    if (m_picture.isNull())
        return;
    const QRectF frame = PageRect(ctx);
    PageOp op;
    op.kind = OpKind::Image;
    op.flags = m_smooth ? 0 : kImageSharp;
    if (m_stretch) {
        op.rect = frame;
        op.resource = ctx.out.ImageIndex(m_picture);
    } else {
        // Natural size, one picture pixel per design pixel, cut at the frame.
        const QSizeF shown(std::min<double>(m_picture.width(), frame.width()),
                           std::min<double>(m_picture.height(), frame.height()));
        // A frame without area shows nothing, and a crop of no size would be useless.
        if (shown.width() <= 0 || shown.height() <= 0)
            return;
        op.rect = QRectF(frame.topLeft(), shown);
        // A picture of 200 by 100 in a frame of 150 by 120 is shown as 150 by 100 and needs a
        // crop; one that fits whole is registered as it is.
        if (shown == QSizeF(m_picture.size())) {
            op.resource = ctx.out.ImageIndex(m_picture);
        } else {
            // The crop is kept for the next print of the same size. Only the size is compared, so
            // whatever replaces m_picture has to clear m_cropped as well.
            if (m_cropped.isNull() || m_croppedFor != shown) {
                // Rounded up, so a shown width of 149.5 takes 150 pixels of the picture.
                m_cropped = m_picture.copy(0, 0, int(std::ceil(shown.width())), int(std::ceil(shown.height())));
                m_croppedFor = shown;
            }
            op.resource = ctx.out.ImageIndex(m_cropped);
        }
    }
    ctx.Add(std::move(op), Name());
}

void Shape::Print(PrintContext &ctx) const
{
    const QRectF r = PageRect(ctx);
    auto line = [&](QPointF a, QPointF b) {
        PageOp op;
        op.kind = OpKind::Line;
        // The rectangle carries the two end points as its corners. A horizontal or vertical line
        // therefore has no height or width, and a test for empty rectangles would lose it.
        op.rect = QRectF(a, b);
        op.color = m_penColor;
        op.penWidth = m_penWidth;
        ctx.Add(std::move(op), Name());
    };
    switch (m_kind) {
    case ShapeKind::Rectangle:
    case ShapeKind::Circle: {
        PageOp op;
        op.kind = m_kind == ShapeKind::Rectangle ? OpKind::Rect : OpKind::Ellipse;
        // The outline stays inside the frame.
        const double h = m_penWidth / 2;
        // A pen of 2 on a frame from 0 to 100 moves the outline to 1 and 99; the stroke, centred
        // on it, then covers 0 to 100.
        op.rect = r.adjusted(h, h, -h, -h);
        op.color = m_penColor;
        op.penWidth = m_penWidth;
        op.fill = m_brush;
        ctx.Add(std::move(op), Name());
        break;
    }
    case ShapeKind::HorLine:
        line({r.left(), r.center().y()}, {r.right(), r.center().y()});
        break;
    case ShapeKind::VertLine:
        line({r.center().x(), r.top()}, {r.center().x(), r.bottom()});
        break;
    case ShapeKind::TopAndBottom:
        // These lines run on the frame's edges themselves, not inset by half the pen as the
        // rectangle is.
        line(r.topLeft(), r.topRight());
        line(r.bottomLeft(), r.bottomRight());
        break;
    case ShapeKind::RightAndLeft:
        line(r.topLeft(), r.bottomLeft());
        line(r.topRight(), r.bottomRight());
        break;
    }
}

void Barcode::Print(PrintContext &ctx) const
{
    const int modules = PatternModules(m_pattern);
    if (modules == 0)
        return;
    QRectF r = PageRect(ctx);
    // Unstretched, the width follows the pattern and not the frame: 95 modules of 1.5 take 142.5,
    // even where that passes the frame's right edge. The height stays the frame's.
    if (!m_stretch)
        r.setWidth(modules * m_module);
    PageOp op;
    op.kind = OpKind::Bars;
    op.rect = r;
    op.color = Qt::black;
    op.resource = ctx.out.BlobIndex(m_pattern);
    ctx.Add(std::move(op), Name());
}

void MatrixCode::Print(PrintContext &ctx) const
{
    if (m_matrix.size <= 0)
        return;
    QRectF r = PageRect(ctx);
    if (!m_stretch) {
        const double side = std::min(r.width(), r.height());
        // Whole design pixels per module: a frame of 100 by 80 and 25 modules give floor(80 / 25)
        // = 3, a symbol of 75 by 75 at the frame's top left. At least 1 is used, so a matrix with
        // more modules than the frame has pixels runs past it.
        const double module = std::max(1.0, std::floor(side / m_matrix.size));
        r.setSize(QSizeF(module * m_matrix.size, module * m_matrix.size));
    }
    PageOp op;
    op.kind = OpKind::Matrix;
    op.rect = r;
    // The blob holds just the cells, so the modules per side travel in flags; without them the
    // rows could not be told apart.
    op.flags = m_matrix.size;
    op.color = Qt::black;
    op.resource = ctx.out.BlobIndex(m_matrix.cells);
    ctx.Add(std::move(op), Name());
}

} // namespace report
