#include "platform/report/Report.h"

#include "platform/report/DataSource.h"
#include "platform/report/Printing.h"
#include "platform/report/PreviewWindow.h"
#include "platform/rtl/Clock.h"

#include <algorithm>

namespace report {

Band::Band(Report &report, BandKind kind, QString name, double height)
    : m_report(report), m_kind(kind), m_name(std::move(name)), m_height(height)
{
}

double Band::Width() const
{
    return m_report.PrintableWidth();
}

void Band::Adopt(std::unique_ptr<Item> item)
{
    item->m_band = this;
    m_items.push_back(std::move(item));
    m_report.ForgetNames();
}

void Band::Remove(Item *item)
{
    std::erase_if(m_items, [item](const std::unique_ptr<Item> &p) { return p.get() == item; });
    m_report.ForgetNames();
}

Item *Band::Find(const QString &name) const
{
    for (const auto &item : m_items)
        if (item->Name() == name)
            return item.get();
    return nullptr;
}

Item *Band::LastItem() const
{
    Item *last = nullptr;
    for (const auto &item : m_items)
        if (!last || item->Right() > last->Right())
            last = item.get();
    return last;
}

void Band::Restack(Item *item, bool toFront)
{
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [item](const std::unique_ptr<Item> &p) { return p.get() == item; });
    if (it == m_items.end())
        return;
    std::unique_ptr<Item> moved = std::move(*it);
    m_items.erase(it);
    if (toFront)
        m_items.push_back(std::move(moved));
    else
        m_items.insert(m_items.begin(), std::move(moved));
    m_report.ItemMoved(*item);
}

void Band::KeepLayout()
{
    m_kept.clear();
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->m_keptAt = int(i);
        m_kept.push_back(m_items[i]->Snapshot());
    }
    m_keptHeight = m_height;
    m_keptEnabled = m_enabled;
    m_layoutKept = true;
}

void Band::RestoreLayout()
{
    // A band never kept has no layout to go back to, not an empty one.
    if (!m_layoutKept)
        return;
    std::vector<std::unique_ptr<Item>> items(m_kept.size());
    // A form refilled per record usually gets back the very items it had,
    // perhaps restacked: the report's names still point at them then.
    bool replaced = false;
    std::vector<const Item *> moved;
    for (size_t i = 0; i < m_items.size(); ++i) {
        auto &item = m_items[i];
        const int at = item->m_keptAt;
        if (at >= 0 && size_t(at) < items.size() && !items[size_t(at)]) {
            if (size_t(at) != i)
                moved.push_back(item.get());
            items[size_t(at)] = std::move(item);
        } else {
            replaced = true;
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]) {
            items[i]->Restore(*m_kept[i]);
        } else {
            items[i] = m_kept[i]->Snapshot();
            replaced = true;
        }
    }
    m_items = std::move(items);
    if (replaced)
        m_report.ForgetNames();
    else
        for (const Item *item : moved)
            m_report.ItemMoved(*item);
    m_height = m_keptHeight;
    m_enabled = m_keptEnabled;
}

Report::Report() = default;
Report::~Report() = default;

double Report::PrintableWidth() const
{
    return PageSize().width() - MmToPx(m_margins.left() + m_margins.right());
}

Band *Report::AddBand(BandKind kind, const QString &name, double height)
{
    m_bands.push_back(std::make_unique<Band>(*this, kind, name, height));
    ForgetNames();
    return m_bands.back().get();
}

Band *Report::FindBand(const QString &name) const
{
    for (const auto &b : m_bands)
        if (b->Name() == name)
            return b.get();
    return nullptr;
}

Band *Report::BandOf(BandKind kind) const
{
    for (const auto &b : m_bands)
        if (b->Kind() == kind)
            return b.get();
    return nullptr;
}

void Report::KeepLayout()
{
    m_keptTitle = ReportTitle;
    for (const auto &b : m_bands)
        b->KeepLayout();
}

void Report::RestoreLayout()
{
    ReportTitle = m_keptTitle;
    for (const auto &b : m_bands)
        b->RestoreLayout();
}

Item *Report::Find(const QString &name) const
{
    // A form refilled per record looks its items up by name hundreds of
    // times a page: the first item of each name, in band and item order.
    if (!m_namesKnown) {
        m_names.clear();
        m_repeatedNames.clear();
        qsizetype items = 0;
        for (const auto &b : m_bands)
            items += qsizetype(b->Items().size());
        m_names.reserve(items);
        for (const auto &b : m_bands)
            for (const auto &item : b->Items()) {
                if (m_names.contains(item->Name()))
                    m_repeatedNames.insert(item->Name());
                else
                    m_names.insert(item->Name(), item.get());
            }
        m_namesKnown = true;
    }
    return m_names.value(name, nullptr);
}

void Report::ItemMoved(const Item &item)
{
    // Only for a name several items take can another of them now come first.
    if (!m_namesKnown || !m_repeatedNames.contains(item.Name()))
        return;
    for (const auto &b : m_bands)
        for (const auto &other : b->Items())
            if (other->Name() == item.Name()) {
                m_names.insert(item.Name(), other.get());
                return;
            }
}

namespace {

// Lays bands down page after page. Page header, title (page 1 only) and
// column header open a page; the footer closes it at the foot of the page,
// whose height is kept free for it.
class Pager {
public:
    Pager(Report &report, PreparedReport &out, rtl::TDateTime time)
        : m_report(report), m_out(out), m_time(time),
          m_header(report.BandOf(BandKind::PageHeader)),
          m_footer(report.BandOf(BandKind::PageFooter)),
          m_columns(report.BandOf(BandKind::ColumnHeader)),
          m_title(report.BandOf(BandKind::Title))
    {
        const QMarginsF m = report.Margins();
        m_left = MmToPx(m.left());
        m_top = MmToPx(m.top());
        m_footerTop = report.PageSize().height() - MmToPx(m.bottom());
        if (m_footer && m_footer->Enabled())
            m_footerTop -= m_footer->Height();
        for (const auto &band : report.Bands())
            for (const auto &item : band->Items())
                if (auto *sum = dynamic_cast<DataSum *>(item.get())) {
                    sum->Reset();
                    m_sums.push_back(sum);
                }
    }

    // A record is about to print: every sum takes its value.
    void Accumulate(DataSource *records)
    {
        for (DataSum *sum : m_sums)
            sum->Accumulate(records);
    }

    void StartPage(bool first)
    {
        m_out.Pages().emplace_back(m_report.PageSize());
        // A report prepared again draws about as much as last time.
        m_out.Pages().back().Ops().reserve(opsPerPage);
        m_y = m_top;
        if (m_header && (!first || m_header->PrintOnFirstPage()))
            Place(m_header);
        if (first && m_title)
            Place(m_title);
        if (m_columns)
            Place(m_columns);
        m_contentTop = m_y;
    }

    // Starts a new page unless the height fits the rest of this one, the
    // page is still empty, or it would not fit a page of its own either.
    void KeepRoom(double height)
    {
        if (m_y + height > m_footerTop + 0.001 && m_y > m_contentTop + 0.001
            && m_contentTop + height <= m_footerTop + 0.001) {
            FinishPage(false);
            StartPage(false);
        }
    }

    void Print(Band *band, DataSource *source)
    {
        if (!Ready(band))
            return;
        // A band that does not fit goes to a new page, unless the page holds
        // nothing yet and it could never fit.
        if (m_y + band->Height() > m_footerTop + 0.001 && m_y > m_contentTop + 0.001) {
            FinishPage(false);
            StartPage(false);
        }
        Emit(band, m_y, source);
        m_y += band->Height();
    }

    void FinishPage(bool last)
    {
        if (m_footer && (!last || m_footer->PrintOnLastPage()) && Ready(m_footer))
            Emit(m_footer, m_footerTop, m_report.Source());
    }

    std::vector<std::pair<size_t, size_t>> &PageCountOps() { return m_countOps; }
    size_t opsPerPage = 0;

private:
    bool Ready(Band *band)
    {
        if (!band->Enabled())
            return false;
        bool print = true;
        if (band->BeforePrint)
            band->BeforePrint(*band, print);
        return print && band->Enabled();
    }

    void Place(Band *band)
    {
        if (!Ready(band))
            return;
        Emit(band, m_y, m_report.Source());
        m_y += band->Height();
    }

    void Emit(Band *band, double top, DataSource *source)
    {
        const int number = int(m_out.Pages().size());
        PrintContext ctx{m_out, m_out.Pages().back(), QPointF(m_left, top), number, m_time, source,
                         m_report.ReportTitle, &m_countOps, number - 1};
        for (const auto &item : band->Items())
            if (item->Visible() && item->Enabled())
                item->Print(ctx);
        for (DataSum *sum : m_sums)
            if (sum->Parent() == band && (sum->ResetAfterPrint() || band->Kind() == BandKind::GroupFooter))
                sum->Reset();
    }

    Report &m_report;
    PreparedReport &m_out;
    rtl::TDateTime m_time;
    Band *m_header, *m_footer, *m_columns, *m_title;
    double m_left = 0, m_top = 0, m_footerTop = 0, m_y = 0, m_contentTop = 0;
    std::vector<std::pair<size_t, size_t>> m_countOps;
    std::vector<DataSum *> m_sums;
};

template <class F> void ForEachRecord(DataSource *source, F &&fn)
{
    if (!source) {
        fn();
        return;
    }
    struct Finish {
        DataSource *s;
        ~Finish() { s->Done(); }
    } finish{source};
    for (source->First(); !source->Eof(); source->Next())
        fn();
}

} // namespace

namespace {

// Group keys of every record, one list per group level, read in a first walk
// so that a group's end is known while its last record is still current.
struct Groups {
    std::vector<Band *> headers;
    std::vector<std::vector<QString>> keys;  // [level][record]
    int records = 0;

    Groups(const Report &report, DataSource *source)
    {
        for (const auto &b : report.Bands())
            if (b->Kind() == BandKind::GroupHeader)
                headers.push_back(b.get());
        keys.resize(headers.size());
        if (headers.empty() || !source)
            return;
        ForEachRecord(source, [&] {
            for (size_t g = 0; g < headers.size(); ++g) {
                const Band *h = headers[g];
                keys[g].push_back(h->GroupExpression ? h->GroupExpression() : source->FieldText(h->GroupField));
            }
            ++records;
        });
    }
    // The outermost level whose key differs between two records; an outer
    // change restarts every inner group too. headers.size() when none.
    size_t Break(int a, int b) const
    {
        if (a < 0 || b < 0 || a >= records || b >= records)
            return 0;
        for (size_t g = 0; g < headers.size(); ++g)
            if (keys[g][size_t(a)] != keys[g][size_t(b)])
                return g;
        return headers.size();
    }
    // Records in the group of a level that starts at a record.
    int Length(size_t level, int first) const
    {
        int last = first;
        while (last + 1 < records && Break(last, last + 1) > level)
            ++last;
        return std::max(1, last - first + 1);
    }
};

} // namespace

namespace {

// The sources of a report, each once, back in their places when the
// preparation ends or fails.
class Places {
public:
    explicit Places(const Report &report)
    {
        auto add = [this](DataSource *s) {
            if (s && std::find(m_sources.begin(), m_sources.end(), s) == m_sources.end())
                m_sources.push_back(s);
        };
        add(report.Source());
        for (const auto &b : report.Bands())
            add(b->Source());
        for (DataSource *s : m_sources)
            s->MarkPlace();
    }
    ~Places()
    {
        for (auto it = m_sources.rbegin(); it != m_sources.rend(); ++it)
            (*it)->RestorePlace();
    }
    Places(const Places &) = delete;
    Places &operator=(const Places &) = delete;

private:
    std::vector<DataSource *> m_sources;
};

} // namespace

PreparedReport Report::Prepare()
{
    const Places places(*this);
    if (BeforePrint)
        BeforePrint(*this);
    PreparedReport out;
    out.SetTitle(ReportTitle);
    out.SetDirectPdf(DirectPdf);
    // System data print the moment the preparation starts.
    Pager pager(*this, out, rtl::Now());
    pager.opsPerPage = m_opsPerPage;
    pager.StartPage(true);

    Band *detail = BandOf(BandKind::Detail);
    DataSource *records = detail && detail->Source() ? detail->Source() : m_source;
    std::vector<Band *> subs;
    for (const auto &b : m_bands)
        if (b->Kind() == BandKind::SubDetail)
            subs.push_back(b.get());
    const Groups groups(*this, records);
    const size_t levels = groups.headers.size();
    const double recordHeight = detail && detail->Enabled() ? detail->Height() : 0;
    int index = 0;
    ForEachRecord(records, [&] {
        for (size_t g = groups.Break(index - 1, index); g < levels; ++g) {
            Band *header = groups.headers[g];
            if (header->KeepTogether) {
                const Band *footer = header->GroupFooter;
                pager.KeepRoom(header->Height() + groups.Length(g, index) * recordHeight
                               + (footer && footer->Enabled() ? footer->Height() : 0));
            }
            pager.Print(header, records);
        }
        pager.Accumulate(records);
        if (detail)
            pager.Print(detail, records);
        for (Band *sub : subs)
            ForEachRecord(sub->Source(), [&] { pager.Print(sub, sub->Source() ? sub->Source() : records); });
        for (size_t g = levels; g-- > groups.Break(index, index + 1);)
            if (Band *footer = groups.headers[g]->GroupFooter)
                pager.Print(footer, records);
        ++index;
    });
    if (Band *summary = BandOf(BandKind::Summary))
        pager.Print(summary, records);
    pager.FinishPage(true);

    for (const PreparedPage &page : out.Pages())
        m_opsPerPage = std::max(m_opsPerPage, page.Ops().size());
    for (auto [page, op] : pager.PageCountOps()) {
        QString &text = out.Pages()[page].Ops()[op].text;
        text = PageCountText(text, out.PageCount());
    }
    return out;
}

void Report::Preview(const PreviewOptions &options)
{
    const PreparedReport prepared = Prepare();
    PreviewWindow window(prepared, m_printSettings, options);
    window.exec();
}

void Report::Print()
{
    PrinterSystem::Current().Print(Prepare(), m_printSettings);
}

void Report::ExportPdf(const QString &path)
{
    Prepare().ExportPdf(path);
}

} // namespace report
