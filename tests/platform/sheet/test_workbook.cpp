// Sheets, defined names and the evaluation of a named result cell.
#include "platform/sheet/Workbook.h"

#include <gtest/gtest.h>

using namespace sheet;

namespace {

// The steps share one book, so each expectation rests on the edits before it: the second sheet
// added here is what makes "sheet2" a refused name further down.
TEST(Workbook, StartsWithOneSheetThatCanBeRenamedAndCleared)
{
    Workbook book;
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book[0].Name(), QStringLiteral("Sheet1"));
    // Sheet indexes start at 0, so with a single sheet index 1 is already out of range.
    EXPECT_THROW(book.Sheet(1), rtl::EListError);
    EXPECT_EQ(book.AddSheet().Name(), QStringLiteral("Sheet2"));

    // Besides the empty name and the reserved characters, the list holds a name of 32 characters
    // (26 letters and 6 digits) and one that differs from the existing Sheet2 only in case.
    for (const char *bad : {"", "a:b", "a/b", "a\\b", "a?", "a*", "[a]", "'quoted'", "abcdefghijklmnopqrstuvwxyz123456", "sheet2"})
        EXPECT_THROW(book[0].SetName(QString::fromUtf8(bad)), EFormulaError) << bad;
    book[0].SetName(QStringLiteral("Cálculo de Juros"));
    // The lookup ignores case for accented letters too, so "á" has to match "Á".
    EXPECT_EQ(book.IndexOfSheet(QStringLiteral("CÁLCULO DE JUROS")), 0);

    book[0].SetText(0, 0, QStringLiteral("label"));
    book[0].SetFontColor(0, 0, Qt::blue);
    // Cells are addressed column first, then row, both from 0: (1, 0) is B1, the cell that the
    // name below refers to.
    book[0].SetFloat(1, 0, 5);
    // A sheet name with spaces is accepted without quotes here, but the definition reads back with
    // the quotes added.
    book.AddName(QStringLiteral("FIVE"), QStringLiteral("Cálculo de Juros!$B$1"));
    EXPECT_EQ(book.NameDefinition(QStringLiteral("FIVE")), QStringLiteral("'Cálculo de Juros'!$B$1"));
    EXPECT_EQ(book.NameAsFloat(QStringLiteral("FIVE")), 5);
    book[0].Clear();
    EXPECT_EQ(book[0].CellCount(), 0);
    EXPECT_FALSE(book[0].FontColor(0, 0).isValid());
    EXPECT_TRUE(book.HasName(QStringLiteral("five")));  // names outlive the cells
    // The name still points at B1, which is now empty, and an empty cell reads as 0 rather than as
    // an error.
    EXPECT_EQ(book.NameAsFloat(QStringLiteral("FIVE")), 0);
    EXPECT_THROW(book[0].SetFloat(-1, 0, 1), rtl::EListError);
    // Rows run from 0 to MaxRows - 1, so MaxRows itself is the first one refused.
    EXPECT_THROW(book[0].SetFloat(0, MaxRows, 1), rtl::EListError);
    EXPECT_THROW(book[0].SetFloat(0, 0, std::nan("")), rtl::EConvertError);
}

TEST(Workbook, ReAddingANameReplacesItsDefinition)
{
    Workbook book;
    book[0].SetFloat(1, 0, 10);
    book[0].SetFloat(1, 1, 20);
    book.AddName(QStringLiteral("VALOR"), QStringLiteral("Sheet1!$B$1"));
    EXPECT_EQ(book.NameAsFloat(QStringLiteral("VALOR")), 10);
    // Names match without regard to case and a leading "=" is optional. The entry keeps its first
    // spelling, "VALOR", while its value moves from B1 (10) to B2 (20).
    book.AddName(QStringLiteral("valor"), QStringLiteral("=Sheet1!$B$2"));
    EXPECT_EQ(book.Names(), QStringList{QStringLiteral("VALOR")});
    EXPECT_EQ(book.NameAsFloat(QStringLiteral("VALOR")), 20);
    // The same definition again changes nothing.
    book.AddName(QStringLiteral("VALOR"), QStringLiteral("Sheet1!$B$2"));
    EXPECT_EQ(book.Names().size(), 1);
    EXPECT_EQ(book.NameDefinition(QStringLiteral("VALOR")), QStringLiteral("Sheet1!$B$2"));
    book.DeleteName(QStringLiteral("Valor"));
    EXPECT_FALSE(book.HasName(QStringLiteral("VALOR")));
    // An unknown name can be read in two ways: NameValue returns the error as a value, while
    // NameAsFloat throws.
    EXPECT_EQ(book.NameValue(QStringLiteral("VALOR")).error(), ErrorValue::Name);
    EXPECT_THROW(book.NameAsFloat(QStringLiteral("VALOR")), EFormulaError);
}

TEST(Workbook, RefusesInvalidNamesAndDefinitions)
{
    Workbook book;
    // Several of these are refused because they read as something else: A1 and xfd1048576 as
    // cells, R, c, R1C1 and RC2 as row and column notation, TRUE as a constant.
    for (const char *bad : {"", "1ABC", "A1", "xfd1048576", "R", "c", "R1C1", "RC2", "TRUE", "has space", "a-b", "ç!"})
        EXPECT_THROW(book.AddName(QString::fromUtf8(bad), QStringLiteral("1")), EFormulaError) << bad;
    EXPECT_THROW(book.AddName(QString(128, QLatin1Char('N')), QStringLiteral("1")), EFormulaError);
    // XFE1 is one column past XFD, the last one, and AAAA1 has four column letters, so neither can
    // be a cell and both are free to be names.
    for (const char *good : {"RESULTADO_FORMULA", "_x", "\\y", "TAC.DIA", "TAXA_AÇÃO", "XFE1", "AAAA1", "R1C1X"})
        EXPECT_NO_THROW(book.AddName(QString::fromUtf8(good), QStringLiteral("1"))) << good;
    // Here the definition is at fault: an operator without its right operand, then a literal of
    // 131 digits. Neither attempt may leave the name behind.
    EXPECT_THROW(book.AddName(QStringLiteral("X"), QStringLiteral("1+")), EFormulaError);
    EXPECT_THROW(book.AddName(QStringLiteral("X"), QStringLiteral("1") + QString(130, QLatin1Char('0'))), EFormulaError);
    EXPECT_FALSE(book.HasName(QStringLiteral("X")));
}

TEST(Workbook, NamesOfCellsTakeNumbersAndFormulasIntoTheirCells)
{
    Workbook book;
    auto &s = book[0];
    // B1 takes the formula and B2 and B3 its two dates, while TAXA is a plain constant with no
    // cell behind it.
    book.AddName(QStringLiteral("RESULTADO_FORMULA"), s.Name() + QStringLiteral("!$B$1"));
    book.AddName(QStringLiteral("DATA_LIQUIDACAO"), s.Name() + QStringLiteral("!$B$2"));
    book.AddName(QStringLiteral("DATA_LIBERACAO"), s.Name() + QStringLiteral("!$B$3"));
    book.AddName(QStringLiteral("TAXA"), QStringLiteral("0.01"));
    // The name stands for a single cell, so the number goes into B2 and the definition stays as it
    // is.
    book.SetNameFloat(QStringLiteral("DATA_LIQUIDACAO"), DateSerial(QDate(2024, 3, 1)));
    book.SetNameFloat(QStringLiteral("DATA_LIBERACAO"), DateSerial(QDate(2024, 1, 31)));
    EXPECT_EQ(s.AsFloat(1, 1), 45352);  // 2024-03-01 counted from 1899-12-30
    EXPECT_EQ(DateSerial(QDate(1899, 12, 30)), 0);
    // Day 1 is 1899-12-31, so 1900-01-31 is 32, 1900-02-28 is 60 and 1900-03-01 is 61; 1900 has no
    // 29 February.
    EXPECT_EQ(DateSerial(QDate(1900, 3, 1)), 61);

    book.SetNameFormula(QStringLiteral("RESULTADO_FORMULA"),
                        QStringLiteral("=(DATA_LIQUIDACAO - DATA_LIBERACAO) * TAXA + DAYS360(DATA_LIBERACAO, DATA_LIQUIDACAO)"));
    // The formula reads back without its leading "=" and without the spaces.
    EXPECT_EQ(s.Formula(1, 0), QStringLiteral("(DATA_LIQUIDACAO-DATA_LIBERACAO)*TAXA+DAYS360(DATA_LIBERACAO,DATA_LIQUIDACAO)"));
    book.Recalculate();
    // From 31 January to 1 March 2024 there are 30 real days. DAYS360 counts the 31st as the 30th,
    // giving 2 * 30 + (1 - 30) = 31, so the result is 31.3.
    EXPECT_DOUBLE_EQ(book.NameAsFloat(QStringLiteral("RESULTADO_FORMULA")), 30 * 0.01 + 31);

    // A name that is not one cell takes the number as its definition.
    book.SetNameFloat(QStringLiteral("TAXA"), -0.5);
    EXPECT_EQ(book.NameDefinition(QStringLiteral("TAXA")), QStringLiteral("-0.5"));
    // The formula cell picks up the new constant on the next read, with no second Recalculate: -15
    // + 31 = 16.
    EXPECT_DOUBLE_EQ(book.NameAsFloat(QStringLiteral("RESULTADO_FORMULA")), 30 * -0.5 + 31);

    // A refused formula raises and leaves the cell as it was.
    try {
        book.SetNameFormula(QStringLiteral("RESULTADO_FORMULA"), QStringLiteral("ROUND(1"));
        FAIL();
    } catch (const EFormulaError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unexpected end of formula"))) << e.what();
    }
    EXPECT_TRUE(s.IsFormula(1, 0));

    // An error value reads as an exception carrying its text; the value stays readable.
    book.SetNameFormula(QStringLiteral("RESULTADO_FORMULA"), QStringLiteral("1/(DATA_LIQUIDACAO-DATA_LIQUIDACAO)"));
    EXPECT_EQ(book.NameValue(QStringLiteral("RESULTADO_FORMULA")).error(), ErrorValue::Div0);
    try {
        book.NameAsFloat(QStringLiteral("RESULTADO_FORMULA"));
        FAIL();
    } catch (const EFormulaError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("#DIV/0!"));
    }
    s.SetText(2, 0, QStringLiteral("abc"));
    EXPECT_THROW(s.AsFloat(2, 0), EFormulaError);

    EXPECT_THROW(book.SetNameFloat(QStringLiteral("NOPE"), 1), EFormulaError);
    // A name may be defined on a sheet that does not exist. Reading it gives a reference error,
    // and writing a number throws instead of replacing the definition as it did for TAXA.
    book.AddName(QStringLiteral("GONE"), QStringLiteral("Missing!$A$1"));
    EXPECT_THROW(book.SetNameFloat(QStringLiteral("GONE"), 1), EFormulaError);
    EXPECT_EQ(book.NameValue(QStringLiteral("GONE")).error(), ErrorValue::Ref);
}

TEST(Workbook, ReadsFollowChangesWithoutAnExplicitRecalculation)
{
    Workbook book;
    auto &s = book[0];
    s.SetFloat(0, 0, 2);
    s.SetFormula(1, 0, QStringLiteral("A1*10"));
    EXPECT_EQ(s.AsFloat(1, 0), 20);
    s.SetFloat(0, 0, 3);
    EXPECT_EQ(s.AsFloat(1, 0), 30);
    s.SetName(QStringLiteral("Renamed"));
    // Formulas must use the sheet's current name. The old name no longer resolves, and that one
    // bad operand turns the whole sum into #REF!, which AsString returns as text instead of
    // throwing.
    s.SetFormula(2, 0, QStringLiteral("Renamed!B1+Sheet1!B1"));
    EXPECT_EQ(s.AsString(2, 0), QStringLiteral("#REF!"));
    s.ClearCell(0, 0);
    // The cleared A1 counts as 0 inside the formula, yet reads as an empty string by itself.
    EXPECT_EQ(s.AsFloat(1, 0), 0);
    EXPECT_EQ(s.AsString(0, 0), QString());
}

} // namespace
