/*
 * Trims and pads text, works out and checks check digits, and rounds decimals half to even. The
 * validators first turn the text into a fixed-length digit vector through DigitosPosicionais, then
 * compare the digit found with the one computed. CalculaDigitoModulo instead walks the text itself
 * and passes over whatever is not a digit. The functions keep no state between calls.
 */
#include "frame/common/Rotinas.h"

#include "platform/rtl/Decimal.h"
#include "platform/rtl/NumberFormat.h"

#include <cfenv>
#include <cmath>

namespace Rotinas {

// Removes the blank character only; tabs and line ends stay.
QString TiraEspacosDireita(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString TiraEspacosEsquerda(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString TiraEspacos(const QString &s)
{
    return TiraEspacosEsquerda(TiraEspacosDireita(s));
}

// A zero or negative count gives an empty string, which PreencheZerosEsquerda relies on when the
// text already fills the width.
QString ReplicaCaractere(QChar c, int count)
{
    return count > 0 ? QString(count, c) : QString();
}

// Text longer than the width comes back whole, not cut.
QString PreencheZerosEsquerda(const QString &s, int width)
{
    // Trim before counting: counting the blanks first would leave the
    // result short and shift the weights of the modulo-11 digit.
    const QString trimmed = TiraEspacos(s);
    return ReplicaCaractere(QLatin1Char('0'), width - int(trimmed.size())) + trimmed;
}

namespace {

// Digits of a fixed-length code: positions past the end count as 0, and a
// non-digit raises the platform's conversion error for that character.
QVector<int> DigitosPosicionais(const QString &texto, int tamanho)
{
    QVector<int> d(tamanho, 0);
    const int n = std::min<int>(tamanho, int(texto.size()));
    for (int i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        d[i] = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0'
                                                                : rtl::StrToInt(QString(c));
    }
    return d;
}

// Positions count from 1. Weights 2 and 1 alternate from the right, and a product above 9 counts
// as the sum of its digits: 8 * 2 = 16 adds 7. A total of 23 gives 10 - 3 = 7.
int DigitoCampoLinha(const QVector<int> &d, int primeiro, int ultimo)
{
    int soma = 0;
    int peso = 2;
    for (int i = ultimo; i >= primeiro; --i) {
        const int p = d[i - 1] * peso;
        soma += p > 9 ? p / 10 + p % 10 : p;
        peso = peso == 2 ? 1 : 2;
    }
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

} // namespace

bool ValidaDVCodigoBarras(const QString &codigoBarras)
{
    const QVector<int> d = DigitosPosicionais(codigoBarras, 44);
    int soma = 0;
    int peso = 2;
    for (int i = 44; i >= 1; --i) {
        // Position 5 holds the check digit itself. It is skipped without advancing the weight, so
        // position 4 takes the weight that 5 would have had.
        if (i == 5)
            continue;
        soma += d[i - 1] * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so they become 1;
    // remainder 10 gives 1 anyway. A remainder of 4 expects 7.
    const int esperado = (r == 0 || r == 1 || r == 10) ? 1 : 11 - r;
    return d[4] == esperado;
}

bool ValidaLinhaDigitavel(const QString &linhaDigitavel)
{
    const QVector<int> d = DigitosPosicionais(linhaDigitavel, 47);
    // The three fields have 9, 10 and 10 digits, each followed by its check digit at positions 10,
    // 21 and 32, which are indexes 9, 20 and 31.
    return d[9] == DigitoCampoLinha(d, 1, 9)
        && d[20] == DigitoCampoLinha(d, 11, 20)
        && d[31] == DigitoCampoLinha(d, 22, 31);
}

// "1" is padded to "0000001"; the last digit weighs 2, so the sum is 2 and the result 11 - 2 = 9.
// Of a longer text the first seven digits count.
QString CalculaDVModulo11Peso7(const QString &digitos)
{
    static const int pesos[7] = {2, 7, 6, 5, 4, 3, 2};
    const QString texto = PreencheZerosEsquerda(digitos, 7);
    const QVector<int> d = DigitosPosicionais(texto, 7);
    int soma = 0;
    for (int i = 0; i < 7; ++i)
        soma += d[i] * pesos[i];
    const int r = soma % 11;
    return QString::number(r <= 1 ? 0 : 11 - r);
}

int CalculaDigitoModulo(const QString &texto, int modulo)
{
    if (modulo != 10 && modulo != 11)
        return 0;
    int soma = 0;
    int peso = 2;
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        const QChar c = texto.at(i);
        // A separator is passed over without moving the weight, so a formatted number gives the
        // same digit as its bare digits.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        const int produto = (c.unicode() - '0') * peso;
        if (modulo == 10) {
            soma += produto / 10 + produto % 10;
            peso = peso == 2 ? 1 : 2;
        } else {
            soma += produto;
            peso = peso == 9 ? 2 : peso + 1;
        }
    }
    if (soma == 0)
        return 0;
    const int r = soma % modulo;
    if (r == 0)
        return 0;
    if (modulo == 10)
        return 10 - r;
    // With modulus 11, "123" sums 3 * 2 + 2 * 3 + 1 * 4 = 16, remainder 5, digit 6. Remainder 1
    // would give 10 and becomes 0.
    return r == 1 ? 0 : 11 - r;
}

double ArredondaCasas(int casas, double valor)
{
    // Halves go to the even digit, judged on the value's decimal form (15
    // significant digits): 0.125 gives 0.12, and 0.015 gives 0.02 although
    // the double 0.015 lies just below the half.
    if (!std::isfinite(valor))
        return valor;
    rtl::Decimal d = rtl::Decimal::FromDouble(valor);
    const qsizetype primeiraCortada = qsizetype(d.Exponent) + casas;  // index of the first digit dropped
    // A negative index means the first dropped place lies before the leading digit, so the value
    // is under a tenth of a unit of the last place kept and becomes 0. An index past the end means
    // there is nothing to drop.
    if (primeiraCortada < 0 || primeiraCortada >= d.Digits.size())
        return primeiraCortada < 0 ? 0.0 : valor;
    const bool metade = primeiraCortada == d.Digits.size() - 1 && d.Digits[primeiraCortada] == '5';
    // With no digit kept, the kept part is 0 and counts as even: 0.5 at 0 places gives 0.
    const bool par = primeiraCortada == 0 || (d.Digits[primeiraCortada - 1] - '0') % 2 == 0;
    if (metade && par) {
        d.Digits.truncate(primeiraCortada);
        return d.ToDouble();
    }
    d.RoundToDecimals(casas);
    return d.ToDouble();
}

} // namespace Rotinas
