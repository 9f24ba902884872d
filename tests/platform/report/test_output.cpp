// Output of prepared pages: PDF, page images, printing, barcodes.
#include "Fixtures.h"

#include "platform/report/Barcode.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/Printing.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <qrencode.h>
#include <unistd.h>

namespace report::test {
namespace {

// The answer is -1 when pdfinfo printed no "Pages:" line, as for a file it could not read, so a
// failed export matches no expected count.
int PdfPages(const QString &pdf)
{
    const ToolResult info = RunTool("pdfinfo", {pdf});
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(info.out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text between "Page size:" and "pts" comes back as printed, in points, and is empty without
// that line.
QString PdfPageSize(const QString &pdf)
{
    const auto m = QRegularExpression("Page size:\\s+([\\d.]+ x [\\d.]+) pts").match(RunTool("pdfinfo", {pdf}).out);
    return m.captured(1);
}

// Giving the page as both -f and -l limits pdftotext to that one page, counted from 1; "-" sends
// the text to standard output.
QString PdfText(const QString &pdf, int page)
{
    return RunTool("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"}).out;
}

TEST(ReportOutput, PdfHasOneA4VectorPagePerPreparedPageWithReadableText)
{
    QTemporaryDir dir;
    Listing l(2 * Listing(0).RowsPerPage() + 3);
    const QString pdf = dir.filePath("listagem.pdf");
    l.report.ExportPdf(pdf);
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_EQ(PdfPageSize(pdf), "595 x 842");
    const QString page2 = PdfText(pdf, 2);
    EXPECT_TRUE(page2.contains("Listagem de Testes")) << page2.toStdString();
    EXPECT_TRUE(page2.contains("Página: 2"));
    EXPECT_TRUE(page2.contains(QStringLiteral("Linha %1").arg(Listing(0).RowsPerPage() + 1)));
    EXPECT_TRUE(PdfText(pdf, 3).contains("Página: 3"));

    l.report.SetOrientation(Orientation::Landscape);
    l.report.ExportPdf(pdf);
    EXPECT_EQ(PdfPageSize(pdf), "842 x 595");
}

TEST(ReportOutput, PdfToAnUnwritablePlaceRaises)
{
    Listing l(1);
    EXPECT_THROW(l.report.ExportPdf("/nonexistent-dir/x.pdf"), rtl::Exception);
}

// The sizes are millimetres turned into pixels, then rounded: 210 / 25.4 * 96 = 793.7 gives 794.
// At 192 dpi the width is 1587, from 1587.4, and not twice 794, so the rounding has to come after
// the scaling.
TEST(ReportOutput, PageImagesAreA4At96Dpi)
{
    Listing l(1);
    const PreparedReport portrait = l.report.Prepare();
    EXPECT_EQ(portrait.PageImage(0).size(), QSize(794, 1123));
    const QImage mono = portrait.PageImage(0, 96, true);
    EXPECT_EQ(mono.format(), QImage::Format_Mono);
    EXPECT_EQ(mono.size(), QSize(794, 1123));
    EXPECT_EQ(portrait.PageImage(0, 192).size(), QSize(1587, 2245));
    l.report.SetOrientation(Orientation::Landscape);
    EXPECT_EQ(l.report.Prepare().PageImage(0).size(), QSize(1123, 794));
}

// Print draws nothing: it notes the page count and a copy of the settings, so pages[i] and
// settings[i] describe the same job.
class FakePrinters : public PrinterSystem {
public:
    QStringList Printers() const override { return names; }
    void Print(const PreparedReport &r, const PrintSettings &s) override
    {
        pages.push_back(r.PageCount());
        settings.push_back(s);
    }
    QStringList names{"HP LaserJet", "Microsoft Print to pdf", "PDFCreator"};
    std::vector<int> pages;
    std::vector<PrintSettings> settings;
};

// Makes a printer system current for one scope and sets it back to null on leaving, also when an
// ASSERT returns early. It does not own the pointer: declare it after the object it points to, so
// that it is destroyed first.
struct UsePrinters {
    explicit UsePrinters(PrinterSystem *s) { PrinterSystem::SetCurrent(s); }
    ~UsePrinters() { PrinterSystem::SetCurrent(nullptr); }
};

TEST(ReportOutput, PrintGoesThroughTheInjectedPrinterSystem)
{
    FakePrinters fake;
    UsePrinters use(&fake);
    // "PDF" matches "Microsoft Print to pdf" at index 1: case is ignored, a part of the name is
    // enough, and the first match wins over "PDFCreator" at 2.
    EXPECT_EQ(FindPrinter(PrinterSystem::Current().Printers(), "PDF"), 1);
    EXPECT_EQ(FindPrinter(fake.names, "xps"), -1);

    Listing l(Listing(0).RowsPerPage() + 1);
    l.report.PrinterSettings().PrinterIndex = 1;
    l.report.Print();
    ASSERT_EQ(fake.pages.size(), 1u);
    EXPECT_EQ(fake.pages[0], 2);
    EXPECT_EQ(fake.settings[0].PrinterIndex, 1);
    EXPECT_EQ(fake.settings[0].Copies, 1);
}

TEST(ReportOutput, QPrinterPrintsEveryPage)
{
    // The system's own printing path, onto QPrinter's PDF output.
    QTemporaryDir dir;
    Listing l(Listing(0).RowsPerPage() + 1);
    l.report.PrinterSettings().OutputFile = dir.filePath("printed.pdf");
    l.report.Print();
    EXPECT_EQ(PdfPages(dir.filePath("printed.pdf")), 2);
    EXPECT_TRUE(PdfText(dir.filePath("printed.pdf"), 2).contains("Linha"));
}

TEST(ReportOutput, PrintingWithoutAPrinterRaisesInsteadOfSucceeding)
{
    // Where a printer exists, Print could succeed and put a page on paper, so the expectation
    // holds only on machines without one.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    Listing l(1);
    EXPECT_THROW(l.report.Print(), rtl::Exception);
}

// Interleaved 2 of 5, narrow 1 and wide 3 modules, as a scanner test symbol.
BarPattern Itf(const QString &digits)
{
    // Five elements per digit, two of them wide, so a digit measures 3 * 1 + 2 * 3 = 9 modules.
    // The digit's value is the index, so the text must hold nothing but 0 to 9.
    static const char *const kDigits[] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                          "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    auto w = [](char c) { return std::uint8_t(c == 'w' ? 3 : 1); };
    BarPattern p{1, 1, 1, 1};
    // Two digits share ten elements, the first in the bars and the second in the spaces between
    // them: "23" takes nwnnw and wwnnn and becomes 1 3 3 3 1 1 1 1 3 1. This needs an even number
    // of digits; a last one without a partner gets no elements.
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        const char *bars = kDigits[digits[i].digitValue()];
        const char *spaces = kDigits[digits[i + 1].digitValue()];
        for (int k = 0; k < 5; ++k) {
            p.push_back(w(bars[k]));
            p.push_back(w(spaces[k]));
        }
    }
    // The stop mark is a wide bar, a narrow space and a narrow bar, so the pattern ends on a bar
    // as it began.
    p.insert(p.end(), {3, 1, 1});
    return p;
}

// Version 0 lets libqrencode pick the smallest symbol that holds the text. Its data is one byte
// per module, row by row, and only bit 0 says dark or light, hence the mask. The symbol belongs to
// the caller and is freed once its cells are copied.
ModuleMatrix QrOf(const QByteArray &text)
{
    QRcode *code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    ModuleMatrix m{code->width, {}};
    for (int i = 0; i < code->width * code->width; ++i)
        m.cells.push_back(code->data[i] & 1);
    QRcode_free(code);
    return m;
}

// zbarimg prints one "type:content" line per symbol, in an order that need not be that of the
// page. Sorting allows a fixed list to compare with, in which "I2/5:" stands before "QR-Code:".
QStringList Scan(const QString &image)
{
    QStringList out = RunTool("zbarimg", {"--quiet", image}).out.split('\n', Qt::SkipEmptyParts);
    out.sort();
    return out;
}

TEST(ReportOutput, BarcodesScanFromPageImagesAndFromThePdf)
{
    const QString digits = QStringLiteral("23793381286000782713695000063305975520000370000");
    const QString even = digits.left(44);
    const QByteArray payload = "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR";
    Report report;
    report.SetMargins(5, 10, 10, 0);
    Band *band = report.AddBand(BandKind::Summary, QStringLiteral("bandDetalhe"), 378);
    auto *bars = band->Add<Barcode>(QStringLiteral("imgCodigoBarras3"));
    // The width is left at 0 because the bars take it from their pattern, one design pixel per
    // module: 44 digits of 9 modules, 4 for the start and 5 for the stop make 405.
    bars->SetGeometry(20, 300, 0, 49);
    bars->SetPattern(Itf(even));
    auto *qr = band->Add<MatrixCode>(QStringLiteral("ImgQRCode3"));
    qr->SetGeometry(500, 20, 123, 123);
    qr->SetMatrix(QrOf(payload));
    const PreparedReport p = report.Prepare();
    EXPECT_NEAR(p.Page(0).RectOf("imgCodigoBarras3").width(), PatternModules(Itf(even)), 1e-9);

    const QStringList expected{"I2/5:" + even, "QR-Code:" + QString::fromLatin1(payload)};
    QTemporaryDir dir;
    const QString png = dir.filePath("page.png");
    ASSERT_TRUE(p.PageImage(0).save(png));
    EXPECT_EQ(Scan(png), expected);
    ASSERT_TRUE(p.PageImage(0, 96, true).save(png));
    EXPECT_EQ(Scan(png), expected);

    const QString pdf = dir.filePath("boleto.pdf");
    p.ExportPdf(pdf);
    // At 150 dpi a module of 1/96 inch is about 1.56 pixels wide, so the bars no longer fall on
    // whole pixels. With -singlefile the output is the given stem plus ".png".
    ASSERT_EQ(RunTool("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf, dir.filePath("pdf")}).exitCode, 0);
    EXPECT_EQ(Scan(dir.filePath("pdf.png")), expected);

    // The stand-alone pictures scan too.
    ASSERT_TRUE(BarsImage(Itf(even), 2, 60).save(png));
    EXPECT_EQ(Scan(png), QStringList{expected[0]});
    ASSERT_TRUE(MatrixImage(QrOf(payload), 3).save(png));
    EXPECT_EQ(Scan(png), QStringList{expected[1]});
}

// Gray page images of a PDF, one per page, at 100 dpi.
std::vector<QImage> PdfImages(const QString &pdf, const QString &stem)
{
    // pdftoppm numbers its files from 1 and the loop ends at the first number without an image.
    // The numbers lack leading zeros only in documents of fewer than ten pages, which is what this
    // reads. A failed run gives an empty list, so callers assert the size before indexing.
    std::vector<QImage> pages;
    if (RunTool("pdftoppm", {"-r", "100", "-gray", pdf, stem}).exitCode != 0)
        return pages;
    for (int i = 1;; ++i) {
        const QImage page(stem + QStringLiteral("-%1.pgm").arg(i));
        if (page.isNull())
            return pages;
        pages.push_back(page.convertToFormat(QImage::Format_Grayscale8));
    }
}

// Pixels far apart, beyond anti-aliasing noise.
int FarPixels(const QImage &a, const QImage &b)
{
    // Both images are read at the coordinates of a, so b must be at least as large. Each
    // comparison adds 0 or 1; a gray difference of exactly 96 does not count, one of 97 does.
    int far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            far += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96;
    return far;
}

TEST(ReportOutput, DirectPdfReadsAndLooksAsQtsWriterDoes)
{
    Report report;
    report.ReportTitle = QStringLiteral("Emissão direta");
    report.SetMargins(5, 10, 10, 0);
    Band *band = report.AddBand(BandKind::Summary, QStringLiteral("banda"), 1000);
    auto label = [&](const QString &name, const QString &text, double x, double y, double w, double pt, bool bold,
                     Align a) {
        auto *l = band->Add<Label>(name);
        l->SetFont(ReportFont(QStringLiteral("Arial"), pt, bold));
        l->SetCaption(text);
        l->SetGeometry(x, y, w, 16);
        l->SetAlignment(a);
        l->SetTransparent(true);
        return l;
    };
    // A composite glyph (É) before its base letter, both sizes of one face,
    // the three alignments, a filled box and a run too long for its box.
    label("esquerda", QStringLiteral("ÉPOCA DE EMISSÃO: ação, pão e café"), 10, 10, 400, 8, false, Align::Left);
    label("direita", QStringLiteral("Valor Cobrado R$ 1.234,56"), 300, 40, 400, 11, true, Align::Right);
    label("centro", QStringLiteral("Ficha de Compensação"), 0, 70, 718, 10, true, Align::Center);
    label("cortado", QStringLiteral("TEXTO MUITO LONGO QUE NÃO CABE NA CAIXA"), 10, 100, 90, 8, false, Align::Left)
        ->SetTransparent(false);
    auto *memo = band->Add<Memo>(QStringLiteral("memo"));
    memo->SetFont(ReportFont(QStringLiteral("Times New Roman"), 7, false, true));
    memo->SetGeometry(10, 130, 300, 60);
    memo->SetAlignment(Align::Justify);
    memo->SetLines({QStringLiteral("Não receber após o vencimento; cobrar juros de mora de um por cento ao mês "
                                   "e multa de dois por cento sobre o valor do documento.")});
    for (auto [kind, y] : {std::pair(ShapeKind::Rectangle, 200.0), std::pair(ShapeKind::Circle, 260.0),
                           std::pair(ShapeKind::HorLine, 320.0)}) {
        auto *s = band->Add<Shape>(QStringLiteral("forma%1").arg(y));
        s->SetKind(kind);
        s->SetPenWidth(2);
        if (kind == ShapeKind::Rectangle)
            s->SetBrushColor(QColor(200, 200, 200));
        s->SetGeometry(10, y, 200, 50);
    }
    // Only the left half is opaque, so the comparison covers transparency; stretching 40 x 20 to
    // 160 x 80 covers scaling.
    QImage mark(40, 20, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            mark.setPixel(x, y, qRgb(0, 0, 160));
    auto *img = band->Add<Image>(QStringLiteral("marca"));
    img->SetPicture(mark);
    img->SetStretch(true);
    img->SetGeometry(400, 200, 160, 80);
    const QString even = QStringLiteral("23793381286000782713695000063305975520000370");
    auto *bars = band->Add<Barcode>(QStringLiteral("barras"));
    bars->SetGeometry(20, 400, 0, 49);
    bars->SetPattern(Itf(even));
    const QByteArray payload = "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR";
    auto *qr = band->Add<MatrixCode>(QStringLiteral("qr"));
    qr->SetGeometry(500, 380, 123, 123);
    qr->SetMatrix(QrOf(payload));

    QTemporaryDir dir;
    const QString qt = dir.filePath("qt.pdf"), direct = dir.filePath("direta.pdf");
    // This export runs before DirectPdf is set and nothing else changes between the two, so
    // differences come from the writer alone.
    report.ExportPdf(qt);
    report.DirectPdf = true;
    report.ExportPdf(direct);

    EXPECT_EQ(PdfText(direct, 1), PdfText(qt, 1));
    EXPECT_TRUE(PdfText(direct, 1).contains(QStringLiteral("ÉPOCA DE EMISSÃO: ação, pão e café")));
    EXPECT_TRUE(RunTool("pdfinfo", {direct}).out.contains(QStringLiteral("Emissão direta")));
    // Four fonts are expected because the items use Arial 8, Arial 11 bold, Arial 10 bold and
    // Times New Roman 7; the two labels in Arial 8 share one. The three "yes" are pdffonts'
    // columns for embedded, subset and Unicode map.
    const QString fonts = RunTool("pdffonts", {direct}).out;
    // Embedded subsets, one font per face and size.
    EXPECT_EQ(fonts.count(QStringLiteral(" yes yes yes ")), 4) << fonts.toStdString();
    const auto a = PdfImages(qt, dir.filePath("qt")), b = PdfImages(direct, dir.filePath("direta"));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(a[0].size(), b[0].size());
    EXPECT_LT(FarPixels(a[0], b[0]), a[0].width() * a[0].height() / 500);
    ASSERT_EQ(RunTool("pdftoppm", {"-r", "150", "-png", "-singlefile", direct, dir.filePath("scan")}).exitCode, 0);
    EXPECT_EQ(Scan(dir.filePath("scan.png")), (QStringList{"I2/5:" + even, "QR-Code:" + QString::fromLatin1(payload)}));
}

TEST(ReportOutput, DirectPdfLeavesWhatItCannotDrawToQtsWriter)
{
    Report report;
    report.DirectPdf = true;
    Band *band = report.AddBand(BandKind::Summary, QStringLiteral("banda"), 100);
    band->Add<Label>(QStringLiteral("texto"))->SetCaption(QStringLiteral("Recibo \u2603 do Pagador"));
    const PreparedReport p = report.Prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("x.pdf");
    // A false return means that the page holds something this writer does not draw, here the
    // snowman. ExportPdf on the same prepared pages still yields a PDF.
    EXPECT_FALSE(WriteDirectPdf(p, pdf));
    EXPECT_FALSE(QFile::exists(pdf));
    p.ExportPdf(pdf);
    EXPECT_TRUE(PdfText(pdf, 1).contains("Recibo")) << PdfText(pdf, 1).toStdString();
    EXPECT_THROW(report.ExportPdf("/nonexistent-dir/x.pdf"), rtl::Exception);
}

// A tab, a zero-width space or a soft hyphen typed into a name is drawn as
// Qt's writer draws it (the tab as a blank, the others as nothing), so one
// such title keeps the document on the direct writer.
TEST(ReportOutput, DirectPdfDrawsTabsAndInvisibleCharactersAsQtDoes)
{
    Report report;
    Band *band = report.AddBand(BandKind::Summary, QStringLiteral("banda"), 200);
    // The last text has nothing visible in it, only a zero-width space and a tab, which covers a
    // line without ink.
    const QString textos[] = {QStringLiteral("Sacado:\tJoão da Silva"), QStringLiteral("Rua \u200Bdas\u200B Flores 100"),
                              QStringLiteral("Im\u00ADportações\uFEFF Ltda"), QStringLiteral("\u200B\t")};
    for (int i = 0; i < int(std::size(textos)); ++i) {
        auto *l = band->Add<Label>(QStringLiteral("texto%1").arg(i));
        l->SetFont(ReportFont(QStringLiteral("Arial"), 10, i == 1));
        l->SetCaption(textos[i]);
        l->SetGeometry(10, 10 + 30 * i, 400, 16);
        // Right alignment exposes a wrong width: if the soft hyphen or the U+FEFF took up room,
        // the whole line would shift to the left.
        l->SetAlignment(i == 2 ? Align::Right : Align::Left);
        l->SetTransparent(true);
    }
    const PreparedReport p = report.Prepare();
    QTemporaryDir dir;
    const QString qt = dir.filePath("qt.pdf"), direct = dir.filePath("direta.pdf");
    p.ExportPdf(qt);
    ASSERT_TRUE(WriteDirectPdf(p, direct));
    const auto a = PdfImages(qt, dir.filePath("qt")), b = PdfImages(direct, dir.filePath("direta"));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_LT(FarPixels(a[0], b[0]), 20);
    const QString lido = PdfText(direct, 1);
    EXPECT_TRUE(lido.contains(QStringLiteral("Sacado: João da Silva"))) << lido.toStdString();
    EXPECT_TRUE(lido.contains(QStringLiteral("Rua das Flores 100"))) << lido.toStdString();
    EXPECT_TRUE(lido.contains(QStringLiteral("Importações Ltda"))) << lido.toStdString();
}

// A batch of many pages has its contents compressed beside the layout: the
// pages still come out whole and in their order, and a page the direct
// writer cannot draw, late in the batch, still hands the whole document back.
TEST(ReportOutput, DirectPdfOfManyPagesKeepsEveryPageInOrder)
{
    const int pages = 40;
    Listing l(pages * Listing(0).RowsPerPage());
    const PreparedReport p = l.report.Prepare();
    ASSERT_EQ(p.PageCount(), pages);
    QTemporaryDir dir;
    const QString qt = dir.filePath("qt.pdf"), direct = dir.filePath("direta.pdf");
    p.ExportPdf(qt);
    ASSERT_TRUE(WriteDirectPdf(p, direct));
    EXPECT_EQ(PdfPages(direct), pages);
    for (int page : {1, 2, 17, 33, pages}) {
        const QString text = PdfText(direct, page);
        EXPECT_EQ(text, PdfText(qt, page)) << "page " << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Página: %1").arg(page))) << text.toStdString();
        // The pages are full, so with n rows to a page, page 17 starts at row 16 * n + 1. The word
        // boundaries in the pattern keep "Linha 1" from being found in "Linha 10".
        const int first = (page - 1) * Listing(0).RowsPerPage() + 1;
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\bLinha %1\\b").arg(first)))) << text.toStdString();
    }

    Listing late(pages * Listing(0).RowsPerPage());
    // The forty pages are already full, so this row goes onto a forty-first and the writer meets
    // the snowman only at the very end.
    late.rows.AddRow({QStringLiteral("999"), QStringLiteral("Recibo \u2603 do Pagador")});
    const QString refused = dir.filePath("recusado.pdf");
    EXPECT_FALSE(WriteDirectPdf(late.report.Prepare(), refused));
    EXPECT_FALSE(QFile::exists(refused));
}

TEST(ReportOutput, DirectPdfThatCannotBeWrittenRaisesAndKeepsAnEarlierFile)
{
    Report report;
    report.DirectPdf = true;
    Band *band = report.AddBand(BandKind::Summary, QStringLiteral("banda"), 100);
    band->Add<Label>(QStringLiteral("texto"))->SetCaption(QStringLiteral("Recibo do Pagador"));
    const PreparedReport p = report.Prepare();
    // Here the writer raises instead of returning false: false says that the content is not for
    // it, an exception that the file could not be written.
    EXPECT_THROW(WriteDirectPdf(p, "/nonexistent-dir/x.pdf"), rtl::Exception);

    // The file goes in place whole: the earlier one stays until then, and a
    // file the writer is refused beside leaves it as it was.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("x.pdf");
    {
        QFile earlier(pdf);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("anterior");
    }
    ASSERT_TRUE(WriteDirectPdf(p, pdf));
    EXPECT_TRUE(PdfText(pdf, 1).contains("Recibo do Pagador"));
    QDir(dir.path()).mkdir("sub");
    const QString blocked = dir.filePath("sub/x.pdf");
    QFile::copy(pdf, blocked);
    const QByteArray before = [&] { QFile f(blocked); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // A folder where nothing new can be made: the writer cannot put its file aside.
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("sub"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Root ignores the permission bits and could write there all the same, so the check runs for
    // other users only.
    if (::geteuid() != 0) {
        EXPECT_THROW(WriteDirectPdf(p, blocked), rtl::Exception);
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    // The write permission has to come back before dir goes out of scope, or QTemporaryDir could
    // not delete what the folder holds.
    QFile::setPermissions(dir.filePath("sub"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
} // namespace report::test
