/*
 * Builds, prints and compares cell values. The factories are where the rules are kept: a Number is
 * always finite, and an Error always carries a real error value. One text field serves both texts
 * and error details, so its meaning depends on the kind.
 */
#include "platform/sheet/Value.h"

#include <cmath>
#include <cstdlib>

namespace sheet {

namespace {
struct ErrorName { ErrorValue error; const char *text; };
constexpr ErrorName kErrorNames[] = {
    {ErrorValue::Null, "#NULL!"}, {ErrorValue::Div0, "#DIV/0!"}, {ErrorValue::Value, "#VALUE!"},
    {ErrorValue::Ref, "#REF!"},   {ErrorValue::Name, "#NAME?"},  {ErrorValue::Num, "#NUM!"},
    {ErrorValue::NA, "#N/A"},
};
} // namespace

QString ErrorText(ErrorValue e)
{
    for (const auto &n : kErrorNames)
        if (n.error == e)
            return QString::fromLatin1(n.text);
    return {};
}

Value Value::Number(double v)
{
    if (!std::isfinite(v))
        return Error(ErrorValue::Num);
    Value r;
    r.m_kind = Kind::Number;
    r.m_number = v == 0 ? 0.0 : v;  // no negative zero
    return r;
}

Value Value::Text(QString s)
{
    Value r;
    r.m_kind = Kind::Text;
    r.m_text = std::move(s);
    return r;
}

Value Value::Boolean(bool b)
{
    Value r;
    r.m_kind = Kind::Boolean;
    r.m_number = b ? 1 : 0;
    return r;
}

// None would make an error without a name, so it becomes #VALUE!.
Value Value::Error(ErrorValue e, QString detail)
{
    Value r;
    r.m_kind = Kind::Error;
    r.m_error = e == ErrorValue::None ? ErrorValue::Value : e;
    r.m_text = std::move(detail);
    return r;
}

QString Value::ErrorMessage() const
{
    const QString t = ErrorText(m_error);
    return m_text.isEmpty() ? t : t + QStringLiteral(" (") + m_text + QLatin1Char(')');
}

QString Value::ToString() const
{
    switch (m_kind) {
    case Kind::Empty: return {};
    case Kind::Text: return m_text;
    case Kind::Boolean: return boolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Error: return ErrorText(m_error);
    case Kind::Number: break;
    }
    // Below 1e15 a whole number prints in full from an integer; from there on the general format
    // takes over, and 1e15 prints as 1E+15.
    if (m_number == std::trunc(m_number) && std::fabs(m_number) < 1e15)
        return QString::number(static_cast<long long>(m_number));
    QString s = QString::number(m_number, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // Excel writes exponents as E+20 / E-05.
        QString mantissa = s.left(e), exponent = s.mid(e + 1);
        // Relies on Qt writing a sign after the "e". The digits are then brought to at least two:
        // "05" stays, and "100" keeps all three.
        const QChar sign = exponent.at(0);
        exponent = exponent.mid(1);
        while (exponent.size() > 2 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        if (exponent.size() < 2)
            exponent.prepend(QLatin1Char('0'));
        s = mantissa + QLatin1Char('E') + sign + exponent;
    }
    return s;
}

// Kinds must match first, so TRUE does not equal 1. Errors compare without their detail.
bool Value::operator==(const Value &o) const
{
    if (m_kind != o.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Empty: return true;
    case Kind::Text: return m_text == o.m_text;
    case Kind::Error: return m_error == o.m_error;
    default: return m_number == o.m_number;
    }
}

} // namespace sheet
