#pragma once
// Text helpers with the platform's semantics: 1-based positions that never
// crash out of range, blank trimming that includes control characters.
#include <QString>
#include <QStringList>

namespace rtl {

QString AnsiUpperCase(const QString &s);  // accented letters too
QString AnsiLowerCase(const QString &s);
QString UpperCase(const QString &s);      // ASCII letters only
QString LowerCase(const QString &s);
bool SameText(const QString &a, const QString &b);  // case-insensitive
int CompareText(const QString &a, const QString &b);
// The order of the user's locale, as sorted lists show it: letters compared
// without regard to case, an accented letter weighed as its letter; only
// texts equal so far are ordered by their accents, then by case.
int AnsiCompareText(const QString &a, const QString &b);
QString RemoveAccents(const QString &s);

// Blanks and control characters (<= ' ') at the ends.
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);

// 1-based; an index below 1 is taken as 1, a negative count gives "".
QString Copy(const QString &s, int index, int count);
QString LeftStr(const QString &s, int count);
QString RightStr(const QString &s, int count);
// 1-based position of sub in s, 0 when absent (or sub empty).
int Pos(const QString &sub, const QString &s);
int PosEx(const QString &sub, const QString &s, int offset = 1);
QString StringOfChar(QChar c, int count);
QString DupeString(const QString &s, int count);
// Fill to width on the left/right; a longer text is cut to width (keeping
// its right part for PadLeft, its left part for PadRight).
QString PadLeft(const QString &s, int width, QChar fill = QLatin1Char(' '));
QString PadRight(const QString &s, int width, QChar fill = QLatin1Char(' '));
// Pad without cutting.
QString PadLeftNoCut(const QString &s, int width, QChar fill = QLatin1Char(' '));

enum ReplaceFlag { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
QString StringReplace(const QString &s, const QString &oldPattern, const QString &newPattern, int flags);

// True when s is not empty and holds only '0'..'9'.
bool IsDigits(const QString &s);
QString OnlyDigits(const QString &s);

// CR LF, LF and CR are line breaks; a final break adds no empty line.
QStringList SplitLines(const QString &text);
QString QuotedStr(const QString &s, QChar quote = QLatin1Char('\''));
// Removes the outer quotes and undoubles inner ones; text not starting with
// the quote is returned as is.
QString DequotedStr(const QString &s, QChar quote = QLatin1Char('\''));

} // namespace rtl
