// The workbook written as an XLSX file, read back with unzip.
#include "platform/sheet/Workbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace sheet;

namespace {

// Builds workbooks, saves them and reads the parts of the resulting ZIP package with the external
// unzip program, so the writer is checked by something other than itself. Unzip returns a part's
// text, or the error as text, which makes a later search fail and show the reason. The other tests
// use the same helper after saves that must fail, saves of odd content and saves over existing
// names. Files live in temporary folders that vanish with the test.
QString Unzip(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), args);
    // A program that cannot start, runs past 30 seconds or ends with a nonzero code takes this
    // branch.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("unzip failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The layout of one interest evaluation: labels in blue in column A, named
// values in column B, the formula's result in B1.
void LayOut(Workbook &book)
{
    auto &s = book[0];
    s.Clear();
    const QStringList names{QStringLiteral("RESULTADO_FORMULA"), QStringLiteral("VALOR"), QStringLiteral("PERIODO"),
                            QStringLiteral("TAC_DIA"), QStringLiteral("DATA_LIQUIDACAO")};
    for (int i = 0; i < names.size(); ++i) {
        // Cell calls count rows from 0 while references in names count from 1: for i = 3 the label
        // goes to A4 and TAC_DIA refers to $B$4.
        book.AddName(names[i], s.Name() + QStringLiteral("!$B$") + QString::number(i + 1));
        s.SetText(0, i, names[i] + QLatin1Char(':'));
        s.SetFontColor(0, i, Qt::blue);
    }
}

TEST(WorkbookFile, HoldsNamesFormulasResultsAndColours)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("calculos_juros_ACC_ACE.xls"));
    Workbook book;
    LayOut(book);
    // A value set by name lands in the cell the name refers to; VALOR goes to B2, which the
    // formula on the second sheet reads directly.
    book.SetNameFloat(QStringLiteral("VALOR"), 1000);
    book.SetNameFloat(QStringLiteral("PERIODO"), 30);
    book.SetNameFloat(QStringLiteral("TAC_DIA"), 0.25);
    book.SetNameFloat(QStringLiteral("DATA_LIQUIDACAO"), DateSerial(QDate(2024, 3, 1)));
    // With the values above this is (1000 * (30 * 0.25)) / 100 = 75, the result expected in the
    // file.
    book.SetNameFormula(QStringLiteral("RESULTADO_FORMULA"), QStringLiteral("=ROUND((VALOR * (PERIODO * TAC_DIA))/100, 2)"));
    // The sheet name and the formula carry <, > and &, which must be escaped in the XML. The
    // result is "a<b", then 1000 from Sheet1!B2, then an empty text.
    book.AddSheet(QStringLiteral("Notas <&>")).SetFormula(0, 0, QStringLiteral("\"a<b\"&Sheet1!B2&IF(1,\"\")"));
    book.Filename = file;
    book.Write();

    // The name ends in .xls, yet the content has to be an XLSX package with all these parts.
    const QString parts = Unzip({QStringLiteral("-l"), file});
    for (const char *part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                             "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/styles.xml", "xl/sharedStrings.xml"})
        EXPECT_TRUE(parts.contains(QLatin1String(part))) << part << "\n" << parts.toStdString();

    const QString workbook = Unzip({QStringLiteral("-p"), file, QStringLiteral("xl/workbook.xml")});
    EXPECT_TRUE(workbook.contains(QStringLiteral("<definedName name=\"RESULTADO_FORMULA\">Sheet1!$B$1</definedName>"))) << workbook.toStdString();
    EXPECT_TRUE(workbook.contains(QStringLiteral("<definedName name=\"TAC_DIA\">Sheet1!$B$4</definedName>")));
    EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"Notas &lt;&amp;&gt;\"")));

    const QString sheet1 = Unzip({QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    // The formula is stored without its equals sign and blanks, next to its computed result, so a
    // reader can show 75 without calculating.
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<f>ROUND((VALOR*(PERIODO*TAC_DIA))/100,2)</f><v>75</v>"))) << sheet1.toStdString();
    // 45352 is the day number of 1 March 2024.
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<v>45352</v>")));
    const QString sheet2 = Unzip({QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet2.xml")});
    EXPECT_TRUE(sheet2.contains(QStringLiteral("<f>\"a&lt;b\"&amp;Sheet1!B2&amp;IF(1,\"\")</f><v>a&lt;b1000</v>"))) << sheet2.toStdString();

    const QString strings = Unzip({QStringLiteral("-p"), file, QStringLiteral("xl/sharedStrings.xml")});
    EXPECT_TRUE(strings.contains(QStringLiteral("RESULTADO_FORMULA:")));
    const QString styles = Unzip({QStringLiteral("-p"), file, QStringLiteral("xl/styles.xml")});
    // Blue as alpha, red, green, blue; the leading FF makes it opaque.
    EXPECT_TRUE(styles.contains(QStringLiteral("rgb=\"FF0000FF\""))) << styles.toStdString();
}

TEST(WorkbookFile, AnUnwritableFileIsReported)
{
    Workbook book;
    book[0].SetFloat(0, 0, 1);
    EXPECT_THROW(book.Write(), rtl::EInOutError);  // no file name
    QTemporaryDir dir;
    // Missing folders are not created on the way.
    EXPECT_THROW(book.SaveToFile(dir.filePath(QStringLiteral("missing/folder/x.xlsx"))), rtl::EInOutError);
    // Error values, long texts, references to missing sheets and names
    // at the limits still make a valid file.
    book[0].SetFormula(1, 0, QStringLiteral("1/0"));
    // The formula is accepted although no sheet has this name; both its text and its result turn
    // into #REF! in the file.
    book[0].SetFormula(3, 0, QStringLiteral("Gone!A1+1"));
    book.AddName(QStringLiteral("GONE"), QStringLiteral("Gone!$A$1"));
    book.AddName(QStringLiteral("TAXA_AÇÃO"), QStringLiteral("0.5"));
    book.AddName(QString(127, QLatin1Char('N')), QStringLiteral("Sheet1!$A$1"));
    // Excel holds at most 32767 characters in a cell, so this text goes past what the format
    // allows.
    book[0].SetText(2, 0, QString(40000, QLatin1Char('x')));
    const QString file = dir.filePath(QStringLiteral("errors.xlsx"));
    book.SaveToFile(file);
    const QString sheet1 = Unzip({QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<f>1/0</f><v>#DIV/0!</v>"))) << sheet1.toStdString();
    EXPECT_TRUE(sheet1.contains(QStringLiteral("<f>#REF!+1</f><v>#REF!</v>"))) << sheet1.toStdString();
    const QString workbook = Unzip({QStringLiteral("-p"), file, QStringLiteral("xl/workbook.xml")});
    EXPECT_TRUE(workbook.contains(QStringLiteral("<definedName name=\"GONE\">#REF!</definedName>"))) << workbook.toStdString();
    EXPECT_TRUE(workbook.contains(QStringLiteral("<definedName name=\"TAXA_AÇÃO\">0.5</definedName>")));
    EXPECT_TRUE(workbook.contains(QStringLiteral("<definedName name=\"%1\">Sheet1!$A$1</definedName>").arg(QString(127, QLatin1Char('N')))));
}

// The file appears whole, for its owner only, and a link planted at its
// name is replaced rather than followed.
TEST(WorkbookFile, ReplacesTheNameAtOnceAndForItsOwnerOnly)
{
    QTemporaryDir dir;
    Workbook book;
    book[0].SetFloat(0, 0, 42);
    const QString alvo = dir.filePath(QStringLiteral("alvo.txt"));
    {
        // The block closes the file, and so flushes it, before the link is made and the content
        // compared.
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intocado");
    }
    const QString file = dir.filePath(QStringLiteral("calculos.xls"));
    const QString earlier = dir.filePath(QStringLiteral("anterior.xls"));
    // From here calculos.xls is a symbolic link to alvo.txt; writing through it would overwrite
    // the target.
    ASSERT_TRUE(QFile::link(alvo, file));
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Others may read this older file, so a save that kept its permissions would show in the
        // mode check.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    }
    for (const QString &name : {file, earlier}) {
        book.SaveToFile(name);
        struct stat st;
        // lstat describes the name itself. stat would follow a link and report a regular file even
        // if the link were still there.
        ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name.toStdString();
        // The mask leaves the permission bits: read and write for the owner, nothing for the rest.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name.toStdString();
        EXPECT_TRUE(Unzip({QStringLiteral("-p"), name, QStringLiteral("xl/worksheets/sheet1.xml")}).contains(QStringLiteral("<v>42</v>")));
    }
    QFile f(alvo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("intocado"));
    // No private name is left behind.
    EXPECT_THROW(book.SaveToFile(dir.path()), rtl::EInOutError);
    // Hidden and system entries are listed too, so a temporary file left by any of the saves, the
    // failed one included, would appear.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"alvo.txt", "anterior.xls", "calculos.xls"}));
}

} // namespace
