#pragma once
// Statements run by tests through the module's own database path (the
// dialect, bound parameters), so a fixture checks what the screens wrote in
// the same SQL the screens speak.
#include "platform/db/Query.h"

#include <QVariant>
#include <QVariantMap>

namespace sqlteste {

inline void Liga(db::TQuery &q, const QString &sql, const QVariantMap &binds)
{
    q.SQL().SetText(sql);
    for (auto it = binds.begin(); it != binds.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
}

// The first column of the first row; Null when there is no row.
inline QVariant Valor(const QString &sql, const QVariantMap &binds = {})
{
    db::TQuery q(QStringLiteral("Data_Base"));
    Liga(q, sql, binds);
    q.Open();
    return q.IsEmpty() ? QVariant() : q.Fields(0).Value();
}

inline void Executa(const QString &sql, const QVariantMap &binds = {})
{
    db::TQuery q(QStringLiteral("Data_Base"));
    Liga(q, sql, binds);
    q.ExecSQL();
}

} // namespace sqlteste
