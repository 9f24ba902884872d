/*
 * Validates Brazilian taxpayer numbers, tells the kind of a PIX key from its form, and spells
 * amounts in Portuguese. Typed text goes through CheckDocument, which strips punctuation and
 * accepts an empty entry, while bare digits go through the stricter BareDocument; both recompute
 * the last two digits with the same functions. DetectarTipoChave relies on the strict pair.
 * ValorPorExtenso works in whole cents and hands the reais to Integer, which spells them in groups
 * of three digits through Group.
 */
#include "platform/rtl/Documents.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Text.h"
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace rtl {

namespace {

// Digits of a document typed with its punctuation; false on any other character.
bool DocumentDigits(const QString &text, const QString &allowed, QString &digits)
{
    digits.clear();
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
        else if (!allowed.contains(c)) return false;
    }
    return true;
}

// Modulus 11 check digit over the given weights (applied from the left).
QChar Mod11(const QString &digits, const QList<int> &weights)
{
    // The weights must be at least as many as the digits, since they are indexed together; the
    // callers fix both lengths.
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) sum += digits[i].digitValue() * weights[i];
    const int r = sum % 11;
    // Remainders 0 and 1 both give 0, because 11 - r would be 11 or 10 and not a single digit.
    return QChar('0' + (r < 2 ? 0 : 11 - r));
}

// Weights(12, 5) gives 5 4 3 2 9 8 7 6 5 4 3 2, and Weights(13, 6) the same with a 6 in front, so
// the last digit weighs 2 in both.
QList<int> Weights(int count, int top)
{
    // Descending from 'top', wrapping from 2 back to 9 (the CNPJ cycle).
    QList<int> w;
    int k = top;
    for (int i = 0; i < count; ++i) {
        w << k;
        k = k == 2 ? 9 : k - 1;
    }
    return w;
}

bool CheckDocument(const QString &text, const QString &allowed, int length, QString (*digitsOf)(const QString &))
{
    QString digits;
    if (!DocumentDigits(text, allowed, digits)) return false;
    // An unfilled mask holds nothing but punctuation and counts as an empty entry, not as a wrong
    // one.
    if (digits.isEmpty()) return true;
    return digits.size() == length && digits.right(2) == digitsOf(digits.left(length - 2));
}

} // namespace

QString CPFCheckDigits(const QString &nine)
{
    if (nine.size() != 9 || !IsDigits(nine)) return QString();
    // The second digit also covers the first, so the order matters. For 123456789 the first sum is
    // 210, remainder 1, digit 0; the second, over 1234567890, is 255, remainder 2, digit 9: the
    // result is "09".
    const QChar d1 = Mod11(nine, {10, 9, 8, 7, 6, 5, 4, 3, 2});
    const QChar d2 = Mod11(nine + d1, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
    return QString(d1) + d2;
}

QString CNPJCheckDigits(const QString &twelve)
{
    if (twelve.size() != 12 || !IsDigits(twelve)) return QString();
    const QChar d1 = Mod11(twelve, Weights(12, 5));
    const QChar d2 = Mod11(twelve + d1, Weights(13, 6));
    return QString(d1) + d2;
}

bool CheckCPF(const QString &text) { return CheckDocument(text, QStringLiteral(" -."), 11, CPFCheckDigits); }
bool CheckCNPJ(const QString &text) { return CheckDocument(text, QStringLiteral(" -./"), 14, CNPJCheckDigits); }

namespace {
bool BareDocument(const QString &d, int length, QString (*digitsOf)(const QString &))
{
    // The length is tested first, so that d[0] exists and digitsOf receives the count it expects.
    // Repeated digits need their own test because they can satisfy the arithmetic: nine ones yield
    // the check digits "11".
    return d.size() == length && IsDigits(d) && d != QString(length, d[0]) && d.right(2) == digitsOf(d.left(length - 2));
}
} // namespace

bool ValidarCPF(const QString &d) { return BareDocument(d, 11, CPFCheckDigits); }
bool ValidarCNPJ(const QString &d) { return BareDocument(d, 14, CNPJCheckDigits); }

// Tries the forms from e-mail to CNPJ and returns the first that fits. A phone number needs its
// "+55", so eleven bare digits can only be a CPF, and a CPF typed with punctuation matches no
// kind.
TPxPixTipoChave DetectarTipoChave(const QString &chaveIn)
{
    const QString chave = Trim(chaveIn);
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    static const QRegularExpression celular(QStringLiteral("^\\+55\\d{10,11}$"));
    static const QRegularExpression aleatoria(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (chave.isEmpty())
        return TPxPixTipoChave::tchNenhuma;
    if (chave.size() <= 77 && email.match(chave).hasMatch())
        return TPxPixTipoChave::tchEmail;
    if (celular.match(chave).hasMatch())
        return TPxPixTipoChave::tchCelular;
    if (aleatoria.match(chave).hasMatch())
        return TPxPixTipoChave::tchAleatoria;
    if (ValidarCPF(chave))
        return TPxPixTipoChave::tchCPF;
    if (ValidarCNPJ(chave))
        return TPxPixTipoChave::tchCNPJ;
    return TPxPixTipoChave::tchNenhuma;
}

// ---------------------------------------------------------------------------
// Amount in words

namespace {

const char *const Units[] = {"", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez",
                             "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const char *const Tens[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char *const Hundreds[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos",
                                "seiscentos", "setecentos", "oitocentos", "novecentos"};

// 1..999 in words.
QString Group(int n)
{
    // Exactly 100 is "cem"; the table's "cento" serves 101 to 199, as in "cento e vinte e cinco".
    if (n == 100) return QStringLiteral("cem");
    QStringList parts;
    if (n >= 100) parts << QString::fromUtf8(Hundreds[n / 100]);
    const int rest = n % 100;
    // Up to 19 a number is one word from Units; from 20 on it is a ten plus an optional unit,
    // which is why the first two Tens are empty.
    if (rest >= 20) {
        parts << QString::fromUtf8(Tens[rest / 10]);
        if (rest % 10) parts << QString::fromUtf8(Units[rest % 10]);
    } else if (rest > 0) {
        parts << QString::fromUtf8(Units[rest]);
    }
    return parts.join(QStringLiteral(" e "));
}

struct Scale {
    const char *one;
    const char *many;
};
// Index = power of a thousand.
const Scale Scales[] = {{"", ""}, {"mil", "mil"}, {"milhão", "milhões"}, {"bilhão", "bilhões"}};

QString Integer(qint64 n)
{
    // Splits from the lowest group up: 1234567 gives 567, 234, 1, 0. n must be above 0, or the
    // search below would run past the array, and under a trillion, or the top group would lose
    // digits; ValorPorExtenso checks both.
    int groups[4] = {int(n % 1000), int(n / 1000 % 1000), int(n / 1000000 % 1000), int(n / 1000000000 % 1000)};
    int last = 0;
    while (groups[last] == 0) ++last;  // lowest non-zero group
    QString out;
    for (int g = 3; g >= 0; --g) {
        const int v = groups[g];
        if (v == 0) continue;
        // One thousand is plain "mil", not "um mil", so the number word is left out and the scale
        // stands alone.
        QString words = (g == 1 && v == 1) ? QString() : Group(v);
        if (g > 0) {
            const QString scale = QString::fromUtf8(v == 1 ? Scales[g].one : Scales[g].many);
            words = words.isEmpty() ? scale : words + QLatin1Char(' ') + scale;
        }
        if (!out.isEmpty()) {
            // "mil e quinhentos", "mil e vinte", but "mil duzentos e trinta".
            const bool joinWithE = g == last && (v < 100 || v % 100 == 0);
            out += joinWithE ? QStringLiteral(" e ") : QStringLiteral(" ");
        }
        out += words;
    }
    return out;
}

} // namespace

QString ValorPorExtenso(double amount)
{
    if (!std::isfinite(amount) || amount <= 0 || amount >= 1e12) return QString();
    const qint64 cents = ToCents(amount);
    // Tested again in cents, the unit used from here on: this keeps whole within Integer's four
    // groups and leaves at least one of whole and fraction above 0.
    if (cents <= 0 || cents >= qint64(100000000000000)) return QString();
    const qint64 whole = cents / 100;
    const int fraction = int(cents % 100);
    QString out;
    if (whole > 0) {
        out = Integer(whole);
        // "um milhão de reais": a bare million or billion takes "de".
        if (whole % 1000000 == 0) out += QStringLiteral(" de");
        out += whole == 1 ? QStringLiteral(" real") : QStringLiteral(" reais");
    }
    // 1234.01 becomes "mil duzentos e trinta e quatro reais e um centavo"; below one real there is
    // nothing to join, so 0.50 is just "cinquenta centavos".
    if (fraction > 0) {
        if (!out.isEmpty()) out += QStringLiteral(" e ");
        out += Group(fraction) + (fraction == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    }
    return out;
}

} // namespace rtl
