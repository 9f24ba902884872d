/*
 * Turns numbers into text and back, taking separators from Settings(). Floating-point and currency
 * values become a Decimal first; FormatDecimal then picks a mask section, MaskLayout measures it
 * and ApplySection lays the digits out, while General writes the form that needs no mask. Format
 * reads its specifiers and passes numeric arguments to the same helpers. The TryStrTo functions do
 * the parsing and report bad text by returning false; the variants that raise or take a default
 * wrap them. Edit masks and the rounding functions stand on their own at the end.
 */
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Decimal.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Parse.h"
#include "platform/rtl/Variant.h"
#include <charconv>
#include <cmath>
#include <limits>

namespace rtl {

namespace {

// Splits a mask on ';' outside quotes.
QStringList MaskSections(const QString &mask)
{
    // Starts with one empty section, so the result has at least one entry and index 0 is valid
    // even for an empty mask.
    QStringList sections{QString()};
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << QString();
            continue;
        }
        // The quotes stay in the section text, because MaskLayout and ApplySection need them to
        // recognise literals themselves.
        sections.back() += c;
    }
    return sections;
}

// Measures one mask section before any digit is written, since the first integer place must know
// how many places follow it. Its reading of quotes, the point and the exponent has to match that
// of ApplySection, or digits land in the wrong places. For "#,##0.0#" it finds IntPlaces 4,
// IntZeros 1, DecPlaces 2, DecZeros 1 and Thousands set.
struct MaskLayout {
    int IntPlaces = 0;       // '0' and '#' before the decimal point
    int IntZeros = 0;        // integer places from the first '0' on
    int DecPlaces = 0;       // places after the decimal point
    int DecZeros = 0;        // decimals up to the last '0'
    bool Thousands = false;
    bool Scientific = false;
    int ExpZeros = 0;

    explicit MaskLayout(const QString &s)
    {
        bool afterPoint = false;
        bool seenIntZero = false;
        QChar quote;
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (Scientific) {
                // Once the exponent has begun, a '0' sets the minimum exponent width and no longer
                // counts as a decimal place.
                if (c == QLatin1Char('0')) ++ExpZeros;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                if (afterPoint) {
                    ++DecPlaces;
                    // Takes the position of the last '0', so "0.#0" demands two decimals even
                    // though its first one is a '#'.
                    if (c == QLatin1Char('0')) DecZeros = DecPlaces;
                } else {
                    ++IntPlaces;
                    if (c == QLatin1Char('0')) seenIntZero = true;
                    // Every place after the first '0' counts as well, a '#' included: "0##" pads 5
                    // to 005.
                    if (seenIntZero) ++IntZeros;
                }
            } else if (c == QLatin1Char('.')) {
                afterPoint = true;
            } else if (c == QLatin1Char(',')) {
                Thousands = true;
            } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < s.size()
                       && (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
                Scientific = true;
            }
        }
    }
};

// Lays the digits out along the mask section.
QString ApplySection(const QString &s, const MaskLayout &m, QByteArray intDigits, const QByteArray &fracAll, int exponent,
                     bool minus)
{
    const FormatSettings &fs = Settings();
    // Trailing zeros go only as far as DecZeros allows: with "0.0##" the fraction 500 shrinks to 5
    // and 000 to 0. Integer digits are padded on the left up to IntZeros, so len below already
    // includes the padding.
    QByteArray frac = fracAll;
    while (frac.size() > m.DecZeros && frac.endsWith('0')) frac.chop(1);
    while (intDigits.size() < m.IntZeros) intDigits.prepend('0');

    QString out;
    if (minus) out += QLatin1Char('-');
    int intPlace = 0, decPlace = 0;
    bool afterPoint = false, pointDone = false;
    const int len = int(intDigits.size());
    auto emitInt = [&](int from, int to) {
        for (int t = from; t <= to; ++t) {
            out += QLatin1Char(intDigits[t]);
            // Separators are placed by the number of digits still to come, which keeps the
            // grouping right for numbers longer than the mask.
            const int remaining = len - 1 - t;
            if (m.Thousands && remaining > 0 && remaining % 3 == 0) out += fs.ThousandSeparator;
        }
    };
    QChar quote;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (decPlace < frac.size()) out += QLatin1Char(frac[decPlace]);
                ++decPlace;
            } else {
                // slot is the index of the digit that belongs to this place, with the digits
                // aligned to the right of the mask. The first place also writes all digits that
                // exceed the mask: 1234567 under "#,##0" has len 7 and IntPlaces 4, so slot is 3
                // and "1,234," comes out at once, followed by 5, 6 and 7. A negative slot means
                // that the number is shorter than the mask, and the place stays empty.
                const int slot = len - (m.IntPlaces - intPlace);
                if (intPlace == 0) emitInt(0, slot);
                else if (slot >= 0) emitInt(slot, slot);
                ++intPlace;
            }
        } else if (c == QLatin1Char('.')) {
            if (!pointDone) {
                // A mask such as ".00" has no integer place to carry the integer digits, so they
                // are written in front of the point.
                if (m.IntPlaces == 0) emitInt(0, len - 1);
                // With every decimal trimmed away the separator goes too: 5 under "0.##" gives
                // "5".
                if (!frac.isEmpty()) out += fs.DecimalSeparator;
                pointDone = afterPoint = true;
            }
        } else if (c == QLatin1Char(',')) {
            // Thousands flag only.
        } else if (m.Scientific && (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < s.size()
                   && (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
            out += c;
            // A negative exponent shows its minus under both E+ and E-; a positive one shows a
            // plus only under E+.
            if (exponent < 0) out += QLatin1Char('-');
            else if (s[i + 1] == QLatin1Char('+')) out += QLatin1Char('+');
            // Steps over the sign and then the zeros, which MaskLayout has already counted in
            // ExpZeros; otherwise they would be laid out as digit places.
            ++i;
            while (i + 1 < s.size() && s[i + 1] == QLatin1Char('0')) ++i;
            out += QString::number(std::abs(exponent)).rightJustified(m.ExpZeros, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

QString General(const Decimal &dIn, int precision);

// Chooses the section, rounds to what that section can show and hands the digits to ApplySection.
// original serves only to recognise NaN and infinities, so callers whose value can be neither pass
// 0.0.
QString FormatDecimal(const QString &mask, const Decimal &value, double original)
{
    if (std::isnan(original)) return QStringLiteral("NAN");
    if (std::isinf(original)) return original > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (mask.isEmpty()) return General(value, 15);
    const QStringList sections = MaskSections(mask);
    // A missing or empty section does not count, and the value then falls back to the first one.
    auto pick = [&](int index) { return index < sections.size() && !sections[index].isEmpty(); };
    int index = 0;
    if (value.IsZero()) index = pick(2) ? 2 : 0;
    else if (value.Negative && pick(1)) index = 1;

    // The second pass runs only when rounding has produced zero. With "0.00;(0.00);none", -0.001
    // starts in the negative section, rounds to zero and is then written by the third.
    for (int pass = 0; pass < 2; ++pass) {
        const QString &section = sections[index];
        const MaskLayout m(section);
        Decimal d = value;
        int exponent = 0;
        if (m.Scientific) {
            if (!d.IsZero()) {
                // Keeps as many significant digits as the mask has places, then moves the rest of
                // the magnitude into the exponent. For 12345 and "0.00E+00", three digits remain,
                // exponent becomes 5 - 1 = 4 and d.Exponent becomes 1, which gives "1.23E+04".
                d.RoundToDigits(std::max(1, m.IntPlaces) + m.DecPlaces);
                exponent = d.Exponent - std::max(1, m.IntPlaces);
                d.Exponent -= exponent;
            }
        } else {
            if (d.Exponent > 18) return (d.Negative ? QStringLiteral("-") : QString()) + General(d, 15);
            d.RoundToDecimals(m.DecPlaces);
        }
        // A value that rounds to zero takes the zero section when there is one.
        if (d.IsZero() && !value.IsZero() && pass == 0 && pick(2) && index != 2) {
            index = 2;
            continue;
        }
        // A separate negative section marks the sign in its own way, for instance with
        // parentheses, so a minus is added only in the first section.
        const bool minus = d.Negative && index == 0;
        return ApplySection(section, m, d.IntegerDigits(), d.FractionDigits(m.DecPlaces), exponent, minus);
    }
    return QString();
}

// Writes up to precision significant digits without a mask. Decimal's Exponent is the number of
// digits before the decimal point, so 12.5 has the digits 125 and Exponent 2.
QString General(const Decimal &dIn, int precision)
{
    const FormatSettings &fs = Settings();
    Decimal d = dIn;
    d.RoundToDigits(precision);
    if (d.IsZero()) return QStringLiteral("0");
    QString out = d.Negative ? QStringLiteral("-") : QString();
    const QString digits = QString::fromLatin1(d.Digits);
    // With precision 15, 1e15 has Exponent 16 and takes the exponent form, while 0.0001 has
    // Exponent -3 and is still written out. 0.00001 has -4 and becomes "1E-5".
    if (d.Exponent > precision || d.Exponent < -3) {
        out += digits[0];
        if (digits.size() > 1) out += fs.DecimalSeparator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.Exponent - 1);
    } else if (d.Exponent <= 0) {
        // Exponent is zero or negative here, and its size is the number of zeros after the point:
        // 0.00123 has the digits 123 and Exponent -2.
        out += QLatin1Char('0') + QString(fs.DecimalSeparator) + QString(-d.Exponent, QLatin1Char('0')) + digits;
    } else {
        out += QString::fromLatin1(d.IntegerDigits());
        if (digits.size() > d.Exponent) out += fs.DecimalSeparator + digits.mid(d.Exponent);
    }
    return out;
}

} // namespace

QString FormatFloat(const QString &mask, double value)
{
    return FormatDecimal(mask, Decimal::FromDouble(value), value);
}

QString FormatCurr(const QString &mask, Currency value)
{
    return FormatDecimal(mask, Decimal::FromScaled(value.Raw(), 4), 0.0);
}

QString FloatToStr(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return General(Decimal::FromDouble(value), 15);
}

// A Currency is a 64-bit integer scaled by four decimals, so 19 digits are enough to show any
// value unrounded.
QString CurrToStr(Currency value) { return General(Decimal::FromScaled(value.Raw(), 4), 19); }

// Checks the syntax itself and copies the accepted characters into plain ASCII with '.' as the
// point, because std::from_chars ignores the platform's separator. result is written only on
// success.
bool TryStrToFloat(const QString &s, double &result)
{
    const QString t = s.trimmed();
    const QChar dec = Settings().DecimalSeparator;
    QByteArray text;
    int i = 0;
    const int n = int(t.size());
    auto digit = [&](int k) { return k < n && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9'); };
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) text += char(t[i++].unicode());
    int mantissa = 0;
    while (digit(i)) { text += char(t[i++].unicode()); ++mantissa; }
    if (i < n && t[i] == dec) {
        text += '.';
        ++i;
        while (digit(i)) { text += char(t[i++].unicode()); ++mantissa; }
    }
    // At least one digit is needed before or after the separator, so a lone sign or separator
    // fails.
    if (mantissa == 0) return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        text += 'e';
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) text += char(t[i++].unicode());
        if (!digit(i)) return false;
        while (digit(i)) text += char(t[i++].unicode());
    }
    // Everything must have been consumed; a thousands separator inside the number therefore makes
    // the text invalid.
    if (i != n) return false;
    const char *begin = text.constData();
    // std::from_chars accepts a leading minus but no plus.
    if (*begin == '+') ++begin;
    double v = 0;
    const auto r = std::from_chars(begin, text.constData() + text.size(), v);
    // A number too large for a double, such as 1e400, is reported through r.ec and refused.
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    result = v;
    return true;
}

double StrToFloat(const QString &s) { return detail::ParseOrRaise(TryStrToFloat, s, detail::NotFloatText); }
double StrToFloatDef(const QString &s, double def) { return detail::ParseOr(TryStrToFloat, s, def); }

// Skips leading blanks only, so a trailing blank makes the text invalid. The sign comes before the
// hex prefix: "-$10" gives -16. result is left untouched on failure.
bool TryStrToInt64(const QString &s, qint64 &result)
{
    int i = 0;
    const int n = int(s.size());
    while (i < n && s[i] == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) negative = s[i++] == QLatin1Char('-');
    int base = 10;
    if (i < n && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Catches empty text, a lone sign and a prefix without digits.
    if (i >= n) return false;
    // Accumulate negatively so the most negative value fits.
    qint64 v = 0;
    const qint64 limit = std::numeric_limits<qint64>::min();
    for (; i < n; ++i) {
        const ushort u = s[i].unicode();
        int d;
        if (u >= '0' && u <= '9') d = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f') d = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F') d = u - 'A' + 10;
        else return false;
        // Tests for overflow before multiplying. The division truncates towards zero, so the bound
        // is exact: in base 10 a last digit of 8 gives -922337203685477580 and still passes with v
        // at that value, while 9 gives -922337203685477579 and refuses it.
        if (v < (limit + d) / base) return false;
        v = v * base - d;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so without its minus sign the number is
        // out of range.
        if (v == limit) return false;
        v = -v;
    }
    result = v;
    return true;
}

bool TryStrToInt(const QString &s, int &result)
{
    qint64 v;
    if (!TryStrToInt64(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    result = int(v);
    return true;
}

int StrToInt(const QString &s) { return detail::ParseOrRaise(TryStrToInt, s, detail::NotIntegerText); }
int StrToIntDef(const QString &s, int def) { return detail::ParseOr(TryStrToInt, s, def); }
qint64 StrToInt64(const QString &s) { return detail::ParseOrRaise(TryStrToInt64, s, detail::NotIntegerText); }
qint64 StrToInt64Def(const QString &s, qint64 def) { return detail::ParseOr(TryStrToInt64, s, def); }

QString IntToStr(qint64 value) { return QString::number(value); }

QString IntToHex(qint64 value, int digits)
{
    // The unsigned cast writes negative numbers in two's complement, so -1 becomes sixteen F.
    // digits is a minimum width and cuts nothing off.
    return QString::number(quint64(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// Format

namespace {

[[noreturn]] void BadFormat(const QString &format)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// Bool is not in the list, so Format refuses a bool argument for %d.
bool IsIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsCurrency(const QVariant &v) { return v.metaType() == QMetaType::fromType<Currency>(); }

bool IsNumber(const QVariant &v)
{
    return IsIntegral(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || IsCurrency(v);
}

// Integers and currency go in as scaled integers, which spares them the detour through a double.
// Only unsigned values above the signed 64-bit range have to take it.
Decimal ToDecimal(const QVariant &v)
{
    if (IsCurrency(v)) return Decimal::FromScaled(v.value<Currency>().Raw(), 4);
    if (IsIntegral(v)) {
        if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return Decimal::FromDouble(v.toDouble());
        return Decimal::FromScaled(v.toLongLong(), 0);
    }
    return Decimal::FromDouble(v.toDouble());
}

// Builds a mask and reuses FormatDecimal: two decimals with thousands give "#,##0.00".
QString Fixed(Decimal d, int decimals, bool thousands)
{
    QString mask = thousands ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0) mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return FormatDecimal(mask, d, 0.0);
}

// precision counts all mantissa digits, the first one included, and the exponent has at least
// three: 1234 with precision 6 gives the digits 123400 and, with '.' as the separator,
// "1.23400E+003".
QString Scientific(Decimal d, int precision)
{
    const FormatSettings &fs = Settings();
    if (precision < 1) precision = 15;
    if (precision > 18) precision = 18;
    QString out = d.Negative ? QStringLiteral("-") : QString();
    int exp = 0;
    QByteArray digits;
    if (d.IsZero()) {
        digits = QByteArray(precision, '0');
    } else {
        d.RoundToDigits(precision);
        digits = d.Digits;
        while (digits.size() < precision) digits += '0';
        exp = d.Exponent - 1;
    }
    out += QLatin1Char(digits[0]);
    if (precision > 1) out += fs.DecimalSeparator + QString::fromLatin1(digits.mid(1));
    out += QLatin1Char('E') + QString(exp < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QString::number(std::abs(exp)).rightJustified(3, QLatin1Char('0'));
    return out;
}

} // namespace

// Walks the format once, with next pointing at the argument that the following specifier will
// take. Arguments left over at the end are ignored, while a missing one raises EConvertError.
QString Format(const QString &format, const QVariantList &args)
{
    const FormatSettings &fs = Settings();
    QString out;
    int next = 0;
    const int n = int(format.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= n) BadFormat(format);
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        auto readNumber = [&](int &value) -> bool {
            if (i < n && format[i] == QLatin1Char('*')) {
                if (next >= args.size() || !IsIntegral(args[next])) BadFormat(format);
                value = args[next++].toInt();
                ++i;
                return true;
            }
            bool any = false;
            value = 0;
            while (i < n && format[i].isDigit()) {
                value = value * 10 + format[i].digitValue();
                ++i;
                any = true;
            }
            return any;
        };
        int number = 0;
        const int start = i;
        if (readNumber(number) && i < n && format[i] == QLatin1Char(':')) {
            // An index moves the cursor for later specifiers as well: after "%0:s" a plain "%s"
            // takes argument 1.
            next = number;
            ++i;
        } else {
            i = start;
        }
        bool left = false;
        if (i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        // -1 stands for no precision given, so that each type can apply its own default. A point
        // without digits means 0, which makes "%.f" print no decimals.
        int width = 0, precision = -1;
        readNumber(width);
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            if (!readNumber(precision)) precision = 0;
        }
        if (i >= n || next >= args.size()) BadFormat(format);
        const QVariant &arg = args[next++];
        const QChar type = format[i].toLower();
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!IsIntegral(arg)) BadFormat(format);
            qint64 v = arg.toLongLong();
            if (type == QLatin1Char('u') && v < 0) v = qint64(quint32(v));
            text = QString::number(v < 0 ? -v : v);
            // Padding comes before the sign, so precision counts digits only: -42 under "%.5d"
            // gives "-00042".
            if (precision > 0) text = text.rightJustified(precision, QLatin1Char('0'));
            if (v < 0) text.prepend(QLatin1Char('-'));
            break;
        }
        case 'x':
            if (!IsIntegral(arg)) BadFormat(format);
            text = IntToHex(arg.toLongLong(), precision < 0 ? 0 : precision);
            break;
        case 's':
            text = VarToStr(arg);
            // Precision cuts a string, whereas width only ever pads: "%.3s" turns abcdef into abc.
            if (precision >= 0) text.truncate(precision);
            break;
        case 'f':
        case 'n':
        case 'm': {
            if (!IsNumber(arg)) BadFormat(format);
            const int decimals = precision >= 0 ? precision : (type == QLatin1Char('m') ? fs.CurrencyDecimals : 2);
            Decimal d = ToDecimal(arg);
            d.RoundToDecimals(decimals);
            // The sign is set aside and put back last, so that with %m it stands in front of the
            // currency symbol and not between symbol and digits.
            const bool negative = d.Negative;
            d.Negative = false;
            text = Fixed(d, decimals, type != QLatin1Char('f'));
            if (type == QLatin1Char('m')) text = fs.CurrencyString + QLatin1Char(' ') + text;
            if (negative) text.prepend(QLatin1Char('-'));
            break;
        }
        case 'e':
            if (!IsNumber(arg)) BadFormat(format);
            text = Scientific(ToDecimal(arg), precision < 0 ? 15 : precision);
            break;
        case 'g':
            if (!IsNumber(arg)) BadFormat(format);
            text = General(ToDecimal(arg), precision <= 0 ? 15 : precision);
            break;
        case 'p':
            text = IntToHex(arg.toLongLong(), 16);
            break;
        default:
            BadFormat(format);
        }
        if (text.size() < width) text = left ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Edit masks

namespace {

// FormatMaskText treats all of these alike, as a place for one character of the value; everything
// else in a mask is a literal or a control character.
bool IsPlaceholder(QChar c)
{
    switch (c.unicode()) {
    case '0': case '9': case '#': case 'L': case 'l': case 'A': case 'a': case 'C': case 'c':
        return true;
    default:
        return false;
    }
}

// One output position of an edit mask. caseMode is applied only when placeholder is true.
struct MaskCell {
    QChar ch;
    bool placeholder;
    int caseMode;  // 0 none, 1 upper, 2 lower
};

} // namespace

// Splits the mask into its fields, turns the first into cells and then fills these from value,
// starting at the right end when the mask contains '!'. For example, "(000) 000;0;_" with 123456
// gives "(123) 456".
QString FormatMaskText(const QString &editMask, const QString &value)
{
    // Fields: mask ; save literals ; blank character.
    QString maskPart;
    QStringList fields;
    {
        QString current;
        bool escape = false;
        for (int i = 0; i < editMask.size(); ++i) {
            const QChar c = editMask[i];
            // The third field takes the whole remainder, so a ';' can itself be the blank
            // character.
            if (fields.size() == 2) {
                current += c;
                continue;
            }
            if (escape) {
                current += c;
                escape = false;
            } else if (c == QLatin1Char('\\')) {
                // The backslash is kept, because the loop that builds the cells still has to see
                // which character is escaped.
                current += c;
                escape = true;
            } else if (c == QLatin1Char(';')) {
                fields << current;
                current.clear();
            } else {
                current += c;
            }
        }
        fields << current;
        maskPart = fields[0];
    }
    const bool saveLiterals = fields.size() < 2 || fields[1].isEmpty() || fields[1][0] != QLatin1Char('0');
    const QChar blank = fields.size() >= 3 && !fields[2].isEmpty() ? fields[2][0] : QLatin1Char('_');

    const FormatSettings &fs = Settings();
    bool reverse = false;
    QList<MaskCell> cells;
    int caseMode = 0;
    for (int i = 0; i < maskPart.size(); ++i) {
        const QChar c = maskPart[i];
        if (c == QLatin1Char('!')) { reverse = true; continue; }
        if (c == QLatin1Char('>')) {
            // "<>" and "><" both end the case conversion; a single '>' or '<' holds for the
            // placeholders that follow.
            if (i + 1 < maskPart.size() && maskPart[i + 1] == QLatin1Char('<')) { caseMode = 0; ++i; }
            else caseMode = 1;
            continue;
        }
        if (c == QLatin1Char('<')) {
            if (i + 1 < maskPart.size() && maskPart[i + 1] == QLatin1Char('>')) { caseMode = 0; ++i; }
            else caseMode = 2;
            continue;
        }
        // An escaped character becomes a literal even if it would otherwise be a placeholder or
        // control character. A backslash at the very end stands for itself.
        if (c == QLatin1Char('\\') && i + 1 < maskPart.size()) { cells.append({maskPart[++i], false, 0}); continue; }
        if (c == QLatin1Char('/')) { cells.append({fs.DateSeparator, false, 0}); continue; }
        if (c == QLatin1Char(':')) { cells.append({fs.TimeSeparator, false, 0}); continue; }
        if (c == QLatin1Char('_')) { cells.append({QLatin1Char(' '), false, 0}); continue; }
        cells.append({c, IsPlaceholder(c), caseMode});
    }

    auto cased = [](QChar c, int mode) { return mode == 1 ? c.toUpper() : mode == 2 ? c.toLower() : c; };
    const int count = int(cells.size());
    QString out(count, QLatin1Char(' '));
    // v is the next character of value to place. Going backwards it ends at -1 once everything is
    // used, which makes left(v + 1) below empty.
    int v = reverse ? int(value.size()) - 1 : 0;
    for (int k = 0; k < count; ++k) {
        const int idx = reverse ? count - 1 - k : k;
        const MaskCell &cell = cells[idx];
        const bool inRange = reverse ? v >= 0 : v < value.size();
        if (!cell.placeholder) {
            out[idx] = cell.ch;
            // Stored literals are skipped in the value.
            if (saveLiterals && inRange && value[v] == cell.ch) v += reverse ? -1 : 1;
            continue;
        }
        if (inRange) {
            out[idx] = cased(value[v], cell.caseMode);
            v += reverse ? -1 : 1;
        } else {
            out[idx] = blank;
        }
    }
    // Characters beyond the mask are kept, never silently dropped.
    if (reverse) return value.left(v + 1) + out;
    return out + value.mid(v);
}

// ---------------------------------------------------------------------------
// Rounding

long double RoundHalfEven(long double value, int decimals)
{
    const long double factor = std::pow(10.0L, decimals);
    return std::nearbyint(value * factor) / factor;
}

double RoundTo(double value, int digit)
{
    // Negative digits multiply by a whole power of ten, as 100 is exact in binary and 0.01 is not.
    // In the other branch RoundTo(1250, 2) scales to 12.5 and returns 1200.
    if (digit < 0) {
        const double factor = std::pow(10.0, -digit);
        const double scaled = value * factor;
        return std::nearbyint(scaled) / factor;
    }
    const double factor = std::pow(10.0, digit);
    const double scaled = value / factor;
    return std::nearbyint(scaled) * factor;
}

double RoundHalfAwayFromZero(double value, int decimals)
{
    // NaN and infinities are returned as they are, before the conversion to Decimal.
    if (!std::isfinite(value)) return value;
    Decimal d = Decimal::FromDouble(value);
    d.RoundToDecimals(decimals);
    return d.ToDouble();
}

std::int64_t ToCents(double amount)
{
    Decimal d = Decimal::FromDouble(amount);
    d.RoundToDecimals(2);
    std::int64_t cents = 0;
    // ToScaled returns false when the cents cannot be delivered, and the error then quotes the
    // original amount. 19.995 gives 2000.
    if (!d.ToScaled(2, cents)) throw EConvertError(QString::fromUtf8(detail::NotFloatText).arg(FloatToStr(amount)));
    return cents;
}

} // namespace rtl
