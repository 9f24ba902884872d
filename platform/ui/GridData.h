#pragma once
// What grids draw from: rows read by position without moving the dataset's
// cursor, so that painting runs no scroll events and a grid over 100,000 rows
// reads only the rows it shows.
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <unordered_map>
#include <vector>

namespace db {
class TDataSet;
class TDataSource;
}

namespace ui {

class TGridData : public QObject {
    Q_OBJECT
public:
    // Rows at hand; a dataset may have more to read, which CanFetchMore
    // tells and FetchMore reads a batch of (a grid reads on as it scrolls).
    virtual int RowCount() = 0;
    virtual bool CanFetchMore() { return false; }
    virtual void FetchMore() {}
    // Reads on until `rows` rows are at hand, and no further.
    virtual void FetchShown(int) {}
    // The rows the view over the data shows at once (0: none shown).
    std::function<int()> RowsShown;
    // The fields whose texts the view shows; unset: all of them. A row's
    // other texts are made when asked for.
    std::function<QList<int>()> FieldsShown;
    // For what runs over every row (a sort).
    virtual void FetchAll() {}
    // A field's values over every row, the rows not at hand included: a
    // footer's sums and counts. Here by reading them all; a dataset has its
    // source total the rows it has not read.
    struct Totals {
        qint64 rows = 0, values = 0;       // values: the rows whose value is not null
        double sum = 0, min = 0, max = 0;  // min and max: only with values
    };
    // `extremes`: min and max are wanted too; the fields `along` are asked
    // next, and may be totalled in the same pass.
    virtual Totals FieldTotals(int field, bool extremes = false, const QList<int> &along = {});
    // Whether FieldTotals answers without a pass over rows not yet read.
    virtual bool TotalsAtHand(int, bool) { return true; }
    virtual int FieldCount() = 0;
    virtual QString FieldName(int field) = 0;
    virtual QString FieldLabel(int field) { return FieldName(field); }
    virtual int FieldIndex(const QString &name);
    virtual QVariant Value(int row, int field) = 0;
    virtual QString Text(int row, int field) = 0;
    // -1 when there is no current row.
    virtual int CurrentRow() = 0;
    // Makes the row current: on a dataset this scrolls it, events included.
    virtual void SetCurrentRow(int row) = 0;
    // Writes one value of a row and keeps it (a dataset edits and posts).
    virtual void SetValue(int row, int field, const QVariant &value) = 0;
    virtual bool CanModify() { return true; }
    virtual void Insert() {}
    virtual void Delete() {}

    // ---- in-cell editing
    enum class EditKind { Text, Integer, Float };
    virtual EditKind FieldEditKind(int) { return EditKind::Text; }
    virtual bool FieldIsDate(int) { return false; }
    // The user may type into the field's cells.
    virtual bool CanEditField(int) { return CanModify(); }
    // Longest text the field takes; 0 for no limit.
    virtual int FieldMaxLength(int) { return 0; }
    // What an editor starts from (a dataset: the field's edit text).
    virtual QString EditText(int row, int field) { return Text(row, field); }
    // The user begins to change the row: it becomes current and a dataset
    // goes into edit. False when refused.
    virtual bool BeginEdit(int row) { SetCurrentRow(row); return CurrentRow() == row && CanModify(); }
    // Writes an editor's text as the field converts text; raises when refused.
    // A dataset stays in edit: the row is posted when it is left.
    virtual void SetEditText(int row, int field, const QString &text) { SetValue(row, field, text); }
    // The row can still take what is being typed into it.
    virtual bool InEdit(int row) { return row >= 0 && row < RowCount(); }
    // A changed row not yet posted, and forgetting its changes.
    virtual bool EditModified() { return false; }
    virtual void CancelEdit() {}
    // Reads the rows ahead while that is possible: a dataset in edit cannot
    // walk to the rows it does not hold yet.
    virtual void Prefetch(const QList<int> &) {}
    // Run before a dataset posts or leaves the row: an open cell editor
    // writes its text here (raising stops the post).
    std::function<void()> OnUpdateData;

signals:
    void Reset();
    void RowChanged(int row);
    void CurrentChanged(int row);
};

// Rows held in memory.
class TMemoryGridData : public TGridData {
    Q_OBJECT
public:
    explicit TMemoryGridData(QStringList fields = {}, QObject *parent = nullptr);
    void SetFields(const QStringList &fields);
    void AppendRow(const QVariantList &values);
    void Clear();
    int RowCount() override { return int(m_rows.size()); }
    int FieldCount() override { return int(m_fields.size()); }
    QString FieldName(int f) override { return m_fields.value(f); }
    QVariant Value(int row, int f) override;
    QString Text(int row, int f) override { return Value(row, f).toString(); }
    int CurrentRow() override { return m_current; }
    void SetCurrentRow(int row) override;
    void SetValue(int row, int field, const QVariant &value) override;
    void Insert() override;
    void Delete() override;
private:
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    int m_current = -1;
};

// A dataset seen through a data source.
class TDataSetGridData : public TGridData {
    Q_OBJECT
public:
    explicit TDataSetGridData(db::TDataSource *source, QObject *parent = nullptr);
    ~TDataSetGridData() override;
    db::TDataSource *DataSource() const;
    int RowCount() override;
    bool CanFetchMore() override;
    void FetchMore() override;
    void FetchShown(int rows) override;
    void FetchAll() override;
    Totals FieldTotals(int field, bool extremes = false, const QList<int> &along = {}) override;
    bool TotalsAtHand(int field, bool extremes) override;
    int FieldCount() override;
    QString FieldName(int f) override;
    int FieldIndex(const QString &name) override;
    QString FieldLabel(int f) override;
    QVariant Value(int row, int f) override;
    QString Text(int row, int f) override;
    int CurrentRow() override;
    void SetCurrentRow(int row) override;
    void SetValue(int row, int field, const QVariant &value) override;
    bool CanModify() override;
    void Insert() override;
    void Delete() override;
    EditKind FieldEditKind(int field) override;
    bool FieldIsDate(int field) override;
    bool CanEditField(int field) override;
    int FieldMaxLength(int field) override;
    QString EditText(int row, int field) override;
    bool BeginEdit(int row) override;
    void SetEditText(int row, int field, const QString &text) override;
    bool InEdit(int row) override;
    bool EditModified() override;
    void CancelEdit() override;
    void Prefetch(const QList<int> &rows) override;
    // Rows read from the dataset so far (one block at a time).
    int CachedRows() const { return int(m_cache.size()); }

private:
    struct Row {
        std::vector<QVariant> values;
        std::vector<QString> texts;
        std::vector<bool> hasText;
    };
    class Link;
    const Row *Fetch(int row);
    // The texts of field `f` on the cached rows of the block of `row`.
    void FetchText(int row, int f);
    // Runs `each(r)` on the dataset standing on each row r of
    // [first, last), its scroll events and controls held back, and puts it
    // back where it was.
    void Walk(db::TDataSet *ds, int first, int last, const std::function<void(int)> &each);
    void Invalidate();
    bool Live(int row);
    Link *m_link;
    std::unordered_map<int, Row> m_cache;
    bool m_fetching = false;
};

} // namespace ui
