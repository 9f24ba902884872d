/*
 * Finds a field's column by name; past the last row, in a short row or for an unknown name the
 * text is empty.
 */
#include "platform/report/DataSource.h"

namespace report {

QString ListDataSource::FieldText(const QString &field) const
{
    if (Eof())
        return {};
    const int col = m_fields.indexOf(field);
    const QStringList &row = m_rows[size_t(m_row)];
    return col >= 0 && col < row.size() ? row[col] : QString();
}

} // namespace report
