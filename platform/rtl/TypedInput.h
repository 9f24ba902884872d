#pragma once
// Text a clerk typed, read as the screens show it, never guessed at: a
// number with its thousands separators between groups of three digits
// ("1.234,56"), a date of day, month and year ("31/12/2026"). What is no
// such text raises EConvertError with a Portuguese message that quotes the
// text and says what is wrong with it. (The platform's own StrToFloat and
// StrToDate keep their texts for the code that relies on them.)
#include "platform/rtl/DateTime.h"

#include <QString>

namespace rtl {

// Nothing typed: blanks, the date and time separators and the mask's blank
// character only (an emptied masked edit).
bool TypedTextEmpty(const QString &text);

// Digits with an optional sign, the thousands separator only between
// groups of exactly three digits, the decimal separator at most once, and
// an exponent as FloatToStr writes large numbers ("1E15"). With decimals
// >= 0 the typed digits are rounded to that many places, halves away from
// zero, before they become a double ("7500,125" with 2 gives 7500.13).
double ParseTypedFloat(const QString &text, int decimals = -1);

// Amounts of money are kept to the cent: a number format of two decimal
// places ("#,##0.00", ",0.00"), a field's or an edit's own, is how the
// screens tell a money field or edit from the others.
constexpr int MoneyDecimals = 2;
// The largest amount a double holds to the cent. A double keeps 15
// significant decimal digits faithfully (DBL_DIG): any text of 15 digits
// read into one comes back as the same digits, one of more may come back as
// another number, and 1E23 typed as an amount is no amount anyone meant. Two
// of the 15 are the cents, so 13 are left for the units.
constexpr double LargestMoney = 9999999999999.99;
// Refuses a typed amount of money beyond LargestMoney, naming the field when
// there is one.
void CheckTypedMoney(const QString &text, double value, const QString &field = {});
// Digits with an optional sign and thousands separators; no decimals.
qint64 ParseTypedInteger(const QString &text);

// "dd/mm/yyyy" (a two-digit year follows the settings' pivot); with
// allowTime a time "hh:nn[:ss]" may follow after a blank. Incomplete and
// impossible dates are refused.
TDateTime ParseTypedDate(const QString &text, bool allowTime = false);

// Places after the decimal point of a FormatFloat mask's first section;
// -1 when the mask fixes none (empty or with an exponent).
int MaskDecimals(const QString &mask);

} // namespace rtl
