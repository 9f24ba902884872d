#pragma once
// Data bands over a dataset of the database layer.
#include "platform/report/DataSource.h"

namespace db {
class TDataSet;
}

namespace report {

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

private:
    db::TDataSet &m_dataSet;
    bool m_walking = false;
};

} // namespace report
