#pragma once
// Formula syntax tree, the parser that builds it and the canonical text that
// is stored and written to files.
#include "platform/sheet/Value.h"

#include <functional>
#include <memory>
#include <vector>

namespace sheet {

enum class Function {
    Unknown, Sum, Min, Max, Average, Abs, Round, RoundUp, RoundDown, Int, Trunc, Mod,
    If, IfError, And, Or, Not, Power, Exp, Ln, Log, Log10, Sqrt, Days360,
    Ceiling, Floor, Today, Date, Year, Month, Day, EDate, EOMonth, Days, DateDif, YearFrac, NetworkDays
};

enum class BinaryOp { Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Le, Gt, Ge };

struct CellAddress {
    int col = 0, row = 0;
    bool absCol = false, absRow = false;
};

struct Node {
    enum class Type { Number, Text, Boolean, Error, Missing, Cell, Range, Name, Negate, Plus, Percent, Paren, Chain, Call };
    Type type = Type::Number;
    double number = 0;       // Number; Boolean as 1/0
    QString text;            // Number's lexeme, Text, Name, Call's function name
    ErrorValue error = ErrorValue::None;
    QString sheet;           // Cell and Range; empty = the formula's own sheet
    bool hasSheet = false;
    CellAddress from, to;    // Cell: from; Range: from:to
    Function function = Function::Unknown;
    std::vector<std::unique_ptr<Node>> kids;
    std::vector<BinaryOp> ops;  // Chain: ops[i] joins kids[i] and kids[i + 1]
};

using FormulaTree = std::shared_ptr<const Node>;

// Parses a formula (leading "=" optional); raises EFormulaError with the reason
// and its position. Lengths and nesting are bounded, so any input is safe.
FormulaTree ParseFormula(const QString &formula);

// Canonical text: no blanks, function names in capitals, no "=". With a
// check of sheet names, references to missing sheets become #REF!, as a
// spreadsheet writes them once the sheet is gone.
using SheetExists = std::function<bool(const QString &)>;
QString RenderFormula(const Node &node, const SheetExists &exists = {});

// A sheet name as it stands in a reference, quoted when needed.
QString QuoteSheetName(const QString &name);

// "A1"-style reference within the grid's bounds.
bool ParseCellAddress(const QString &word, CellAddress &out);

Function FindFunction(const QString &upperName);

// Numeric helpers of the functions, exposed for reuse by the evaluator.
enum class RoundMode { Nearest, Up, Down };
// The number as its 15 significant digits read back, so 0.3/0.1 is 3 rather
// than 2.9999999999999996, as spreadsheets take it.
double Significant15(double x);
Value RoundDigits(double x, double digits, RoundMode mode);
Value Days360(double start, double end, bool european);

// Day numbers count from 1899-12-30, as the platform's date-time, and so
// agree with a spreadsheet's from 1900-03-01 on; 9999-12-31 is the last.
inline constexpr double MaxDateSerial = 2958465;

} // namespace sheet
