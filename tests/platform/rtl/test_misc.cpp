/*
 * Checks small, mostly independent helpers: variant conversion, file names and files, GUIDs,
 * Brazilian document numbers, amounts in words, scrambled text and a registry of classes. Most
 * tests run a table of inputs against exact results, so the texts and messages here are the
 * contract a change must keep. The file tests work in a temporary folder and look at real
 * permission bits and symbolic links. The GUID test swaps the generator for a fixed one inside a
 * block, and the registry test uses the small classes defined just before it.
 */
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Documents.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/Scrambler.h"
#include "platform/rtl/Variant.h"
#include "QtPrinters.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rtl;

TEST(Variant, NullIsNeitherEmptyTextNorZero)
{
    EXPECT_TRUE(VarIsNull(Null()));
    // A null value that carries a type counts as null just like an untyped one.
    EXPECT_TRUE(VarIsNull(QVariant(QMetaType::fromType<double>())));
    EXPECT_TRUE(VarIsNull(QVariant::fromValue(nullptr)));
    // Qt itself calls this string null, but here it is text. Only VarIsEmptyOrNull treats the two
    // alike.
    EXPECT_FALSE(VarIsNull(QString()));
    EXPECT_FALSE(VarIsNull(0));
    EXPECT_TRUE(VarIsEmptyOrNull(QString()));
    EXPECT_EQ(VarTypeOf(Null()), varNull);
    EXPECT_EQ(VarTypeOf(1), varInteger);
    EXPECT_EQ(VarTypeOf(qint64(1)), varInt64);
    EXPECT_EQ(VarTypeOf(1.5), varDouble);
    EXPECT_EQ(VarTypeOf(QVariant::fromValue(Currency(1))), varCurrency);
    EXPECT_EQ(VarTypeOf(QDate(2024, 1, 1)), varDate);
    // A date with or without a time is the same kind, so the kind does not tell whether a time is
    // present.
    EXPECT_EQ(VarTypeOf(QDateTime(QDate(2024, 1, 1), QTime(1, 0))), varDate);
    EXPECT_EQ(VarTypeOf(QStringLiteral("x")), varString);
    EXPECT_EQ(VarTypeOf(true), varBoolean);
}

TEST(Variant, TextOfEachKind)
{
    // Numbers take a decimal comma and drop trailing zeros, so 1050 cents read "10,5". A date-time
    // at midnight shows its date only, and null gives empty text.
    const struct {
        QVariant value;
        const char *text;
    } cases[] = {
        {Null(), ""},
        {QStringLiteral("abc"), "abc"},
        {42, "42"},
        {33.0, "33"},
        {1234.5, "1234,5"},
        {QVariant::fromValue(Currency::FromCents(1050)), "10,5"},
        {true, "True"},
        {QDate(2024, 3, 5), "05/03/2024"},
        {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "05/03/2024"},
        {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "05/03/2024 14:07:09"},
        {VarFromDateTime(EncodeDate(2024, 3, 5)), "05/03/2024"},
    };
    for (const auto &c : cases) EXPECT_EQ(VarToStr(c.value), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(VarToStrDef(Null(), "-"), "-");
}

TEST(Variant, NumbersRaiseOnNullAndText)
{
    EXPECT_EQ(VarToFloat(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(VarToFloat(3), 3.0);
    EXPECT_EQ(VarToFloat(QVariant::fromValue(Currency::FromCents(150))), 1.5);
    // A date converts to its day number: 30/12/1899 is 0, so 1 January 1900 is 2.
    EXPECT_EQ(VarToFloat(QDate(1900, 1, 1)), 2.0);
    EXPECT_EQ(VarToInt(QStringLiteral(" 12")), 12);
    EXPECT_EQ(VarToInt(2.5), 2);  // halves to even
    EXPECT_EQ(VarToInt(3.5), 4);
    EXPECT_EQ(VarToInt(QStringLiteral("7,5")), 8);
    EXPECT_EQ(VarToDateTime(QStringLiteral("05/03/2024")), EncodeDate(2024, 3, 5));
    // The raw value counts ten-thousandths: 10,12346 is 101234.6 of them and rounds to 101235, and
    // the whole number 3 is 30000.
    EXPECT_EQ(VarToCurr(QStringLiteral("10,12346")).Raw(), 101235);
    EXPECT_EQ(VarToCurr(10.12346).Raw(), 101235);
    EXPECT_EQ(VarToCurr(qint64(3)).Raw(), 30000);
    EXPECT_THROW(VarToCurr(Null()), EConvertError);

    // The message names the kind that was given and the type that was wanted. The last row is a
    // valid number, 2 to the power 40, that does not fit 32 bits, and so it reports Integer where
    // the others report Int64.
    const struct {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {[] { VarToFloat(Null()); }, "Could not convert variant of type (Null) into type (Double)"},
        {[] { VarToFloat(QStringLiteral("abc")); }, "Could not convert variant of type (String) into type (Double)"},
        {[] { VarToFloat(QString()); }, "Could not convert variant of type (String) into type (Double)"},
        {[] { VarToInt(Null()); }, "Could not convert variant of type (Null) into type (Int64)"},
        {[] { VarToInt(QStringLiteral("12a")); }, "Could not convert variant of type (String) into type (Int64)"},
        {[] { VarToInt(qint64(1) << 40); }, "Could not convert variant of type (Number) into type (Integer)"},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            // Reached only when nothing was raised, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(Environment, FileNames)
{
    // Both kinds of slash end a folder, even mixed in one path. The folder keeps its last
    // separator, so folder and name joined give the path again. The extension starts at the last
    // dot of the name, so "x.y.pdf" gives ".pdf" and the dot in "dir.d/file" does not count.
    const struct {
        const char *path, *name, *folder, *ext;
    } cases[] = {
        {"/tmp/a/b.txt", "b.txt", "/tmp/a/", ".txt"},
        {"C:\\WINDOWS\\TEMP\\x.y.pdf", "x.y.pdf", "C:\\WINDOWS\\TEMP\\", ".pdf"},
        {"dir.d/file", "file", "dir.d/", ""},
        {"mixed\\a/b\\c.ret", "c.ret", "mixed\\a/b\\", ".ret"},
        {"noext", "noext", "", ""},
        {"../../etc/passwd", "passwd", "../../etc/", ""},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(ChangeFileExt("/a.b/c.txt", ".pdf"), "/a.b/c.pdf");
    // The dot in the folder is ignored, and a name without an extension gains one.
    EXPECT_EQ(ChangeFileExt("/a.b/c", ".pdf"), "/a.b/c.pdf");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    // Every slash at the end goes, not just one.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp//"), "/tmp");
    // Each refused character, the tab included, becomes one underscore, so the length stays the
    // same.
    EXPECT_EQ(CleanFileName(QStringLiteral("a/b\\c:d*e?f\"g<h>i|j\tk")), "a_b_c_d_e_f_g_h_i_j_k");
    // These folders end in a slash so that a file name can be joined on directly.
    EXPECT_TRUE(TempDirectory().endsWith('/'));
    EXPECT_TRUE(ExeDirectory().endsWith('/'));
    EXPECT_TRUE(DirectoryExists(ExeDirectory()));
}

TEST(Environment, FilesAndPrivateFolders)
{
    QTemporaryDir tmp;
    // Neither level exists yet, so the call has to create the parent as well.
    const QString dir = tmp.path() + "/VELMORIA/sub";
    const QString priv = ForcePrivateDirectory(dir);
    ASSERT_EQ(priv, dir + "/");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner and
    // none for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString file = priv + "a.bin";
    WriteFileBytes(file, "one");
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // Files are readable and writable by the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    WriteFileBytes(file, "two");  // overwrites
    EXPECT_TRUE(AppendFileBytes(file, "+"));
    EXPECT_EQ(ReadFileBytes(file), "two+");
    EXPECT_TRUE(FileExists(file));
    // A folder does not count as a file, even though the path exists.
    EXPECT_FALSE(FileExists(priv));
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));

    // Links are never followed: not for folders, not for files.
    const QString target = tmp.path() + "/target";
    ASSERT_TRUE(ForceDirectories(target));
    const QString link = tmp.path() + "/link";
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    // Refusal is reported as an empty path, so a caller has to test the result before joining
    // names to it.
    EXPECT_EQ(ForcePrivateDirectory(link), "");
    const QString fileLink = tmp.path() + "/file-link";
    // The link points to a file that does not exist, so following it would create "victim" in the
    // target folder. The check further down shows that neither call did.
    ASSERT_EQ(::symlink(QFile::encodeName(target + "/victim").constData(), QFile::encodeName(fileLink).constData()), 0);
    // Writing raises an error, while appending only returns false.
    EXPECT_THROW(WriteFileBytes(fileLink, "x"), EInOutError);
    EXPECT_FALSE(AppendFileBytes(fileLink, "x"));
    EXPECT_FALSE(QFile::exists(target + "/victim"));
    EXPECT_THROW(ReadFileBytes(tmp.path() + "/missing"), EInOutError);

    qputenv("RTL_TEST_VARIABLE", " valor ");
    // The spaces around the value are kept.
    EXPECT_EQ(GetEnvironmentVariable("RTL_TEST_VARIABLE"), " valor ");
    qunsetenv("RTL_TEST_VARIABLE");
    // An unset variable reads as empty text, the same as one set to nothing.
    EXPECT_EQ(GetEnvironmentVariable("RTL_TEST_VARIABLE"), "");
    EXPECT_FALSE(ComputerName().isEmpty());
}

TEST(Guid, TextFormsAndInjection)
{
    // Parsed from lower case on purpose, since the text forms below come out in upper case.
    const TGUID fixed = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    {
        // Within this block CreateGUID returns the fixed value, which makes its text predictable.
        GUIDGeneratorOverride o([&] { return fixed; });
        EXPECT_EQ(GUIDToString(CreateGUID()), "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
        EXPECT_EQ(GUIDToHex32(CreateGUID()), "6F9619FF8B86D011B42D00C04FC964FF");
    }
    // Past the block the normal generator is back, and two calls in a row differ.
    EXPECT_NE(CreateGUID(), fixed);
    EXPECT_NE(CreateGUID(), CreateGUID());
    EXPECT_EQ(StringToGUID("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), fixed);
    // The braces are required when reading, although the digits are the same.
    EXPECT_THROW(StringToGUID("6F9619FF-8B86-D011-B42D-00C04FC964FF"), EConvertError);
    EXPECT_THROW(StringToGUID("{nope}"), EConvertError);
}

TEST(Documents, CpfAndCnpj)
{
    // Dots, hyphens and spaces are skipped, and the slash only for a CNPJ; other characters make
    // the number invalid. Blank text, or separators alone, passes both checks, so a caller that
    // needs a number must test for blank separately.
    const struct {
        const char *text;
        bool cpf, cnpj;
    } cases[] = {
        {"111.444.777-35", true, false},
        {"11144477735", true, false},
        {"529 982 247 25", true, false},
        {"111.444.777-36", false, false},
        {"111.444.777/35", false, false},  // '/' is for CNPJ only
        {"1114447773", false, false},
        {"11.222.333/0001-81", false, true},
        {"00.000.000/0001-91", false, true},
        {"33000167000101", false, true},
        {"60.546.701/0001-52", false, true},
        {"11.222.333/0001-82", false, false},
        {"11.222.333_0001-81", false, false},
        {"", true, true},
        {" - . ", true, true},
        {"abc", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CheckCPF(c.text), c.cpf) << c.text;
        EXPECT_EQ(CheckCNPJ(c.text), c.cnpj) << c.text;
    }
    // Worked through: weights 10 down to 2 give 162, which leaves 8 modulo 11, and 11 - 8 is 3.
    // With that 3 added, weights 11 down to 2 give 204, which leaves 6, and 11 - 6 is 5.
    EXPECT_EQ(CPFCheckDigits("111444777"), "35");
    EXPECT_EQ(CNPJCheckDigits("112223330001"), "81");
    // Too few digits give empty text and no error.
    EXPECT_EQ(CPFCheckDigits("12"), "");
}

TEST(Documents, AmountInWords)
{
    // Zero, negative amounts, 1e12 and amounts that round to no cents, such as 0.004, give empty
    // text. A last group up to one hundred, or of whole hundreds, is joined with "e": "mil e cem"
    // but "mil duzentos e trinta e quatro". Whole millions and billions take "de" before "reais",
    // and 1000 is "mil", not "um mil". In the last row, 1234.565 rounds up to 57 cents.
    const struct {
        double amount;
        const char *words;
    } cases[] = {
        {0, ""},
        {-5, ""},
        {1e12, ""},
        {0.004, ""},
        {0.01, "um centavo"},
        {0.5, "cinquenta centavos"},
        {1, "um real"},
        {1.01, "um real e um centavo"},
        {2, "dois reais"},
        {15.5, "quinze reais e cinquenta centavos"},
        {21, "vinte e um reais"},
        {100, "cem reais"},
        {101, "cento e um reais"},
        {110.1, "cento e dez reais e dez centavos"},
        {999, "novecentos e noventa e nove reais"},
        {1000, "mil reais"},
        {1001, "mil e um reais"},
        {1100, "mil e cem reais"},
        {1500, "mil e quinhentos reais"},
        {1234.56, "mil duzentos e trinta e quatro reais e cinquenta e seis centavos"},
        {2000, "dois mil reais"},
        {100000, "cem mil reais"},
        {1000000, "um milhão de reais"},
        {2000000, "dois milhões de reais"},
        {1200000, "um milhão e duzentos mil reais"},
        {1000001, "um milhão e um reais"},
        {2500000.75, "dois milhões e quinhentos mil reais e setenta e cinco centavos"},
        {1000000000, "um bilhão de reais"},
        {999999999999.99,
         "novecentos e noventa e nove bilhões novecentos e noventa e nove milhões novecentos e noventa e nove mil "
         "novecentos e noventa e nove reais e noventa e nove centavos"},
        {1234.565, "mil duzentos e trinta e quatro reais e cinquenta e sete centavos"},
    };
    for (const auto &c : cases) EXPECT_EQ(ValorPorExtenso(c.amount), QString::fromUtf8(c.words)) << c.amount;
}

TEST(Scrambler, KeepsNoPlainCopy)
{
    const QByteArray key = NewScrambleKey();
    EXPECT_EQ(key.size(), 32);
    // Longer than the 32-byte key and with a letter outside ASCII, so both the reuse of the key
    // and the text encoding are exercised.
    const QString secret = QStringLiteral("client-secret-ç-0123456789-0123456789-0123456789");
    const QByteArray s = Scramble(secret, key);
    EXPECT_FALSE(s.contains("client-secret"));
    EXPECT_EQ(Unscramble(s, key), secret);
    // A different key must not bring the text back.
    EXPECT_NE(Unscramble(s, NewScrambleKey()), secret);

    ScrambledText t;
    EXPECT_TRUE(t.IsEmpty());
    t.Set("abc");
    // A copy is kept because a later Set may replace the key.
    const QByteArray firstKey = t.Key();
    t.Set("abc");  // same value: same key
    EXPECT_EQ(t.Key(), firstKey);
    // A changed value gets a new key, so the two scrambled forms do not share one.
    t.Set("abd");
    EXPECT_NE(t.Key(), firstKey);
    EXPECT_EQ(t.Get(), "abd");
    t.Set("");
    EXPECT_EQ(t.Get(), "");
}

namespace {
// The virtual destructor matters because objects are owned and destroyed through a pointer to this
// type.
struct Base {
    virtual ~Base() = default;
    virtual QString Name() const = 0;
};
struct Bank001 : Base {
    QString Name() const override { return "001"; }
};
struct Fake : Base {
    QString Name() const override { return "fake"; }
};
} // namespace

TEST(ClassRegistry, FindsClassesByName)
{
    TClassRegistry<Base> registry;
    // The name is plain text chosen here, independent of the C++ class name.
    registry.RegisterClass<Bank001>("TboBanco001");
    // Lookup ignores case, while ClassNames below keeps the spelling used at registration.
    EXPECT_TRUE(registry.IsRegistered("tbobanco001"));
    EXPECT_EQ(registry.Create("TboBanco001")->Name(), "001");
    // An unknown name gives a null pointer, not an exception, so the result has to be tested
    // before use.
    EXPECT_EQ(registry.Create("TboBanco998"), nullptr);
    // This form takes a function that builds the object, so the type need not be named as a
    // template argument.
    registry.RegisterClass("TboBanco998", [] { return std::unique_ptr<Base>(new Fake()); });
    EXPECT_EQ(registry.Create("TboBanco998")->Name(), "fake");
    EXPECT_EQ(registry.ClassNames(), QStringList({"TboBanco001", "TboBanco998"}));
    registry.UnregisterClass("TboBanco998");
    // Only the named entry is removed; the first one stays.
    EXPECT_EQ(registry.Count(), 1);
}
