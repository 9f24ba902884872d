// A 1,000-page listing written to PDF through the report layer, against the
// same pages drawn straight onto a QPdfWriter.
#include "platform/report/DataSource.h"
#include "platform/report/Fonts.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

namespace {

using namespace report;

constexpr int kPages = 1000;
constexpr int kColumns = 8;
// Column c starts 1 + c * 91 px in from the bands' left edge, 85 px for the text and 6 for the
// gap: column 2 starts at 183. Listing and DirectPdf both place their columns by this sum, which
// keeps the two layouts alike.
constexpr double kColumnWidth = 85, kGap = 6;
constexpr double kHeader = 50, kColumnHeader = 18, kDetail = 16, kFooter = 24;
// The 5 and 10 mm are the same figures Listing passes to SetMargins; changing one place alone
// moves the hand-drawn pages away from the report's.
const double kTop = MmToPx(5), kLeft = MmToPx(10);

// Counts the whole detail rows that fit between the column header and the footer; int() drops the
// fraction, so the last row stays clear of the footer. With an A4 page of about 1123 px, room is
// about 1012 px and 1012 / 16 = 63.2 gives 63 rows. Listing sizes its data by this and DirectPdf
// its row loop, so both follow a change of band height.
int RowsPerPage()
{
    const double room = A4SizePx(Orientation::Portrait).height() - kFooter - kTop - kHeader - kColumnHeader;
    return int(room / kDetail);
}

// Shared by both writers so that they set the same text: Cell(0, 0) is "1" and Cell(62, 3) is
// "Valor 63.3".
QString Cell(int row, int col)
{
    return col == 0 ? QString::number(row + 1) : QStringLiteral("Valor %1.%2").arg(row + 1).arg(col);
}

// The report is given the address of rows, so the pair has to stay in one object that is neither
// copied nor moved. Declaring rows first also means it is destroyed after the report.
struct Listing {
    ListDataSource rows;
    Report report;

    Listing()
    {
        QStringList fields;
        for (int c = 0; c < kColumns; ++c)
            fields << QStringLiteral("CAMPO%1").arg(c);
        rows = ListDataSource(fields);
        // At 63 rows a page this makes 63,000 rows. The page rates below are worked out from
        // kPages, not from a page count asked of the report, so the data has to fill that many
        // pages.
        const int count = kPages * RowsPerPage();
        for (int r = 0; r < count; ++r) {
            QStringList values;
            for (int c = 0; c < kColumns; ++c)
                values << Cell(r, c);
            rows.AddRow(values);
        }
        report.ReportTitle = QStringLiteral("Listagem de Contratos");
        report.SetMargins(5, 10, 10, 0);
        report.SetSource(&rows);
        Band *header = report.AddBand(BandKind::PageHeader, "QRBand2", kHeader);
        auto *title = header->Add<Label>("QRLabel1");
        title->SetCaption(report.ReportTitle);
        title->SetFontSize(14);
        title->SetAlignment(Align::Right);
        title->SetTransparent(true);
        title->SetGeometry(0, 10, header->Width(), 24);
        Band *columns = report.AddBand(BandKind::ColumnHeader, "ColumnHeaderBand1", kColumnHeader);
        Band *detail = report.AddBand(BandKind::Detail, "DetailBand1", kDetail);
        for (int c = 0; c < kColumns; ++c) {
            const double left = 1 + c * (kColumnWidth + kGap);
            auto *head = columns->Add<Label>(QStringLiteral("H%1").arg(c));
            head->SetCaption(fields[c]);
            head->SetBold(true);
            head->SetTransparent(true);
            head->SetGeometry(left, 1, kColumnWidth, 14);
            auto *field = detail->Add<DataField>(QStringLiteral("F%1").arg(c));
            field->SetField(fields[c]);
            field->SetTransparent(true);
            field->SetAlignment(c == 0 ? Align::Right : Align::Left);
            field->SetGeometry(left, 1, kColumnWidth, 14);
        }
        Band *footer = report.AddBand(BandKind::PageFooter, "QRBand4", kFooter);
        auto *line = footer->Add<Shape>("ShapeRodape");
        line->SetKind(ShapeKind::HorLine);
        line->SetGeometry(0, 0, footer->Width(), 2);
        auto *page = footer->Add<SysData>("QRSysData2");
        page->SetData(SysDataKind::PageNumber);
        page->SetText(QStringLiteral("Página: "));
        page->SetTransparent(true);
        page->SetGeometry(footer->Width() - 100, 6, 100, 14);
    }
};

// The listing is built on the first call and shared from then on. The benchmarks call this ahead
// of their timed loops, which keeps the filling of the rows out of the measurement.
Listing &TheListing()
{
    static Listing listing;
    return listing;
}

// The same pages, drawn by hand.
void DirectPdf(const QString &path)
{
    // The writer is declared before the painter, so on return the painter ends first and the
    // writer is still there to finish the file.
    QPdfWriter writer(path);
    // At 96 dpi one painter unit is 1/96 inch, and the zero margins put the origin at the page's
    // corner; that is why kLeft and kTop are added by hand to the positions below.
    writer.setResolution(96);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    const QFont title = ReportFont("Arial", 14), bold = ReportFont("Arial", 8, true), plain = ReportFont("Arial", 8);
    const double width = A4SizePx(Orientation::Portrait).width() - 2 * kLeft;
    const double footerTop = A4SizePx(Orientation::Portrait).height() - kFooter;
    const int perPage = RowsPerPage();
    int row = 0;
    for (int page = 0; page < kPages; ++page) {
        // The writer starts with a page already open, so 1000 pages take 999 calls.
        if (page > 0)
            writer.newPage();
        p.setFont(title);
        p.drawText(QRectF(kLeft, kTop + 10, width, 24), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                   QStringLiteral("Listagem de Contratos"));
        p.setFont(bold);
        double y = kTop + kHeader;
        for (int c = 0; c < kColumns; ++c)
            p.drawText(QRectF(kLeft + 1 + c * (kColumnWidth + kGap), y + 1, kColumnWidth, 14),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("CAMPO%1").arg(c));
        y += kColumnHeader;
        p.setFont(plain);
        // row runs on across pages while r and y start afresh: at 63 rows a page, the second page
        // begins at row 63, printed as 64.
        for (int r = 0; r < perPage; ++r, ++row, y += kDetail)
            for (int c = 0; c < kColumns; ++c)
                p.drawText(QRectF(kLeft + 1 + c * (kColumnWidth + kGap), y + 1, kColumnWidth, 14),
                           (c == 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine,
                           Cell(row, c));
        p.drawLine(QPointF(kLeft, footerTop + 1), QPointF(kLeft + width, footerTop + 1));
        p.drawText(QRectF(kLeft + width - 100, footerTop + 6, 100, 14), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QStringLiteral("Página: %1").arg(page + 1));
    }
}

double Seconds(const std::function<void()> &fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReportListingToPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    Listing &l = TheListing();
    for (auto _ : state)
        l.report.ExportPdf(dir.filePath("report.pdf"));
    // kIsRate divides by CPU time here, as the registration does not ask for real time;
    // BM_RatioToDirect divides by wall time, so the two sets of rates are not interchangeable.
    state.counters["pages_per_s"] = benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DirectPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state)
        DirectPdf(dir.filePath("direct.pdf"));
    state.counters["pages_per_s"] = benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}

// Both in one run, so the ratio compares like with like.
void BM_RatioToDirect(benchmark::State &state)
{
    QTemporaryDir dir;
    Listing &l = TheListing();
    double reportTime = 0, directTime = 0;
    for (auto _ : state) {
        // The two writers take turns within each iteration, so a slow spell of the machine tends
        // to fall on both.
        reportTime += Seconds([&] { l.report.ExportPdf(dir.filePath("report.pdf")); });
        directTime += Seconds([&] { DirectPdf(dir.filePath("direct.pdf")); });
    }
    state.counters["report_pages_per_s"] = kPages * state.iterations() / reportTime;
    state.counters["direct_pages_per_s"] = kPages * state.iterations() / directTime;
    // Taken from the summed times: 6 s of report against 4 s of direct drawing gives 1.5, and
    // above 1 the report layer is the slower.
    state.counters["ratio"] = reportTime / directTime;
}

BENCHMARK(BM_ReportListingToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DirectPdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RatioToDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin while being constructed; a
    // value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
