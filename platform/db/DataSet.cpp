/*
 * Holds fetched rows in memory and serves them through a cursor, with field lookup, searching,
 * totals, editing and cached updates. A row keeps its number in m_rows, m_held and the value
 * chunks until the rows are cleared, while m_order lists the visible row numbers and m_cursor is a
 * position in that list. Rows come in batches as readers need them, and a raw row becomes
 * QVariants of its own when it is edited or calculated on. m_state decides whether a field reaches
 * the calculation target, the edit buffer or the stored row. Post copies the buffer into its row
 * and either writes at once or leaves a status for ApplyUpdates, which TransactionEnded,
 * CommitUpdates or CancelUpdates later settles.
 */
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/DataSource.h"
#include "platform/db/UpdateSQL.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <limits>

namespace db {
namespace {

// Field names are short: compared a word at a time in place, cheaper than
// a call for every field a screen reads on every record.
bool sameChars(const QChar *a, const QChar *b, qsizetype count)
{
    // A name of 5 characters is 10 bytes: bytes 0 to 7 are compared first, then bytes 2 to 9.
    // Names under 4 characters do not fill a word and go to memcmp. Both texts must hold at least
    // count characters.
    const char *x = reinterpret_cast<const char *>(a), *y = reinterpret_cast<const char *>(b);
    const size_t bytes = size_t(count) * sizeof(QChar);
    // Through memcpy, since character data need not be aligned for a 64-bit read.
    const auto word = [](const char *p) {
        quint64 w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (bytes >= sizeof(quint64)) {
        // Whole words, the last one reaching back into the one before.
        for (size_t i = 0; i + sizeof(quint64) < bytes; i += sizeof(quint64))
            if (word(x + i) != word(y + i))
                return false;
        return word(x + bytes - sizeof(quint64)) == word(y + bytes - sizeof(quint64));
    }
    return std::memcmp(x, y, bytes) == 0;
}

// Screens read the same fields in the same order on every record: the name
// is mostly the one noted after the name found last.
template <class Seen, size_t count>
inline int seenIndex(const Seen (&seen)[count], unsigned &expected, const QString &name)
{
    // expected can equal count after a name was noted in the last entry, hence the modulo.
    const unsigned at = expected % count;
    const Seen &entry = seen[at];
    // Just the one expected entry is tried. A miss leaves expected as it was, so the full search
    // in FindField starts from the same place.
    if (entry.index < 0 || entry.name.size() != name.size() || !sameChars(entry.name.constData(), name.constData(), name.size()))
        return -1;
    // With names noted in entries 0 to 2, a hit on entry 2 finds entry 3 unused and expects entry
    // 0 next.
    const unsigned next = (at + 1) % count;
    expected = seen[next].index < 0 ? 0 : next;
    return entry.index;
}

// Out of line, so that finding a field needs no frame for the message.
[[noreturn]] __attribute__((noinline, cold)) void fieldNotFound(const QString &dataSet, const QString &name)
{
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(dataSet, name));
}

// Compares a stored value a with a search value b. Null matches null and nothing else. Two numbers
// are compared as doubles; a number against text is compared as numbers if both texts parse, so
// 1.5 matches "1,5". The options apply to what is left, which is compared as text.
bool sameKey(const QVariant &a, const QVariant &b, TLocateOptions options)
{
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    if (na || nb)
        return na && nb;
    const auto numeric = [](const QVariant &v) {
        const int t = v.typeId();
        return t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt
               || t == QMetaType::ULongLong || t == QMetaType::Float;
    };
    if (numeric(a) && numeric(b))
        return a.toDouble() == b.toDouble();
    if (numeric(a) || numeric(b)) {
        bool ok1 = false, ok2 = false;
        const double x = a.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok1);
        const double y = b.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok2);
        if (ok1 && ok2)
            return x == y;
    }
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString sa = a.toString(), sb = b.toString();
    // The order of arguments matters: the stored text must begin with the search text. Pairs
    // settled as numbers above do not get here, so even with partialKey a stored number 12 does
    // not match the key "1".
    return options.partialKey ? sa.startsWith(sb, cs) : sa.compare(sb, cs) == 0;
}

// "ID; NAME" gives "ID" and "NAME". Empty parts are dropped, so a trailing semicolon does not
// count as one more key field.
QStringList splitFields(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << n.trimmed();
    return out;
}

} // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // Loops over a copy, because a source that lets go of the dataset may take itself off
    // m_sources meanwhile.
    for (TDataSource *s : std::vector<TDataSource *>(m_sources))
        s->SetDataSet(nullptr);
    if (m_registeredDb)
        m_registeredDb->RemoveDataSet(this);
}

void TDataSet::Fire(const TDataSetNotifyEvent &event)
{
    if (event)
        event(*this);
}

// Events are dropped, not queued, while controls are disabled; EnableControls makes up for them
// with one general refresh. The loop runs over a copy so that a receiver may add or remove
// sources.
void TDataSet::Notify(int event, TField *field)
{
    if (m_disableCount > 0 || m_sources.empty())
        return;
    for (TDataSource *s : std::vector<TDataSource *>(m_sources))
        s->Notify(TDataSource::Event(event), field);
}

void TDataSet::AddDataSource(TDataSource *source)
{
    // A source is listed once, so adding it again does not double its notifications.
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource *source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

// The largest row count that a link of any attached source shows at once, or 0 when nothing is
// linked.
int TDataSet::RowsShown() const
{
    int shown = 0;
    for (const TDataSource *source : m_sources)
        for (const TDataLink *link : source->Links())
            shown = std::max(shown, link->BufferCount());
    return shown;
}

int TDataSet::FirstBatch() const
{
    const int shown = RowsShown();
    return shown > 0 ? shown : kFetchBatch;
}

// Calls nest: the controls are refreshed when the count returns to zero, and a surplus call at
// zero does nothing.
void TDataSet::EnableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0) {
        Notify(TDataSource::State_);
        Notify(TDataSource::Changed);
    }
}

void TDataSet::CheckActive() const
{
    if (m_state == dsInactive)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name));
}

// --- fields ------------------------------------------------------------------

TField &TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("%1: List index out of bounds (%2)").arg(Name).arg(index));
    return *m_fields[size_t(index)];
}

// Searches the small ring of names found lately, then the m_fieldIndex hash, and returns null for
// an unknown name. Although const, it updates the ring and the expected position, so even lookups
// change shared state.
TField *TDataSet::FindField(const QString &name) const
{
    const int seen = seenIndex(m_namesSeen, m_nameExpected, name);
    if (seen >= 0)
        return m_fields[size_t(seen)].get();
    // Names are noted in order from the first entry on, so an unused entry
    // ends the noted ones: the search goes on from the first, and after the
    // last name of a record the first name of the next is expected there.
    const qsizetype size = name.size();
    unsigned at = m_nameExpected % kNamesSeen;
    for (unsigned k = 0; k < kNamesSeen; ++k, at = (at + 1) % kNamesSeen) {
        const NameSeen &entry = m_namesSeen[at];
        if (entry.index < 0) {
            if (at == 0)
                break;
            // The loop's own step turns this into entry 0, passing over the unused tail in one go.
            at = kNamesSeen - 1;
            continue;
        }
        if (entry.name.size() == size && sameChars(entry.name.constData(), name.constData(), size)) {
            const unsigned next = (at + 1) % kNamesSeen;
            m_nameExpected = m_namesSeen[next].index < 0 ? 0 : next;
            return m_fields[size_t(entry.index)].get();
        }
    }
    // Callers mostly name fields as they are kept, in upper case.
    auto it = m_fieldIndex.constFind(name);
    if (it == m_fieldIndex.constEnd())
        it = m_fieldIndex.constFind(name.toUpper());
    if (it == m_fieldIndex.constEnd())
        return nullptr;
    // A copy of its own: a text over borrowed characters could change.
    NameSeen &noted = m_namesSeen[m_nameFree];
    // Noted in the caller's own spelling, so a lower-case name is found next time without toUpper
    // or the hash.
    noted.name = QString(name.constData(), size);
    noted.index = *it;
    m_nameExpected = m_nameFree + 1;
    // Once the ring is full, the oldest noted name is overwritten.
    m_nameFree = (m_nameFree + 1) % kNamesSeen;
    return m_fields[size_t(*it)].get();
}

// Noted entries hold positions in m_fields. They must go whenever fields are added or replaced, or
// a name could lead to the wrong field.
void TDataSet::ForgetNamesSeen()
{
    for (NameSeen &seen : m_namesSeen)
        seen.index = -1;
    m_nameFree = m_nameExpected = 0;
}

// Tries the expected entry in place before calling FindField. Unlike FindField, it throws for an
// unknown name, so the reference it returns is to an existing field.
TField &TDataSet::FieldByName(const QString &name) const
{
    const int seen = seenIndex(m_namesSeen, m_nameExpected, name);
    if (seen >= 0)
        return *m_fields[size_t(seen)];
    if (TField *f = FindField(name))
        return *f;
    fieldNotFound(Name, name);
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->FieldName();
    return names;
}

// Overrides the type that AddColumn is given for a column of this name, in any letter case.
// Columns already added keep theirs until the next Open.
void TDataSet::DeclareFieldType(const QString &name, TFieldType type, int size)
{
    m_declared.insert(name.toUpper(), {type, size});
}

bool TDataSet::DeclaredType(const QString &name, TFieldType &type, int &size) const
{
    const auto it = m_declared.constFind(name.toUpper());
    if (it == m_declared.constEnd())
        return false;
    type = it->first;
    // A declared size of 0 or less leaves the caller's size alone, so a type can be declared
    // without one.
    if (it->second > 0)
        size = it->second;
    return true;
}

// The field returned is a template kept in m_extraFields. Each Open makes a working copy of it, so
// a setting changed on the template later shows after the next Open, and only if Open copies it.
TField &TDataSet::AddCalculatedField(const QString &name, TFieldType type, int size)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an open dataset").arg(Name));
    auto f = MakeField(this, name, type, size);
    f->SetFieldKind(fkCalculated);
    m_extraFields.push_back(std::move(f));
    return *m_extraFields.back();
}

TField &TDataSet::AddLookupField(const QString &name, TFieldType type, TDataSet *lookupDataSet,
                                 const QString &lookupKeyFields, const QString &lookupResultField,
                                 const QString &keyFields)
{
    // Inherits the check for a closed dataset and the place among the extra fields; the change of
    // kind makes ComputeCalcFields fill it from LookupDataSet.
    TField &f = AddCalculatedField(name, type);
    f.SetFieldKind(fkLookup);
    f.LookupDataSet = lookupDataSet;
    f.LookupKeyFields = lookupKeyFields;
    f.LookupResultField = lookupResultField;
    f.KeyFields = keyFields;
    return f;
}

// Must run before the first row is added: m_width sets the size of every value chunk and the place
// of each row in it. Calculated columns follow the data columns, so with 4 data and 2 extra fields
// they have indexes 4 and 5.
void TDataSet::BeginRows(int dataColumns)
{
    m_dataColumns = dataColumns;
    m_width = dataColumns + int(m_extraFields.size());
    m_read.assign(size_t(dataColumns), QVariant());
    // -1 is no row's number, so the first read of each column converts its value.
    m_readRow.assign(size_t(dataColumns), -1);
}

// The new row's number is its index in m_rows. m_held must grow with it, since both are read by
// that number. The row is not visible until its number is put into m_order.
qint64 TDataSet::NewRow(bool held)
{
    const qint64 row = qint64(m_rows.size());
    m_rows.push_back(RowInfo{});
    m_held.push_back(held);
    if (held)
        HeldValues(row);  // its chunk, with nothing to convert
    return row;
}

// Returns the row's m_width changeable values, allocating its chunk on first use. Chunks do not
// move when more are added, so the pointer stays good until ClearRows.
QVariant *TDataSet::HeldValues(qint64 row)
{
    const size_t chunk = size_t(row / kChunkRows);
    if (chunk >= m_chunks.size())
        m_chunks.resize(chunk + 1);
    if (!m_chunks[chunk])
        m_chunks[chunk].reset(new QVariant[size_t(kChunkRows * qMax(m_width, 1))]);
    QVariant *values = m_chunks[chunk].get() + size_t(row % kChunkRows) * size_t(m_width);
    // A raw row is converted once. From then on the QVariants are the row's values, so raw
    // pointers noted for the current row must be forgotten or readers would miss later changes.
    if (!m_held[size_t(row)]) {
        for (int i = 0; i < m_dataColumns; ++i)
            RawAt(row, i).AssignTo(values[i]);
        m_held[size_t(row)] = true;
        ForgetRawRow();
    }
    return values;
}

// Notes where the current row's raw kinds and payloads begin, for the cursor position recorded in
// m_rawCursor. Both pointers are null when there is no row or when its values are held as
// QVariants.
void TDataSet::FindRawRow() const
{
    m_rawCursor = m_cursor;
    const qint64 row = CurrentRow();
    if (row < 0 || m_held[size_t(row)]) {
        m_rawKinds = nullptr;
        m_rawPayloads = nullptr;
        return;
    }
    const RawChunk &chunk = m_rawChunks[size_t(row / kChunkRows)];
    const size_t at = size_t(row % kChunkRows) * size_t(m_dataColumns);
    m_rawKinds = chunk.kinds + at;
    m_rawPayloads = chunk.payloads + at;
}

// Reads a row without turning it into a held one. For a raw row the reference may point into the
// one slot per column that ReadRaw reuses, so it must be used or copied before the same column of
// another row is read. Calculated columns of a raw row read as null.
const QVariant &TDataSet::StoredValue(qint64 row, int index) const
{
    static const QVariant none;
    if (m_held[size_t(row)])
        return HeldRow(row)[index];
    return index < m_dataColumns ? ReadRaw(row, index) : none;
}

const QVariant &TDataSet::ReadRaw(qint64 row, int index) const
{
    // Raw rows never change, so the row number alone tells the value apart.
    if (m_readRow[size_t(index)] != row) {
        RawAt(row, index).AssignTo(m_read[size_t(index)]);
        m_readRow[size_t(index)] = row;
    }
    return m_read[size_t(index)];
}

// Drops all rows and everything keyed by row number or derived from them: originals, deletions,
// source totals and a postponed fetch failure. The fields stay.
void TDataSet::ClearRows()
{
    m_fetchFailure = nullptr;
    m_chunks.clear();
    m_rawChunks.clear();
    m_rawMemory.Clear();
    m_held.clear();
    m_read.clear();
    m_readRow.clear();
    m_rows.clear();
    m_order.clear();
    ForgetRawRow();
    m_original.clear();
    m_deleted.clear();
    m_sourceTotals.clear();
}

// Adds a visible row at the end; the caller fills the m_width values behind the returned pointer.
QVariant *TDataSet::AppendRow()
{
    const qint64 row = NewRow();
    m_order.push_back(row);
    return HeldValues(row);
}

void TDataSet::ReserveRows()
{
    // Grows fourfold from 1024: 1024, 4096, 16384 and so on. The three lists get one capacity
    // because they take in rows together.
    const size_t capacity = std::max<size_t>(m_rows.capacity() * 4, 1024);
    m_rows.reserve(capacity);
    m_held.reserve(capacity);
    m_order.reserve(capacity);
}

// Gives a chunk room for kChunkRows rows of raw values, an eight-byte payload and a one-byte kind
// for each. The memory belongs to m_rawMemory and goes with it in ClearRows, so chunks are not
// freed singly.
void TDataSet::NewRawChunk(size_t chunk)
{
    if (chunk >= m_rawChunks.size())
        m_rawChunks.resize(chunk + 1);
    const size_t values = size_t(kChunkRows * qMax(m_dataColumns, 1));
    m_rawChunks[chunk].payloads = static_cast<quint64 *>(m_rawMemory.Take(values * sizeof(quint64), alignof(quint64)));
    m_rawChunks[chunk].kinds = static_cast<quint8 *>(m_rawMemory.Take(values, 1));
}

void TDataSet::AddColumn(const QString &columnName, TFieldType type, int size, const QString &origin)
{
    // A repeated column name gets a suffix, as the platform named it.
    QString name = columnName;
    // Two columns called SUM become SUM and SUM_1, a third SUM_2. The comparison ignores case, as
    // the index is kept in upper case.
    for (int n = 1; m_fieldIndex.contains(name.toUpper()); ++n)
        name = columnName + QLatin1Char('_') + QString::number(n);
    TFieldType declared = type;
    int declaredSize = size;
    // Looked up by the name with its suffix, so each of several equally named columns can be
    // declared separately.
    if (DeclaredType(name, declared, declaredSize)) {
        type = declared;
        size = declaredSize;
    }
    std::unique_ptr<TField> field;
    // A field of the same name and type from the previous opening is used again, so pointers to it
    // stay good across Close and Open. A change of type gives a new object.
    for (auto &old : m_oldFields) {
        if (old && old->FieldName() == name && old->DataType() == type) {
            field = std::move(old);
            field->m_size = size;
            break;
        }
    }
    if (!field)
        field = MakeField(this, name, type, size);
    field->m_index = int(m_fields.size());
    field->m_origin = origin;
    m_fieldIndex.insert(name.toUpper(), field->m_index);
    ForgetNamesSeen();
    m_fields.push_back(std::move(field));
}

// The order of the cases matters. A calculation reads the row being calculated, a write to the
// database reads the row being written even if another is current, and an edit reads its buffer.
// Null is returned for a closed dataset or no current row.
const QVariant &TDataSet::FieldValueRef(int index) const
{
    static const QVariant none;
    if (index < 0 || m_state == dsInactive)
        return none;
    if (m_state == dsCalcFields)
        return m_calcValues[index];
    if (m_applyRow >= 0)
        return StoredValue(m_applyRow, index);
    if ((m_state == dsEdit || m_state == dsInsert) && !m_buffer.empty())
        return m_buffer[size_t(index)];
    const qint64 row = CurrentRow();
    return row < 0 ? none : StoredValue(row, index);
}

// Gives the value as it was before pending changes. An inserted row has no old value and gives
// null; a row without a saved original gives its stored value, which during an edit is still the
// value from before the buffer.
QVariant TDataSet::FieldOldValue(int index) const
{
    if (index < 0 || m_state == dsInactive)
        return QVariant();
    qint64 row = m_applyRow >= 0 ? m_applyRow : (m_state == dsInsert ? -1 : (m_state == dsEdit ? m_editRow : CurrentRow()));
    if (row < 0 || m_rows[size_t(row)].status == usInserted)
        return QVariant();
    const auto it = m_original.find(row);
    if (it != m_original.end())
        return it->second[size_t(index)];
    return StoredValue(row, index);
}

void TDataSet::SetFieldValue(int index, const QVariant &value)
{
    // Inside a calculation the value goes straight to the row being calculated, without marking it
    // modified or notifying anyone.
    if (m_state == dsCalcFields) {
        m_calcValues[index] = value;
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name));
    // Writes to calculated and lookup fields are ignored here: ComputeCalcFields would overwrite
    // them anyway.
    if (m_fields[size_t(index)]->FieldKind() != fkData)
        return;
    m_buffer[size_t(index)] = value;
    m_modified = true;
    // Calculated fields may depend on the value just set, so they are brought up to date before
    // the controls are told.
    if (!m_extraFields.empty())
        ComputeCalcFields(m_buffer.data());
    Notify(TDataSource::Record, m_fields[size_t(index)].get());
}

// Fills the calculated part of values, which must hold m_width entries. For that time m_state is
// dsCalcFields and m_calcValues points at the row, so ordinary field access in OnCalcFields reads
// and writes this row. The former state is restored on failure too.
void TDataSet::ComputeCalcFields(QVariant *values)
{
    if (m_extraFields.empty())
        return;
    m_calcSavedState = m_state;
    m_calcValues = values;
    m_state = dsCalcFields;
    try {
        for (int i = m_dataColumns; i < m_width; ++i) {
            TField &f = *m_fields[size_t(i)];
            values[i] = QVariant();
            if (f.FieldKind() == fkLookup && f.LookupDataSet && f.LookupDataSet->Active()) {
                QVariantList keys;
                // The key values come from the row being calculated, through FieldValueRef. A
                // lookup whose dataset is closed stays null.
                for (const QString &k : splitFields(f.KeyFields))
                    keys << FieldByName(k).Value();
                values[i] = f.LookupDataSet->Lookup(f.LookupKeyFields, keys, f.LookupResultField);
            }
        }
        Fire(OnCalcFields);
    } catch (...) {
        m_state = m_calcSavedState;
        throw;
    }
    m_state = m_calcSavedState;
}

// --- activity ----------------------------------------------------------------

void TDataSet::Open()
{
    if (Active())
        return;
    Fire(BeforeOpen);
    // Data fields are set aside for AddColumn to use again. The working copies of extra fields are
    // dropped, since they are built anew from their templates below.
    for (auto &f : m_fields)
        if (f->FieldKind() == fkData)
            m_oldFields.push_back(std::move(f));
    m_fields.clear();
    m_fieldIndex.clear();
    ForgetNamesSeen();
    ClearRows();
    m_dataColumns = m_width = 0;
    m_moreRows = false;
    try {
        InternalOpen();
    } catch (...) {
        // A failed opening leaves the dataset inactive and without rows; the set-aside fields that
        // were not used again are destroyed.
        ClearRows();
        m_oldFields.clear();
        m_moreRows = false;
        throw;
    }
    m_oldFields.clear();
    // Extra fields are added after all data columns, which matches the layout BeginRows gives the
    // rows.
    for (auto &f : m_extraFields) {
        f->m_index = int(m_fields.size());
        m_fieldIndex.insert(f->FieldName().toUpper(), f->m_index);
        ForgetNamesSeen();
        m_fields.push_back(MakeField(this, f->FieldName(), f->DataType(), f->Size()));
        TField &copy = *m_fields.back();
        copy.m_index = f->m_index;
        copy.SetFieldKind(f->FieldKind());
        copy.LookupDataSet = f->LookupDataSet;
        copy.LookupKeyFields = f->LookupKeyFields;
        copy.LookupResultField = f->LookupResultField;
        copy.KeyFields = f->KeyFields;
        copy.SetDisplayFormat(f->DisplayFormat());
    }
    // The state must be set before the calculations: FieldValueRef returns null while the dataset
    // is inactive, and ComputeCalcFields goes back to the state it found.
    m_state = dsBrowse;
    m_cursor = m_order.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.empty();
    m_modified = false;
    // By position: a batch read meanwhile computes its own rows.
    if (!m_extraFields.empty())
        for (size_t pos = 0, held = m_order.size(); pos < held; ++pos)
            ComputeCalcFields(HeldValues(m_order[pos]));
    // Done at each opening because the database may have changed since the last one.
    RegisterWith(DatabaseObject());
    Notify(TDataSource::Active);
    Notify(TDataSource::State_);
    Fire(AfterOpen);
    if (!m_order.empty())
        Fire(AfterScroll);
}

// The dataset is registered with at most one database at a time. A null database leaves the
// present registration as it is.
void TDataSet::RegisterWith(TDatabase *db)
{
    if (!db || db == m_registeredDb)
        return;
    if (m_registeredDb)
        m_registeredDb->RemoveDataSet(this);
    db->AddDataSet(this);
    m_registeredDb = db;
}

void TDataSet::Close()
{
    if (!Active())
        return;
    Fire(BeforeClose);
    // Inactive first, so that a field read while the rows are being dropped gives null and does
    // not reach into them.
    m_state = dsInactive;
    m_buffer.clear();
    ClearRows();
    m_moreRows = false;
    m_cursor = -1;
    m_eof = m_bof = true;
    InternalClose();
    Notify(TDataSource::Active);
    Notify(TDataSource::State_);
    Fire(AfterClose);
}

// Settles a pending edit, reopens and returns to the same record number, not the same record: if
// rows were added or removed before it, another row becomes current. If fewer rows come back, the
// cursor stays on the first.
void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    const int recNo = RecNo();
    Close();
    Open();
    if (recNo > 1)
        SetRecNo(recNo);
}

// --- fetching ----------------------------------------------------------------

bool TDataSet::FetchUpTo(size_t rows, size_t batch)
{
    while (m_moreRows && m_order.size() < rows) {
        // A failure kept from an earlier batch is raised now that someone needs rows beyond those
        // it left. It is raised once; after that the dataset counts as fully read.
        if (m_fetchFailure) {
            m_moreRows = false;
            std::rethrow_exception(std::exchange(m_fetchFailure, nullptr));
        }
        const size_t before = m_order.size();
        // With 50 rows held, 51 wanted and a batch of 100, it asks for 100; FetchAll's huge
        // request is cut to what an int can hold.
        const size_t wanted = std::max<size_t>(rows - before, batch);
        // Cleared first: a source that fails reads nothing more.
        m_moreRows = false;
        try {
            m_moreRows = FetchRows(int(std::min<size_t>(wanted, size_t(std::numeric_limits<int>::max()))));
        } catch (...) {
            // The rows that came before the failure are the reader's: it
            // meets the failure where they end.
            if (m_order.size() == before)
                throw;
            m_fetchFailure = std::current_exception();
            // Left true though the source has failed, so that the next request comes back into
            // this loop and meets the failure.
            m_moreRows = true;
        }
        // Runs for a partly read batch as well, so rows that came before a failure have their
        // calculated fields.
        if (!m_extraFields.empty())
            for (size_t pos = before; pos < m_order.size(); ++pos)
                ComputeCalcFields(HeldValues(m_order[pos]));
    }
    return m_order.size() >= rows;
}

// Asks for one row more than is held; the batch size decides how many really come.
bool TDataSet::FetchMore()
{
    return m_moreRows && FetchUpTo(m_order.size() + 1);
}

// The request cannot be met, so the loop ends when the source runs out or a failure is raised.
void TDataSet::FetchAll()
{
    FetchUpTo(std::numeric_limits<size_t>::max());
}

// Reads all remaining rows to count them, which can be slow and can raise a fetch failure.
int TDataSet::RecordCount() const
{
    // Reading rows does not change what the dataset holds, only how much of
    // it is at hand.
    if (m_moreRows)
        const_cast<TDataSet *>(this)->FetchAll();
    return int(m_order.size());
}

// --- navigation --------------------------------------------------------------

void TDataSet::Scrolled(int newCursor)
{
    m_cursor = newCursor;
    Notify(TDataSource::Scrolled);
}

// Needs no fetching. Scrolled is sent even if the first row was already current.
void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll);
    m_bof = true;
    m_eof = m_order.empty();
    if (!m_order.empty())
        Scrolled(0);
    Fire(AfterScroll);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    // The last row is known only when everything has been read.
    FetchAll();
    Fire(BeforeScroll);
    m_eof = true;
    m_bof = m_order.empty();
    if (!m_order.empty())
        Scrolled(int(m_order.size()) - 1);
    Fire(AfterScroll);
}

// Moves by distance, stopping at either end, and returns the steps really taken. Reaching the last
// row does not set m_eof; trying to pass it does. With 5 rows and the cursor at 3, one Next gives
// 4 with m_eof false, a second stays at 4, sets m_eof and returns 0.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    if ((distance > 0 && m_eof) || (distance < 0 && m_bof) || distance == 0)
        return 0;
    // From position 3 a step of 1 needs 5 rows, hence the + 1. Fetching first keeps the end of the
    // rows read so far from being taken for the end of the data.
    if (distance > 0 && m_moreRows)
        FetchUpTo(size_t(m_cursor) + size_t(distance) + 1);
    const int count = int(m_order.size());
    int target = m_cursor + distance;
    m_eof = m_bof = false;
    if (target >= count) {
        target = count - 1;
        m_eof = true;
    }
    if (target < 0) {
        target = 0;
        m_bof = true;
    }
    const int moved = target - m_cursor;
    if (moved != 0)
        Scrolled(target);
    Fire(AfterScroll);
    return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Record numbers start at 1. A number below 1 or past the last row is ignored without an error.
void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    if (recNo >= 1 && FetchUpTo(size_t(recNo)))
        MoveBy(recNo - 1 - m_cursor);
}

// A bookmark is a row number, not a position, so it still finds its row after others are inserted
// or deleted. Closing the dataset ends its meaning.
TBookmark TDataSet::GetBookmark() const
{
    return CurrentRow();
}

// Searches the visible rows one by one, so a deleted row's bookmark is not valid.
bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    return bookmark >= 0 && std::find(m_order.begin(), m_order.end(), bookmark) != m_order.end();
}

void TDataSet::GotoBookmark(TBookmark bookmark)
{
    CheckActive();
    CheckBrowseMode();
    const auto it = std::find(m_order.begin(), m_order.end(), bookmark);
    if (it == m_order.end())
        throw EDatabaseError(QStringLiteral("%1: Record not found").arg(Name));
    Fire(BeforeScroll);
    m_eof = m_bof = false;
    Scrolled(int(it - m_order.begin()));
    Fire(AfterScroll);
}

// Makes the first matching row current, searching from the start and fetching as it goes. Without
// a match the cursor stays where it was, but every row has been read. A pending edit is posted or
// cancelled first, so stored values are compared.
bool TDataSet::Locate(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    std::vector<int> columns;
    for (const QString &name : splitFields(keyFields))
        columns.push_back(FieldByName(name).Index());
    if (columns.size() != size_t(keyValues.size()))
        throw EDatabaseError(QStringLiteral("%1: Locate needs one value per key field").arg(Name));
    // The fetch is tried only when the rows at hand are used up, so a match near the top reads
    // little.
    for (size_t pos = 0; pos < m_order.size() || FetchUpTo(pos + 1); ++pos) {
        bool match = true;
        for (size_t k = 0; k < columns.size() && match; ++k)
            match = sameKey(StoredValue(m_order[pos], columns[k]), keyValues[int(k)], options);
        if (!match)
            continue;
        Fire(BeforeScroll);
        m_eof = m_bof = false;
        Scrolled(int(pos));
        Fire(AfterScroll);
        return true;
    }
    return false;
}

// Finds a value by key without moving the cursor or firing events, which lets ComputeCalcFields
// use it for lookup fields. A closed dataset, no match or a differing number of keys and values
// gives null, where Locate throws for the last.
QVariant TDataSet::Lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultField)
{
    if (!Active())
        return QVariant();
    std::vector<int> columns;
    for (const QString &name : splitFields(keyFields))
        columns.push_back(FieldByName(name).Index());
    const int result = FieldByName(resultField).Index();
    for (size_t pos = 0; pos < m_order.size() || FetchUpTo(pos + 1); ++pos) {
        const qint64 row = m_order[pos];
        bool match = columns.size() == size_t(keyValues.size());
        for (size_t k = 0; k < columns.size() && match; ++k)
            match = sameKey(StoredValue(row, columns[k]), keyValues[int(k)], {});
        if (match)
            return StoredValue(row, result);
    }
    return QVariant();
}

// --- totals ------------------------------------------------------------------

namespace {

// A value as totals count it: false for null.
bool TotalOf(const QVariant &v, double &out)
{
    if (!v.isValid() || v.isNull())
        return false;
    out = v.toDouble();
    return true;
}

} // namespace

// rows counts nulls as well, values only what enters the sum. While values is 0, min and max hold
// nothing usable, so the first value sets both.
void TDataSet::TTotals::Add(const QVariant &v)
{
    ++rows;
    double d = 0;
    if (!TotalOf(v, d))
        return;
    min = values == 0 ? d : std::min(min, d);
    max = values == 0 ? d : std::max(max, d);
    sum += d;
    ++values;
}

// Takes a value out and tells whether min and max still hold. Of 2, 5 and 9, removing 5 keeps
// both; removing 9 returns false, since the next greatest is not known. Removing a null or the
// last value leaves nothing in doubt.
bool TDataSet::TTotals::Remove(const QVariant &v)
{
    --rows;
    double d = 0;
    if (!TotalOf(v, d))
        return true;
    sum -= d;
    --values;
    return values == 0 || (d > min && d < max);
}

// Tells whether Totals can answer without reading the remaining rows or asking the source. It also
// returns true where Totals needs no fetch: closed, fully read or an index out of range.
bool TDataSet::TotalsAtHand(int field, bool extremes) const
{
    if (!Active() || !m_moreRows || field < 0 || field >= FieldCount())
        return true;
    if (!m_sourceTotals.count(field))
        return false;
    // A changed row may have taken away the least or the greatest value,
    // which only a reading of every row finds again.
    if (!extremes)
        return true;
    // Any pending change counts as a possible loss of an extreme. This is stricter than Totals,
    // which checks the values themselves.
    if (!m_deleted.empty() || ((m_state == dsEdit || m_state == dsInsert) && !m_buffer.empty()))
        return false;
    return std::none_of(m_order.begin(), m_order.end(), [this](qint64 row) {
        const TUpdateStatus status = m_rows[size_t(row)].status;
        return status == usInserted || status == usModified;
    });
}

// Sums up one field over all rows, including changes not yet written. While rows are unread it
// starts from the source's totals and corrects them; if the source gives none, or wanted extremes
// became uncertain, it reads every row. The fields in along are asked for in the same request, so
// their later totals are at hand.
TDataSet::TTotals TDataSet::Totals(int field, bool extremes, const std::vector<int> &along)
{
    TTotals t;
    if (!Active() || field < 0 || field >= FieldCount())
        return t;
    const bool editing = (m_state == dsEdit || m_state == dsInsert) && !m_buffer.empty();
    // While rows remain unread nothing went to the database through the
    // dataset (a write reads the rest first): the source's totals are of
    // the rows as they came, and the changes held here are counted on them.
    if (m_moreRows && field < m_dataColumns) {
        auto known = m_sourceTotals.find(field);
        if (known == m_sourceTotals.end()) {
            std::vector<int> fields{field};
            for (int f : along)
                if (f != field && f >= 0 && f < m_dataColumns && !m_sourceTotals.count(f))
                    fields.push_back(f);
            // The answers match fields by position. An empty one is not kept, and that field falls
            // back to reading all rows.
            const std::vector<std::optional<TTotals>> source = SourceTotals(fields);
            for (size_t i = 0; i < fields.size() && i < source.size(); ++i)
                if (source[i])
                    m_sourceTotals.emplace(fields[i], *source[i]);
            known = m_sourceTotals.find(field);
        }
        if (known != m_sourceTotals.end()) {
            t = known->second;
            bool exact = true;
            auto replace = [&](const QVariant &before, const QVariant &now) {
                // An unchanged value is left alone: taking out and adding back the greatest value
                // would make max look uncertain.
                if (before == now)
                    return;
                // Remove stands before exact so that it runs even when exact is already false; the
                // sum needs it.
                exact = t.Remove(before) && exact;
                t.Add(now);
            };
            // What the source counted for the row: the saved original if there is one, else the
            // stored value.
            auto original = [&](qint64 row) -> const QVariant & {
                const auto it = m_original.find(row);
                return it != m_original.end() ? it->second[size_t(field)] : StoredValue(row, field);
            };
            for (qint64 row : m_order) {
                const TUpdateStatus status = m_rows[size_t(row)].status;
                if (status == usInserted)
                    t.Add(StoredValue(row, field));
                else if (status == usModified)
                    replace(original(row), StoredValue(row, field));
            }
            for (const auto &d : m_deleted)
                exact = t.Remove(original(d.first)) && exact;
            // The buffer is counted on top of the stored value. For an original of 10, a stored 12
            // and a buffer of 15, the loop above adds 2 and this step adds 3.
            if (editing && m_state == dsEdit)
                replace(StoredValue(m_editRow, field), m_buffer[size_t(field)]);
            else if (editing)
                t.Add(m_buffer[size_t(field)]);
            if (exact || !extremes)
                return t;
            t = TTotals{};
        }
    }
    FetchAll();
    // During an insert m_editRow is -1 and matches no row, so the new record is added separately
    // below.
    for (qint64 row : m_order)
        t.Add(editing && row == m_editRow ? m_buffer[size_t(field)] : StoredValue(row, field));
    if (editing && m_state == dsInsert)
        t.Add(m_buffer[size_t(field)]);
    return t;
}

// --- editing -----------------------------------------------------------------

void TDataSet::CheckBrowse(const char *operation)
{
    CheckActive();
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset (%2)").arg(Name, QLatin1String(operation)));
}

// Ends a pending edit or insert before the cursor moves or the rows are searched. The controls
// hand over their input first, since that may set m_modified. A changed record is posted, and an
// untouched one is cancelled, which drops a new record nobody filled in.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord()
{
    if (m_state == dsEdit || m_state == dsInsert)
        Notify(TDataSource::Update);
}

// Starts a new record in m_buffer. No row exists and the cursor does not move until Post, so
// Cancel has only the buffer to drop.
void TDataSet::BeginInsert(bool append)
{
    CheckBrowse("insert");
    CheckBrowseMode();
    // Otherwise the position taken below would be the end of the rows read so far, and later
    // batches would follow the new record.
    if (append)
        FetchAll();
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    m_buffer.assign(size_t(m_width), QVariant());
    m_editRow = -1;
    // An insert goes in before the current row: with the cursor at 2 the new row gets position 2
    // and the old one moves to 3.
    m_insertPos = append || m_order.empty() ? int(m_order.size()) : std::max(m_cursor, 0);
    // Set before OnNewRecord, as SetFieldValue refuses writes outside edit and insert mode.
    m_state = dsInsert;
    try {
        Fire(OnNewRecord);
        ComputeCalcFields(m_buffer.data());
    } catch (...) {
        m_state = dsBrowse;
        m_buffer.clear();
        throw;
    }
    // Defaults set in OnNewRecord do not count as changes, so CheckBrowseMode cancels a record
    // holding nothing else.
    m_modified = false;
    Notify(TDataSource::State_);
    Notify(TDataSource::Changed);
    try {
        Fire(AfterInsert);
        Fire(AfterScroll);
    } catch (const rtl::EAbort &) {
        Cancel();
        throw;
    }
}

void TDataSet::Insert() { BeginInsert(false); }
void TDataSet::Append() { BeginInsert(true); }

// Copies the current row into m_buffer and changes nothing stored until Post. While an edit or
// insert is under way it does nothing.
void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (m_order.empty())
        throw EDatabaseError(QStringLiteral("%1: Cannot edit an empty dataset").arg(Name));
    CheckBrowse("edit");
    Fire(BeforeEdit);
    const qint64 row = CurrentRow();
    // Turns a raw row into a held one, as Post needs changeable values to write back to.
    const QVariant *values = HeldValues(row);
    m_buffer.assign(values, values + m_width);
    m_editRow = row;
    m_state = dsEdit;
    m_modified = false;
    Notify(TDataSource::State_);
    Fire(AfterEdit);
}

void TDataSet::WriteRow(qint64 row, TUpdateStatus kind)
{
    // Non-cached: the change goes to the database now; the caller restores
    // the row when this throws.
    if (!m_cachedUpdates)
        ApplyRow(row, kind);
}

// Checks the buffer, copies it into a row and, without cached updates, writes it to the database.
// If anything fails up to the write, the stored row is put back and the dataset stays in edit or
// insert mode with its buffer, so the user can correct it and post again.
void TDataSet::Post()
{
    CheckActive();
    m_posting = true;
    try {
        UpdateRecord();
    } catch (...) {
        m_posting = false;
        throw;
    }
    m_posting = false;
    // Checked after the controls have reported, because what they run may have ended the edit
    // already.
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    // A write on the connection would make the rest read now anyway, in the
    // middle of keeping the row (see the statement's interruption).
    if (!m_cachedUpdates)
        FetchAll();
    Fire(BeforePost);
    for (int i = 0; i < m_dataColumns; ++i) {
        const TField &f = *m_fields[size_t(i)];
        const QVariant &v = m_buffer[size_t(i)];
        if (f.Required() && (!v.isValid() || v.isNull()))
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f.DisplayName()));
    }
    ComputeCalcFields(m_buffer.data());
    if (m_state == dsInsert) {
        const qint64 row = NewRow();
        QVariant *values = HeldValues(row);
        std::copy(m_buffer.begin(), m_buffer.end(), values);
        // Set before the write: FieldOldValue relies on it to give null for a new row.
        m_rows[size_t(row)].status = usInserted;
        try {
            WriteRow(row, usInserted);
        } catch (...) {
            m_rows[size_t(row)].status = usUnmodified;
            // The row number and its slots go to the next new row, so the values are emptied
            // before the row is taken back.
            std::fill(values, values + m_width, QVariant());
            m_rows.pop_back();
            m_held.pop_back();
            throw;
        }
        if (!m_cachedUpdates)
            m_rows[size_t(row)].status = usUnmodified;
        // Made visible only after the write has succeeded, so a failed insert needs no change to
        // m_order.
        m_order.insert(m_order.begin() + m_insertPos, row);
        // The same cursor position now stands for another row, so the noted raw pointers no longer
        // fit.
        ForgetRawRow();
        m_cursor = m_insertPos;
    } else {
        const qint64 row = m_editRow;
        RowInfo &info = m_rows[size_t(row)];
        QVariant *values = HeldValues(row);
        // Saved with the status and the original so that a failed write can put all three back.
        std::vector<QVariant> previous(values, values + m_width);
        const RowInfo previousInfo = info;
        const bool hadOriginal = m_original.count(row) > 0;
        const std::vector<QVariant> savedOriginal = hadOriginal ? m_original[row] : std::vector<QVariant>();
        if (info.applied) {
            // Already written in the open transaction: what was written is
            // now the row's stored state.
            m_original[row] = previous;
            // An inserted row that was already written must be updated next time, not inserted
            // again.
            info.status = usModified;
        } else if (!hadOriginal && info.status == usUnmodified) {
            m_original.emplace(row, previous);
        }
        std::copy(m_buffer.begin(), m_buffer.end(), values);
        // A new row not yet written stays an insert, however often it is edited.
        if (info.status != usInserted)
            info.status = usModified;
        info.applied = false;
        try {
            WriteRow(row, info.status == usInserted ? usInserted : usModified);
        } catch (...) {
            std::copy(previous.begin(), previous.end(), values);
            m_rows[size_t(row)] = previousInfo;
            // An original made by this call is removed. An older one was overwritten only if the
            // row had been applied, so only then is it put back.
            if (!hadOriginal)
                m_original.erase(row);
            else if (previousInfo.applied)
                m_original[row] = savedOriginal;
            throw;
        }
        // The database now holds these values, so there is no pending change and no original to
        // keep.
        if (!m_cachedUpdates) {
            m_rows[size_t(row)].status = usUnmodified;
            m_original.erase(row);
        }
    }
    m_state = dsBrowse;
    m_buffer.clear();
    m_editRow = -1;
    m_modified = false;
    m_eof = m_bof = false;
    Notify(TDataSource::State_);
    Notify(TDataSource::Changed);
    Fire(AfterPost);
}

// Drops the buffer and returns to the row that was current. Outside edit and insert mode it does
// nothing.
void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    Fire(BeforeCancel);
    m_state = dsBrowse;
    m_buffer.clear();
    m_editRow = -1;
    m_modified = false;
    if (m_cursor >= int(m_order.size()))
        m_cursor = int(m_order.size()) - 1;
    Notify(TDataSource::State_);
    Notify(TDataSource::Changed);
    Fire(AfterCancel);
}

// Removes the current row from view. In insert mode this just cancels the new record, and a
// pending edit is settled first. With cached updates the deletion is noted for ApplyUpdates,
// otherwise it is written now.
void TDataSet::Delete()
{
    CheckActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (m_order.empty())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name));
    CheckBrowse("delete");
    CheckBrowseMode();
    if (!m_cachedUpdates)
        FetchAll();
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    const qint64 row = CurrentRow();
    RowInfo &info = m_rows[size_t(row)];
    if (m_cachedUpdates) {
        if (info.status != usInserted || info.applied) {
            info.status = usDeleted;
            info.applied = false;
            // The position is kept with the row number so that CancelUpdates can put the row back
            // in its place.
            m_deleted.emplace_back(row, m_cursor);
        } else {
            info.status = usUnmodified;  // never written: simply gone
        }
    } else {
        // Comes before the row leaves m_order: if the write throws, the row stays visible.
        ApplyRow(row, usDeleted);
    }
    m_order.erase(m_order.begin() + m_cursor);
    ForgetRawRow();
    // After deleting the last row the new last one becomes current; with no rows left the cursor
    // is -1.
    if (m_cursor >= int(m_order.size()))
        m_cursor = int(m_order.size()) - 1;
    m_eof = m_order.empty() || m_cursor == int(m_order.size()) - 1 ? m_order.empty() : false;
    m_bof = m_order.empty();
    Notify(TDataSource::Changed);
    Fire(AfterDelete);
    Fire(AfterScroll);
}

// Takes over values as the stored state of the record, without writing anything to the database.
// The pending buffer goes into the row first, then values overrides the fields it names, and the
// row counts as unmodified.
void TDataSet::LoadStoredRecord(const QHash<QString, QVariant> &values)
{
    CheckActive();
    if (m_state == dsInsert) {
        const qint64 row = NewRow();
        std::copy(m_buffer.begin(), m_buffer.end(), HeldValues(row));
        m_order.insert(m_order.begin() + m_insertPos, row);
        ForgetRawRow();
        m_cursor = m_insertPos;
    } else if (m_state == dsEdit) {
        std::copy(m_buffer.begin(), m_buffer.end(), HeldValues(m_editRow));
    }
    const qint64 row = CurrentRow();
    if (row < 0)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name));
    QVariant *stored = HeldValues(row);
    // Names that match no field are skipped.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (TField *f = FindField(it.key()))
            stored[f->Index()] = it.value();
    m_rows[size_t(row)] = RowInfo{};
    m_original.erase(row);
    m_state = dsBrowse;
    m_buffer.clear();
    m_editRow = -1;
    m_modified = false;
    // The values were put in directly and not through SetFieldValue, so calculated fields are
    // brought up to date here.
    ComputeCalcFields(stored);
    Notify(TDataSource::State_);
    Notify(TDataSource::Changed);
}

// --- cached updates ------------------------------------------------------------

void TDataSet::SetCachedUpdates(bool cached)
{
    // Setting the present value again is allowed on an open dataset; a real change is not, since
    // pending changes depend on the mode.
    if (Active() && cached != m_cachedUpdates)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an open dataset").arg(Name));
    m_cachedUpdates = cached;
}

// Rows already applied count too until TransactionEnded or CommitUpdates clears their status.
bool TDataSet::UpdatesPending() const
{
    if (!m_deleted.empty())
        return true;
    for (qint64 row : m_order)
        if (m_rows[size_t(row)].status != usUnmodified)
            return true;
    return false;
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    const qint64 row = CurrentRow();
    return row < 0 ? usUnmodified : m_rows[size_t(row)].status;
}

// Has UpdateObject write one row. Meanwhile m_applyRow makes field reads return that row's new and
// old values, whichever row is current; it must be reset on failure too, or fields would go on
// showing that row.
void TDataSet::ApplyRow(qint64 row, TUpdateStatus kind)
{
    if (!UpdateObject)
        throw EDatabaseError(QStringLiteral("%1: No update object to write the change").arg(Name));
    m_applyRow = row;
    try {
        UpdateObject->Apply(*this, kind == usInserted ? ukInsert : kind == usDeleted ? ukDelete : ukModify);
    } catch (...) {
        m_applyRow = -1;
        throw;
    }
    m_applyRow = -1;
}

// Writes the pending changes, all or none: deletions first, then modified rows, then inserted
// ones. With deletions first, a new row can take the key of a deleted one. Rows written earlier in
// the still open transaction are left out.
void TDataSet::ApplyUpdates()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        Post();
    std::vector<std::pair<qint64, TUpdateStatus>> work;
    for (const auto &d : m_deleted)
        if (!m_rows[size_t(d.first)].applied)
            work.emplace_back(d.first, usDeleted);
    std::vector<qint64> changed;
    for (qint64 row : m_order)
        if (m_rows[size_t(row)].status != usUnmodified && !m_rows[size_t(row)].applied)
            changed.push_back(row);
    // Rows read before inserted ones, each in the order they came: rows
    // read after an insert have later numbers than it.
    std::sort(changed.begin(), changed.end(), [this](qint64 a, qint64 b) {
        const bool ia = m_rows[size_t(a)].status == usInserted, ib = m_rows[size_t(b)].status == usInserted;
        // A modified row 9, an inserted row 7 and a modified row 3 are written as 3, 9, 7.
        return ia != ib ? ib : a < b;
    });
    for (qint64 row : changed)
        work.emplace_back(row, m_rows[size_t(row)].status);
    if (work.empty())
        return;
    // The rows still unread are unchanged; read before the writes begin.
    FetchAll();
    TDatabase *db = DatabaseObject();
    if (!db)
        throw EDatabaseError(QStringLiteral("%1: No database to apply the updates to").arg(Name));
    Connection &c = db->Connection_();
    // All or nothing: inside the caller's transaction a savepoint, outside
    // it a transaction of its own that commits at once.
    const bool own = !c.InTransaction();
    c.ExecuteScript(own ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT APPLY_UPDATES"));
    try {
        {
            // The inner block ends commitFollows before the commit itself runs.
            std::optional<TDatabase::CommitFollows> commitFollows;
            if (own)
                commitFollows.emplace(*db);
            for (const auto &[row, kind] : work)
                ApplyRow(row, kind);
        }
        if (own)
            c.Commit();
        else
            c.ExecuteScript(QStringLiteral("RELEASE APPLY_UPDATES"));
    } catch (...) {
        if (own) {
            // The transaction may already have ended with the error, so the savepoint below is
            // touched only if one is still open. ROLLBACK TO keeps the savepoint, which is why
            // RELEASE follows.
            c.Rollback();
        } else if (c.InTransaction()) {
            c.ExecuteScript(QStringLiteral("ROLLBACK TO APPLY_UPDATES"));
            c.ExecuteScript(QStringLiteral("RELEASE APPLY_UPDATES"));
        }
        throw;
    }
    // Marked only after all have succeeded. The status and originals stay until the transaction
    // ends, since a rollback would make these changes pending again.
    for (const auto &w : work)
        m_rows[size_t(w.first)].applied = true;
    // Inside a caller's transaction this has to be called later, when that transaction ends.
    if (own)
        TransactionEnded(true);
}

// After a commit the applied changes become the stored state. After a rollback they merely lose
// their mark, so the next ApplyUpdates writes them again.
void TDataSet::TransactionEnded(bool committed)
{
    if (!Active())
        return;
    if (!committed) {
        for (RowInfo &info : m_rows)
            info.applied = false;
        return;
    }
    // Goes through m_rows and not m_order, because deleted rows are no longer in m_order. A row
    // changed again after it was applied has lost the mark and stays pending.
    for (qint64 row = 0; row < qint64(m_rows.size()); ++row) {
        RowInfo &info = m_rows[size_t(row)];
        if (!info.applied)
            continue;
        info = RowInfo{};
        m_original.erase(row);
    }
    // Needs the loop above to have run: a deletion that was committed is recognised by its status
    // having been reset.
    m_deleted.erase(std::remove_if(m_deleted.begin(), m_deleted.end(),
                                   [this](const auto &d) { return m_rows[size_t(d.first)].status == usUnmodified; }),
                    m_deleted.end());
}

// Forgets which rows were changed but leaves their values and the order alone, so the present
// contents become the stored state.
void TDataSet::ClearCache()
{
    for (RowInfo &info : m_rows)
        info = RowInfo{};
    m_original.clear();
    m_deleted.clear();
}

// Accepts the pending changes in memory and writes nothing; it belongs after an ApplyUpdates whose
// transaction was committed.
void TDataSet::CommitUpdates()
{
    CheckActive();
    ClearCache();
}

// Undoes pending changes in memory: saved originals go back into their rows, inserted rows leave
// the list and deleted ones return to it. ClearCache must come last, as the steps before it need
// the statuses, originals and deletions.
void TDataSet::CancelUpdates()
{
    CheckActive();
    Cancel();
    for (const auto &[row, values] : m_original)
        std::copy(values.begin(), values.end(), HeldValues(row));
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                 [this](qint64 row) { return m_rows[size_t(row)].status == usInserted; }),
                  m_order.end());
    // Latest deletion first, as each position was noted after the earlier ones had gone. From A B
    // C, deleting A and then B notes position 0 twice; putting back B and then A restores A B C.
    // The position is limited because inserted rows have just been taken out.
    for (auto it = m_deleted.rbegin(); it != m_deleted.rend(); ++it) {
        const int pos = std::min(it->second, int(m_order.size()));
        m_order.insert(m_order.begin() + pos, it->first);
    }
    ForgetRawRow();
    ClearCache();
    // The list may have become shorter or longer, so the cursor is brought back into range, or to
    // -1 when no row is left.
    m_cursor = m_order.empty() ? -1 : std::clamp(m_cursor, 0, int(m_order.size()) - 1);
    m_eof = m_order.empty();
    m_bof = m_order.empty();
    Notify(TDataSource::Changed);
}

} // namespace db
