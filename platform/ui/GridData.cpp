/*
 * Supplies grids with row and field data from two sources: rows kept in memory, and a dataset
 * reached through a data source. The dataset side reads its current record straight from the
 * fields and other rows from a cache, which is filled a block at a time by moving the dataset's
 * cursor and putting it back. A link object listens to the dataset, drops cached rows that have
 * gone stale and passes the news on as signals. Because filling the cache moves the cursor, one
 * flag shared by the walk and the link silences the notifications this causes. Rows count from 0
 * here, while the dataset's record numbers count from 1.
 */
#include "platform/ui/GridData.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

#include <algorithm>

namespace ui {

// Scans in field order ignoring case, so of two names that differ only in case the earlier one
// wins.
int TGridData::FieldIndex(const QString &name)
{
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Works for any source by adding up values one row at a time, so the two hints about extremes and
// further fields are ignored. A negative field adds a null for each row.
TGridData::Totals TGridData::FieldTotals(int field, bool, const QList<int> &)
{
    db::TDataSet::TTotals t;
    FetchAll();
    // Has to be read after FetchAll, which may raise the count.
    const int rows = RowCount();
    for (int r = 0; r < rows; ++r)
        t.Add(field >= 0 ? Value(r, field) : QVariant());
    return {t.rows, t.values, t.sum, t.min, t.max};
}

// ---- memory

TMemoryGridData::TMemoryGridData(QStringList fields, QObject *parent) : m_fields(std::move(fields))
{
    setParent(parent);
}

// Values are stored by field position, so rows laid out for the old fields are dropped with them.
void TMemoryGridData::SetFields(const QStringList &fields)
{
    m_fields = fields;
    m_rows.clear();
    m_current = -1;
    emit Reset();
}

void TMemoryGridData::AppendRow(const QVariantList &values)
{
    m_rows.push_back(values);
    // The first row added becomes current; later ones leave the current row where it is.
    if (m_current < 0) m_current = 0;
    emit Reset();
}

void TMemoryGridData::Clear()
{
    m_rows.clear();
    m_current = -1;
    emit Reset();
}

QVariant TMemoryGridData::Value(int row, int f)
{
    // A row may hold fewer values than there are fields; the list's value() then gives an empty
    // QVariant instead of failing.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].value(f) : QVariant();
}

void TMemoryGridData::SetCurrentRow(int row)
{
    // Setting the row that is already current emits nothing, so a view that answers CurrentChanged
    // by setting the same row does not loop.
    if (row < 0 || row >= int(m_rows.size()) || row == m_current) return;
    m_current = row;
    emit CurrentChanged(row);
}

void TMemoryGridData::SetValue(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    // Short rows are padded with nulls up to the field: a row of 1 value written at field 3 grows
    // to 4.
    QVariantList &r = m_rows[size_t(row)];
    while (r.size() <= field) r.append(QVariant());
    r[field] = value;
    emit RowChanged(row);
}

// The new row goes to the end, not beside the current one, and starts with no values; SetValue
// pads it as cells are written.
void TMemoryGridData::Insert()
{
    m_rows.push_back(QVariantList());
    m_current = int(m_rows.size()) - 1;
    emit Reset();
}

void TMemoryGridData::Delete()
{
    if (m_current < 0) return;
    m_rows.erase(m_rows.begin() + m_current);
    // The index stays put, so the row after the deleted one becomes current. Deleting the last of
    // 3 rows (index 2) moves it to 1, and deleting the only row gives -1.
    if (m_current >= int(m_rows.size())) m_current = int(m_rows.size()) - 1;
    emit Reset();
}

// ---- dataset

class TDataSetGridData::Link : public db::TDataLink {
public:
    explicit Link(TDataSetGridData *owner) : m_owner(owner) {}
    void ActiveChanged() override { Changed(); }
    void DataSetChanged() override { Changed(); }
    void DataSetScrolled() override
    {
        if (!m_owner->m_fetching) emit m_owner->CurrentChanged(m_owner->CurrentRow());
    }
    void RecordChanged(db::TField *) override
    {
        if (m_owner->m_fetching) return;
        const int row = m_owner->CurrentRow();
        // Only this record changed, so the rest of the cache stays usable.
        m_owner->m_cache.erase(row);
        emit m_owner->RowChanged(row);
    }
    // Other rows keep their cached values: while a record is edited they
    // cannot be walked to.
    void UpdateData() override
    {
        if (m_owner->OnUpdateData)
            m_owner->OnUpdateData();
    }
    int BufferCount() const override { return m_owner->RowsShown ? m_owner->RowsShown() : 0; }
    void StateChanged() override
    {
        if (m_owner->m_fetching) return;
        m_owner->m_cache.erase(m_owner->CurrentRow());
        emit m_owner->Reset();
    }
private:
    void Changed()
    {
        // During a walk this would clear the very cache the walk is filling.
        if (m_owner->m_fetching) return;
        m_owner->Invalidate();
    }
    TDataSetGridData *m_owner;
};

TDataSetGridData::TDataSetGridData(db::TDataSource *source, QObject *parent) : m_link(new Link(this))
{
    setParent(parent);
    m_link->SetDataSource(source);
}

TDataSetGridData::~TDataSetGridData() { delete m_link; }

db::TDataSource *TDataSetGridData::DataSource() const { return m_link->DataSource(); }

namespace {
// Gives null for a missing source, a missing dataset or a closed one, so callers need a single
// test before falling back to their empty answer.
db::TDataSet *Open(db::TDataSource *s)
{
    db::TDataSet *ds = s ? s->DataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

QVariant FieldValue(const db::TField &f)
{
    return f.IsNull() ? QVariant() : f.Value();
}

// Rows are read from the dataset in blocks of this many.
constexpr int kBlock = 64;
} // namespace

void TDataSetGridData::Invalidate()
{
    // Cleared before the signal, since a listener may read rows while handling it.
    m_cache.clear();
    emit Reset();
}

int TDataSetGridData::RowCount()
{
    db::TDataSet *ds = Open(DataSource());
    return ds ? ds->FetchedCount() : 0;
}

bool TDataSetGridData::CanFetchMore()
{
    db::TDataSet *ds = Open(DataSource());
    return ds && !ds->AllFetched();
}

// Reading rows moves no record and changes none: the grid is told nothing
// but the rows it asked for.
void TDataSetGridData::FetchMore()
{
    if (db::TDataSet *ds = Open(DataSource()))
        ds->FetchMore();
}

void TDataSetGridData::FetchShown(int rows)
{
    if (db::TDataSet *ds = Open(DataSource()))
        ds->FetchShown(rows);
}

void TDataSetGridData::FetchAll()
{
    if (db::TDataSet *ds = Open(DataSource()))
        ds->FetchAll();
}

// Unlike the base version this leaves the cursor and the cache alone and asks the dataset. A field
// out of range gives all zeros, the row count included.
TGridData::Totals TDataSetGridData::FieldTotals(int field, bool extremes, const QList<int> &along)
{
    db::TDataSet *ds = Open(DataSource());
    if (!ds || field < 0 || field >= ds->FieldCount())
        return {};
    const db::TDataSet::TTotals t = ds->Totals(field, extremes, std::vector<int>(along.begin(), along.end()));
    return {t.rows, t.values, t.sum, t.min, t.max};
}

bool TDataSetGridData::TotalsAtHand(int field, bool extremes)
{
    db::TDataSet *ds = Open(DataSource());
    // With no open dataset the answer is true, because FieldTotals then returns at once.
    return !ds || ds->TotalsAtHand(field, extremes);
}

int TDataSetGridData::FieldCount()
{
    db::TDataSet *ds = Open(DataSource());
    return ds ? ds->FieldCount() : 0;
}

// The dataset's own look-up by name: a cell's draw handler asks for a few
// fields by name, in every cell of the screen.
int TDataSetGridData::FieldIndex(const QString &name)
{
    db::TDataSet *ds = Open(DataSource());
    const db::TField *f = ds ? ds->FindField(name) : nullptr;
    return f ? f->Index() : -1;
}

QString TDataSetGridData::FieldName(int f)
{
    db::TDataSet *ds = Open(DataSource());
    return ds && f >= 0 && f < ds->FieldCount() ? ds->Fields(f).FieldName() : QString();
}

QString TDataSetGridData::FieldLabel(int f)
{
    db::TDataSet *ds = Open(DataSource());
    return ds && f >= 0 && f < ds->FieldCount() ? ds->Fields(f).DisplayName() : QString();
}

int TDataSetGridData::CurrentRow()
{
    db::TDataSet *ds = Open(DataSource());
    // Record number 5 is row 4; an empty dataset has no current row.
    return ds && !ds->IsEmpty() ? ds->RecNo() - 1 : -1;
}

// The current row is read from the fields themselves, so a record being
// edited shows what was typed.
bool TDataSetGridData::Live(int row) { return row == CurrentRow(); }

// Reads a block of rows around `row` by walking the dataset with its scroll
// events and its controls held back, then puts the cursor where it was.
// While a record is edited nothing is walked (that would post it).
const TDataSetGridData::Row *TDataSetGridData::Fetch(int row)
{
    // Cached rows are served in any dataset state; only a miss needs browse state. The returned
    // pointer lasts until the cache next drops that row, so it should not be kept across calls.
    auto it = m_cache.find(row);
    if (it != m_cache.end())
        return &it->second;
    db::TDataSet *ds = Open(DataSource());
    if (!ds || ds->State() != db::dsBrowse || row < 0 || row >= ds->FetchedCount())
        return nullptr;
    constexpr size_t kMaxCached = 4096;
    // The whole cache goes at once, and before the walk, so the block about to be read survives.
    // At exactly 4096 rows nothing is dropped, and a full block can take it to 4160.
    if (m_cache.size() > kMaxCached)
        m_cache.clear();
    // Blocks start at multiples of 64: row 150 gives first 128 and last 192, or last 170 when only
    // 170 rows are fetched.
    const int first = row - row % kBlock;
    const int last = std::min(ds->FetchedCount(), first + kBlock);
    // Formatting every field of a wide query costs more than reading it:
    // only the texts shown are made now.
    const int fields = ds->FieldCount();
    // Starts all true when the view names no fields, otherwise all false with the named ones
    // switched on below.
    std::vector<bool> shown(size_t(fields), !FieldsShown);
    if (FieldsShown)
        for (int f : FieldsShown())
            if (f >= 0 && f < fields)
                shown[size_t(f)] = true;
    Walk(ds, first, last, [&](int r) {
        Row data;
        data.values.reserve(size_t(fields));
        data.texts.resize(size_t(fields));
        data.hasText = shown;
        for (int f = 0; f < fields; ++f) {
            const db::TField &field = ds->Fields(f);
            data.values.push_back(FieldValue(field));
            if (shown[size_t(f)])
                data.texts[size_t(f)] = field.DisplayText();
        }
        // emplace leaves a row that is already cached untouched, along with texts added to it
        // later. Rereading a block after one row was dropped only fills the gap.
        m_cache.emplace(r, std::move(data));
    });
    it = m_cache.find(row);
    return it == m_cache.end() ? nullptr : &it->second;
}

// Fills the text for the whole block, so a field that comes into view later costs one walk per
// block and not one per cell.
void TDataSetGridData::FetchText(int row, int f)
{
    db::TDataSet *ds = Open(DataSource());
    if (!ds || ds->State() != db::dsBrowse)
        return;
    const int first = row - row % kBlock;
    const int last = std::min(ds->FetchedCount(), first + kBlock);
    // The reference stays on the same field during the walk; its text follows the record the
    // dataset stands on.
    const db::TField &field = ds->Fields(f);
    Walk(ds, first, last, [&](int r) {
        const auto it = m_cache.find(r);
        // Rows of the block that are not cached are passed over, not read in.
        if (it == m_cache.end() || size_t(f) >= it->second.texts.size())
            return;
        it->second.texts[size_t(f)] = field.DisplayText();
        it->second.hasText[size_t(f)] = true;
    });
}

void TDataSetGridData::Walk(db::TDataSet *ds, int first, int last, const std::function<void(int)> &each)
{
    const int back = ds->RecNo();
    const auto before = ds->BeforeScroll, after = ds->AfterScroll;
    ds->BeforeScroll = nullptr;
    ds->AfterScroll = nullptr;
    // Set before the controls are disabled and the cursor moves, so the link ignores whatever the
    // walk sets off.
    m_fetching = true;
    ds->DisableControls();
    auto restore = [&] {
        // The cursor goes back while the scroll handlers are still detached, so the return runs
        // none of them. The flag is cleared last, so notifications delivered by EnableControls are
        // ignored too.
        ds->SetRecNo(back);
        ds->BeforeScroll = before;
        ds->AfterScroll = after;
        ds->EnableControls();
        m_fetching = false;
    };
    try {
        ds->SetRecNo(first + 1);
        for (int r = first; r < last; ++r) {
            each(r);
            // No step after the last row, so the cursor does not leave the block: rows 128 to 191
            // take SetRecNo(129) and 63 calls of Next.
            if (r + 1 < last) ds->Next();
        }
    } catch (...) {
        // A failed read must still give the dataset back its position, handlers and controls
        // before the error goes on.
        restore();
        throw;
    }
    restore();
}

QVariant TDataSetGridData::Value(int row, int f)
{
    db::TDataSet *ds = Open(DataSource());
    if (!ds || f < 0 || f >= ds->FieldCount()) return {};
    // The current row bypasses the cache, which also keeps it readable during an edit, when Fetch
    // gives null for rows it does not hold.
    if (Live(row)) return FieldValue(ds->Fields(f));
    const Row *r = Fetch(row);
    return r ? r->values[size_t(f)] : QVariant();
}

QString TDataSetGridData::Text(int row, int f)
{
    db::TDataSet *ds = Open(DataSource());
    if (!ds || f < 0 || f >= ds->FieldCount()) return {};
    if (Live(row)) return ds->Fields(f).DisplayText();
    const Row *r = Fetch(row);
    auto known = [f](const Row *r) { return r && size_t(f) < r->hasText.size() && r->hasText[size_t(f)]; };
    // The row is cached but this text was not made yet. Outside browse state FetchText does
    // nothing, and the cell comes back as an empty string.
    if (r && !known(r)) {
        FetchText(row, f);
        r = Fetch(row);
    }
    return known(r) ? r->texts[size_t(f)] : QString();
}

void TDataSetGridData::SetCurrentRow(int row)
{
    db::TDataSet *ds = Open(DataSource());
    // Rows not fetched yet are ignored, and the row already current is not set again, which spares
    // its scroll events.
    if (ds && row >= 0 && row < ds->FetchedCount() && row != CurrentRow())
        ds->SetRecNo(row + 1);
}

void TDataSetGridData::SetValue(int row, int field, const QVariant &value)
{
    db::TDataSet *ds = Open(DataSource());
    if (!ds) return;
    SetCurrentRow(row);
    if (ds->State() == db::dsBrowse) ds->Edit();
    ds->Fields(field).SetValue(value);
    // If the row was already in edit, this posts its other pending changes as well.
    ds->Post();
}

bool TDataSetGridData::CanModify()
{
    db::TDataSet *ds = Open(DataSource());
    return ds && ds->CanModify();
}

void TDataSetGridData::Insert()
{
    if (db::TDataSet *ds = Open(DataSource())) ds->Insert();
}

void TDataSetGridData::Delete()
{
    if (db::TDataSet *ds = Open(DataSource()); ds && !ds->IsEmpty()) ds->Delete();
}

// ---- editing

namespace {
bool Editing(const db::TDataSet *ds) { return ds && (ds->State() == db::dsEdit || ds->State() == db::dsInsert); }
db::TField *FieldAt(db::TDataSet *ds, int f) { return ds && f >= 0 && f < ds->FieldCount() ? &ds->Fields(f) : nullptr; }
} // namespace

TGridData::EditKind TDataSetGridData::FieldEditKind(int field)
{
    const db::TField *f = FieldAt(Open(DataSource()), field);
    if (!f) return EditKind::Text;
    if (f->DataType() == db::ftInteger) return EditKind::Integer;
    if (f->DataType() == db::ftFloat) return EditKind::Float;
    return EditKind::Text;
}

bool TDataSetGridData::FieldIsDate(int field)
{
    const db::TField *f = FieldAt(Open(DataSource()), field);
    return f && (f->DataType() == db::ftDate || f->DataType() == db::ftDateTime);
}

bool TDataSetGridData::CanEditField(int field)
{
    db::TDataSet *ds = Open(DataSource());
    const db::TField *f = FieldAt(ds, field);
    db::TDataSource *source = DataSource();
    // A field was found, so the source it came through cannot be null here. With AutoEdit off,
    // typing is allowed only once the dataset is already in edit or insert.
    return f && ds->CanModify() && !f->ReadOnly() && f->FieldKind() == db::fkData && !f->IsBlob() &&
           source->Enabled && (source->AutoEdit || Editing(ds));
}

int TDataSetGridData::FieldMaxLength(int field)
{
    const db::TField *f = FieldAt(Open(DataSource()), field);
    // Fields other than strings report 0, no limit, and a negative size is raised to 0.
    return f && f->DataType() == db::ftString ? std::max(0, f->Size()) : 0;
}

QString TDataSetGridData::EditText(int row, int field)
{
    db::TField *f = FieldAt(Open(DataSource()), field);
    // Only the current record can supply a field's edit text; other rows fall back to their
    // display text.
    return f && Live(row) ? f->EditText() : Text(row, field);
}

bool TDataSetGridData::BeginEdit(int row)
{
    db::TDataSet *ds = Open(DataSource());
    if (!ds) return false;
    SetCurrentRow(row);
    // SetCurrentRow silently ignores a row it cannot reach, so the move is checked before editing;
    // otherwise the wrong record would go into edit.
    if (CurrentRow() != row) return false;
    if (ds->State() == db::dsBrowse) DataSource()->Edit();
    // The answer comes from the resulting state, so an edit that did not start gives false.
    return Editing(ds);
}

void TDataSetGridData::SetEditText(int row, int field, const QString &text)
{
    db::TDataSet *ds = Open(DataSource());
    db::TField *f = FieldAt(ds, field);
    if (!f) return;
    SetCurrentRow(row);
    if (ds->State() == db::dsBrowse) ds->Edit();
    // No Post follows, unlike SetValue, so further cells of the row can be typed into before it is
    // stored.
    f->SetText(text);
}

bool TDataSetGridData::InEdit(int row) { return Editing(Open(DataSource())) && row == CurrentRow(); }

bool TDataSetGridData::EditModified()
{
    db::TDataSet *ds = Open(DataSource());
    return Editing(ds) && ds->Modified();
}

void TDataSetGridData::Prefetch(const QList<int> &rows)
{
    db::TDataSet *ds = Open(DataSource());
    if (!ds || ds->State() != db::dsBrowse) return;
    // The first miss in a block reads its neighbours too: from an empty cache, rows 10, 20 and 70
    // cost two walks.
    for (int row : rows)
        Fetch(row);
}

void TDataSetGridData::CancelEdit()
{
    if (db::TDataSet *ds = Open(DataSource())) ds->Cancel();
}

} // namespace ui
