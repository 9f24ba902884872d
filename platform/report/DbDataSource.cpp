#include "platform/report/DbDataSource.h"

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"

namespace report {

void DbDataSource::First()
{
    if (!m_dataSet.Active())
        m_dataSet.Open();
    if (!m_walking) {
        m_dataSet.DisableControls();
        m_walking = true;
    }
    m_dataSet.First();
}

void DbDataSource::Next()
{
    m_dataSet.Next();
}

bool DbDataSource::Eof() const
{
    return !m_dataSet.Active() || m_dataSet.Eof();
}

QString DbDataSource::FieldText(const QString &field) const
{
    if (!m_dataSet.Active() || m_dataSet.IsEmpty())
        return {};
    const db::TField *f = m_dataSet.FindField(field);
    return f ? f->DisplayText() : QString();
}

QVariant DbDataSource::FieldValue(const QString &field) const
{
    if (!m_dataSet.Active() || m_dataSet.IsEmpty())
        return {};
    const db::TField *f = m_dataSet.FindField(field);
    return f ? f->Value() : QVariant();
}

void DbDataSource::Done()
{
    if (m_walking) {
        m_walking = false;
        m_dataSet.EnableControls();
    }
}

} // namespace report
