/*
 * Keeps worksheets and defined names in memory and works out their formulas on demand. Edits check
 * their input, store a parsed tree with its canonical text, and set the dirty flag in the shared
 * Impl. A read of a value first goes through ensureCalculated, which after an edit evaluates the
 * whole workbook again and leaves the results cached beside the formulas. All evaluation of cells
 * and names runs through memoized, so a formula is computed once per pass and one that reads
 * itself gets #REF! for that read.
 */
#include "platform/sheet/Workbook.h"

#include "platform/sheet/Evaluator.h"
#include "platform/sheet/WorkbookData.h"

#include <cmath>

namespace sheet {

namespace {

// libxlsxwriter keeps defined names and their formulas in 128-byte buffers.
constexpr int MaxNameLength = 127;
// One less than the name limit, because the writer puts "=" in front of the definition: 126 bytes,
// the "=" and the closing zero byte just fill 128.
constexpr int MaxDefinitionBytes = 126;
constexpr int MaxSheetNameLength = 31;

// Runs before a cell is stored, so the map never holds a key outside the sheet. Both indexes are
// zero-based: column 16383 and row 1048575 are the last ones accepted.
void CheckCell(int col, int row)
{
    if (col < 0 || col >= MaxColumns || row < 0 || row >= MaxRows)
        throw rtl::EListError(QStringLiteral("Cell (%1, %2) is outside the worksheet").arg(col).arg(row));
}

// Expects upper case. It takes an optional R with digits, then an optional C with digits, and says
// yes when that uses up the whole text: R12C passes, while RATE stops at the A with i = 1 and
// fails.
bool IsR1C1Like(const QString &upper)
{
    // R, C, R1, C1, RC, R1C1 ... read as references in R1C1 notation.
    qsizetype i = 0;
    auto digits = [&] {
        while (i < upper.size() && upper[i].isDigit())
            ++i;
    };
    if (i < upper.size() && upper[i] == QLatin1Char('R')) {
        ++i;
        digits();
    }
    if (i < upper.size() && upper[i] == QLatin1Char('C')) {
        ++i;
        digits();
    }
    // The test for i > 0 keeps out the empty text, which would otherwise match with both parts
    // absent.
    return i > 0 && i == upper.size();
}

void ValidateName(const QString &name)
{
    // The test for an empty name has to come first, as name[0] does not exist there.
    bool ok = !name.isEmpty() && name.size() <= MaxNameLength
        && (name[0].isLetter() || name[0] == QLatin1Char('_') || name[0] == QLatin1Char('\\'));
    for (QChar c : name)
        ok = ok && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('\\'));
    const QString upper = name.toUpper();
    // Just the success of the parse counts. A name such as B1 could not be told from the cell B1
    // in a formula.
    CellAddress ignored;
    if (!ok || ParseCellAddress(name, ignored) || IsR1C1Like(upper)
        || upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE"))
        throw EFormulaError(QStringLiteral("'%1' is not a valid name").arg(name));
}

Value NumberOrThrow(const Value &v)
{
    // An error value is reported with its own message, while a text that is no number, such as
    // "abc", is quoted, so the caller can tell the two failures apart.
    const Value n = ToNumber(v);
    if (!n.IsError())
        return n;
    if (v.IsError())
        throw EFormulaError(v.ErrorMessage());
    throw EFormulaError(QStringLiteral("'%1' is not a valid floating point value").arg(v.ToString()));
}

} // namespace

// --- Impl ------------------------------------------------------------------

int Workbook::Impl::sheetIndex(const QString &name) const
{
    // SetName uses this same search to keep names unique regardless of case, so the first match is
    // the only one.
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The pointer aims into the names vector and is good until a name is added or deleted.
const NameData *Workbook::Impl::findName(const QString &name) const
{
    for (const auto &n : names)
        if (n.name.compare(name, Qt::CaseInsensitive) == 0)
            return &n;
    return nullptr;
}

NameData *Workbook::Impl::findName(const QString &name)
{
    return const_cast<NameData *>(std::as_const(*this).findName(name));
}

void Workbook::Impl::ensureCalculated() const
{
    // Nothing records which formula depends on which cell, so one edit costs a full recalculation
    // at the next read, and a run of edits without reads costs no more than that.
    if (dirty)
        recalculate();
}

void Workbook::Impl::recalculate() const
{
    // Every result goes stale first, since memoized would hand out a leftover Done from the cache.
    // The fields changed are mutable because const reads lead here.
    for (const auto &s : sheets)
        for (const auto &[key, cell] : s->cells)
            cell.state = CalcState::Stale;
    for (const auto &n : names)
        n.state = CalcState::Stale;
    depth = 0;
    cut = false;
    dirty = false;
    // Chains of references deeper than the evaluator's bound are resolved
    // from their far end: a pass in reading order serves chains that point
    // up and left, a pass backwards those that point down and right. Cells
    // still cut after both keep #REF!.
    auto pass = [this](bool backwards) {
        // Matters for the second pass: cut cells and names get another try while results already
        // Done are kept. On the first pass nothing is Cut yet.
        for (const auto &s : sheets)
            for (const auto &[key, cell] : s->cells)
                if (cell.state == CalcState::Cut)
                    cell.state = CalcState::Stale;
        for (const auto &n : names)
            if (n.state == CalcState::Cut)
                n.state = CalcState::Stale;
        bool incomplete = false;
        auto visit = [&](int s, const std::pair<int, int> &key, const CellData &cell) {
            if (cell.formula) {
                // The map key is (row, col) but cellValue takes the column first, hence the swap.
                cellValue(s, key.second, key.first);
                incomplete = incomplete || cell.state == CalcState::Cut;
            }
        };
        // Take A1 as =A2, A2 as =A3 and so on down past the bound. The forward pass starts at A1
        // and is cut, while the backward pass starts at the last row, so a cell finds the one
        // below it already computed.
        for (int i = 0; i < int(sheets.size()); ++i) {
            const int s = backwards ? int(sheets.size()) - 1 - i : i;
            const auto &cells = sheets[s]->cells;
            if (backwards)
                for (auto it = cells.rbegin(); it != cells.rend(); ++it)
                    visit(s, it->first, it->second);
            else
                for (const auto &[key, cell] : cells)
                    visit(s, key, cell);
        }
        for (const auto &n : names) {
            nameValue(n);
            incomplete = incomplete || n.state == CalcState::Cut;
        }
        return incomplete;
    };
    // The backward pass is skipped when the forward one left nothing cut.
    if (pass(false))
        pass(true);
}

// Computes a formula unless its result is already there. The state goes from Stale through
// InProgress to Done or, when the depth bound was met on the way, to Cut.
const Value &Workbook::Impl::memoized(CalcState &state, Value &cached, const Node &formula, int sheet) const
{
    switch (state) {
    case CalcState::Done:
    case CalcState::Cut: return cached;
    case CalcState::InProgress: {
        // Reached when a formula reads itself, directly or through others: with A1 as =B1 and B1
        // as =A1, evaluating A1 reads B1, which finds A1 InProgress. The result of A1 is not in
        // its cache yet, so a shared #REF! is returned in its place.
        static const Value circular = Value::Error(ErrorValue::Ref);
        return circular;
    }
    case CalcState::Stale: break;
    }
    state = CalcState::InProgress;
    // The flag must tell whether the bound was met below this formula, so the caller's value is
    // put aside and the flag starts as false. Otherwise one cut reference would mark every formula
    // evaluated after it as Cut too.
    const bool outerCut = cut;
    cut = false;
    const Value v = Evaluator(*this, sheet).Eval(formula);
    if (cut) {
        state = CalcState::Cut;
        cached = Value::Error(ErrorValue::Ref);
    } else {
        state = CalcState::Done;
        // A formula with an empty result, such as a reference to an empty cell, reads as 0.
        cached = v.IsEmpty() ? Value::Number(0) : v;
    }
    // Passes the flag up, joined with what the caller had met before. A formula that reads first a
    // cut cell and then a good one must still end as Cut.
    cut = cut || outerCut;
    return cached;
}

Value Workbook::Impl::cellValue(int sheet, int col, int row) const
{
    const auto &cells = sheets[sheet]->cells;
    const auto it = cells.find({row, col});
    // A cell without an entry gives an empty value, not an error.
    if (it == cells.end())
        return {};
    const CellData &c = it->second;
    if (!c.formula)
        return c.constant;
    return memoized(c.state, c.cached, *c.formula, sheet);
}

Value Workbook::Impl::nameValue(const NameData &n) const
{
    // A name's references default to the first sheet.
    return memoized(n.state, n.cached, *n.definition, 0);
}

// --- Worksheet -------------------------------------------------------------

const QString &Worksheet::Name() const
{
    return m_data.name;
}

void Worksheet::SetName(const QString &name)
{
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    bool ok = !name.isEmpty() && name.size() <= MaxSheetNameLength && !name.startsWith(QLatin1Char('\''))
        && !name.endsWith(QLatin1Char('\''));
    for (QChar c : name)
        ok = ok && !forbidden.contains(c) && c.isPrint();
    if (!ok)
        throw EFormulaError(QStringLiteral("'%1' is not a valid sheet name").arg(name));
    const int other = m_book.d->sheetIndex(name);
    // A match with this very sheet is let through, so a name can change in case alone, from data
    // to Data.
    if (other >= 0 && m_book.d->sheets[other].get() != &m_data)
        throw EFormulaError(QStringLiteral("A sheet named '%1' already exists").arg(name));
    m_data.name = name;
    // References hold a sheet's name, so a rename can change the result of formulas on other
    // sheets.
    m_book.d->dirty = true;
}

void Worksheet::Clear()
{
    m_data.cells.clear();
    m_book.d->dirty = true;
}

namespace {
// Makes a cell ready for new content: creates it if needed and drops its formula, but keeps its
// colour. The old constant stays until the caller replaces it.
CellData &Content(SheetData &data, int col, int row)
{
    CheckCell(col, row);
    CellData &c = data.cells[{row, col}];
    c.formula.reset();
    c.formulaText.clear();
    c.state = CalcState::Stale;
    return c;
}
} // namespace

void Worksheet::SetFloat(int col, int row, double value)
{
    // Tested ahead of Content, which would already have dropped the cell's formula.
    if (!std::isfinite(value))
        throw rtl::EConvertError(QStringLiteral("Invalid floating point value"));
    Content(m_data, col, row).constant = Value::Number(value);
    m_book.d->dirty = true;
}

void Worksheet::SetText(int col, int row, const QString &text)
{
    Content(m_data, col, row).constant = Value::Text(text);
    m_book.d->dirty = true;
}

void Worksheet::SetBoolean(int col, int row, bool value)
{
    Content(m_data, col, row).constant = Value::Boolean(value);
    m_book.d->dirty = true;
}

void Worksheet::SetFormula(int col, int row, const QString &formula)
{
    CheckCell(col, row);
    FormulaTree tree = ParseFormula(formula);  // refused before the cell changes
    CellData &c = Content(m_data, col, row);
    c.constant = {};
    // The text is rendered while tree still owns the nodes; the move below empties it.
    c.formulaText = RenderFormula(*tree);
    c.formula = std::move(tree);
    m_book.d->dirty = true;
}

void Worksheet::ClearCell(int col, int row)
{
    // An address outside the worksheet matches no entry, so no range check is needed.
    m_data.cells.erase({row, col});
    m_book.d->dirty = true;
}

void Worksheet::SetFontColor(int col, int row, const QColor &color)
{
    CheckCell(col, row);
    // Creates an entry if the cell had none. The dirty flag is left alone because no constant or
    // formula changes.
    m_data.cells[{row, col}].color = color;
}

QColor Worksheet::FontColor(int col, int row) const
{
    const auto it = m_data.cells.find({row, col});
    return it == m_data.cells.end() ? QColor() : it->second.color;
}

bool Worksheet::IsFormula(int col, int row) const
{
    const auto it = m_data.cells.find({row, col});
    return it != m_data.cells.end() && it->second.formula;
}

QString Worksheet::Formula(int col, int row) const
{
    const auto it = m_data.cells.find({row, col});
    return it == m_data.cells.end() ? QString() : it->second.formulaText;
}

Value Worksheet::CellValue(int col, int row) const
{
    m_book.d->ensureCalculated();
    // A worksheet does not store its position in the workbook, so it finds itself by its unique
    // name.
    const int index = m_book.d->sheetIndex(m_data.name);
    return m_book.d->cellValue(index, col, row);
}

double Worksheet::AsFloat(int col, int row) const
{
    return NumberOrThrow(CellValue(col, row)).number();
}

QString Worksheet::AsString(int col, int row) const
{
    return CellValue(col, row).ToString();
}

int Worksheet::CellCount() const
{
    return int(m_data.cells.size());
}

// --- Workbook --------------------------------------------------------------

Workbook::Workbook() : d(std::make_unique<Impl>())
{
    AddSheet(QStringLiteral("Sheet1"));
}

// Defined here because deleting through the unique_ptr needs Impl as a complete type, which the
// header does not give.
Workbook::~Workbook() = default;

int Workbook::SheetCount() const
{
    return int(d->sheets.size());
}

Worksheet &Workbook::Sheet(int index)
{
    return const_cast<Worksheet &>(std::as_const(*this).Sheet(index));
}

const Worksheet &Workbook::Sheet(int index) const
{
    if (index < 0 || index >= SheetCount())
        throw rtl::EListError(QStringLiteral("Sheet index out of bounds (%1)").arg(index));
    return *d->sheets[index]->facade;
}

Worksheet &Workbook::AddSheet(const QString &name)
{
    QString n = name;
    // With two sheets named Sheet1 and Sheet3 the search starts at 3, finds Sheet3 taken and
    // settles on Sheet4. A name passed by the caller skips the loop.
    for (int i = SheetCount() + 1; n.isEmpty(); ++i)
        if (d->sheetIndex(QStringLiteral("Sheet%1").arg(i)) < 0)
            n = QStringLiteral("Sheet%1").arg(i);
    auto data = std::make_unique<SheetData>();
    // The facade refers to the SheetData, whose address stays the same as the vector grows because
    // the vector holds pointers. The constructor is private, so make_unique could not call it.
    data->facade.reset(new Worksheet(*this, *data));
    data->facade->SetName(n);  // validated before the sheet joins
    d->sheets.push_back(std::move(data));
    d->dirty = true;
    return *d->sheets.back()->facade;
}

int Workbook::IndexOfSheet(const QString &name) const
{
    return d->sheetIndex(name);
}

void Workbook::AddName(const QString &name, const QString &definition)
{
    ValidateName(name);
    QString text = definition.trimmed();
    if (text.startsWith(QLatin1Char('=')))
        text = text.mid(1).trimmed();
    // "<sheet>!$B$1" with a sheet name that would need quotes.
    const qsizetype bang = text.lastIndexOf(QLatin1Char('!'));
    // The part before the last "!" counts as a sheet name only if such a sheet exists. In
    // Sheet1!A1+Sheet2!B1 that part is Sheet1!A1+Sheet2, which normally names no sheet, so the
    // text goes to the parser unchanged.
    if (bang > 0 && !text.startsWith(QLatin1Char('\'')) && d->sheetIndex(text.left(bang)) >= 0)
        text = QuoteSheetName(text.left(bang)) + text.mid(bang);
    FormulaTree tree = ParseFormula(text);
    QString canonical = RenderFormula(*tree);
    // Checked before anything is stored, so a refusal leaves an earlier definition in place.
    if (canonical.toUtf8().size() > MaxDefinitionBytes)
        throw EFormulaError(QStringLiteral("The definition of name '%1' is longer than %2 characters").arg(name).arg(MaxDefinitionBytes));
    // Defining a name again keeps its place in the list and the spelling it was first given.
    NameData *n = d->findName(name);
    if (!n) {
        d->names.push_back({});
        // Taken after push_back, which may move the whole vector.
        n = &d->names.back();
        n->name = name;
    }
    n->definition = std::move(tree);
    n->definitionText = std::move(canonical);
    d->dirty = true;
}

bool Workbook::HasName(const QString &name) const
{
    return d->findName(name) != nullptr;
}

void Workbook::DeleteName(const QString &name)
{
    std::erase_if(d->names, [&](const NameData &n) { return n.name.compare(name, Qt::CaseInsensitive) == 0; });
    d->dirty = true;
}

QStringList Workbook::Names() const
{
    QStringList l;
    for (const auto &n : d->names)
        l << n.name;
    return l;
}

QString Workbook::NameDefinition(const QString &name) const
{
    const NameData *n = d->findName(name);
    return n ? n->definitionText : QString();
}

namespace {
// The one cell a name stands for, or nullptr for any other definition.
Worksheet *NamedCell(Workbook &book, const NameData *n, const QString &name, int &col, int &row)
{
    if (!n)
        throw EFormulaError(QStringLiteral("Name '%1' is not defined").arg(name));
    const Node &def = *n->definition;
    // For a range, a number or a larger formula col and row stay untouched, and the callers
    // redefine the name instead.
    if (def.type != Node::Type::Cell)
        return nullptr;
    // Without a sheet the reference means the first one, as in nameValue.
    const int sheet = def.hasSheet ? book.IndexOfSheet(def.sheet) : 0;
    if (sheet < 0)
        throw EFormulaError(QStringLiteral("Name '%1' refers to a missing sheet").arg(name));
    col = def.from.col;
    row = def.from.row;
    return &book.Sheet(sheet);
}
} // namespace

void Workbook::SetNameFloat(const QString &name, double value)
{
    int col = 0, row = 0;
    // SetFloat refuses NaN and infinity itself, so the test below serves the redefinition. There
    // 17 significant digits bring back the same double: 0.1 is written as 0.10000000000000001.
    if (Worksheet *ws = NamedCell(*this, d->findName(name), name, col, row))
        ws->SetFloat(col, row, value);
    else if (!std::isfinite(value))
        throw rtl::EConvertError(QStringLiteral("Invalid floating point value"));
    else
        AddName(name, QString::number(value, 'g', 17));
}

void Workbook::SetNameFormula(const QString &name, const QString &formula)
{
    int col = 0, row = 0;
    if (Worksheet *ws = NamedCell(*this, d->findName(name), name, col, row))
        ws->SetFormula(col, row, formula);
    else
        AddName(name, formula);
}

Value Workbook::NameValue(const QString &name) const
{
    d->ensureCalculated();
    const NameData *n = d->findName(name);
    return n ? d->nameValue(*n) : Value::Error(ErrorValue::Name);
}

double Workbook::NameAsFloat(const QString &name) const
{
    // NameValue would answer #NAME? here; asking first gives a message that says which name is
    // unknown.
    if (!HasName(name))
        throw EFormulaError(QStringLiteral("Name '%1' is not defined").arg(name));
    return NumberOrThrow(NameValue(name)).number();
}

void Workbook::Recalculate()
{
    d->recalculate();
}

Value Workbook::Evaluate(const QString &formula) const
{
    FormulaTree tree = ParseFormula(formula);
    d->ensureCalculated();
    // This evaluation does not go through memoized, so the depth count and the cut flag are reset
    // by hand.
    d->depth = 0;
    d->cut = false;
    const Value v = Evaluator(*d, 0).Eval(*tree);
    return v.IsEmpty() ? Value::Number(0) : v;
}

} // namespace sheet
