#pragma once
// Reversible scrambling of secrets held in memory, so a credential never sits
// in plain text in an object's fields. Not encryption: it keeps values out of
// memory dumps and debug output, nothing more.
#include <QByteArray>
#include <QString>

namespace rtl {

QByteArray NewScrambleKey();  // random, 32 bytes
QByteArray Scramble(const QString &plain, const QByteArray &key);
QString Unscramble(const QByteArray &scrambled, const QByteArray &key);

// A text kept scrambled with its own key, renewed whenever the value changes.
class ScrambledText {
public:
    ScrambledText() = default;
    explicit ScrambledText(const QString &plain) { Set(plain); }
    // Setting the present value changes nothing (the key stays).
    void Set(const QString &plain);
    QString Get() const;
    bool IsEmpty() const { return m_data.isEmpty(); }
    const QByteArray &Key() const { return m_key; }
private:
    QByteArray m_key;
    QByteArray m_data;
};

} // namespace rtl
