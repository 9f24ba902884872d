#pragma once
// The server's own statements of the server tests, their values bound by
// position ($1, $2 ...), and the text of the failure an action raised.
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"

#include <functional>

namespace {

// The server's statements of these tests, their values bound by name.
struct Native {
    db::Connection &c;
    QList<QVariantList> Rows(const QString &sql, const QVariantList &values = {})
    {
        QStringList names;
        for (int i = 0; i < values.size(); ++i)
            names << QStringLiteral("P%1").arg(i + 1);
        auto st = c.Prepare(sql, names);
        st->Execute([&](const QString &name) { return values.value(name.mid(1).toInt() - 1); });
        std::vector<db::RawValue> raw(size_t(st->ColumnCount()));
        QList<QVariantList> rows;
        while (st->Next(raw.data())) {
            QVariantList row;
            for (const db::RawValue &v : raw)
                row << v.ToVariant();
            rows << row;
        }
        return rows;
    }
    QVariant Value(const QString &sql, const QVariantList &values = {}) { return Rows(sql, values).value(0).value(0); }
    void Run(const QString &sql, const QVariantList &values = {}) { Rows(sql, values); }
};

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const db::EDatabaseError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace
