/*
 * Keeps a list of strings and converts it to and from line text, delimited text, name=value lines
 * and files. SetText, AddStrings and SplitDelimited feed their items through Add, which places
 * each one by binary search when the list is sorted. TFileLines reads a file in blocks: its
 * constructor loads the first block and looks for a byte-order mark, then Next serves either the
 * lines decoded up front or lines cut from the buffer, calling Fill when it runs short.
 * LoadFromFile uses it for an unsorted list.
 */
#include "platform/rtl/StringList.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/ObjectList.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Win1252.h"
#include <algorithm>
#include <cstring>

namespace rtl {

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
}

int TStringList::Add(const QString &s)
{
    if (!m_sorted) {
        m_items << s;
        return Count() - 1;
    }
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // upper_bound places an item after those that compare equal, so equal items stay in order of
    // arrival. Adding "B" to a, b, c without regard to case returns 2.
    const auto it = std::upper_bound(m_items.begin(), m_items.end(), s,
                                     [cs](const QString &a, const QString &b) { return a.compare(b, cs) < 0; });
    const int index = int(it - m_items.begin());
    m_items.insert(index, s);
    return index;
}

void TStringList::AddStrings(const QStringList &items)
{
    for (const QString &s : items) Add(s);
}

void TStringList::Insert(int index, const QString &s)
{
    // Unlike CheckIndex, this accepts Count() itself, which appends.
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    m_items.insert(index, s);
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    m_items.removeAt(index);
}

const QString &TStringList::operator[](int index) const
{
    CheckIndex(index);
    return m_items[index];
}

QString &TStringList::operator[](int index)
{
    CheckIndex(index);
    return m_items[index];
}

int TStringList::IndexOf(const QString &s) const
{
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].compare(s, cs) == 0) return i;
    return -1;
}

QString TStringList::Text() const
{
    qsizetype total = 0;
    // The 2 is the CR LF of each line, so the buffer is allocated once.
    for (const QString &s : m_items) total += s.size() + 2;
    QString r;
    r.reserve(total);
    for (const QString &s : m_items) {
        r += s;
        r += QLatin1String("\r\n");
    }
    return r;
}

void TStringList::SetText(const QString &text)
{
    m_items.clear();
    AddStrings(SplitLines(text));
}

QString TStringList::QuoteItem(const QString &s, QChar delimiter) const
{
    // These are the characters at which SplitDelimited could end or misread an unquoted item. An
    // empty item holds none of them and stays bare: a, empty, b joins to a,,b and still splits
    // into three.
    const bool quote = std::any_of(s.begin(), s.end(), [&](QChar c) {
        return c.unicode() <= ' ' || c == QuoteChar || c == delimiter;
    });
    return quote ? QuotedStr(s, QuoteChar) : s;
}

QString TStringList::JoinDelimited(QChar delimiter) const
{
    // A lone empty item must still read back as one item.
    if (Count() == 1 && m_items[0].isEmpty()) return QString(2, QuoteChar);
    QStringList parts;
    for (const QString &s : m_items) parts << QuoteItem(s, delimiter);
    return parts.join(delimiter);
}

void TStringList::SplitDelimited(const QString &text, QChar delimiter, bool strict)
{
    m_items.clear();
    const int n = int(text.size());
    // When not strict, a blank ends an unquoted item too: "a b,c" gives three items, but only two
    // when strict.
    auto separator = [&](int i) { return i < n && (text[i] == delimiter || (!strict && text[i].unicode() <= ' ')); };
    // Stops at the delimiter even when that is itself a blank, such as a tab, so it still
    // separates items.
    auto skipBlanks = [&](int &i) {
        if (!strict)
            while (i < n && text[i].unicode() <= ' ' && text[i] != delimiter) ++i;
    };
    int i = 0;
    skipBlanks(i);
    while (i < n) {
        QString item;
        // A quoted item runs to the first quote that is not doubled, and delimiters and blanks
        // inside it are plain text. Without a closing quote it takes the rest of the text.
        if (text[i] == QuoteChar) {
            ++i;
            while (i < n) {
                if (text[i] == QuoteChar) {
                    if (i + 1 < n && text[i + 1] == QuoteChar) {
                        item += QuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && !separator(i)) item += text[i++];
        }
        Add(item);
        skipBlanks(i);
        if (i < n && text[i] == delimiter) {
            // A delimiter as the last character stands for one more, empty item: "a," gives a and
            // an empty string. The loop would end without adding it.
            if (i + 1 == n) Add(QString());
            ++i;
            skipBlanks(i);
        }
    }
}

QString TStringList::CommaText() const
{
    // The copy lets this const method use the fixed double quote while the object keeps its own
    // QuoteChar.
    TStringList copy = *this;
    copy.QuoteChar = QLatin1Char('"');
    return copy.JoinDelimited(QLatin1Char(','));
}

void TStringList::SetCommaText(const QString &text)
{
    const QChar saved = QuoteChar;
    QuoteChar = QLatin1Char('"');
    SplitDelimited(text, QLatin1Char(','), false);
    QuoteChar = saved;
}

QString TStringList::DelimitedText() const { return JoinDelimited(Delimiter); }
void TStringList::SetDelimitedText(const QString &text) { SplitDelimited(text, Delimiter, StrictDelimiter); }

int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        // A line without the separator has no name and is passed over; a line that begins with it
        // has the empty name.
        const qsizetype p = m_items[i].indexOf(NameValueSeparator);
        if (p >= 0 && SameText(m_items[i].left(p), name)) return i;
    }
    return -1;
}

QString TStringList::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValues(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0) m_items.removeAt(i);
        return;
    }
    const QString line = name + NameValueSeparator + value;
    // The first matching line is replaced where it stands and keeps its index; a new name goes
    // through Add.
    if (i >= 0) m_items[i] = line;
    else Add(line);
}

QString TStringList::Names(int index) const
{
    const QString &s = (*this)[index];
    // The first separator divides the line, here and in ValueFromIndex: a=b=c has the name a and
    // the value b=c.
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p < 0 ? QString() : s.left(p);
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString &s = (*this)[index];
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p < 0 ? QString() : s.mid(p + 1);
}

void TStringList::SaveToFile(const QString &fileName) const
{
    // Encoded a block of lines at a time: a long list never exists a second
    // time as one run of bytes.
    constexpr qsizetype Bloco = 2048;
    qsizetype proxima = 0;
    // proxima carries the position from one call to the next. For 5000 lines the calls encode 0 to
    // 2048, 2048 to 4096 and 4096 to 5000, and the last returns false to end the writing.
    WriteFileBlocks(fileName, [&](QByteArray &bytes) {
        const qsizetype fim = std::min(proxima + Bloco, m_items.size());
        Win1252::AppendEncodedLines(bytes, m_items, proxima, fim);
        proxima = fim;
        return proxima < m_items.size();
    });
}

void TStringList::LoadFromFile(const QString &fileName)
{
    // A sorted list needs each line placed by Add, so it goes through SetText instead of taking
    // the lines in file order.
    if (m_sorted) {
        SetText(Win1252::DecodeAuto(ReadFileBytes(fileName)));
        return;
    }
    TFileLines lines(fileName);
    // Lines are gathered apart and moved in at the end, so an exception on the way leaves the
    // present items untouched.
    QStringList read;
    QString line;
    while (lines.Next(line)) read << std::exchange(line, QString());
    m_items = std::move(read);
}

TFileLines::TFileLines(const QString &fileName, qsizetype block) : m_file(fileName), m_block(block)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, m_file.errorString()));
    Fill();
    if (m_bytes.startsWith("\xEF\xBB\xBF") || m_bytes.startsWith("\xFF\xFE") || m_bytes.startsWith("\xFE\xFF")) {
        // In UTF-16 a CR or LF byte can be half of another character, so a marked file cannot be
        // cut at those bytes. It is read to its end and decoded as one, and m_next = 0 turns Next
        // to the decoded lines.
        while (Fill()) {}
        m_decoded = SplitLines(Win1252::DecodeAuto(m_bytes));
        m_bytes.clear();
        m_next = 0;
    }
}

bool TFileLines::Fill()
{
    if (m_end) return false;
    // Read behind what is left unread, in the buffer already held.
    const qsizetype left = m_bytes.size() - m_pos;
    if (m_pos > 0) {
        // The two ranges overlap when more is left than was consumed, which memcpy does not allow.
        std::memmove(m_bytes.data(), m_bytes.constData() + m_pos, size_t(left));
        m_pos = 0;
    }
    m_bytes.resize(left + m_block);
    const qint64 got = m_file.read(m_bytes.data() + left, m_block);
    m_bytes.resize(left + std::max<qint64>(got, 0));
    // A short block still returns true; the end is known only when a read adds nothing.
    m_end = got <= 0;
    return !m_end;
}

bool TFileLines::Next(QString &line)
{
    if (m_next >= 0) {
        if (m_next >= m_decoded.size()) return false;
        line = m_decoded[m_next++];
        return true;
    }
    qsizetype scanned = 0;  // bytes after m_pos known to hold no break
    for (;;) {
        // Taken anew on each pass, because Fill moves the unread bytes and may reallocate the
        // buffer.
        const char *p = m_bytes.constData() + m_pos;
        const qsizetype n = m_bytes.size() - m_pos;
        // The first CR or LF, found by two searches the library vectorises.
        const char *cr = static_cast<const char *>(std::memchr(p + scanned, '\r', size_t(n - scanned)));
        // The LF search stops at the CR, so the nearer break wins.
        const qsizetype limite = cr ? cr - p : n;
        const char *lf = static_cast<const char *>(std::memchr(p + scanned, '\n', size_t(limite - scanned)));
        const qsizetype i = lf ? lf - p : limite;
        // A CR at the block's end waits for the next block's LF.
        if (i < n && !(p[i] == '\r' && i + 1 == n && !m_end)) {
            Win1252::Decode(line, p, i);
            // CR LF is one break of two bytes: for "ab" CR LF "cd", i is 2 and m_pos moves on by
            // 4.
            m_pos += i + (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1);
            return true;
        }
        // The next pass resumes here, so a line spanning several blocks is not searched again from
        // its start. The offset stays good because it counts from m_pos, and Fill keeps the unread
        // bytes in order.
        scanned = i;
        if (!m_end) {
            Fill();
            continue;
        }
        // Nothing left after the final break means no further line, so a closing CR LF adds no
        // empty one.
        if (n == 0) return false;
        Win1252::Decode(line, p, n);  // the last line, without a break
        m_pos += n;
        return true;
    }
}

void TStringList::SetSorted(bool sorted)
{
    // Add's binary search relies on this order. Both read CaseSensitive at the time of the call,
    // so after changing it on a sorted list, call Sort before the next Add.
    if (sorted && !m_sorted) Sort();
    m_sorted = sorted;
}

void TStringList::Sort()
{
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The stable sort keeps items that differ only in case in their present order when
    // CaseSensitive is off.
    std::stable_sort(m_items.begin(), m_items.end(), [cs](const QString &a, const QString &b) { return a.compare(b, cs) < 0; });
}

} // namespace rtl
