#include "platform/report/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace report {

QString ResolveFamily(const QString &family)
{
    static const bool haveArial = QFontDatabase::families().contains(QStringLiteral("Arial"));
    if (!haveArial && family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return family;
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
