#pragma once
// Bar patterns and 2-D matrices drawn at exact module sizes. Encoding the
// symbol is the caller's; this draws what it gets so that scanners read it
// from a PDF as well as from a page image.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <cstdint>
#include <vector>

class QPainter;

namespace report {

// Bar and space widths in modules, starting with a bar.
using BarPattern = std::vector<std::uint8_t>;

struct ModuleMatrix {
    int size = 0;                     // modules per side
    std::vector<std::uint8_t> cells;  // size * size, row-major, non-zero = dark
    bool Dark(int row, int col) const { return cells[size_t(row) * size_t(size) + size_t(col)] != 0; }
};

int PatternModules(const BarPattern &pattern);

// A dark area of a symbol in modules: columns c0 to c1, rows r0 to r1. Bars
// span the one row of their pattern; a matrix gives one run per row.
struct ModuleRun {
    int c0, c1, r0, r1;
};
std::vector<ModuleRun> BarRuns(const BarPattern &pattern);
std::vector<ModuleRun> MatrixRuns(const ModuleMatrix &matrix);

// The pattern stretched over rect; on raster devices every edge falls on a
// device pixel.
void DrawBars(QPainter &painter, const QRectF &rect, const BarPattern &pattern,
              const QColor &color = Qt::black);
void DrawMatrix(QPainter &painter, const QRectF &rect, const ModuleMatrix &matrix,
                const QColor &color = Qt::black);

// Stand-alone pictures: whole pixels per module, white quiet zone around.
QImage BarsImage(const BarPattern &pattern, int moduleWidth, int height, int quietModules = 10);
QImage MatrixImage(const ModuleMatrix &matrix, int modulePixels, int quietModules = 4);

} // namespace report
