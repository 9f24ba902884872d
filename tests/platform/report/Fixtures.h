/*
 * Builds a two-column report over generated in-memory rows and runs external programs while
 * capturing what they print. Constructing a Listing fills the row source, hands its address to the
 * report, then adds the four bands, so a test needs only a row count. The band heights used for
 * layout also feed the rows-per-page arithmetic, which keeps expected page breaks in step with the
 * bands.
 */
#pragma once
// Shared fixtures of the report tests: a small listing, external tools.
#include "platform/report/DataSource.h"
#include "platform/report/Fonts.h"
#include "platform/report/Report.h"
#include "platform/rtl/Clock.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace report::test {

// A listing as the browses print it: header with title, column header,
// one data field per column, footer with page number.
struct Listing {
    static constexpr double kHeader = 60, kColumns = 20, kDetail = 20, kFooter = 30;

    Report report;
    ListDataSource rows{{"CODIGO", "NOME"}};
    Band *header, *columns, *detail, *footer;

    explicit Listing(int rowCount)
    {
        report.ReportTitle = QStringLiteral("Listagem de Testes");
        report.SetMargins(5, 10, 10, 0);
        // Values follow the field order given to rows; row 3 is "3", "Linha 3". A count of zero
        // adds no rows.
        for (int i = 1; i <= rowCount; ++i)
            rows.AddRow({QString::number(i), QStringLiteral("Linha %1").arg(i)});
        report.SetSource(&rows);

        header = report.AddBand(BandKind::PageHeader, QStringLiteral("QRBand2"), kHeader);
        auto *title = header->Add<Label>(QStringLiteral("QRLabel1"));
        title->SetCaption(report.ReportTitle);
        title->SetGeometry(0, 10, header->Width(), 24);
        title->SetFontSize(14);
        title->SetAlignment(Align::Right);

        columns = report.AddBand(BandKind::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), kColumns);
        detail = report.AddBand(BandKind::Detail, QStringLiteral("DetailBand1"), kDetail);
        // Heading and data field share left, so they line up: CODIGO starts at 1, NOME at 1 + 120
        // + 10 = 131.
        double left = 1;
        for (const QString &f : rows.Fields()) {
            auto *head = columns->Add<Label>(QStringLiteral("Label") + f);
            head->SetCaption(f);
            head->SetGeometry(left, 2, 120, 16);
            head->SetBold(true);
            head->SetTransparent(true);
            auto *field = detail->Add<DataField>(QStringLiteral("Field") + f);
            field->SetField(f);
            field->SetGeometry(left, 2, 120, 16);
            left += 120 + 10;
        }

        footer = report.AddBand(BandKind::PageFooter, QStringLiteral("QRBand4"), kFooter);
        auto *page = footer->Add<SysData>(QStringLiteral("QRSysData2"));
        page->SetData(SysDataKind::PageNumber);
        page->SetText(QStringLiteral("Página: "));
        page->SetGeometry(600, 8, 100, 16);
    }

    // Detail rows a page holds: what is left under header and column header
    // above the footer.
    int RowsPerPage() const
    {
        // Repeats the first margin passed to SetMargins; change both together.
        const double top = MmToPx(5);
        const double bottom = report.PageSize().height() - kFooter;
        // The cast drops a partial row: 950 between top and bottom leaves 870, and 870 / 20 = 43.5
        // gives 43.
        return int((bottom - top - kHeader - kColumns) / kDetail);
    }
};

struct ToolResult {
    int exitCode = -1;
    QString out;
};

inline ToolResult RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A program that fails to start or runs past 60 seconds yields exit code -1 and empty output.
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace report::test
