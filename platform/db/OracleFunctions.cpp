/*
 * Gives SQLite connections the Oracle SQL functions, column checks and text conversions that the
 * program's statements rely on. RegisterOracleFunctions binds the table of built-ins, the value
 * checks and the database routines to one connection; SQLite then calls back into the fn
 * functions, which read their arguments through shared helpers and hand back a value or an error
 * text. Dates travel as a count of days in a double, marked with a subtype so that later functions
 * can tell them from numbers. Session settings for decimal sign and date format come from the
 * Connection passed as user data. The public parsing, formatting and checking functions lower down
 * do the real conversion work and are shared by several SQL functions.
 */
#include "platform/db/OracleFunctions.h"
#include "platform/db/Connection.h"
#include "platform/db/Routines.h"

#include <QDateTime>
#include <cstring>
#include <QRegularExpression>
#include <cmath>
#include <sqlite3.h>

namespace db {
namespace {

// Marks a double result as a date. SQLite passes a subtype from one function to the next inside an
// expression but does not store it in a table, so a date read back from a column arrives as a
// plain number.
constexpr unsigned kDateSubtype = 'D';
// Day zero of the day count: 1 January 1900 is day 2, and noon on that day is 2.5.
const QDate kEpoch(1899, 12, 30);

// Valid only for functions registered with the connection as user data, that is those in
// kBuiltins. The value checks are registered with a null pointer and the routines with a
// RoutineCall, so neither may call this.
Connection &connectionOf(sqlite3_context *ctx)
{
    return *static_cast<Connection *>(sqlite3_user_data(ctx));
}

// Oracle treats an empty text as NULL, so a zero-length text counts as null here. A zero-length
// blob does not.
bool isNull(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

QString textOf(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    // The counterpart of isNull on the way out: an empty text leaves as NULL, so functions that
    // answer through here cannot produce ''.
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the buffer dies
    // when this function returns.
    sqlite3_result_text64(ctx, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void resultDate(sqlite3_context *ctx, double days)
{
    sqlite3_result_double(ctx, days);
    // The subtype has to follow the value, because setting a result value replaces whatever was
    // set before, the mark included.
    sqlite3_result_subtype(ctx, kDateSubtype);
}

void resultError(sqlite3_context *ctx, const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

QDateTime toDateTime(double days)
{
    // Floor, not truncation, keeps the time part positive for days before the epoch: -1.25 splits
    // into day -2 and 0.75, which is 28/12/1899 18:00.
    const double whole = std::floor(days);
    qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    QDate date = kEpoch.addDays(qint64(whole));
    // A fraction just under one can round up to a full 86400000 ms, which is no valid QTime. It
    // becomes midnight of the next day instead.
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// Inverse of toDateTime, exact to the millisecond; the whole part counts days from kEpoch and the
// fraction is the share of the day that has passed.
double fromDateTime(const QDateTime &dt)
{
    return double(kEpoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// The session setting holds two characters, the decimal sign first and the group separator second.
// Without a setting the pair is a comma and a dot.
QChar decimalChar(Connection &c)
{
    const QString nls = c.State(QLatin1String(kNlsNumericCharacters)).toString();
    return nls.size() >= 1 ? nls[0] : QLatin1Char(',');
}

QChar groupChar(Connection &c)
{
    const QString nls = c.State(QLatin1String(kNlsNumericCharacters)).toString();
    return nls.size() >= 2 ? nls[1] : QLatin1Char('.');
}

QString dateFormat(Connection &c)
{
    const QString f = c.State(QLatin1String(kNlsDateFormat)).toString();
    return f.isEmpty() ? QStringLiteral("DD/MM/YYYY") : f;
}

QString numberText(double d, QChar decimal)
{
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3 and not as
    // 0.30000000000000004.
    QString s = QString::number(d, 'g', 15);
    // Large and tiny values come out of 'g' with an exponent. They are written again in fixed form
    // with ten decimals, and the trailing zeros go together with a bare point: 1e20 ends as a 1
    // followed by twenty zeros.
    if (s.contains(QLatin1Char('e')))
        s = QString::number(d, 'f', 10).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    s.replace(QLatin1Char('.'), decimal);
    return s;
}

// Text as Oracle converts a value implicitly (numbers and dates by NLS).
QString implicitText(Connection &c, sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        // Only a marked double prints as a date. An unmarked day count is indistinguishable from a
        // number here and prints as one.
        if (sqlite3_value_subtype(v) == kDateSubtype)
            return FormatOracleDate(sqlite3_value_double(v), dateFormat(c));
        return numberText(sqlite3_value_double(v), decimalChar(c));
    default:
        return textOf(v);
    }
}

// Number of a value; text converts under the session's decimal sign.
bool numberOf(Connection &c, sqlite3_value *v, double &out)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        out = sqlite3_value_double(v);
        return true;
    }
    if (t != SQLITE_TEXT)
        return false;
    QString s = textOf(v).trimmed();
    bool ok = false;
    // The form with a dot is tried first, so "1.5" reads as 1.5 under either setting. Only if that
    // fails is the session's decimal sign turned into a dot, which makes "1,5" readable. Group
    // separators are not removed, so "1.234,5" becomes "1.234.5" and is refused.
    out = s.toDouble(&ok);
    if (!ok) {
        s.replace(decimalChar(c), QLatin1Char('.'));
        out = s.toDouble(&ok);
    }
    // "NaN" and "Inf" are words to Oracle's NUMBER, not numbers.
    return ok && std::isfinite(out);
}

bool dateOf(Connection &c, sqlite3_value *v, double &out)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        out = sqlite3_value_double(v);
        return true;
    }
    // An empty format asks ParseOracleDate for the ISO forms, which are tried before the session's
    // own format. A number is taken as a day count without a range check.
    if (t == SQLITE_TEXT)
        return ParseOracleDate(textOf(v), QString(), out) || ParseOracleDate(textOf(v), dateFormat(c), out);
    return false;
}

// Equality as DECODE needs it: two nulls match, unlike with the SQL = operator. If either side is
// a number both are compared as numbers, so 1 matches '1', and a text that is no number simply
// does not match.
bool sameValue(Connection &c, sqlite3_value *a, sqlite3_value *b)
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na && nb;
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    const bool numA = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
    const bool numB = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (numA || numB) {
        double x, y;
        if (numberOf(c, a, x) && numberOf(c, b, y))
            return x == y;
        return false;
    }
    return textOf(a) == textOf(b);
}

// --- functions -------------------------------------------------------------

void fnNvl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Passes the chosen argument through untouched, so its type stays as it was. An empty text
    // counts as null and gives way to the second argument.
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[1] : argv[0]);
}

void fnNvl2(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[2] : argv[1]);
}

void fnDecode(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 3) {
        resultError(ctx, QStringLiteral("ORA-00938: not enough arguments for function DECODE"));
        return;
    }
    Connection &c = connectionOf(ctx);
    // Walks the search and result pairs after the first argument. A single argument left over at
    // the end is the default: with DECODE(x, 1, 'A', 2, 'B', 'C') the index stops at 5 of 6
    // arguments and gives 'C'. Without the default it stops at the count and the answer is NULL.
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (sameValue(c, argv[0], argv[i])) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    }
    if (i < argc)
        sqlite3_result_value(ctx, argv[i]);
    else
        sqlite3_result_null(ctx);
}

// A null adds nothing rather than making the whole text null, as SQLite's own || would. The result
// is NULL only when every piece is empty.
void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Connection &c = connectionOf(ctx);
    QString s;
    for (int i = 0; i < argc; ++i)
        s += implicitText(c, argv[i]);
    resultText(ctx, s);
}

// Wraps the right side of a division. Zero is refused here because SQLite would quietly answer
// NULL, and an integer goes back as a double so that 7 / 2 gives 3.5 instead of SQLite's
// whole-number 3.
void fnDivisor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d;
    if (!isNull(argv[0]) && numberOf(connectionOf(ctx), argv[0], d) && d == 0.0) {
        resultError(ctx, QStringLiteral("ORA-01476: divisor is equal to zero"));
        return;
    }
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER)
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    else if (t == SQLITE_TEXT && numberOf(connectionOf(ctx), argv[0], d))
        sqlite3_result_double(ctx, d);
    else
        sqlite3_result_value(ctx, argv[0]);
}

void fnSysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultDate(ctx, connectionOf(ctx).ServerNow());
}

void fnUser(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, connectionOf(ctx).UserName());
}

void fnUid(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, connectionOf(ctx).UserId());
}

void fnNextval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // An exception must not travel through SQLite's C frames, so it is caught here and turned into
    // the statement's error.
    try {
        sqlite3_result_int64(ctx, connectionOf(ctx).NextSequenceValue(textOf(argv[0])));
    } catch (const rtl::Exception &e) {
        resultError(ctx, e.Message());
    }
}

void fnTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    Connection &c = connectionOf(ctx);
    const bool date = sqlite3_value_subtype(argv[0]) == kDateSubtype;
    // A text as second argument means a date unit, a number means decimal places. This is how one
    // SQL name serves both of Oracle's TRUNC functions.
    if (argc == 2 && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        double d;
        if (!dateOf(c, argv[0], d)) {
            resultError(ctx, QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"));
            return;
        }
        const QString unit = textOf(argv[1]).toUpper();
        // Taking the date drops the time. Month and year units then move to the first day of the
        // period, and a unit not listed below, such as 'DD', leaves the plain day.
        QDate day = toDateTime(d).date();
        if (unit == QLatin1String("MM") || unit == QLatin1String("MONTH") || unit == QLatin1String("MON"))
            day = QDate(day.year(), day.month(), 1);
        else if (unit == QLatin1String("YYYY") || unit == QLatin1String("YEAR") || unit == QLatin1String("YY"))
            day = QDate(day.year(), 1, 1);
        resultDate(ctx, double(kEpoch.daysTo(day)));
        return;
    }
    double x;
    // A text that is no number may still be a date, as in TRUNC('15/03/2023 14:30:00'); it is then
    // cut to its day.
    if (!numberOf(c, argv[0], x)) {
        if (dateOf(c, argv[0], x)) {
            resultDate(ctx, std::floor(x));
            return;
        }
        resultError(ctx, QStringLiteral("ORA-01722: invalid number"));
        return;
    }
    const int places = argc == 2 ? sqlite3_value_int(argv[1]) : 0;
    const double scale = std::pow(10.0, places);
    // Passing through 15 significant digits repairs products that fall just short: 4.35 * 100 is
    // 434.99999999999994 in binary and would truncate to 4.34, but here it becomes 435 and stays
    // 4.35.
    const double scaled = std::stod(QString::number(x * scale, 'g', 15).toStdString());
    const double r = std::trunc(scaled) / scale;
    if (date)
        resultDate(ctx, r);
    else if (places <= 0 && std::abs(r) < 9e15)
        sqlite3_result_int64(ctx, qint64(r));
    else
        sqlite3_result_double(ctx, r);
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    double x;
    if (isNull(argv[0]) || (argc == 2 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!numberOf(connectionOf(ctx), argv[0], x)) {
        resultError(ctx, QStringLiteral("ORA-01722: invalid number"));
        return;
    }
    // Negative places round to the left of the decimal point: ROUND(1250, -2) gives 1300.
    const int places = argc == 2 ? sqlite3_value_int(argv[1]) : 0;
    const double r = RoundDecimal(x, places);
    if (places <= 0 && std::abs(r) < 9e15)
        sqlite3_result_int64(ctx, qint64(r));
    else
        sqlite3_result_double(ctx, r);
}

void fnToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    Connection &c = connectionOf(ctx);
    const bool isDate = sqlite3_value_subtype(argv[0]) == kDateSubtype;
    if (argc == 1) {
        resultText(ctx, implicitText(c, argv[0]));
        return;
    }
    const QString format = textOf(argv[1]);
    QString stripped = format.toUpper();
    if (stripped.startsWith(QLatin1String("FM")))
        stripped = stripped.mid(2);
    // The format decides between number and date when the value carries no mark, as for a date
    // read from a column. The letter D alone is the decimal sign of a number mask, but DD is the
    // day, so a mask containing DD is ruled out even though its characters all fit.
    static const QRegularExpression numberMask(QStringLiteral("^[90GD.,$ ]+$"));
    const bool numberFormat = numberMask.match(stripped).hasMatch() && !stripped.contains(QLatin1String("DD"));
    // A marked date, or a format with letters outside the number mask, goes to the date formatter.
    // TO_CHAR(45000, 'DD/MM/YYYY') therefore gives 15/03/2023.
    if (!numberFormat || isDate) {
        double d;
        if (!dateOf(c, argv[0], d)) {
            resultError(ctx, QStringLiteral("ORA-01722: invalid number"));
            return;
        }
        resultText(ctx, FormatOracleDate(d, format));
        return;
    }
    double x;
    if (!numberOf(c, argv[0], x)) {
        resultError(ctx, QStringLiteral("ORA-01722: invalid number"));
        return;
    }
    resultText(ctx, FormatOracleNumber(x, format, decimalChar(c), groupChar(c)));
}

void fnToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    Connection &c = connectionOf(ctx);
    const int t = sqlite3_value_type(argv[0]);
    double d = 0;
    QString problem;
    // A number is already a day count and only has its range checked; a format given with it is
    // ignored. A text uses the given format strictly, or without one the more tolerant implicit
    // conversion.
    if (t == SQLITE_FLOAT || t == SQLITE_INTEGER) {
        d = sqlite3_value_double(argv[0]);
        problem = DateDaysProblem(d);
    } else {
        problem = argc == 2 ? OracleDateProblem(textOf(argv[0]), textOf(argv[1]), d) : ImplicitDateProblem(textOf(argv[0]), dateFormat(c), d);
    }
    if (!problem.isEmpty()) {
        resultError(ctx, problem);
        return;
    }
    resultDate(ctx, d);
}

// A whole number as an integer, as NUMERIC affinity keeps it.
void resultNumber(sqlite3_context *ctx, double x)
{
    if (x == std::trunc(x) && std::abs(x) < 9e15)
        sqlite3_result_int64(ctx, qint64(x));
    else
        sqlite3_result_double(ctx, x);
}

void fnToNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    double x;
    if (!numberOf(connectionOf(ctx), argv[0], x)) {
        resultError(ctx, QLatin1String(kInvalidNumber));
        return;
    }
    resultNumber(ctx, x);
}

// "SYS.AS_DATE"(value): what a DATE column keeps of a value written into
// it; a text converts as Oracle converts it, or is refused.
void fnAsDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Numbers, blobs and NULL pass as they are, since the column check judges numbers separately.
    // An empty text goes on to fnToDate and becomes NULL.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    fnToDate(ctx, 1, argv);
}

// "SYS.AS_NUMBER"(value[, scale]): what a NUMBER[(p, scale)] column keeps
// of a value written into it: a text converted under the session's decimal
// sign, rounded half away from zero to the scale.
void fnAsNumber(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    // Only a text needs converting, and only a float can need rounding to a scale. With scale 2,
    // '12,345' under a decimal comma reads as 12.345 and is kept as 12.35.
    if (t != SQLITE_TEXT && !(argc == 2 && t == SQLITE_FLOAT)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    double x;
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!numberOf(connectionOf(ctx), argv[0], x)) {
        resultError(ctx, QLatin1String(kInvalidNumber));
        return;
    }
    if (argc == 2 && std::isfinite(x))
        x = RoundDecimal(x, sqlite3_value_int(argv[1]));
    resultNumber(ctx, x);
}

void fnAddMonths(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d;
    if (isNull(argv[0]) || isNull(argv[1]) || !dateOf(connectionOf(ctx), argv[0], d)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDateTime dt = toDateTime(d);
    const QDate day = dt.date();
    // Adding months to the first of the month avoids any clamping by QDate; the day is chosen
    // afterwards. 30/01/2023 plus one month gives 28/02, and 28/02/2023 plus one gives 31/03
    // because the 28th was a month's end. The time of day is kept.
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(sqlite3_value_int(argv[1]));
    // The last day of a month maps to the last day of the target month.
    const int dayOfMonth = day.day() == day.daysInMonth() ? first.daysInMonth() : qMin(day.day(), first.daysInMonth());
    resultDate(ctx, fromDateTime(QDateTime(QDate(first.year(), first.month(), dayOfMonth), dt.time())));
}

void fnLastDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d;
    if (isNull(argv[0]) || !dateOf(connectionOf(ctx), argv[0], d)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDateTime dt = toDateTime(d);
    resultDate(ctx, fromDateTime(QDateTime(QDate(dt.date().year(), dt.date().month(), dt.date().daysInMonth()), dt.time())));
}

// Shared by LPAD and RPAD. A text already longer than n is cut to its first n characters on either
// side, and a length of zero or less, or an empty fill, gives NULL.
void pad(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = implicitText(connectionOf(ctx), argv[0]);
    const int n = sqlite3_value_int(argv[1]);
    const QString fill = argc == 3 ? textOf(argv[2]) : QStringLiteral(" ");
    if (n <= 0 || fill.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s.size() >= n) {
        resultText(ctx, s.left(n));
        return;
    }
    QString padding;
    // The fill is repeated past the needed width and then cut, so a fill of several characters may
    // end part way: LPAD('7', 4, 'ab') gives 'aba7'.
    while (padding.size() < n - s.size())
        padding += fill;
    padding.truncate(n - s.size());
    resultText(ctx, left ? padding + s : s + padding);
}

void fnLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { pad(ctx, argc, argv, true); }
void fnRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { pad(ctx, argc, argv, false); }

void fnInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    Connection &c = connectionOf(ctx);
    const QString s = implicitText(c, argv[0]), sub = implicitText(c, argv[1]);
    int pos = argc >= 3 ? sqlite3_value_int(argv[2]) : 1;
    int occurrence = argc >= 4 ? sqlite3_value_int(argv[3]) : 1;
    // Positions count from 1, so 0 is no place to start and, like an occurrence below 1, finds
    // nothing.
    if (pos == 0 || occurrence <= 0) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    int found = -1;
    if (pos > 0) {
        // Each further search starts one character after the last hit, not after its end, so
        // overlapping matches count: INSTR('AAA', 'AA', 1, 2) is 2.
        int from = pos - 1;
        while (occurrence-- > 0 && (found = s.indexOf(sub, from)) >= 0)
            from = found + 1;
    } else {
        int from = s.size() + pos;
        while (occurrence-- > 0 && from >= 0 && (found = s.lastIndexOf(sub, from)) >= 0)
            from = found - 1;
    }
    sqlite3_result_int(ctx, found < 0 ? 0 : found + 1);
}

void fnSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc == 3 && isNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = implicitText(connectionOf(ctx), argv[0]);
    int pos = sqlite3_value_int(argv[1]);
    if (pos == 0)
        pos = 1;
    // A negative position counts from the end: SUBSTR('ORACLE', -3, 2) starts at index 3 and gives
    // 'CL'. Position 0 has already been turned into 1, and a start outside the text gives NULL.
    int start = pos > 0 ? pos - 1 : s.size() + pos;
    if (start < 0 || start >= s.size()) {
        sqlite3_result_null(ctx);
        return;
    }
    const int length = argc == 3 ? sqlite3_value_int(argv[2]) : int(s.size());
    if (length <= 0) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, s.mid(start, length));
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, implicitText(connectionOf(ctx), argv[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, implicitText(connectionOf(ctx), argv[0]).toLower());
}

// Oracle's TRIM family and REPLACE: an empty result is NULL.
void trimmed(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left, bool right)
{
    if (isNull(argv[0]) || (argc == 2 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = implicitText(connectionOf(ctx), argv[0]);
    // The second argument is a set of characters, not a prefix: LTRIM('0102', '01') removes 0, 1
    // and 0 and leaves '2'.
    const QString set = argc == 2 ? textOf(argv[1]) : QStringLiteral(" ");
    // The bounds b and e close in from both ends and stop when they meet, so a text made only of
    // trimmed characters ends empty and is returned as NULL.
    int b = 0, e = int(s.size());
    while (left && b < e && set.contains(s[b]))
        ++b;
    while (right && e > b && set.contains(s[e - 1]))
        --e;
    resultText(ctx, s.mid(b, e - b));
}

void fnTrim(sqlite3_context *ctx, int argc, sqlite3_value **argv) { trimmed(ctx, argc, argv, true, true); }
void fnLtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv) { trimmed(ctx, argc, argv, true, false); }
void fnRtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv) { trimmed(ctx, argc, argv, false, true); }

void fnReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    Connection &c = connectionOf(ctx);
    QString s = implicitText(c, argv[0]);
    const QString from = isNull(argv[1]) ? QString() : implicitText(c, argv[1]);
    const QString to = argc == 3 && !isNull(argv[2]) ? implicitText(c, argv[2]) : QString();
    // An empty search text would match at every position in QString::replace, so the text is then
    // left alone. A null replacement deletes the matches.
    if (!from.isEmpty())
        s.replace(from, to);
    resultText(ctx, s);
}

void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double a, b;
    Connection &c = connectionOf(ctx);
    if (isNull(argv[0]) || isNull(argv[1]) || !numberOf(c, argv[0], a) || !numberOf(c, argv[1], b)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The remainder takes the sign of the dividend because the quotient is truncated: MOD(-7, 3)
    // is -7 + 6 = -1, where floor would give 2. A zero divisor returns the dividend, as Oracle
    // does.
    const double r = b == 0 ? a : a - b * std::trunc(a / b);
    if (r == std::trunc(r))
        sqlite3_result_int64(ctx, qint64(r));
    else
        sqlite3_result_double(ctx, r);
}

// Shared by FLOOR and CEIL, whose results are whole and so go back as integers. A text that is no
// number gives NULL here, where TO_NUMBER would raise an error.
void unaryMath(sqlite3_context *ctx, sqlite3_value *v, double (*f)(double))
{
    double a;
    if (isNull(v) || !numberOf(connectionOf(ctx), v, a)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, qint64(f(a)));
}

void fnFloor(sqlite3_context *ctx, int, sqlite3_value **argv) { unaryMath(ctx, argv[0], [](double x) { return std::floor(x); }); }
void fnCeil(sqlite3_context *ctx, int, sqlite3_value **argv) { unaryMath(ctx, argv[0], [](double x) { return std::ceil(x); }); }

// Keeps the best argument so far and returns it unchanged. One null makes the whole answer null.
// Two values that both read as numbers compare as numbers, otherwise as texts by character code,
// and on a tie the earlier argument stays.
void extreme(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool greatest)
{
    Connection &c = connectionOf(ctx);
    sqlite3_value *best = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
        if (!best) {
            best = argv[i];
            continue;
        }
        double a, b;
        bool better;
        if (numberOf(c, argv[i], a) && numberOf(c, best, b))
            better = greatest ? a > b : a < b;
        else
            better = greatest ? textOf(argv[i]) > textOf(best) : textOf(argv[i]) < textOf(best);
        if (better)
            best = argv[i];
    }
    if (best)
        sqlite3_result_value(ctx, best);
    else
        sqlite3_result_null(ctx);
}

void fnGreatest(sqlite3_context *ctx, int argc, sqlite3_value **argv) { extreme(ctx, argc, argv, true); }
void fnLeast(sqlite3_context *ctx, int argc, sqlite3_value **argv) { extreme(ctx, argc, argv, false); }

void fnChr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultText(ctx, QString(QChar(char16_t(sqlite3_value_int(argv[0])))));
}

void fnLobLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Tests for a real NULL instead of using isNull, so an empty value has length 0 and not NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
}

void fnMonthsBetween(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Connection &c = connectionOf(ctx);
    double a, b;
    if (isNull(argv[0]) || isNull(argv[1]) || !dateOf(c, argv[0], a) || !dateOf(c, argv[1], b)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDate x = toDateTime(a).date(), y = toDateTime(b).date();
    const int months = (x.year() - y.year()) * 12 + (x.month() - y.month());
    // The same day in both months, or the last day in both, counts as whole months and ignores the
    // time: 31/03 and 28/02/2023 are exactly 1 apart.
    if (x.day() == y.day() || (x.day() == x.daysInMonth() && y.day() == y.daysInMonth())) {
        sqlite3_result_int(ctx, months);
        return;
    }
    const double fa = a - std::floor(a), fb = b - std::floor(b);
    // Otherwise the odd days count as parts of a 31-day month, with the time of day as a fraction
    // of a day. From 01/02 to 15/03 is 1 + 14/31, about 1.45.
    sqlite3_result_double(ctx, months + ((x.day() + fa) - (y.day() + fb)) / 31.0);
}

// A registered database routine called from SQL.
struct RoutineCall {
    // Both pointers are borrowed, so the connection and the routine must outlive the registration.
    // Only the RoutineCall itself belongs to SQLite, which frees it through the callback given at
    // registration.
    Connection *connection;
    const Routine *routine;
};

// Converts the SQL arguments to variants, runs the routine's body and converts the answer back by
// its type. A date argument reaches the routine as a plain double, since its mark is not passed
// on, while a QDate or QDateTime answer leaves marked as a date.
void fnRoutine(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *call = static_cast<RoutineCall *>(sqlite3_user_data(ctx));
    QVariantList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_INTEGER:
            args.append(qlonglong(sqlite3_value_int64(argv[i])));
            break;
        case SQLITE_FLOAT:
            args.append(sqlite3_value_double(argv[i]));
            break;
        case SQLITE_TEXT:
            // An empty text becomes an invalid variant, so a routine sees it as null just as the
            // built-in functions do.
            args.append(sqlite3_value_bytes(argv[i]) ? QVariant(textOf(argv[i])) : QVariant());
            break;
        case SQLITE_BLOB:
            args.append(QByteArray(static_cast<const char *>(sqlite3_value_blob(argv[i])), sqlite3_value_bytes(argv[i])));
            break;
        default:
            args.append(QVariant());
        }
    }
    try {
        const QVariant v = call->routine->body(*call->connection, args);
        switch (v.typeId()) {
        // An invalid variant is the routine's way of answering NULL. Typed nulls of kinds not
        // listed here are caught in the default branch.
        case QMetaType::UnknownType:
            sqlite3_result_null(ctx);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            sqlite3_result_int64(ctx, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_result_double(ctx, v.toDouble());
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            resultDate(ctx, fromDateTime(v.toDateTime()));
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_result_blob64(ctx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            if (v.isNull())
                sqlite3_result_null(ctx);
            else
                resultText(ctx, v.toString());
        }
    } catch (const rtl::Exception &e) {
        resultError(ctx, e.Message());
    } catch (const std::exception &e) {
        resultError(ctx, QString::fromUtf8(e.what()));
    }
}

using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);

struct Builtin {
    const char *name;
    // Number of arguments SQLite accepts under this name; -1 takes any number and leaves the
    // counting to the function. A name with several forms needs one entry for each count.
    int arity;
    Fn fn;
};

// Names containing a dot must be quoted in SQL, or SQLite would not read them as one function
// name. Entries such as ROUND or UPPER take the place of SQLite's own functions of that name and
// argument count on this connection.
const Builtin kBuiltins[] = {
    {"NVL", 2, fnNvl},
    {"NVL2", 3, fnNvl2},
    {"DECODE", -1, fnDecode},
    {"SYS.CONCAT", -1, fnConcat},
    {"SYS.DIVISOR", 1, fnDivisor},
    {"SYS.SYSDATE", 0, fnSysdate},
    {"SYS.USER", 0, fnUser},
    {"SYS.UID", 0, fnUid},
    {"SYS.NEXTVAL", 1, fnNextval},
    {"TRUNC", 1, fnTrunc},
    {"TRUNC", 2, fnTrunc},
    {"ROUND", 1, fnRound},
    {"ROUND", 2, fnRound},
    {"TO_CHAR", 1, fnToChar},
    {"TO_CHAR", 2, fnToChar},
    {"TO_DATE", 1, fnToDate},
    {"TO_DATE", 2, fnToDate},
    {"TO_NUMBER", 1, fnToNumber},
    {"SYS.AS_DATE", 1, fnAsDate},
    {"SYS.AS_NUMBER", 1, fnAsNumber},
    {"SYS.AS_NUMBER", 2, fnAsNumber},
    {"ADD_MONTHS", 2, fnAddMonths},
    {"LAST_DAY", 1, fnLastDay},
    {"MONTHS_BETWEEN", 2, fnMonthsBetween},
    {"LPAD", 2, fnLpad},
    {"LPAD", 3, fnLpad},
    {"RPAD", 2, fnRpad},
    {"RPAD", 3, fnRpad},
    {"INSTR", -1, fnInstr},
    {"SUBSTR", 2, fnSubstr},
    {"SUBSTR", 3, fnSubstr},
    {"UPPER", 1, fnUpper},
    {"LOWER", 1, fnLower},
    {"MOD", 2, fnMod},
    {"TRIM", 1, fnTrim},
    {"LTRIM", 1, fnLtrim},
    {"LTRIM", 2, fnLtrim},
    {"RTRIM", 1, fnRtrim},
    {"RTRIM", 2, fnRtrim},
    {"REPLACE", 2, fnReplace},
    {"REPLACE", 3, fnReplace},
    {"FLOOR", 1, fnFloor},
    {"CEIL", 1, fnCeil},
    {"GREATEST", -1, fnGreatest},
    {"LEAST", -1, fnLeast},
    {"CHR", 1, fnChr},
    {"DBMS_LOB.GETLENGTH", 1, fnLobLength},
};

// "SYS.FITS"(value, n, '"SCHEMA"."TABLE"."COLUMN"'): the check of a text
// column declared VARCHAR2(n) / CHAR(n), as Oracle refuses a longer text
// (counted in characters, as the server counts them) and the server a NUL.
void fnFits(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    // NULL has no length and a blob is not text, so both pass. A number is measured by its text
    // form.
    if (type == SQLITE_NULL || type == SQLITE_BLOB) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const qint64 maximum = sqlite3_value_int64(argv[1]);
    auto column = [&] { return textOf(argv[2]); };
    // Looks through the full byte length, because a NUL inside the text would end an ordinary C
    // string scan too early.
    if (std::memchr(bytes, 0, size_t(size))) {
        resultError(ctx, NulCharacterText(QStringLiteral("the value for column ") + column()));
        return;
    }
    // A UTF-8 text has at least as many bytes as characters, so one whose bytes fit needs no
    // counting. Otherwise bytes of the form 10xxxxxx, which continue a character, are left out:
    // 'AÇÃO' has 6 bytes but 4 characters and fits VARCHAR2(4).
    if (size > maximum) {
        qint64 characters = 0;
        for (int i = 0; i < size; ++i)
            characters += (bytes[i] & 0xC0) != 0x80;
        if (characters > maximum) {
            resultError(ctx, ValueTooLargeText(column(), characters, maximum));
            return;
        }
    }
    sqlite3_result_int(ctx, 1);
}

// A CHECK's answer: true, or the refusal.
void resultCheck(sqlite3_context *ctx, const QString &problem)
{
    // A refusal is raised as an error rather than answered with 0, because for 0 SQLite would
    // report its own constraint message in place of this text.
    if (problem.isEmpty())
        sqlite3_result_int(ctx, 1);
    else
        resultError(ctx, problem);
}

// "SYS.DATE"(value): the check of a DATE column. A text passes, to be
// converted by the table's trigger right after (see Connection.cpp).
void fnDateCheck(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    resultCheck(ctx, t == SQLITE_FLOAT || t == SQLITE_INTEGER ? DateDaysProblem(sqlite3_value_double(argv[0])) : QString());
}

// "SYS.NUMBER"(value[, precision, scale]): the check of a NUMBER column,
// as "SYS.DATE" for a DATE one.
void fnNumberCheck(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    // An integer needs checking only when a precision limits it; without one it is always finite.
    // A text passes, to be converted afterwards.
    const bool number = t == SQLITE_FLOAT || (t == SQLITE_INTEGER && argc == 3);
    resultCheck(ctx, number ? NumberProblem(sqlite3_value_double(argv[0]), argc == 3 ? sqlite3_value_int(argv[1]) : 0,
                                            argc == 3 ? sqlite3_value_int(argv[2]) : 0)
                            : QString());
}

} // namespace

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3. Negative places round to tens,
// hundreds and so on.
double RoundDecimal(double value, int places)
{
    const double scale = std::pow(10.0, places);
    // Through 15 significant digits, so 2.675 rounds as the decimal 2.675.
    const double scaled = std::stod(QString::number(value * scale, 'g', 15).toStdString());
    return std::round(scaled) / scale;
}

// Splits the mask at its first D or dot, rounds the value to the decimals the mask shows, then
// fills the integer part from the mask's left and the fraction after it. With a decimal comma and
// a group dot, 1234.5 under '9G990D00' gives ' 1.234,50', the leading blank being the place of the
// sign.
QString FormatOracleNumber(double value, const QString &format, QChar decimal, QChar group)
{
    QString mask = format;
    bool fm = false;
    if (mask.startsWith(QLatin1String("fm"), Qt::CaseInsensitive)) {
        fm = true;
        mask = mask.mid(2);
    }
    int point = -1;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar ch = mask[i].toUpper();
        if (ch == QLatin1Char('D') || ch == QLatin1Char('.')) {
            point = i;
            break;
        }
    }
    const QString intMask = point < 0 ? mask : mask.left(point);
    const QString fracMask = point < 0 ? QString() : mask.mid(point + 1);
    int fracDigits = 0;
    for (QChar ch : fracMask)
        if (ch == QLatin1Char('9') || ch == QLatin1Char('0'))
            ++fracDigits;
    const double rounded = RoundDecimal(value, fracDigits);
    // The sign is taken after rounding, so -0.001 shown with two decimals prints as zero without a
    // minus.
    const bool negative = rounded < 0;
    const QString digits = QString::number(std::abs(rounded), 'f', fracDigits);
    const int dot = digits.indexOf(QLatin1Char('.'));
    QString intDigits = dot < 0 ? digits : digits.left(dot);
    const QString fracValue = dot < 0 ? QString() : digits.mid(dot + 1);
    // A lone zero is not a digit to show: 9 positions stay blank and only a 0 in the mask brings
    // it back, so 0.5 prints as ',5' under '9D9' and '0,5' under '0D9'.
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    int maskDigits = 0, firstZero = -1;
    for (int i = 0; i < intMask.size(); ++i) {
        if (intMask[i] == QLatin1Char('9') || intMask[i] == QLatin1Char('0')) {
            if (intMask[i] == QLatin1Char('0') && firstZero < 0)
                firstZero = i;
            ++maskDigits;
        }
    }
    // Too many digits fill the field with # instead of showing a wrong number; 1000 under '990'
    // gives '####', one more than the mask for the sign.
    if (intDigits.size() > maskDigits)
        return QString(mask.size() + 1, QLatin1Char('#'));
    // A number without integer digits still shows its units digit when the
    // format has no fraction.
    if (intDigits.isEmpty() && fracMask.isEmpty() && firstZero < 0)
        intDigits = QStringLiteral("0");
    QString out;
    int pending = int(intDigits.size());
    int remainingMaskDigits = maskDigits;
    bool started = false;
    for (int i = 0; i < intMask.size(); ++i) {
        const QChar ch = intMask[i].toUpper();
        if (ch == QLatin1Char('9') || ch == QLatin1Char('0')) {
            // Digits are right-aligned: a mask position takes one as soon as the positions left
            // are no more than the digits left. For 12 under '9999' the first two positions stay
            // blank. Positions from the first 0 onward print a zero instead of a blank.
            if (remainingMaskDigits <= pending) {
                out += intDigits[int(intDigits.size()) - pending];
                --pending;
                started = true;
            } else if (firstZero >= 0 && i >= firstZero) {
                out += QLatin1Char('0');
                started = true;
            } else if (!fm) {
                out += QLatin1Char(' ');
            }
            --remainingMaskDigits;
        } else if (ch == QLatin1Char('G') || ch == QLatin1Char(',')) {
            // A separator shows only once a digit stands to its left; before that a blank holds
            // its place so columns still line up, or nothing under FM.
            if (started)
                out += ch == QLatin1Char('G') ? group : QLatin1Char(',');
            else if (!fm)
                out += QLatin1Char(' ');
        } else {
            out += intMask[i];
        }
    }
    if (point >= 0) {
        out += mask[point].toUpper() == QLatin1Char('D') ? decimal : QLatin1Char('.');
        QString frac;
        int k = 0;
        int lastKept = -1;
        for (int i = 0; i < fracMask.size(); ++i) {
            const QChar ch = fracMask[i];
            if (ch == QLatin1Char('9') || ch == QLatin1Char('0')) {
                // The index stays inside fracValue because the value was printed with as many
                // decimals as the mask has digit positions.
                frac += fracValue[k++];
                // Remembers the last place that must stay, which is a 0 in the mask or a digit
                // other than zero. Under FM, 1.5 prints as '1,5' with 'D99' but '1,50' with 'D00'.
                if (ch == QLatin1Char('0') || frac.back() != QLatin1Char('0'))
                    lastKept = int(frac.size());
            } else {
                frac += ch;
            }
        }
        if (fm) {
            // FM drops trailing zeros of '9' positions.
            int keep = int(frac.size());
            while (keep > 0 && keep > lastKept && frac[keep - 1] == QLatin1Char('0'))
                --keep;
            frac.truncate(keep);
        }
        out += frac;
    }
    if (fm)
        return negative ? QLatin1Char('-') + out : out;
    // Sign position: a blank for positive numbers, right-aligned.
    const QString trimmed = out.trimmed();
    const QString sign = negative ? QStringLiteral("-") : QStringLiteral(" ");
    // The leading blanks are counted so the sign can sit directly before the first visible
    // character: -5 under '999' gives '  -5'.
    const int lead = int(out.size()) - int(QString(out).remove(QRegularExpression(QStringLiteral("^ +"))).size());
    return QString(lead, QLatin1Char(' ')) + sign + out.mid(lead);
}

namespace {

// Portuguese names in month order, used both to print and to read dates. They hold accented
// letters in UTF-8 and so must be decoded with fromUtf8 before being cut or measured.
const char *const kMonths[] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                               "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
// Starts on Monday to match QDate::dayOfWeek, which counts Monday as 1.
const char *const kDays[] = {"SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA",
                             "SEXTA-FEIRA", "SÁBADO", "DOMINGO"};

// Case of a name element follows the format: MONTH, Month, month.
QString cased(const QString &name, const QString &element)
{
    // The first two letters of the element decide: 'mon' gives 'mar', 'Mon' gives 'Mar' and 'MON'
    // gives 'MAR'.
    if (element[0].isLower())
        return name.toLower();
    if (element.size() > 1 && element[1].isLower())
        return name.left(1) + name.mid(1).toLower();
    return name;
}

struct Element {
    const char *token;
    int code;
};

// The first match wins, so a longer element must stand before its own prefix: YYYY before YY,
// MONTH before MON, HH24 and HH12 before HH. The codes are shared by the formatter and the parser,
// and a new one must be handled in both switches.
const Element kElements[] = {{"YYYY", 1}, {"HH24", 2}, {"MONTH", 3}, {"HH12", 4}, {"MON", 5}, {"DAY", 6},
                             {"YY", 7},   {"MM", 8},   {"DD", 9},    {"MI", 10},  {"SS", 11}, {"HH", 4},
                             {"DY", 12},  {"AM", 13},  {"PM", 13}};

// Returns 0 and leaves length alone when no element starts at i; the callers set length to 0
// beforehand and then step over one character themselves.
int matchElement(const QString &format, int i, int &length)
{
    for (const Element &e : kElements) {
        const QLatin1String token(e.token);
        if (format.mid(i, token.size()).compare(token, Qt::CaseInsensitive) == 0) {
            length = int(token.size());
            return e.code;
        }
    }
    return 0;
}

} // namespace

QString FormatOracleDate(double days, const QString &format)
{
    const QDateTime dt = toDateTime(days);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString f = format;
    bool fm = false;
    QString out;
    for (int i = 0; i < f.size();) {
        // FM switches padding off, and a second FM switches it on again. It drops the leading zero
        // of day, month and hour and the blanks after names, but minutes and seconds keep two
        // digits.
        if (f.mid(i, 2).compare(QLatin1String("FM"), Qt::CaseInsensitive) == 0) {
            fm = !fm;
            i += 2;
            continue;
        }
        if (f[i] == QLatin1Char('"')) {
            // Text in double quotes is copied as it stands, so letters in it are not taken for
            // elements. Without a closing quote the rest of the format is copied.
            const int end = f.indexOf(QLatin1Char('"'), i + 1);
            out += f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(f.size()) : end + 1;
            continue;
        }
        int length = 0;
        const int code = matchElement(f, i, length);
        const QString element = f.mid(i, length);
        auto two = [&](int v) { return fm ? QString::number(v) : QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        switch (code) {
        case 1: out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')); break;
        case 2: out += two(t.hour()); break;
        case 3: {
            const QString name = QString::fromUtf8(kMonths[d.month() - 1]);
            // Padded to nine characters, the length of FEVEREIRO, so that dates line up; day names
            // below are padded to thirteen for the same reason.
            out += cased(fm ? name : name.leftJustified(9), element);
            break;
        }
        case 4: out += two(t.hour() % 12 == 0 ? 12 : t.hour() % 12); break;
        case 5: out += cased(QString::fromUtf8(kMonths[d.month() - 1]).left(3), element); break;
        case 6: {
            const QString name = QString::fromUtf8(kDays[d.dayOfWeek() - 1]);
            out += cased(fm ? name : name.leftJustified(13), element);
            break;
        }
        case 7: out += QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0')); break;
        case 8: out += two(d.month()); break;
        case 9: out += two(d.day()); break;
        case 10: out += QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')); break;
        case 11: out += QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0')); break;
        case 12: out += cased(QString::fromUtf8(kDays[d.dayOfWeek() - 1]).left(3), element); break;
        case 13: out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        default:
            out += f[i];
            length = 1;
        }
        i += length;
    }
    return out;
}

// Reads text by the format and returns the Oracle message for what is wrong, or an empty string on
// success. The index p walks the text while i walks the format. Parts the format lacks keep their
// starting values, so 'MM/YYYY' gives midnight on the first of the month.
QString OracleDateProblem(const QString &textIn, const QString &formatIn, double &days)
{
    const QString text = textIn.trimmed();
    if (formatIn.isEmpty()) {
        // ISO forms as written by SQLite's own date functions.
        for (const char *iso : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(text, QLatin1String(iso));
            if (dt.isValid()) {
                days = fromDateTime(dt);
                return DateDaysProblem(days);
            }
        }
        return QLatin1String(kLiteralNotFormat);
    }
    const QString format = formatIn.toUpper();
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, hasMeridian = false;
    int p = 0;
    // Reads up to maxDigits digits and moves p past them, failing only if there are none. Fewer
    // digits are enough, so '5/3/2023' is read under DD/MM/YYYY.
    auto number = [&](int maxDigits, int &out) {
        int n = 0, v = 0;
        while (p < text.size() && n < maxDigits && text[p].isDigit()) {
            v = v * 10 + text[p].digitValue();
            ++p;
            ++n;
        }
        out = v;
        return n > 0;
    };
    for (int i = 0; i < format.size();) {
        if (format.mid(i, 2) == QLatin1String("FM")) {
            i += 2;
            continue;
        }
        int length = 0;
        const int code = matchElement(format, i, length);
        bool ok = true;
        // Each element is checked as it is read, in the order the format
        // gives them, as Oracle does.
        const char *outOfRange = nullptr;
        auto read = [&](int &field, int digits, int low, int high, const char *problem) {
            ok = number(digits, field);
            if (ok && (field < low || field > high))
                outOfRange = problem;
        };
        switch (code) {
        case 1: read(year, 4, 1, 9999, kYearOutOfRange); break;
        // Two-digit years below 50 fall in the 2000s and the others in the 1900s: 49 is 2049 and
        // 50 is 1950.
        case 7: ok = number(2, year); year += year < 50 ? 2000 : 1900; break;
        case 2: case 4: read(hour, 2, 0, 23, kHourOutOfRange); break;
        case 8: read(month, 2, 1, 12, kMonthNotValid); break;
        case 9: read(day, 2, 1, 31, kDayOutOfRange); break;
        case 10: read(minute, 2, 0, 59, kMinutesOutOfRange); break;
        case 11: read(second, 2, 0, 59, kSecondsOutOfRange); break;
        case 3: case 5: {
            ok = false;
            for (int m = 0; m < 12; ++m) {
                const QString name = QString::fromUtf8(kMonths[m]);
                const QString want = code == 5 ? name.left(3) : name;
                if (text.mid(p, want.size()).compare(want, Qt::CaseInsensitive) == 0) {
                    month = m + 1;
                    p += int(want.size());
                    ok = true;
                    break;
                }
            }
            break;
        }
        case 13:
            hasMeridian = true;
            pm = text.mid(p, 2).compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
            p += 2;
            break;
        default:
            length = 1;
            // Separators match any separator; a missing time part is allowed.
            if (p < text.size() && !text[p].isLetterOrNumber())
                ++p;
            else if (p < text.size())
                ok = false;
        }
        if (outOfRange)
            return QLatin1String(outOfRange);
        if (!ok) {
            // The text may stop before the time elements.
            if (p >= text.size() && code != 1 && code != 8 && code != 9)
                break;
            return QLatin1String(kLiteralNotFormat);
        }
        i += length;
        // Once the text has run out, the rest of the format may hold only time elements, which
        // keep their zeros. '15/03/2023' is midnight under 'DD/MM/YYYY HH24:MI:SS', but '15/03' is
        // refused because the year is still to come.
        if (p >= text.size()) {
            // Accept the rest of the format only if it is time.
            bool onlyTime = true;
            for (int k = i; k < format.size(); ++k) {
                int l = 0;
                const int c = matchElement(format, k, l);
                if (c == 1 || c == 7 || c == 8 || c == 9 || c == 3 || c == 5) {
                    onlyTime = false;
                    break;
                }
                // Steps over the whole element so its tail is not matched again as something else.
                if (l > 1)
                    k += l - 1;
            }
            if (!onlyTime)
                return QLatin1String(kLiteralNotFormat);
            break;
        }
    }
    // The format is used up but text remains. ImplicitDateProblem relies on this message to know
    // that a time may follow the date.
    if (p < text.size())
        return QLatin1String(kDateFormatEnds);
    if (hasMeridian && pm && hour < 12)
        hour += 12;
    // Each part is in range by now, but the combination may still not exist, as with 31/02.
    const QDate date(year, month, day);
    if (!date.isValid())
        return QLatin1String(kDateNotValidForMonth);
    days = fromDateTime(QDateTime(date, QTime(hour, minute, second)));
    return QString();
}

// Tries the session's format first and then a full date with time. Only a mismatch of shape leads
// to the second try; a real fault such as day 35 is reported at once. If both fail by shape, the
// message from the session's format is the one returned.
QString ImplicitDateProblem(const QString &text, const QString &sessionFormat, double &days)
{
    const QString problem = OracleDateProblem(text, sessionFormat.isEmpty() ? QStringLiteral("DD/MM/YYYY") : sessionFormat, days);
    auto mismatch = [](const QString &p) { return p == QLatin1String(kLiteralNotFormat) || p == QLatin1String(kDateFormatEnds); };
    if (!mismatch(problem))
        return problem;
    const QString withTime = OracleDateProblem(text, QStringLiteral("DD/MM/YYYY HH24:MI:SS"), days);
    return mismatch(withTime) ? problem : withTime;
}

bool ParseOracleDate(const QString &text, const QString &format, double &days)
{
    return OracleDateProblem(text, format, days).isEmpty();
}

QString DateDaysProblem(double days)
{
    // 01/01/0001 and 31/12/9999, the first and last day Oracle's DATE and
    // the fields hold.
    constexpr double kFirst = -693593, kEnd = 2958466;
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    // The upper limit is excluded, which lets any time on 31/12/9999 pass.
    if (!(days >= kFirst && days < kEnd))
        return QLatin1String(kYearOutOfRange);
    return QString();
}

// Checks a value against NUMBER(precision, scale) and, if stored is given, writes what the column
// would keep; a refusal leaves stored alone. A precision of zero or less means a plain NUMBER,
// which takes any finite value unrounded.
QString NumberProblem(double value, int precision, int scale, double *stored)
{
    if (std::isnan(value))
        return QLatin1String(kInvalidNumber);
    if (std::isinf(value))
        return QLatin1String(kNumericOverflow);
    if (precision <= 0) {
        if (stored)
            *stored = value;
        return QString();
    }
    const double rounded = RoundDecimal(value, scale);
    // The limit applies after rounding, as in Oracle: for NUMBER(5,2) 999.994 becomes 999.99 and
    // fits, while 999.995 becomes 1000 and is refused.
    if (std::fabs(rounded) >= std::pow(10.0, precision - scale))
        return QLatin1String(kPrecisionExceeded);
    if (stored)
        *stored = rounded;
    return QString();
}

void RegisterValueChecks(sqlite3 *db)
{
    // A table's CHECK constraints may call only what always gives the same
    // answer and has no effects.
    constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // The checks get no user data, so they can work only from their arguments and cannot see
    // session settings.
    sqlite3_create_function_v2(db, "SYS.FITS", 3, kPure, nullptr, fnFits, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "SYS.DATE", 1, kPure, nullptr, fnDateCheck, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "SYS.NUMBER", 1, kPure, nullptr, fnNumberCheck, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "SYS.NUMBER", 3, kPure, nullptr, fnNumberCheck, nullptr, nullptr, nullptr);
}

void RegisterOracleFunctions(Connection &connection)
{
    sqlite3 *db = SqliteHandle(connection);
    for (const Builtin &b : kBuiltins) {
        // SYSDATE is one moment for the whole statement, as Oracle's: marked
        // deterministic, SQLite reads the clock once per run of a statement
        // instead of on every row (a browse passes the day to a routine per
        // row), and the rows of one statement never straddle midnight.
        const int flags = std::strcmp(b.name, "SYS.SYSDATE") == 0 ? SQLITE_UTF8 | SQLITE_DETERMINISTIC : SQLITE_UTF8;
        // SQLite keeps the bare address of the connection, so the object must stay in place for as
        // long as these functions can be called.
        sqlite3_create_function_v2(db, b.name, b.arity, flags, &connection, b.fn, nullptr, nullptr, nullptr);
    }
    RegisterValueChecks(db);
    for (const Routine *routine : AllRoutines()) {
        // One RoutineCall is made for each routine and handed to SQLite, which deletes it when the
        // function is replaced or the database closes, and also if the registration fails.
        auto *call = new RoutineCall{&connection, routine};
        const QByteArray name = routine->name.toUtf8();
        // The argument count is fixed to the routine's full parameter list. Routines come after
        // the built-ins, so one with the same name and count would replace the built-in.
        sqlite3_create_function_v2(db, name.constData(), int(routine->params.size()), SQLITE_UTF8, call, fnRoutine,
                                   nullptr, nullptr, [](void *p) { delete static_cast<RoutineCall *>(p); });
    }
}

} // namespace db
