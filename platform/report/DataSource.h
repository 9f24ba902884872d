#pragma once
// What a data band walks: a cursor over rows whose fields print as text.
// Kept this small so reports build and test without the database layer;
// DbDataSource adapts a dataset to it.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace report {

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // Display text of a field of the current row; empty for an unknown field.
    virtual QString FieldText(const QString &field) const = 0;
    // Value of a field for sums: a number where the source keeps one.
    virtual QVariant FieldValue(const QString &field) const { return FieldText(field); }
    // The report has walked the records (also after a failure).
    virtual void Done() {}
    // Around a whole preparation, walks and all: a source over records that
    // someone else stands on notes the place and goes back to it at the
    // end, also after a failure. Paired, and may nest.
    virtual void MarkPlace() {}
    virtual void RestorePlace() {}
};

// Rows held in memory: the listing of a grid's copy, fixtures, benchmarks.
class ListDataSource : public DataSource {
public:
    explicit ListDataSource(QStringList fields = {}) : m_fields(std::move(fields)) {}
    void AddRow(QStringList values) { m_rows.push_back(std::move(values)); }
    int RowCount() const { return int(m_rows.size()); }
    const QStringList &Fields() const { return m_fields; }

    void First() override { m_row = 0; }
    void Next() override { if (m_row < RowCount()) ++m_row; }
    bool Eof() const override { return m_row >= RowCount(); }
    QString FieldText(const QString &field) const override;

private:
    QStringList m_fields;
    std::vector<QStringList> m_rows;
    int m_row = 0;
};

} // namespace report
