// The server speaks text: numbers, dates and texts are converted here, both
// ways, so that a value reads back as the SQLite side would hold it.
#include "platform/db/server/PgValues.h"
#include "platform/db/Errors.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/SqlTokens.h"
#include "platform/rtl/Currency.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace db::pg {

namespace {

const QDate kEpoch(1899, 12, 30);

// Days from 1970-01-01 of a day of the proleptic Gregorian calendar, the
// year astronomical (1 BC is 0), in whole-number arithmetic.
constexpr qint64 civilDays(qint64 year, int month, int day)
{
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const int shifted = month > 2 ? month - 3 : month + 9;
    const qint64 dayOfYear = (153 * shifted + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

constexpr qint64 kEpochDays = civilDays(1899, 12, 30);

// The powers of ten a double holds exactly.
constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

double daysOfText(const char *value, int length)
{
    const char *p = value, *end = value + length;
    auto digits = [&](int most) {
        qint64 v = 0;
        for (int n = 0; n < most && p < end && *p >= '0' && *p <= '9'; ++n)
            v = v * 10 + (*p++ - '0');
        return v;
    };
    // The year has four digits or more; "infinity" and the like have none.
    const char *yearStart = p;
    qint64 year = digits(9);
    if (p - yearStart < 4 || end - p < 6 || *p != '-')
        return 0;
    ++p;
    const int month = int(digits(2));
    ++p;
    const int day = int(digits(2));
    // After the time and a time zone, if any, an era of its own.
    if (length >= 3 && std::memcmp(end - 3, " BC", 3) == 0)
        year = 1 - year;
    double days = double(civilDays(year, month, day) - kEpochDays);
    if (end - p >= 9 && *p == ' ') {
        ++p;
        double seconds = double(digits(2)) * 3600.0;
        ++p;
        seconds += double(digits(2)) * 60.0;
        ++p;
        seconds += double(digits(2));
        if (end - p > 1 && *p == '.') {
            const char *fraction = ++p;
            const qint64 f = digits(6);
            seconds += double(f) / kTens[p - fraction];
        }
        days += seconds / 86400.0;
    }
    return days;
}

RawValue numberOfText(const char *value, int length)
{
    RawValue v;
    v.size = 0;
    const char *p = value, *end = value + length;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    quint64 mantissa = 0;
    int significant = 0;   // digits in the mantissa, leading zeros aside
    int scale = 0;         // of them after the point
    bool point = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (significant >= 18)
                break;
            mantissa = mantissa * 10 + quint64(*p - '0');
            significant += mantissa != 0;
            scale += point;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // NUMERIC affinity: whole values as integers, others as reals.
    if (p == end && !point && length < 19) {
        v.kind = RawValue::Integer;
        v.integer = negative ? -qint64(mantissa) : qint64(mantissa);
        return v;
    }
    v.kind = RawValue::Real;
    // Both the digits and the power of ten exact in a double: their
    // quotient is the nearest double to the text, as strtod gives it.
    if (p == end && significant <= 15 && scale <= 22) {
        const double d = double(mantissa) / kTens[scale];
        v.real = negative ? -d : d;
    } else {
        v.real = std::strtod(value, nullptr);
    }
    return v;
}

namespace {

// Text bound in a number's place converts as Oracle converts it: a plain
// number, or one written with the session's decimal sign ("1234,5"); the
// server's own words for NaN and the infinities are none. Text in a date's
// place converts as the embedded file converts it, under the session's
// format, and a day that does not exist is refused there with Oracle's
// reason; a text of another form is left to the server.
QVariant fromText(const QVariant &value, Oid type, const QVariant &nls)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    if (isDateOid(type)) {
        double days = 0;
        const QString problem = ImplicitDateProblem(value.toString(), QString(), days);
        if (problem.isEmpty())
            return QVariant(QString::fromLatin1(timestampText(days)));
        if (problem != QLatin1String(kLiteralNotFormat) && problem != QLatin1String(kDateFormatEnds))
            throw EDatabaseError(problem);
        return value;
    }
    if (!(type == kNumeric || type == kFloat8 || type == kFloat4))
        return value;
    QString s = value.toString().trimmed();
    // The server would read these as its numbers of the same names.
    static const QRegularExpression words(QStringLiteral("^[+-]?(nan|inf|infinity)$"), QRegularExpression::CaseInsensitiveOption);
    if (words.match(s).hasMatch())
        throw EDatabaseError(QLatin1String(kInvalidNumber));
    const QString characters = nls.toString();
    const QChar decimal = characters.isEmpty() ? QLatin1Char(',') : characters[0];
    bool ok = false;
    double number = s.toDouble(&ok);
    if (!ok && !s.isEmpty() && decimal != QLatin1Char('.')) {
        s.replace(decimal, QLatin1Char('.'));
        number = s.toDouble(&ok);
    }
    if (ok && !std::isfinite(number))
        throw EDatabaseError(QLatin1String(kInvalidNumber));
    return ok && s != value.toString().trimmed() ? QVariant(s) : value;
}

// A bind value as the server's text for a parameter of the given type.
bool paramText(const QVariant &value, Oid type, QByteArray &out, int &format)
{
    format = 0;
    if (!value.isValid() || value.isNull())
        return false;
    const bool date = isDateOid(type);
    switch (value.typeId()) {
    case QMetaType::Bool:
        out = type == kBool ? (value.toBool() ? "t" : "f") : (value.toBool() ? "1" : "0");
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        out = date ? timestampText(double(value.toLongLong())) : QByteArray::number(value.toLongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // Dates travel as days, as the fields hold them.
        if (date)
            if (const QString problem = DateDaysProblem(value.toDouble()); !problem.isEmpty())
                throw EDatabaseError(problem);
        out = date ? timestampText(value.toDouble())
                   : QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return true;
    case QMetaType::QDate:
        out = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return true;
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        if (type == kNumeric || type == kFloat8 || type == kFloat4 || type == kInt4 || type == kInt8 || type == kInt2) {
            // A date in a number's place is its day number, as the fields hold it.
            const double days = double(kEpoch.daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / 86400000.0;
            out = QByteArray::number(days, 'g', QLocale::FloatingPointShortest);
        } else if (date) {
            out = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        } else {
            // Text, or a place whose type the statement leaves open: the
            // date and time as the session writes them, which TO_CHAR,
            // TO_DATE and the timestamp columns read back.
            out = moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1();
        }
        return true;
    }
    case QMetaType::QByteArray:
        if (type != kBytea && type != 0 && value.toByteArray().contains('\0'))
            break;   // bytes in a text's place: as a text, refused below
        out = value.toByteArray();
        format = 1;
        return !out.isEmpty();
    default:
        if (value.metaType() == QMetaType::fromType<rtl::Currency>()) {
            out = QByteArray::number(value.value<rtl::Currency>().ToDouble(), 'f', 4);
            return true;
        }
        break;
    }
    out = value.toString().toUtf8();
    // The text protocol ends a value at its first NUL: the rest would be
    // lost without a word.
    if (out.contains('\0'))
        throw EDatabaseError(NulCharacterText(QStringLiteral("a value bound to a statement")));
    return !out.isEmpty();   // Oracle: the empty text is NULL
}

} // namespace

bool isDateOid(Oid type) { return type == kTimestamp || type == kDate || type == kTimestampTz; }

QByteArray timestampText(double days)
{
    // To the second, as Oracle's DATE holds it.
    const qint64 seconds = qint64(std::llround(days * 86400.0));
    const qint64 whole = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const QDate date = kEpoch.addDays(whole);
    const QTime time = QTime(0, 0).addSecs(int(seconds - whole * 86400));
    return (date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"))).toLatin1();
}

RawValue rawOf(const PGresult *r, int row, int column, Oid type, QByteArray &buffer)
{
    RawValue v;
    v.size = 0;
    if (PQgetisnull(r, row, column)) {
        v.kind = RawValue::Null;
        v.bytes = nullptr;
        return v;
    }
    const char *value = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (type) {
    case kBool:
        v.kind = RawValue::Integer;
        v.integer = value[0] == 't' ? 1 : 0;
        return v;
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        v.kind = RawValue::Integer;
        v.integer = std::strtoll(value, nullptr, 10);
        return v;
    case kNumeric:
        return numberOfText(value, length);
    case kFloat4:
    case kFloat8:
        v.kind = RawValue::Real;
        v.real = std::strtod(value, nullptr);
        return v;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        v.kind = RawValue::Real;
        v.real = daysOfText(value, length);
        return v;
    case kBytea: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &size);
        buffer = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        v.kind = size ? RawValue::Blob : RawValue::Null;
        v.bytes = buffer.constData();
        v.size = quint32(size);
        return v;
    }
    default:
        v.kind = RawValue::Text;
        v.bytes = value;
        v.size = quint32(length);
        return v;
    }
}

Values valuesOf(const std::vector<Oid> &types, const QVariantList &values, const QVariant &numericCharacters)
{
    const size_t n = types.size();
    Values v;
    v.texts.resize(n);
    v.pointers.assign(n, nullptr);
    v.lengths.assign(n, 0);
    v.formats.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (paramText(fromText(values.value(int(i)), types[i], numericCharacters), types[i], v.texts[i], v.formats[i])) {
            v.pointers[i] = v.texts[i].constData();
            v.lengths[i] = int(v.texts[i].size());
        }
    }
    return v;
}

QString sessionText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return value.toString();
    }
}

namespace {

// The parameters that stand alone as a column of a select list ("$20
// P_HOJE", "$3 AS x", "$4 FROM"): nothing around them gives them a type,
// and the server makes them text. A set operation's other branches would
// give theirs, so none counts in a select that has one.
QSet<int> loneColumns(const QByteArray &sql)
{
    QSet<int> lone;
    if (sql.isEmpty())
        return lone;
    const std::vector<SqlToken> t = TokenizeSql(QString::fromUtf8(sql), SqlLanguage::Postgres);
    // What may follow an expression where it is no column of its own.
    static const QSet<QString> after{
        QStringLiteral("AND"),    QStringLiteral("OR"),        QStringLiteral("IS"),      QStringLiteral("NOT"),
        QStringLiteral("IN"),     QStringLiteral("LIKE"),      QStringLiteral("ILIKE"),   QStringLiteral("SIMILAR"),
        QStringLiteral("BETWEEN"), QStringLiteral("ASC"),      QStringLiteral("DESC"),    QStringLiteral("NULLS"),
        QStringLiteral("THEN"),   QStringLiteral("ELSE"),      QStringLiteral("END"),     QStringLiteral("WHEN"),
        QStringLiteral("WHERE"),  QStringLiteral("GROUP"),     QStringLiteral("ORDER"),   QStringLiteral("HAVING"),
        QStringLiteral("LIMIT"),  QStringLiteral("OFFSET"),    QStringLiteral("FOR"),     QStringLiteral("ON"),
        QStringLiteral("JOIN"),   QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),   QStringLiteral("INNER"),
        QStringLiteral("CROSS"),  QStringLiteral("FULL"),      QStringLiteral("OUTER"),   QStringLiteral("COLLATE"),
        QStringLiteral("ESCAPE"), QStringLiteral("ISNULL"),    QStringLiteral("NOTNULL"), QStringLiteral("OVER"),
        QStringLiteral("FILTER"), QStringLiteral("WITHIN"),    QStringLiteral("RETURNING"), QStringLiteral("USING"),
        QStringLiteral("WINDOW"), QStringLiteral("FETCH"),     QStringLiteral("AT"),      QStringLiteral("OPERATOR"),
    };
    // Each token's parenthesis (-1: none), and those a set operation joins.
    std::vector<int> group(t.size(), -1);
    std::vector<int> open;
    QSet<int> joined;
    for (size_t i = 0; i < t.size(); ++i) {
        if (IsPunct(t[i], ")") && !open.empty())
            open.pop_back();
        group[i] = open.empty() ? -1 : open.back();
        if (IsPunct(t[i], "("))
            open.push_back(int(i));
        if (IsWord(t[i], "UNION") || IsWord(t[i], "INTERSECT") || IsWord(t[i], "EXCEPT"))
            joined.insert(group[i]);
    }
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i].kind != SqlToken::Param || t[i].sign != QLatin1Char('$') || joined.contains(group[i]))
            continue;
        const SqlToken &before = t[i - 1], &next = t[i + 1];
        const bool opens = IsPunct(before, ",") || IsWord(before, "SELECT") || IsWord(before, "DISTINCT");
        const bool named = next.kind == SqlToken::Quoted || (next.kind == SqlToken::Word && !after.contains(next.text));
        if (opens && named)
            lone.insert(t[i].text.toInt());
    }
    return lone;
}

} // namespace

// The types a first use guesses for its values, where no earlier session
// of this program prepared the statement: a number as a number (a whole
// one the server types as an integer is one, see AsNumbers), a date as a
// timestamp unless it stands alone as a column of the statement's
// (written as the text the server makes it), anything else as the server
// will type it.
std::vector<Oid> guessedTypes(const QVariantList &values, const QByteArray &sql)
{
    const QSet<int> lone = loneColumns(sql);
    static const int numbers[] = {QMetaType::Bool, QMetaType::Int,    QMetaType::UInt,   QMetaType::LongLong, QMetaType::ULongLong,
                                  QMetaType::Long, QMetaType::Short, QMetaType::Double, QMetaType::Float};
    std::vector<Oid> types;
    for (const QVariant &value : values) {
        const int kind = value.isNull() ? QMetaType::UnknownType : value.typeId();
        const bool number = std::find(std::begin(numbers), std::end(numbers), kind) != std::end(numbers)
                            || value.metaType() == QMetaType::fromType<rtl::Currency>();
        const bool date = kind == QMetaType::QDate || kind == QMetaType::QDateTime;
        types.push_back(number ? Oid(kNumeric) : date && !lone.contains(int(types.size()) + 1) ? Oid(kTimestamp) : Oid(0));
    }
    return types;
}

std::vector<Oid> parsedTypes(const std::vector<Oid> &encodedAs, const QByteArray &sql)
{
    std::vector<Oid> types(encodedAs.size(), 0);
    if (std::find(encodedAs.begin(), encodedAs.end(), Oid(kNumeric)) == encodedAs.end())
        return types;
    const std::vector<SqlToken> t = TokenizeSql(QString::fromUtf8(sql), SqlLanguage::Postgres);
    auto whole = [&t](size_t i) {
        if (i >= t.size() || t[i].kind != SqlToken::Number)
            return false;
        return std::all_of(t[i].text.begin(), t[i].text.end(), [](QChar c) { return c.isDigit(); });
    };
    static const QSet<QString> operators{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                         QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                         QStringLiteral(">="), QStringLiteral("+"),  QStringLiteral("-"),
                                         QStringLiteral("*"),  QStringLiteral("/")};
    auto op = [&t](size_t i) { return i < t.size() && t[i].kind == SqlToken::Punct && operators.contains(t[i].text); };
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != SqlToken::Param || t[i].sign != QLatin1Char('$'))
            continue;
        const int n = t[i].text.toInt();
        if (n < 1 || size_t(n) > encodedAs.size() || encodedAs[size_t(n) - 1] != kNumeric)
            continue;
        const bool beside = (op(i + 1) && whole(i + 2)) || (i >= 2 && op(i - 1) && whole(i - 2))
                            || (i >= 2 && IsPunct(t[i - 1], "(") && IsWord(t[i - 2], "COALESCE") && i + 3 < t.size()
                                && IsPunct(t[i + 1], ",") && whole(i + 2) && IsPunct(t[i + 3], ")"));
        if (beside)
            types[size_t(n) - 1] = kNumeric;
    }
    // A CASE (a DECODE) one of whose results is a whole number makes an
    // integer of a parameter that is another of its results.
    struct Branches {
        bool whole = false;
        std::vector<int> params;
    };
    std::vector<Branches> open;
    // The result after THEN or ELSE at `i`, bare or in parentheses, that
    // ends its branch: the token's index, or none.
    auto result = [&t](size_t i) -> std::optional<size_t> {
        const bool wrapped = i < t.size() && IsPunct(t[i], "(");
        const size_t at = wrapped ? i + 1 : i;
        size_t next = at + 1;
        if (wrapped) {
            if (next >= t.size() || !IsPunct(t[next], ")"))
                return std::nullopt;
            ++next;
        }
        if (next >= t.size() || !(IsWord(t[next], "WHEN") || IsWord(t[next], "ELSE") || IsWord(t[next], "END")))
            return std::nullopt;
        return at;
    };
    for (size_t i = 0; i < t.size(); ++i) {
        if (IsWord(t[i], "CASE")) {
            open.emplace_back();
        } else if (IsWord(t[i], "END") && !open.empty()) {
            const Branches b = open.back();
            open.pop_back();
            if (b.whole)
                for (int n : b.params)
                    types[size_t(n) - 1] = kNumeric;
        } else if ((IsWord(t[i], "THEN") || IsWord(t[i], "ELSE")) && !open.empty()) {
            const std::optional<size_t> at = result(i + 1);
            if (!at)
                continue;
            if (whole(*at))
                open.back().whole = true;
            else if (t[*at].kind == SqlToken::Param && t[*at].sign == QLatin1Char('$')) {
                const int n = t[*at].text.toInt();
                if (n >= 1 && size_t(n) <= encodedAs.size() && encodedAs[size_t(n) - 1] == kNumeric)
                    open.back().params.push_back(n);
            }
        }
    }
    return types;
}

bool sameValues(const Values &a, const Values &b)
{
    if (a.pointers.size() != b.pointers.size())
        return false;
    for (size_t i = 0; i < a.pointers.size(); ++i)
        if (!a.pointers[i] != !b.pointers[i] || a.formats[i] != b.formats[i] || (a.pointers[i] && a.texts[i] != b.texts[i]))
            return false;
    return true;
}

QByteArray typesGuard(const QByteArray &name, const QVariantList &values, const Values &sent, const QVariant &numericCharacters)
{
    // valuesOf writes a value apart from a text only for these; any other
    // type takes it as a text does.
    static const Oid apart[] = {kBool, kBytea, kInt8, kInt2, kInt4, kFloat4, kFloat8, kNumeric, kDate, kTimestamp, kTimestampTz};
    static const Oid runnable[] = {kBool, kBytea, kFloat4, kFloat8, kNumeric, kDate, kTimestamp, kTimestampTz, kText};
    QByteArrayList apartList;
    for (Oid t : apart)
        apartList << QByteArray::number(t);
    // Every name its catalogue's own: the session's search path may hold
    // operators of the same names.
    QByteArrayList conditions{"pg_catalog.cardinality(parameter_types) OPERATOR(pg_catalog.=) " + QByteArray::number(values.size())};
    for (qsizetype i = 0; i < values.size(); ++i) {
        QByteArrayList taking;
        bool others = false;
        for (Oid t : runnable) {
            Values one;
            try {
                one = valuesOf({t}, {values[i]}, numericCharacters);
            } catch (const EDatabaseError &) {
                continue;
            }
            const size_t at = size_t(i);
            const bool same = !one.pointers[0] == !sent.pointers[at] && one.formats[0] == sent.formats[at]
                              && (!one.pointers[0] || one.texts[0] == sent.texts[at]);
            if (!same)
                continue;
            if (t == kText)
                others = true;
            else
                taking << QByteArray::number(t);
        }
        if (taking.isEmpty() && !others)
            return {};
        const QByteArray type = "parameter_types[" + QByteArray::number(i + 1) + "]::pg_catalog.oid OPERATOR(pg_catalog.=) ANY ('{";
        QByteArrayList either;
        if (!taking.isEmpty())
            either << type + taking.join(",") + "}'::pg_catalog.oid[])";
        if (others)
            either << "NOT " + type + apartList.join(",") + "}'::pg_catalog.oid[])";
        conditions << "(" + either.join(" OR ") + ")";
    }
    // Refused by a cast that fails only where it is reached.
    return "SELECT CASE WHEN pg_catalog.count(*) OPERATOR(pg_catalog.=) 1 AND pg_catalog.bool_and(" + conditions.join(" AND ") +
           ") THEN 0 ELSE pg_catalog.concat('tolva-guess ', pg_catalog.count(*))::pg_catalog.int4 END "
           "FROM pg_catalog.pg_prepared_statements WHERE name OPERATOR(pg_catalog.=) '" + name + "'";
}

std::vector<std::optional<QByteArray>> hookValues(const Values &v)
{
    std::vector<std::optional<QByteArray>> sent;
    for (size_t i = 0; i < v.pointers.size(); ++i)
        sent.push_back(v.pointers[i] ? std::optional<QByteArray>(v.texts[i]) : std::nullopt);
    return sent;
}

} // namespace db::pg
