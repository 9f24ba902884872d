#pragma once
// Evaluates a formula tree against a workbook. Never raises: failures become
// error values, and the workbook's depth counter bounds the recursion across
// formulas, cells and names.
#include "platform/sheet/WorkbookData.h"

namespace sheet {

// Deep enough for any honest chain of references, shallow enough for a
// thread's stack.
inline constexpr int MaxEvaluationDepth = 1000;

class Evaluator {
public:
    // References without a sheet refer to sheet ownSheet.
    Evaluator(const Workbook::Impl &book, int ownSheet) : m_book(book), m_sheet(ownSheet) {}
    Value Eval(const Node &n);

private:
    struct Ref {
        int sheet = -1;
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        ErrorValue error = ErrorValue::None;
    };
    bool asReference(const Node &n, Ref &ref);
    template <typename F> void forEachCell(const Ref &r, F f);
    Value evalNode(const Node &n);
    Value call(const Node &n);
    Value callFunction(const Node &n);
    // A day number within the calendar, its time of day dropped; #NUM! outside.
    Value date(const Node &n);
    Value dateFunction(const Node &n);
    Value binary(BinaryOp op, const Value &a, const Value &b);
    template <typename Take>
    Value gather(const Node &n, bool withBooleans, Value (*convert)(const Value &), Take take);
    Value numbers(const Node &n, std::vector<double> &out);
    Value booleans(const Node &n, std::vector<bool> &out);
    Value number(const Node &n);
    Value math1(const Node &n, double (*f)(double), bool positiveOnly, bool nonNegativeOnly);

    const Workbook::Impl &m_book;
    int m_sheet;
};

// Excel's coercions.
Value ToNumber(const Value &v);   // Number or Error
Value ToBoolean(const Value &v);  // Boolean or Error

} // namespace sheet
