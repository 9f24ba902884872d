#pragma once
// Fixed-point money: an int64 count of ten-thousandths. Conversions from
// double round halves to even, as the platform's FPU did.
#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>

namespace rtl {

class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    explicit Currency(double value) : m_raw(FromDoubleRaw(value)) {}
    explicit constexpr Currency(int value) : m_raw(std::int64_t(value) * Scale) {}
    explicit constexpr Currency(std::int64_t value) : m_raw(value * Scale) {}

    static Currency FromDouble(double value) { return Currency(value); }
    static constexpr Currency FromRaw(std::int64_t raw) { Currency c; c.m_raw = raw; return c; }
    static constexpr Currency FromCents(std::int64_t cents) { return FromRaw(cents * 100); }
    // Decimal text with the settings' separator, as StrToFloat reads it; more
    // than four decimals round halves to even. Raises EConvertError
    // "'%s' is not a valid floating point value".
    static Currency FromString(const QString &text);
    static bool TryFromString(const QString &text, Currency &result);

    constexpr std::int64_t Raw() const { return m_raw; }
    double ToDouble() const { return double(m_raw) / Scale; }
    // Whole cents, halves away from zero.
    std::int64_t Cents() const;
    // Cents as zero-filled digits ("0000001234" for 12.34 and width 10); a
    // negative amount gets a leading '-'.
    QString CentsText(int width) const;
    // Text with the decimal comma and only the decimals needed ("10,5", "3").
    QString ToString() const;
    // Rounds to the given decimals (0..4), halves to even.
    Currency RoundedTo(int decimals) const;

    Currency operator-() const { return FromRaw(-m_raw); }
    Currency &operator+=(Currency o) { m_raw += o.m_raw; return *this; }
    Currency &operator-=(Currency o) { m_raw -= o.m_raw; return *this; }
    Currency &operator*=(std::int64_t n) { m_raw *= n; return *this; }
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, std::int64_t n) { return a *= n; }
    friend Currency operator*(std::int64_t n, Currency a) { return a *= n; }
    friend Currency operator*(Currency a, int n) { return a *= n; }
    friend Currency operator*(int n, Currency a) { return a *= n; }
    // Products and quotients keep four decimals, halves to even.
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator*(Currency a, double b);
    friend Currency operator/(Currency a, Currency b);  // EConvertError on zero
    friend Currency operator/(Currency a, std::int64_t n);
    friend Currency operator/(Currency a, int n) { return a / std::int64_t(n); }

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    static std::int64_t FromDoubleRaw(double value);
    std::int64_t m_raw = 0;
};

} // namespace rtl

Q_DECLARE_METATYPE(rtl::Currency)
