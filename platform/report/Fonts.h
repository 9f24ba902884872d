#pragma once
// Report fonts. Layouts name Arial (Times New Roman, Courier New); where
// those are not installed the Liberation families, which have the same
// metrics, draw them.
#include <QFont>

class QPaintDevice;

namespace report {

// The family actually used for a family named by a layout.
QString ResolveFamily(const QString &family);

// A font of the report: point size in design terms, unhinted so that a line
// measures the same on screen, page image, printer and PDF.
QFont ReportFont(const QString &family = QStringLiteral("Arial"), double pointSize = 8.0,
                 bool bold = false, bool italic = false);

// A 96-dpi device: text is measured as on the design's page so the breaks
// and positions do not depend on the device the page is later drawn on.
const QPaintDevice *DesignDevice();

} // namespace report
