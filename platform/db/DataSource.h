#pragma once
// Data sources and the links through which data-aware controls follow a
// dataset: every change of value, record, position, state and activity.
#include <QString>
#include <functional>
#include <vector>

namespace db {

class TDataSet;
class TField;
enum TDataSetState : int;

// What a data-aware control implements.
class TDataLink {
public:
    virtual ~TDataLink();
    // Opened, closed, refreshed or re-enabled: re-read everything.
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    // Moved to another record.
    virtual void DataSetScrolled() {}
    // One field changed (field) or the whole record did (nullptr).
    virtual void RecordChanged(TField *) {}
    virtual void StateChanged() {}
    // Before Post: write the control's pending text into its field.
    virtual void UpdateData() {}
    // Records the control shows at once (a grid's rows on screen); 0 when
    // it shows no set of rows.
    virtual int BufferCount() const { return 0; }

    class TDataSource *DataSource() const { return m_source; }
    void SetDataSource(class TDataSource *source);

private:
    friend class TDataSource;
    class TDataSource *m_source = nullptr;
};

class TDataSource {
public:
    TDataSource() = default;
    explicit TDataSource(TDataSet *dataSet) { SetDataSet(dataSet); }
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    QString Name;
    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool AutoEdit = true;
    bool Enabled = true;
    TDataSetState State() const;
    // A bound control starts editing: Edit when AutoEdit allows it.
    void Edit();

    std::function<void(TDataSource &)> OnStateChange;
    std::function<void(TDataSource &, TField *)> OnDataChange;
    std::function<void(TDataSource &)> OnUpdateData;

    const std::vector<TDataLink *> &Links() const { return m_links; }

    // Sent by the dataset.
    enum Event { Active, Changed, Scrolled, Record, State_, Update };
    void Notify(Event event, TField *field = nullptr);

private:
    friend class TDataLink;
    TDataSet *m_dataSet = nullptr;
    std::vector<TDataLink *> m_links;
};

} // namespace db
