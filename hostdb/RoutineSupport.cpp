/*
 * Converts database variants to the numbers, day counts and text that routines compute with, and
 * lets a table row stand in for a routine's result. Dates travel as days since kEpoch, so the
 * number and text conversions both pass them through ToDays. A function registered here first asks
 * FixedResult, which builds its lookup key with ToText, and runs its body only when no row
 * matches.
 */
#include "hostdb/RoutineSupport.h"

#include "platform/db/Errors.h"
#include "platform/db/OracleFunctions.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

namespace hostdb::detail {

namespace {
// Day 0 of the day counts: 1 January 1900 is day 2, and noon on it is 2.5.
const QDate kEpoch(1899, 12, 30);
}

// An empty string counts as null, as in Oracle. A string of blanks does not, and the number
// conversion raises an error for it.
bool IsNull(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

std::optional<double> ToOptionalNumber(const QVariant &v)
{
    if (IsNull(v))
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ToDays(v);
    case QMetaType::QString: {
        QString text = v.toString().trimmed();
        // A comma marks the decimals and makes the dots thousands separators: "1.234,56" becomes
        // 1234.56, while "1.234" stays 1.234.
        if (text.contains(QLatin1Char(',')))
            text = text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            throw db::EDatabaseError(QStringLiteral("ORA-01722: invalid number"));
        return d;
    }
    default:
        return v.toDouble();
    }
}

double ToNumber(const QVariant &v, double fallback)
{
    return ToOptionalNumber(v).value_or(fallback);
}

std::optional<double> ToDays(const QVariant &v)
{
    if (IsNull(v))
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QDate:
        return double(kEpoch.daysTo(v.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return double(kEpoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    case QMetaType::QString: {
        const QString text = v.toString().trimmed();
        // The whole text must fit a format; text that fits none may still be a plain day number.
        for (const char *format : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(format));
            if (dt.isValid())
                return double(kEpoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
        }
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok)
            return d;
        throw db::EDatabaseError(QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"));
    }
    default:
        return v.toDouble();
    }
}

double Day(double days)
{
    // The small addition lifts a day that rounding left just short, such as 2.9999999999, to 3. It
    // is less than a millisecond, so 23:59:59.999 keeps its day.
    return std::floor(days + 1e-9);
}

QString ToText(const QVariant &v)
{
    if (IsNull(v))
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Whole values print without decimals or exponent, so 12.0 gives "12" in the argument
        // keys.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return ToText(QVariant(*ToDays(v)));
    return v.toString();
}

QVariant Round2(double value)
{
    return QVariant(db::RoundDecimal(value, 2));
}

std::optional<QVariant> FixedResult(db::Connection &c, const QString &routine, const QVariantList &args)
{
    QStringList texts;
    for (const QVariant &a : args)
        texts << ToText(a);
    // Arguments 12 and "A" give the key "12|A". A row with null ARGUMENTOS fits any arguments, but
    // sorts after an exact match.
    const QList<QVariantList> rows = c.SelectRows(
        QStringLiteral("SELECT RESULTADO FROM \"TOLVA.RESULTADO_ROTINA\" WHERE UPPER(ROTINA) = ?1 "
                       "AND (ARGUMENTOS IS NULL OR ARGUMENTOS = ?2) ORDER BY ARGUMENTOS IS NULL LIMIT 1"),
        {routine.toUpper(), texts.join(QLatin1Char('|'))});
    if (rows.isEmpty())
        return std::nullopt;
    // A row holding a null result still counts as found, so the body is not run.
    return rows.first().value(0);
}

void RegisterValueFunction(const QString &name, int arity, db::RoutineBody body)
{
    db::RegisterFunction(name, arity, [name, body = std::move(body)](db::Connection &c, QVariantList &args) {
        if (auto fixed = FixedResult(c, name, args))
            return *fixed;
        return body(c, args);
    });
}

} // namespace hostdb::detail
