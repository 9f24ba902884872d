#pragma once
// The platform's exception family: one base carrying a message, the silent
// abort that ends a handler without a word, and conversion, list and file errors.
#include <QString>
#include <exception>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }
private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised to end a handler silently; never shown to the user.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// List index out of bounds.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A file could not be opened, read or written.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] inline void Abort() { throw EAbort(); }

} // namespace rtl
