#pragma once
// Report geometry is kept in design pixels at 96 per inch, the unit the
// layouts are drawn in; millimetres convert on the way in.
#include <QSizeF>
#include <cmath>

namespace report {

inline constexpr double kDesignDpi = 96.0;
inline constexpr double kMmPerInch = 25.4;

constexpr double MmToPx(double mm) { return mm * kDesignDpi / kMmPerInch; }
constexpr double PxToMm(double px) { return px * kMmPerInch / kDesignDpi; }

// A4 is 210 x 297 mm: 793.7 x 1122.5 design pixels, 794 x 1123 as a page image.
inline constexpr double kA4WidthMm = 210.0;
inline constexpr double kA4HeightMm = 297.0;

enum class Orientation { Portrait, Landscape };

inline QSizeF A4SizePx(Orientation o)
{
    const QSizeF portrait(MmToPx(kA4WidthMm), MmToPx(kA4HeightMm));
    return o == Orientation::Portrait ? portrait : portrait.transposed();
}

} // namespace report
