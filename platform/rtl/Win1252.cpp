#include "platform/rtl/Win1252.h"
#include <QHash>
#include <QStringDecoder>

namespace rtl::Win1252 {

namespace {

// 0x80..0x9F; the rest of the page is Latin-1. The undefined bytes 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D stand for the C1 control of the same value.
const char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const QHash<char16_t, char> &Reverse()
{
    static const QHash<char16_t, char> map = [] {
        QHash<char16_t, char> m;
        for (int i = 0; i < 32; ++i) m.insert(High[i], char(0x80 + i));
        return m;
    }();
    return map;
}

// The byte for a character; false when it has none.
bool ToByte(char32_t u, char &b)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        b = char(u);
        return true;
    }
    if (u > 0xFFFF) return false;
    const auto it = Reverse().constFind(char16_t(u));
    if (it == Reverse().constEnd()) return false;
    b = *it;
    return true;
}

} // namespace

QString Decode(const QByteArray &bytes)
{
    return Decode(bytes.constData(), bytes.size());
}

QString Decode(const char *bytes, qsizetype n)
{
    QString s;
    Decode(s, bytes, n);
    return s;
}

void Decode(QString &out, const char *bytes, qsizetype n)
{
    // A shared buffer is left to its other holders, not copied and overwritten.
    if (out.isDetached()) out.resize(n);
    else out = QString(n, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    // Plain ASCII, the usual line, is widened in a loop the compiler vectorises.
    uchar alto = 0;
    for (qsizetype i = 0; i < n; ++i) alto |= uchar(bytes[i]);
    if (alto < 0x80) {
        for (qsizetype i = 0; i < n; ++i) d[i] = char16_t(uchar(bytes[i]));
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = uchar(bytes[i]);
        d[i] = b >= 0x80 && b < 0xA0 ? High[b - 0x80] : char16_t(b);
    }
}

void AppendEncoded(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *d = out.data() + start;
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = p + text.size();
    // Plain ASCII, the usual record, is narrowed in a loop the compiler vectorises.
    char16_t alto = 0;
    for (const char16_t *q = p; q < end; ++q) alto |= *q;
    if (alto < 0x80) {
        for (; p < end; ++p) *d++ = char(*p);
        return;
    }
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *d++ = char(u);
            continue;
        }
        if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
            ++p;
            *d++ = '?';
            continue;
        }
        char b;
        *d++ = ToByte(u, b) ? b : '?';
    }
    out.resize(d - out.constData());
}

QByteArray Encode(const QString &text)
{
    QByteArray out;
    AppendEncoded(out, text);
    return out;
}

QByteArray EncodeLines(const QStringList &lines, const char *lineBreak)
{
    QByteArray out;
    AppendEncodedLines(out, lines, 0, lines.size(), lineBreak);
    return out;
}

void AppendEncodedLines(QByteArray &out, const QStringList &lines, qsizetype from, qsizetype to, const char *lineBreak)
{
    const qsizetype breakLen = qsizetype(qstrlen(lineBreak));
    qsizetype total = out.size();
    for (qsizetype i = from; i < to; ++i) total += lines[i].size() + breakLen;
    out.reserve(total);
    for (qsizetype i = from; i < to; ++i) {
        AppendEncoded(out, lines[i]);
        out.append(lineBreak, breakLen);
    }
}

bool CanEncode(const QString &text)
{
    for (char32_t u : text.toUcs4()) {
        char b;
        if (!ToByte(u, b)) return false;
    }
    return true;
}

QString DecodeAuto(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    return Decode(bytes);
}

} // namespace rtl::Win1252
