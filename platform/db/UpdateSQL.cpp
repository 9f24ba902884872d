#include "platform/db/UpdateSQL.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"

namespace db {

TStrings &TUpdateSQL::SQL(TUpdateKind kind)
{
    return kind == ukInsert ? InsertSQL : kind == ukDelete ? DeleteSQL : ModifySQL;
}

void TUpdateSQL::Apply(TDataSet &dataSet, TUpdateKind kind)
{
    const QString text = SQL(kind).Text();
    // A cache-only dataset keeps its changes in memory.
    if (IsEmptyStatement(text))
        return;
    TDatabase *db = dataSet.DatabaseObject();
    if (!db)
        throw EDatabaseError(QStringLiteral("%1: No database to apply the updates to").arg(dataSet.Name));
    const auto translation = Translate(text);
    Binds binds;
    binds.get = [&dataSet](const QString &name) -> QVariant {
        if (name.startsWith(QLatin1String("OLD_")))
            if (TField *f = dataSet.FindField(name.mid(4)))
                return dataSet.FieldOldValue(f->Index());
        if (TField *f = dataSet.FindField(name))
            return dataSet.FieldValue(f->Index());
        return QVariant();
    };
    const int affected = ExecuteTranslation(db->Connection_(), *translation, binds);
    if (affected >= 0 && affected != 1)
        throw EDatabaseError(QStringLiteral("%1: Update failed: the statement affected %2 rows instead of 1")
                                 .arg(Name.isEmpty() ? dataSet.Name : Name)
                                 .arg(affected));
}

} // namespace db
