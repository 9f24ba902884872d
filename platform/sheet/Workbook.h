#pragma once
// A workbook of worksheets with workbook-scope defined names, a formula engine
// of its own and output to an Excel 2007 (XLSX) file.
//
// Cells are addressed zero-based: (col 0, row 0) is A1. A formula is given in
// the English syntax, with or without a leading "="; a refused formula raises
// EFormulaError and leaves the cell as it was. Evaluation never raises: a
// failure becomes an Excel error value (#DIV/0!, #NAME?, #VALUE!, #REF!, #NUM!);
// circular references and reference chains deeper than the engine allows give
// #REF!. Results are recalculated on demand, so a read always sees the
// workbook's current contents; Recalculate() forces it.
#include "platform/rtl/Exceptions.h"
#include "platform/sheet/Value.h"

#include <QColor>
#include <QDate>
#include <QStringList>
#include <memory>
#include <vector>

namespace sheet {

// A formula or a name the workbook refuses; the message says why.
class EFormulaError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

inline constexpr int MaxFormulaLength = 8192;
inline constexpr int MaxNestingLevels = 64;
inline constexpr int MaxColumns = 16384;
inline constexpr int MaxRows = 1048576;

// Day number of a date: days since 1899-12-30, as the platform's date-time.
double DateSerial(const QDate &date);

// "A", "B", ..., "Z", "AA" for zero-based column indexes; "" when out of range.
QString ColumnLetter(int col);

class Workbook;
struct SheetData;

class Worksheet {
public:
    const QString &Name() const;
    // Excel's rules: 1 to 31 characters, none of : \ / ? * [ ], no leading or
    // trailing apostrophe, unique in the workbook. Refused with EFormulaError.
    void SetName(const QString &name);

    // Removes every cell: values, formulas and colours. Names stay.
    void Clear();

    void SetFloat(int col, int row, double value);  // EConvertError on NaN/infinity
    void SetText(int col, int row, const QString &text);
    void SetBoolean(int col, int row, bool value);
    void SetFormula(int col, int row, const QString &formula);  // EFormulaError
    void ClearCell(int col, int row);  // content and colour
    // Font colour of a cell (an invalid colour is the default); kept when the
    // cell's content changes.
    void SetFontColor(int col, int row, const QColor &color);
    QColor FontColor(int col, int row) const;

    bool IsFormula(int col, int row) const;
    // The formula as stored, without "=" and with function names in capitals;
    // "" for a cell without a formula.
    QString Formula(int col, int row) const;
    // A constant, or the formula's result.
    Value CellValue(int col, int row) const;
    // Numbers, booleans (1/0), numeric texts; empty gives 0. An error value
    // raises EFormulaError with its text and where it arose ("#NAME? (unknown
    // function FOO)"), another text with a message that quotes it.
    double AsFloat(int col, int row) const;
    QString AsString(int col, int row) const;

    // Number of cells holding something (a value, a formula or a colour).
    int CellCount() const;

private:
    friend class Workbook;
    Worksheet(Workbook &book, SheetData &data) : m_book(book), m_data(data) {}
    Workbook &m_book;
    SheetData &m_data;
};

class Workbook {
public:
    // A new workbook holds one empty sheet, "Sheet1".
    Workbook();
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    int SheetCount() const;
    Worksheet &Sheet(int index);              // EListError when out of range
    const Worksheet &Sheet(int index) const;
    Worksheet &operator[](int index) { return Sheet(index); }
    Worksheet &AddSheet(const QString &name = {});  // "SheetN" when empty
    // -1 when none (case-insensitive).
    int IndexOfSheet(const QString &name) const;

    // Workbook-scope names. The definition is a formula, typically an absolute
    // reference "<sheet>!$B$1" (a sheet name with blanks may stand unquoted).
    // Adding a name again replaces its definition. Names follow Excel's
    // rules (a letter, "_" or "\" first, then letters, digits, "_" or ".",
    // not a cell reference, at most 127 characters); a refused name or
    // definition raises EFormulaError.
    void AddName(const QString &name, const QString &definition);
    bool HasName(const QString &name) const;  // case-insensitive
    void DeleteName(const QString &name);
    QStringList Names() const;                // in the order first added
    QString NameDefinition(const QString &name) const;  // canonical, no "="
    // A name that refers to one cell writes to that cell; any other name gets
    // the number or formula as its new definition. EFormulaError for an
    // unknown name, a refused formula or a reference to a missing sheet.
    void SetNameFloat(const QString &name, double value);
    void SetNameFormula(const QString &name, const QString &formula);
    // The name's value; #NAME? for an unknown name.
    Value NameValue(const QString &name) const;
    // As Worksheet::AsFloat; EFormulaError for an unknown name too.
    double NameAsFloat(const QString &name) const;

    // Evaluates every formula cell and name again.
    void Recalculate();

    // Evaluates a formula against the workbook without storing it (EFormulaError
    // when refused); references without a sheet refer to the first sheet.
    Value Evaluate(const QString &formula) const;

    // Writes an XLSX file (whatever its extension): cells with their colours,
    // formulas with their current results, defined names. The file replaces
    // any earlier one (a link included) at once and is readable by its owner
    // only. EInOutError on failure, and nothing is left behind.
    void SaveToFile(const QString &fileName) const;
    QString Filename;
    void Write() const { SaveToFile(Filename); }

    struct Impl;
private:
    friend class Worksheet;
    std::unique_ptr<Impl> d;
};

// The spreadsheet component's own name.
using TXLSReadWriteII5 = Workbook;

} // namespace sheet
