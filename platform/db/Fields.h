#pragma once
// Fields of a dataset and parameters of a statement.
#include "platform/db/Errors.h"
#include "platform/db/FieldType.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

class TDataSet;

enum TFieldKind { fkData, fkCalculated, fkLookup };

class TField {
public:
    TField(TDataSet *dataSet, QString fieldName, TFieldType type, int size = 0);
    virtual ~TField() = default;

    TDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_fieldName; }
    QString DisplayName() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    const QString &DisplayLabel() const { return m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_kind; }
    void SetFieldKind(TFieldKind kind) { m_kind = kind; }
    int Index() const { return m_index; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    // The table column a data field was read from ("SCHEMA.TABLE.COLUMN"),
    // empty for an expression: only such a field shows what is stored.
    const QString &Origin() const { return m_origin; }
    void SetOrigin(const QString &origin) { m_origin = origin; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format);
    const QString &EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString &format) { m_editFormat = format; }
    // Delphi edit mask; ";0" keeps the literals out of the stored value.
    const QString &EditMask() const { return m_editMask; }
    void SetEditMask(const QString &mask);
    int Alignment() const { return m_alignment; }  // Qt::Alignment flags
    void SetAlignment(int alignment) { m_alignment = alignment; }

    QVariant Value() const;
    void SetValue(const QVariant &value);
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    void SetAsString(const QString &text);  // '' -> Null; floats with ",", dates as "dd/mm/yyyy"
    // The text a user typed into a bound control or a grid cell, read as
    // the screens show values: an amount with its thousands separators,
    // rounded to the places its display format shows; a whole date; a text
    // no longer than the column. Anything else is refused with a Portuguese
    // message and the field keeps its value. '' (for numbers and dates a
    // text without digits) is Null.
    void SetText(const QString &text);
    qint64 AsInteger() const;
    void SetAsInteger(qint64 value) { SetValue(QVariant(value)); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(QVariant(value)); }
    double AsDateTime() const;  // days since 1899-12-30
    void SetAsDateTime(double value) { SetValue(QVariant(value)); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(QVariant(qlonglong(value ? 1 : 0))); }
    QByteArray AsBytes() const { return Value().toByteArray(); }
    // The text shown in a bound control (DisplayFormat applied).
    QString DisplayText() const;
    QString EditText() const;

    // Blobs.
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;

    bool IsBlob() const { return m_dataType == ftBlob || m_dataType == ftMemo || m_dataType == ftGraphic; }

    // Lookup fields.
    TDataSet *LookupDataSet = nullptr;
    QString LookupKeyFields;
    QString LookupResultField;
    QString KeyFields;

private:
    friend class TDataSet;
    TDataSet *m_dataSet;
    QString m_fieldName;
    QString m_displayLabel;
    TFieldType m_dataType;
    TFieldKind m_kind = fkData;
    int m_index = -1;
    int m_size;
    bool m_required = false;
    QString m_origin;
    bool m_readOnly = false;
    bool m_visible = true;
    bool m_modified = false;
    int m_alignment = 0;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_editMask;
};

// The family, so code can tell kinds apart as the platform's did.
class TStringField : public TField { public: using TField::TField; };
class TIntegerField : public TField { public: using TField::TField; };
class TFloatField : public TField { public: using TField::TField; };
class TDateTimeField : public TField { public: using TField::TField; };
class TDateField : public TDateTimeField { public: using TDateTimeField::TDateTimeField; };
class TBooleanField : public TField { public: using TField::TField; };
class TBlobField : public TField { public: using TField::TField; };
class TMemoField : public TBlobField { public: using TBlobField::TBlobField; };
class TGraphicField : public TBlobField { public: using TBlobField::TBlobField; };

std::unique_ptr<TField> MakeField(TDataSet *dataSet, const QString &name, TFieldType type, int size);
QString FieldTypeName(TFieldType type);

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput };

class TParam {
public:
    TParam() = default;
    TParam(QString name, TFieldType type = ftUnknown, QVariant value = {})
        : m_name(std::move(name)), m_dataType(type), m_value(std::move(value)) {}

    const QString &Name() const { return m_name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type);
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType type) { m_paramType = type; }
    bool Bound() const { return m_bound; }

    QVariant Value() const { return m_value; }
    void SetValue(const QVariant &value);  // converted to DataType when set
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }
    void Clear() { m_value = QVariant(); m_bound = false; }
    QString AsString() const;
    void SetAsString(const QString &v) { SetTyped(ftString, v); }
    qint64 AsInteger() const { return m_value.toLongLong(); }
    void SetAsInteger(qint64 v) { SetTyped(ftInteger, QVariant(v)); }
    double AsFloat() const { return m_value.toDouble(); }
    void SetAsFloat(double v) { SetTyped(ftFloat, QVariant(v)); }
    double AsDateTime() const { return m_value.toDouble(); }
    void SetAsDateTime(double v) { SetTyped(ftDateTime, QVariant(v)); }
    void SetAsDate(double v) { SetTyped(ftDate, QVariant(v)); }
    void SetAsBlob(const QByteArray &v) { SetTyped(ftBlob, QVariant(v)); }
    void LoadFromFile(const QString &fileName, TFieldType type = ftBlob);
    // Name, type and value.
    void Assign(const TParam &other);

private:
    void SetTyped(TFieldType type, const QVariant &v);
    QString m_name;
    TFieldType m_dataType = ftUnknown;
    TParamType m_paramType = ptInput;
    QVariant m_value;
    bool m_bound = false;
};

class TParams {
public:
    int Count() const { return int(m_items.size()); }
    TParam &operator[](int index);
    const TParam &operator[](int index) const;
    TParam &Items(int index) { return (*this)[index]; }
    TParam *FindParam(const QString &name);
    const TParam *FindParam(const QString &name) const;
    // Raises "Parameter 'X' not found".
    TParam &ParamByName(const QString &name);
    QVariant ParamValues(const QString &name) const;
    TParam &CreateParam(TFieldType type, const QString &name, TParamType paramType = ptInput);
    void Clear() { m_items.clear(); }
    // Copies name, type and value of every parameter of source found by name.
    void AssignValues(const TParams &source);
    // Rebuilds the list from names, keeping values of names that remain.
    void Rebuild(const QStringList &names);
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }

private:
    std::vector<TParam> m_items;
};

} // namespace db
