/*
 * Converts values between the types a dataset or the user supplies and the one form each field or
 * parameter type stores, and formats them back as text. Fields hold no value themselves: reads and
 * writes go through the owning dataset by the field's index, and the number and text getters first
 * try the raw value as fetched before asking for a variant. Writes pass through convert, which
 * fixes the stored form: whole numbers as qlonglong, dates as a double counting days, empty text
 * as Null. Parameters use the same conversion but keep their value in the object, together with a
 * flag telling whether one was ever set.
 */
#include "platform/db/Fields.h"
#include "platform/db/DataSet.h"

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TypedInput.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <cmath>

namespace db {
namespace {

bool isDateType(TFieldType t) { return t == ftDate || t == ftDateTime; }

// Dates are held as a day number in a double, so a value that is neither a Qt date nor text is
// taken to be such a number already.
double daysOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return rtl::FromQDate(v.toDate());
    case QMetaType::QDateTime:
        return rtl::FromQDateTime(v.toDateTime());
    case QMetaType::QString:
        return rtl::StrToDateTime(v.toString());
    default:
        return v.toDouble();
    }
}

double floatOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return rtl::StrToFloat(v.toString());
    if (v.metaType() == QMetaType::fromType<rtl::Currency>())
        return v.value<rtl::Currency>().ToDouble();
    return v.toDouble();
}

// A value as a field or parameter of the type holds it.
QVariant convert(TFieldType type, const QVariant &v)
{
    // Null and empty text leave before the switch, so the parsers below are not handed an empty
    // string and a Null never turns into a zero.
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return QVariant();  // the empty text is Null
    switch (type) {
    case ftString:
    case ftMemo:
        return v.toString();
    case ftInteger:
    case ftBoolean:
        if (v.typeId() == QMetaType::QString)
            return QVariant(qlonglong(rtl::StrToInt64(v.toString().trimmed())));
        // Rounds to the nearest whole number, halves away from zero, where a cast would cut: 2.5
        // is stored as 3 and -2.5 as -3.
        if (v.typeId() == QMetaType::Double)
            return QVariant(qlonglong(std::llround(v.toDouble())));
        return QVariant(v.toLongLong());
    case ftFloat:
        return QVariant(floatOf(v));
    case ftDate:
    case ftDateTime:
        return QVariant(daysOf(v));
    case ftBlob:
    case ftGraphic:
        return QVariant(v.toByteArray());
    // A type without a stored form, such as ftUnknown, passes the value through as it came.
    default:
        return v;
    }
}

} // namespace

// The index is not an argument here, yet reads and writes of the value go through m_index, so it
// must match the field's place in the dataset before any of them runs.
TField::TField(TDataSet *dataSet, QString fieldName, TFieldType type, int size)
    : m_dataSet(dataSet), m_fieldName(std::move(fieldName)), m_dataType(type), m_size(size)
{
}

void TField::SetDisplayFormat(const QString &format) { m_displayFormat = format; }
void TField::SetEditMask(const QString &mask) { m_editMask = mask; }

QVariant TField::Value() const { return m_dataSet->FieldValue(m_index); }
QVariant TField::OldValue() const { return m_dataSet->FieldOldValue(m_index); }

// Numbers still as fetched are read straight, as their QVariant would give
// them; anything else goes through the value.
namespace {

// Accepts a null pointer, which the callers pass when the dataset has no raw value to offer. Null
// counts as a number here because the getters turn it into zero anyway.
bool rawNumber(const RawValue *raw)
{
    return raw && (raw->kind == RawValue::Null || raw->kind == RawValue::Integer || raw->kind == RawValue::Real);
}

// Expects a kind that rawNumber accepted; Null gives 0.0.
double rawDouble(const RawValue &raw)
{
    return raw.kind == RawValue::Integer ? double(raw.integer) : raw.kind == RawValue::Real ? raw.real : 0.0;
}

} // namespace

bool TField::IsNull() const
{
    RawValue read;
    const RawValue *raw = m_dataSet->FieldRawValue(m_index, read) ? &read : nullptr;
    // Numbers and text can answer from the raw value alone; other kinds need the variant.
    if (rawNumber(raw) || (raw && raw->kind == RawValue::Text))
        return raw->IsNull();
    const QVariant &v = m_dataSet->FieldValueRef(m_index);
    return !v.isValid() || v.isNull();
}

void TField::SetValue(const QVariant &value)
{
    // Calculated fields are filled through this same setter, so the read-only refusal is lifted
    // while the dataset is in dsCalcFields.
    if (m_readOnly && m_dataSet->State() != dsCalcFields)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(DisplayName()));
    // A text longer than its column is kept whole: the database refuses it
    // on saving, as Oracle does, instead of a part of it being saved unsaid.
    QVariant v = convert(m_dataType, value);
    // Set after the conversion, so a value that convert refuses with an exception leaves both the
    // flag and the dataset as they were.
    if (IsBlob())
        m_modified = true;
    m_dataSet->SetFieldValue(m_index, v);
}

QString TField::AsString() const
{
    RawValue read;
    const RawValue *raw = m_dataSet->FieldRawValue(m_index, read) ? &read : nullptr;
    if (raw && raw->kind == RawValue::Null)
        return QString();
    // Takes the shortcut just where it gives the same text as the switch below. Dates, booleans
    // and integers fall through, since a raw number does not say how they are to be written.
    if (rawNumber(raw) && (m_dataType == ftFloat || (m_dataType == ftString && raw->kind == RawValue::Real)))
        return rtl::FloatToStr(rawDouble(*raw));
    // A text still as fetched is decoded straight into the result: a walk
    // reads each value once, and a variant kept for it would cost more.
    if (raw && raw->kind == RawValue::Text && raw->size > 0 && (m_dataType == ftString || m_dataType == ftMemo))
        return QString::fromUtf8(raw->bytes, qsizetype(raw->size));
    const QVariant &v = m_dataSet->FieldValueRef(m_index);
    if (!v.isValid() || v.isNull())
        return QString();
    switch (m_dataType) {
    case ftFloat:
        return rtl::FloatToStr(v.toDouble());
    case ftInteger:
    case ftBoolean:
        return QString::number(v.toLongLong());
    case ftDate:
        return rtl::DateToStr(v.toDouble());
    case ftDateTime:
        return rtl::DateTimeToStr(v.toDouble());
    case ftBlob:
    case ftGraphic:
        return QString::fromLatin1(v.toByteArray());
    default:
        if (v.typeId() == QMetaType::Double)
            return rtl::FloatToStr(v.toDouble());
        // The cast is valid because the type was just tested; it copies the shared string without
        // going through a conversion.
        if (v.typeId() == QMetaType::QString)
            return *static_cast<const QString *>(v.constData());
        return v.toString();
    }
}

// Empty text becomes Null, as in convert. Text for a date field is parsed here, so SetValue
// already receives a day number.
void TField::SetAsString(const QString &text)
{
    if (text.isEmpty()) {
        SetValue(QVariant());
        return;
    }
    if (isDateType(m_dataType)) {
        SetValue(QVariant(rtl::StrToDateTime(text)));
        return;
    }
    SetValue(QVariant(text));
}

namespace {
// Oracle's NUMBER holds magnitudes below 1E126.
constexpr double kLargestNumber = 9.999999999999999e125;
} // namespace

// Takes what a user typed, with looser parsing and stricter checks than SetAsString. Parsing and
// checks come before the setter is called, so input refused with an exception leaves the old value
// in place. Blank input clears number and date fields.
void TField::SetText(const QString &text)
{
    switch (m_dataType) {
    case ftFloat: {
        if (rtl::TypedTextEmpty(text)) {
            Clear();
            return;
        }
        // The display format decides the number of decimals, and the edit format counts only when
        // there is no display format.
        const int decimals = rtl::MaskDecimals(m_displayFormat.isEmpty() ? m_editFormat : m_displayFormat);
        const double v = rtl::ParseTypedFloat(text, decimals);
        if (std::fabs(v) > kLargestNumber)
            throw rtl::EConvertError(QStringLiteral("'%1' é um número grande demais para o campo %2.").arg(text.trimmed(), DisplayName()));
        // The money check applies only to fields whose mask has exactly the money number of
        // decimals. It needs the typed text besides the parsed number.
        if (decimals == rtl::MoneyDecimals)
            rtl::CheckTypedMoney(text, v, DisplayName());
        SetAsFloat(v);
        return;
    }
    case ftInteger:
        if (rtl::TypedTextEmpty(text))
            Clear();
        else
            SetAsInteger(rtl::ParseTypedInteger(text));
        return;
    case ftDate:
    case ftDateTime:
        if (rtl::TypedTextEmpty(text))
            Clear();
        else
            SetAsDateTime(rtl::ParseTypedDate(text, m_dataType == ftDateTime));
        return;
    case ftString:
        // Typed text that is too long is refused at once, while SetValue lets it through to the
        // database. A size of 0 means no limit is known; the length counts UTF-16 units, not
        // bytes.
        if (m_size > 0 && text.size() > m_size)
            throw EDatabaseError(QStringLiteral("O texto tem %1 caracteres; o campo %2 guarda no máximo %3.")
                                     .arg(text.size())
                                     .arg(DisplayName())
                                     .arg(m_size));
        SetAsString(text);
        return;
    default:
        SetAsString(text);
    }
}

// Null reads as 0, so callers that must tell the two apart ask IsNull. Fractions round as in
// convert: 2.5 gives 3.
qint64 TField::AsInteger() const
{
    RawValue read;
    const RawValue *raw = m_dataSet->FieldRawValue(m_index, read) ? &read : nullptr;
    if (rawNumber(raw))
        return raw->kind == RawValue::Integer ? raw->integer : raw->kind == RawValue::Real ? std::llround(raw->real) : 0;
    const QVariant &v = m_dataSet->FieldValueRef(m_index);
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString)
        return rtl::StrToInt64(v.toString().trimmed());
    if (v.typeId() == QMetaType::Double)
        return std::llround(v.toDouble());
    return v.toLongLong();
}

double TField::AsFloat() const
{
    RawValue read;
    const RawValue *raw = m_dataSet->FieldRawValue(m_index, read) ? &read : nullptr;
    if (rawNumber(raw))
        return rawDouble(*raw);
    const QVariant &v = m_dataSet->FieldValueRef(m_index);
    if (!v.isValid() || v.isNull())
        return 0.0;
    return floatOf(v);
}

// A raw number is already the day number; text and Qt dates go through daysOf. Null reads as 0.0.
double TField::AsDateTime() const
{
    RawValue read;
    const RawValue *raw = m_dataSet->FieldRawValue(m_index, read) ? &read : nullptr;
    if (rawNumber(raw))
        return rawDouble(*raw);
    const QVariant &v = m_dataSet->FieldValueRef(m_index);
    if (!v.isValid() || v.isNull())
        return 0.0;
    return daysOf(v);
}

bool TField::AsBoolean() const
{
    const QVariant &v = m_dataSet->FieldValueRef(m_index);
    // Text is true for T, TRUE, 1 or S in either case and with blanks around it; other text is
    // false. A Null holds no number and so reads as false below.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("1") || s == QLatin1String("S");
    }
    return v.toLongLong() != 0;
}

QString TField::DisplayText() const
{
    // Checked before the formats, because AsFloat and AsDateTime would turn a Null into a zero and
    // show it as a value.
    if (IsNull())
        return QString();
    if (!m_displayFormat.isEmpty()) {
        if (m_dataType == ftFloat || m_dataType == ftInteger)
            return rtl::FormatFloat(m_displayFormat, AsFloat());
        if (isDateType(m_dataType))
            return rtl::FormatDateTime(m_displayFormat, AsDateTime());
    }
    if (!m_editMask.isEmpty() && m_dataType == ftString)
        return rtl::FormatMaskText(m_editMask, AsString());
    return AsString();
}

// Uses the edit format alone, never the display format or mask. A Null skips the format and comes
// back empty through AsString.
QString TField::EditText() const
{
    if (!m_editFormat.isEmpty() && !IsNull() && (m_dataType == ftFloat || m_dataType == ftInteger))
        return rtl::FormatFloat(m_editFormat, AsFloat());
    return AsString();
}

void TField::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw rtl::Exception(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    const QByteArray bytes = f.readAll();
    // Memo bytes are decoded as UTF-8 here, matching SaveToFile, which writes text as UTF-8. An
    // empty memo file therefore ends up as Null.
    SetValue(m_dataType == ftMemo ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes));
}

void TField::SaveToFile(const QString &fileName) const
{
    // Truncates an existing file, so saving a Null leaves it empty.
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw rtl::Exception(QStringLiteral("Cannot create file \"%1\"").arg(fileName));
    const QVariant v = Value();
    f.write(v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray());
}

// The caller owns the field returned. Types without a class of their own get a plain TField.
std::unique_ptr<TField> MakeField(TDataSet *dataSet, const QString &name, TFieldType type, int size)
{
    switch (type) {
    case ftString: return std::make_unique<TStringField>(dataSet, name, type, size);
    case ftInteger: return std::make_unique<TIntegerField>(dataSet, name, type, size);
    case ftFloat: return std::make_unique<TFloatField>(dataSet, name, type, size);
    case ftDate: return std::make_unique<TDateField>(dataSet, name, type, size);
    case ftDateTime: return std::make_unique<TDateTimeField>(dataSet, name, type, size);
    case ftBoolean: return std::make_unique<TBooleanField>(dataSet, name, type, size);
    case ftBlob: return std::make_unique<TBlobField>(dataSet, name, type, size);
    case ftMemo: return std::make_unique<TMemoField>(dataSet, name, type, size);
    case ftGraphic: return std::make_unique<TGraphicField>(dataSet, name, type, size);
    default: return std::make_unique<TField>(dataSet, name, type, size);
    }
}

QString FieldTypeName(TFieldType type)
{
    // Indexed by the enum's value, so the names must stay in the order of TFieldType, and a new
    // type needs its name at the same place.
    static const char *const names[] = {"ftUnknown", "ftString", "ftInteger", "ftFloat", "ftDate",
                                        "ftDateTime", "ftBoolean", "ftBlob", "ftMemo", "ftGraphic"};
    return QLatin1String(names[type]);
}

// --- parameters ---------------------------------------------------------------

void TParam::SetDataType(TFieldType type)
{
    m_dataType = type;
    // A value set earlier is converted to the new type; an unbound parameter just takes the type.
    if (m_bound)
        m_value = convert(type, m_value);
}

void TParam::SetValue(const QVariant &value)
{
    // While the type is ftUnknown the value is kept as given, so empty text is not turned into
    // Null until a type is set. Setting a Null still counts as binding.
    m_value = m_dataType == ftUnknown ? value : convert(m_dataType, value);
    m_bound = true;
}

void TParam::SetTyped(TFieldType type, const QVariant &v)
{
    // Sets the member directly instead of calling SetDataType, which would first convert the old
    // value, about to be replaced, to the new type.
    m_dataType = type;
    SetValue(v);
}

QString TParam::AsString() const
{
    if (IsNull())
        return QString();
    if (m_value.typeId() == QMetaType::Double)
        return rtl::FloatToStr(m_value.toDouble());
    return m_value.toString();
}

void TParam::LoadFromFile(const QString &fileName, TFieldType type)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw rtl::Exception(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    SetTyped(type, QVariant(f.readAll()));
}

void TParam::Assign(const TParam &other)
{
    // Copies the name as well, and takes the value without converting it since type and value come
    // together.
    m_name = other.m_name;
    m_dataType = other.m_dataType;
    m_paramType = other.m_paramType;
    m_value = other.m_value;
    m_bound = other.m_bound;
}

TParam &TParams::operator[](int index)
{
    if (index < 0 || index >= Count())
        throw rtl::Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)];
}

const TParam &TParams::operator[](int index) const
{
    // Shares the bounds check of the other overload; casting const away is harmless because that
    // one changes nothing.
    return const_cast<TParams &>(*this)[index];
}

// Names compare without regard to case, and the first match wins. A missing name gives nullptr
// here, an exception in ParamByName and an invalid variant in ParamValues.
TParam *TParams::FindParam(const QString &name)
{
    for (TParam &p : m_items)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParam *TParams::FindParam(const QString &name) const
{
    return const_cast<TParams &>(*this).FindParam(name);
}

TParam &TParams::ParamByName(const QString &name)
{
    if (TParam *p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

QVariant TParams::ParamValues(const QString &name) const
{
    const TParam *p = FindParam(name);
    return p ? p->Value() : QVariant();
}

TParam &TParams::CreateParam(TFieldType type, const QString &name, TParamType paramType)
{
    // The items live in a vector, so adding one may move the others: a reference obtained earlier
    // must not be used after this call.
    m_items.emplace_back(name, type);
    m_items.back().SetParamType(paramType);
    return m_items.back();
}

// Parameters that the source lacks keep their values, and source parameters without a counterpart
// here are ignored.
void TParams::AssignValues(const TParams &source)
{
    for (TParam &p : m_items)
        if (const TParam *s = source.FindParam(p.Name())) {
            // Assign overwrites the name, so the own spelling is saved first and restored if it
            // differs. With "id" here and "ID" = 7 in the source, the result is "id" = 7.
            const QString name = p.Name();
            p.Assign(*s);
            if (name != s->Name())
                p = TParam(name, s->DataType(), s->Value());
        }
}

// Matches the list to a statement's names, in their order, keeping what was set for names that
// remain. From A and B with the names B, C, it leaves B with its value and a new C, and drops A.
// References to the old items become invalid.
void TParams::Rebuild(const QStringList &names)
{
    // Built apart from m_items, because the loop still looks up the old parameters there.
    std::vector<TParam> items;
    items.reserve(size_t(names.size()));
    for (const QString &name : names) {
        if (const TParam *old = FindParam(name)) {
            items.push_back(*old);
        } else {
            items.emplace_back(name);
        }
    }
    m_items = std::move(items);
}

} // namespace db
