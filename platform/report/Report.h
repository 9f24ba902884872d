#pragma once
// Banded reports: bands of items laid out on A4 pages and prepared into
// replayable pages, which the preview, the printer, the PDF writer and page
// images all draw from.
#include "platform/report/Items.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Units.h"

#include <QHash>
#include <QSet>
#include <QMarginsF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace report {

class DataSource;
class Report;

enum class BandKind {
    Title, PageHeader, ColumnHeader, GroupHeader, Detail, SubDetail, GroupFooter, Summary, PageFooter
};

class Band {
public:
    Band(Report &report, BandKind kind, QString name, double height);
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;

    const QString &Name() const { return m_name; }
    BandKind Kind() const { return m_kind; }
    Report &Owner() const { return m_report; }
    double Height() const { return m_height; }
    void SetHeight(double px) { m_height = px; }
    // Bands span the printable width of the page.
    double Width() const;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool e) { m_enabled = e; }

    // Page header on page 1 and page footer on the last page.
    bool PrintOnFirstPage() const { return m_onFirst; }
    void SetPrintOnFirstPage(bool b) { m_onFirst = b; }
    bool PrintOnLastPage() const { return m_onLast; }
    void SetPrintOnLastPage(bool b) { m_onLast = b; }

    // Records a detail or sub-detail band prints once each; without a source
    // a sub-detail prints once, a detail the report's records (or once).
    DataSource *Source() const { return m_source; }
    void SetSource(DataSource *s) { m_source = s; }

    // Group header: a new group starts where the key of the report's records
    // changes, from the field named or, when set, the expression. Groups
    // nest in the order their headers were added. The footer prints after
    // the group's last record; kept together, a group that would not fit
    // the rest of the page starts on a new one.
    QString GroupField;
    std::function<QString()> GroupExpression;
    Band *GroupFooter = nullptr;
    bool KeepTogether = false;

    // Called each time the band is about to print; clearing printBand skips
    // it this time. Items may be changed here.
    std::function<void(Band &band, bool &printBand)> BeforePrint;

    template <class T> T *Add(const QString &name)
    {
        auto item = std::make_unique<T>(name);
        T *raw = item.get();
        Adopt(std::move(item));
        return raw;
    }
    void Remove(Item *item);
    Item *Find(const QString &name) const;
    const std::vector<std::unique_ptr<Item>> &Items() const { return m_items; }
    // The item furthest right, or null for an empty band.
    Item *LastItem() const;

    // Records the band as it stands (its items' properties and stacking,
    // its height, whether it prints), and puts it back so: items added
    // since go, items removed since return.
    void KeepLayout();
    void RestoreLayout();

private:
    friend class Item;
    void Adopt(std::unique_ptr<Item> item);
    void Restack(Item *item, bool toFront);

    Report &m_report;
    BandKind m_kind;
    QString m_name;
    double m_height;
    bool m_enabled = true;
    bool m_onFirst = true;
    bool m_onLast = true;
    DataSource *m_source = nullptr;
    std::vector<std::unique_ptr<Item>> m_items;
    std::vector<std::unique_ptr<Item>> m_kept;
    double m_keptHeight = 0;
    bool m_keptEnabled = true;
    bool m_layoutKept = false;
};

struct PrintSettings {
    int PrinterIndex = -1;   // into Printers(); -1 is the default printer
    int Copies = 1;
    QString OutputFile;      // print to a PDF file instead of a printer
};

enum class ZoomMode { PageWidth, WholePage, Percent };

struct PreviewOptions {
    std::optional<QRect> geometry;   // a normal window here; maximised when unset
    ZoomMode zoom = ZoomMode::PageWidth;
    int percent = 100;
};

class Report {
public:
    Report();
    virtual ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString ReportTitle;
    // PDF through the report layer's own emission (see PreparedReport).
    bool DirectPdf = false;

    Orientation PageOrientation() const { return m_orientation; }
    void SetOrientation(Orientation o) { m_orientation = o; }
    QSizeF PageSize() const { return A4SizePx(m_orientation); }
    // Margins in millimetres.
    QMarginsF Margins() const { return m_margins; }
    void SetMargins(double top, double left, double right, double bottom)
    {
        m_margins = QMarginsF(left, top, right, bottom);
    }
    double PrintableWidth() const;

    Band *AddBand(BandKind kind, const QString &name, double height);
    Band *FindBand(const QString &name) const;
    // The first band of a kind, or null.
    Band *BandOf(BandKind kind) const;
    const std::vector<std::unique_ptr<Band>> &Bands() const { return m_bands; }

    Item *Find(const QString &name) const;
    template <class T> T *Find(const QString &name) const { return dynamic_cast<T *>(Find(name)); }

    // The layout as built, kept so that a report filled once per record
    // (a boleto per title) is refilled from it instead of built again.
    void KeepLayout();
    void RestoreLayout();

    DataSource *Source() const { return m_source; }
    void SetSource(DataSource *s) { m_source = s; }

    // Called once at the start of every preparation.
    std::function<void(Report &)> BeforePrint;

    PrintSettings &PrinterSettings() { return m_printSettings; }

    PreparedReport Prepare();
    // Prepares, shows the preview and returns when it is closed.
    void Preview(const PreviewOptions &options = {});
    // Prepares and prints with PrinterSettings.
    void Print();
    void ExportPdf(const QString &path);

private:
    Orientation m_orientation = Orientation::Portrait;
    QMarginsF m_margins{10, 10, 10, 10};
    std::vector<std::unique_ptr<Band>> m_bands;
    DataSource *m_source = nullptr;
    PrintSettings m_printSettings;
    QString m_keptTitle;
    // Items by name, rebuilt after the layout changed.
    mutable QHash<QString, Item *> m_names;
    mutable bool m_namesKnown = false;
    // Names taken by more than one item: which of them comes first depends
    // on the stacking too.
    mutable QSet<QString> m_repeatedNames;
    void ForgetNames() { m_namesKnown = false; }
    // The item moved within its band.
    void ItemMoved(const Item &item);
    // Operations of the fullest page of the last preparation.
    size_t m_opsPerPage = 0;
    friend class Band;
};

} // namespace report
