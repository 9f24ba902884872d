/*
 * Checks the text, check-digit and rounding routines of Rotinas, which need no database or
 * fixture. Most tests run a table of inputs with their expected results, so a new case is usually
 * one more row. The check-digit tests go from whole barcodes and typeable lines down to the digit
 * routines behind such numbers, including short, long and non-numeric text.
 */
#include "frame/common/Rotinas.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace Rotinas;

TEST(RotinasTexto, BlanksAndPadding)
{
    EXPECT_EQ(TiraEspacosEsquerda("   abc  "), "abc  ");
    EXPECT_EQ(TiraEspacosDireita("   abc  "), "   abc");
    EXPECT_EQ(TiraEspacos("   abc  "), "abc");
    // Only the space is a blank.
    EXPECT_EQ(TiraEspacos("\tabc\n"), "\tabc\n");
    EXPECT_EQ(ReplicaCaractere('x', 3), "xxx");
    // A negative count gives empty text, not an error.
    EXPECT_EQ(ReplicaCaractere('x', -2), "");

    // The width is a minimum: blanks are stripped first, then zeros are added, and text already
    // longer, such as nine digits for width 7, is never cut.
    struct { const char *in; int width; const char *out; } cases[] = {
        {"12", 7, "0000012"},
        {"123456789", 7, "123456789"},
        {"1234567", 7, "1234567"},
        {" 12", 7, "0000012"},   // blanks do not count towards the width
        {"  12  ", 7, "0000012"},
        {"", 3, "000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PreencheZerosEsquerda(c.in, c.width), c.out) << c.in;
}

// Barcodes and typeable lines as banks publish them in their layout manuals.
TEST(RotinasDigitos, PublishedBoletosValidate)
{
    // This 44-digit barcode and the last line below describe the same boleto: the line splits the
    // barcode's free part into three fields and gives each a check digit.
    EXPECT_TRUE(ValidaDVCodigoBarras("23797404300001240200448056168623793601105800"));
    EXPECT_TRUE(ValidaLinhaDigitavel("00190000090123456700400000001180176660000012345"));
    EXPECT_TRUE(ValidaLinhaDigitavel("34191790010104351004791020150008282300000016000"));
    EXPECT_TRUE(ValidaLinhaDigitavel("23790448095616862379336011058009740430000124020"));
}

TEST(RotinasDigitos, EveryWrongGeneralDigitIsRefused)
{
    QString code = "23797404300001240200448056168623793601105800";
    for (char d = '0'; d <= '9'; ++d) {
        // Index 4 is position 5 of the barcode, which holds the general check digit; every other
        // digit stays as it was.
        code[4] = QChar(d);
        EXPECT_EQ(ValidaDVCodigoBarras(code), d == '7') << d;
    }
}

TEST(RotinasDigitos, EachFieldOfTheLineIsChecked)
{
    const QString ok = "00190000090123456700400000001180176660000012345";
    // Check digits of the three fields, which cover indexes 0 to 9, 10 to 20 and 21 to 31.
    for (int pos : {9, 20, 31}) {
        QString bad = ok;
        // Moves the digit up by one and wraps round, so 9 becomes 0 and 4 becomes 5: still a
        // digit, but always a wrong one.
        bad[pos] = QChar('0' + (bad[pos].unicode() - '0' + 1) % 10);
        EXPECT_FALSE(ValidaLinhaDigitavel(bad)) << pos;
    }
    // The general digit and the tail are not this routine's business.
    QString tail = ok;
    tail[32] = '9';
    tail[46] = '0';
    EXPECT_TRUE(ValidaLinhaDigitavel(tail));
}

TEST(RotinasDigitos, RemaindersZeroOneAndTenNeedDigitOne)
{
    // All zeros: sum 0, remainder 0, so only 1 in position 5 is valid.
    QString zeros(44, '0');
    EXPECT_FALSE(ValidaDVCodigoBarras(zeros));
    zeros[4] = '1';
    EXPECT_TRUE(ValidaDVCodigoBarras(zeros));
    // A field summing to a multiple of 10 takes digit 0.
    EXPECT_TRUE(ValidaLinhaDigitavel(QString(47, '0')));
}

TEST(RotinasDigitos, ShortTextCountsMissingPositionsAsZero)
{
    // Position 5 is the 1 that an all-zero code needs. Empty text has a 0 there and is refused,
    // while in a typeable line zero fields take check digit 0, so empty text passes.
    EXPECT_TRUE(ValidaDVCodigoBarras("00001"));
    EXPECT_FALSE(ValidaDVCodigoBarras(""));
    EXPECT_TRUE(ValidaLinhaDigitavel(""));
    // Longer text: only the first 44 characters are read.
    EXPECT_TRUE(ValidaDVCodigoBarras("23797404300001240200448056168623793601105800999"));
}

TEST(RotinasDigitos, NonDigitRaisesTheConversionError)
{
    try {
        ValidaDVCodigoBarras("2379740430000124020044805616862379360110580X");
        FAIL() << "no error";
    } catch (const rtl::EConvertError &e) {
        EXPECT_EQ(e.Message(), "'X' is not a valid integer value");
    }
    // The validator takes no formatting, so the dot raises the error, whereas CalculaDigitoModulo
    // below skips it.
    EXPECT_THROW(ValidaLinhaDigitavel("00190.00009"), rtl::EConvertError);
    EXPECT_THROW(CalculaDVModulo11Peso7("12a"), rtl::EConvertError);
}

TEST(RotinasDigitos, ModuloDigits)
{
    // Modulo 10 weighs the digits 2, 1, 2... from the right and adds the digits of each product:
    // 001900000 gives 9 + 2 = 11, remainder 1, digit 10 - 1 = 9. 0000000118 gives 7 + 1 + 2 = 10,
    // so the digit is 0.
    struct { const char *text; int mod; int digit; } cases[] = {
        {"001900000", 10, 9},             // fields of the published line above
        {"00190.0000", 10, 9},            // formatting is skipped
        {"0123456700", 10, 4},
        {"01234.56700", 10, 4},
        {"0000000118", 10, 0},
        {"", 10, 0},
        {"", 11, 0},
        {"0000", 11, 0},
        {"261533", 11, 9},                // 3*2+3*3+5*4+1*5+6*6+2*7 = 90, 90 % 11 = 2
        {"1", 11, 9},                      // 2, 11 - 2
        {"5", 11, 1},                      // 10 % 11 = 10, 11 - 10
        {"123", 7, 0},                     // other moduli give 0
    };
    for (const auto &c : cases)
        EXPECT_EQ(CalculaDigitoModulo(c.text, c.mod), c.digit) << c.text << " mod " << c.mod;
}

TEST(RotinasDigitos, Modulo11Weight7)
{
    // 0000012 -> 1*3 + 2*2 = 7 -> 11 - 7 = 4
    EXPECT_EQ(CalculaDVModulo11Peso7("12"), "4");
    EXPECT_EQ(CalculaDVModulo11Peso7(" 12"), "4");
    // A remainder of 0 gives "0", as 11 - 0 would not be a single digit.
    EXPECT_EQ(CalculaDVModulo11Peso7("0"), "0");
    // 1234567: 2+14+18+20+20+18+14 = 106, 106 % 11 = 7 -> 4
    EXPECT_EQ(CalculaDVModulo11Peso7("1234567"), "4");
}

TEST(RotinasArredonda, HalvesGoToEven)
{
    // Exact halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The last row asks
    // for more places than a double holds and for a huge value; both must come back unchanged.
    struct { int places; double in; double out; } cases[] = {
        {2, 0.125, 0.12}, {2, 0.375, 0.38}, {0, 2.5, 2.0}, {0, 3.5, 4.0},
        {0, -2.5, -2.0}, {2, 1.234, 1.23}, {2, 1.236, 1.24}, {4, 1.23456, 1.2346},
        // Halves as written, though the double lies just below or above them.
        {2, 0.015, 0.02}, {2, 0.285, 0.28}, {2, 2.675, 2.68}, {2, 1.005, 1.0}, {2, 1.25 / 10, 0.12},
        {2, -0.015, -0.02}, {2, 0.0049, 0.0}, {2, 0.005, 0.0}, {0, 0.5, 0.0}, {0, 1.5, 2.0}, {3, 1.0005, 1.0},
        {20, 0.1, 0.1}, {2, 1e20, 1e20},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ArredondaCasas(c.places, c.in), c.out) << c.in;
}
