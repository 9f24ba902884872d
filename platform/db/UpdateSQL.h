#pragma once
// The update object of a cached dataset: insert, modify and delete
// statements with :NAME (new values) and :OLD_NAME (values as read).
#include "platform/db/Strings.h"

#include <QVariant>
#include <functional>

namespace db {

class TDataSet;
enum TUpdateKind { ukModify, ukInsert, ukDelete };

class TUpdateSQL {
public:
    QString Name;
    TStrings InsertSQL;
    TStrings ModifySQL;
    TStrings DeleteSQL;
    TStrings &SQL(TUpdateKind kind);

    // Runs the statement of kind for the dataset's current record. A
    // statement without SQL (empty or comments only) does nothing; any other
    // must affect exactly one row.
    // A modify statement is refused, with nothing written, when another
    // session changed a column it writes since the record was read.
    void Apply(TDataSet &dataSet, TUpdateKind kind);

private:
    // The look at the row an update statement writes, before it runs: the
    // stored columns it writes back, or null when there is nothing to look
    // at. Refused when another session saved the row meanwhile.
    struct StoredRow;
    static std::unique_ptr<StoredRow> LookAtStoredRow(TDataSet &dataSet, const QString &text,
                                                      const std::function<QVariant(const QString &)> &value);
    static void CheckNotChangedByAnother(TDataSet &dataSet, StoredRow &stored);
};

} // namespace db
