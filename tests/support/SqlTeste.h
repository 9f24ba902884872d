#pragma once
// Statements run by tests through the module's own database path (the
// dialect, bound parameters), so a fixture checks what the screens wrote in
// the same SQL the screens speak.
#include "platform/db/Connection.h"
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

// The first column of a plain statement's rows as text, joined in the
// statement's order: a list both engines give alike, where SQLite alone
// would aggregate it.
inline QString Lista(db::Connection &c, const QString &sql, const QString &separador, const QVariantList &binds = {})
{
    QStringList textos;
    for (const QVariantList &linha : c.SelectRows(sql, binds))
        textos << linha.value(0).toString();
    return textos.join(separador);
}

} // namespace sqlteste
