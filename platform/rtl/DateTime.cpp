/*
 * Converts between a date-time held as a double (whole days from a zero day, time of day as the
 * fraction) and calendar fields, Qt dates and text. Decoding goes through Split, which rounds to
 * the millisecond; code that joins a day and a time must follow the same sign rule, or dates
 * before the zero day come out wrong. Formatting walks a format string letter by letter over
 * fields decoded once. Parsing moves a Scanner along the text and takes separators, field order
 * and markers from the same Settings, read afresh at each call.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Parse.h"
#include <cmath>

namespace rtl {

namespace {

// Day zero is 1899-12-30, so 1.0 is the 31st and -1.0 the 29th.
const qint64 BaseJulianDay = QDate(1899, 12, 30).toJulianDay();

// Whole days and milliseconds of the day; the time of a negative value counts
// forward from the start of its day, as the platform's did.
void Split(TDateTime dt, qint64 &days, qint64 &msecs)
{
    // For -1.25 this gives day -1 and 06:00, not 18:00 of the day before.
    days = qint64(std::trunc(dt));
    msecs = qint64(std::llround(std::fabs(dt - double(days)) * MSecsPerDay));
    // A fraction within half a millisecond of midnight rounds up to a full day; it must carry into
    // the day, as the time would otherwise lie outside its range.
    if (msecs >= qint64(MSecsPerDay)) {
        msecs -= qint64(MSecsPerDay);
        ++days;
    }
}

// The inverse of Split: day -1 at 06:00 gives -1.25. Plain addition would give -0.75, which Split
// reads as day 0 at 18:00.
TDateTime Combine(qint64 days, qint64 msecs)
{
    const double t = double(msecs) / MSecsPerDay;
    return days >= 0 ? double(days) + t : double(days) - t;
}

QString Pad(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); }

} // namespace

QDateTime ToQDateTime(TDateTime dt)
{
    qint64 days, msecs;
    Split(dt, days, msecs);
    return QDateTime(QDate::fromJulianDay(BaseJulianDay + days), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

// Straight from the day count: a local date-time would cost a time-zone
// look-up, and its date is the same.
QDate ToQDate(TDateTime dt)
{
    qint64 days, msecs;
    Split(dt, days, msecs);
    return QDate::fromJulianDay(BaseJulianDay + days);
}

// An invalid date becomes 0.0, which a caller cannot tell from the zero day itself.
TDateTime FromQDate(const QDate &d) { return d.isValid() ? double(d.toJulianDay() - BaseJulianDay) : 0.0; }

TDateTime FromQDateTime(const QDateTime &d)
{
    // The fields, not isValid(): a local midnight that a daylight-saving jump
    // skipped (Brazil until 2019) is an invalid QDateTime but a sound date.
    if (!d.date().isValid() || !d.time().isValid()) return 0.0;
    return Combine(d.date().toJulianDay() - BaseJulianDay, d.time().msecsSinceStartOfDay());
}

// Leaves result untouched on failure; ScanDate relies on the check here to refuse days such as 31
// February.
bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return false;
    result = FromQDate(QDate(year, month, day));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r)) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day) { ToQDate(dt).getDate(&year, &month, &day); }

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
    // The 60.0 makes the whole sum a double; 06:00 comes out as 0.25.
    result = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime r;
    if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec)
{
    qint64 days, ms;
    Split(dt, days, ms);
    hour = int(ms / 3600000);
    min = int(ms / 60000 % 60);
    sec = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    const TDateTime d = EncodeDate(year, month, day);
    const TDateTime t = EncodeTime(hour, min, sec, msec);
    // The time moves a date before the zero day further from zero, as in Combine.
    return d >= 0 ? d + t : d - t;
}

int YearOf(TDateTime dt) { return ToQDate(dt).year(); }
int MonthOf(TDateTime dt) { return ToQDate(dt).month(); }
int DayOf(TDateTime dt) { return ToQDate(dt).day(); }
// Qt counts Monday as 1 to Sunday as 7; here Sunday is 1 and Saturday 7, the order in which
// DateFormatter indexes the day names.
int DayOfWeek(TDateTime dt) { return ToQDate(dt).dayOfWeek() % 7 + 1; }

TDateTime DateOf(TDateTime dt)
{
    qint64 days, ms;
    Split(dt, days, ms);
    return double(days);
}

TDateTime TimeOf(TDateTime dt)
{
    qint64 days, ms;
    Split(dt, days, ms);
    // Never negative, even for a date before the zero day: -1.25 gives 0.25.
    return double(ms) / MSecsPerDay;
}

// Counts full 24-hour spans in either direction, not changes of date: 23:00 to 01:00 the next day
// is 0.
int DaysBetween(TDateTime a, TDateTime b)
{
    // Half a millisecond absorbs the binary noise of the fraction.
    return int(std::trunc(std::fabs(a - b) + 0.5 / MSecsPerDay));
}

TDateTime IncDay(TDateTime dt, int days) { return dt + days; }

TDateTime IncMonth(TDateTime dt, int months)
{
    const QDateTime q = ToQDateTime(dt);
    // addMonths falls back to the last day of a shorter month, so 31 January plus one month is 28
    // or 29 February; the time of day is kept.
    return FromQDateTime(QDateTime(q.date().addMonths(months), q.time()));
}

TDateTime IncYear(TDateTime dt, int years) { return IncMonth(dt, years * 12); }

TDateTime EndOfTheMonth(TDateTime dt)
{
    const QDate d = ToQDate(dt);
    // The last millisecond of the month, the finest step Split can tell apart.
    return FromQDateTime(QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), QTime(23, 59, 59, 999)));
}

bool IsLeapYear(int year) { return QDate::isLeapYear(year); }
int DaysInMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

int ExpandYear(int year)
{
    if (year < 0 || year > 99) return year;
    // With a pivot of 30, year 30 becomes 2030 and 31 becomes 1931.
    return year > Settings().TwoDigitYearPivot ? 1900 + year : 2000 + year;
}

// ---------------------------------------------------------------------------
// FormatDateTime

namespace {

// Holds the fields of one date-time, decoded in the constructor and not changed afterwards. Run
// expands a format and calls itself, directly or through Combined, for letters that stand for one
// of the formats in the settings; depth counts that nesting.
class DateFormatter {
public:
    explicit DateFormatter(TDateTime dt) : m_dt(dt)
    {
        DecodeDate(dt, m_year, m_month, m_day);
        DecodeTime(dt, m_hour, m_min, m_sec, m_msec);
        m_dow = DayOfWeek(dt);
    }

    QString Run(const QString &format, int depth = 0)
    {
        const FormatSettings &fs = Settings();
        // Settled before the walk, because the marker usually comes after the hour it affects. A
        // nested format decides for itself, from its own text.
        const bool twelve = UsesAmPm(format);
        QString out;
        bool lastWasHour = false;
        const int n = int(format.size());
        int i = 0;
        while (i < n) {
            const QChar c = format[i];
            const QChar lc = c.toLower();
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                // A quote that is never closed takes the rest of the format as literal text.
                int j = i + 1;
                while (j < n && format[j] != c) ++j;
                out += format.mid(i + 1, j - i - 1);
                i = j + 1;
                continue;
            }
            auto run = [&](QChar letter) {
                int j = i;
                while (j < n && format[j].toLower() == letter) ++j;
                return j - i;
            };
            if (lc == QLatin1Char('a')) {
                if (AmPmToken(format, i, out)) continue;
                out += c;
                ++i;
                continue;
            }
            if (c == QLatin1Char('/')) { out += fs.DateSeparator; ++i; continue; }
            if (c == QLatin1Char(':')) { out += fs.TimeSeparator; ++i; continue; }
            if (lc == QLatin1Char('d')) {
                const int k = run(lc);
                i += k;
                switch (k) {
                case 1: out += QString::number(m_day); break;
                case 2: out += Pad(m_day, 2); break;
                // value() gives an empty string if the settings list holds too few names.
                case 3: out += fs.ShortDayNames.value(m_dow - 1); break;
                case 4: out += fs.LongDayNames.value(m_dow - 1); break;
                // The depth limit ends the recursion when a format in the settings contains a
                // letter that leads back to itself, such as ddddd within the short date format.
                case 5: if (depth < 2) out += Run(fs.ShortDateFormat, depth + 1); break;
                default: if (depth < 2) out += Run(fs.LongDateFormat, depth + 1); break;
                }
                lastWasHour = false;
                continue;
            }
            if (lc == QLatin1Char('m')) {
                const int k = run(lc);
                i += k;
                // After an hour, m or mm means minutes. Separators and literals leave the flag set
                // and other fields clear it, so in "hh:mm:ss dd/mm" the first mm is minutes and
                // the second the month. Three or more letters remain a month name.
                if (lastWasHour && k <= 2) {
                    out += k == 1 ? QString::number(m_min) : Pad(m_min, 2);
                } else {
                    switch (k) {
                    case 1: out += QString::number(m_month); break;
                    case 2: out += Pad(m_month, 2); break;
                    case 3: out += fs.ShortMonthNames.value(m_month - 1); break;
                    default: out += fs.LongMonthNames.value(m_month - 1); break;
                    }
                }
                lastWasHour = false;
                continue;
            }
            if (lc == QLatin1Char('y')) {
                const int k = run(lc);
                i += k;
                // One or two letters give the last two digits, three or more the year in four:
                // 2024 is 24 or 2024.
                out += k <= 2 ? Pad(m_year % 100, 2) : Pad(m_year, 4);
                lastWasHour = false;
                continue;
            }
            if (lc == QLatin1Char('h')) {
                const int k = run(lc);
                i += k;
                int h = m_hour;
                if (twelve) {
                    // On the twelve-hour clock 0 and 12 both show as 12, and 13 as 1.
                    h %= 12;
                    if (h == 0) h = 12;
                }
                out += k == 1 ? QString::number(h) : Pad(h, 2);
                lastWasHour = true;
                continue;
            }
            if (lc == QLatin1Char('n') || lc == QLatin1Char('s')) {
                const int k = run(lc);
                i += k;
                const int v = lc == QLatin1Char('n') ? m_min : m_sec;
                out += k == 1 ? QString::number(v) : Pad(v, 2);
                lastWasHour = false;
                continue;
            }
            if (lc == QLatin1Char('z')) {
                const int k = run(lc);
                i += k;
                out += k < 3 ? QString::number(m_msec) : Pad(m_msec, 3);
                lastWasHour = false;
                continue;
            }
            if (lc == QLatin1Char('t')) {
                const int k = run(lc);
                i += k;
                if (depth < 2) out += Run(k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, depth + 1);
                lastWasHour = false;
                continue;
            }
            if (lc == QLatin1Char('c')) {
                // Takes a single letter, not a run, so each c inserts the date and time once more.
                ++i;
                if (depth < 2) out += Combined(depth);
                lastWasHour = false;
                continue;
            }
            out += c;
            ++i;
        }
        return out;
    }

    QString Combined(int depth)
    {
        const FormatSettings &fs = Settings();
        QString s = Run(fs.ShortDateFormat, depth + 1);
        // At exactly midnight the time is left out and only the date appears.
        if (m_hour || m_min || m_sec || m_msec) s += QLatin1Char(' ') + Run(fs.LongTimeFormat, depth + 1);
        return s;
    }

private:
    static bool StartsAt(const QString &f, int i, const char *token)
    {
        return QStringView(f).mid(i).startsWith(QLatin1String(token), Qt::CaseInsensitive);
    }

    // Skips quoted text the way Run does, so a marker inside a literal does not switch the hours
    // to twelve.
    static bool UsesAmPm(const QString &f)
    {
        bool quoted = false;
        QChar q;
        for (int i = 0; i < f.size(); ++i) {
            if (quoted) {
                if (f[i] == q) quoted = false;
                continue;
            }
            if (f[i] == QLatin1Char('\'') || f[i] == QLatin1Char('"')) {
                quoted = true;
                q = f[i];
                continue;
            }
            if (StartsAt(f, i, "am/pm") || StartsAt(f, i, "a/p") || StartsAt(f, i, "ampm")) return true;
        }
        return false;
    }

    // Moves i and appends to out only when a marker starts at i; otherwise Run copies the letter
    // as it is.
    bool AmPmToken(const QString &f, int &i, QString &out) const
    {
        const bool pm = m_hour >= 12;
        if (StartsAt(f, i, "am/pm")) {
            // The text is cut from the format itself, which keeps its case: "AM/PM" gives PM and
            // "am/pm" gives pm.
            const QString t = f.mid(i + (pm ? 3 : 0), 2);
            out += t;
            i += 5;
            return true;
        }
        if (StartsAt(f, i, "a/p")) {
            out += f[i + (pm ? 2 : 0)];
            i += 3;
            return true;
        }
        if (StartsAt(f, i, "ampm")) {
            out += pm ? Settings().TimePMString : Settings().TimeAMString;
            i += 4;
            return true;
        }
        return false;
    }

    TDateTime m_dt;
    int m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_min = 0, m_sec = 0, m_msec = 0, m_dow = 1;
};

} // namespace

QString FormatDateTime(const QString &format, TDateTime dt)
{
    DateFormatter f(dt);
    return format.isEmpty() ? f.Combined(0) : f.Run(format);
}

QString DateToStr(TDateTime dt) { return FormatDateTime(Settings().ShortDateFormat, dt); }
QString TimeToStr(TDateTime dt) { return FormatDateTime(Settings().LongTimeFormat, dt); }
QString DateTimeToStr(TDateTime dt) { return FormatDateTime(QStringLiteral("c"), dt); }

// ---------------------------------------------------------------------------
// Parsing

namespace {

// A cursor over the text being parsed. Each read first skips blanks (spaces only), and a failed
// read may leave the cursor moved, so a caller that wants to try another reading must save or
// reset the position.
class Scanner {
public:
    explicit Scanner(const QString &s) : m_s(s) {}

    void SkipBlanks()
    {
        while (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char(' ')) ++m_pos;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return m_pos >= m_s.size();
    }
    // Unsigned decimal number; digits receives how many were read.
    bool Number(int &value, int &digits)
    {
        SkipBlanks();
        value = 0;
        digits = 0;
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value; hence the ASCII limit.
        while (m_pos < m_s.size() && m_s[m_pos].isDigit() && m_s[m_pos].unicode() < 128) {
            // Nine digits always fit an int; a tenth makes the read fail.
            if (digits >= 9) return false;
            value = value * 10 + (m_s[m_pos].unicode() - '0');
            ++digits;
            ++m_pos;
        }
        return digits > 0;
    }
    bool Char(QChar c)
    {
        SkipBlanks();
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool Word(const QString &w)
    {
        SkipBlanks();
        // Matches a prefix, not a whole word. An empty marker in the settings has to be refused,
        // since every text starts with the empty string.
        if (!w.isEmpty() && QStringView(m_s).mid(m_pos).startsWith(w, Qt::CaseInsensitive)) {
            m_pos += int(w.size());
            return true;
        }
        return false;
    }
    int Position() const { return m_pos; }
    void SetPosition(int p) { m_pos = p; }

private:
    // A reference, so the string must outlive the scanner.
    const QString &m_s;
    int m_pos = 0;
};

// Order of day, month and year as the short date format gives them.
QString DateOrder()
{
    // Keeps the first appearance of each letter: "yyyy-mm-dd" gives "ymd". A format that lacks one
    // of the three falls back to "dmy".
    QString order;
    for (QChar c : Settings().ShortDateFormat) {
        const QChar l = c.toLower();
        if ((l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) && !order.contains(l)) order += l;
    }
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

bool ScanDate(Scanner &sc, TDateTime &result)
{
    const QChar sep = Settings().DateSeparator;
    int v[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
    if (!sc.Number(v[0], digits[0]) || !sc.Char(sep) || !sc.Number(v[1], digits[1])) return false;
    int count = 2;
    // A second separator commits to a third number, so a date that ends in a separator is refused.
    if (sc.Char(sep)) {
        if (!sc.Number(v[2], digits[2])) return false;
        count = 3;
    }
    const QString order = DateOrder();
    int y = 0, m = 0, d = 0, yDigits = 0;
    if (count == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == QLatin1Char('y')) { y = v[k]; yDigits = digits[k]; }
            else if (order[k] == QLatin1Char('m')) m = v[k];
            else d = v[k];
        }
    } else {
        // Day and month only: this year.
        const QString dm = QString(order).remove(QLatin1Char('y'));
        // The order without its y decides which number is the day: "ymd" leaves "md", so the month
        // comes first.
        for (int k = 0; k < 2; ++k) (dm[k] == QLatin1Char('m') ? m : d) = v[k];
        y = YearOf(Date());
        yDigits = 4;
    }
    // Goes by the digits typed, not the value: 24 is expanded, while 0024 stays year 24.
    if (yDigits <= 2) y = ExpandYear(y);
    return TryEncodeDate(y, m, d, result);
}

bool ScanTime(Scanner &sc, TDateTime &result)
{
    const FormatSettings &fs = Settings();
    int h = 0, n = 0, s = 0, z = 0, digits = 0;
    if (!sc.Number(h, digits)) return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(n, digits)) return false;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(s, digits)) return false;
            // The last part is a whole count of milliseconds, so ".5" means 5 ms.
            if (sc.Char(QLatin1Char('.')) || sc.Char(fs.TimeSeparator)) {
                if (!sc.Number(z, digits)) return false;
            }
        }
    } else {
        // A bare number is a time only with an AM/PM marker.
        const int p = sc.Position();
        if (!(sc.Word(fs.TimeAMString) || sc.Word(fs.TimePMString) || sc.Word(QStringLiteral("am")) || sc.Word(QStringLiteral("pm")))) return false;
        // Only a look ahead: the cursor goes back so that the code below reads the marker for both
        // forms.
        sc.SetPosition(p);
    }
    const int p = sc.Position();
    if (sc.Word(fs.TimeAMString) || sc.Word(QStringLiteral("am"))) {
        // With a marker the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes
        // 13.
        if (h < 1 || h > 12) return false;
        if (h == 12) h = 0;
    } else if (sc.Word(fs.TimePMString) || sc.Word(QStringLiteral("pm"))) {
        if (h < 1 || h > 12) return false;
        if (h != 12) h += 12;
    } else {
        sc.SetPosition(p);
    }
    // Number accepts any value, so this is where 25:00 or 10:75 is refused.
    return TryEncodeTime(h, n, s, z, result);
}

} // namespace

bool TryStrToDate(const QString &s, TDateTime &result)
{
    Scanner sc(s);
    TDateTime d;
    // Text left over after the date makes the whole parse fail, and result is written only once
    // everything is accepted.
    if (!ScanDate(sc, d) || !sc.AtEnd()) return false;
    result = d;
    return true;
}

TDateTime StrToDate(const QString &s) { return detail::ParseOrRaise(TryStrToDate, s, "'%1' is not a valid date"); }
TDateTime StrToDateDef(const QString &s, TDateTime def) { return detail::ParseOr(TryStrToDate, s, def); }

bool TryStrToTime(const QString &s, TDateTime &result)
{
    Scanner sc(s);
    TDateTime t;
    if (!ScanTime(sc, t) || !sc.AtEnd()) return false;
    result = t;
    return true;
}

TDateTime StrToTime(const QString &s) { return detail::ParseOrRaise(TryStrToTime, s, "'%1' is not a valid time"); }

bool TryStrToDateTime(const QString &s, TDateTime &result)
{
    Scanner sc(s);
    TDateTime d = 0, t = 0;
    // The date is tried first and the time after it is optional. For "14:30", with ':' not the
    // date separator, ScanDate stops after 14, so the scan restarts at the beginning as a time
    // alone, with d still 0.
    if (ScanDate(sc, d)) {
        if (!sc.AtEnd() && !ScanTime(sc, t)) return false;
    } else {
        sc.SetPosition(0);
        if (!ScanTime(sc, t)) return false;
    }
    if (!sc.AtEnd()) return false;
    // Same sign rule as Combine, so Split reads back the time that was typed.
    result = d >= 0 ? d + t : d - t;
    return true;
}

TDateTime StrToDateTime(const QString &s)
{
    return detail::ParseOrRaise(TryStrToDateTime, s, "'%1' is not a valid date and time");
}

} // namespace rtl
