/*
 * Pins down how the rtl library turns numbers into text and back: mask formatting, plain
 * conversions, Format directives, edit masks, rounding and the Currency type. Most tests walk a
 * table of inputs and expected strings, written with a comma for decimals and a dot for thousands,
 * as the shared format settings give them; one test swaps these separators. Two tie rules live
 * side by side: formatting and cents round halves away from zero, while storing into Currency and
 * RoundTo round them to even. Failed conversions are checked by message, through a helper that
 * catches the exception.
 */
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberFormat.h"
#include "QtPrinters.h"
#include <gtest/gtest.h>
#include <functional>

using namespace rtl;

namespace {

// Runs f and returns the message of the EConvertError it raises ("" when none).
QString ConvertErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EConvertError &e) {
        // An exception of an unrelated type is not caught here and fails the calling test by
        // itself.
        return e.Message();
    }
    // A call that raises nothing gives an empty text, which cannot equal the messages expected
    // below, so a missing error also shows up.
    return QString();
}

struct MaskCase {
    const char *mask;
    double value;
    const char *expected;
};

} // namespace

TEST(FormatFloat, MasksOfTheModule)
{
    // 1.005 is held in binary slightly below the tie, yet "1,01" is expected: rounding goes by the
    // decimal digits, not by the exact binary value. A result that rounds to zero loses its minus
    // sign and, in a three-section mask, takes the zero section, as 0.001 does. A filled negative
    // section brings its own sign, so -5 gives "(5,00)"; an empty one falls back to the first
    // section with a minus in front.
    const MaskCase cases[] = {
        {"0.00", 1.005, "1,01"},
        {"0.00", 2.675, "2,68"},
        {"0.00", 0.125, "0,13"},
        {"0.00", -0.125, "-0,13"},
        {"0.00", 0.135, "0,14"},
        {"0.00", -0.001, "0,00"},
        {"0.00", 0, "0,00"},
        {"0.##", 3, "3"},
        {"0.##", 3.1, "3,1"},
        {"0.##", 3.14159, "3,14"},
        {"0.##", 0, "0"},
        {"0.##", 0.999, "1"},
        {"####", 0.4, ""},
        {"####", 0.5, "1"},
        {"####", 12345, "12345"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 999.999, "1.000,00"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 0.5, "0,50"},
        {"##,###,##0.00", 12.3, "12,30"},
        {"##,###,##0.00", 123456789.5, "123.456.789,50"},
        {"###,###,##0.00", 1234567890.12, "1.234.567.890,12"},
        {"##,###,##0.0000", 1.23456, "1,2346"},
        {"0000000000", 1234.565 * 100, "0000123457"},
        {"0000000000", 12.34 * 100, "0000001234"},
        {"0000000000000", 0, "0000000000000"},
        {"000000000000000", 98765.43 * 100, "000000009876543"},
        {",0.00", 1234.5, "1.234,50"},
        {",0.0000", 1234.5, "1.234,5000"},
        {",0.00;-,0.00", -1234.5, "-1.234,50"},
        {",0.00;-,0.00", 1234.5, "1.234,50"},
        {",0", 1234567, "1.234.567"},
        {",0", 0.4, "0"},
        {"(US$) ,0.00", 1234.5, "(US$) 1.234,50"},
        {"(R$) ,0.00", -2, "-(R$) 2,00"},
        {"'Total: '0.00", 7, "Total: 7,00"},
        {"0.00;(0.00);zero", -5, "(5,00)"},
        {"0.00;(0.00);zero", 0, "zero"},
        {"0.00;(0.00);zero", 0.001, "zero"},
        {"0.00;;zero", -5, "-5,00"},
        {"0.00E+00", 12345, "1,23E+04"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected)) << c.mask << " " << c.value;
}

TEST(FormatFloat, FollowsTheSettingsSeparators)
{
    // The other tests expect the comma, so the changed separators must not outlast this body.
    FormatSettingsOverride o;
    o->DecimalSeparator = QLatin1Char('.');
    o->ThousandSeparator = QLatin1Char(',');
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234.50");
    // Plain conversions follow the same settings in both directions, not just the masks.
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    EXPECT_EQ(StrToFloat("1.5"), 1.5);
}

TEST(FormatFloat, CurrencyKeepsItsExactDigits)
{
    // Raw counts ten-thousandths, so 12345650 is 1234.5650, a true tie at two decimals that goes
    // up to 57. Multiplied by 100 it is 123456.5, again a tie, giving 123457 padded to the ten
    // zeros of the mask.
    EXPECT_EQ(FormatCurr("#,##0.00", Currency::FromRaw(12345650)), "1.234,57");
    EXPECT_EQ(FormatCurr("0000000000", Currency::FromRaw(12345650) * 100), "0000123457");
}

TEST(FloatToStr, FifteenDigitsAndExponentForm)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is 0.30000000000000004 and prints as
    // "0,3". The exponent form starts at 1E15 on the large side and below 0.0001 on the small
    // side, so both neighbours of each limit are listed.
    const struct {
        double value;
        const char *expected;
    } cases[] = {
        {33.0, "33"},
        {0.0100000000002, "0,0100000000002"},
        {0.1 + 0.2, "0,3"},
        {-1.5, "-1,5"},
        {0, "0"},
        {1e14, "100000000000000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456.0, "1,23456789012346E15"},
        {1.23456789012345678, "1,23456789012346"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {-2.5e-7, "-2,5E-7"},
    };
    for (const auto &c : cases) EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.expected)) << c.value;
    EXPECT_EQ(CurrToStr(Currency::FromRaw(105000)), "10,5");
}

TEST(Conversions, ValidTexts)
{
    EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(" -1234,56 "), -1234.56);
    EXPECT_DOUBLE_EQ(StrToFloat("1,5E3"), 1500);
    EXPECT_DOUBLE_EQ(StrToFloat("7"), 7);
    // Integers accept a blank in front but not behind: "12 " is among the errors of the next test,
    // while StrToFloat takes blanks on both sides.
    EXPECT_EQ(StrToInt(" 12"), 12);
    EXPECT_EQ(StrToInt("-7"), -7);
    EXPECT_EQ(StrToInt("+7"), 7);
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    // The extreme values must still be accepted; one step beyond them is refused in the next test.
    EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<int>::min());
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<qint64>::max());
    // The Def forms return the fallback where the plain ones raise.
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    EXPECT_EQ(StrToFloatDef("x", 2.5), 2.5);
    EXPECT_EQ(IntToStr(-42), "-42");
    // The second argument is a minimum number of digits, filled with zeros on the left.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
}

TEST(Conversions, ErrorTexts)
{
    // Each call is stored as a function so that it runs inside ConvertErrorOf and not while the
    // table is built. The messages quote the text as given, blanks included, and an integer out of
    // range gets the same wording as a malformed one. "1.5" is refused because the dot is not the
    // decimal separator here.
    const struct {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {[] { StrToFloat("1.5"); }, "'1.5' is not a valid floating point value"},
        {[] { StrToFloat(""); }, "'' is not a valid floating point value"},
        {[] { StrToFloat("1,5,0"); }, "'1,5,0' is not a valid floating point value"},
        {[] { StrToFloat("abc"); }, "'abc' is not a valid floating point value"},
        {[] { StrToInt("12a"); }, "'12a' is not a valid integer value"},
        {[] { StrToInt("12 "); }, "'12 ' is not a valid integer value"},
        {[] { StrToInt(""); }, "'' is not a valid integer value"},
        {[] { StrToInt("-"); }, "'-' is not a valid integer value"},
        {[] { StrToInt("2147483648"); }, "'2147483648' is not a valid integer value"},
        {[] { StrToInt("1,5"); }, "'1,5' is not a valid integer value"},
        {[] { StrToInt64("9223372036854775808"); }, "'9223372036854775808' is not a valid integer value"},
        {[] { Currency::FromString("1.5"); }, "'1.5' is not a valid floating point value"},
        {[] { Format("%d", QVariantList{QStringLiteral("x")}); }, "Format '%d' invalid or incompatible with argument"},
        {[] { Format("%s %s", QVariantList{1}); }, "Format '%s %s' invalid or incompatible with argument"},
    };
    for (const auto &c : cases) EXPECT_EQ(ConvertErrorOf(c.call), QString::fromUtf8(c.message));
}

TEST(Format, Directives)
{
    EXPECT_EQ(Format("%s tem %d itens", "Lista", 3), "Lista tem 3 itens");
    EXPECT_EQ(Format("%.2f", 1.005), "1,01");
    EXPECT_EQ(Format("%f", -0.001), "0,00");
    // Without a precision, %f shows two decimals.
    EXPECT_EQ(Format("%f", 2), "2,00");
    EXPECT_EQ(Format("%n", 1234567.891), "1.234.567,89");
    // -1234.5 is a tie at no decimals and goes away from zero, to 1.235.
    EXPECT_EQ(Format("%.0n", -1234.5), "-1.235");
    EXPECT_EQ(Format("%m", 1234.5), "R$ 1.234,50");
    EXPECT_EQ(Format("%x", 255), "FF");
    EXPECT_EQ(Format("100%%"), "100%");
    EXPECT_EQ(Format("[%5d]", 42), "[   42]");
    EXPECT_EQ(Format("[%-5s]", "ab"), "[ab   ]");
    EXPECT_EQ(Format("%.3d", 7), "007");
    // The precision of %d counts digits only, so the minus comes on top of the three.
    EXPECT_EQ(Format("%.3d", -7), "-007");
    // An index before the colon picks the argument, so a single one can serve two directives.
    EXPECT_EQ(Format("%0:s-%0:s", "a"), "a-a");
    EXPECT_EQ(Format("%s", 1.5), "1,5");
    EXPECT_EQ(Format("%s", Currency::FromCents(1050)), "10,5");
    // %s accepts other types than text: a date comes out as day/month/year, an empty variant as
    // nothing and a boolean as a word.
    EXPECT_EQ(Format("%s|%s|%s", QDate(2024, 3, 5), QVariant(), true), "05/03/2024||True");
    EXPECT_EQ(Format("%e", 1234.5), "1,23450000000000E+003");
    EXPECT_EQ(Format("%g", 0.1 + 0.2), "0,3");
    EXPECT_EQ(Format("O arquivo %s não foi localizado", QStringLiteral("x.ret")), QStringLiteral("O arquivo x.ret não foi localizado"));
    // CreateFmt builds the exception without throwing it, so the message can be read directly.
    const EConvertError e = CreateFmt<EConvertError>("Linha %d: %s", 7, "inválida");
    EXPECT_EQ(e.Message(), QStringLiteral("Linha 7: inválida"));
}

TEST(FormatMaskText, DocumentAndPostalMasks)
{
    // After the mask come two fields split by semicolons: whether the value already carries the
    // literals (1) or not (0), and the character shown for missing positions. A leading "!" fills
    // from the right, so "5678909" leaves its gaps in front; without it they fall at the end.
    // Surplus characters are kept, on the left with "!" and on the right without.
    const struct {
        const char *mask;
        const char *value;
        const char *expected;
    } cases[] = {
        {"!00\\.000\\.000\\/0000\\-00;0; ", "12345678000195", "12.345.678/0001-95"},
        {"!000\\.000\\.000\\-00;0; ", "12345678909", "123.456.789-09"},
        {"!000\\.000\\.000\\-00;0; ", "5678909", "   . 56.789-09"},
        {"00000-000;0; ", "01310100", "01310-100"},
        {"00000-000;0; ", "0131", "0131 -   "},
        {"!###\\.###\\.###\\.###\\-##;0; ", "12345678901234", "123.456.789.012-34"},
        {"!###\\.###\\.###\\.###\\-##;0; ", "12345678909", "   .123.456.789-09"},
        {"!##\\.###\\.###\\/####\\-##;0; ", "12345678000195", "12.345.678/0001-95"},
        {"#####\\-##;0; ", "1234567", "12345-67"},
        {"00000-000;0;_", "0131", "0131_-___"},
        {"00000-000;1; ", "01310-100", "01310-100"},
        {"!99/99/0000;0;", "31122024", "31/12/2024"},
        {">LL-0000;0; ", "abc123", "AB-C123"},
        {"!00\\.000\\.000\\/0000\\-00;0; ", "112345678000195", "112.345.678/0001-95"},
        {"00000-000;0; ", "0131010099", "01310-10099"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)), QString::fromUtf8(c.expected)) << c.mask;
}

TEST(Rounding, TiesAndBinaryNoise)
{
    // 0.125 and 2.5 are exact in binary, so these are real ties: 12.5 hundredths go to the even
    // 12, and 3.5 goes to 4.
    EXPECT_EQ(RoundHalfEven(0.125L, 2), 0.12L);
    EXPECT_EQ(double(RoundHalfEven(0.135, 2)), 0.14);
    EXPECT_EQ(RoundHalfEven(2.5L, 0), 2.0L);
    EXPECT_EQ(RoundHalfEven(3.5L, 0), 4.0L);
    EXPECT_EQ(RoundHalfEven(-0.125L, 2), -0.12L);

    // RoundTo takes a power of ten, the opposite sign of a count of decimals: -2 means hundredths
    // and 2 means hundreds, so 1250 is 12.5 hundreds and becomes 1200.
    EXPECT_DOUBLE_EQ(RoundTo(0.125, -2), 0.12);
    EXPECT_DOUBLE_EQ(RoundTo(0.375, -2), 0.38);
    EXPECT_DOUBLE_EQ(RoundTo(2.675, -2), 2.68);  // 267.5 on doubles, to even
    EXPECT_DOUBLE_EQ(RoundTo(1234.5, 0), 1234);
    EXPECT_DOUBLE_EQ(RoundTo(1250, 2), 1200);
    EXPECT_DOUBLE_EQ(RoundTo(-0.125, -2), -0.12);

    // Here the second number counts decimals. Values such as 1.005, stored just under the tie,
    // must still go up, but 0.4999999 must stay at 0, so the allowance for binary noise has to be
    // tiny.
    const struct {
        double value;
        int decimals;
        double expected;
    } away[] = {
        {1.005, 2, 1.01}, {2.675, 2, 2.68}, {-2.675, 2, -2.68}, {1234.565, 2, 1234.57},
        {0.125, 2, 0.13}, {0.135, 2, 0.14}, {-0.125, 2, -0.13}, {2.5, 0, 3}, {0.4999999, 0, 0},
    };
    for (const auto &c : away) EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(c.value, c.decimals), c.expected) << c.value;

    EXPECT_EQ(ToCents(1234.565), 123457);
    EXPECT_EQ(ToCents(-0.005), -1);
    // In doubles 19.99 * 100 falls just short of 1999, so cutting off the fraction would lose a
    // cent.
    EXPECT_EQ(ToCents(19.99), 1999);
    EXPECT_EQ(ToCents(0.1 + 0.2), 30);
}

TEST(Currency, FromDoubleRoundsHalvesToEven)
{
    EXPECT_EQ(Currency(10.12346).Raw(), 101235);
    // Two roundings in a row: 10.12346 is stored as 10.1235, and only then shown with two
    // decimals.
    EXPECT_EQ(FormatCurr("0.00", Currency(10.12346)), "10,12");
    EXPECT_EQ(Currency(1.03125).Raw(), 10312);   // exact tie, down to even
    EXPECT_EQ(Currency(1.09375).Raw(), 10938);   // exact tie, up to even
    EXPECT_EQ(Currency(-1.03125).Raw(), -10312);
    EXPECT_EQ(Currency(0.1 + 0.2).Raw(), 3000);
    EXPECT_EQ(Currency(12).Raw(), 120000);
}

TEST(Currency, CentsAndText)
{
    // Cents sends ties away from zero: raw 123450 is 1234.5 cents and gives 1235, where rounding
    // to even would give 1234.
    EXPECT_EQ(Currency::FromRaw(123450).Cents(), 1235);
    EXPECT_EQ(Currency::FromRaw(-123450).Cents(), -1235);
    EXPECT_EQ(Currency::FromRaw(123449).Cents(), 1234);
    EXPECT_EQ(Currency(1234.56).CentsText(10), "0000123456");
    // The width counts digits; the minus is put in front of them.
    EXPECT_EQ(Currency(-1.5).CentsText(5), "-00150");
    EXPECT_EQ(Currency::FromCents(199).ToDouble(), 1.99);
    EXPECT_EQ(Currency::FromString("1234,5678").Raw(), 12345678);
    // Texts with more than four decimals are rounded to even as well: 12345.5 goes to 12346, and
    // 12344.5 below goes to 12344.
    EXPECT_EQ(Currency::FromString("-1,23455").Raw(), -12346);
    EXPECT_EQ(Currency::FromString("1,23445").Raw(), 12344);
    EXPECT_EQ(Currency::FromString(" 3 ").Raw(), 30000);
    EXPECT_EQ(Currency(3).ToString(), "3");
    EXPECT_EQ(Currency::FromRaw(12345).RoundedTo(2).Raw(), 12300);
    EXPECT_EQ(Currency::FromRaw(12350).RoundedTo(2).Raw(), 12400);
    // RoundedTo keeps ties even, unlike Cents: raw 12250 is 122.5 hundredths and goes to 122,
    // while 12350 above goes to 124.
    EXPECT_EQ(Currency::FromRaw(12250).RoundedTo(2).Raw(), 12200);
}

TEST(Currency, Arithmetic)
{
    const Currency a(1.5), b(2.25);
    EXPECT_EQ((a + b).Raw(), 37500);
    EXPECT_EQ((a - b).Raw(), -7500);
    EXPECT_EQ((a * 3).Raw(), 45000);
    // Both factors carry the scale of 10000, so the product must be divided by it once: 15000 *
    // 22500 / 10000 = 33750.
    EXPECT_EQ((a * b).Raw(), 33750);
    EXPECT_EQ((Currency::FromRaw(5) * Currency::FromRaw(5000)).Raw(), 2);  // 0.00025 -> 0.0002
    EXPECT_EQ((Currency(10) / Currency(3)).Raw(), 33333);
    EXPECT_EQ((Currency(2) / Currency(3)).Raw(), 6667);
    EXPECT_EQ((Currency(10) / 4).Raw(), 25000);
    EXPECT_EQ((a * 0.1).Raw(), 1500);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(Currency(1.5) == a);
    // ConvertErrorOf catches EConvertError, so division by zero has to raise that type or one
    // derived from it.
    EXPECT_EQ(ConvertErrorOf([] { (void)(Currency(1) / Currency()); }), "Division by zero");
}
