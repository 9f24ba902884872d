#pragma once
// The printable items of a band. Geometry is in design pixels relative to
// the band; everything may be changed from code up to the moment the band
// prints (its BeforePrint handler included).
#include "platform/report/Barcode.h"
#include "platform/report/PreparedReport.h"
#include "platform/rtl/DateTime.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QStringList>
#include <memory>

namespace report {

class Band;
class DataSource;

// Where an item is being printed: the page under construction and the
// values of the system data.
struct PrintContext {
    PreparedReport &out;
    PreparedPage &page;
    QPointF origin;           // band's top-left corner on the page
    int pageNumber = 1;
    rtl::TDateTime printTime = 0;
    DataSource *source = nullptr;  // record source of the band being printed
    QString reportTitle;
    std::vector<std::pair<size_t, size_t>> *pageCountOps = nullptr;  // (page, op) to fill in
    int pageIndex = 0;

    void Add(PageOp op, const QString &item);
};

class Item {
public:
    explicit Item(QString name) : m_name(std::move(name)) {}
    virtual ~Item() = default;

    const QString &Name() const { return m_name; }
    Band *Parent() const { return m_band; }

    double Left() const { return m_rect.left(); }
    double Top() const { return m_rect.top(); }
    double Width() const { return m_rect.width(); }
    double Height() const { return m_rect.height(); }
    double Right() const { return m_rect.right(); }
    QRectF Geometry() const { return m_rect; }
    void SetLeft(double v) { m_rect.moveLeft(v); }
    void SetTop(double v) { m_rect.moveTop(v); }
    void SetWidth(double v) { m_rect.setWidth(v); }
    void SetHeight(double v) { m_rect.setHeight(v); }
    void SetGeometry(double left, double top, double width, double height)
    {
        m_rect = QRectF(left, top, width, height);
    }

    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v) { m_enabled = v; }

    // Stacking among the band's items: later items draw over earlier ones.
    void BringToFront();
    void SendToBack();

    virtual void Print(PrintContext &ctx) const = 0;

    // A copy of the item's properties, and putting such a copy back: how a
    // band returns to its layout after a fill-in (Band::KeepLayout).
    virtual std::unique_ptr<Item> Snapshot() const = 0;
    virtual void Restore(const Item &snapshot) = 0;

protected:
    // Copies are snapshots of one item, taken and put back by its own class.
    Item(const Item &) = default;
    Item &operator=(const Item &) = default;
    QRectF PageRect(const PrintContext &ctx) const { return m_rect.translated(ctx.origin); }

private:
    friend class Band;
    QString m_name;
    Band *m_band = nullptr;
    int m_keptAt = -1;  // place in the band's kept layout
    QRectF m_rect{0, 0, 65, 17};
    bool m_visible = true;
    bool m_enabled = true;
};

// The snapshot of a concrete item is a plain copy of its class.
template <class Self, class Base> class Copyable : public Base {
public:
    explicit Copyable(QString name) : Base(std::move(name)) {}
    std::unique_ptr<Item> Snapshot() const override
    {
        return std::make_unique<Self>(static_cast<const Self &>(*this));
    }
    void Restore(const Item &snapshot) override
    {
        static_cast<Self &>(*this) = static_cast<const Self &>(snapshot);
    }
};

enum class Align { Left, Right, Center, Justify };

// What labels, data fields, memos and system data share: one font, an
// alignment, a background that is either transparent or filled.
class TextItem : public Item {
public:
    explicit TextItem(QString name);

    const QFont &Font() const { return m_font; }
    void SetFont(const QFont &f) { m_font = f; }
    void SetFontSize(double pt) { m_font.setPointSizeF(pt); }
    double FontSize() const { return m_font.pointSizeF(); }
    void SetBold(bool b) { m_font.setBold(b); }
    bool Bold() const { return m_font.bold(); }
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor &c) { m_fontColor = c; }

    Align Alignment() const { return m_align; }
    void SetAlignment(Align a) { m_align = a; }
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool t) { m_transparent = t; }
    QColor Color() const { return m_color; }
    void SetColor(const QColor &c) { m_color = c; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool w) { m_wordWrap = w; }

    // The lines this item prints in its current state.
    virtual QStringList TextLines(const PrintContext &ctx) const = 0;
    void Print(PrintContext &ctx) const override;
    // Height of one printed line in design pixels.
    double LineHeight() const;

private:
    // The width of a text in the item's font.
    double Advance(const QString &text) const;
    // What the item measured with its font. The item keeps them when its
    // properties are put back from a snapshot (a form refilled per record),
    // and a copy starts without them.
    struct Measures {
        Measures() = default;
        Measures(const Measures &) {}
        Measures &operator=(const Measures &) { return *this; }
        QFont font;
        double lineHeight = 0;
        QHash<QString, double> widths;
    };
    QFont m_font;
    mutable Measures m_measures;
    QColor m_fontColor = Qt::black;
    QColor m_color = Qt::white;
    Align m_align = Align::Left;
    bool m_transparent = false;
    bool m_wordWrap = false;
};

class Label : public Copyable<Label, TextItem> {
public:
    using Copyable::Copyable;
    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &c) { m_caption = c; }
    QStringList TextLines(const PrintContext &) const override { return {m_caption}; }

private:
    QString m_caption;
};

// Text bound to a field; without a source of its own the item reads the
// record source of the band it prints in.
class FieldItem : public TextItem {
public:
    using TextItem::TextItem;
    DataSource *Source() const { return m_source; }
    void SetSource(DataSource *s) { m_source = s; }
    const QString &Field() const { return m_field; }
    void SetField(const QString &f) { m_field = f; }

protected:
    const DataSource *SourceFor(const DataSource *recordSource) const
    {
        return m_field.isEmpty() ? nullptr : m_source ? m_source : recordSource;
    }

private:
    DataSource *m_source = nullptr;
    QString m_field;
};

// A field of the current record. With a display format a number prints
// through that mask (an empty value prints nothing), whatever the field's own.
class DataField : public Copyable<DataField, FieldItem> {
public:
    using Copyable::Copyable;
    const QString &DisplayFormat() const { return m_format; }
    void SetDisplayFormat(const QString &mask) { m_format = mask; }
    QStringList TextLines(const PrintContext &ctx) const override;

private:
    QString m_format;
};

// Lines of text in a box of fixed height: wrapped, optionally justified,
// and whole lines that do not fit are not printed.
class Memo : public Copyable<Memo, TextItem> {
public:
    explicit Memo(QString name);
    QStringList &Lines() { return m_lines; }
    const QStringList &Lines() const { return m_lines; }
    void SetLines(const QStringList &l) { m_lines = l; }
    QStringList TextLines(const PrintContext &) const override { return m_lines; }

private:
    QStringList m_lines;
};

// The sum of a field over the records printed so far, as "#,##0.00" by
// default. In a group footer it starts again after each group.
class DataSum : public Copyable<DataSum, FieldItem> {
public:
    using Copyable::Copyable;
    const QString &Mask() const { return m_mask; }
    void SetMask(const QString &m) { m_mask = m; }
    bool ResetAfterPrint() const { return m_reset; }
    void SetResetAfterPrint(bool r) { m_reset = r; }

    double Value() const { return m_sum; }
    // Adds the field of the current record (text read with the settings'
    // decimal separator; what is no number adds nothing).
    void Accumulate(const DataSource *recordSource);
    void Reset() { m_sum = 0; }
    QStringList TextLines(const PrintContext &ctx) const override;

private:
    QString m_mask = QStringLiteral("#,##0.00");
    bool m_reset = false;
    double m_sum = 0;
};

enum class SysDataKind { DateTime, Date, Time, PageNumber, PageCount, PageOfPages, ReportTitle };

class SysData : public Copyable<SysData, TextItem> {
public:
    using Copyable::Copyable;
    SysDataKind Data() const { return m_data; }
    void SetData(SysDataKind d) { m_data = d; }
    // Printed before the value, as in "Página: 3".
    const QString &Text() const { return m_text; }
    void SetText(const QString &t) { m_text = t; }
    // Date-time format letters for the time kinds; the settings' when empty.
    const QString &Format() const { return m_format; }
    void SetFormat(const QString &f) { m_format = f; }
    QStringList TextLines(const PrintContext &ctx) const override;
    void Print(PrintContext &ctx) const override;

private:
    SysDataKind m_data = SysDataKind::DateTime;
    QString m_text;
    QString m_format;
};

// Page-count placeholders are resolved when the last page is known.
QString PageCountText(const QString &text, int total);

class Image : public Copyable<Image, Item> {
public:
    using Copyable::Copyable;
    const QImage &Picture() const { return m_picture; }
    void SetPicture(const QImage &p) { m_picture = p; m_cropped = {}; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool s) { m_stretch = s; }
    // Smoothing when stretched; off for pictures of bars or modules, whose
    // edges must stay sharp.
    bool Smooth() const { return m_smooth; }
    void SetSmooth(bool s) { m_smooth = s; }
    void Print(PrintContext &ctx) const override;

private:
    QImage m_picture;
    bool m_stretch = false;
    bool m_smooth = true;
    mutable QImage m_cropped;
    mutable QSizeF m_croppedFor;
};

enum class ShapeKind { Rectangle, Circle, HorLine, VertLine, TopAndBottom, RightAndLeft };

class Shape : public Copyable<Shape, Item> {
public:
    using Copyable::Copyable;
    ShapeKind Kind() const { return m_kind; }
    void SetKind(ShapeKind k) { m_kind = k; }
    double PenWidth() const { return m_penWidth; }
    void SetPenWidth(double w) { m_penWidth = w; }
    QColor PenColor() const { return m_penColor; }
    void SetPenColor(const QColor &c) { m_penColor = c; }
    // Invalid colour: not filled.
    QColor BrushColor() const { return m_brush; }
    void SetBrushColor(const QColor &c) { m_brush = c; }
    void Print(PrintContext &ctx) const override;

private:
    ShapeKind m_kind = ShapeKind::Rectangle;
    double m_penWidth = 1;
    QColor m_penColor = Qt::black;
    QColor m_brush;
};

// A bar pattern. Not stretched, it is exactly modules x ModuleWidth wide.
class Barcode : public Copyable<Barcode, Item> {
public:
    using Copyable::Copyable;
    const BarPattern &Pattern() const { return m_pattern; }
    void SetPattern(BarPattern p) { m_pattern = std::move(p); }
    double ModuleWidth() const { return m_module; }
    void SetModuleWidth(double px) { m_module = px; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool s) { m_stretch = s; }
    void Print(PrintContext &ctx) const override;

private:
    BarPattern m_pattern;
    double m_module = 1;
    bool m_stretch = false;
};

// A 2-D matrix (QR code). Stretched it fills its frame; otherwise it is the
// largest square of whole design pixels per module at the frame's top-left.
class MatrixCode : public Copyable<MatrixCode, Item> {
public:
    using Copyable::Copyable;
    const ModuleMatrix &Matrix() const { return m_matrix; }
    void SetMatrix(ModuleMatrix m) { m_matrix = std::move(m); }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool s) { m_stretch = s; }
    void Print(PrintContext &ctx) const override;

private:
    ModuleMatrix m_matrix;
    bool m_stretch = false;
};

} // namespace report
