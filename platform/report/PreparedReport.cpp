/*
 * Keeps a report as pages of drawing operations that refer to fonts, images and byte blobs by
 * index into tables the whole report shares. Append merges reports by moving pages over and
 * rewriting those indexes. Paint replays one page on a QPainter, and PaintAll, ExportPdf and
 * PageImage are built on it, so paged devices and images get the same drawing. The allocation
 * functions at the top choose a source of memory by size alone.
 */
#include "platform/report/PreparedReport.h"

#include "platform/report/Barcode.h"
#include "platform/report/PdfWriter.h"

#include "platform/rtl/BlockMemory.h"
#include "platform/rtl/Exceptions.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <cmath>

namespace report {

namespace {

// Requests from 4 KB to 1 MB by powers of two, each size from a pool of its
// own; smaller ones from the heap, larger ones as blocks of their own.
constexpr std::size_t kSmallestPooled = std::size_t(4) << 10;
// 4 KB shifted left by 8 is 1 MB, hence nine sizes, numbered 0 to 8.
constexpr int kPoolSizes = 9;

// Rounds up to the next pool size: 4096 bytes give pool 0, 5000 give pool 1 (8 KB). Above 1 MB the
// result is kPoolSizes or more, which callers must test before using Pool.
int PoolOf(std::size_t bytes)
{
    int pool = 0;
    for (std::size_t size = kSmallestPooled; size < bytes; size *= 2)
        ++pool;
    return pool;
}

rtl::TObjectPool &Pool(int pool)
{
    // Never destroyed: pages of static reports may outlive any order of
    // destruction.
    static rtl::TObjectPool *const pools = [] {
        // Raw storage with placement new, because each pool is constructed with a different block
        // size.
        auto *p = static_cast<rtl::TObjectPool *>(::operator new(sizeof(rtl::TObjectPool) * kPoolSizes));
        for (int i = 0; i < kPoolSizes; ++i)
            new (p + i) rtl::TObjectPool(kSmallestPooled << i);
        return p;
    }();
    return pools[pool];
}

} // namespace

void *AllocateOpMemory(std::size_t bytes)
{
    if (bytes < kSmallestPooled)
        return ::operator new(bytes);
    const int pool = PoolOf(bytes);
    return pool < kPoolSizes ? Pool(pool).Take() : rtl::AllocateBlockMemory(bytes);
}

// The size must be the one passed to AllocateOpMemory: it alone decides whether the memory goes
// back to the heap, to a pool or to the block allocator.
void FreeOpMemory(void *memory, std::size_t bytes)
{
    if (bytes < kSmallestPooled) {
        ::operator delete(memory);
        return;
    }
    const int pool = PoolOf(bytes);
    if (pool < kPoolSizes)
        Pool(pool).Give(memory);
    else
        rtl::FreeBlockMemory(memory, bytes);
}

// In drawing order. The pointers lead into the page's own list and hold only while that list is
// unchanged.
std::vector<const PageOp *> PreparedPage::OpsOf(const QString &item) const
{
    std::vector<const PageOp *> out;
    for (const PageOp &op : m_ops)
        if (op.item == item)
            out.push_back(&op);
    return out;
}

// Tops are compared with the previous text run only, nothing is sorted: runs "a", "b", "c" with
// tops 10, 10, 24 give "a b", a line break, then "c".
QString PreparedPage::TextOf(const QString &item) const
{
    QString out;
    double lastTop = 0;
    bool first = true;
    for (const PageOp *op : OpsOf(item)) {
        if (op->kind != OpKind::Text)
            continue;
        if (!first)
            out += std::abs(op->rect.top() - lastTop) < 0.01 ? QChar(' ') : QChar('\n');
        out += op->text;
        lastTop = op->rect.top();
        first = false;
    }
    return out;
}

// Rectangles are normalized because a line keeps its direction as a negative width or height. An
// item without operations gives a null rectangle.
QRectF PreparedPage::RectOf(const QString &item) const
{
    QRectF r;
    for (const PageOp *op : OpsOf(item))
        r = r.isNull() ? op->rect.normalized() : r.united(op->rect.normalized());
    return r;
}

// Works on a copy, so the source keeps its pages and a report can be appended to itself.
void PreparedReport::Append(const PreparedReport &other)
{
    Append(PreparedReport(other));
}

void PreparedReport::Append(PreparedReport &&other)
{
    // The first pages to arrive decide between direct and Qt output; later appends leave the
    // choice alone.
    if (m_pages.empty())
        m_directPdf = other.m_directPdf;
    // Each vector maps an index of the other report to one here: if its font 0 equals font 2 of
    // this report, operations with font 0 are rewritten to 2.
    std::vector<int> fonts, images, blobs;
    for (const QFont &f : other.m_fonts)
        fonts.push_back(FontIndex(f));
    for (const QImage &i : other.m_images)
        images.push_back(ImageIndex(i));
    for (auto &b : other.m_blobs)
        blobs.push_back(BlobIndex(std::move(b)));
    for (PreparedPage &page : other.m_pages) {
        for (PageOp &op : page.Ops()) {
            if (op.font >= 0)
                op.font = fonts[size_t(op.font)];
            // Images and blobs share this one field, so the kind tells which table the index
            // belongs to. Negative means no resource.
            if (op.resource >= 0)
                op.resource = (op.kind == OpKind::Image ? images : blobs)[size_t(op.resource)];
        }
        m_pages.push_back(std::move(page));
    }
}

int PreparedReport::FontIndex(const QFont &font)
{
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font)
            return int(i);
    m_fonts.push_back(font);
    return int(m_fonts.size() - 1);
}

// The cache key identifies shared pixel data without comparing pixels: copies of one QImage share
// an entry, while equal pictures loaded separately get two.
int PreparedReport::ImageIndex(const QImage &image)
{
    for (size_t i = 0; i < m_images.size(); ++i)
        if (m_images[i].cacheKey() == image.cacheKey())
            return int(i);
    m_images.push_back(image);
    return int(m_images.size() - 1);
}

int PreparedReport::BlobIndex(std::vector<std::uint8_t> blob)
{
    m_blobs.push_back(std::move(blob));
    return int(m_blobs.size() - 1);
}

void PreparedReport::Paint(QPainter &p, int index, double scale) const
{
    const PreparedPage &page = Page(index);
    // Font sizes are points of the design; the device resolves points with
    // its own dpi while the transform already scales design pixels, so the
    // point size is brought back to the design's 96 dpi.
    const double dpi = p.device() ? p.device()->logicalDpiY() : kDesignDpi;
    std::vector<QFont> fonts;
    fonts.reserve(m_fonts.size());
    for (QFont f : m_fonts) {
        // At 600 dpi a 10 pt font becomes 1.6 pt, which the device resolves to 13.3 pixels, as 10
        // pt does at 96 dpi.
        f.setPointSizeF(f.pointSizeF() * kDesignDpi / dpi);
        fonts.push_back(f);
    }

    p.save();
    p.scale(scale, scale);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    int currentFont = -1;
    for (const PageOp &op : page.Ops()) {
        switch (op.kind) {
        case OpKind::Text:
            if (op.font != currentFont && op.font >= 0) {
                p.setFont(fonts[size_t(op.font)]);
                currentFont = op.font;
            }
            p.setPen(op.color);
            p.drawText(op.rect, op.flags, op.text);
            break;
        case OpKind::Fill:
            p.fillRect(op.rect, op.fill);
            break;
        case OpKind::Rect:
        case OpKind::Ellipse:
        case OpKind::Line: {
            // A QPen of width 0 would still draw a hairline, so no outline needs NoPen.
            if (op.penWidth > 0)
                p.setPen(QPen(op.color, op.penWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            else
                p.setPen(Qt::NoPen);
            p.setBrush(op.fill.isValid() ? QBrush(op.fill) : QBrush(Qt::NoBrush));
            if (op.kind == OpKind::Rect)
                p.drawRect(op.rect);
            else if (op.kind == OpKind::Ellipse)
                p.drawEllipse(op.rect);
            else
                p.drawLine(op.rect.topLeft(), op.rect.bottomRight());
            break;
        }
        case OpKind::Image:
            // Set for each image, so a sharp one does not change how the next is scaled.
            p.setRenderHint(QPainter::SmoothPixmapTransform, !(op.flags & kImageSharp));
            p.drawImage(op.rect, m_images[size_t(op.resource)]);
            break;
        case OpKind::Bars:
            DrawBars(p, op.rect, m_blobs[size_t(op.resource)], op.color);
            break;
        case OpKind::Matrix:
            DrawMatrix(p, op.rect, ModuleMatrix{op.flags, m_blobs[size_t(op.resource)]}, op.color);
            break;
        }
    }
    p.restore();
}

QPageLayout PreparedPage::Layout() const
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       PageOrientation() == Orientation::Landscape ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

// The caller sets the layout of page 0 before the painter begins. Later changes must come before
// newPage, as a layout applies from the next page on.
void PreparedReport::PaintAll(QPainter &painter, QPagedPaintDevice &device, double scale) const
{
    for (int i = 0; i < PageCount(); ++i) {
        if (i > 0) {
            if (Page(i).PageOrientation() != Page(i - 1).PageOrientation())
                device.setPageLayout(Page(i).Layout());
            device.newPage();
        }
        Paint(painter, i, scale);
    }
}

void PreparedReport::ExportPdf(const QString &path) const
{
    // A false return leaves the path untouched, so Qt's writer can start afresh; an exception goes
    // on to the caller.
    if (m_directPdf && WriteDirectPdf(*this, path))
        return;
    QPdfWriter writer(path);
    // At the design's resolution one device unit is one design pixel, hence the scale of 1.0
    // below.
    writer.setResolution(int(kDesignDpi));
    writer.setTitle(m_title);
    writer.setCreator(QStringLiteral("TOLVA"));
    if (PageCount() > 0)
        writer.setPageLayout(Page(0).Layout());
    QPainter painter;
    if (!painter.begin(&writer))
        throw rtl::Exception(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(path));
    PaintAll(painter, writer, 1.0);
    if (!painter.end())
        throw rtl::Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
}

QImage PreparedReport::PageImage(int index, double dpi, bool monochrome) const
{
    const QSizeF size = Page(index).Size() * (dpi / kDesignDpi);
    QImage img(QSize(int(std::lround(size.width())), int(std::lround(size.height()))),
               QImage::Format_RGB32);
    // Must be set before painting: Paint reads the image's dpi to correct font sizes. 300 dpi
    // gives 11811 dots per metre.
    const int dpm = int(std::lround(dpi / kMmPerInch * 1000.0));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    {
        // The scope ends the painter before the image is converted or returned.
        QPainter p(&img);
        Paint(p, index, dpi / kDesignDpi);
    }
    // Thresholding turns each pixel black or white by itself, without dither patterns.
    if (monochrome)
        return img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    return img;
}

} // namespace report
