#pragma once
// The platform's variant is QVariant; Null is an invalid or null QVariant,
// distinct from '' and 0.
#include "platform/rtl/Currency.h"
#include <QVariant>
#include <QString>

namespace rtl {

using Variant = QVariant;

inline Variant Null() { return Variant(); }
bool VarIsNull(const Variant &v);
// Null, or text that is empty.
bool VarIsEmptyOrNull(const Variant &v);

enum VarType {
    varEmpty,
    varNull,
    varSmallint,
    varInteger,
    varSingle,
    varDouble,
    varCurrency,
    varDate,
    varString,
    varBoolean,
    varInt64,
    varByte,
    varWord,
    varLongWord,
    varArray,
    varUnknown,
};

// varNull for an invalid or null variant; QDate/QDateTime -> varDate;
// rtl::Currency -> varCurrency; QString/QByteArray/QChar -> varString.
VarType VarTypeOf(const Variant &v);

// Null -> ""; numbers as FloatToStr/IntToStr (decimal comma); booleans
// "True"/"False"; a date at midnight "dd/mm/yyyy", else "dd/mm/yyyy hh:nn:ss".
QString VarToStr(const Variant &v);
QString VarToStrDef(const Variant &v, const QString &def);
// Null or non-numeric text raises EConvertError; text is read as StrToFloat/StrToInt.
double VarToFloat(const Variant &v);
int VarToInt(const Variant &v);
qint64 VarToInt64(const Variant &v);
// Currency kept exact; numbers round halves to even to four decimals; text as Currency::FromString.
Currency VarToCurr(const Variant &v);
// A date variant as TDateTime; a number is taken as days; text as StrToDateTime.
double VarToDateTime(const Variant &v);

// Builds a date variant (QDateTime, or QDate when there is no time part).
Variant VarFromDateTime(double dt);

} // namespace rtl
