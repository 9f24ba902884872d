/*
 * Lets a report walk a dataset as its cursor while keeping two pairs balanced: controls are
 * disabled from the first First to Done, and the current record is held from the outermost
 * MarkPlace to its RestorePlace.
 */
#include "platform/report/DbDataSource.h"

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"

namespace report {

KeepPlace::KeepPlace(db::TDataSet &dataSet) : m_dataSet(dataSet)
{
    if (m_dataSet.Active() && !m_dataSet.IsEmpty())
        m_bookmark = m_dataSet.GetBookmark();
    m_dataSet.DisableControls();
}

KeepPlace::~KeepPlace()
{
    try {
        // A bookmark of -1 means the dataset was closed or empty at the start, so there is no
        // place to return to.
        if (m_bookmark >= 0 && m_dataSet.Active() && m_dataSet.BookmarkValid(m_bookmark) && m_dataSet.GetBookmark() != m_bookmark)
            m_dataSet.GotoBookmark(m_bookmark);
    } catch (...) {
        // The way back refused (a handler of the move): the walk's end stays.
    }
    m_dataSet.EnableControls();
}

void DbDataSource::MarkPlace()
{
    // Nested marks only count; the place taken by the outermost one is the one restored.
    if (m_marks++ == 0)
        m_place = std::make_unique<KeepPlace>(m_dataSet);
}

void DbDataSource::RestorePlace()
{
    if (m_marks > 0 && --m_marks == 0)
        m_place.reset();
}

void DbDataSource::First()
{
    if (!m_dataSet.Active())
        m_dataSet.Open();
    // First may run again before Done, which enables the controls just once, so they are disabled
    // once per walk.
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
