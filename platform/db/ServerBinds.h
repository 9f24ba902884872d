#pragma once
// Bind values as a server database takes them.
#include "platform/db/FieldType.h"

#include <QVariant>

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace db {

// A date travels to a server as a date: the server reads a value by the
// type of its place, and a place that leaves the type open (TO_CHAR(:DATA,
// ...), TRUNC(:DATA)) would read the days a date field holds as a number.
inline QVariant ServerBindValue(const QVariant &value, TFieldType type)
{
    if (value.typeId() != QMetaType::Double || (type != ftDate && type != ftDateTime))
        return value;
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), QTimeZone::utc());
    return QVariant(epoch.addMSecs(qint64(std::llround(value.toDouble() * 86400000.0))));
}

} // namespace db
