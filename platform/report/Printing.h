#pragma once
// Printing through QPrinter. The installed-printer list and the print job
// go through one replaceable object, so machines without printers (CI) can
// stand in their own.
#include <QStringList>

class QPrinter;

namespace report {

class PreparedReport;
struct PrintSettings;

class PrinterSystem {
public:
    virtual ~PrinterSystem() = default;
    // Names of the installed printers, as the system gives them.
    virtual QStringList Printers() const;
    // Prints every page: one copy unless settings ask for more.
    // Throws rtl::Exception when no printer can be opened.
    virtual void Print(const PreparedReport &report, const PrintSettings &settings);

    // The printer system in use; null restores the system's own.
    static PrinterSystem &Current();
    static void SetCurrent(PrinterSystem *system);
};

// Index of the first printer whose upper-cased name contains the upper-cased
// text, or -1.
int FindPrinter(const QStringList &printers, const QString &text);

// Draws the pages onto a printer that is already set up.
void PrintTo(const PreparedReport &report, QPrinter &printer);

} // namespace report
