#pragma once
// A cell's value: empty, a number, a text, a boolean or an Excel error value.
#include <QString>

namespace sheet {

enum class ErrorValue { None, Null, Div0, Value, Ref, Name, Num, NA };

// "#DIV/0!", "#NAME?" ...; empty for None.
QString ErrorText(ErrorValue e);

class Value {
public:
    enum class Kind { Empty, Number, Text, Boolean, Error };

    Value() = default;
    static Value Number(double v);  // a non-finite number becomes #NUM!
    static Value Text(QString s);
    static Value Boolean(bool b);
    // `detail` says where the error arose ("in DATEDIF", "unknown function
    // FOO"); it travels with the value but is no part of its identity.
    static Value Error(ErrorValue e, QString detail = {});

    Kind kind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == Kind::Empty; }
    bool IsNumber() const { return m_kind == Kind::Number; }
    bool IsText() const { return m_kind == Kind::Text; }
    bool IsBoolean() const { return m_kind == Kind::Boolean; }
    bool IsError() const { return m_kind == Kind::Error; }

    double number() const { return m_number; }      // Number; Boolean as 1/0
    const QString &text() const { return m_text; }  // Text
    bool boolean() const { return m_number != 0; }  // Boolean
    ErrorValue error() const { return m_error; }    // Error
    const QString &detail() const { return m_text; }  // Error
    // The error's text followed by its detail in parentheses, when known.
    QString ErrorMessage() const;

    // As a spreadsheet shows it: numbers in general format ("0.1", "1E+20"),
    // TRUE/FALSE, the error's text, "" when empty.
    QString ToString() const;

    bool operator==(const Value &o) const;

private:
    Kind m_kind = Kind::Empty;
    double m_number = 0;
    QString m_text;
    ErrorValue m_error = ErrorValue::None;
};

} // namespace sheet
