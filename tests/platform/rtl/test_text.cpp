/*
 * Exercises the text side of the rtl library: case and accents, locale order, one-based string
 * helpers, the Windows-1252 codec, string lists with their text and file forms, and a list that
 * owns its objects. Several tests measure one routine by another: lines read from a file in blocks
 * must equal SplitLines over the whole decoded content, and a saved file must equal
 * Win1252::EncodeLines. File tests write into a temporary directory of their own and close each
 * file before it is read again. Ownership is checked by counting live objects.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ObjectList.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Win1252.h"
#include "QtPrinters.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rtl;

TEST(Text, CaseAndAccents)
{
    // The sharp s stays as it is; full Unicode upper-casing would turn it into two letters and
    // change the length.
    EXPECT_EQ(AnsiUpperCase(QStringLiteral("ação çé ß")), QStringLiteral("AÇÃO ÇÉ ß"));
    EXPECT_EQ(AnsiLowerCase(QStringLiteral("ÁÉÍÓÚ")), QStringLiteral("áéíóú"));
    // UpperCase touches only a to z, so accented letters keep their case, unlike with
    // AnsiUpperCase.
    EXPECT_EQ(UpperCase(QStringLiteral("ação")), QStringLiteral("AçãO"));
    // The stroke of "ø" is part of the letter and not a separable accent, so it stays.
    EXPECT_EQ(RemoveAccents(QStringLiteral("Ação Ímpar ÇÜñ ø")), QStringLiteral("Acao Impar CUn ø"));
    EXPECT_TRUE(SameText("Abc", "aBC"));
}

TEST(Text, LocaleOrderWeighsAccentedLettersAsLetters)
{
    // Case and accents do not decide before the letters do.
    QStringList l{QStringLiteral("DOC/TED\t"), QStringLiteral("Débito em Conta Corrente\t"), QStringLiteral("Depósito Judicial em Poupança"),
                  QStringLiteral("Depósito Judicial em Conta Corrente"), QStringLiteral("Extrato"), QStringLiteral("cartão"),
                  QStringLiteral("Cadastro de favorecidos \t"), QStringLiteral("Crédito")};
    // A comparison by character code would put "DOC/TED" before "Débito", since é has a higher
    // code than any ASCII letter, and the lower-case "cartão" last. Here é weighs as e, so
    // "Débito" comes before "Depósito" (b before p) and both before "DOC/TED".
    std::stable_sort(l.begin(), l.end(), [](const QString &a, const QString &b) { return AnsiCompareText(a, b) < 0; });
    EXPECT_EQ(l, (QStringList{QStringLiteral("Cadastro de favorecidos \t"), QStringLiteral("cartão"), QStringLiteral("Crédito"),
                              QStringLiteral("Débito em Conta Corrente\t"), QStringLiteral("Depósito Judicial em Conta Corrente"),
                              QStringLiteral("Depósito Judicial em Poupança"), QStringLiteral("DOC/TED\t"), QStringLiteral("Extrato")}));
    // Texts equal in their letters are ordered by accent, then by case; only the same text is equal.
    EXPECT_LT(AnsiCompareText(QStringLiteral("e"), QStringLiteral("é")), 0);
    EXPECT_LT(AnsiCompareText(QStringLiteral("é"), QStringLiteral("f")), 0);
    // Texts differing in case alone are not equal for AnsiCompareText, though SameText accepts
    // them; do not swap one for the other.
    EXPECT_NE(AnsiCompareText(QStringLiteral("a"), QStringLiteral("A")), 0);
    EXPECT_EQ(AnsiCompareText(QStringLiteral("Ação"), QStringLiteral("Ação")), 0);
}

TEST(Text, TrimTakesControlCharacters)
{
    // Control characters such as \x01 go along with the blanks at the ends, while the blank
    // between x and y stays.
    EXPECT_EQ(Trim(QStringLiteral(" \t\r\n x y \x01\n")), "x y");
    EXPECT_EQ(TrimLeft(" \tx "), "x ");
    EXPECT_EQ(TrimRight(" x\r\n"), " x");
    EXPECT_EQ(Trim(QStringLiteral("\u00A0x")), QStringLiteral("\u00A0x"));  // a no-break space is text
}

TEST(Text, CopyNeverLeavesTheString)
{
    const QString s = "abcdef";
    // Positions start at 1. An index below 1 is moved to 1 without shortening the count, so (-5,
    // 2) still gives two characters. The INT_MAX pairs would overflow if index and count were
    // simply added as int.
    const struct {
        int index, count;
        const char *expected;
    } cases[] = {
        {1, 3, "abc"}, {4, 10, "def"}, {6, 1, "f"}, {7, 1, ""}, {100, 5, ""}, {0, 2, "ab"},
        {-5, 2, "ab"}, {2, -1, ""}, {2, 0, ""}, {1, INT_MAX, "abcdef"}, {INT_MAX, INT_MAX, ""}, {INT_MIN, 1, "a"},
    };
    for (const auto &c : cases) EXPECT_EQ(Copy(s, c.index, c.count), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(Copy(QString(), 1, 5), "");
    EXPECT_EQ(LeftStr(s, -1), "");
    EXPECT_EQ(RightStr(s, 2), "ef");
}

TEST(Text, SearchPadReplace)
{
    EXPECT_EQ(Pos("cd", "abcdcd"), 3);
    EXPECT_EQ(Pos("x", "abc"), 0);
    // An empty search text is never found, and 0 means not found because positions start at 1.
    EXPECT_EQ(Pos("", "abc"), 0);
    // The search starts at position 4 and skips the match at 3, but the result still counts from
    // the start of the text.
    EXPECT_EQ(PosEx("cd", "abcdcd", 4), 5);
    EXPECT_EQ(PosEx("cd", "abcdcd", 99), 0);
    EXPECT_EQ(StringOfChar('0', 3), "000");
    EXPECT_EQ(StringOfChar('0', -1), "");
    EXPECT_EQ(PadLeft("42", 5, '0'), "00042");
    // PadLeft also cuts to the width and keeps the end of the text, whereas PadRight keeps the
    // beginning; PadLeftNoCut leaves longer texts whole.
    EXPECT_EQ(PadLeft("123456", 4, '0'), "3456");
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    EXPECT_EQ(PadRight("abcdef", 4), "abcd");
    EXPECT_EQ(PadLeftNoCut("123456", 4), "123456");
    // Without rfReplaceAll a single match is replaced. Case counts here, so the capital X is
    // passed over; with rfIgnoreCase alone, further down, it is the one replaced.
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfNone), "aXb-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfIgnoreCase), "a-bxc");
    // An empty pattern must leave the text alone, since it would otherwise match everywhere
    // without moving forward.
    EXPECT_EQ(StringReplace("abc", "", "-", rfReplaceAll), "abc");
    EXPECT_TRUE(IsDigits("0123"));
    EXPECT_FALSE(IsDigits(""));
    EXPECT_FALSE(IsDigits("12 3"));
    EXPECT_FALSE(IsDigits(QStringLiteral("١٢")));  // other scripts' digits are not digits here
    EXPECT_EQ(OnlyDigits("12.345.678/0001-95"), "12345678000195");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    // Reading stops at the closing quote, so what follows it is dropped; a text without quotes
    // comes back as it is.
    EXPECT_EQ(DequotedStr("'it''s' x"), "it's");
    EXPECT_EQ(DequotedStr("plain"), "plain");
}

TEST(Text, SplitLinesTakesEveryBreak)
{
    // CR followed by LF is one break, but LF followed by CR is two and leaves an empty line
    // between. A break at the very end opens no further line: "a\r\n" is one line, "\r\n" is one
    // empty line, and an empty text has none.
    const struct {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\r\n", {""}},
        {"", {}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"no break", {"no break"}},
    };
    for (const auto &c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(Win1252, AllBytesRoundTrip)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i) all += char(i);
    const QString text = Win1252::Decode(all);
    // An assertion, because the lookups below index into the text and need all 256 characters.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Win1252::Encode(text), all);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    // Windows-1252 assigns no character to these five bytes. They map to the code point of the
    // same number, without which the round trip would lose them.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(text[b], QChar(b));
    EXPECT_EQ(text[0xE7], QChar(0xE7));
}

TEST(Win1252, UnmappedCharactersAndAutoDetection)
{
    EXPECT_EQ(Win1252::Encode(QStringLiteral("Ação €")), QByteArray("A\xE7\xE3o \x80"));
    // The emoji takes two UTF-16 units but gives a single question mark. U+0080 gives one too:
    // byte 0x80 stands for the euro sign.
    EXPECT_EQ(Win1252::Encode(QStringLiteral("x\u4E2Dy\U0001F600z\u0080")), QByteArray("x?y?z?"));
    EXPECT_FALSE(Win1252::CanEncode(QStringLiteral("\u4E2D")));
    EXPECT_TRUE(Win1252::CanEncode(QStringLiteral("Ação €")));
    // The literal is split after the byte order mark because the A would otherwise be read as
    // another hex digit of the escape.
    EXPECT_EQ(Win1252::DecodeAuto(QByteArray("\xEF\xBB\xBF" "A\xC3\xA7")), QStringLiteral("Aç"));
    // The length is passed explicitly, as the zero bytes would end a plain C string early.
    EXPECT_EQ(Win1252::DecodeAuto(QByteArray("\xFF\xFE" "A\0\xE7\0", 6)), QStringLiteral("Aç"));
    EXPECT_EQ(Win1252::DecodeAuto(QByteArray("\xFE\xFF\0A\0\xE7", 6)), QStringLiteral("Aç"));
    // With no byte order mark the bytes are taken as Windows-1252.
    EXPECT_EQ(Win1252::DecodeAuto(QByteArray("A\xE7\x80")), QStringLiteral("Aç€"));
}

TEST(StringList, EditingAndIndexErrors)
{
    TStringList l;
    EXPECT_EQ(l.Add("b"), 0);
    l.Add("c");
    l.Insert(0, "a");
    EXPECT_EQ(l.List(), QStringList({"a", "b", "c"}));
    l.Delete(1);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l[1], "c");
    // Lookups ignore case until CaseSensitive is set.
    EXPECT_EQ(l.IndexOf("C"), 1);
    l.CaseSensitive = true;
    EXPECT_EQ(l.IndexOf("C"), -1);
    try {
        l.Delete(5);
        // Reached only when Delete does not raise.
        FAIL();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (5)");
    }
    EXPECT_THROW(l[-1], EListError);
    EXPECT_THROW(l.Insert(3, "x"), EListError);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);

    TStringList sorted;
    sorted.SetSorted(true);
    for (const char *s : {"pera", "Banana", "uva", "abacate"}) sorted.Add(s);
    // The order ignores case; by character code "Banana" would come first.
    EXPECT_EQ(sorted.List(), QStringList({"abacate", "Banana", "pera", "uva"}));
}

TEST(StringList, TextForms)
{
    TStringList l{"a", "", "b"};
    // The last line gets its break too. SplitLines does not count that final break as a line, so
    // the text can be read back without gaining one.
    EXPECT_EQ(l.Text(), "a\r\n\r\nb\r\n");
    l.SetText("x\ny\r\nz\r");
    EXPECT_EQ(l.List(), QStringList({"x", "y", "z"}));
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Text(), "");
}

TEST(StringList, CommaTextQuotingRoundTrips)
{
    // Blanks, commas, quotes and control characters force quotes around an item, and inner quotes
    // are doubled. A single empty item has to be written as a pair of quotes, because an empty
    // text already means an empty list; next to a comma it needs nothing.
    const struct {
        QStringList items;
        const char *text;
    } cases[] = {
        {{"a", "b"}, "a,b"},
        {{"NOME ASC", "DATA"}, "\"NOME ASC\",DATA"},
        {{"x,y"}, "\"x,y\""},
        {{"diz \"oi\""}, "\"diz \"\"oi\"\"\""},
        {{""}, "\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{"a", ""}, "a,"},
        {{"", "a"}, ",a"},
        {{"tab\there"}, "\"tab\there\""},
        {{"ação"}, "ação"},
        {{}, ""},
    };
    for (const auto &c : cases) {
        TStringList l(c.items);
        EXPECT_EQ(l.CommaText(), QString::fromUtf8(c.text)) << c.text;
        TStringList back;
        back.SetCommaText(l.CommaText());
        EXPECT_EQ(back.List(), c.items) << c.text;
    }
}

TEST(StringList, CommaTextSetterSplitsOnBlanks)
{
    TStringList l;
    // Outside quotes a blank separates items just as a comma does, yet blanks around a comma add
    // no empty item: "a b , " gives a and b only.
    l.SetCommaText("  a b , \"c d\"  ,e");
    EXPECT_EQ(l.List(), QStringList({"a", "b", "c d", "e"}));
    // A quote left open runs to the end of the text.
    l.SetCommaText("\"open quote");
    EXPECT_EQ(l.List(), QStringList({"open quote"}));

    l.Delimiter = ';';
    l.QuoteChar = '\'';
    l.SetDelimitedText("a b;'c;d'");
    EXPECT_EQ(l.List(), QStringList({"a", "b", "c;d"}));
    // Strict mode stops blanks from splitting when reading; writing still quotes an item that
    // holds one, as the last check shows.
    l.StrictDelimiter = true;
    l.SetDelimitedText("a b;c");
    EXPECT_EQ(l.List(), QStringList({"a b", "c"}));
    EXPECT_EQ(l.DelimitedText(), "'a b';c");
}

TEST(StringList, NameValueLines)
{
    TStringList l{"LANGUAGE=PT", "txid=abc=def", "plain"};
    EXPECT_EQ(l.Values("language"), "PT");
    // The line is split at its first equals sign, so the value may contain more of them.
    EXPECT_EQ(l.Values("txid"), "abc=def");
    EXPECT_EQ(l.Values("missing"), "");
    EXPECT_EQ(l.Names(0), "LANGUAGE");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(1), "abc=def");
    EXPECT_EQ(l.IndexOfName("TXID"), 1);
    l.SetValues("LANGUAGE", "EN");
    // A name not yet present is added at the end, while an existing one, like LANGUAGE above, is
    // changed in place.
    l.SetValues("page", "2");
    EXPECT_EQ(l.List(), QStringList({"LANGUAGE=EN", "txid=abc=def", "plain", "page=2"}));
    // Setting an empty value removes the whole line instead of leaving "txid=".
    l.SetValues("txid", "");
    EXPECT_EQ(l.IndexOfName("txid"), -1);
}

TEST(StringList, FilesAreWindows1252WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("remessa.txt");
    TStringList l{QStringLiteral("AÇÃO"), QStringLiteral("€ 10")};
    l.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("A\xC7\xC3O\r\n\x80 10\r\n"));
    f.close();

    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.List(), l.List());

    // A byte order mark decides the encoding and does not become part of the first line; an empty
    // file gives no lines at all.
    const struct {
        QByteArray bytes;
        QStringList lines;
    } files[] = {
        {QByteArray("a\nb\rc\r\n"), {"a", "b", "c"}},
        {QByteArray("a\r\nb"), {"a", "b"}},
        {QByteArray("\xEF\xBB\xBF" "\xC3\xA7\r\n"), {QStringLiteral("ç")}},
        {QByteArray("\xFF\xFE" "a\0\r\0\n\0", 8), {"a"}},
        {QByteArray(), {}},
    };
    for (const auto &c : files) {
        QFile w(path);
        // The path is reused, so the content of the previous case has to be cut off.
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(c.bytes);
        w.close();
        back.LoadFromFile(path);
        EXPECT_EQ(back.List(), c.lines);
    }

    EXPECT_THROW(back.LoadFromFile(dir.filePath("missing.txt")), EInOutError);
    // Saving does not create missing folders.
    EXPECT_THROW(l.SaveToFile(dir.filePath("no/such/folder/x.txt")), EInOutError);
}

// Long files are read and written in blocks; a line break may fall across
// a block's edge. The lines must be those of the whole text split at once.
TEST(StringList, LongFilesReadAndWrittenInBlocks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("longo.txt");
    // The edge the cases aim at. They test a break across two blocks only as long as the reader's
    // blocks end at this offset.
    constexpr qsizetype Bloco = 1 << 20;
    struct Caso {
        const char *nome;
        qsizetype corte;        // where the break goes, from the first block's edge
        QByteArray quebra;
        QByteArray fim;         // how the file ends
    };
    // With -1 and CRLF, the CR lands on offset 1048575, the last byte of the first block, and the
    // LF opens the second. With -3, two accented bytes come first, which puts the CR on that same
    // offset.
    const Caso casos[] = {{"CRLF across the edge", -1, "\r\n", "ultima\r\n"},
                          {"CR the last byte of a block", -1, "\r", "ultima"},
                          {"LF first of a block", 0, "\n", "ultima\r"},
                          {"CR then LF at the edge, file ending in CR", -1, "\r\n", "\r"},
                          {"accented bytes by the edge", -3, "\xC7\xC3\r\n", "\x80"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QByteArray bytes(Bloco + c.corte, 'x');
        // Cuts the filler into lines of 400 characters (400 plus a two-byte break makes 402) and
        // stops short of the end, so the break under test stays clear of them.
        for (qsizetype i = 400; i < bytes.size() - 8; i += 402) bytes[i] = '\r', bytes[i + 1] = '\n';
        bytes += c.quebra;
        // Half a block more makes the file run well into a second block before its ending.
        bytes += QByteArray(Bloco / 2, 'y') + "\n" + c.fim;
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bytes);
        w.close();
        TStringList lida;
        lida.LoadFromFile(path);
        EXPECT_EQ(lida.List(), SplitLines(Win1252::Decode(bytes)));

        lida.SaveToFile(path);
        QFile r(path);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        // Writing in blocks must give the same bytes as encoding all lines at once.
        EXPECT_EQ(r.readAll(), Win1252::EncodeLines(lida.List()));
    }
}

// Read a few bytes at a time, every break falls on every side of a block's
// edge; the lines must still be those of the whole text split at once.
TEST(StringList, FileLinesMatchTheTextSplitAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("linhas.txt");
    const QByteArray textos[] = {"a\r\nbc\rd\n\ne\r\r\nf", "\r\n\r\n", "\r", "\n", "x\r", "x\r\n\r", "\xC7\x80\r\n\x9D", ""};
    for (const QByteArray &bytes : textos) {
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bytes);
        w.close();
        // Blocks of one byte put an edge between every two bytes, so each CRLF is split; the
        // largest size takes the whole file in one read and serves as the contrast.
        for (const qsizetype bloco : {1, 2, 3, 5, 1 << 20}) {
            // Percent encoding makes the line breaks visible in the failure message.
            SCOPED_TRACE(bytes.toPercentEncoding().toStdString() + " in blocks of " + std::to_string(bloco));
            TFileLines linhas(path, bloco);
            QStringList lidas;
            QString linha;
            while (linhas.Next(linha)) lidas << linha;
            EXPECT_EQ(lidas, SplitLines(Win1252::Decode(bytes)));
        }
    }
    // The file is opened by the constructor, so a missing one is reported before any call to Next.
    EXPECT_THROW(TFileLines(dir.filePath("missing.txt")), EInOutError);
}

namespace {
// Counts live instances through a counter owned by the test. The destructor is virtual because the
// list deletes derived items through a pointer to Item.
struct Item {
    explicit Item(int v, int *alive) : value(v), alive(alive) { ++*alive; }
    virtual ~Item() { --*alive; }
    int value;
    int *alive;
};
struct Special : Item {
    using Item::Item;
};
// A second level of derivation, needed to tell an exact type match from an inherited one.
struct MoreSpecial : Special {
    using Special::Special;
};
} // namespace

TEST(ObjectList, OwnsItsItems)
{
    // Declared outside the inner block so that it outlives the items that count themselves in it.
    int alive = 0;
    {
        TObjectList<Item> list;
        Item *a = new Item(1, &alive);
        list.Add(a);
        list.Add(new MoreSpecial(2, &alive));
        // Inserted in front, which makes the order Special, Item, MoreSpecial; the indexes below
        // rely on it.
        list.Insert(0, new Special(3, &alive));
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(list[1], a);
        EXPECT_EQ(list.IndexOf(a), 1);
        EXPECT_EQ(list.FindInstanceOf<Special>(true), 0);
        // The first argument asks for the exact type, the second is where the search starts. From
        // index 1 on there is just a MoreSpecial, which does not count as an exact Special but is
        // found at 2 when derived types are allowed.
        EXPECT_EQ(list.FindInstanceOf<Special>(true, 1), -1);
        EXPECT_EQ(list.FindInstanceOf<Special>(false, 1), 2);
        EXPECT_EQ(list.FindInstanceOf<MoreSpecial>(), 2);
        try {
            list.Items(3);
            FAIL();
        } catch (const EListError &e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (3)");
        }
        EXPECT_THROW(list.Insert(5, std::make_unique<Item>(0, &alive)), EListError);
        EXPECT_EQ(alive, 3);  // the refused item was freed, not leaked

        // Extract hands the item over without freeing it, so the list shrinks while the live count
        // stays at 3 until the pointer is reset.
        std::unique_ptr<Item> taken = list.Extract(a);
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(alive, 3);
        taken.reset();
        EXPECT_EQ(alive, 2);
        // Remove frees the item and returns the index it had.
        EXPECT_EQ(list.Remove(list[0]), 0);
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(list.Remove(a), -1);
        list.Add(new Item(4, &alive));
        // Frees the MoreSpecial and leaves the item just added, which must then go with the list
        // at the end of the block.
        list.Delete(0);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}
