#pragma once
// The workbook's contents as the evaluator and the file writer see them.
#include "platform/sheet/Formula.h"
#include "platform/sheet/Workbook.h"

#include <map>

namespace sheet {

// Cut: the evaluation ran into the depth bound; the cell reads #REF! until a
// later pass, starting from elsewhere, computes it.
enum class CalcState { Stale, InProgress, Done, Cut };

struct CellData {
    Value constant;          // when there is no formula
    FormulaTree formula;
    QString formulaText;     // canonical
    QColor color;
    mutable Value cached;    // the formula's result
    mutable CalcState state = CalcState::Stale;
};

struct SheetData {
    QString name;
    std::map<std::pair<int, int>, CellData> cells;  // keyed (row, col)
    std::unique_ptr<Worksheet> facade;
};

struct NameData {
    QString name;
    FormulaTree definition;
    QString definitionText;  // canonical
    mutable Value cached;
    mutable CalcState state = CalcState::Stale;
};

struct Workbook::Impl {
    std::vector<std::unique_ptr<SheetData>> sheets;
    std::vector<NameData> names;
    mutable bool dirty = true;
    mutable int depth = 0;
    mutable bool cut = false;  // the evaluation under way met the depth bound

    int sheetIndex(const QString &name) const;
    const NameData *findName(const QString &name) const;
    NameData *findName(const QString &name);

    void ensureCalculated() const;
    void recalculate() const;
    Value cellValue(int sheet, int col, int row) const;
    Value nameValue(const NameData &n) const;
    // Evaluates the formula of a cell or name once per pass.
    const Value &memoized(CalcState &state, Value &cached, const Node &formula, int sheet) const;
};

} // namespace sheet
