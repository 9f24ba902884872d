/*
 * Sorts a QVariant into one VarType and converts it to text, number, currency or date by that
 * kind. Text passes through VarToStr before it is parsed, and kinds that a numeric or date
 * conversion does not handle itself fall back on VarToFloat. VarToInt is VarToInt64 with a
 * narrower range. Null gives an empty string as text, while the numeric and date conversions raise
 * EConvertError for it through CannotConvert. No state is kept between calls.
 */
#include "platform/rtl/Variant.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>

namespace rtl {

bool VarIsNull(const Variant &v) { return !v.isValid() || v.isNull(); }

bool VarIsEmptyOrNull(const Variant &v)
{
    // Only a QString is tested for emptiness; a single blank already counts as content.
    return VarIsNull(v) || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

VarType VarTypeOf(const Variant &v)
{
    if (VarIsNull(v)) return varNull;
    // A registered type has no constant id to use as a case label, so Currency is compared before
    // the switch; there it would end as varUnknown.
    if (v.metaType() == QMetaType::fromType<Currency>()) return varCurrency;
    switch (v.typeId()) {
    case QMetaType::Bool: return varBoolean;
    case QMetaType::Short: return varSmallint;
    case QMetaType::Int: case QMetaType::Long: return varInteger;
    case QMetaType::LongLong: case QMetaType::ULongLong: return varInt64;
    case QMetaType::UChar: case QMetaType::Char: case QMetaType::SChar: return varByte;
    case QMetaType::UShort: return varWord;
    case QMetaType::UInt: case QMetaType::ULong: return varLongWord;
    case QMetaType::Float: return varSingle;
    case QMetaType::Double: return varDouble;
    case QMetaType::QDate: case QMetaType::QDateTime: return varDate;
    case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QChar: return varString;
    case QMetaType::QVariantList: case QMetaType::QStringList: return varArray;
    default: return varUnknown;
    }
}

namespace {

const char *TypeName(const Variant &v)
{
    switch (VarTypeOf(v)) {
    case varNull: return "Null";
    case varString: return "String";
    case varBoolean: return "Boolean";
    case varDate: return "Date";
    case varArray: return "Array";
    case varUnknown: return "Unknown";
    default: return "Number";
    }
}

[[noreturn]] void CannotConvert(const Variant &v, const char *target)
{
    throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(QLatin1String(TypeName(v)), QLatin1String(target)));
}

} // namespace

QString VarToStr(const Variant &v)
{
    switch (VarTypeOf(v)) {
    case varNull: return QString();
    case varCurrency: return CurrToStr(v.value<Currency>());
    case varSingle: case varDouble: return FloatToStr(v.toDouble());
    case varBoolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case varDate: return DateTimeToStr(VarToDateTime(v));
    case varString:
        if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
        return v.toString();
    default: return v.toString();
    }
}

QString VarToStrDef(const Variant &v, const QString &def) { return VarIsNull(v) ? def : VarToStr(v); }

double VarToFloat(const Variant &v)
{
    switch (VarTypeOf(v)) {
    case varNull: CannotConvert(v, "Double");
    case varCurrency: return v.value<Currency>().ToDouble();
    case varDate: return VarToDateTime(v);
    case varString: {
        double d;
        if (!TryStrToFloat(VarToStr(v), d)) CannotConvert(v, "Double");
        return d;
    }
    case varArray: case varUnknown: CannotConvert(v, "Double");
    default: return v.toDouble();
    }
}

qint64 VarToInt64(const Variant &v)
{
    switch (VarTypeOf(v)) {
    case varNull: case varArray: case varUnknown: CannotConvert(v, "Int64");
    case varString: {
        const QString s = VarToStr(v);
        qint64 i;
        // Whole numbers are tried first because a double has 53 bits of precision:
        // 9007199254740993 would come back as 9007199254740992.
        if (TryStrToInt64(s, i)) return i;
        double d;
        // The limit lies just under 2^63, about 9.22e18, from where the cast to qint64 is
        // undefined.
        if (!TryStrToFloat(s, d) || std::fabs(d) >= 9.2e18) CannotConvert(v, "Int64");
        return qint64(std::nearbyint(d));
    }
    case varInteger: case varInt64: case varSmallint: case varByte: case varWord: case varLongWord: case varBoolean:
        return v.toLongLong();
    default: {
        // Fractions round halves to even, as the platform's variant did.
        const double d = VarToFloat(v);
        if (std::fabs(d) >= 9.2e18) CannotConvert(v, "Int64");
        // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
        return qint64(std::nearbyint(d));
    }
    }
}

int VarToInt(const Variant &v)
{
    const qint64 i = VarToInt64(v);
    // Checked before the cast, so 2147483648 raises instead of wrapping to a negative number.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) CannotConvert(v, "Integer");
    return int(i);
}

Currency VarToCurr(const Variant &v)
{
    switch (VarTypeOf(v)) {
    case varCurrency: return v.value<Currency>();
    case varString: {
        Currency c;
        if (!Currency::TryFromString(VarToStr(v), c)) CannotConvert(v, "Currency");
        return c;
    }
    case varInteger: case varInt64: case varSmallint: case varByte: case varWord: case varLongWord:
        return Currency::FromRaw(v.toLongLong() * Currency::Scale);
    // Booleans, dates and floating numbers arrive here, and so does Null, whose message then names
    // Double as the target.
    default: return Currency(VarToFloat(v));
    }
}

double VarToDateTime(const Variant &v)
{
    // Both date types are settled here, by Qt's own type. VarToFloat sends dates to this function
    // and the default below sends numbers to VarToFloat, so a date that got past this switch would
    // loop between the two.
    switch (v.typeId()) {
    case QMetaType::QDate: return FromQDate(v.toDate());
    case QMetaType::QDateTime: return FromQDateTime(v.toDateTime());
    default: break;
    }
    switch (VarTypeOf(v)) {
    case varNull: CannotConvert(v, "Date");
    case varString: return StrToDateTime(VarToStr(v));
    default: return VarToFloat(v);
    }
}

Variant VarFromDateTime(double dt)
{
    // The type of the result depends on the value: 45000.0 gives a QDate, 45000.5 a QDateTime at
    // noon.
    if (TimeOf(dt) == 0.0) return Variant(ToQDate(dt));
    return Variant(ToQDateTime(dt));
}

} // namespace rtl
