/*
 * Computes the value of a parsed formula by walking its node tree. Eval enters evalNode, which
 * recurses through operators, references and function calls, while asReference turns a node into a
 * rectangle of cells instead of a value. Functions that take ranges go through gather, which tries
 * the reference first and falls back to a single converted value. Errors travel as ordinary values
 * and are handed up by early returns, so a result must be tested with IsError before its number is
 * used. The nesting depth is counted in the workbook, not in the evaluator, so that the separate
 * evaluator made for a name shares the same limit.
 */
#include "platform/sheet/Evaluator.h"

#include "platform/rtl/DateTime.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace sheet {

namespace {

// Counts one level of nesting for as long as it lives. The destructor takes the level back, so
// every early return in the guarded methods leaves the count balanced.
struct DepthGuard {
    const Workbook::Impl &book;
    explicit DepthGuard(const Workbook::Impl &b) : book(b) { ++book.depth; }
    ~DepthGuard() { --book.depth; }
    bool exceeded() const
    {
        // The level that reaches MaxEvaluationDepth exactly is still evaluated; the next one is
        // refused.
        if (book.depth <= MaxEvaluationDepth)
            return false;
        // This mark outlives the guard: the destructor lowers depth but leaves cut set, so the
        // workbook can tell that an evaluation was stopped by the limit.
        book.cut = true;
        return true;
    }
};

// Excel orders values of different kinds: numbers < texts < booleans.
int KindRank(const Value &v)
{
    // Rank 2 stands for booleans because Compare has already replaced empty operands and binary
    // has already returned errors.
    return v.IsNumber() ? 0 : v.IsText() ? 1 : 2;
}

// Reduces both operands to a sign c and lets the operator read it.
Value Compare(BinaryOp op, Value a, Value b)
{
    // An empty operand takes the other side's kind.
    auto blankLike = [](const Value &other) {
        return other.IsText() ? Value::Text({}) : other.IsBoolean() ? Value::Boolean(false) : Value::Number(0);
    };
    // When both are empty, a becomes 0 first and b then follows it, so two empty operands compare
    // as equal. Empty also equals an empty text and FALSE.
    if (a.IsEmpty())
        a = blankLike(b);
    if (b.IsEmpty())
        b = blankLike(a);
    int c;
    // Between different kinds the rank alone decides: the number 5 is less than the text "3".
    // Texts compare without regard to case, so "abc" equals "ABC".
    if (KindRank(a) != KindRank(b))
        c = KindRank(a) < KindRank(b) ? -1 : 1;
    else if (a.IsText())
        c = a.text().compare(b.text(), Qt::CaseInsensitive);
    else
        c = a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
    switch (op) {
    case BinaryOp::Eq: return Value::Boolean(c == 0);
    case BinaryOp::Ne: return Value::Boolean(c != 0);
    case BinaryOp::Lt: return Value::Boolean(c < 0);
    case BinaryOp::Le: return Value::Boolean(c <= 0);
    case BinaryOp::Gt: return Value::Boolean(c > 0);
    default: return Value::Boolean(c >= 0);
    }
}

// Both operands are already numbers here. The default branch is the power operator, which the
// POWER function also uses.
Value Arithmetic(BinaryOp op, double x, double y)
{
    switch (op) {
    case BinaryOp::Add: return Value::Number(x + y);
    case BinaryOp::Sub: return Value::Number(x - y);
    case BinaryOp::Mul: return Value::Number(x * y);
    case BinaryOp::Div:
        return y == 0 ? Value::Error(ErrorValue::Div0) : Value::Number(x / y);
    default:
        // The special cases of a power are settled before std::pow, which would give 1 for 0^0,
        // infinity for 0^-1 and NaN for a negative base with a fractional exponent, such as
        // (-8)^0.5.
        if (x == 0 && y == 0)
            return Value::Error(ErrorValue::Num);
        if (x == 0 && y < 0)
            return Value::Error(ErrorValue::Div0);
        if (x < 0 && y != std::trunc(y))
            return Value::Error(ErrorValue::Num);
        return Value::Number(std::pow(x, y));
    }
}

// A computed date, or #NUM! when it falls outside the calendar.
Value DateResult(const QDate &d)
{
    if (!d.isValid())
        return Value::Error(ErrorValue::Num);
    const double serial = rtl::FromQDate(d);
    if (serial < 0 || serial > MaxDateSerial)
        return Value::Error(ErrorValue::Num);
    return Value::Number(serial);
}

// Expects a serial that is not negative, since % would give a negative remainder otherwise. Serial
// 1 gives 7 % 7 = 0, a Sunday, and serial 2 gives 1, a Monday.
bool IsWeekend(double serial)
{
    // Day 0, 1899-12-30, was a Saturday.
    const int weekday = int((static_cast<long long>(serial) + 6) % 7);  // 0 Sunday
    return weekday == 0 || weekday == 6;
}

// True for the 28th in a common year but only for the 29th in a leap year.
bool LastOfFebruary(const QDate &d)
{
    return d.month() == 2 && d.day() == d.daysInMonth();
}

// The 30/360 count of YEARFRAC's basis 0 (US, NASD), start <= end.
double Days30360Us(const QDate &s, const QDate &e)
{
    // The day numbers are adjusted before the subtraction, and the order of the tests matters
    // because just one branch applies. From 31 January to 31 March both days become 30, which
    // gives 60.
    int d1 = s.day(), d2 = e.day();
    if (d1 == 31 && d2 == 31) {
        d1 = d2 = 30;
    } else if (d1 == 31) {
        d1 = 30;
    } else if (d1 == 30 && d2 == 31) {
        // An end on the 31st is pulled back only when the start is on the 30th or 31st. From 15 to
        // 31 January the end stays at 31 and the count is 16.
        d2 = 30;
    } else if (LastOfFebruary(s) && LastOfFebruary(e)) {
        d1 = d2 = 30;
    } else if (LastOfFebruary(s)) {
        d1 = 30;
    }
    return (e.year() - s.year()) * 360.0 + (e.month() - s.month()) * 30.0 + (d2 - d1);
}

// YEARFRAC's basis 1: the year length the span lies in, or the average
// length of the years it touches when it is longer than one year.
double ActualYearLength(const QDate &s, const QDate &e)
{
    if (s.year() == e.year())
        return QDate::isLeapYear(s.year()) ? 366 : 365;
    // For a span of at most one year across New Year, the length is 366 only if a 29 February lies
    // within it: 1 March 2023 to 1 March 2024 gives 366, 1 July 2023 to 1 February 2024 gives 365.
    if (e <= s.addYears(1)) {
        const bool feb29 = (QDate::isLeapYear(s.year()) && s <= QDate(s.year(), 2, 29))
            || (QDate::isLeapYear(e.year()) && e >= QDate(e.year(), 2, 29));
        return feb29 ? 366 : 365;
    }
    // Counts from 1 January of the first year to 1 January after the last. For 2020 to 2022 that
    // is 1096 days over 3 years, about 365.33.
    const double days = double(QDate(e.year() + 1, 1, 1).toJulianDay() - QDate(s.year(), 1, 1).toJulianDay());
    return days / (e.year() - s.year() + 1);
}

// Weekdays from lo to hi, both included.
double Weekdays(double lo, double hi)
{
    // Any seven days in a row hold five weekdays, so whole weeks are multiplied and just the
    // remaining days, six at most, are tested one by one. From serial 2, a Monday, to 10 there are
    // 9 days: one week gives 5, and days 9 and 10 bring it to 7. Both ends must be whole serials.
    const double n = hi - lo + 1;
    const double weeks = std::floor(n / 7);
    double count = weeks * 5;
    for (double d = lo + weeks * 7; d <= hi; ++d)
        count += IsWeekend(d) ? 0 : 1;
    return count;
}

} // namespace

// Gives a number or an error, never another kind, so callers need to test only IsError.
Value ToNumber(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Empty: return Value::Number(0);
    case Value::Kind::Number: return v;
    case Value::Kind::Boolean: return Value::Number(v.number());
    case Value::Kind::Error: return v;
    case Value::Kind::Text: break;
    }
    bool ok = false;
    const double d = v.text().trimmed().toDouble(&ok);
    return ok ? Value::Number(d) : Value::Error(ErrorValue::Value);
}

// Text converts only when it spells TRUE or FALSE in any case. The text "1" is therefore an error,
// although the number 1 is true.
Value ToBoolean(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Empty: return Value::Boolean(false);
    case Value::Kind::Number:
    case Value::Kind::Boolean: return Value::Boolean(v.number() != 0);
    case Value::Kind::Error: return v;
    case Value::Kind::Text: break;
    }
    const QString t = v.text().trimmed().toUpper();
    if (t == QLatin1String("TRUE"))
        return Value::Boolean(true);
    if (t == QLatin1String("FALSE"))
        return Value::Boolean(false);
    return Value::Error(ErrorValue::Value);
}

Value Evaluator::Eval(const Node &n)
{
    return evalNode(n);
}

// False means the node is not a reference and the caller should evaluate it as a value. True may
// still come with ref.error set, which has to be checked before the rectangle or the sheet index
// is used.
bool Evaluator::asReference(const Node &n, Ref &ref)
{
    DepthGuard guard(m_book);
    if (guard.exceeded()) {
        // Reports a failed reference instead of returning false, so the caller stops here and does
        // not go on to evaluate the same node as a value.
        ref.error = ErrorValue::Ref;
        return true;
    }
    switch (n.type) {
    case Node::Type::Paren:
        return asReference(*n.kids[0], ref);
    case Node::Type::Name: {
        // An unknown name returns false, and evaluating the node afterwards produces the #NAME?
        // error with its detail.
        const NameData *nd = m_book.findName(n.text);
        // A name's references are absolute and default to the first sheet.
        return nd && Evaluator(m_book, 0).asReference(*nd->definition, ref);
    }
    case Node::Type::Cell:
    case Node::Type::Range: {
        // A reference without a sheet belongs to the sheet this evaluator was made for; a negative
        // index means that the named sheet was not found.
        ref.sheet = n.hasSheet ? m_book.sheetIndex(n.sheet) : m_sheet;
        if (ref.sheet < 0)
            ref.error = ErrorValue::Ref;
        const CellAddress &to = n.type == Node::Type::Range ? n.to : n.from;
        // The corners are sorted, so B3:A1 is the same rectangle as A1:B3. A single cell serves as
        // both corners.
        ref.c1 = std::min(n.from.col, to.col);
        ref.c2 = std::max(n.from.col, to.col);
        ref.r1 = std::min(n.from.row, to.row);
        ref.r2 = std::max(n.from.row, to.row);
        return true;
    }
    default:
        return false;
    }
}

// Visits the cells of the range that hold something, row by row; the cost
// follows the cells that exist, not the size of the range.
template <typename F>
void Evaluator::forEachCell(const Ref &r, F f)
{
    // The cells are ordered by row, then column, so the walk can start at the first corner and end
    // after the last row. The sheet index must be valid, so callers check ref.error first.
    const auto &cells = m_book.sheets[r.sheet]->cells;
    for (auto it = cells.lower_bound({r.r1, r.c1}); it != cells.end() && it->first.first <= r.r2; ++it) {
        const int col = it->first.second;
        if (col < r.c1)
            continue;
        if (col > r.c2) {
            // Right of the range, the walk jumps to the first wanted column of the next row
            // instead of passing over the rest of this one. The step back below offsets the ++it
            // of the loop. In B2:C9, a cell in D2 leads to the first cell at or after B3.
            it = cells.lower_bound({it->first.first + 1, r.c1});
            if (it == cells.end())
                break;
            --it;
            continue;
        }
        // The callback returns false to end the visit early.
        if (!f(m_book.cellValue(r.sheet, col, it->first.first)))
            return;
    }
}

Value Evaluator::evalNode(const Node &n)
{
    DepthGuard guard(m_book);
    if (guard.exceeded())
        return Value::Error(ErrorValue::Ref);
    switch (n.type) {
    case Node::Type::Number: return Value::Number(n.number);
    case Node::Type::Text: return Value::Text(n.text);
    case Node::Type::Boolean: return Value::Boolean(n.number != 0);
    case Node::Type::Error: return Value::Error(n.error);
    // An omitted argument is an empty value, which later converts to 0 or FALSE.
    case Node::Type::Missing: return {};
    case Node::Type::Name: {
        const NameData *nd = m_book.findName(n.text);
        // The detail text also keeps an enclosing function call from putting its own name on the
        // error.
        return nd ? m_book.nameValue(*nd) : Value::Error(ErrorValue::Name, QStringLiteral("unknown name ") + n.text);
    }
    case Node::Type::Cell:
    case Node::Type::Range: {
        Ref r;
        // The result needs no check because cells and ranges are always reported as references,
        // even when the depth limit is hit.
        asReference(n, r);
        if (r.error != ErrorValue::None)
            return Value::Error(r.error);
        // A range stands for a single value only when it is one cell.
        if (r.c1 != r.c2 || r.r1 != r.r2)
            return Value::Error(ErrorValue::Value);
        return m_book.cellValue(r.sheet, r.c1, r.r1);
    }
    case Node::Type::Negate: {
        // Converts before negating, so -"5" gives -5 and -TRUE gives -1. The unary plus below
        // converts nothing and leaves a text as text.
        const Value v = ToNumber(evalNode(*n.kids[0]));
        return v.IsError() ? v : Value::Number(-v.number());
    }
    case Node::Type::Plus: return evalNode(*n.kids[0]);
    case Node::Type::Percent: {
        const Value v = ToNumber(evalNode(*n.kids[0]));
        return v.IsError() ? v : Value::Number(v.number() / 100);
    }
    case Node::Type::Paren: return evalNode(*n.kids[0]);
    case Node::Type::Chain: {
        // Folds from left to right, with one more operand than operators: 10-4-3 is (10-4)-3 = 3.
        // A chain of powers folds the same way, so 2^3^2 gives 64.
        Value v = evalNode(*n.kids[0]);
        for (size_t i = 0; i < n.ops.size(); ++i)
            v = binary(n.ops[i], v, evalNode(*n.kids[i + 1]));
        return v;
    }
    case Node::Type::Call: return call(n);
    }
    return Value::Error(ErrorValue::Value);
}

Value Evaluator::binary(BinaryOp op, const Value &a, const Value &b)
{
    // When both operands are errors, the left one is the result.
    if (a.IsError())
        return a;
    if (b.IsError())
        return b;
    switch (op) {
    case BinaryOp::Concat: return Value::Text(a.ToString() + b.ToString());
    case BinaryOp::Eq: case BinaryOp::Ne: case BinaryOp::Lt:
    case BinaryOp::Le: case BinaryOp::Gt: case BinaryOp::Ge:
        return Compare(op, a, b);
    default: break;
    }
    const Value x = ToNumber(a);
    if (x.IsError())
        return x;
    const Value y = ToNumber(b);
    if (y.IsError())
        return y;
    return Arithmetic(op, x.number(), y.number());
}

// The values of an argument: a reference gives those of its cells that are
// numbers (and booleans, when asked), other kinds skipped; a value is
// converted. Returns the first error met, else empty.
template <typename Take>
Value Evaluator::gather(const Node &n, bool withBooleans, Value (*convert)(const Value &), Take take)
{
    Ref r;
    // The reference is tried first, so that a name or a parenthesised range spreads into its
    // cells. A name defined as a constant falls through to the conversion at the end.
    if (asReference(n, r)) {
        if (r.error != ErrorValue::None)
            return Value::Error(r.error);
        Value failure;
        forEachCell(r, [&](const Value &v) {
            // Values taken before the error stay in the caller's list, so the list is to be
            // discarded when an error comes back.
            if (v.IsError())
                failure = v;
            else if (v.IsNumber() || (withBooleans && v.IsBoolean()))
                take(v);
            return !failure.IsError();
        });
        return failure;
    }
    // Converting applies only to a direct value: SUM("3") counts 3, but a cell holding the text
    // "3" is skipped.
    const Value v = convert(evalNode(n));
    if (v.IsError())
        return v;
    take(v);
    return {};
}

// A boolean counts only when given directly: SUM(TRUE) is 1, while a cell holding TRUE adds
// nothing.
Value Evaluator::numbers(const Node &n, std::vector<double> &out)
{
    return gather(n, false, ToNumber, [&](const Value &v) { out.push_back(v.number()); });
}

Value Evaluator::booleans(const Node &n, std::vector<bool> &out)
{
    return gather(n, true, ToBoolean, [&](const Value &v) { out.push_back(v.number() != 0); });
}

// For arguments that must be one value; a range of several cells ends as #VALUE! in evalNode.
Value Evaluator::number(const Node &n)
{
    return ToNumber(evalNode(n));
}

// The domain is checked before f is called, since logarithms and roots outside it give NaN or
// infinity. positiveOnly rejects 0, nonNegativeOnly lets it through.
Value Evaluator::math1(const Node &n, double (*f)(double), bool positiveOnly, bool nonNegativeOnly)
{
    const Value x = number(*n.kids[0]);
    if (x.IsError())
        return x;
    if ((positiveOnly && x.number() <= 0) || (nonNegativeOnly && x.number() < 0))
        return Value::Error(ErrorValue::Num);
    return Value::Number(f(x.number()));
}

// An error that a function gives names it, unless it came from further in.
Value Evaluator::call(const Node &n)
{
    const Value r = callFunction(n);
    // An error that already has a detail passes unchanged, so the innermost function is the one
    // named: for SUM(SQRT(-1)) the text points at SQRT.
    if (!r.IsError() || !r.detail().isEmpty())
        return r;
    return Value::Error(r.error(), (n.function == Function::Unknown ? QStringLiteral("unknown function ") : QStringLiteral("in "))
                                       + n.text);
}

Value Evaluator::date(const Node &n)
{
    const Value v = number(n);
    if (v.IsError())
        return v;
    // The upper bound is one past the last serial because a date may carry a time of day, which
    // the floor then drops: 45000.75 becomes 45000.
    if (v.number() < 0 || v.number() >= MaxDateSerial + 1)
        return Value::Error(ErrorValue::Num);
    return Value::Number(std::floor(v.number()));
}

Value Evaluator::callFunction(const Node &n)
{
    const auto &k = n.kids;
    // Evaluates the arguments from..to as numbers into xs, or returns the error.
    std::vector<double> xs;
    // The values keep the order of the arguments, so with from at 0, xs[i] belongs to argument i.
    // An omitted argument takes its place as 0.
    auto scalars = [&](size_t from) -> Value {
        for (size_t i = from; i < k.size(); ++i) {
            const Value v = number(*k[i]);
            if (v.IsError())
                return v;
            xs.push_back(v.number());
        }
        return {};
    };
    // Ranges spread into their cells here, so the size of xs no longer tells the number of
    // arguments.
    auto allNumbers = [&]() -> Value {
        for (const auto &a : k) {
            Value e = numbers(*a, xs);
            if (e.IsError())
                return e;
        }
        return {};
    };

    switch (n.function) {
    case Function::Unknown: return Value::Error(ErrorValue::Name);
    case Function::Sum:
    case Function::Average:
    case Function::Min:
    case Function::Max: {
        if (Value e = allNumbers(); e.IsError())
            return e;
        if (n.function == Function::Min || n.function == Function::Max) {
            // Without this test, min_element and max_element would return the end iterator of an
            // empty list, which must not be dereferenced.
            if (xs.empty())
                return Value::Number(0);
            return Value::Number(n.function == Function::Min ? *std::min_element(xs.begin(), xs.end())
                                                             : *std::max_element(xs.begin(), xs.end()));
        }
        double sum = 0;
        for (double x : xs)
            sum += x;
        if (n.function == Function::Sum)
            return Value::Number(sum);
        return xs.empty() ? Value::Error(ErrorValue::Div0) : Value::Number(sum / double(xs.size()));
    }
    case Function::And:
    case Function::Or: {
        std::vector<bool> bs;
        for (const auto &a : k)
            if (Value e = booleans(*a, bs); e.IsError())
                return e;
        // Happens when the arguments are references to cells with no number or boolean in them.
        if (bs.empty())
            return Value::Error(ErrorValue::Value);
        const bool isAnd = n.function == Function::And;
        // The first value that differs from isAnd settles the result: a FALSE for AND, a TRUE for
        // OR. The arguments have all been evaluated by now, so an error in a later one still wins
        // over an earlier FALSE or TRUE.
        for (bool b : bs)
            if (b != isAnd)
                return Value::Boolean(!isAnd);
        return Value::Boolean(isAnd);
    }
    case Function::Not: {
        const Value b = ToBoolean(evalNode(*k[0]));
        return b.IsError() ? b : Value::Boolean(!b.boolean());
    }
    case Function::If: {
        const Value c = ToBoolean(evalNode(*k[0]));
        if (c.IsError())
            return c;
        if (!c.boolean() && k.size() < 3)
            return Value::Boolean(false);
        // Only the chosen branch is evaluated, so IF(A1=0,0,1/A1) does not divide when A1 is 0. An
        // empty result is shown as 0.
        const Value v = evalNode(*k[c.boolean() ? 1 : 2]);
        return v.IsEmpty() ? Value::Number(0) : v;
    }
    case Function::IfError: {
        const Value v = evalNode(*k[0]);
        // The fallback is evaluated only when the first argument fails.
        const Value r = v.IsError() ? evalNode(*k[1]) : v;
        return r.IsEmpty() ? Value::Number(0) : r;
    }
    case Function::Abs: return math1(n, [](double x) { return std::fabs(x); }, false, false);
    // The floor goes towards minus infinity, so INT(-2.5) is -3.
    case Function::Int: return math1(n, [](double x) { return std::floor(x); }, false, false);
    case Function::Exp: return math1(n, [](double x) { return std::exp(x); }, false, false);
    case Function::Ln: return math1(n, [](double x) { return std::log(x); }, true, false);
    case Function::Log10: return math1(n, [](double x) { return std::log10(x); }, true, false);
    case Function::Sqrt: return math1(n, [](double x) { return std::sqrt(x); }, false, true);
    case Function::Round:
    case Function::RoundUp:
    case Function::RoundDown:
    case Function::Trunc: {
        if (Value e = scalars(0); e.IsError())
            return e;
        const RoundMode mode = n.function == Function::Round ? RoundMode::Nearest
            : n.function == Function::RoundUp                ? RoundMode::Up
                                                             : RoundMode::Down;
        return RoundDigits(xs[0], xs.size() > 1 ? xs[1] : 0, mode);
    }
    case Function::Mod: {
        if (Value e = scalars(0); e.IsError())
            return e;
        if (xs[1] == 0)
            return Value::Error(ErrorValue::Div0);
        // The result takes the sign of the divisor: MOD(-7,3) is -7 - 3 * -3 = 2, and MOD(7,-3) is
        // -2.
        return Value::Number(xs[0] - xs[1] * std::floor(xs[0] / xs[1]));
    }
    case Function::Power: {
        if (Value e = scalars(0); e.IsError())
            return e;
        return Arithmetic(BinaryOp::Pow, xs[0], xs[1]);
    }
    case Function::Log: {
        if (Value e = scalars(0); e.IsError())
            return e;
        // LOG(8,) has an omitted second argument, which scalars has stored as 0; checking the node
        // type gives it base 10 instead.
        const double base = xs.size() > 1 && k[1]->type != Node::Type::Missing ? xs[1] : 10;
        if (xs[0] <= 0 || base <= 0)
            return Value::Error(ErrorValue::Num);
        // The logarithm of 1 is 0, so this base would divide by zero below.
        if (base == 1)
            return Value::Error(ErrorValue::Div0);
        return Value::Number(std::log(xs[0]) / std::log(base));
    }
    case Function::Ceiling:
    case Function::Floor: {
        if (Value e = scalars(0); e.IsError())
            return e;
        const double x = xs[0], significance = xs[1];
        if (significance == 0)
            return n.function == Function::Ceiling ? Value::Number(0) : Value::Error(ErrorValue::Div0);
        if (x > 0 && significance < 0)
            return Value::Error(ErrorValue::Num);
        // The raw quotient can miss a whole number by a hair: 0.3 / 0.1 is 2.9999999999999996 in
        // doubles, which floor would take down to 2. It therefore passes through Significant15
        // before being rounded.
        const double q = Significant15(x / significance);
        const double whole = n.function == Function::Ceiling ? std::ceil(q) : std::floor(q);
        return Value::Number(Significant15(whole * significance));
    }
    case Function::Today:
    case Function::Date:
    case Function::Year:
    case Function::Month:
    case Function::Day:
    case Function::EDate:
    case Function::EOMonth:
    case Function::Days:
    case Function::DateDif:
    case Function::YearFrac:
    case Function::NetworkDays:
        return dateFunction(n);
    case Function::Days360: {
        // The serials go to Days360 as plain numbers, without the range check and floor of date().
        const Value start = number(*k[0]);
        if (start.IsError())
            return start;
        const Value end = number(*k[1]);
        if (end.IsError())
            return end;
        bool european = false;
        if (k.size() > 2) {
            const Value m = ToBoolean(evalNode(*k[2]));
            if (m.IsError())
                return m;
            european = m.boolean();
        }
        return Days360(start.number(), end.number(), european);
    }
    }
    return Value::Error(ErrorValue::Name);
}

// Works in stages, each relying on the one before: TODAY and DATE, which do not start from a date
// argument, then the functions of one date, then those of two.
Value Evaluator::dateFunction(const Node &n)
{
    const auto &k = n.kids;
    if (n.function == Function::Today)
        return Value::Number(DateSerial(QDate::currentDate()));
    if (n.function == Function::Date) {
        double part[3];
        for (int i = 0; i < 3; ++i) {
            const Value v = number(*k[i]);
            if (v.IsError())
                return v;
            part[i] = std::trunc(v.number());
        }
        double year = part[0];
        // These limits are tested while the parts are still doubles, before the conversions to int
        // and qint64 further down.
        if (year < 0 || year > 9999 || std::fabs(part[1]) > 120000 || std::fabs(part[2]) > 4e6)
            return Value::Error(ErrorValue::Num);
        // Short years count from 1900: 24 means 1924.
        if (year < 1900)
            year += 1900;
        // Months and days past their range carry over, as spreadsheets do.
        const double months = year * 12 + part[1] - 1;
        // Counts months from year 0 and splits them again, with floor so that a month of 0 or less
        // goes back a year. DATE(2024,14,1) gives 24301 months, which is year 2025 and month 2;
        // month 0 of 2024 becomes December 2023.
        const double y = std::floor(months / 12);
        if (y < 1)
            return Value::Error(ErrorValue::Num);
        // Starts at the first of the month and adds the days less one, so day 0 is the last day of
        // the month before.
        return DateResult(QDate(int(y), int(months - y * 12) + 1, 1).addDays(qint64(part[2]) - 1));
    }
    // The first argument is a date in every other one.
    const Value first = date(*k[0]);
    if (first.IsError())
        return first;
    const QDate start = rtl::ToQDate(first.number());
    switch (n.function) {
    case Function::Year: return Value::Number(start.year());
    case Function::Month: return Value::Number(start.month());
    case Function::Day: return Value::Number(start.day());
    case Function::EDate:
    case Function::EOMonth: {
        const Value m = number(*k[1]);
        if (m.IsError())
            return m;
        // Bounds the months before the cast to int.
        if (std::fabs(m.number()) > 120000)
            return Value::Error(ErrorValue::Num);
        const QDate d = start.addMonths(int(std::trunc(m.number())));  // the day is kept within the month
        return DateResult(n.function == Function::EDate ? d : QDate(d.year(), d.month(), d.daysInMonth()));
    }
    default: break;
    }
    // The functions left all need a second date.
    const Value second = date(*k[1]);
    if (second.IsError())
        return second;
    const double a = first.number(), b = second.number();
    const QDate end = rtl::ToQDate(b);
    switch (n.function) {
    case Function::Days: return Value::Number(a - b);  // DAYS(end, start)
    case Function::DateDif: {
        const Value unitValue = evalNode(*k[2]);
        if (unitValue.IsError())
            return unitValue;
        if (a > b)
            return Value::Error(ErrorValue::Num);
        const QString unit = unitValue.ToString().trimmed().toUpper();
        // Counts whole months: from 31 January to 28 February the difference is 1, but day 28 is
        // before 31, so it drops to 0. With a <= b checked above, the count cannot go below zero.
        int months = (end.year() - start.year()) * 12 + end.month() - start.month();
        if (end.day() < start.day())
            --months;
        if (unit == QLatin1String("Y"))
            return Value::Number(months / 12);
        if (unit == QLatin1String("M"))
            return Value::Number(months);
        if (unit == QLatin1String("D"))
            return Value::Number(b - a);
        if (unit == QLatin1String("YM"))
            return Value::Number(months % 12);
        if (unit == QLatin1String("MD")) {
            if (end.day() >= start.day())
                return Value::Number(end.day() - start.day());
            // Days from the start's day in the month before the end's.
            const int previousMonthDays = QDate(end.year(), end.month(), 1).addDays(-1).day();
            // From 20 January to 10 March 2023, February lends its 28 days: 28 - 20 + 10 = 18.
            return Value::Number(previousMonthDays - start.day() + end.day());
        }
        if (unit == QLatin1String("YD")) {
            QDate anniversary = start.addYears(end.year() - start.year());
            // If this year's anniversary is still ahead, the one before is used: from 15 November
            // 2022 to 10 February 2024 the count runs from 15 November 2023 and gives 87. It is
            // computed from start again, so that a 29 February is not lost by passing through a
            // common year.
            if (anniversary > end)
                anniversary = start.addYears(end.year() - start.year() - 1);
            return Value::Number(double(anniversary.daysTo(end)));
        }
        return Value::Error(ErrorValue::Num);
    }
    case Function::YearFrac: {
        double basis = 0;
        if (k.size() > 2 && k[2]->type != Node::Type::Missing) {
            const Value v = number(*k[2]);
            if (v.IsError())
                return v;
            basis = std::trunc(v.number());
        }
        // The dates are put in order first, so swapping the arguments gives the same fraction.
        const double lo = std::min(a, b), hi = std::max(a, b);
        const QDate s = rtl::ToQDate(lo), e = rtl::ToQDate(hi);
        if (basis == 0)
            return Value::Number(Days30360Us(s, e) / 360);
        if (basis == 1)
            return Value::Number((hi - lo) / ActualYearLength(s, e));
        if (basis == 2)
            return Value::Number((hi - lo) / 360);
        if (basis == 3)
            return Value::Number((hi - lo) / 365);
        if (basis == 4)
            return Value::Number(Days360(lo, hi, true).number() / 360);
        return Value::Error(ErrorValue::Num);
    }
    case Function::NetworkDays: {
        std::vector<double> holidays;
        if (k.size() > 2 && k[2]->type != Node::Type::Missing)
            if (Value e = numbers(*k[2], holidays); e.IsError())
                return e;
        const double lo = std::min(a, b), hi = std::max(a, b);
        // The set counts a holiday listed twice once. Weekend days and days outside the span are
        // left out because Weekdays has not counted them, and subtracting them would make the
        // result too small.
        std::set<double> off;
        for (double h : holidays) {
            if (h < 0 || h >= MaxDateSerial + 1)
                return Value::Error(ErrorValue::Num);
            const double d = std::floor(h);
            if (d >= lo && d <= hi && !IsWeekend(d))
                off.insert(d);
        }
        const double count = Weekdays(lo, hi) - double(off.size());
        // Dates given in reverse order give the same count with a minus sign.
        return Value::Number(a <= b ? count : -count);
    }
    default: break;
    }
    return Value::Error(ErrorValue::Name);
}

} // namespace sheet
