#pragma once
// Data bands over a dataset of the database layer.
#include "platform/report/DataSource.h"

#include <memory>

namespace db {
class TDataSet;
}

namespace report {

// A walk over records a screen shows leaves the screen where the user left
// it: the current record is put back when the scope ends, also after a
// failure, and the bound controls (a multi-selection grid with them) see
// neither the walk nor the way back, only the place they had.
class KeepPlace {
public:
    explicit KeepPlace(db::TDataSet &dataSet);
    ~KeepPlace();
    KeepPlace(const KeepPlace &) = delete;
    KeepPlace &operator=(const KeepPlace &) = delete;

private:
    db::TDataSet &m_dataSet;
    qint64 m_bookmark = -1;
};

// Walks the dataset from its first row, opening it when closed, with its
// bound controls quiet meanwhile. Fields print their display text.
class DbDataSource : public DataSource {
public:
    explicit DbDataSource(db::TDataSet &dataSet) : m_dataSet(dataSet) {}
    db::TDataSet &DataSet() const { return m_dataSet; }

    void First() override;
    void Next() override;
    bool Eof() const override;
    QString FieldText(const QString &field) const override;
    QVariant FieldValue(const QString &field) const override;
    void Done() override;
    // The dataset's place is kept across the whole report.
    void MarkPlace() override;
    void RestorePlace() override;

private:
    db::TDataSet &m_dataSet;
    bool m_walking = false;
    int m_marks = 0;
    std::unique_ptr<KeepPlace> m_place;
};

} // namespace report
