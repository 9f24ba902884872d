// The formula engine: parsing, precedence, functions, error values and the
// bounds that keep hostile formulas harmless.
#include "platform/sheet/Workbook.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace sheet;

namespace {

// Evaluates formula texts against a small workbook and compares value and kind with tables of
// expected results. The fixture fills the cells and names afresh for each test, and a test adds
// what its own table needs before evaluating. Formulas go in two ways: Evaluate computes a text
// directly, while SetFormula stores it in a cell whose value is read later. Malformed text throws
// EFormulaError, but a well-formed formula that cannot be computed gives an error value, which
// throws only when read as a number. The last tests press on length, nesting, cycles, long chains
// and random input.
Value N(double v) { return Value::Number(v); }
Value T(const char *s) { return Value::Text(QString::fromUtf8(s)); }
Value B(bool b) { return Value::Boolean(b); }
Value E(ErrorValue e) { return Value::Error(e); }

// A1..A4 = 1, 2, "x", TRUE; B1 = 3 via a formula; C1 a date; RATE = 0.5.
class FormulaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &s = book[0];
        // Cells are addressed by column and then row, both from 0: (0, 1) is A2 and (2, 0) is C1.
        s.SetFloat(0, 0, 1);
        s.SetFloat(0, 1, 2);
        s.SetText(0, 2, QStringLiteral("x"));
        s.SetBoolean(0, 3, true);
        s.SetFormula(1, 0, QStringLiteral("=A1+A2"));
        // A text with blanks around a number: B2+1 converts it and gives 8, while SUM over a range
        // passes over it.
        s.SetText(1, 1, QStringLiteral(" 7 "));
        s.SetFloat(2, 0, DateSerial(QDate(2024, 1, 31)));
        book.AddSheet(QStringLiteral("Other Sheet")).SetFloat(0, 0, 40);
        // The three names cover the forms a name can take in these tests: a constant, a single
        // cell and a range.
        book.AddName(QStringLiteral("RATE"), QStringLiteral("=0.5"));
        book.AddName(QStringLiteral("FIRST"), QStringLiteral("Sheet1!$A$1"));
        book.AddName(QStringLiteral("COLUMN_A"), QStringLiteral("Sheet1!$A$1:$A$4"));
    }
    Workbook book;
};

struct Case { const char *formula; Value expected; };

// The array is taken by reference so that its length is deduced. Inside this template N is that
// length and hides the helper function N.
template <size_t N>
void ExpectCases(const Workbook &book, const Case (&cases)[N])
{
    for (const Case &c : cases) {
        const Value v = book.Evaluate(QString::fromUtf8(c.formula));
        // Numbers may differ by rounding in the last digits. Other results are compared by their
        // text, which also reads well in a failure message.
        if (c.expected.IsNumber() && v.IsNumber())
            EXPECT_NEAR(v.number(), c.expected.number(), 1e-12) << c.formula;
        else
            EXPECT_EQ(v.ToString(), c.expected.ToString()) << c.formula;
        // Equal texts are not enough: the boolean TRUE and the text "TRUE" differ only in kind.
        EXPECT_EQ(v.kind(), c.expected.kind()) << c.formula;
    }
}

TEST_F(FormulaTest, EvaluatesOperatorsReferencesAndFunctions)
{
    // Powers group from the left, so 2^3^2 is 8^2 = 64, and a leading minus binds tighter than a
    // power, so -2^2 is 4. SUM(A1:A4) is 3 because texts and booleans inside a range are skipped,
    // though A4+1 converts TRUE and gives 2. IF computes only the branch it takes: the 1/0 in the
    // first IF row must not surface. ROUND works on the written decimals, hence 1.01 for 1.005.
    const Case cases[] = {
        // Precedence and associativity as in Excel.
        {"=1+2*3", N(7)}, {"(1+2)*3", N(9)}, {"2^3^2", N(64)}, {"-2^2", N(4)}, {"2*-3", N(-6)},
        {"10/4-1", N(1.5)}, {"50%", N(0.5)}, {"2+3%*100", N(5)}, {"1+2=3", B(true)}, {"1+1<>2", B(false)},
        {"\"a\"&1+1", T("a2")}, {"1E20&\"\"", T("1E+20")}, {"(0.1+0.2)&\"\"", T("0.3")}, {"1/3&\"\"", T("0.333333333333333")},
        {"-0.000012&\"\"", T("-1.2E-05")}, {"A4&A1", T("TRUE1")}, {"--3", N(3)}, {"+A1", N(1)}, {" 1 +\n 2 ", N(3)}, {"1.5E+2", N(150)}, {".5*2", N(1)},
        // Comparisons: texts without case, numbers below texts below booleans, empty as 0 or "".
        {"\"abc\"=\"ABC\"", B(true)}, {"\"a\"<\"b\"", B(true)}, {"1<\"a\"", B(true)}, {"\"z\"<TRUE", B(true)},
        {"Z99=0", B(true)}, {"Z99=\"\"", B(true)}, {"2>=2", B(true)}, {"3<=2", B(false)},
        // References, ranges, names, other sheets.
        {"B1*2", N(6)}, {"$A$2+A$1", N(3)}, {"'Other Sheet'!A1", N(40)}, {"RATE*FIRST", N(0.5)},
        {"rate", N(0.5)}, {"B2+1", N(8)}, {"A4+1", N(2)}, {"Z99", N(0)}, {"Z99&\"\"", T("")},
        // Functions.
        {"SUM(A1:A4)", N(3)}, {"SUM(COLUMN_A,10)", N(13)}, {"SUM(A1:B4)", N(6)}, {"sum(1,2,3)", N(6)},
        {"MIN(A1:B1,-1)", N(-1)}, {"MAX(A1:B4)", N(3)}, {"MAX(Z1:Z9)", N(0)}, {"AVERAGE(A1:A2)", N(1.5)},
        {"ABS(-2.5)", N(2.5)}, {"ROUND(2.675,2)", N(2.68)}, {"ROUND(-2.5,0)", N(-3)}, {"ROUND(1234.5,-2)", N(1200)},
        {"ROUND(1.005,2)", N(1.01)}, {"ROUND(2.5,1E300)", N(2.5)}, {"ROUND(2.5,-1E300)", N(0)}, {"ROUND(5E-20,21)", N(5e-20)}, {"ROUND(1.5,)", N(2)}, {"ROUNDUP(3.21,1)", N(3.3)}, {"ROUNDUP(-3.21,0)", N(-4)},
        {"ROUNDDOWN(-3.79,1)", N(-3.7)}, {"ROUNDDOWN(3.79,0)", N(3)}, {"TRUNC(-8.9)", N(-8)}, {"INT(-1.5)", N(-2)},
        {"MOD(-3,2)", N(1)}, {"POWER(2,10)", N(1024)}, {"EXP(0)", N(1)}, {"LN(EXP(2))", N(2)}, {"LOG(1000)", N(3)},
        {"LOG(8,2)", N(3)}, {"LOG10(0.01)", N(-2)}, {"SQRT(16)", N(4)},
        {"IF(A1=1,\"one\",1/0)", T("one")}, {"IF(A1>1,1)", B(false)}, {"IF(0,1,2)", N(2)}, {"IF(\"true\",1,2)", N(1)},
        {"IFERROR(1/0,-1)", N(-1)}, {"IFERROR(4,-1)", N(4)},
        {"AND(1,TRUE)", B(true)}, {"AND(A1:A4,0)", B(false)}, {"OR(0,A4)", B(true)}, {"NOT(A1)", B(false)},
        {"DAYS360(DateA,DateB)", N(360)}, {"DAYS360(DateA,DateB,TRUE)", N(359)}, {"DAYS360(C1,C1+29)", N(29)},
        {"DAYS360(\"45000\",45030)", N(29)},
        // Error values and their propagation.
        {"1/0", E(ErrorValue::Div0)}, {"MOD(1,0)", E(ErrorValue::Div0)}, {"AVERAGE(Z1:Z2)", E(ErrorValue::Div0)},
        {"0^-1", E(ErrorValue::Div0)}, {"UNDEFINED_NAME+1", E(ErrorValue::Name)}, {"NOSUCHFUNC(1)", E(ErrorValue::Name)},
        {"A3+1", E(ErrorValue::Value)}, {"\"a\"*2", E(ErrorValue::Value)}, {"A1:A2+1", E(ErrorValue::Value)},
        {"NOT(\"maybe\")", E(ErrorValue::Value)}, {"AND(A3)", E(ErrorValue::Value)}, {"Missing!A1", E(ErrorValue::Ref)},
        {"SUM(Missing!A1:B2)", E(ErrorValue::Ref)}, {"SQRT(-1)", E(ErrorValue::Num)}, {"LN(0)", E(ErrorValue::Num)},
        {"10^400", E(ErrorValue::Num)}, {"(-8)^0.5", E(ErrorValue::Num)}, {"0^0", E(ErrorValue::Num)},
        {"DAYS360(-1,1)", E(ErrorValue::Num)}, {"SUM(1,1/0,\"a\"*1)", E(ErrorValue::Div0)}, {"#N/A+1", E(ErrorValue::NA)},
        {"IF(1/0,1,2)", E(ErrorValue::Div0)}, {"ROUND(1/0,2)", E(ErrorValue::Div0)}, {"#ref!", E(ErrorValue::Ref)},
    };
    // The names must exist before the table is evaluated; until then the rows are plain text.
    // Present day numbers have five digits, and QString::number keeps six significant ones by
    // default, so they are written whole.
    book.AddName(QStringLiteral("DateA"), QString::number(DateSerial(QDate(2011, 1, 1))));
    book.AddName(QStringLiteral("DateB"), QString::number(DateSerial(QDate(2011, 12, 31))));
    // Between DateA and DateB the first method of DAYS360 moves 31 December on to 1 January, as
    // the start is not a 30th or 31st, and gives 360. With TRUE the 31st becomes the 30th and the
    // result is 359.
    ExpectCases(book, cases);
}

// Date functions, CEILING and FLOOR as a spreadsheet computes them; expected
// dates are day numbers of the calendar, and amounts the written decimals.
TEST_F(FormulaTest, EvaluatesDateAndRoundingFunctions)
{
    // Builds an expected value from a calendar date, so the tables need no raw day numbers.
    auto d = [](int y, int m, int day) { return N(DateSerial(QDate(y, m, day))); };
    book.AddName(QStringLiteral("START"), QString::number(DateSerial(QDate(2001, 6, 1))));
    // Date functions must drop the part of the day: DAYS(FINISH,START) is exactly 440.
    book.AddName(QStringLiteral("FINISH"), QString::number(DateSerial(QDate(2002, 8, 15)) + 0.75));  // with a time
    auto &s = book[0];
    // Holidays in F1:F3 (one on a Saturday, one twice), a text in F4.
    s.SetFloat(5, 0, DateSerial(QDate(2012, 11, 22)));
    s.SetFloat(5, 1, DateSerial(QDate(2012, 12, 4)));
    s.SetFloat(5, 2, DateSerial(QDate(2013, 1, 21)));
    s.SetText(5, 3, QStringLiteral("feriado"));
    // The repeated 4 December counts once and Saturday 8 December not at all, so F1:F6 takes three
    // days from the 110 working days and leaves 107.
    s.SetFloat(5, 4, DateSerial(QDate(2012, 12, 4)));
    s.SetFloat(5, 5, DateSerial(QDate(2012, 12, 8)));
    // Months and days out of range roll over: month 14 of 2024 is February 2025 and day 0 of
    // January is 31 December. "MD" borrows the length of the month before the end date: from 31
    // January to 1 March 2001 it is 1 + 28 - 31 = -2. YEARFRAC with basis 1 over several years
    // divides by their mean length: 2010 to 2012 have 1096 days, so 731 days are divided by 1096 /
    // 3. NETWORKDAYS counts both ends and turns negative when the dates are swapped.
    const Case cases[] = {
        {"DATE(2024,2,29)", d(2024, 2, 29)}, {"DATE(2023,2,29)", d(2023, 3, 1)}, {"DATE(2024,14,1)", d(2025, 2, 1)},
        {"DATE(2024,1,0)", d(2023, 12, 31)}, {"DATE(2024,0,1)", d(2023, 12, 1)}, {"DATE(2024,-1,15)", d(2023, 11, 15)},
        {"DATE(99,1,1)", d(1999, 1, 1)}, {"DATE(2024.9,3.9,5.9)", d(2024, 3, 5)}, {"DATE(10000,1,1)", E(ErrorValue::Num)},
        {"DATE(-1,1,1)", E(ErrorValue::Num)}, {"DATE(9999,12,32)", E(ErrorValue::Num)}, {"DATE(\"a\",1,1)", E(ErrorValue::Value)},
        {"YEAR(FINISH)", N(2002)}, {"MONTH(FINISH)", N(8)}, {"DAY(FINISH)", N(15)}, {"DAY(\"45000\")", N(15)}, {"YEAR(-1)", E(ErrorValue::Num)},
        {"YEAR(3E6)", E(ErrorValue::Num)}, {"MONTH(A3)", E(ErrorValue::Value)},
        {"EDATE(DATE(2011,1,31),1)", d(2011, 2, 28)}, {"EDATE(DATE(2012,1,31),1)", d(2012, 2, 29)},
        {"EDATE(DATE(2011,1,15),-13)", d(2009, 12, 15)}, {"EDATE(FINISH,1.9)", d(2002, 9, 15)},
        {"EOMONTH(DATE(2011,1,1),1)", d(2011, 2, 28)}, {"EOMONTH(DATE(2011,1,1),-3)", d(2010, 10, 31)},
        {"EOMONTH(DATE(9999,12,1),1)", E(ErrorValue::Num)},
        {"DAYS(FINISH,START)", N(440)}, {"DAYS(START,FINISH)", N(-440)}, {"DAYS(DATE(2024,3,1),DATE(2024,2,28))", N(2)},
        {"DATEDIF(START,FINISH,\"Y\")", N(1)}, {"DATEDIF(START,FINISH,\"m\")", N(14)}, {"DATEDIF(START,FINISH,\"D\")", N(440)},
        {"DATEDIF(START,FINISH,\"YM\")", N(2)}, {"DATEDIF(START,FINISH,\"MD\")", N(14)}, {"DATEDIF(START,FINISH,\"YD\")", N(75)},
        {"DATEDIF(DATE(2001,1,1),DATE(2003,1,1),\"Y\")", N(2)}, {"DATEDIF(DATE(2001,1,31),DATE(2001,2,28),\"M\")", N(0)},
        {"DATEDIF(DATE(2001,1,31),DATE(2001,3,1),\"MD\")", N(-2)}, {"DATEDIF(DATE(2001,1,15),DATE(2001,3,10),\"MD\")", N(23)},
        {"DATEDIF(FINISH,START,\"D\")", E(ErrorValue::Num)}, {"DATEDIF(START,FINISH,\"W\")", E(ErrorValue::Num)},
        {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30))", N(209.0 / 360)}, {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),1)", N(211.0 / 366)},
        {"YEARFRAC(DATE(2012,1,1),DATE(2012,7,30),2)", N(211.0 / 360)}, {"YEARFRAC(DATE(2012,7,30),DATE(2012,1,1),3)", N(211.0 / 365)},
        {"YEARFRAC(DATE(2011,1,31),DATE(2011,3,31),4)", N(60.0 / 360)}, {"YEARFRAC(DATE(2011,1,30),DATE(2011,3,31))", N(60.0 / 360)},
        {"YEARFRAC(DATE(2011,2,28),DATE(2012,2,29))", N(360.0 / 360)},
        {"YEARFRAC(DATE(2011,6,1),DATE(2012,3,1),1)", N(274.0 / 366)}, {"YEARFRAC(DATE(2011,1,1),DATE(2011,12,31),1)", N(364.0 / 365)},
        {"YEARFRAC(DATE(2010,6,1),DATE(2012,6,1),1)", N(731.0 / (1096.0 / 3))}, {"YEARFRAC(START,FINISH,5)", E(ErrorValue::Num)},
        {"NETWORKDAYS(DATE(2012,10,1),DATE(2013,3,1))", N(110)}, {"NETWORKDAYS(DATE(2012,10,1),DATE(2013,3,1),F1)", N(109)},
        {"NETWORKDAYS(DATE(2012,10,1),DATE(2013,3,1),F1:F6)", N(107)}, {"NETWORKDAYS(DATE(2013,3,1),DATE(2012,10,1))", N(-110)},
        {"NETWORKDAYS(DATE(2024,6,1),DATE(2024,6,2))", N(0)}, {"NETWORKDAYS(START,START)", N(1)},
        {"NETWORKDAYS(START,FINISH,1/0)", E(ErrorValue::Div0)},
        {"TODAY()-INT(TODAY())", N(0)},
        {"CEILING(2.5,1)", N(3)}, {"CEILING(-2.5,-2)", N(-4)}, {"CEILING(-2.5,2)", N(-2)}, {"CEILING(1.1,0.1)", N(1.1)},
        {"CEILING(0.234,0.01)", N(0.24)}, {"CEILING(5,0)", N(0)}, {"CEILING(2.5,-2)", E(ErrorValue::Num)},
        {"FLOOR(3.7,2)", N(2)}, {"FLOOR(-2.5,-2)", N(-2)}, {"FLOOR(-2.5,2)", N(-4)}, {"FLOOR(0.3,0.1)", N(0.3)},
        {"FLOOR(1.58,0.1)", N(1.5)}, {"FLOOR(2.5,-2)", E(ErrorValue::Num)}, {"FLOOR(5,0)", E(ErrorValue::Div0)},
        {"INT(8.9)", N(8)}, {"TRUNC(-8.96,1)", N(-8.9)}, {"MOD(3,-2)", N(-1)}, {"MOD(5.5,2)", N(1.5)}, {"ABS(-0)", N(0)},
        {"MIN(\"3\",4)", N(3)}, {"MAX(TRUE,0.5)", N(1)}, {"MIN(A3)", N(0)}, {"MAX(#N/A,1)", E(ErrorValue::NA)},
        {"OR(FALSE,\"TRUE\")", B(true)}, {"NOT(0)", B(true)},
        {"IFERROR(#N/A,1)", N(1)}, {"IFERROR(DATEDIF(FINISH,START,\"D\"),\"x\")", T("x")}, {"IFERROR(A3*1,#NULL!)", E(ErrorValue::Null)},
    };
    // The sign of the step decides the direction for negative amounts: CEILING(-2.5,2) goes up to
    // -2 and CEILING(-2.5,-2) away from zero to -4, with FLOOR the other way round.
    // CEILING(1.1,0.1) must stay 1.1, although the quotient in binary may come out slightly off
    // 11.
    ExpectCases(book, cases);
    // TODAY is the workstation's calendar day.
    const double before = DateSerial(QDate::currentDate());
    const double today = book.Evaluate(QStringLiteral("TODAY()")).number();
    // The date is taken before and after the evaluation, so a run that crosses midnight still
    // passes.
    EXPECT_TRUE(today == before || today == DateSerial(QDate::currentDate())) << today;
}

// A failed result names where it arose, so a user can find it in a formula.
TEST_F(FormulaTest, ErrorResultsNameTheFunctionOrName)
{
    // The innermost culprit is named: the third row fails in DATEDIF, and the ROUND around it is
    // not mentioned. An operator or a written error value has no name to give, so only the plain
    // value remains.
    const struct { const char *formula, *message; } cases[] = {
        {"NOSUCHFUNC(1)+1", "#NAME? (unknown function NOSUCHFUNC)"},
        {"RATE*TAXA_CDI", "#NAME? (unknown name TAXA_CDI)"},
        {"ROUND(DATEDIF(FIRST,0,\"D\"),2)", "#NUM! (in DATEDIF)"},
        {"FLOOR(1,0)", "#DIV/0! (in FLOOR)"},
        {"1/0", "#DIV/0!"},
        {"#N/A", "#N/A"},
    };
    for (const auto &c : cases) {
        // Storing succeeds for all of these, unknown names included; the error arises when the
        // cell is computed.
        book[0].SetFormula(6, 0, QString::fromUtf8(c.formula));
        try {
            // Reading as a number throws for an error value, whereas AsString below returns its
            // text.
            book[0].AsFloat(6, 0);
            ADD_FAILURE() << "read as a number: " << c.formula;
        } catch (const EFormulaError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.formula;
        }
        // The cell itself shows the plain error value.
        EXPECT_EQ(book[0].AsString(6, 0), QString::fromUtf8(c.message).section(QLatin1Char(' '), 0, 0)) << c.formula;
    }
}

TEST_F(FormulaTest, StoresFormulasInCanonicalForm)
{
    // Function names and cell references become upper case, while defined names stay as typed.
    // Blanks outside quotes and the leading equals sign are dropped; dollar signs, doubled quotes
    // and the comma before an omitted argument are kept.
    const struct { const char *in, *out; } cases[] = {
        {"= sum( a1 : b2 , 1 )", "SUM(A1:B2,1)"},
        {"=rate * (1 + 'Other Sheet'!$A$1)", "rate*(1+'Other Sheet'!$A$1)"},
        {"if(a1<>2,\"say \"\"hi\"\"\",round(1.5e3,))", "IF(A1<>2,\"say \"\"hi\"\"\",ROUND(1.5E3,))"},
        {"-x% ^ 2 & TRUE", "-x%^2&TRUE"},
    };
    for (const auto &c : cases) {
        book[0].SetFormula(5, 5, QString::fromUtf8(c.in));
        EXPECT_EQ(book[0].Formula(5, 5), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST_F(FormulaTest, RefusesMalformedFormulasWithAMessage)
{
    // Wrong argument counts are refused here, when the text is parsed, and not at calculation. So
    // is 1e999, a literal too large for a double, whereas 10^400 is well formed and only evaluates
    // to #NUM!.
    const char *refused[] = {
        "", "=", "1+", "(1", "1)", "1 2", "SUM(1", "SUM(1,,", "\"abc", "ROUND(1)", "ROUND(1,2,3)", "IF(1)",
        "NOT()", "A1:", "A1:X", "$RATE", "Sheet1!", "Sheet1!RATE", "'Other Sheet'A1", "#FOO!", "1e999", "@", "1+*2",
        "A1 B1 +", "{1,2}", "=1==1",
    };
    for (const char *f : refused) {
        try {
            // A1 holds 1 from the fixture, so a refused formula that had already touched the cell
            // would be noticed below.
            book[0].SetFormula(0, 0, QString::fromUtf8(f));
            ADD_FAILURE() << "accepted: " << f;
        } catch (const EFormulaError &e) {
            EXPECT_FALSE(e.Message().isEmpty()) << f;
        }
        // The refused formula left the cell as it was.
        EXPECT_EQ(book[0].AsFloat(0, 0), 1) << f;
    }
    try {
        book.Evaluate(QStringLiteral("1+(2*"));
        FAIL();
    } catch (const EFormulaError &e) {
        // Positions count from 1: the text has five characters, and its end is therefore position
        // 6.
        EXPECT_EQ(e.Message(), QStringLiteral("Unexpected end of formula at position 6"));
    }
}

TEST_F(FormulaTest, BoundsLengthAndNesting)
{
    // The number itself counts as a level, so this puts levels - 1 pairs of brackets around it:
    // nested(3) is ((1)).
    auto nested = [](int levels) {
        return QString(levels - 1, QLatin1Char('(')) + QLatin1Char('1') + QString(levels - 1, QLatin1Char(')'));
    };
    EXPECT_EQ(book.Evaluate(nested(MaxNestingLevels)).number(), 1);
    EXPECT_THROW(book.Evaluate(nested(MaxNestingLevels + 1)), EFormulaError);
    QString functions = QStringLiteral("1");
    // Starting at 1 gives MaxNestingLevels - 1 calls around the number, the deepest form allowed;
    // the ABS added below is one too many.
    for (int i = 1; i < MaxNestingLevels; ++i)
        functions = QStringLiteral("ABS(%1)").arg(functions);
    EXPECT_EQ(book.Evaluate(functions).number(), 1);
    EXPECT_THROW(book.Evaluate(QStringLiteral("ABS(%1)").arg(functions)), EFormulaError);
    // Signs and open brackets in such numbers must end in EFormulaError, not in an exhausted
    // stack.
    EXPECT_THROW(book.Evaluate(QString(100000, QLatin1Char('-')) + QLatin1Char('1')), EFormulaError);
    EXPECT_THROW(book.Evaluate(QString(100000, QLatin1Char('('))), EFormulaError);

    // A long flat sum is fine up to the length limit, one character more is refused.
    QString sum = QStringLiteral("=1");
    // The text grows by two characters from a length of 2 and so stays even. It ends exactly on
    // the limit only while MaxFormulaLength is even, and the refusal of one more character below
    // relies on that.
    while (sum.size() + 2 <= MaxFormulaLength)
        sum += QStringLiteral("+1");
    // The text "=1+1" has four characters: 3 / 2 + 1 = 2 in whole numbers, the count of ones.
    EXPECT_EQ(book.Evaluate(sum).number(), (sum.size() - 1) / 2 + 1);
    EXPECT_THROW(book.Evaluate(sum + QLatin1Char('1')), EFormulaError);
    // One character more than the 255 Excel allows for a text written inside a formula.
    EXPECT_THROW(book.Evaluate(QLatin1Char('"') + QString(256, QLatin1Char('x')) + QLatin1Char('"')), EFormulaError);
}

TEST_F(FormulaTest, CircularReferencesGiveAnErrorValue)
{
    auto &s = book[0];
    // Column 3 is D and column 4 is E; storing a circular formula is allowed, and the loop shows
    // only in the value.
    s.SetFormula(3, 0, QStringLiteral("D1+1"));                // itself
    s.SetFormula(3, 1, QStringLiteral("E2*2"));                // D2 <-> E2
    s.SetFormula(4, 1, QStringLiteral("D2/2"));
    s.SetFormula(3, 2, QStringLiteral("SUM(D3:D4)"));          // through a range
    book.AddName(QStringLiteral("LOOP_A"), QStringLiteral("LOOP_B+1"));
    book.AddName(QStringLiteral("LOOP_B"), QStringLiteral("LOOP_A+1"));
    book.AddName(QStringLiteral("SELF"), QStringLiteral("Sheet1!$D$5"));
    s.SetFormula(3, 4, QStringLiteral("SELF"));
    // Computes the whole workbook with all the loops in place, which has to come to an end.
    book.Recalculate();
    // Each cell on a loop gets the error, whichever one the calculation reaches first.
    for (auto [col, row] : {std::pair{3, 0}, {3, 1}, {4, 1}, {3, 2}, {3, 4}})
        EXPECT_EQ(s.CellValue(col, row).ToString(), QStringLiteral("#REF!")) << col << "," << row;
    // Names that refer to each other without any cell between them must be caught as well.
    EXPECT_EQ(book.NameValue(QStringLiteral("LOOP_A")).error(), ErrorValue::Ref);
    // Breaking the loop brings values back.
    s.SetFloat(4, 1, 5);
    // E2 is now the plain number 5, so D2 becomes 5 * 2. The new value is seen without another
    // call to Recalculate.
    EXPECT_EQ(s.AsFloat(3, 1), 10);
}

TEST_F(FormulaTest, DeepReferenceChainsAreResolvedWhicheverWayTheyPoint)
{
    auto &s = book[0];
    // The chains are this long so that the engine cannot depend on short reference paths or on one
    // order of evaluation.
    constexpr int Rows = 3000;
    // Column H counts up from the bottom, column I down from the top, column J
    // doubles (a shared sub-chain must not be walked twice).
    s.SetFloat(7, Rows - 1, 1);
    s.SetFloat(8, 0, 1);
    s.SetFloat(9, Rows - 1, 1);
    for (int r = 0; r < Rows - 1; ++r) {
        // Rows in the text count from 1, so r = 0 stores H2+1 in H1, I1+1 in I2 and J2+J2 in J1.
        s.SetFormula(7, r, QStringLiteral("H%1+1").arg(r + 2));
        s.SetFormula(8, r + 1, QStringLiteral("I%1+1").arg(r + 1));
        // arg fills both markers with the same row. Computing each operand anew would double the
        // work at every step, up to 2^2999 visits for J1.
        s.SetFormula(9, r, QStringLiteral("J%1+J%1").arg(r + 2));
    }
    // The bottom cell is 1 and 2999 steps add one each.
    EXPECT_EQ(s.AsFloat(7, 0), Rows);
    EXPECT_EQ(s.AsFloat(8, Rows - 1), Rows);
    // Ten doublings above the bottom cell give 2^10 = 1024.
    EXPECT_EQ(s.AsFloat(9, Rows - 11), 1024);
    // A double ends just below 2^1024, so the overflow must become an error value and not an
    // infinity.
    EXPECT_EQ(s.CellValue(9, 0).error(), ErrorValue::Num);  // 2^2999
    // A loop through the chain is still circular.
    s.SetFormula(7, Rows - 1, QStringLiteral("H1"));
    // The bottom cell now points back to H1, so the whole column is one loop of 3000 cells.
    EXPECT_EQ(s.CellValue(7, 0).error(), ErrorValue::Ref);
}

// Random formulas from a hostile alphabet are refused or evaluate; none may
// crash or hang.
TEST_F(FormulaTest, SurvivesRandomFormulas)
{
    // Whole tokens are mixed with lone signs and open calls, so that some texts get past the
    // parser and reach evaluation. XFD1048576 is the last cell of an Excel sheet; a range from A1
    // to it spans about 17 billion cells and must not be walked one by one.
    static const QString pieces[] = {
        "(", ")", "+", "-", "*", "/", "^", "&", "%", ",", ":", "!", "=", "<", ">", "\"", "'", "$", "#", " ",
        "1", "0", "9.5", "1E308", "A1", "B1", "Z99", "XFD1048576", "RATE", "FIRST", "COLUMN_A", "SUM(", "IF(",
        "ROUND(", "DAYS360(", "LOG(", "AND(", "Sheet1!", "'Other Sheet'!", "#DIV/0!", "TRUE", "\xC3\xA7",
    };
    // The fixed seed produces the same formulas in each run, so a failure can be repeated.
    QRandomGenerator rng(20261215);
    for (int i = 0; i < 3000; ++i) {
        QString f;
        // The upper bound is exclusive: a text has 1 to 39 pieces.
        const int n = int(rng.bounded(1, 40));
        for (int j = 0; j < n; ++j)
            f += pieces[rng.bounded(int(std::size(pieces)))];
        // A refusal by EFormulaError is a valid outcome here; any other exception leaves the loop
        // and fails the test.
        try {
            book[0].SetFormula(9, 0, f);
            // Storing only parses. Reading the value forces the calculation, where ranges and
            // large powers come into play.
            book[0].CellValue(9, 0);
            book.Evaluate(book[0].Formula(9, 0));  // the canonical text parses again
        } catch (const EFormulaError &) {
        }
    }
    // Getting this far is the result; no single value is checked.
    SUCCEED();
}

} // namespace
