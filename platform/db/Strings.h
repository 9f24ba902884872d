#pragma once
// Lines of a statement; changes notify the owner (a query closes and
// forgets its prepared statement when its SQL changes).
#include <QStringList>
#include <functional>

namespace db {

class TStrings {
public:
    void Clear() { m_lines.clear(); Changed(); }
    int Add(const QString &line) { m_lines.append(line); Changed(); return int(m_lines.size()) - 1; }
    void Insert(int index, const QString &line) { m_lines.insert(index, line); Changed(); }
    void Delete(int index);
    int Count() const { return int(m_lines.size()); }
    const QString &operator[](int index) const { return m_lines.at(index); }
    QString Strings(int index) const { return m_lines.value(index); }
    void SetStrings(int index, const QString &line);
    // Lines joined by line breaks: a line comment ends at its line.
    QString Text() const { return m_lines.join(QLatin1Char('\n')); }
    void SetText(const QString &text);
    void Assign(const QStringList &lines) { m_lines = lines; Changed(); }
    const QStringList &List() const { return m_lines; }
    TStrings &operator=(const QString &text) { SetText(text); return *this; }

    std::function<void()> OnChange;

private:
    void Changed() { if (OnChange) OnChange(); }
    QStringList m_lines;
};

} // namespace db
