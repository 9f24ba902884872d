/*
 * Stateless text functions that return their result and leave their arguments alone: case mapping,
 * comparison, trimming, 1-based cutting and searching, padding, replacing, quoting and line
 * splitting. The case functions share MapChars and the trimming ones IsBlank, Pos is PosEx from
 * position 1, and AnsiCompareText builds on RemoveAccents. Counts and positions out of range are
 * settled before Qt is called, mostly by returning an empty string or 0.
 */
#include "platform/rtl/Text.h"

namespace rtl {

namespace {
// Letter by letter, so the length never changes (no "ß" -> "SS").
template <class F>
QString MapChars(const QString &s, F f)
{
    QString r = s;
    for (QChar &c : r) c = f(c);
    return r;
}

bool IsBlank(QChar c) { return c.unicode() <= ' '; }
} // namespace

QString AnsiUpperCase(const QString &s) { return MapChars(s, [](QChar c) { return c.toUpper(); }); }
QString AnsiLowerCase(const QString &s) { return MapChars(s, [](QChar c) { return c.toLower(); }); }

QString UpperCase(const QString &s)
{
    // The two ASCII cases lie 32 apart; a letter such as é passes unchanged.
    return MapChars(s, [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c; });
}

QString LowerCase(const QString &s)
{
    return MapChars(s, [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c; });
}

bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
int CompareText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive); }

int AnsiCompareText(const QString &a, const QString &b)
{
    // Each comparison is reached only when the one before found no difference: "maca" and "maçã"
    // are told apart by the second, "Ana" and "ana" by the third.
    if (const int letras = RemoveAccents(a).compare(RemoveAccents(b), Qt::CaseInsensitive))
        return letras;
    if (const int acentos = a.compare(b, Qt::CaseInsensitive))
        return acentos;
    return a.compare(b, Qt::CaseSensitive);
}

QString RemoveAccents(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        if (c.unicode() < 128) {
            r += c;
            continue;
        }
        // Form D splits é into e and a combining accent, a nonspacing mark that the loop below
        // drops.
        const QString d = QString(c).normalized(QString::NormalizationForm_D);
        QString base;
        for (QChar p : d)
            if (p.category() != QChar::Mark_NonSpacing) base += p;
        // Keep one character per character, so fixed positions stay put.
        r += base.size() == 1 ? base[0] : c;
    }
    return r;
}

QString Trim(const QString &s) { return TrimRight(TrimLeft(s)); }

QString TrimLeft(const QString &s)
{
    int i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.mid(i);
}

QString TrimRight(const QString &s)
{
    int n = int(s.size());
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return s.left(n);
}

QString Copy(const QString &s, int index, int count)
{
    if (count <= 0) return QString();
    // An index below 1 does not shorten count: Copy("abc", 0, 2) gives "ab".
    const qsizetype start = index < 1 ? 0 : qsizetype(index) - 1;
    if (start >= s.size()) return QString();
    return s.mid(start, qMin<qsizetype>(count, s.size() - start));
}

QString LeftStr(const QString &s, int count) { return count <= 0 ? QString() : s.left(count); }
QString RightStr(const QString &s, int count) { return count <= 0 ? QString() : s.right(count); }

int Pos(const QString &sub, const QString &s) { return PosEx(sub, s, 1); }

int PosEx(const QString &sub, const QString &s, int offset)
{
    // An offset beyond the text finds nothing, and since offset is at least 1, a search in an
    // empty text also ends here.
    if (sub.isEmpty() || offset < 1 || offset > s.size()) return 0;
    // indexOf counts from 0 and gives -1 when absent, so adding 1 yields the 1-based position or
    // 0.
    return int(s.indexOf(sub, offset - 1)) + 1;
}

QString StringOfChar(QChar c, int count) { return count <= 0 ? QString() : QString(count, c); }

QString DupeString(const QString &s, int count) { return count <= 0 ? QString() : s.repeated(count); }

QString PadLeft(const QString &s, int width, QChar fill)
{
    if (width <= 0) return QString();
    return s.size() >= width ? s.right(width) : QString(width - s.size(), fill) + s;
}

QString PadRight(const QString &s, int width, QChar fill)
{
    if (width <= 0) return QString();
    return s.size() >= width ? s.left(width) : s + QString(width - s.size(), fill);
}

QString PadLeftNoCut(const QString &s, int width, QChar fill)
{
    // A width of zero or less takes the first branch, so the fill count is above zero in the
    // second.
    return s.size() >= width ? s : QString(width - s.size(), fill) + s;
}

QString StringReplace(const QString &s, const QString &oldPattern, const QString &newPattern, int flags)
{
    if (oldPattern.isEmpty()) return s;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // replace changes its own object, hence the copy. It does not search the inserted text again,
    // so replacing "a" by "aa" ends.
    if (flags & rfReplaceAll) return QString(s).replace(oldPattern, newPattern, cs);
    // Without rfReplaceAll only the first match changes: "a-a-a" with "-" to "+" gives "a+a-a".
    const qsizetype i = s.indexOf(oldPattern, 0, cs);
    if (i < 0) return s;
    return s.left(i) + newPattern + s.mid(i + oldPattern.size());
}

bool IsDigits(const QString &s)
{
    if (s.isEmpty()) return false;
    // QChar::isDigit would also accept the digits of other scripts, so the range is tested
    // directly.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QString OnlyDigits(const QString &s)
{
    QString r;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) r += c;
    return r;
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        // Two breaks in a row give an empty line here: "a" LF LF "b" yields three lines.
        lines << text.mid(start, i - start);
        // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
        // an empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && p[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // After a final break start equals n and nothing is added; an empty text yields an empty list.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString QuotedStr(const QString &s, QChar quote)
{
    QString r = s;
    // Inner quotes are doubled before the outer ones are put on, so the outer ones stay single:
    // it's becomes 'it''s'.
    r.replace(quote, QString(2, quote));
    return quote + r + quote;
}

QString DequotedStr(const QString &s, QChar quote)
{
    if (s.isEmpty() || s[0] != quote) return s;
    QString r;
    for (int i = 1; i < s.size(); ++i) {
        // A doubled quote stands for one; a single quote ends the text and what follows is
        // dropped, so 'a''b'c gives a'b.
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                r += quote;
                ++i;
                continue;
            }
            break;
        }
        r += s[i];
    }
    return r;
}

} // namespace rtl
