#pragma once
// TStringList: a list of lines with the platform's text forms.
#include <QFile>
#include <QString>
#include <QStringList>

namespace rtl {

class TStringList {
public:
    TStringList() = default;
    TStringList(const QStringList &items) : m_items(items) {}
    TStringList(std::initializer_list<QString> items) : m_items(items) {}

    int Add(const QString &s);  // returns the index (sorted position when Sorted)
    void AddStrings(const QStringList &items);
    void Insert(int index, const QString &s);
    void Delete(int index);  // EListError when out of range
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.isEmpty(); }

    const QString &operator[](int index) const;  // EListError when out of range
    QString &operator[](int index);
    QString Strings(int index) const { return (*this)[index]; }
    void SetStrings(int index, const QString &s) { (*this)[index] = s; }
    int IndexOf(const QString &s) const;  // case-insensitive unless CaseSensitive

    // Every line followed by CR LF.
    QString Text() const;
    // Splits on CR LF, LF and CR; a final break adds no empty line.
    void SetText(const QString &text);

    // Items separated by ','; an item that is empty or holds a blank, a
    // control character, a comma or a quote is quoted with inner quotes doubled.
    QString CommaText() const;
    // Splits on commas and blanks outside quotes and dequotes.
    void SetCommaText(const QString &text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString &text);
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    // When true, DelimitedText splits on Delimiter only (blanks stay in items).
    bool StrictDelimiter = false;

    // name=value lines.
    QChar NameValueSeparator = QLatin1Char('=');
    QString Values(const QString &name) const;  // "" when absent
    void SetValues(const QString &name, const QString &value);  // "" deletes the line
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString &name) const;  // case-insensitive

    // CR LF after every line including the last, Windows-1252, no BOM.
    // EInOutError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;
    // BOM -> UTF-8/UTF-16, else Windows-1252. EInOutError when it cannot be read.
    void LoadFromFile(const QString &fileName);

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    void Sort();
    bool CaseSensitive = false;

    const QStringList &List() const { return m_items; }
    QStringList &List() { return m_items; }
    operator const QStringList &() const { return m_items; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void CheckIndex(int index) const;
    QString QuoteItem(const QString &s, QChar delimiter) const;
    void SplitDelimited(const QString &text, QChar delimiter, bool strict);
    QString JoinDelimited(QChar delimiter) const;
    QStringList m_items;
    bool m_sorted = false;
};

// The lines of a file one at a time, decoded and split as
// TStringList::LoadFromFile does, read a block at a time: a long file never
// exists whole in memory. A file with a byte-order mark is read whole.
class TFileLines {
public:
    // EInOutError when the file cannot be opened.
    explicit TFileLines(const QString &fileName, qsizetype block = 1 << 20);
    TFileLines(const TFileLines &) = delete;
    TFileLines &operator=(const TFileLines &) = delete;

    // The next line into line, whose buffer is reused; false after the last.
    bool Next(QString &line);

private:
    bool Fill();
    QFile m_file;
    qsizetype m_block;
    QByteArray m_bytes;
    qsizetype m_pos = 0;
    bool m_end = false;
    QStringList m_decoded;  // the lines of a file with a byte-order mark
    qsizetype m_next = -1;  // index into m_decoded; -1 when reading blocks
};

} // namespace rtl
