// The page model: which items stand on which page, and where.
#include "Fixtures.h"

#include <QFontInfo>
#include <cmath>

namespace report::test {
namespace {

// A field printed opaque leaves two operations, a fill and its text. Counting only the texts of
// FieldCODIGO gives one per printed detail row.
int Rows(const PreparedReport &p, int page)
{
    int n = 0;
    for (const PageOp &op : p.Page(page).Ops())
        n += op.item == QLatin1String("FieldCODIGO") && op.kind == OpKind::Text;
    return n;
}

TEST(ReportPages, ItemsStandAtBandPlusMarginsAndPrintTheirRecord)
{
    Listing l(3);
    const PreparedReport p = l.report.Prepare();
    ASSERT_EQ(p.PageCount(), 1);
    const PreparedPage &page = p.Page(0);
    // The margins at 96 dpi: 10 mm is about 37.8 pixels and 5 mm about 18.9. Positions on a page
    // count from the corner of the sheet, so the margins are part of them.
    const double left = MmToPx(10), top = MmToPx(5);

    EXPECT_EQ(page.TextOf("QRLabel1"), "Listagem de Testes");
    EXPECT_NEAR(page.RectOf("QRLabel1").top(), top + 10, 1e-6);
    EXPECT_NEAR(page.RectOf("QRLabel1").right(), left + l.report.PrintableWidth(), 1e-6);

    // Three records, one below the other under the column header.
    std::vector<const PageOp *> names;
    for (const PageOp *op : page.OpsOf("FieldNOME"))
        if (op->kind == OpKind::Text)
            names.push_back(op);
    ASSERT_EQ(names.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(names[size_t(i)]->text, QStringLiteral("Linha %1").arg(i + 1));
        EXPECT_NEAR(names[size_t(i)]->rect.top(), top + Listing::kHeader + Listing::kColumns + i * Listing::kDetail + 2, 1e-6);
        EXPECT_NEAR(names[size_t(i)]->rect.left(), left + 131, 1e-6);
    }
    // The footer sits at the foot of the page (no bottom margin).
    EXPECT_NEAR(page.RectOf("QRSysData2").top(), l.report.PageSize().height() - Listing::kFooter + 8, 1e-6);
    EXPECT_EQ(page.TextOf("QRSysData2"), "Página: 1");
}

TEST(ReportPages, DetailBandsBreakToNewPagesWhenTheyDoNotFit)
{
    const int perPage = Listing(0).RowsPerPage();
    struct Case { int rows; int pages; int onLast; };
    // The cases stand on both sides of the page limit: exactly perPage rows leave no empty second
    // page, one more row starts page 2, and three full pages and 5 rows make 4. No rows at all
    // still give one page.
    const Case cases[] = {
        {0, 1, 0}, {1, 1, 1}, {perPage, 1, perPage}, {perPage + 1, 2, 1}, {3 * perPage + 5, 4, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        Listing l(c.rows);
        const PreparedReport p = l.report.Prepare();
        ASSERT_EQ(p.PageCount(), c.pages);
        EXPECT_EQ(Rows(p, p.PageCount() - 1), c.onLast);
        for (int i = 0; i < p.PageCount(); ++i) {
            // Every page has its header, column header and footer, and no
            // detail reaches into the footer.
            EXPECT_TRUE(p.Page(i).Has("QRLabel1"));
            EXPECT_TRUE(p.Page(i).Has("LabelNOME"));
            EXPECT_EQ(p.Page(i).TextOf("QRSysData2"), QStringLiteral("Página: %1").arg(i + 1));
            if (i + 1 < p.PageCount()) {
                EXPECT_EQ(Rows(p, i), perPage);
            }
            const double footerTop = l.report.PageSize().height() - Listing::kFooter;
            // The field stands 2 pixels below the top of its band, so top - 2 + kDetail is the
            // bottom of the row. It may touch the footer but not pass it; the 1e-6 absorbs
            // rounding in the sums.
            for (const PageOp *op : p.Page(i).OpsOf("FieldCODIGO"))
                EXPECT_LE(op->rect.top() - 2 + Listing::kDetail, footerTop + 1e-6);
        }
    }
}

// A form of four sections printed once each, without data: with both
// optional sections the last one no longer fits and moves to page 2.
struct Sections {
    Report report;
    Band *e, *r, *f, *c;
    // Each band gets one label, named after the band plus "Caption". It is given no position and
    // sits at the band's top, so it tells where the band was printed.
    Sections()
    {
        // Under this top margin A4 leaves about 1103 pixels. All four bands need 187 + 367 + 339 +
        // 378 = 1271, while without the 339 or without the 187 they need 932 or 1084, which fit.
        report.SetMargins(5, 10, 10, 0);
        e = report.AddBand(BandKind::Title, QStringLiteral("QRBandComprovanteEntrega"), 187);
        r = report.AddBand(BandKind::SubDetail, QStringLiteral("QRSubDetail1"), 367);
        f = report.AddBand(BandKind::SubDetail, QStringLiteral("QRFichaRegistro"), 339);
        c = report.AddBand(BandKind::Summary, QStringLiteral("bandDetalhe"), 378);
        for (Band *b : {e, r, f, c})
            b->Add<Label>(b->Name() + QStringLiteral("Caption"))->SetCaption(b->Name());
    }
};

TEST(ReportPages, SectionsPrintOnceAndTheLastMovesToPageTwoWhenAllPrint)
{
    struct Case { bool e, f; int pages; double cTop; };
    const double top = MmToPx(5);
    // The expected top is the margin plus the heights of the enabled bands above; r prints in all
    // cases. In the last case nothing stands above the band on page 2, so only the margin remains.
    const Case cases[] = {
        {false, false, 1, top + 367},
        {true, false, 1, top + 187 + 367},
        {false, true, 1, top + 367 + 339},
        {true, true, 2, top},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.e << k.f);
        Sections s;
        s.e->SetEnabled(k.e);
        s.f->SetEnabled(k.f);
        int beforePrint = 0;
        // Moving the last band to page 2 must not run its handler a second time, since a handler
        // may change items and would then do so twice.
        s.c->BeforePrint = [&](Band &, bool &) { ++beforePrint; };
        const PreparedReport p = s.report.Prepare();
        ASSERT_EQ(p.PageCount(), k.pages);
        const PreparedPage &last = p.Page(k.pages - 1);
        EXPECT_NEAR(last.RectOf("bandDetalheCaption").top(), k.cTop, 1e-6);
        EXPECT_EQ(p.Page(0).Has("QRBandComprovanteEntregaCaption"), k.e);
        EXPECT_EQ(p.Page(0).Has("QRFichaRegistroCaption"), k.f);
        EXPECT_EQ(beforePrint, 1);
    }
}

TEST(ReportPages, BeforePrintMayChangeItemsOrSkipTheBand)
{
    Listing l(4);
    auto *name = static_cast<DataField *>(l.report.Find("FieldNOME"));
    // The handler runs for each record before its band prints, with rows already on that record.
    // What it sets on an item stays for the records that follow, so position and visibility are
    // assigned on every call and not only for the record that differs.
    l.detail->BeforePrint = [&](Band &, bool &print) {
        const int code = l.rows.FieldText("CODIGO").toInt();
        print = code != 3;
        name->SetLeft(code == 2 ? 400 : 131);
        name->SetVisible(code != 4);
    };
    const PreparedReport p = l.report.Prepare();
    const PreparedPage &page = p.Page(0);
    EXPECT_EQ(Rows(p, 0), 3);
    const auto ops = page.OpsOf("FieldNOME");
    // Rows 1 and 2 print the name (a fill and a text each); row 4 hides it.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[1]->text, "Linha 1");
    EXPECT_NEAR(ops[1]->rect.left(), MmToPx(10) + 131, 1e-6);
    EXPECT_EQ(ops[3]->text, "Linha 2");
    EXPECT_NEAR(ops[3]->rect.left(), MmToPx(10) + 400, 1e-6);
}

TEST(ReportPages, HeaderAndFooterFollowTheirFirstAndLastPageRules)
{
    const int rows = 2 * Listing(0).RowsPerPage();  // two full pages, some rows on a third
    struct Case { bool headerOnFirst, footerOnLast; };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << c.headerOnFirst << c.footerOnLast);
        Listing l(rows);
        l.header->SetPrintOnFirstPage(c.headerOnFirst);
        l.footer->SetPrintOnLastPage(c.footerOnLast);
        const PreparedReport p = l.report.Prepare();
        // Two pages at least, so that the first is not also the last and each rule shows alone.
        // The exact count is left open, as dropping the header or the footer changes the room for
        // rows.
        ASSERT_GE(p.PageCount(), 2);
        const int last = p.PageCount() - 1;
        EXPECT_EQ(p.Page(0).Has("QRLabel1"), c.headerOnFirst);
        EXPECT_TRUE(p.Page(last).Has("QRLabel1"));
        EXPECT_TRUE(p.Page(0).Has("QRSysData2"));
        EXPECT_EQ(p.Page(last).Has("QRSysData2"), c.footerOnLast);
        // Without the header the column header moves up to the top margin.
        EXPECT_NEAR(p.Page(0).RectOf("LabelCODIGO").top(),
                    MmToPx(5) + (c.headerOnFirst ? Listing::kHeader : 0) + 2, 1e-6);
    }
}

TEST(ReportPages, OrientationSwitchesAtRunTime)
{
    Listing l(100);
    const int portraitPages = l.report.Prepare().PageCount();
    const double portraitWidth = l.report.PrintableWidth();
    l.report.SetOrientation(Orientation::Landscape);
    // Turning A4 widens the sheet from 210 to 297 mm while the margins stay, so the printable
    // width grows by the full 87 mm. In portrait 900 is out of reach, as the whole sheet is about
    // 794 pixels wide.
    EXPECT_NEAR(l.report.PrintableWidth() - portraitWidth, MmToPx(87), 1e-6);
    // A field that failed to fit in portrait fits now.
    EXPECT_GT(l.report.PrintableWidth(), 900);
    const PreparedReport p = l.report.Prepare();
    EXPECT_EQ(p.Page(0).PageOrientation(), Orientation::Landscape);
    EXPECT_NEAR(p.Page(0).Size().width(), MmToPx(297), 1e-6);
    EXPECT_GT(p.PageCount(), portraitPages);  // fewer rows per page
    // The footer follows the shorter page.
    EXPECT_NEAR(p.Page(0).RectOf("QRSysData2").top(), MmToPx(210) - Listing::kFooter + 8, 1e-6);
}

TEST(ReportPages, ZOrderAndVisibilityFollowTheItems)
{
    Report report;
    Band *band = report.AddBand(BandKind::Detail, QStringLiteral("band"), 100);
    auto *a = band->Add<Shape>(QStringLiteral("box"));
    auto *b = band->Add<Label>(QStringLiteral("text"));
    auto *hidden = band->Add<Image>(QStringLiteral("logo"));
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    hidden->SetPicture(logo);
    hidden->SetVisible(false);
    // Neighbouring operations of one item, such as a label's fill and text, fold into one name, so
    // the list reads from back to front. Each call prepares the report anew and sees the latest
    // changes.
    auto order = [&] {
        QStringList names;
        const PreparedPage page = report.Prepare().Page(0);
        for (const PageOp &op : page.Ops())
            if (names.isEmpty() || names.back() != op.item)
                names << op.item;
        return names.join(',');
    };
    EXPECT_EQ(order(), "box,text");
    a->BringToFront();
    EXPECT_EQ(order(), "text,box");
    hidden->SetVisible(true);
    hidden->SendToBack();
    EXPECT_EQ(order(), "logo,text,box");
    b->SetEnabled(false);
    EXPECT_EQ(order(), "logo,box");
}

TEST(ReportPages, MemoWrapsJustifiesAndCutsWhatDoesNotFit)
{
    // Nine lines of 7-point Arial fit in 105 design pixels; the rest is cut.
    Report report;
    Band *band = report.AddBand(BandKind::Summary, QStringLiteral("band"), 200);
    auto *memo = band->Add<Memo>(QStringLiteral("txtInstrucoes3"));
    memo->SetGeometry(0, 0, 502, 105);
    memo->SetFontSize(7);
    memo->SetAlignment(Align::Justify);
    memo->SetTransparent(true);
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("Linha %1 da instrução").arg(i);
    // This sentence takes the place of "Linha 1" and wraps onto a second line. Of the nine lines
    // that fit, seven are left for "Linha 2" to "Linha 8", and the last four are cut.
    lines[0] = QString("Conceder abatimento de R$ 12,50 para pagamento até 10/01/2025. ").repeated(3);
    memo->SetLines(lines);

    const PreparedPage page = report.Prepare().Page(0);
    const QStringList printed = page.TextOf("txtInstrucoes3").split('\n');
    ASSERT_EQ(printed.size(), 9);
    // The long first line wraps onto a second; a justified line spans the box.
    EXPECT_TRUE(printed[0].startsWith("Conceder abatimento"));
    EXPECT_EQ(printed[8], "Linha 8 da instrução");
    const auto ops = page.OpsOf("txtInstrucoes3");
    const double left = ops.front()->rect.left();
    double firstLineRight = 0;
    // Operations that share the top of the first one belong to the first printed line, however
    // many pieces justification makes of it. The last of them leaves its right edge here.
    for (const PageOp *op : ops)
        if (op->rect.top() == ops.front()->rect.top())
            firstLineRight = op->rect.right() - 1;
    EXPECT_NEAR(firstLineRight - left, 502, 0.5);
    EXPECT_LE(page.RectOf("txtInstrucoes3").bottom(), MmToPx(10) + 105 + 0.01);

    // At 6 points in the narrowed box more of it fits, and wider text wraps sooner.
    memo->SetWidth(368);
    memo->SetFontSize(6);
    const int lines6 = report.Prepare().Page(0).TextOf("txtInstrucoes3").split('\n').size();
    EXPECT_GT(lines6, 9);
}

TEST(ReportPages, LabelsAlignAndClipToTheirFixedWidth)
{
    Report report;
    Band *band = report.AddBand(BandKind::Detail, QStringLiteral("band"), 40);
    auto *right = band->Add<Label>(QStringLiteral("right"));
    right->SetCaption(QStringLiteral("1.234,56"));
    right->SetAlignment(Align::Right);
    right->SetGeometry(100, 0, 80, 16);
    auto *opaque = band->Add<Label>(QStringLiteral("opaque"));
    opaque->SetCaption(QStringLiteral("Um texto bem mais longo que a largura do rótulo"));
    opaque->SetGeometry(0, 20, 50, 16);
    const PreparedReport p = report.Prepare();
    const auto r = p.Page(0).OpsOf("right");
    ASSERT_EQ(r.size(), 2u);  // opaque by default: filled, then the text
    EXPECT_EQ(r[0]->kind, OpKind::Fill);
    EXPECT_TRUE(r[1]->flags & Qt::AlignRight);
    // The long caption prints into its 50 pixels (drawn clipped), not wider.
    EXPECT_NEAR(p.Page(0).RectOf("opaque").width(), 50, 1e-6);
    // Right alignment reaches the box's right edge in a page image.
    const QImage img = p.PageImage(0);
    // This row of pixels crosses the 16 pixel high label at its middle. The search runs from about
    // 128 to 237, around the box's right edge at 37.8 + 180 = 217.8. If nothing dark is found,
    // rightmost stays -1 and the check fails.
    const int y = int(MmToPx(10) + 8);
    int rightmost = -1;
    for (int x = 0; x < img.width(); ++x)
        if (x < int(MmToPx(10) + 200) && qGray(img.pixel(x, y)) < 128 && x > int(MmToPx(10) + 90))
            rightmost = x;
    EXPECT_NEAR(rightmost, MmToPx(10) + 180, 3);
    // The long caption is cut at its box: nothing dark to the right of it.
    bool beyond = false;
    // The box ends at 37.8 + 50 = 87.8, so the search starts at 88. The limit of 200 is stricter
    // than the 128 above: even the pale edge of a letter counts.
    for (int yy = int(MmToPx(10) + 20); yy < int(MmToPx(10) + 36); ++yy)
        for (int x = int(MmToPx(10) + 51); x < int(MmToPx(10) + 95); ++x)
            beyond = beyond || qGray(img.pixel(x, yy)) < 200;
    EXPECT_FALSE(beyond);
}

TEST(ReportPages, SystemDataPrintTimeAndPageCounts)
{
    rtl::ClockOverride clock(rtl::EncodeDateTime(2026, 12, 14, 14, 5, 9));
    Listing l(2 * Listing(0).RowsPerPage() + 1);
    auto *when = l.footer->Add<SysData>(QStringLiteral("QRSysData1"));
    when->SetText(QStringLiteral("Emissão: "));
    when->SetGeometry(200, 8, 200, 16);
    auto *of = l.footer->Add<SysData>(QStringLiteral("pageOf"));
    // The total is known only once the last page is laid out, so "2 de 3" on page 2 needs a number
    // that was not there when the page was filled.
    of->SetData(SysDataKind::PageOfPages);
    of->SetGeometry(450, 8, 100, 16);
    auto *us = l.footer->Add<SysData>(QStringLiteral("printDate"));
    // In this format mm is the month and nn the minutes. With 12 and 05 a mix-up would show, and
    // so would day 14 and month 12 in the wrong order.
    us->SetFormat(QStringLiteral("mm/dd/yyyy h:nn:ss"));
    us->SetGeometry(200, 0, 200, 8);
    const PreparedReport p = l.report.Prepare();
    ASSERT_EQ(p.PageCount(), 3);
    EXPECT_EQ(p.Page(1).TextOf("QRSysData1"), "Emissão: 14/12/2026 14:05:09");
    EXPECT_EQ(p.Page(0).TextOf("printDate"), "12/14/2026 14:05:09");
    EXPECT_EQ(p.Page(1).TextOf("pageOf"), "2 de 3");
    EXPECT_EQ(p.Page(2).TextOf("pageOf"), "3 de 3");
}

TEST(ReportPages, PreparationsJoinIntoOneDocument)
{
    Listing first(1), second(Listing(0).RowsPerPage() + 1);
    auto *logo = second.header->Add<Image>(QStringLiteral("QRImage1"));
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    logo->SetPicture(picture);
    logo->SetGeometry(0, 0, 40, 40);
    logo->SetStretch(true);
    static_cast<Label *>(second.report.Find("QRLabel1"))->SetCaption(QStringLiteral("2ª Via"));
    PreparedReport joined = first.report.Prepare();
    joined.Append(second.report.Prepare());
    ASSERT_EQ(joined.PageCount(), 3);
    EXPECT_EQ(joined.Page(0).TextOf("QRLabel1"), "Listagem de Testes");
    EXPECT_EQ(joined.Page(2).TextOf("QRLabel1"), "2ª Via");
    // Fonts and pictures of the second keep drawing as they did.
    const QImage page = joined.PageImage(1);
    const QPointF at = joined.Page(1).RectOf("QRImage1").center();
    EXPECT_EQ(page.pixel(at.toPoint()), QColor(Qt::blue).rgb());
    // The operation carries only a reference to its font, which the document resolves. After
    // Append it has to lead to the 14 point title font of the second report. back() is the text,
    // as the fill comes before it.
    EXPECT_EQ(joined.Font(joined.Page(2).OpsOf("QRLabel1").back()->font).pointSizeF(), 14);
}

TEST(ReportPages, AKeptLayoutComesBackWithItsItemsOrderAndBands)
{
    Report report;
    report.ReportTitle = QStringLiteral("Layout");
    Band *band = report.AddBand(BandKind::Summary, QStringLiteral("banda"), 100);
    auto *a = band->Add<Label>(QStringLiteral("a"));
    a->SetCaption(QStringLiteral("original"));
    a->SetGeometry(10, 10, 100, 16);
    Item *b = band->Add<Shape>(QStringLiteral("b"));
    band->Add<Memo>(QStringLiteral("m"))->SetLines({QStringLiteral("uma"), QStringLiteral("duas")});
    // What stands so far is the layout to go back to. Each change below touches another part of
    // it: values, geometry, stacking, a removal, an addition, memo lines, the band's state and the
    // report's title.
    report.KeepLayout();

    a->SetCaption(QStringLiteral("preenchido"));
    a->SetFontSize(19);
    a->SetLeft(300);
    a->BringToFront();
    // b is not used again after this, as the shape put back later need not be the same object.
    // Items that stayed in the band, like a, remain valid.
    band->Remove(b);
    band->Add<Label>(QStringLiteral("novo"));
    report.Find<Memo>(QStringLiteral("m"))->Lines().clear();
    band->SetEnabled(false);
    band->SetHeight(40);
    report.ReportTitle = QStringLiteral("Título do preenchimento");

    report.RestoreLayout();
    QStringList names;
    for (const auto &item : band->Items()) names << item->Name();
    EXPECT_EQ(names, (QStringList{"a", "b", "m"}));
    EXPECT_EQ(a, report.Find<Label>(QStringLiteral("a"))) << "kept items stay the same objects";
    EXPECT_EQ(a->Caption(), "original");
    EXPECT_EQ(a->FontSize(), 8);
    EXPECT_EQ(a->Left(), 10);
    EXPECT_EQ(report.Find<Memo>(QStringLiteral("m"))->Lines(), (QStringList{"uma", "duas"}));
    EXPECT_TRUE(band->Enabled());
    EXPECT_EQ(band->Height(), 100);
    EXPECT_EQ(report.ReportTitle, "Layout");
    // What comes back prints as it did.
    EXPECT_EQ(report.Prepare().Page(0).TextOf("a"), "original");
    EXPECT_TRUE(report.Prepare().Page(0).Has("b"));

    // A band added after the layout was kept has no layout to go back to:
    // its items stay.
    Band *later = report.AddBand(BandKind::Summary, QStringLiteral("depois"), 20);
    later->Add<Label>(QStringLiteral("tardio"))->SetCaption(QStringLiteral("fica"));
    report.RestoreLayout();
    ASSERT_EQ(later->Items().size(), 1u);
    EXPECT_EQ(report.Find<Label>(QStringLiteral("tardio"))->Caption(), "fica");
}

// Items are found by name as the bands stack them: the first of a name in
// band and stacking order, also after restacking and refills; an item put
// back from the kept layout is found, not the one it replaced.
TEST(ReportPages, ItemsAreFoundByNameThroughRestackingAndRefills)
{
    Report report;
    Band *band = report.AddBand(BandKind::Summary, QStringLiteral("banda"), 100);
    auto *first = band->Add<Label>(QStringLiteral("mesmo"));
    auto *second = band->Add<Label>(QStringLiteral("mesmo"));
    auto *unique = band->Add<Label>(QStringLiteral("unico"));
    Item *removed = band->Add<Shape>(QStringLiteral("forma"));
    EXPECT_EQ(report.Find(QStringLiteral("mesmo")), first);
    // Two items share a name, so stacking decides. They start as first, second, unique, removed;
    // this move makes it second, unique, removed, first, and that is the order KeepLayout records.
    first->BringToFront();
    EXPECT_EQ(report.Find(QStringLiteral("mesmo")), second) << "the first of the name in stacking order";
    report.KeepLayout();

    second->BringToFront();
    unique->SendToBack();
    EXPECT_EQ(report.Find(QStringLiteral("mesmo")), first);
    EXPECT_EQ(report.Find(QStringLiteral("unico")), unique);
    report.RestoreLayout();
    EXPECT_EQ(report.Find(QStringLiteral("mesmo")), second);
    EXPECT_EQ(report.Find(QStringLiteral("unico")), unique);

    band->Remove(removed);
    EXPECT_EQ(report.Find(QStringLiteral("forma")), nullptr);
    band->Add<Label>(QStringLiteral("novo"));
    EXPECT_NE(report.Find(QStringLiteral("novo")), nullptr);
    report.RestoreLayout();
    EXPECT_EQ(report.Find(QStringLiteral("novo")), nullptr);
    ASSERT_EQ(band->Items().size(), 4u);
    // The comparison goes through the band's list, since the shape put back may be a new object
    // and the old pointer is of no use after Remove. Index 2 is its place in the kept order.
    EXPECT_EQ(report.Find(QStringLiteral("forma")), band->Items()[2].get());
    EXPECT_EQ(report.Find(QStringLiteral("unico")), unique);
}

// Pages keep their operations through growth from a few to many thousands
// (each size of memory a page's operations take), copies and moves.
TEST(ReportPages, PagesKeepTheirOperationsWhateverTheirNumber)
{
    std::vector<PreparedPage> pages;
    for (const int count : {3, 40, 700, 9000, 30000}) {
        PreparedPage page;
        for (int i = 0; i < count; ++i) {
            PageOp op;
            op.kind = OpKind::Text;
            op.text = QString::number(i);
            op.item = QStringLiteral("item%1").arg(i % 7);
            op.rect = QRectF(i, 2 * i, 10, 12);
            page.Ops().push_back(std::move(op));
        }
        // The copy has to come first, as the move leaves nothing in page to rely on. Each count
        // yields two entries: even indexes hold the copies, odd ones the moved pages.
        pages.push_back(page);  // a copy
        pages.push_back(std::move(page));
    }
    ASSERT_EQ(pages.size(), 10u);
    for (size_t p = 0; p < pages.size(); ++p) {
        const PageOps &ops = pages[p].Ops();
        for (size_t i = 0; i < ops.size(); i += 97)
            ASSERT_EQ(ops[i].text, QString::number(i)) << p;
        EXPECT_EQ(ops.back().rect, QRectF(double(ops.size() - 1), 2.0 * double(ops.size() - 1), 10, 12));
    }
    // Index 9 is the moved page of 30000. Names repeat every seven operations: 30000 / 7 gives
    // 4285 full rounds and a rest of 5, which reaches past item3, so there are 4286.
    EXPECT_EQ(pages[9].OpsOf(QStringLiteral("item3")).size(), size_t(30000 / 7 + (30000 % 7 > 3)));
}

TEST(ReportPages, ArialIsDrawnWithLiberationSans)
{
    // QFontInfo reports the family the system really uses, whereas QFont returns the name asked
    // for. The test therefore needs the Liberation fonts installed; their letter widths match
    // those of Arial and Courier New.
    EXPECT_EQ(QFontInfo(ReportFont(QStringLiteral("Arial"), 8)).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(ReportFont(QStringLiteral("Courier New"), 8)).family(), "Liberation Mono");
}

} // namespace
} // namespace report::test

namespace report::test {
namespace {

// Payees and their titles: a group per payee, its footer showing the last
// title of the group.
struct Grouped {
    Report report;
    ListDataSource rows{{"FAVORECIDO", "TITULO"}};
    Band *header, *detail, *footer;
    explicit Grouped(const std::vector<std::pair<QString, int>> &titles)
    {
        report.SetMargins(5, 10, 10, 0);
        // A title is the payee's name and a number from 1, so {"ANA", 2} gives ANA1 and ANA2. The
        // records of a payee are added together, as a group ends where the field changes.
        for (const auto &[payee, count] : titles)
            for (int i = 1; i <= count; ++i)
                rows.AddRow({payee, payee + QString::number(i)});
        report.SetSource(&rows);
        header = report.AddBand(BandKind::GroupHeader, "GroupHeaderBand1", 30);
        header->GroupField = "FAVORECIDO";
        header->Add<DataField>("GroupName")->SetField("FAVORECIDO");
        detail = report.AddBand(BandKind::Detail, "DetailBand1", 20);
        detail->Add<DataField>("Title")->SetField("TITULO");
        footer = report.AddBand(BandKind::GroupFooter, "GroupFooterBand1", 25);
        footer->Add<DataField>("LastTitle")->SetField("TITULO");
        header->GroupFooter = footer;
    }
    // Items in printing order over all pages, as "item=text".
    QStringList Sequence(const PreparedReport &p) const
    {
        QStringList out;
        for (const PreparedPage &page : p.Pages())
            for (const PageOp &op : page.Ops())
                if (op.kind == OpKind::Text)
                    out << op.item + "=" + op.text;
        return out;
    }
};

TEST(ReportGroups, HeadersOpenAndFootersCloseEachGroupOnItsOwnRecords)
{
    Grouped g({{"ANA", 2}, {"BIA", 1}, {"CAIO", 2}});
    // A change of group shows only with the next record, yet the footer has to print the one
    // before it: ANA's footer says ANA2, not BIA1. The last group has no next record and is closed
    // by the end of the data.
    EXPECT_EQ(g.Sequence(g.report.Prepare()).join(' '),
              "GroupName=ANA Title=ANA1 Title=ANA2 LastTitle=ANA2 "
              "GroupName=BIA Title=BIA1 LastTitle=BIA1 "
              "GroupName=CAIO Title=CAIO1 Title=CAIO2 LastTitle=CAIO2");

    // Without footer the header still opens each group.
    g.header->GroupFooter = nullptr;
    EXPECT_EQ(g.Sequence(g.report.Prepare()).filter("GroupName=").size(), 3);
}

TEST(ReportGroups, AnOuterGroupRestartsTheInnerOneEvenWhenItsKeyRepeats)
{
    Report report;
    ListDataSource rows{{"REGIAO", "FAVORECIDO"}};
    // The payee is ANA in all three rows, so the inner key alone would make a single group. Only
    // the region changes, and that must close the inner group and open it again.
    for (const auto &[region, payee] : {std::pair{"SUL", "ANA"}, {"SUL", "ANA"}, {"NORTE", "ANA"}})
        rows.AddRow({region, payee});
    report.SetSource(&rows);
    Band *outer = report.AddBand(BandKind::GroupHeader, "RegionHeader", 10);
    // A key may be computed instead of read from a field. It only decides where a group ends: the
    // header still prints SUL from the field, not sul.
    outer->GroupExpression = [&] { return rows.FieldText("REGIAO").toLower(); };
    outer->Add<DataField>("Region")->SetField("REGIAO");
    Band *inner = report.AddBand(BandKind::GroupHeader, "PayeeHeader", 10);
    inner->GroupField = "FAVORECIDO";
    inner->Add<DataField>("Payee")->SetField("FAVORECIDO");
    Band *innerFooter = report.AddBand(BandKind::GroupFooter, "PayeeFooter", 10);
    innerFooter->Add<Label>("PayeeEnd")->SetCaption("fim");
    inner->GroupFooter = innerFooter;
    report.AddBand(BandKind::Detail, "DetailBand1", 10)->Add<DataField>("Row")->SetField("REGIAO");
    QStringList seq;
    const PreparedPage page = report.Prepare().Page(0);
    for (const PageOp &op : page.Ops())
        if (op.kind == OpKind::Text)
            seq << op.text;
    EXPECT_EQ(seq.join(' '), "SUL ANA SUL SUL fim NORTE ANA NORTE fim");
}

TEST(ReportGroups, SumsRunPerGroupAndOverTheWholeReport)
{
    Report report;
    ListDataSource rows{{"FAVORECIDO", "VALOR"}};
    // The amounts are text with a decimal comma. "x" is not a number and adds nothing, so BIA sums
    // to 1000 and the total is 10.5 + 2 + 1000 = 1012.5.
    for (const auto &[payee, value] : {std::pair{"ANA", "10,5"}, {"ANA", "2"}, {"BIA", "x"}, {"BIA", "1000"}})
        rows.AddRow({payee, value});
    report.SetSource(&rows);
    Band *header = report.AddBand(BandKind::GroupHeader, "GroupHeaderBand1", 10);
    header->GroupField = "FAVORECIDO";
    report.AddBand(BandKind::Detail, "DetailBand1", 10);
    Band *footer = report.AddBand(BandKind::GroupFooter, "GroupFooterBand1", 10);
    header->GroupFooter = footer;
    footer->Add<DataSum>("GroupSum")->SetField("VALOR");
    auto *total = report.AddBand(BandKind::Summary, "SummaryBand1", 10)->Add<DataSum>("Total");
    total->SetField("VALOR");
    // The mask uses comma and point the English way while the output has the Brazilian signs:
    // 1012.5 becomes 1.012,5. GroupSum has no mask and prints two decimals.
    total->SetMask("#,##0.0");
    for (int run = 0; run < 2; ++run) {  // a second preparation starts from zero
        const PreparedPage page = report.Prepare().Page(0);
        EXPECT_EQ(page.TextOf("GroupSum"), "12,50\n1.000,00");
        EXPECT_EQ(page.TextOf("Total"), "1.012,5");
    }
}

TEST(ReportGroups, AKeptTogetherGroupThatDoesNotFitStartsANewPage)
{
    const double room = A4SizePx(Orientation::Portrait).height() - MmToPx(5);
    // The first group leaves room for the header and a few titles only.
    const int firstTitles = int((room - 30 - 25 - 30 - 3 * 20 - 25) / 20);
    // About 1103.6 pixels of room make firstTitles int(933.6 / 20) = 46. ANA takes 30 + 46 * 20 +
    // 25 = 975 and leaves 128.6, enough for BIA's header and some titles but not for its whole 30
    // + 6 * 20 + 25 = 175.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Grouped g({{"ANA", firstTitles}, {"BIA", 6}});
        g.header->KeepTogether = keep;
        const PreparedReport p = g.report.Prepare();
        ASSERT_EQ(p.PageCount(), 2);
        // Both runs give two pages and end BIA on the second; only the place of its header tells
        // them apart.
        EXPECT_EQ(p.Page(0).TextOf("GroupName"), keep ? "ANA" : "ANA\nBIA");
        EXPECT_EQ(p.Page(1).TextOf("LastTitle"), "BIA6");
    }
}

} // namespace
} // namespace report::test
