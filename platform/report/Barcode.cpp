/*
 * Bars and matrices take the same path here: the symbol becomes runs of dark modules, and a
 * ModuleGrid maps each run to a rectangle of the painter and fills it. The grid changes the
 * painter's state for as long as it lives, so each draw makes its own. The image builders paint
 * through the same functions into a white picture, inset by the quiet zone.
 */
#include "platform/report/Barcode.h"

#include <QPainter>
#include <cmath>

namespace report {

int PatternModules(const BarPattern &pattern)
{
    int total = 0;
    for (auto w : pattern)
        total += w;
    return total;
}

namespace {

bool IsRaster(const QPainter &p)
{
    // A painter without a device gets 0, which is none of the raster types, so it keeps the exact
    // geometry.
    const int t = p.device() ? p.device()->devType() : 0;
    return t == QInternal::Image || t == QInternal::Pixmap || t == QInternal::Widget;
}

// On raster devices each edge is rounded to a device pixel from its exact
// position, so modules stay crisp and the symbol keeps its size; vector
// devices get the exact geometry.
class ModuleGrid {
public:
    // Snapping needs a transform that at most moves and scales: under rotation or shear the edges
    // are no longer parallel to the pixel rows. The callers turn away empty symbols first, because
    // cols and rows divide here.
    ModuleGrid(QPainter &p, const QRectF &rect, double cols, double rows)
        : m_p(p), m_snap(IsRaster(p) && p.worldTransform().type() <= QTransform::TxScale)
    {
        const QRectF dev = m_snap ? p.worldTransform().mapRect(rect) : rect;
        m_x0 = dev.left();
        m_y0 = dev.top();
        m_dx = dev.width() / cols;
        m_dy = dev.height() / rows;
        m_p.save();
        m_p.setRenderHint(QPainter::Antialiasing, false);
        // Origin and module size are already in device pixels; with the transform left in place it
        // would be applied twice.
        if (m_snap)
            m_p.resetTransform();
    }
    ~ModuleGrid() { m_p.restore(); }
    void Fill(double c0, double c1, double r0, double r1, const QColor &color)
    {
        double x0 = m_x0 + c0 * m_dx, x1 = m_x0 + c1 * m_dx;
        double y0 = m_y0 + r0 * m_dy, y1 = m_y0 + r1 * m_dy;
        if (m_snap) {
            // Three modules over 10 pixels have edges 0, 3.33, 6.67 and 10, rounded to 0, 3, 7 and
            // 10: neighbours share an edge and the total stays 10.
            x0 = std::round(x0); x1 = std::round(x1);
            y0 = std::round(y0); y1 = std::round(y1);
        }
        m_p.fillRect(QRectF(x0, y0, x1 - x0, y1 - y0), color);
    }

private:
    QPainter &m_p;
    bool m_snap;
    double m_x0 = 0, m_y0 = 0, m_dx = 1, m_dy = 1;
};

} // namespace

std::vector<ModuleRun> BarRuns(const BarPattern &pattern)
{
    std::vector<ModuleRun> runs;
    runs.reserve(pattern.size() / 2 + 1);
    int at = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Odd entries are spaces and only move the position: widths 2, 1, 3 give the runs 0 to 2
        // and 3 to 6.
        if (i % 2 == 0)
            runs.push_back({at, at + pattern[i], 0, 1});
        at += pattern[i];
    }
    return runs;
}

std::vector<ModuleRun> MatrixRuns(const ModuleMatrix &m)
{
    std::vector<ModuleRun> runs;
    // Dark does not check its index, so a matrix with too few cells gives no runs.
    if (m.size <= 0 || m.cells.size() < size_t(m.size) * size_t(m.size))
        return runs;
    for (int r = 0; r < m.size; ++r) {
        // A run of dark cells becomes one rectangle.
        for (int c = 0; c < m.size;) {
            if (!m.Dark(r, c)) {
                ++c;
                continue;
            }
            int end = c;
            while (end < m.size && m.Dark(r, end))
                ++end;
            runs.push_back({c, end, r, r + 1});
            c = end;
        }
    }
    return runs;
}

void DrawBars(QPainter &painter, const QRectF &rect, const BarPattern &pattern, const QColor &color)
{
    const int total = PatternModules(pattern);
    if (total == 0)
        return;
    ModuleGrid grid(painter, rect, total, 1);
    for (const ModuleRun &run : BarRuns(pattern))
        grid.Fill(run.c0, run.c1, run.r0, run.r1, color);
}

void DrawMatrix(QPainter &painter, const QRectF &rect, const ModuleMatrix &m, const QColor &color)
{
    if (m.size <= 0 || m.cells.size() < size_t(m.size) * size_t(m.size))
        return;
    ModuleGrid grid(painter, rect, m.size, m.size);
    for (const ModuleRun &run : MatrixRuns(m))
        grid.Fill(run.c0, run.c1, run.r0, run.r1, color);
}

namespace {

QImage WhiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

} // namespace

QImage BarsImage(const BarPattern &pattern, int moduleWidth, int height, int quietModules)
{
    const int modules = PatternModules(pattern);
    // 95 modules with 10 quiet ones each side at 2 pixels make 230 pixels, the bars starting at
    // 20. Above and below there is no quiet zone.
    QImage img = WhiteImage((modules + 2 * quietModules) * moduleWidth, height);
    QPainter p(&img);
    DrawBars(p, QRectF(quietModules * moduleWidth, 0, modules * moduleWidth, height), pattern);
    return img;
}

QImage MatrixImage(const ModuleMatrix &matrix, int modulePixels, int quietModules)
{
    const int side = (matrix.size + 2 * quietModules) * modulePixels;
    QImage img = WhiteImage(side, side);
    QPainter p(&img);
    DrawMatrix(p, QRectF(quietModules * modulePixels, quietModules * modulePixels,
                         matrix.size * modulePixels, matrix.size * modulePixels), matrix);
    return img;
}

} // namespace report
