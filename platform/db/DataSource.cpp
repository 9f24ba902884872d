/*
 * Passes what a dataset reports on to the controls bound to it. A source registers itself with one
 * dataset, links register with the source, and Notify runs the source's own handlers before it
 * calls the links. A link and its source hold plain pointers to each other, so attaching,
 * detaching and destroying update both ends.
 */
#include "platform/db/DataSource.h"
#include "platform/db/DataSet.h"

#include <algorithm>

namespace db {

TDataLink::~TDataLink()
{
    // By now the derived part is gone, so the ActiveChanged this leads to is TDataLink's own empty
    // one.
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (m_source == source)
        return;
    if (m_source) {
        auto &links = m_source->m_links;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    m_source = source;
    if (m_source)
        m_source->m_links.push_back(this);
    ActiveChanged();
}

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    // Clears the pointers directly, so no link gets another ActiveChanged from the dying source.
    for (TDataLink *link : std::vector<TDataLink *>(m_links))
        link->m_source = nullptr;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->AddDataSource(this);
    Notify(Active);
}

TDataSetState TDataSource::State() const
{
    return m_dataSet && Enabled ? m_dataSet->State() : dsInactive;
}

void TDataSource::Edit()
{
    if (AutoEdit && m_dataSet && m_dataSet->State() == dsBrowse)
        m_dataSet->Edit();
}

void TDataSource::Notify(Event event, TField *field)
{
    if (!Enabled)
        return;
    if (event == Update && OnUpdateData)
        OnUpdateData(*this);
    if (event == State_ && OnStateChange)
        OnStateChange(*this);
    if ((event == Changed || event == Scrolled || event == Record || event == Active) && OnDataChange)
        OnDataChange(*this, field);
    // Walks a copy, because a callback that attaches or detaches a link changes m_links.
    for (TDataLink *link : std::vector<TDataLink *>(m_links)) {
        switch (event) {
        case Active: link->ActiveChanged(); break;
        case Changed: link->DataSetChanged(); break;
        case Scrolled: link->DataSetScrolled(); break;
        case Record: link->RecordChanged(field); break;
        case State_: link->StateChanged(); break;
        case Update: link->UpdateData(); break;
        }
    }
}

} // namespace db
