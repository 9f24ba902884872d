/*
 * Holds the text, query and amount conversions the PIX client builds on. Receiver text is folded
 * to printable ASCII by a fast path for Latin-1 input and a general one based on Unicode
 * decomposition. Percent-encoding works on Windows-1252 bytes, and TPxQueryParams uses it to write
 * and read name=value lists. Amounts pass between rtl::Currency and text with a decimal point, and
 * TXIDs come from new GUIDs.
 */
#include "boleto/pix/PixUtil.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Win1252.h"
#include <QRegularExpression>
#include <array>
#include <cmath>

namespace pix {

QString ExceptionLogText(const std::exception &e)
{
    // The derived type is tested first, because an EPxPixException is also an rtl::Exception and
    // would lose its class name in the second test.
    if (auto p = dynamic_cast<const EPxPixException *>(&e))
        return p->ClassName() + QStringLiteral(": ") + p->Message();
    if (auto r = dynamic_cast<const rtl::Exception *>(&e))
        return QStringLiteral("Exception: ") + r->Message();
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
}

QString ValidarUF(const QString &uf)
{
    static const QStringList ufs = QStringLiteral(
        "AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO").split(' ');
    // The match is exact, so "sp" or "SP " is refused.
    if (ufs.contains(uf))
        return {};
    return QStringLiteral("UF inválida: %1").arg(uf);
}

namespace {

// Letters and signs that no decomposition brings to ASCII.
struct TDobra {
    char16_t de;
    const char *para;
};
constexpr TDobra kDobras[] = {
    {u'Ø', "O"}, {u'ø', "o"}, {u'Đ', "D"}, {u'đ', "d"}, {u'Ð', "D"}, {u'ð', "d"}, {u'Ł', "L"}, {u'ł', "l"},
    {u'Ħ', "H"}, {u'ħ', "h"}, {u'ı', "i"}, {u'Ŧ', "T"}, {u'ŧ', "t"}, {u'ß', "ss"}, {u'ẞ', "SS"},
    {u'Æ', "AE"}, {u'æ', "ae"}, {u'Œ', "OE"}, {u'œ', "oe"}, {u'Þ', "TH"}, {u'þ', "th"},
    {u'‘', "'"}, {u'’', "'"}, {u'‚', "'"}, {u'‛', "'"}, {u'′', "'"}, {u'´', "'"},
    {u'“', "\""}, {u'”', "\""}, {u'„', "\""}, {u'‟', "\""}, {u'″', "\""}, {u'«', "\""}, {u'»', "\""},
    {u'‐', "-"}, {u'‑', "-"}, {u'‒', "-"}, {u'–', "-"}, {u'—', "-"}, {u'―', "-"}, {u'−', "-"},
};

} // namespace

namespace {

QString TextoBrCodeGeral(const QString &s)
{
    // Compatibility decomposition also brings ligatures, full-width forms,
    // ellipses and no-break spaces to their plain letters.
    const QString d = s.normalized(QString::NormalizationForm_KD);
    QString r;
    r.reserve(d.size());
    for (const QChar c : d) {
        const char16_t u = c.unicode();
        // "é" has been decomposed into e and a combining accent; the e is kept, and the accent,
        // absent from kDobras, is dropped.
        if (u >= 0x20 && u < 0x7F) {
            r += c;
            continue;
        }
        if (c.isSpace()) {
            r += QLatin1Char(' ');
            continue;
        }
        for (const TDobra &f : kDobras)
            if (f.de == u) {
                r += QLatin1String(f.para);
                break;
            }
    }
    return r;
}

} // namespace

QString TextoBrCode(const QString &s)
{
    // No Latin-1 character decomposes into something that starts with a
    // combining mark, so a text of them folds character by character exactly
    // as it folds whole; the folds of the 128 upper ones are made once.
    static const auto latin1 = [] {
        std::array<QString, 128> f;
        for (int u = 0x80; u < 0x100; ++u) f[size_t(u - 0x80)] = TextoBrCodeGeral(QString(QChar(char16_t(u))));
        return f;
    }();
    qsizetype i = 0;
    while (i < s.size() && s[i].unicode() >= 0x20 && s[i].unicode() < 0x7F) ++i;
    // Text already in printable ASCII is returned as it is.
    if (i == s.size()) return s;
    QString r;
    r.reserve(s.size() + 4);
    r.append(QStringView(s).left(i));
    // "São" keeps its S from the copied prefix, takes "a" for ã from the table and appends o. A
    // character outside printable ASCII and 0x80 to 0xFF, such as a tab or a combining mark, sends
    // the whole text through the general path, since a mark has to be normalized together with the
    // character before it.
    for (; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u >= 0x20 && u < 0x7F)
            r += s[i];
        else if (u >= 0x80 && u < 0x100)
            r += latin1[size_t(u - 0x80)];
        else
            return TextoBrCodeGeral(s);
    }
    return r;
}

QString LimparTextoRecebedor(const QString &s, int maxLen)
{
    QString t = rtl::Trim(TextoBrCode(s));
    // The length is counted after folding, so an ß uses two of the maxLen characters.
    if (maxLen > 0)
        t = t.left(maxLen);
    return t;
}

QString PercentEncode(const QString &text)
{
    static const QByteArray unsafe(" \"%<>[\\]^`{|}#&+/:;=?@");
    // Encoding the single-byte form gives %E7 for ç, not the UTF-8 %C3%A7. The percent sign is
    // itself in the unsafe set, so PercentDecode can restore the text.
    const QByteArray bytes = rtl::Win1252::Encode(text);
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c >= 127 || unsafe.contains(ch))
            out += QLatin1Char('%') + QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(ch);
    }
    return out;
}

QString PercentDecode(const QString &text)
{
    // A + stays a plus sign; PercentEncode writes a blank as %20.
    return rtl::Win1252::Decode(QByteArray::fromPercentEncoding(rtl::Win1252::Encode(text)));
}

QString TPxQueryParams::AsURL() const
{
    QStringList parts;
    for (const auto &[name, value] : m_items)
        if (!name.isEmpty())
            parts << PercentEncode(name) + QLatin1Char('=') + PercentEncode(value);
    return parts.join(QLatin1Char('&'));
}

void TPxQueryParams::SetAsURL(const QString &textIn)
{
    m_items.clear();
    QString text = rtl::Trim(textIn);
    if (text.startsWith(QLatin1Char('?')))
        text.remove(0, 1);
    if (text.isEmpty())
        return;
    // Splitting comes before decoding, so an encoded & or = stays inside its value. The first =
    // divides a pair: "a=b=c" gives a and "b=c".
    for (const QString &pair : text.split(QLatin1Char('&'))) {
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            m_items.append({PercentDecode(pair), QString()});
        else
            m_items.append({PercentDecode(pair.left(eq)), PercentDecode(pair.mid(eq + 1))});
    }
}

QString GerarTxId()
{
    const rtl::TGUID g = rtl::CreateGUID();
    if (g.isNull())
        return {};
    return rtl::GUIDToHex32(g);
}

rtl::Currency ValorPix(double reais)
{
    return rtl::Currency::FromDouble(reais);
}

QString ValorPixTexto(rtl::Currency valor)
{
    const std::int64_t cents = valor.Cents();
    // The sign is set apart because -5 cents divided by 100 is 0 and would lose it: a is 5 and the
    // text becomes "-0.05".
    const std::int64_t a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

rtl::Currency ValorPixDeTexto(const QString &text)
{
    bool ok = false;
    const double v = rtl::Trim(text).toDouble(&ok);
    return ok ? rtl::Currency::FromDouble(v) : rtl::Currency();
}

} // namespace pix
