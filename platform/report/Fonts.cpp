#include "platform/report/Fonts.h"

#include <QFontDatabase>
#include <QImage>
#include <QStringList>

namespace report {

namespace {

// Families of the layouts and their metric-compatible stand-ins.
const struct {
    const char *layout;
    const char *standIn;
} kStandIns[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

} // namespace

QString ResolveFamily(const QString &family)
{
    // Read once, at the first call: a font added to the application later is not noticed.
    static const QStringList installed = QFontDatabase::families();
    for (const auto &s : kStandIns)
        if (family.compare(QLatin1String(s.layout), Qt::CaseInsensitive) == 0 && !installed.contains(family))
            return QString::fromLatin1(s.standIn);
    return family;
}

const QPaintDevice *DesignDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        // 3780 dots per metre times 0.0254 is 96.01, the 96 dpi of the design. Without it the
        // image would take its resolution from the environment.
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        return img;
    }();
    return &device;
}

QFont ReportFont(const QString &family, double pointSize, bool bold, bool italic)
{
    QFont f(ResolveFamily(family));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

} // namespace report
