#pragma once
// TDataSet: rows held in memory, a current record, the edit states, the
// platform's events and cached updates. A dataset belongs to one thread:
// even its const reads fill caches (the current row's converted values, the
// names last asked for), and a value handed out by reference lasts until
// the next read of its column.
#include "platform/db/Connection.h"
#include "platform/db/Fields.h"
#include "platform/db/RowMemory.h"

#include <QHash>
#include <cstring>
#include <exception>
#include <optional>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {

class TDatabase;
class TDataSource;
class TUpdateSQL;

enum TDataSetState : int { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
// A byte: every row held keeps one.
enum TUpdateStatus : quint8 { usUnmodified, usModified, usInserted, usDeleted };

using TBookmark = qint64;  // -1: none
using TDataSetNotifyEvent = std::function<void(TDataSet &)>;

struct TLocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    QString Name;

    // --- activity
    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    // Reads the rows again and returns to the same record number.
    void Refresh();

    // --- fields
    int FieldCount() const { return int(m_fields.size()); }
    TField &Fields(int index) const;
    TField *FindField(const QString &name) const;
    TField &FieldByName(const QString &name) const;  // raises "Field 'X' not found"
    QVariant FieldValues(const QString &name) const { return FieldByName(name).Value(); }
    QStringList FieldNames() const;
    // Declared before opening: the type (and size) of a column whose type the
    // database cannot tell (expressions), or a date kept as REAL.
    void DeclareFieldType(const QString &name, TFieldType type, int size = 0);
    // Calculated and lookup fields, added while closed.
    TField &AddCalculatedField(const QString &name, TFieldType type, int size = 0);
    TField &AddLookupField(const QString &name, TFieldType type, TDataSet *lookupDataSet,
                           const QString &lookupKeyFields, const QString &lookupResultField, const QString &keyFields);

    // --- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_order.empty() && m_state != dsInsert; }
    // Reads every row first (see fetching below).
    int RecordCount() const;
    int RecNo() const { return m_cursor + 1; }  // 1-based; 0 when empty
    void SetRecNo(int recNo);
    TBookmark GetBookmark() const;
    void GotoBookmark(TBookmark bookmark);
    bool BookmarkValid(TBookmark bookmark) const;
    void FreeBookmark(TBookmark) {}
    // Keys separated by ';'. Stays put when nothing matches.
    bool Locate(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options = {});
    bool Locate(const QString &keyField, const QVariant &keyValue, TLocateOptions options = {})
    {
        return Locate(keyField, QVariantList{keyValue}, options);
    }
    QVariant Lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultField);

    // --- fetching
    // A dataset over a statement reads its rows as they are asked for, as
    // a server's cursor gives them: Open reads the first batch, moving past
    // the rows held reads the next, and whatever needs every row
    // (RecordCount, Last, Append, a Locate or Lookup that finds nothing among
    // the rows held, a write through the dataset) reads the rest first.
    static constexpr int kFetchBatch = 100;
    // What Open reads: the records its controls show at once, so that the
    // first screen waits for no more; a batch when no control shows a set
    // of rows.
    int FirstBatch() const;
    // The most rows a control bound to it shows at once; 0 with none.
    int RowsShown() const;
    // Rows held so far; reads none.
    int FetchedCount() const { return int(m_order.size()); }
    bool AllFetched() const { return !m_moreRows; }
    // Reads the next batch; false when no row was left.
    bool FetchMore();
    void FetchAll();
    // Reads only the rows missing for `rows` to be held, no batch beyond
    // them: what a view grown to show more rows uncovers. True when held.
    bool FetchShown(int rows) { return rows <= 0 || FetchUpTo(size_t(rows), 0); }

    // --- totals
    // A field's values over every row of the dataset as it stands: the rows
    // not read yet are totalled by the source (a statement's by the
    // database, over the same statement) without being read; the rows
    // changed, inserted or deleted through the dataset, and the record being
    // edited, count as they now are. A source that cannot total the field
    // (a calculated field, a column that holds no numbers) has every row
    // read first, and so has a change that may have taken away the least or
    // the greatest value when `extremes` asks for them. The fields `along`
    // are totalled by the source in the same pass, for the calls that follow.
    struct TTotals {
        qint64 rows = 0;    // every row
        qint64 values = 0;  // the rows whose value is not null
        double sum = 0, min = 0, max = 0;  // min and max: only with values
        void Add(const QVariant &value);
        // Takes a value out; false when the least or the greatest may
        // have gone with it.
        bool Remove(const QVariant &value);
    };
    TTotals Totals(int field, bool extremes = false, const std::vector<int> &along = {});
    // Whether Totals answers from what is here, without asking the source
    // or reading the rest.
    bool TotalsAtHand(int field, bool extremes) const;

    // --- editing
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    void UpdateRecord();  // bound controls write their pending text
    // Inside Post, while the bound controls write their pending text: a
    // control holding a value its exit refused refuses the post.
    bool Posting() const { return m_posting; }
    // Edits need somewhere to go: the cache or an update object.
    bool CanModify() const { return !ReadOnly && (m_cachedUpdates || UpdateObject); }
    bool Modified() const { return m_modified; }
    bool ReadOnly = false;
    // Replaces the current record's values as the stored state (nothing
    // executed, nothing cached): fields not named keep their values.
    void LoadStoredRecord(const QHash<QString, QVariant> &values);

    // --- cached updates
    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool cached);
    TUpdateSQL *UpdateObject = nullptr;
    bool UpdatesPending() const;
    TUpdateStatus UpdateStatus() const;
    // Writes every pending change through the update object, all or none.
    // Outside a transaction it commits by itself.
    void ApplyUpdates();
    void CommitUpdates();  // forgets the cache without writing
    void CancelUpdates();  // restores modified and deleted rows, drops inserted ones

    // --- controls
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // --- events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;

    // --- used by fields, update objects and data sources
    QVariant FieldValue(int index) const { return FieldValueRef(index); }
    QVariant FieldOldValue(int index) const;
    void SetFieldValue(int index, const QVariant &value);
    void AddDataSource(TDataSource *source);
    void RemoveDataSource(TDataSource *source);
    virtual TDatabase *DatabaseObject() const { return nullptr; }
    // Transaction outcome of the database the updates were applied on.
    void TransactionEnded(bool committed);

    // The database connection changed or closed.
    virtual void ConnectionLost() { Close(); }

protected:
    // Calls BeginRows, AppendRow or AppendRawRow per row, then AddColumn per
    // column.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // Appends up to `rows` more rows as InternalOpen does; false once the
    // source has none left. InternalOpen tells with MoreRowsFollow whether
    // rows remain after those it read.
    virtual bool FetchRows(int) { return false; }
    // The totals of data columns over the source's rows as they come from
    // it, read or not; none for a column the source cannot total.
    virtual std::vector<std::optional<TTotals>> SourceTotals(const std::vector<int> &fields)
    {
        return std::vector<std::optional<TTotals>>(fields.size());
    }
    void MoreRowsFollow(bool more) { m_moreRows = more; }
    void BeginRows(int dataColumns);
    QVariant *AppendRow();  // storage for the row's values (data columns first)
    // A row kept as fetched: its values become QVariants only when read.
    // Per value it keeps a kind byte and eight bytes: the number, or where
    // the text or blob lies (its length first).
    struct RawSlots {
        quint8 *kinds;
        quint64 *payloads;
    };
    RawSlots AppendRawRow()
    {
        const qint64 row = qint64(m_rows.size());
        const size_t chunk = size_t(row / kChunkRows);
        if (chunk >= m_rawChunks.size() || !m_rawChunks[chunk].kinds)
            NewRawChunk(chunk);
        if (m_rows.size() == m_rows.capacity())
            ReserveRows();
        m_rows.emplace_back();
        m_held.push_back(false);
        m_order.push_back(row);
        const size_t at = size_t(row % kChunkRows) * size_t(m_dataColumns);
        return {m_rawChunks[chunk].kinds + at, m_rawChunks[chunk].payloads + at};
    }
    void StoreRaw(RawSlots row, int index, const RawValue &value)
    {
        row.kinds[index] = value.kind;
        if (value.kind == RawValue::Text || value.kind == RawValue::Blob) {
            quint64 where = 0;
            if (value.size > 0) {
                char *bytes = static_cast<char *>(m_rawMemory.Take(sizeof(quint32) + value.size, 1));
                std::memcpy(bytes, &value.size, sizeof(quint32));
                std::memcpy(bytes + sizeof(quint32), value.bytes, value.size);
                where = quint64(reinterpret_cast<quintptr>(bytes));
            }
            row.payloads[index] = where;
        } else {
            std::memcpy(&row.payloads[index], &value.integer, sizeof(quint64));
        }
    }
    void AddColumn(const QString &name, TFieldType type, int size, const QString &origin = QString());
    // Follows the database's connection changes and transactions.
    void RegisterWith(TDatabase *db);
    // The declared type of a column, when DeclareFieldType named it.
    bool DeclaredType(const QString &name, TFieldType &type, int &size) const;

private:
    struct RowInfo {
        TUpdateStatus status = usUnmodified;
        bool applied = false;  // written in the open transaction, not yet committed
    };
    friend class TField;
    // What FieldValue returns, valid until the next read or write.
    const QVariant &FieldValueRef(int index) const;
    // The field's value while it is still as fetched, so that accessors can
    // read it without a QVariant; false once the value is held or edited.
    // Fields read it for every column of every row walked.
    bool FieldRawValue(int index, RawValue &out) const
    {
        // The states in which FieldValue reads the current row.
        if (m_state != dsBrowse || m_applyRow >= 0 || unsigned(index) >= unsigned(m_dataColumns))
            return false;
        if (m_rawCursor != m_cursor)
            FindRawRow();
        if (!m_rawKinds)
            return false;
        out = RawOf(m_rawKinds[index], m_rawPayloads[index]);
        return true;
    }
    // Where the current row's values lie while it is still as fetched (none
    // once held), found once per record rather than once per value read.
    void FindRawRow() const;
    // Rows moved in the visible order or a row became held.
    void ForgetRawRow() { m_rawCursor = kNoCursor; }
    void Notify(int event, TField *field = nullptr);
    void Fire(const TDataSetNotifyEvent &event);
    void CheckActive() const;
    void CheckBrowse(const char *operation);
    void Scrolled(int newCursor);
    // Reads rows until `rows` are held or none is left, `batch` at the
    // least at a time; true when held.
    bool FetchUpTo(size_t rows, size_t batch = kFetchBatch);
    void BeginInsert(bool append);
    void ComputeCalcFields(QVariant *values);
    // Rows live in fixed chunks: growing never moves a stored value. A row
    // is either raw (as fetched, converted when read) or held as QVariants,
    // which it becomes once written to; the chunks of held values exist only
    // where some row is held.
    static constexpr qint64 kChunkRows = 256;
    const QVariant *HeldRow(qint64 row) const
    {
        return m_chunks[size_t(row / kChunkRows)].get() + size_t(row % kChunkRows) * size_t(m_width);
    }
    static RawValue RawOf(quint8 kind, quint64 payload)
    {
        RawValue v;
        v.kind = RawValue::Kind(kind);
        v.size = 0;
        if (v.kind == RawValue::Text || v.kind == RawValue::Blob) {
            const char *where = reinterpret_cast<const char *>(quintptr(payload));
            v.bytes = where ? where + sizeof(quint32) : nullptr;
            if (where)
                std::memcpy(&v.size, where, sizeof(quint32));
        } else {
            std::memcpy(&v.integer, &payload, sizeof(quint64));
        }
        return v;
    }
    RawValue RawAt(qint64 row, int index) const
    {
        const RawChunk &chunk = m_rawChunks[size_t(row / kChunkRows)];
        const size_t at = size_t(row % kChunkRows) * size_t(m_dataColumns) + size_t(index);
        return RawOf(chunk.kinds[at], chunk.payloads[at]);
    }
    // The row's values as QVariants, converting a raw row first: for writing.
    QVariant *HeldValues(qint64 row);
    const QVariant &StoredValue(qint64 row, int index) const;
    // The value of a raw row, converted once however often it is read.
    const QVariant &ReadRaw(qint64 row, int index) const;
    void ClearRows();
    qint64 NewRow(bool held = true);
    void NewRawChunk(size_t chunk);
    // Grows the per-row lists four times at once: each growth is memory
    // touched afresh.
    void ReserveRows();
    qint64 CurrentRow() const { return m_cursor >= 0 && m_cursor < int(m_order.size()) ? m_order[size_t(m_cursor)] : -1; }
    void WriteRow(qint64 row, TUpdateStatus kind);
    void ApplyRow(qint64 row, TUpdateStatus kind);
    void ClearCache();

    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<std::unique_ptr<TField>> m_extraFields;  // calculated and lookup, kept across Close
    QHash<QString, int> m_fieldIndex;                    // upper-case name -> index
    // Names lately asked for as the caller wrote them: screens read the same
    // few fields on every record.
    struct NameSeen {
        QString name;
        int index = -1;
    };
    static constexpr unsigned kNamesSeen = 16;
    mutable NameSeen m_namesSeen[kNamesSeen];
    mutable unsigned m_nameExpected = 0;  // where the next name asked for usually is
    mutable unsigned m_nameFree = 0;      // the entry to note the next name in
    void ForgetNamesSeen();
    QHash<QString, std::pair<TFieldType, int>> m_declared;
    std::vector<std::unique_ptr<TField>> m_oldFields;     // reused on reopen to keep their settings
    int m_dataColumns = 0;
    int m_width = 0;
    QVariant *m_calcValues = nullptr;
    TDataSetState m_calcSavedState = dsInactive;
    int m_insertPos = 0;
    TDatabase *m_registeredDb = nullptr;
    friend class TDatabase;

    std::vector<std::unique_ptr<QVariant[]>> m_chunks;     // kChunkRows rows of m_width values each
    struct RawChunk {
        quint8 *kinds = nullptr;      // kChunkRows rows of m_dataColumns each
        quint64 *payloads = nullptr;  // the same
    };
    std::vector<RawChunk> m_rawChunks;
    RowArena m_rawMemory;                 // the raw chunks and their texts and blobs
    RowVector<bool> m_held;               // per row: its values are in m_chunks
    mutable std::vector<QVariant> m_read;    // per data column: the last value read
    mutable std::vector<qint64> m_readRow;   // and the row it was read from
    RowVector<RowInfo> m_rows;
    RowVector<qint64> m_order;  // visible rows
    // The current raw row as FindRawRow found it, for the cursor position
    // it was found at.
    static constexpr int kNoCursor = -2;
    mutable int m_rawCursor = kNoCursor;
    mutable const quint8 *m_rawKinds = nullptr;
    mutable const quint64 *m_rawPayloads = nullptr;
    std::unordered_map<qint64, std::vector<QVariant>> m_original;  // values as read, of changed rows
    std::unordered_map<int, TTotals> m_sourceTotals;               // per data column, as the source told them
    std::vector<std::pair<qint64, int>> m_deleted;                 // deleted rows and their positions
    std::vector<QVariant> m_buffer;  // the record being edited or inserted
    qint64 m_editRow = -1;
    int m_cursor = -1;
    bool m_moreRows = false;  // the source has rows not read yet
    std::exception_ptr m_fetchFailure;  // what ended the source's rows, met after the last of them
    bool m_eof = true, m_bof = true;
    bool m_modified = false;
    bool m_posting = false;
    TDataSetState m_state = dsInactive;
    bool m_cachedUpdates = false;
    int m_disableCount = 0;
    // During apply: the row whose values update statements bind.
    qint64 m_applyRow = -1;
    std::vector<TDataSource *> m_sources;
    friend class TUpdateSQL;
};

} // namespace db
