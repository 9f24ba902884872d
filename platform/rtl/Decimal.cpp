/*
 * Turns doubles and scaled integers into a string of significant decimal digits, rounds that
 * string by hand, and gives it back as digits, a double or a scaled integer. Both factories and
 * the rounding finish in Normalize, so the readers can rely on digits without outer zeros and on
 * zero being the empty string without a sign. Rounding to decimals becomes rounding to significant
 * digits by adding Exponent. ToScaled drops digits beyond its scale, so rounding has to come
 * first.
 */
#include "platform/rtl/Decimal.h"
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace rtl {

void Decimal::Normalize()
{
    // Each leading zero dropped moves the point: "005" with Exponent 3 becomes "5" with Exponent
    // 1, still 5.
    int lead = 0;
    while (lead < Digits.size() && Digits[lead] == '0') ++lead;
    if (lead) {
        Digits.remove(0, lead);
        Exponent -= lead;
    }
    while (!Digits.isEmpty() && Digits.back() == '0') Digits.chop(1);
    if (Digits.isEmpty()) {
        Negative = false;
        Exponent = 0;
    }
}

Decimal Decimal::FromDouble(double value, int precision)
{
    Decimal d;
    if (value == 0 || !std::isfinite(value)) return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    // "d.ddddde+XX"
    const char *e = std::strchr(buf, 'e');
    for (const char *p = buf; p < e; ++p)
        if (*p != '.') d.Digits += *p;
    // printf puts one digit before the point and this form puts none, hence the 1: 123.45 prints
    // with e+02 and gets Exponent 3.
    d.Exponent = std::atoi(e + 1) + 1;
    d.Negative = value < 0;
    d.Normalize();
    return d;
}

Decimal Decimal::FromScaled(std::int64_t raw, int scale)
{
    Decimal d;
    if (raw == 0) return d;
    d.Negative = raw < 0;
    // Digits of |raw| without overflow for INT64_MIN.
    const std::uint64_t u = raw < 0 ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    d.Digits = QByteArray::number(u);
    d.Exponent = int(d.Digits.size()) - scale;
    d.Normalize();
    return d;
}

void Decimal::RoundToDigits(int keep)
{
    if (keep >= Digits.size()) return;
    // The first digit lies more than one place below the last kept one, so the value cannot round
    // up: 0.0004 to two decimals gives keep -1 and zero.
    if (keep < 0) {
        *this = Decimal();
        return;
    }
    const bool up = Digits[keep] >= '5';
    Digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && Digits[i] == '9') Digits[i--] = '0';
        if (i >= 0) {
            Digits[i] = char(Digits[i] + 1);
        } else {
            // The carry ran through every kept digit: 9.99 to one decimal keeps "99", which turns
            // to "00" and then "100" with Exponent 2, that is 10.
            Digits.prepend('1');
            ++Exponent;
        }
    }
    Normalize();
}

void Decimal::RoundToDecimals(int decimals) { RoundToDigits(Exponent + decimals); }

QByteArray Decimal::IntegerDigits() const
{
    if (Exponent <= 0) return {};
    QByteArray r = Digits.left(Exponent);
    while (r.size() < Exponent) r += '0';
    return r;
}

QByteArray Decimal::FractionDigits(int decimals) const
{
    QByteArray r;
    for (int i = 0; i < decimals; ++i) {
        const int idx = Exponent + i;
        r += (idx >= 0 && idx < Digits.size()) ? Digits[idx] : '0';
    }
    return r;
}

double Decimal::ToDouble() const
{
    if (IsZero()) return 0.0;
    const QByteArray text = (Negative ? "-0." : "0.") + Digits + "e" + QByteArray::number(Exponent);
    double v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

bool Decimal::ToScaled(int scale, std::int64_t &result) const
{
    if (IsZero()) {
        result = 0;
        return true;
    }
    const int intLen = Exponent + scale;
    if (intLen > 19) return false;
    std::int64_t v = 0;
    for (int i = 0; i < intLen; ++i) {
        const int digit = (i >= 0 && i < Digits.size()) ? Digits[i] - '0' : 0;
        // Tested before multiplying, because signed overflow is undefined and could not be
        // detected afterwards.
        if (v > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return false;
        v = v * 10 + digit;
    }
    result = Negative ? -v : v;
    return true;
}

} // namespace rtl
