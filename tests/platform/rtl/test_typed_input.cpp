// Numbers as a clerk types them: the grouping the screens show is taken,
// any other use of the thousands separator is refused, never read as
// another number; the places a display mask shows.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TypedInput.h"

#include <gtest/gtest.h>

using namespace rtl;

// Runs typed texts through the number parsers and display masks through the decimals reader, row
// by row from tables. A row stands alone: its text, the places involved and the result, or a
// refusal that must come as EConvertError. For refused rows valor is not looked at.
TEST(TypedInput, NumbersAreReadAsShownOrRefused)
{
    // A casas of -1 keeps the decimals as typed; 2 rounds halves away from zero by the written
    // decimals, so 2,675 gives 2.68 although the nearest double lies just below 2.675.
    const struct {
        const char *texto;
        int casas;
        double valor;
        bool aceito;
    } casos[] = {
        {"1.234,56", -1, 1234.56, true},       {"1.234.567,8", -1, 1234567.8, true},
        {"1234567,8", -1, 1234567.8, true},    {"-1.000", -1, -1000, true},
        {" 12 ", -1, 12, true},                {",5", -1, 0.5, true},
        {"7500,125", 2, 7500.13, true},        {"-7500,125", 2, -7500.13, true},
        {"1,005", 2, 1.01, true},              {"9,999", 2, 10, true},
        {"2,675", 2, 2.68, true},              {"1E15", 2, 1e15, true},
        {"1.5", -1, 0, false},                 {"1.2345", -1, 0, false},
        {"1234.567", -1, 0, false},            {".5", -1, 0, false},
        {"1.234.56", -1, 0, false},            {"1,2,3", -1, 0, false},
        {"1,234.5", -1, 0, false},             {"ABC", -1, 0, false},
        {"12a", -1, 0, false},                 {"-", -1, 0, false},
        {"1e", -1, 0, false},                  {"1e400", -1, 0, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        if (c.aceito)
            EXPECT_DOUBLE_EQ(ParseTypedFloat(QString::fromLatin1(c.texto), c.casas), c.valor);
        else
            EXPECT_THROW(ParseTypedFloat(QString::fromLatin1(c.texto), c.casas), EConvertError);
    }
    EXPECT_EQ(ParseTypedInteger(QStringLiteral("1.234")), 1234);
    EXPECT_THROW(ParseTypedInteger(QStringLiteral("1,5")), EConvertError);
    // Twenty digits are past the range of a 64-bit integer and must not wrap.
    EXPECT_THROW(ParseTypedInteger(QStringLiteral("99999999999999999999")), EConvertError);
}

TEST(TypedInput, PlacesOfADisplayMask)
{
    // Here -1 means the mask fixes no places, as for an empty one or one with an exponent. A dot
    // inside quotes does not count, so 'x.'0 gives 0.
    const struct {
        const char *mascara;
        int casas;
    } casos[] = {
        {"", -1},     {",0.00", 2},           {"##,###,##0.00", 2}, {"##,###,##0.0000", 4}, {"0.##", 2},
        {",0", 0},    {"####", 0},            {"0.00E+00", -1},     {"\"(R$) \",0.00", 2},   {",0.00;-,0.00", 2},
        {"'x.'0", 0},
    };
    for (const auto &c : casos)
        EXPECT_EQ(MaskDecimals(QString::fromUtf8(c.mascara)), c.casas) << c.mascara;
}
