/*
 * Turns text into UTF-8 bytes XORed with a key stream and back again. XOR undoes itself, so both
 * directions run through Apply with the same key. ScrambledText holds that key beside the bytes,
 * so Get needs nothing from its caller.
 */
#include "platform/rtl/Scrambler.h"
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace rtl {

namespace {
// Key stream: SHA-256 of key and block counter.
QByteArray Apply(const QByteArray &data, const QByteArray &key)
{
    QByteArray out = data;
    QByteArray block;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // One digest covers 32 bytes, so a new block is hashed at bytes 0, 32, 64; byte 40 uses
        // counter 1, offset 8.
        if (i % 32 == 0) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            h.addData(key);
            const quint64 counter = quint64(i / 32);
            h.addData(QByteArrayView(reinterpret_cast<const char *>(&counter), sizeof counter));
            block = h.result();
        }
        out[i] = char(out[i] ^ block[i % 32]);
    }
    return out;
}
} // namespace

QByteArray NewScrambleKey()
{
    QByteArray key(32, Qt::Uninitialized);
    // fillRange counts 32-bit words, hence 32 bytes become 8.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), key.size() / 4);
    return key;
}

QByteArray Scramble(const QString &plain, const QByteArray &key) { return Apply(plain.toUtf8(), key); }
QString Unscramble(const QByteArray &scrambled, const QByteArray &key) { return QString::fromUtf8(Apply(scrambled, key)); }

void ScrambledText::Set(const QString &plain)
{
    if (plain == Get()) return;
    if (plain.isEmpty()) {
        m_key.clear();
        m_data.clear();
        return;
    }
    m_key = NewScrambleKey();
    m_data = Scramble(plain, m_key);
}

QString ScrambledText::Get() const { return m_data.isEmpty() ? QString() : Unscramble(m_data, m_key); }

} // namespace rtl
