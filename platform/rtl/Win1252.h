#pragma once
// Windows-1252, the code page of CNAB files and logs. Qt has no codec for it
// without ICU, so the table lives here.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rtl::Win1252 {

// Every byte maps to one character; the five undefined bytes map to the C1
// control of the same value, as Windows does.
QString Decode(const QByteArray &bytes);
QString Decode(const char *bytes, qsizetype n);
// The same into out, whose buffer is reused when it is not shared.
void Decode(QString &out, const char *bytes, qsizetype n);
// Characters with no byte become '?'.
QByteArray Encode(const QString &text);
// The bytes of text appended to out; one '?' per character without a byte,
// so a character outside the BMP (a surrogate pair) is one byte too.
void AppendEncoded(QByteArray &out, QStringView text);
// Every line followed by lineBreak, encoded in one pass.
QByteArray EncodeLines(const QStringList &lines, const char *lineBreak = "\r\n");
// The same for lines [from, to) appended to out.
void AppendEncodedLines(QByteArray &out, const QStringList &lines, qsizetype from, qsizetype to,
                        const char *lineBreak = "\r\n");
// True when every character has a byte.
bool CanEncode(const QString &text);
// UTF-8 or UTF-16 (LE/BE) when the bytes start with its byte-order mark
// (the mark is dropped), else Windows-1252.
QString DecodeAuto(const QByteArray &bytes);

} // namespace rtl::Win1252
