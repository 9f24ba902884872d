#pragma once
// Number text the platform's way: masks, conversions with their exact error
// texts, the Format mini-language and edit masks. All rounding for display
// is done on the 15-significant-digit decimal form, never on the binary value.
#include "platform/rtl/Currency.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>

namespace rtl {

// Mask characters: 0 digit, # optional digit, . decimal point, , thousands
// separators on, E+ E- e+ e- exponent, 'x' "x" literals, ; sections for
// positive;negative;zero. Halves round away from zero.
QString FormatFloat(const QString &mask, double value);
QString FormatCurr(const QString &mask, Currency value);

// 15 significant digits, exponent form from 1e15 and below 1e-4 ("1E-5"), decimal comma.
QString FloatToStr(double value);
QString CurrToStr(Currency value);

// Decimal comma of the settings (also accepts an exponent). EConvertError
// "'%s' is not a valid floating point value".
double StrToFloat(const QString &s);
bool TryStrToFloat(const QString &s, double &result);
double StrToFloatDef(const QString &s, double def);

// Leading blanks, optional sign, decimal digits or $hex / 0x hex; nothing after.
// EConvertError "'%s' is not a valid integer value".
int StrToInt(const QString &s);
bool TryStrToInt(const QString &s, int &result);
int StrToIntDef(const QString &s, int def);
qint64 StrToInt64(const QString &s);
bool TryStrToInt64(const QString &s, qint64 &result);
qint64 StrToInt64Def(const QString &s, qint64 def);

QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);

// %[index:][-][width][.precision]type with d u x s f e g n m p and %%;
// %s takes any argument as VarToStr writes it.
// f/n/m default to 2 decimals; n and m use thousands separators, m adds the
// currency symbol. EConvertError "Format '%s' invalid or incompatible with argument".
QString Format(const QString &format, const QVariantList &args);

namespace detail {
inline QVariant FormatArg(const QVariant &v) { return v; }
inline QVariant FormatArg(const QString &v) { return v; }
inline QVariant FormatArg(const char *v) { return QString::fromUtf8(v); }
inline QVariant FormatArg(QChar v) { return QString(v); }
inline QVariant FormatArg(bool v) { return v; }
inline QVariant FormatArg(int v) { return v; }
inline QVariant FormatArg(unsigned v) { return qint64(v); }
inline QVariant FormatArg(long v) { return qint64(v); }
inline QVariant FormatArg(long long v) { return qint64(v); }
inline QVariant FormatArg(unsigned long v) { return quint64(v); }
inline QVariant FormatArg(unsigned long long v) { return quint64(v); }
inline QVariant FormatArg(double v) { return v; }
inline QVariant FormatArg(long double v) { return double(v); }
inline QVariant FormatArg(Currency v) { return QVariant::fromValue(v); }
inline QVariant FormatArg(const QByteArray &v) { return v; }
inline QVariant FormatArg(const QDate &v) { return v; }
inline QVariant FormatArg(const QDateTime &v) { return v; }
} // namespace detail

template <class... Args>
QString Format(const QString &format, const Args &...args)
{
    return Format(format, QVariantList{detail::FormatArg(args)...});
}

// An exception of class E with a Format message: throw CreateFmt<EConvertError>("... %s", x).
template <class E, class... Args>
E CreateFmt(const QString &format, const Args &...args)
{
    return E(Format(format, args...));
}

// Edit masks: "mask;save;blank". "!" fills from the right (leading blanks),
// save "0" stores no literals, "\" escapes a literal; placeholders 0 9 # L l
// A a C c; the blank character stands for missing input. Value holds the
// characters to place (without literals when save is "0"); characters beyond
// the mask stay at the far end (the left one with "!").
QString FormatMaskText(const QString &editMask, const QString &value);

// Halves to even on the extended (80-bit) value: 0.125 -> 0.12.
long double RoundHalfEven(long double value, int decimals);
// Delphi RoundTo: digit -2 means two decimals, 2 means hundreds; halves to even
// on the double computed value.
double RoundTo(double value, int digit);
// Halves away from zero on the 15-significant-digit decimal form:
// 1.005 -> 1.01, 2.675 -> 2.68.
double RoundHalfAwayFromZero(double value, int decimals);
// Whole cents of an amount, halves away from zero on the decimal form.
std::int64_t ToCents(double amount);

} // namespace rtl
