/*
 * Bounds-checked edits and text splitting for the line list; a bad index throws before anything
 * changes, and OnChange runs only once the new lines are in place.
 */
#include "platform/db/Strings.h"
#include "platform/rtl/Exceptions.h"

namespace db {

void TStrings::Delete(int index)
{
    if (index < 0 || index >= m_lines.size())
        throw rtl::Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_lines.removeAt(index);
    Changed();
}

void TStrings::SetStrings(int index, const QString &line)
{
    if (index < 0 || index >= m_lines.size())
        throw rtl::Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_lines[index] = line;
    Changed();
}

void TStrings::SetText(const QString &text)
{
    QString t = text;
    // CRLF goes first, or its CR would become a second break and add an empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = t.split(QLatin1Char('\n'));
    // Drops one final empty piece: "a\n" gives one line, "" gives none, "a\n\n" keeps "a" and an
    // empty line.
    if (!m_lines.isEmpty() && m_lines.back().isEmpty())
        m_lines.removeLast();
    Changed();
}

} // namespace db
