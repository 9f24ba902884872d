#pragma once
// Decimal digit form of a number, the base of every rounding for display:
// value = 0.d1d2d3... x 10^Exponent. Used inside the layer.
#include <QByteArray>
#include <cstdint>

namespace rtl {

struct Decimal {
    bool Negative = false;
    QByteArray Digits;  // significant digits, no leading or trailing zeros; empty = zero
    int Exponent = 0;

    // The 15-significant-digit form of a double.
    static Decimal FromDouble(double value, int precision = 15);
    // Exact form of a scaled integer (raw / 10^scale).
    static Decimal FromScaled(std::int64_t raw, int scale);

    bool IsZero() const { return Digits.isEmpty(); }
    // Rounds to the given decimals, halves away from zero.
    void RoundToDecimals(int decimals);
    // Rounds to the given significant digits, halves away from zero.
    void RoundToDigits(int digits);
    // Integer part digits ("" when below 1) and exactly 'decimals' fraction digits.
    QByteArray IntegerDigits() const;
    QByteArray FractionDigits(int decimals) const;
    double ToDouble() const;
    // Scaled integer (value x 10^scale) of an already rounded value; false on overflow.
    bool ToScaled(int scale, std::int64_t &result) const;

private:
    void Normalize();
};

} // namespace rtl
