#pragma once
// The platform's date-time: a double of days since 1899-12-30, the fraction
// being the time of day. 0 means "no date".
#include <QDate>
#include <QDateTime>
#include <QString>

namespace rtl {

using TDateTime = double;
inline constexpr TDateTime NoDate = 0.0;
inline constexpr double MSecsPerDay = 86400000.0;

QDateTime ToQDateTime(TDateTime dt);
QDate ToQDate(TDateTime dt);
TDateTime FromQDate(const QDate &d);          // invalid -> 0
TDateTime FromQDateTime(const QDateTime &d);  // invalid -> 0

// Raises EConvertError on a date that does not exist.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result);
void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec = 0);

int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);

TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
// Whole days between two moments, never negative.
int DaysBetween(TDateTime a, TDateTime b);
TDateTime IncDay(TDateTime dt, int days = 1);
TDateTime IncMonth(TDateTime dt, int months = 1);
TDateTime IncYear(TDateTime dt, int years = 1);
TDateTime EndOfTheMonth(TDateTime dt);  // last day, 23:59:59.999
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Two-digit year to four digits with the settings' pivot; other years unchanged.
int ExpandYear(int year);

// Delphi format letters: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt c am/pm a/p ampm, "/" and ":" as the settings'
// separators, literals in single or double quotes.
QString FormatDateTime(const QString &format, TDateTime dt);
QString DateToStr(TDateTime dt);
QString TimeToStr(TDateTime dt);
QString DateTimeToStr(TDateTime dt);  // time omitted at midnight

// Short date format of the settings (day, month, year order); the year may
// have two or four digits, a missing year is this year.
TDateTime StrToDate(const QString &s);     // EConvertError "'%s' is not a valid date"
bool TryStrToDate(const QString &s, TDateTime &result);
TDateTime StrToDateDef(const QString &s, TDateTime def);
TDateTime StrToTime(const QString &s);     // "'%s' is not a valid time"
bool TryStrToTime(const QString &s, TDateTime &result);
TDateTime StrToDateTime(const QString &s); // "'%s' is not a valid date and time"
bool TryStrToDateTime(const QString &s, TDateTime &result);

} // namespace rtl
