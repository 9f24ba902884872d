#pragma once
#include "platform/rtl/Exceptions.h"

#include <QString>

namespace db {

// A database error; the message carries Oracle's text ("ORA-00001: ...")
// so that the host's error package can translate it.
class EDatabaseError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// The texts of the values no engine stores, the same on both: Oracle's
// for a text longer than its column (column as "SCHEMA"."TABLE"."COLUMN"),
// and the refusal of a NUL character, which one engine would store and the
// other cut the text at.
inline QString ValueTooLargeText(const QString &column, qint64 actual, qint64 maximum)
{
    return QStringLiteral("ORA-12899: value too large for column %1 (actual: %2, maximum: %3)").arg(column).arg(actual).arg(maximum);
}
// A lock another session held past the busy time-out, on either engine;
// what the engine said of it stays for the technical details.
inline QString BusyText(const QString &technical)
{
    return QStringLiteral("ORA-00054: O registro está em uso por outra sessão, que não o liberou a tempo; a operação não foi "
                          "gravada. Tente novamente.\n(%1)")
        .arg(technical);
}
inline QString NulCharacterText(const QString &where)
{
    return QStringLiteral("ORA-00911: invalid character: a NUL character in %1").arg(where);
}

} // namespace db
