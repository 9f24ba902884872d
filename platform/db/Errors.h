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

// Oracle's refusals of a value no DATE or NUMBER column holds, as both
// engines give them (the server's functions raise the same texts).
inline constexpr const char *kDateNotValidForMonth = "ORA-01839: date not valid for month specified";
inline constexpr const char *kYearOutOfRange = "ORA-01841: (full) year must be between -4713 and +9999, and not be 0";
inline constexpr const char *kMonthNotValid = "ORA-01843: not a valid month";
inline constexpr const char *kDayOutOfRange = "ORA-01847: day of month must be between 1 and last day of month";
inline constexpr const char *kHourOutOfRange = "ORA-01850: hour must be between 0 and 23";
inline constexpr const char *kMinutesOutOfRange = "ORA-01851: minutes must be between 0 and 59";
inline constexpr const char *kSecondsOutOfRange = "ORA-01852: seconds must be between 0 and 59";
inline constexpr const char *kDateFormatEnds = "ORA-01830: date format picture ends before converting entire input string";
inline constexpr const char *kLiteralNotFormat = "ORA-01861: literal does not match format string";
inline constexpr const char *kInvalidNumber = "ORA-01722: invalid number";
inline constexpr const char *kNumericOverflow = "ORA-01426: numeric overflow";
inline constexpr const char *kPrecisionExceeded = "ORA-01438: value larger than specified precision allowed for this column";

} // namespace db
