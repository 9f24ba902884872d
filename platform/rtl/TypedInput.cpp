/*
 * Turns typed text into numbers and dates using the separators in Settings(), and refuses what
 * does not fit with an EConvertError that quotes the text and gives a reason in Portuguese. Both
 * number parsers start with Scan, which sorts the characters into the digit strings of a
 * TypedNumber; the float parser may round those digits before std::from_chars makes the binary
 * value. Dates are split at the separator and checked part by part before they are encoded.
 * MaskDecimals derives from a display mask a count of decimals in the form ParseTypedFloat takes,
 * where -1 means no rounding.
 */
#include "platform/rtl/TypedInput.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rtl {
namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

[[noreturn]] void Refuse(const QString &text, const QString &why)
{
    // Both values go into one arg call, so a "%2" within the typed text is not taken for a
    // placeholder.
    throw EConvertError(QStringLiteral("'%1' %2").arg(text, why));
}

QString NotANumber(bool integer)
{
    return integer ? QStringLiteral("não é um número inteiro válido.") : QStringLiteral("não é um número válido.");
}

QString BadGrouping()
{
    const FormatSettings &fs = Settings();
    // The example follows the current separators: with a dot and a comma it reads 1.234,56.
    const QString exemplo = QStringLiteral("1") + fs.ThousandSeparator + QStringLiteral("234") + fs.DecimalSeparator + QStringLiteral("56");
    return QStringLiteral("não é um número válido: o %1 separa os milhares em grupos de três algarismos e a %2, os "
                          "decimais (%3).")
        .arg(fs.ThousandSeparator == QLatin1Char('.') ? QStringLiteral("ponto") : QStringLiteral("\"%1\"").arg(fs.ThousandSeparator),
             fs.DecimalSeparator == QLatin1Char(',') ? QStringLiteral("vírgula") : QStringLiteral("\"%1\"").arg(fs.DecimalSeparator),
             exemplo);
}

// The parts of a typed number; false with the reason it is none.
struct TypedNumber {
    bool negative = false;
    QByteArray integer, fraction, exponent;  // digits; exponent with its sign
    bool hasDecimal = false;
};

// Reads sign, integer digits, decimals and exponent in that order, with i moving over each part;
// the text is a number only if i reaches its end. With integer set, a decimal separator or an
// exponent is left unread and so leads to a refusal. The fields of n are appended to, so n must
// come in fresh.
bool Scan(const QString &text, TypedNumber &n, QString &why, bool integer)
{
    const FormatSettings &fs = Settings();
    const QString t = text.trimmed();
    const int len = int(t.size());
    int i = 0;
    if (i < len && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        n.negative = t[i++] == QLatin1Char('-');
    // Integer digits, grouped or not.
    int group = 0;
    bool grouped = false;
    // group counts the digits since the last separator. With a dot as separator, 12.345 passes
    // with groups of 2 and 3, while 1234.567 is refused at the dot because group is already 4.
    while (i < len && (IsDigit(t[i]) || t[i] == fs.ThousandSeparator)) {
        if (t[i] == fs.ThousandSeparator) {
            // A separator needs one to three digits before the first and
            // exactly three between the others.
            if (group == 0 || (grouped ? group != 3 : group > 3)) {
                why = BadGrouping();
                return false;
            }
            grouped = true;
            group = 0;
        } else {
            n.integer += char(t[i].unicode());
            ++group;
        }
        ++i;
    }
    // No separator closes the last group, so it is checked here: 1.23 is refused rather than read
    // as 123.
    if (grouped && group != 3) {
        why = BadGrouping();
        return false;
    }
    if (!integer && i < len && t[i] == fs.DecimalSeparator) {
        n.hasDecimal = true;
        ++i;
        while (i < len && IsDigit(t[i]))
            n.fraction += char(t[i++].unicode());
    }
    // One side of the decimal separator may be missing, so with a comma both ",5" and "5," pass; a
    // sign alone does not.
    if (n.integer.isEmpty() && n.fraction.isEmpty()) {
        why = NotANumber(integer);
        return false;
    }
    if (!integer && i < len && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < len && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            n.exponent += char(t[i++].unicode());
        // Measured after the sign, so "1e+" without digits is refused.
        const qsizetype start = n.exponent.size();
        while (i < len && IsDigit(t[i]))
            n.exponent += char(t[i++].unicode());
        if (n.exponent.size() == start) {
            why = NotANumber(integer);
            return false;
        }
    }
    if (i != len) {
        // A separator in a place of its own among otherwise good digits.
        bool onlyNumberCharacters = true;
        for (QChar c : t)
            if (!IsDigit(c) && c != fs.ThousandSeparator && c != fs.DecimalSeparator && c != QLatin1Char('-') && c != QLatin1Char('+'))
                onlyNumberCharacters = false;
        // The text is refused either way; this only picks the wording. With a dot for thousands
        // and a comma for decimals, "1,234.5" gets the explanation of the grouping, and "12x" the
        // plain one.
        why = onlyNumberCharacters && t.contains(fs.ThousandSeparator) && !integer ? BadGrouping() : NotANumber(integer);
        return false;
    }
    return true;
}

// Rounds the digit string integer.fraction to `decimals` places, halves away from zero.
void RoundDigits(TypedNumber &n, int decimals)
{
    // A negative count means no rounding, and a shorter fraction is not padded with zeros.
    if (decimals < 0 || n.fraction.size() <= decimals)
        return;
    // Working on the typed digits keeps a half exact: 1.005 to two places gives 1.01, although the
    // nearest double lies just below 1.005. The sign is kept apart, so negative numbers also round
    // away from zero.
    const bool up = n.fraction[decimals] >= '5';
    QByteArray digits = n.integer + n.fraction.left(decimals);
    if (up) {
        int k = int(digits.size()) - 1;
        // The carry runs left through the nines. For 9.996 to two places, 999 becomes 000, k ends
        // below 0 and the prepended 1 makes 1000, which is split into 10 and 00. With no digits to
        // carry through, as in .5 to no places, the prepended 1 is the whole result.
        for (; k >= 0; --k) {
            if (digits[k] == '9') {
                digits[k] = '0';
            } else {
                ++digits[k];
                break;
            }
        }
        if (k < 0)
            digits.prepend('1');
    }
    n.fraction = digits.right(decimals);
    n.integer = digits.left(digits.size() - decimals);
}

} // namespace

bool TypedTextEmpty(const QString &text)
{
    const FormatSettings &fs = Settings();
    // Blanks, underscores and the date and time separators are what an unfilled edit mask shows,
    // so "__/__/____" counts as empty when the date separator is a slash.
    for (QChar c : text)
        if (!c.isSpace() && c != QLatin1Char('_') && c != fs.DateSeparator && c != fs.TimeSeparator)
            return false;
    return true;
}

double ParseTypedFloat(const QString &text, int decimals)
{
    TypedNumber n;
    QString why;
    if (!Scan(text, n, why, false))
        Refuse(text, why);
    // An exponent shifts the decimal point, so the place to round at is not yet known from the
    // digits; such a number is rounded after conversion.
    if (n.exponent.isEmpty())
        RoundDigits(n, decimals);
    // from_chars expects a dot whatever the locale and accepts no leading plus, so the text is
    // rebuilt from the scanned parts: "+1.234,5" becomes "1234.5" and ",5" becomes "0.5".
    QByteArray plain = (n.negative ? "-" : "") + (n.integer.isEmpty() ? QByteArray("0") : n.integer);
    if (!n.fraction.isEmpty())
        plain += '.' + n.fraction;
    if (!n.exponent.isEmpty())
        plain += 'e' + n.exponent;
    double v = 0;
    const auto r = std::from_chars(plain.constData(), plain.constData() + plain.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v))
        Refuse(text, QStringLiteral("é um número grande demais."));
    if (!n.exponent.isEmpty() && decimals >= 0) {
        // The rounded value is taken only when finite; otherwise v stays as read.
        const double rounded = RoundHalfAwayFromZero(v, decimals);
        if (std::isfinite(rounded))
            v = rounded;
    }
    return v == 0 ? 0.0 : v;  // no negative zero
}

void CheckTypedMoney(const QString &text, double value, const QString &field)
{
    // The limit itself is accepted, on either side of zero.
    if (std::fabs(value) <= LargestMoney)
        return;
    const QString largest = FormatFloat(QStringLiteral("#,##0.00"), LargestMoney);
    Refuse(text.trimmed(), field.isEmpty()
                               ? QStringLiteral("é um valor grande demais: um valor em dinheiro vai até %1.").arg(largest)
                               : QStringLiteral("é um valor grande demais para o campo %1: um valor em dinheiro vai até %2.")
                                     .arg(field, largest));
}

qint64 ParseTypedInteger(const QString &text)
{
    TypedNumber n;
    QString why;
    if (!Scan(text, n, why, true))
        Refuse(text, why);
    // The minus is converted together with the digits, because the lowest qint64 has no positive
    // counterpart that could be negated afterwards.
    QByteArray plain = (n.negative ? "-" : "") + n.integer;
    qint64 v = 0;
    const auto r = std::from_chars(plain.constData(), plain.constData() + plain.size(), v);
    if (r.ec != std::errc())
        Refuse(text, QStringLiteral("é um número grande demais."));
    return v;
}

TDateTime ParseTypedDate(const QString &text, bool allowTime)
{
    const FormatSettings &fs = Settings();
    QString t = text;
    // Unfilled mask places become blanks, which are trimmed from each part later: "1_/02/2024" has
    // the day 1.
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    t = t.trimmed();
    QString datePart = t, timePart;
    if (allowTime) {
        // The search starts at the last date separator, so the blank inside "1 /02/2024 10:30" is
        // not mistaken for the one before the time.
        const qsizetype blank = t.indexOf(QLatin1Char(' '), t.lastIndexOf(fs.DateSeparator));
        if (blank >= 0) {
            datePart = t.left(blank);
            timePart = t.mid(blank + 1).trimmed();
        }
    }
    // Without allowTime a typed time stays attached to the year, whose length check then refuses
    // it.
    const QStringList parts = datePart.split(fs.DateSeparator);
    const QString incomplete = QStringLiteral("não é uma data completa: informe dia, mês e ano (DD/MM/AAAA).");
    if (parts.size() != 3)
        Refuse(text, incomplete);
    int values[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const QString p = parts[k].trimmed();
        const bool yearPart = k == 2;
        // Day and month take one or two digits, the year exactly two or four; 202 is refused
        // rather than completed.
        if (p.isEmpty() || (yearPart ? (p.size() != 2 && p.size() != 4) : p.size() > 2))
            Refuse(text, incomplete);
        for (QChar c : p)
            if (!IsDigit(c))
                Refuse(text, QStringLiteral("não é uma data válida (DD/MM/AAAA)."));
        values[k] = p.toInt();
        // Only a year typed with two digits is expanded; "0024" has four and stays 24.
        if (yearPart && p.size() == 2)
            values[k] = ExpandYear(values[k]);
    }
    const int day = values[0], month = values[1], year = values[2];
    // This must come before the refusal below, which uses month - 1 as an index into the month
    // names and passes month to DaysInMonth.
    if (month < 1 || month > 12)
        Refuse(text, QStringLiteral("não é uma data válida: não existe o mês %1.").arg(month));
    if (day < 1)
        Refuse(text, QStringLiteral("não é uma data válida: não existe o dia %1.").arg(day));
    if (year < 1)
        Refuse(text, QStringLiteral("não é uma data válida: o ano deve estar entre 1 e 9999."));
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        Refuse(text, QStringLiteral("não é uma data válida: %1 de %2 tem %3 dias.")
                         .arg(fs.LongMonthNames.value(month - 1))
                         .arg(year)
                         .arg(DaysInMonth(year, month)));
    if (timePart.isEmpty())
        return date;
    TDateTime time = 0;
    if (!TryStrToTime(timePart, time))
        Refuse(text, QStringLiteral("não é uma data e hora válida (DD/MM/AAAA HH:MM:SS)."));
    return date + time;
}

int MaskDecimals(const QString &mask)
{
    if (mask.isEmpty())
        return -1;
    // Stays -1 until a decimal point is met, then counts each 0 and # after it: "#,##0.00" gives
    // 2.
    int decimals = -1;
    QChar quote;
    for (QChar c : mask) {
        // Quoted text is literal and ends only at the same quote character, so a 0, a point or an
        // E inside it does not count.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        // Only the section before the first semicolon decides: "0.00;0.0" gives 2.
        if (c == QLatin1Char(';'))
            break;
        // Scientific notation has no fixed number of decimals, so rounding is left off.
        if (c == QLatin1Char('E') || c == QLatin1Char('e'))
            return -1;
        if (c == QLatin1Char('.')) {
            // A further point leaves the count as it is.
            if (decimals < 0)
                decimals = 0;
            continue;
        }
        if (decimals >= 0 && (c == QLatin1Char('0') || c == QLatin1Char('#')))
            ++decimals;
    }
    // A mask without a point shows whole numbers, so the answer is 0 and not the -1 that an empty
    // mask gives.
    return decimals < 0 ? 0 : decimals;
}

} // namespace rtl
