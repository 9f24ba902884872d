/*
 * Builds fixed-point amounts from doubles and text, and multiplies, divides and rounds them.
 * Parsed digits, products and scaled dividends are held in 128 bits, brought back to
 * ten-thousandths by DivideHalfEven and only then checked against the int64 range, so a result
 * that does not fit raises EConvertError, or returns false from TryFromString, instead of
 * wrapping. A product with a double goes through long double instead.
 */
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Parse.h"
#include <cmath>
#include <limits>

namespace rtl {

namespace {

using Wide = __int128;

[[noreturn]] void Overflow() { throw EConvertError(QStringLiteral("Currency value out of range")); }

std::int64_t Narrow(Wide v)
{
    if (v > Wide(std::numeric_limits<std::int64_t>::max()) || v < Wide(std::numeric_limits<std::int64_t>::min())) Overflow();
    return std::int64_t(v);
}

// n / d with halves to even.
Wide DivideHalfEven(Wide n, Wide d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // The quotient truncates towards zero and the remainder takes the sign of n, so the correction
    // steps away from zero: 25 / 10 stays 2, 35 / 10 becomes 4 and -35 / 10 becomes -4.
    Wide q = n / d;
    Wide r = n % d;
    const Wide twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && (q % 2 != 0))) q += (r < 0 ? -1 : 1);
    return q;
}

} // namespace

std::int64_t Currency::FromDoubleRaw(double value)
{
    if (!std::isfinite(value)) Overflow();
    // Extended precision and the FPU's default rounding, as the platform scaled it.
    const long double scaled = std::nearbyint(static_cast<long double>(value) * Scale);
    // Tested before the cast, since converting a floating value outside the int64 range is
    // undefined.
    if (scaled >= 9.2233720368547758e18L || scaled < -9.2233720368547758e18L) Overflow();
    return std::int64_t(scaled);
}

bool Currency::TryFromString(const QString &text, Currency &result)
{
    const QString t = text.trimmed();
    const QChar dec = Settings().DecimalSeparator;
    int i = 0;
    const int n = int(t.size());
    bool negative = false;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) negative = t[i++] == QLatin1Char('-');
    Wide v = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c == dec && !point) {
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        v = v * 10 + (c.unicode() - '0');
        ++digits;
        if (point) ++decimals;
        // Thirty digits, leading zeros included, leave room in 128 bits for the scaling by up to
        // 10000 below.
        if (digits > 30) return false;
    }
    if (digits == 0) return false;
    Wide raw = v;
    if (decimals <= 4) {
        for (int k = decimals; k < 4; ++k) raw *= 10;
    } else {
        Wide f = 1;
        for (int k = 4; k < decimals; ++k) f *= 10;
        // 123456 read with five decimals is divided by 10 and gives raw 12346, that is 1.2346.
        raw = DivideHalfEven(v, f);
    }
    if (negative) raw = -raw;
    if (raw > Wide(std::numeric_limits<std::int64_t>::max()) || raw < Wide(std::numeric_limits<std::int64_t>::min())) return false;
    result = FromRaw(std::int64_t(raw));
    return true;
}

Currency Currency::FromString(const QString &text)
{
    return detail::ParseOrRaise(TryFromString, text, detail::NotFloatText);
}

std::int64_t Currency::Cents() const
{
    // A raw 12250 (1.2250) gives 123 cents here, while RoundedTo(2) gives 1.22.
    std::int64_t q = m_raw / 100;
    const std::int64_t r = m_raw % 100;
    if (r >= 50) ++q;
    else if (r <= -50) --q;
    return q;
}

QString Currency::CentsText(int width) const
{
    const std::int64_t c = Cents();
    const QString digits = QString::number(c < 0 ? -quint64(c) : quint64(c)).rightJustified(width, QLatin1Char('0'));
    return c < 0 ? QLatin1Char('-') + digits : digits;
}

QString Currency::ToString() const { return CurrToStr(*this); }

Currency Currency::RoundedTo(int decimals) const
{
    if (decimals >= 4) return *this;
    if (decimals < 0) decimals = 0;
    Wide f = 1;
    for (int k = decimals; k < 4; ++k) f *= 10;
    return FromRaw(Narrow(DivideHalfEven(m_raw, f) * f));
}

Currency operator*(Currency a, Currency b) { return Currency::FromRaw(Narrow(DivideHalfEven(Wide(a.m_raw) * b.m_raw, Currency::Scale))); }

Currency operator*(Currency a, double b)
{
    const long double v = std::nearbyint(static_cast<long double>(a.m_raw) * b);
    if (!std::isfinite(double(v)) || v >= 9.2233720368547758e18L || v < -9.2233720368547758e18L) Overflow();
    return Currency::FromRaw(std::int64_t(v));
}

Currency operator/(Currency a, Currency b)
{
    if (b.m_raw == 0) throw EConvertError(QStringLiteral("Division by zero"));
    // Scaling the dividend first keeps the four decimals: 1 / 3 is 100000000 / 30000, raw 3333.
    return Currency::FromRaw(Narrow(DivideHalfEven(Wide(a.m_raw) * Currency::Scale, b.m_raw)));
}

Currency operator/(Currency a, std::int64_t n)
{
    if (n == 0) throw EConvertError(QStringLiteral("Division by zero"));
    // The divisor is a plain count, so nothing is scaled; the wide dividend lets Narrow catch the
    // lowest value divided by -1.
    return Currency::FromRaw(Narrow(DivideHalfEven(a.m_raw, n)));
}

} // namespace rtl
