/*
 * Turns formula text into a syntax tree and the tree back into canonical text, with the address,
 * sheet-name, rounding and day-count helpers that go with it. ParseFormula checks the length and
 * runs a recursive-descent Parser, in which each precedence level calls the next tighter one until
 * primary() reads a single operand. All parser methods share one cursor, m_pos, and a failure
 * throws EFormulaError with the position the cursor holds at that moment. RenderFormula walks the
 * finished tree and undoes what the parser did, such as joining doubled quotes. The function table
 * serves both name lookup and the check of argument counts.
 */
#include "platform/sheet/Formula.h"

#include "platform/rtl/DateTime.h"
#include "platform/sheet/Workbook.h"

#include <cmath>
#include <cstdio>

namespace sheet {

namespace {

// One known function. Both argument limits are inclusive and count arguments left blank between
// commas.
struct FunctionInfo { const char *name; Function function; int minArgs; int maxArgs; };
// Doubles as the cap on arguments of any call, unknown functions included; see call().
constexpr int Variadic = 255;
constexpr FunctionInfo kFunctions[] = {
    {"SUM", Function::Sum, 1, Variadic},       {"MIN", Function::Min, 1, Variadic},
    {"MAX", Function::Max, 1, Variadic},       {"AVERAGE", Function::Average, 1, Variadic},
    {"ABS", Function::Abs, 1, 1},              {"ROUND", Function::Round, 2, 2},
    {"ROUNDUP", Function::RoundUp, 2, 2},      {"ROUNDDOWN", Function::RoundDown, 2, 2},
    {"INT", Function::Int, 1, 1},              {"TRUNC", Function::Trunc, 1, 2},
    {"MOD", Function::Mod, 2, 2},              {"IF", Function::If, 2, 3},
    {"IFERROR", Function::IfError, 2, 2},      {"AND", Function::And, 1, Variadic},
    {"OR", Function::Or, 1, Variadic},         {"NOT", Function::Not, 1, 1},
    {"POWER", Function::Power, 2, 2},          {"EXP", Function::Exp, 1, 1},
    {"LN", Function::Ln, 1, 1},                {"LOG", Function::Log, 1, 2},
    {"LOG10", Function::Log10, 1, 1},          {"SQRT", Function::Sqrt, 1, 1},
    {"DAYS360", Function::Days360, 2, 3},      {"CEILING", Function::Ceiling, 2, 2},
    {"FLOOR", Function::Floor, 2, 2},          {"TODAY", Function::Today, 0, 0},
    {"DATE", Function::Date, 3, 3},            {"YEAR", Function::Year, 1, 1},
    {"MONTH", Function::Month, 1, 1},          {"DAY", Function::Day, 1, 1},
    {"EDATE", Function::EDate, 2, 2},          {"EOMONTH", Function::EOMonth, 2, 2},
    {"DAYS", Function::Days, 2, 2},            {"DATEDIF", Function::DateDif, 3, 3},
    {"YEARFRAC", Function::YearFrac, 2, 3},    {"NETWORKDAYS", Function::NetworkDays, 2, 3},
};

// The comparison is case-sensitive, so the caller passes the name in capitals. Null means the
// function is unknown, which the parser accepts.
const FunctionInfo *FindSpec(const QString &upperName)
{
    for (const auto &f : kFunctions)
        if (upperName == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// Counted in the text's own characters: text() compares it after doubled quotes have become single
// ones.
constexpr int MaxTextLiteral = 255;

// The dollar sign counts as a word character so that $A$1 is read as one word. word() later
// rejects a dollar in anything but a cell address.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('\\') || c == QLatin1Char('$');
}

// Holds only a reference to the formula, so the string must outlive the parser. One instance
// parses one formula: the cursor is never rewound to the start.
class Parser {
public:
    explicit Parser(const QString &s) : m_s(s) {}

    std::unique_ptr<Node> ParseAll()
    {
        skipBlanks();
        if (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char('='))
            ++m_pos;
        skipBlanks();
        if (atEnd())
            fail(QStringLiteral("Empty formula"));
        auto n = expression();
        skipBlanks();
        // Whatever is left after a complete expression is an error: "1 2" stops here at the 2.
        if (!atEnd())
            unexpected();
        return n;
    }

private:
    const QString &m_s;
    qsizetype m_pos = 0;
    int m_depth = 0;

    // Counts one level of recursion for as long as it is in scope. It guards expression(), which
    // parentheses and arguments pass through, and the signs in unary(), which recurse without
    // going through expression().
    struct Nest {
        Parser &p;
        explicit Nest(Parser &p) : p(p)
        {
            if (++p.m_depth > MaxNestingLevels)
                throw EFormulaError(QStringLiteral("Formula nested too deeply (more than %1 levels)").arg(MaxNestingLevels));
        }
        ~Nest() { --p.m_depth; }
    };

    bool atEnd() const { return m_pos >= m_s.size(); }
    // Past the end this gives a null character, which is no digit, letter or operator, so the
    // scanning loops stop there without a test of their own.
    QChar peek(qsizetype ahead = 0) const { return m_pos + ahead < m_s.size() ? m_s[m_pos + ahead] : QChar(); }
    void skipBlanks()
    {
        while (!atEnd() && peek().isSpace())
            ++m_pos;
    }
    // The position reported is one-based and taken from m_pos. Callers that want to point at the
    // start of a bad token therefore set m_pos back before calling.
    [[noreturn]] void fail(const QString &why) const
    {
        throw EFormulaError(QStringLiteral("%1 at position %2").arg(why).arg(m_pos + 1));
    }
    [[noreturn]] void unexpected() const
    {
        if (atEnd())
            fail(QStringLiteral("Unexpected end of formula"));
        fail(QStringLiteral("Unexpected '%1'").arg(peek()));
    }
    // Skips blanks even when the operator does not follow, and consumes the operator only when it
    // does.
    bool accept(const char *op)
    {
        skipBlanks();
        const QLatin1String o(op);
        if (m_s.mid(m_pos, o.size()) != o)
            return false;
        m_pos += o.size();
        return true;
    }

    static std::unique_ptr<Node> make(Node::Type t)
    {
        auto n = std::make_unique<Node>();
        n->type = t;
        return n;
    }

    // One precedence level of left-associative binary operators.
    template <typename Operand, typename Match>
    std::unique_ptr<Node> chain(Operand operand, Match match)
    {
        // A lone operand is returned as it is; the Chain node is made only when a first operator
        // turns up. So 1+2-3 becomes one flat node with three kids and two ops in written order,
        // and a long sum adds no depth to the tree.
        auto first = (this->*operand)();
        std::unique_ptr<Node> c;
        BinaryOp op;
        while (match(op)) {
            if (!c) {
                c = make(Node::Type::Chain);
                c->kids.push_back(std::move(first));
            }
            c->ops.push_back(op);
            c->kids.push_back((this->*operand)());
        }
        return c ? std::move(c) : std::move(first);
    }

    std::unique_ptr<Node> expression()
    {
        Nest nest(*this);
        // The two-character operators must be tried first. If "<" came before "<=", the text A1<=2
        // would lose its "<" and leave "=" where an operand is expected.
        return chain(&Parser::concat, [this](BinaryOp &op) {
            if (accept("<=")) op = BinaryOp::Le;
            else if (accept(">=")) op = BinaryOp::Ge;
            else if (accept("<>")) op = BinaryOp::Ne;
            else if (accept("<")) op = BinaryOp::Lt;
            else if (accept(">")) op = BinaryOp::Gt;
            else if (accept("=")) op = BinaryOp::Eq;
            else return false;
            return true;
        });
    }
    std::unique_ptr<Node> concat()
    {
        return chain(&Parser::additive, [this](BinaryOp &op) {
            op = BinaryOp::Concat;
            return accept("&");
        });
    }
    std::unique_ptr<Node> additive()
    {
        return chain(&Parser::multiplicative, [this](BinaryOp &op) {
            if (accept("+")) op = BinaryOp::Add;
            else if (accept("-")) op = BinaryOp::Sub;
            else return false;
            return true;
        });
    }
    std::unique_ptr<Node> multiplicative()
    {
        return chain(&Parser::power, [this](BinaryOp &op) {
            if (accept("*")) op = BinaryOp::Mul;
            else if (accept("/")) op = BinaryOp::Div;
            else return false;
            return true;
        });
    }
    std::unique_ptr<Node> power()
    {
        // Powers are gathered from left to right, so 2^3^2 is a chain of 2, 3 and 2 in that order.
        // The operands come from percent() and hence unary(), so a sign binds tighter than the
        // power: -2^2 is the power of a negated 2.
        return chain(&Parser::percent, [this](BinaryOp &op) {
            op = BinaryOp::Pow;
            return accept("^");
        });
    }
    std::unique_ptr<Node> percent()
    {
        auto n = unary();
        // Each sign wraps what came before it, so 5%% is a Percent within a Percent. Since unary()
        // has already run, -5% is the percentage of a negated 5.
        while (accept("%")) {
            auto p = make(Node::Type::Percent);
            p->kids.push_back(std::move(n));
            n = std::move(p);
        }
        return n;
    }
    std::unique_ptr<Node> unary()
    {
        skipBlanks();
        if (peek() == QLatin1Char('-') || peek() == QLatin1Char('+')) {
            auto n = make(peek() == QLatin1Char('-') ? Node::Type::Negate : Node::Type::Plus);
            ++m_pos;
            Nest nest(*this);
            n->kids.push_back(unary());
            return n;
        }
        return primary();
    }

    // The first character alone decides what kind of operand follows. A point starts a number only
    // when a digit comes after it.
    std::unique_ptr<Node> primary()
    {
        skipBlanks();
        if (atEnd())
            unexpected();
        const QChar c = peek();
        if (c.isDigit() || (c == QLatin1Char('.') && peek(1).isDigit()))
            return number();
        if (c == QLatin1Char('"'))
            return text();
        if (c == QLatin1Char('#'))
            return errorLiteral();
        if (c == QLatin1Char('(')) {
            ++m_pos;
            // Parentheses keep a node of their own, which lets RenderFormula write them back
            // without working out where precedence needs them.
            auto n = make(Node::Type::Paren);
            n->kids.push_back(expression());
            if (!accept(")"))
                unexpected();
            return n;
        }
        if (c == QLatin1Char('\''))
            return quotedSheetReference();
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('\\') || c == QLatin1Char('$'))
            return word();
        unexpected();
    }

    std::unique_ptr<Node> number()
    {
        const qsizetype start = m_pos;
        while (peek().isDigit())
            ++m_pos;
        if (peek() == QLatin1Char('.')) {
            ++m_pos;
            while (peek().isDigit())
                ++m_pos;
        }
        // The exponent is taken only if at least one digit follows the "e" and its optional sign.
        // In "2e" the letter stays unread and is reported as unexpected by whoever reads on.
        if ((peek() == QLatin1Char('e') || peek() == QLatin1Char('E'))
            && (peek(1).isDigit() || ((peek(1) == QLatin1Char('+') || peek(1) == QLatin1Char('-')) && peek(2).isDigit()))) {
            m_pos += 2;
            while (peek().isDigit())
                ++m_pos;
        }
        auto n = make(Node::Type::Number);
        // The lexeme is kept because RenderFormula writes it instead of formatting the double, so
        // 1.50 stays 1.50. Only the exponent letter changes, to a capital.
        n->text = m_s.mid(start, m_pos - start).toUpper();
        bool ok = false;
        n->number = n->text.toDouble(&ok);
        if (!ok || !std::isfinite(n->number)) {
            m_pos = start;
            fail(QStringLiteral("Number out of range"));
        }
        return n;
    }

    std::unique_ptr<Node> text()
    {
        const qsizetype start = m_pos;
        ++m_pos;
        QString value;
        for (;;) {
            if (atEnd()) {
                m_pos = start;
                fail(QStringLiteral("Unterminated text"));
            }
            const QChar c = m_s[m_pos++];
            // A quote followed by another stands for one quote character; a quote followed by
            // anything else ends the text. So "a""b" yields the three characters a"b.
            if (c == QLatin1Char('"')) {
                if (peek() != QLatin1Char('"'))
                    break;
                ++m_pos;
            }
            value += c;
        }
        if (value.size() > MaxTextLiteral) {
            m_pos = start;
            fail(QStringLiteral("Text longer than %1 characters").arg(MaxTextLiteral));
        }
        auto n = make(Node::Type::Text);
        n->text = value;
        return n;
    }

    std::unique_ptr<Node> errorLiteral()
    {
        // Matches without regard to case, and the node stores the error value, so #n/a is later
        // written as #N/A. ErrorValue::None is left out because its text is empty and would match
        // anywhere.
        for (ErrorValue e : {ErrorValue::Null, ErrorValue::Div0, ErrorValue::Value, ErrorValue::Ref,
                             ErrorValue::Name, ErrorValue::Num, ErrorValue::NA}) {
            const QString t = ErrorText(e);
            if (m_s.mid(m_pos, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
                m_pos += t.size();
                auto n = make(Node::Type::Error);
                n->error = e;
                return n;
            }
        }
        fail(QStringLiteral("Unknown error value"));
    }

    QString readWord()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && IsWordChar(peek()))
            ++m_pos;
        return m_s.mid(start, m_pos - start);
    }

    // A cell or range after "sheet!" or standing alone.
    std::unique_ptr<Node> reference(const QString &first, bool hasSheet, const QString &sheet, qsizetype at)
    {
        // The caller has already read the first word; "at" is where that word began and serves
        // only the error position.
        CellAddress a;
        if (!ParseCellAddress(first, a)) {
            m_pos = at;
            fail(QStringLiteral("Invalid reference"));
        }
        auto n = make(Node::Type::Cell);
        n->hasSheet = hasSheet;
        n->sheet = sheet;
        n->from = a;
        const qsizetype afterFirst = m_pos;
        skipBlanks();
        // Blanks may surround the colon. When no colon follows, the cursor returns to the end of
        // the first address and the node stays a Cell.
        if (peek() != QLatin1Char(':'))
            m_pos = afterFirst;
        else {
            ++m_pos;
            skipBlanks();
            const qsizetype second = m_pos;
            CellAddress b;
            if (!ParseCellAddress(readWord(), b)) {
                m_pos = second;
                fail(QStringLiteral("Invalid reference"));
            }
            // The corners are stored as written and not sorted, so B2:A1 keeps B2 in "from". Only
            // the first corner can carry a sheet name.
            n->type = Node::Type::Range;
            n->to = b;
        }
        return n;
    }

    std::unique_ptr<Node> quotedSheetReference()
    {
        const qsizetype start = m_pos;
        ++m_pos;
        QString sheet;
        for (;;) {
            if (atEnd()) {
                m_pos = start;
                fail(QStringLiteral("Unterminated sheet name"));
            }
            const QChar c = m_s[m_pos++];
            // A doubled apostrophe stands for one, as quotes do in a text: 'It''s'!A1 refers to
            // the sheet It's.
            if (c == QLatin1Char('\'')) {
                if (peek() != QLatin1Char('\''))
                    break;
                ++m_pos;
            }
            sheet += c;
        }
        // The exclamation mark must follow the closing apostrophe directly, with no blank between.
        if (sheet.isEmpty() || peek() != QLatin1Char('!'))
            fail(QStringLiteral("Invalid sheet reference"));
        ++m_pos;
        const qsizetype at = m_pos;
        return reference(readWord(), true, sheet, at);
    }

    // Decides what a word means by what follows it, then by its form. The order matters: sheet
    // prefix, function call, cell address, TRUE or FALSE, and last a name.
    std::unique_ptr<Node> word()
    {
        const qsizetype start = m_pos;
        const QString w = readWord();
        if (peek() == QLatin1Char('!')) {
            if (w.contains(QLatin1Char('$')))
                fail(QStringLiteral("Invalid sheet reference"));
            ++m_pos;
            const qsizetype at = m_pos;
            return reference(readWord(), true, w, at);
        }
        const qsizetype afterWord = m_pos;
        skipBlanks();
        // Must come before the address test, since a function name can have the shape of an
        // address: LOG10 is letters followed by digits. Blanks are allowed before the parenthesis.
        if (peek() == QLatin1Char('(') && !w.contains(QLatin1Char('$'))) {
            ++m_pos;
            return call(w.toUpper(), start);
        }
        m_pos = afterWord;
        CellAddress a;
        if (ParseCellAddress(w, a))
            return reference(w, false, {}, start);
        if (w.contains(QLatin1Char('$'))) {
            m_pos = start;
            fail(QStringLiteral("Invalid reference"));
        }
        const QString upper = w.toUpper();
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            auto n = make(Node::Type::Boolean);
            n->number = upper == QLatin1String("TRUE") ? 1 : 0;
            return n;
        }
        // Names are not looked up here, so one that is defined nowhere still parses.
        auto n = make(Node::Type::Name);
        n->text = w;
        return n;
    }

    // Entered with the cursor just past the opening parenthesis. "at" is the start of the
    // function's name, where a wrong argument count is reported.
    std::unique_ptr<Node> call(const QString &name, qsizetype at)
    {
        auto n = make(Node::Type::Call);
        n->text = name;
        skipBlanks();
        if (!accept(")")) {
            for (;;) {
                skipBlanks();
                // An argument left blank becomes a Missing node, so the later ones keep their
                // places: IF(A1,,2) has three kids with a Missing in the middle, and F(1,) has
                // two. Empty parentheses give no kids at all.
                if (peek() == QLatin1Char(',') || peek() == QLatin1Char(')'))
                    n->kids.push_back(make(Node::Type::Missing));
                else
                    n->kids.push_back(expression());
                // Tested within the loop, so parsing stops at the first argument too many.
                if (n->kids.size() > Variadic)
                    fail(QStringLiteral("More than %1 arguments").arg(Variadic));
                if (accept(")"))
                    break;
                if (!accept(","))
                    unexpected();
            }
        }
        // A name not in the table leaves n->function as Unknown and its argument count unchecked
        // beyond the general cap.
        if (const FunctionInfo *spec = FindSpec(name)) {
            n->function = spec->function;
            const int count = int(n->kids.size());
            if (count < spec->minArgs || count > spec->maxArgs) {
                m_pos = at;
                fail(QStringLiteral("Wrong number of arguments to %1").arg(name));
            }
        }
        return n;
    }
};

// Writes the whole address, row included, with its dollar signs. Rows and columns are stored from
// zero, hence the added one.
QString ColumnText(const CellAddress &a)
{
    return (a.absCol ? QStringLiteral("$") : QString()) + ColumnLetter(a.col)
        + (a.absRow ? QStringLiteral("$") : QString()) + QString::number(a.row + 1);
}

QString OpText(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Add: return QStringLiteral("+");
    case BinaryOp::Sub: return QStringLiteral("-");
    case BinaryOp::Mul: return QStringLiteral("*");
    case BinaryOp::Div: return QStringLiteral("/");
    case BinaryOp::Pow: return QStringLiteral("^");
    case BinaryOp::Concat: return QStringLiteral("&");
    case BinaryOp::Eq: return QStringLiteral("=");
    case BinaryOp::Ne: return QStringLiteral("<>");
    case BinaryOp::Lt: return QStringLiteral("<");
    case BinaryOp::Le: return QStringLiteral("<=");
    case BinaryOp::Gt: return QStringLiteral(">");
    case BinaryOp::Ge: return QStringLiteral(">=");
    }
    return {};
}

} // namespace

// Letters run from A to Z with no zero digit, so each step subtracts one before dividing. For
// column 26, c is 27: 26 % 26 gives A, c becomes 26 / 26 = 1 and gives another A, hence "AA". An
// index outside the grid gives an empty string.
QString ColumnLetter(int col)
{
    if (col < 0 || col >= MaxColumns)
        return {};
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

double DateSerial(const QDate &date)
{
    return rtl::FromQDate(date);
}

// The whole word must be an address, and "out" is written only on success. AB12 gives 1 * 26 + 2 =
// 28 and so column 27, with row 11, both counted from zero. Leading zeros are accepted, so A007 is
// row 7.
bool ParseCellAddress(const QString &word, CellAddress &out)
{
    qsizetype i = 0;
    const qsizetype n = word.size();
    CellAddress a;
    if (i < n && word[i] == QLatin1Char('$')) {
        a.absCol = true;
        ++i;
    }
    int col = 0, letters = 0;
    while (i < n && word[i].isLetter() && word[i].toUpper() >= QLatin1Char('A') && word[i].toUpper() <= QLatin1Char('Z')) {
        // Limiting the letters here and the digits below keeps the sums far from overflow before
        // they are compared with the grid's bounds.
        if (++letters > 3)
            return false;
        col = col * 26 + (word[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    if (letters == 0 || col > MaxColumns)
        return false;
    if (i < n && word[i] == QLatin1Char('$')) {
        a.absRow = true;
        ++i;
    }
    long long row = 0;
    int digits = 0;
    while (i < n && word[i] >= QLatin1Char('0') && word[i] <= QLatin1Char('9')) {
        if (++digits > 7)
            return false;
        row = row * 10 + (word[i].unicode() - u'0');
        ++i;
    }
    if (digits == 0 || i != n || row < 1 || row > MaxRows)
        return false;
    a.col = col - 1;
    a.row = int(row - 1);
    out = a;
    return true;
}

FormulaTree ParseFormula(const QString &formula)
{
    // The length counts as given, with the "=" and any blanks.
    if (formula.size() > MaxFormulaLength)
        throw EFormulaError(QStringLiteral("Formula longer than %1 characters").arg(MaxFormulaLength));
    return Parser(formula).ParseAll();
}

Function FindFunction(const QString &upperName)
{
    const FunctionInfo *s = FindSpec(upperName);
    return s ? s->function : Function::Unknown;
}

QString QuoteSheetName(const QString &name)
{
    bool plain = !name.isEmpty() && (name[0].isLetter() || name[0] == QLatin1Char('_'));
    for (QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'));
    CellAddress ignored;
    // A name of plain characters is still quoted when it reads as a cell address, as Q1 does. One
    // that starts with a digit fails the test above.
    if (plain && !ParseCellAddress(name, ignored))
        return name;
    QString q = name;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Recurses over the tree. Parentheses come from Paren nodes alone, so a tree built by other means
// needs them wherever precedence would change the meaning.
QString RenderFormula(const Node &n, const SheetExists &exists)
{
    switch (n.type) {
    case Node::Type::Number: return n.text;
    case Node::Type::Text: {
        QString t = n.text;
        t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + t + QLatin1Char('"');
    }
    case Node::Type::Boolean: return n.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Node::Type::Error: return ErrorText(n.error);
    case Node::Type::Missing: return {};
    case Node::Type::Cell:
    case Node::Type::Range: {
        // The whole reference is replaced, address included. Without a check, or for a reference
        // that names no sheet, the reference is written as it stands.
        if (n.hasSheet && exists && !exists(n.sheet))
            return ErrorText(ErrorValue::Ref);
        QString s = n.hasSheet ? QuoteSheetName(n.sheet) + QLatin1Char('!') : QString();
        s += ColumnText(n.from);
        if (n.type == Node::Type::Range)
            s += QLatin1Char(':') + ColumnText(n.to);
        return s;
    }
    case Node::Type::Name: return n.text;
    case Node::Type::Negate: return QLatin1Char('-') + RenderFormula(*n.kids[0], exists);
    case Node::Type::Plus: return QLatin1Char('+') + RenderFormula(*n.kids[0], exists);
    case Node::Type::Percent: return RenderFormula(*n.kids[0], exists) + QLatin1Char('%');
    case Node::Type::Paren: return QLatin1Char('(') + RenderFormula(*n.kids[0], exists) + QLatin1Char(')');
    case Node::Type::Chain: {
        QString s = RenderFormula(*n.kids[0], exists);
        // Relies on there being exactly one more kid than operators.
        for (size_t i = 0; i < n.ops.size(); ++i)
            s += OpText(n.ops[i]) + RenderFormula(*n.kids[i + 1], exists);
        return s;
    }
    case Node::Type::Call: {
        QStringList args;
        // A Missing argument renders as nothing, so joining with commas restores the gap in
        // IF(A1,,2).
        for (const auto &k : n.kids)
            args << RenderFormula(*k, exists);
        return n.text + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    }
    return {};
}

// Infinities and NaN pass through unchanged. The detour through text does the decimal rounding,
// and the buffer easily holds 15 digits with sign, point and exponent.
double Significant15(double x)
{
    if (!std::isfinite(x))
        return x;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    return std::strtod(buf, nullptr);
}

// Moves the wanted digit to the units place, rounds there and moves back. For 1.005 and 2 digits,
// scaling gives 100.49999999999999, which Significant15 makes 100.5, so Nearest yields 101 and the
// result is 1.01. Negative digits round left of the point: 1234 with -2 becomes 12.34, then 12,
// then 1200.
Value RoundDigits(double x, double digits, RoundMode mode)
{
    if (digits > 15)
        return Value::Number(x);  // beyond a double's precision
    if (digits < -308)
        return Value::Number(0);
    // A fractional digit count is cut toward zero, so 1.9 counts as 1 and -1.9 as -1.
    const int d = int(std::trunc(digits));
    // Work on 15 significant digits, as spreadsheets do, so that 2.675 is
    // taken for what it was written as rather than 2.67499999...
    const double scale = std::pow(10.0, std::abs(d));
    double scaled = d >= 0 ? x * scale : x / scale;
    // Scaling overflows only for numbers so large that they have no fraction left to round, so x
    // is already the answer.
    if (!std::isfinite(scaled))
        return Value::Number(x);
    scaled = Significant15(scaled);
    // Rounding works on the magnitude and the sign is put back afterwards. Halves therefore go
    // away from zero (-2.5 becomes -3), Up moves away from zero and Down toward it.
    const double magnitude = std::fabs(scaled);
    double r = 0;
    switch (mode) {
    case RoundMode::Nearest: r = std::floor(magnitude + 0.5); break;
    case RoundMode::Up: r = std::ceil(magnitude); break;
    case RoundMode::Down: r = std::floor(magnitude); break;
    }
    r = std::copysign(r, scaled);
    // Scaling back up can overflow near the largest double; Value::Number then turns the result
    // into #NUM!.
    return Value::Number(d >= 0 ? r / scale : r * scale);
}

// Counts days as if each month had 30. The result is negative when end lies before start, and
// times of day are dropped.
Value Days360(double start, double end, bool european)
{
    if (start < 0 || end < 0 || start > MaxDateSerial || end > MaxDateSerial)
        return Value::Error(ErrorValue::Num);
    int y1, m1, d1, y2, m2, d2;
    rtl::DecodeDate(std::floor(start), y1, m1, d1);
    rtl::DecodeDate(std::floor(end), y2, m2, d2);
    if (european) {
        if (d1 == 31) d1 = 30;
        if (d2 == 31) d2 = 30;
    } else {
        // The start must be adjusted first, because the next line tests the adjusted d1. From 31
        // January to 31 March both days become 30, giving 60; from 15 January the end stays 31,
        // giving 60 + 16 = 76. The last day of February also counts as 30 here, unlike in the
        // European method, which changes only a 31.
        if (d1 == rtl::DaysInMonth(y1, m1)) d1 = 30;
        if (d2 == 31 && d1 >= 30) d2 = 30;
    }
    return Value::Number((y2 - y1) * 360.0 + (m2 - m1) * 30.0 + (d2 - d1));
}

} // namespace sheet
