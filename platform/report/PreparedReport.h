#pragma once
// Prepared pages: what a report prints, recorded once as vector drawing
// operations in design pixels, and replayed onto any device: the preview, a
// printer, a PDF, a page image. Each operation keeps the name of the item
// that drew it, so the page model can be read without rendering.
#include "platform/report/Units.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace report {

enum class OpKind : std::uint8_t {
    Text,      // one line of text in rect, flags are Qt alignment flags
    Fill,      // rect filled with fill
    Rect,      // rectangle outline (color, penWidth) and optional fill
    Ellipse,
    Line,      // from rect.topLeft() to rect.bottomRight()
    Image,     // images[resource] stretched into rect
    Bars,      // blobs[resource]: bar and space widths in modules, bar first
    Matrix,    // blobs[resource]: flags x flags cells, row-major, 1 = dark
};

// Image flag: drawn without smoothing.
inline constexpr int kImageSharp = 1;

struct PageOp {
    OpKind kind = OpKind::Text;
    int font = -1;
    int flags = 0;
    int resource = -1;
    double penWidth = 0;
    QRectF rect;
    QColor color;
    QColor fill;
    QString text;
    QString item;
};

// Memory for the operations of pages. A batch prepares its pages at once
// and holds them all, and memory the system hands out afresh is faulted in
// page by page; the operations of pages therefore come from blocks taken in
// huge pages where the system gives them, reused as pages go.
void *AllocateOpMemory(std::size_t bytes);
void FreeOpMemory(void *memory, std::size_t bytes);

template <class T> struct OpAllocator {
    using value_type = T;
    OpAllocator() = default;
    template <class U> OpAllocator(const OpAllocator<U> &) {}
    T *allocate(std::size_t n) { return static_cast<T *>(AllocateOpMemory(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) { FreeOpMemory(p, n * sizeof(T)); }
    template <class U> bool operator==(const OpAllocator<U> &) const { return true; }
};

using PageOps = std::vector<PageOp, OpAllocator<PageOp>>;

class PreparedPage {
public:
    explicit PreparedPage(QSizeF sizePx = A4SizePx(Orientation::Portrait)) : m_size(sizePx) {}
    QSizeF Size() const { return m_size; }
    Orientation PageOrientation() const
    {
        return m_size.width() > m_size.height() ? Orientation::Landscape : Orientation::Portrait;
    }
    // A4 in this page's orientation, without margins.
    QPageLayout Layout() const;
    const PageOps &Ops() const { return m_ops; }
    PageOps &Ops() { return m_ops; }

    // The operations an item drew on this page, in drawing order.
    std::vector<const PageOp *> OpsOf(const QString &item) const;
    bool Has(const QString &item) const { return !OpsOf(item).empty(); }
    // The text an item printed here: its lines joined by '\n', words by ' '.
    QString TextOf(const QString &item) const;
    // Bounding rectangle of what an item drew here (empty when absent).
    QRectF RectOf(const QString &item) const;

private:
    QSizeF m_size;
    PageOps m_ops;
};

class PreparedReport {
public:
    QString Title() const { return m_title; }
    void SetTitle(const QString &t) { m_title = t; }
    int PageCount() const { return int(m_pages.size()); }
    const PreparedPage &Page(int index) const { return m_pages.at(size_t(index)); }
    std::vector<PreparedPage> &Pages() { return m_pages; }
    const std::vector<PreparedPage> &Pages() const { return m_pages; }

    // Adds the pages of another preparation after these (copies of a
    // report, several boletos in one document).
    void Append(const PreparedReport &other);
    void Append(PreparedReport &&other);

    int FontIndex(const QFont &font);
    int ImageIndex(const QImage &image);
    int BlobIndex(std::vector<std::uint8_t> blob);
    const QFont &Font(int i) const { return m_fonts.at(size_t(i)); }
    int FontCount() const { return int(m_fonts.size()); }
    const QImage &Image(int i) const { return m_images.at(size_t(i)); }
    const std::vector<std::uint8_t> &Blob(int i) const { return m_blobs.at(size_t(i)); }

    // Written by the report layer's own PDF emission instead of Qt's
    // writer (documents of many pages or files, such as boletos). A
    // document of several preparations writes as its first one asks.
    bool DirectPdf() const { return m_directPdf; }
    void SetDirectPdf(bool direct) { m_directPdf = direct; }

    // Draws one page with the painter's origin at the paper's top-left
    // corner; scale is device pixels per design pixel.
    void Paint(QPainter &painter, int page, double scale) const;
    // Draws every page onto a paged device, a new page between them.
    void PaintAll(QPainter &painter, QPagedPaintDevice &device, double scale) const;

    // A4 vector PDF, one PDF page per prepared page. Throws rtl::Exception.
    void ExportPdf(const QString &path) const;
    // The page as a raster image; at 96 dpi an A4 portrait page is 794 x 1123.
    QImage PageImage(int page, double dpi = kDesignDpi, bool monochrome = false) const;

private:
    QString m_title;
    std::vector<PreparedPage> m_pages;
    std::vector<QFont> m_fonts;
    std::vector<QImage> m_images;
    std::vector<std::vector<std::uint8_t>> m_blobs;
    bool m_directPdf = false;
};

} // namespace report
