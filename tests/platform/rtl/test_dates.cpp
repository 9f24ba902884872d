/*
 * Checks dates held as a floating-point day count, where 0 is 30/12/1899 and the fraction is the
 * time of day. Values go to Qt types and back, through calendar arithmetic, and out to text and in
 * again by way of shared format settings. The current time comes from a clock that scoped
 * overrides can replace, which also supplies the year for dates typed without one. Two tests
 * change the process-wide TZ variable and put it back afterwards, because the other tests share
 * it.
 */
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "QtPrinters.h"
#include <gtest/gtest.h>
#include <ctime>

using namespace rtl;

namespace {

// Gives the message of the conversion error, or an empty string when the text was accepted, so a
// wrongly accepted text fails the comparison. Taking the parser as a pointer lets one table mix
// dates, times and both together.
QString DateErrorOf(const QString &text, TDateTime (*parse)(const QString &))
{
    try {
        parse(text);
    } catch (const EConvertError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(DateTime, ConversionsWithQt)
{
    EXPECT_EQ(FromQDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(FromQDate(QDate(2024, 1, 1)), 45292.0);
    // An invalid date also becomes 0, so the result cannot be told from 30/12/1899.
    EXPECT_EQ(FromQDate(QDate()), 0.0);
    EXPECT_EQ(ToQDate(45292.75), QDate(2024, 1, 1));
    // 0.75 of a day is 18 hours.
    EXPECT_EQ(ToQDateTime(45292.75), QDateTime(QDate(2024, 1, 1), QTime(18, 0)));
    // Before the base the fraction still counts forward from the day's start.
    EXPECT_EQ(ToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // The sign belongs to the day alone: day -1 is 29/12/1899 and 0.25 is 06:00. The way back must
    // therefore give -1 - 0.25, not -1 + 0.25.
    EXPECT_EQ(FromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    // A value a hair below midnight is the next day, not 23:59:59.999.5.
    EXPECT_EQ(ToQDateTime(45292.0 - 1e-10), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    // The 45 milliseconds check that rounding in the double does not lose the smallest unit.
    const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    EXPECT_EQ(ToQDateTime(FromQDateTime(stamp)), stamp);
}

TEST(DateTime, SurvivesTheSkippedMidnightOfDaylightSaving)
{
    // São Paulo went from 2018-11-04 00:00 straight to 01:00.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // Makes the C library read the changed TZ.
    tzset();
    const TDateTime day = EncodeDate(2018, 11, 4);
    EXPECT_EQ(ToQDate(day), QDate(2018, 11, 4));
    // That midnight does not exist in local time, so a conversion that went through a local
    // instant could come back as 01:00.
    EXPECT_EQ(FromQDateTime(ToQDateTime(day)), day);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", day), "04/11/2018 00:00");
    // A null array means TZ was not set at all, which differs from being set to an empty value.
    if (savedTz.isNull()) qunsetenv("TZ");
    else qputenv("TZ", savedTz);
    tzset();
}

TEST(DateTime, EncodeDecodeAndArithmetic)
{
    EXPECT_EQ(EncodeDate(2024, 2, 29), FromQDate(QDate(2024, 2, 29)));
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    // Hour 24 is refused, not carried into the next day.
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
    int y, m, d, h, n, s, z;
    DecodeDate(EncodeDate(1997, 10, 7), y, m, d);
    EXPECT_EQ(QList<int>({y, m, d}), QList<int>({1997, 10, 7}));
    // One millisecond before midnight: the parts must not round up into the next day.
    DecodeTime(EncodeTime(23, 59, 58, 999), h, n, s, z);
    EXPECT_EQ(QList<int>({h, n, s, z}), QList<int>({23, 59, 58, 999}));

    const TDateTime t = EncodeDateTime(2024, 3, 1, 10, 30, 0);
    EXPECT_EQ(DateOf(t), EncodeDate(2024, 3, 1));
    // Taking the time out of a large day number loses low bits, hence the tolerance.
    EXPECT_NEAR(TimeOf(t), 10.5 / 24, 1e-12);
    // Counts whole elapsed days in either argument order. From 1 February 23:59 to 1 March 00:00
    // is 28 days and one minute, so 28, although the dates are 29 apart.
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDateTime(2024, 2, 1, 23, 59, 0)), 28);
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1)), 29);
    EXPECT_EQ(DaysBetween(EncodeDate(2000, 7, 3), EncodeDate(1997, 10, 7)), 1000);
    EXPECT_EQ(IncDay(EncodeDate(2024, 2, 28), 2), EncodeDate(2024, 3, 1));
    // The step defaults to one month, and a day the target month lacks becomes its last: 31
    // January gives 29 February.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 4)), 2);  // a Monday
    // Sunday is 1, so the week runs to Saturday as 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);
    EXPECT_EQ(DateOf(EndOfTheMonth(EncodeDate(2023, 2, 10))), EncodeDate(2023, 2, 28));
    // Two-digit years split at 70: 70 becomes 1970, while 69 and 0 become 2069 and 2000. A full
    // year passes unchanged.
    EXPECT_EQ(ExpandYear(70), 1970);
    EXPECT_EQ(ExpandYear(69), 2069);
    EXPECT_EQ(ExpandYear(0), 2000);
    EXPECT_EQ(ExpandYear(2024), 2024);
}

TEST(FormatDateTime, FormsOfTheModule)
{
    const TDateTime stamp = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    // After an hour, mm means minutes, otherwise the month: hhmmss gives 140709 but mm/dd/yyyy
    // gives 03/05/2024. Quoted text is copied as it stands, and c leaves out the time at midnight.
    const struct {
        const char *format;
        TDateTime value;
        const char *expected;
    } cases[] = {
        {"dd/mm/yyyy", 0, "30/12/1899"},
        {"ddmmyy", 0, "301299"},
        {"ddmmyyyy", 0, "30121899"},
        {"yymmdd", 0, "991230"},
        {"dd/mm/yyyy", stamp, "05/03/2024"},
        {"ddmmyy", stamp, "050324"},
        {"yyyymmdd", stamp, "20240305"},
        {"hhmmss", stamp, "140709"},
        {"mm/dd/yyyy h:nn:ss", stamp, "03/05/2024 14:07:09"},
        {"dd/mm/yy hh:nn:ss:zzz", stamp, "05/03/24 14:07:09:045"},
        {"d/m/yy h:n:s z", EncodeDateTime(2009, 1, 2, 3, 4, 5, 6), "2/1/09 3:4:5 6"},
        {"hh:mm", stamp, "14:07"},
        {"h:nn am/pm", stamp, "2:07 pm"},
        {"h:nn AM/PM", EncodeTime(0, 5, 0), "12:05 AM"},
        {"hh:nn a/p", EncodeTime(9, 0, 0), "09:00 a"},
        {"dddd, d 'de' mmmm 'de' yyyy", stamp, "terça-feira, 5 de março de 2024"},
        {"ddd dd/mmm", stamp, "ter 05/mar"},
        {"\"ano\" yyyy", stamp, "ano 2024"},
        {"DD/MM/YYYY HH:NN", stamp, "05/03/2024 14:07"},
        {"c", stamp, "05/03/2024 14:07:09"},
        {"c", EncodeDate(2024, 3, 5), "05/03/2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected)) << c.format;

    EXPECT_EQ(DateToStr(stamp), "05/03/2024");
    EXPECT_EQ(TimeToStr(stamp), "14:07:09");
    EXPECT_EQ(DateTimeToStr(stamp), "05/03/2024 14:07:09");
    // A time of exactly midnight is not written.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(DateTimeToStr(0), "30/12/1899");
}

TEST(FormatDateTime, UsesTheSettingsSeparators)
{
    // The slash and colon in a format stand for the configured separators, and parsing follows the
    // same settings. Other tests expect the usual ones, so the change must not outlast this
    // object.
    FormatSettingsOverride o;
    o->DateSeparator = QLatin1Char('-');
    o->TimeSeparator = QLatin1Char('.');
    const TDateTime stamp = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", stamp), "05-03-2024 14.07");
    EXPECT_EQ(StrToDate("05-03-2024"), EncodeDate(2024, 3, 5));
}

TEST(StrToDate, ValidTexts)
{
    // Fixes the year that "05/03" takes, so the row holds whenever the test runs.
    ClockOverride clock(EncodeDateTime(2024, 6, 15, 9, 0, 0));
    const struct {
        const char *text;
        TDateTime expected;
    } cases[] = {
        {"29/02/2024", EncodeDate(2024, 2, 29)},
        {"1/2/2024", EncodeDate(2024, 2, 1)},
        {" 01/02/2024 ", EncodeDate(2024, 2, 1)},
        {"01/01/70", EncodeDate(1970, 1, 1)},
        {"01/01/69", EncodeDate(2069, 1, 1)},
        {"31/12/99", EncodeDate(1999, 12, 31)},
        {"05/03", EncodeDate(2024, 3, 5)},
        {"30/12/1899", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(StrToDate(QString::fromUtf8(c.text)), c.expected) << c.text;

    EXPECT_EQ(StrToDateTime("05/03/2024 14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(StrToDateTime("05/03/2024 14:07"), EncodeDateTime(2024, 3, 5, 14, 7, 0));
    EXPECT_EQ(StrToDateTime("05/03/2024"), EncodeDate(2024, 3, 5));
    // A time alone gives just the fraction, with day 0.
    EXPECT_EQ(StrToDateTime("2:30 PM"), EncodeTime(14, 30, 0));
    EXPECT_EQ(StrToTime("08:15:30"), EncodeTime(8, 15, 30));
    // The -1 shows that a failed attempt leaves the caller's variable untouched.
    TDateTime r = -1;
    EXPECT_FALSE(TryStrToDate("", r));
    EXPECT_EQ(r, -1);
    EXPECT_EQ(StrToDateDef("x", 7), 7);
}

TEST(StrToDate, ErrorTexts)
{
    // The whole text must fit the parser: StrToDate refuses a trailing letter and even a valid
    // time after the date. The message quotes the input unchanged.
    const struct {
        const char *text;
        TDateTime (*parse)(const QString &);
        const char *message;
    } cases[] = {
        {"31/02/2024", StrToDate, "'31/02/2024' is not a valid date"},
        {"", StrToDate, "'' is not a valid date"},
        {"2024-03-05", StrToDate, "'2024-03-05' is not a valid date"},
        {"01/01/2024x", StrToDate, "'01/01/2024x' is not a valid date"},
        {"01/01/2024 10:00", StrToDate, "'01/01/2024 10:00' is not a valid date"},
        {"00/00/0000", StrToDate, "'00/00/0000' is not a valid date"},
        {"25:00", StrToTime, "'25:00' is not a valid time"},
        {"05/03/2024 14:61", StrToDateTime, "'05/03/2024 14:61' is not a valid date and time"},
    };
    for (const auto &c : cases) EXPECT_EQ(DateErrorOf(QString::fromUtf8(c.text), c.parse), QString::fromUtf8(c.message));
}

TEST(Clock, OverrideIsScopedAndNests)
{
    const TDateTime fixed = EncodeDateTime(2024, 3, 4, 10, 30, 0);
    {
        ClockOverride outer(fixed);
        EXPECT_EQ(Now(), fixed);
        EXPECT_EQ(Date(), EncodeDate(2024, 3, 4));
        EXPECT_NEAR(Time(), 10.5 / 24, 1e-9);
        {
            // An override takes a function as well as a fixed value.
            ClockOverride inner([] { return 100.0; });
            EXPECT_EQ(Now(), 100.0);
        }
        // Ending the inner override brings back the outer one, not the system clock.
        EXPECT_EQ(Now(), fixed);
        // Adding 1 moves the running override to the same time next day.
        outer.Set(fixed + 1);
        EXPECT_EQ(Date(), EncodeDate(2024, 3, 5));
    }
    // Back on the system clock: today, not 2024-03-05, and the local time to
    // the second in whichever zone the process names, also on the calls
    // that reuse the zone's offset.
    const QByteArray zona = qgetenv("TZ");
    const bool tinhaZona = qEnvironmentVariableIsSet("TZ");
    // One second as a fraction of a day; twice that allows for the delay between the two clock
    // readings.
    const double segundo = 1.0 / 86400;
    // The zones cover an offset behind UTC, one with a half hour, and none.
    for (const char *z : {"America/Sao_Paulo", "Asia/Kolkata", "UTC"}) {
        qputenv("TZ", z);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Now(), FromQDateTime(QDateTime::currentDateTime()), 2 * segundo) << z;
    }
    // TZ is still UTC from the last turn, so local time and UTC must agree.
    EXPECT_NEAR(Now() - FromQDateTime(QDateTime::currentDateTimeUtc()), 0, 2 * segundo);
    if (tinhaZona)
        qputenv("TZ", zona);
    else
        qunsetenv("TZ");
}
