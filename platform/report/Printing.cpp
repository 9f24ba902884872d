/*
 * Sends a prepared report to a printer or a PDF file. Print sets up a QPrinter from the settings,
 * then PrintTo scales design pixels to it and paints the pages. An object given to SetCurrent is
 * only borrowed, so it must stay alive until replaced.
 */
#include "platform/report/Printing.h"

#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"
#include "platform/rtl/Exceptions.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

namespace {
PrinterSystem *g_current = nullptr;
}

QStringList PrinterSystem::Printers() const
{
    return QPrinterInfo::availablePrinterNames();
}

void PrinterSystem::Print(const PreparedReport &report, const PrintSettings &settings)
{
    // PrintTo reads Page(0) for the page layout, so a report without pages must stop here.
    if (report.PageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!settings.OutputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(settings.OutputFile);
    } else {
        const QStringList names = Printers();
        // An index outside the list, such as -1, leaves QPrinter on the default printer.
        if (settings.PrinterIndex >= 0 && settings.PrinterIndex < names.size())
            printer.setPrinterName(names[settings.PrinterIndex]);
        if (!printer.isValid())
            throw rtl::Exception(QStringLiteral("Nenhuma impressora disponível."));
    }
    printer.setDocName(report.Title());
    printer.setCopyCount(std::max(1, settings.Copies));
    PrintTo(report, printer);
}

PrinterSystem &PrinterSystem::Current()
{
    static PrinterSystem system;
    return g_current ? *g_current : system;
}

void PrinterSystem::SetCurrent(PrinterSystem *system)
{
    g_current = system;
}

int FindPrinter(const QStringList &printers, const QString &text)
{
    // Empty text is contained in every name, so it finds index 0 unless the list is empty.
    const QString wanted = text.toUpper();
    for (int i = 0; i < printers.size(); ++i)
        if (printers[i].toUpper().contains(wanted))
            return i;
    return -1;
}

void PrintTo(const PreparedReport &report, QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(report.Page(0).Layout());
    QPainter painter;
    if (!painter.begin(&printer))
        throw rtl::Exception(QStringLiteral("Não foi possível iniciar a impressão."));
    // At 1200 dpi the scale is 1200 / 96.0 = 12.5 device dots per design pixel.
    report.PaintAll(painter, printer, printer.resolution() / kDesignDpi);
    if (!painter.end())
        throw rtl::Exception(QStringLiteral("Falha ao imprimir o relatório."));
}

} // namespace report
