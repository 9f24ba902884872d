#include "platform/report/PreviewModel.h"

#include <algorithm>

namespace report {

namespace {

struct ZoomEntry {
    const char *text;
    ZoomMode mode;
    int percent;
};

const ZoomEntry kZoomChoices[] = {
    {"Largura da Página", ZoomMode::PageWidth, 0},
    {"Página Inteira", ZoomMode::WholePage, 0},
    {"Tamanho Normal", ZoomMode::Percent, 100},
    {"10%", ZoomMode::Percent, 10},
    {"25%", ZoomMode::Percent, 25},
    {"50%", ZoomMode::Percent, 50},
    {"75%", ZoomMode::Percent, 75},
    {"100%", ZoomMode::Percent, 100},
    {"150%", ZoomMode::Percent, 150},
};

} // namespace

void PreviewModel::SetPages(int count, QSizeF pageSize)
{
    m_count = std::max(0, count);
    m_pageSize = pageSize;
    Show(std::clamp(m_page, 1, std::max(1, m_count)), 0);
}

void PreviewModel::GoTo(int page)
{
    Show(std::clamp(page, 1, std::max(1, m_count)), 0);
}

void PreviewModel::Show(int page, double y)
{
    const bool pageChanged = page != m_page;
    m_page = page;
    m_x = std::clamp(m_x, 0.0, MaxScrollX());
    m_y = std::clamp(y, 0.0, MaxScrollY());
    // The page number is announced even when it stays, so a page box that
    // was typed into shows the page really shown.
    emit PageChanged(m_page);
    if (pageChanged)
        emit StatusChanged(StatusText());
    emit Changed();
}

QStringList PreviewModel::ZoomChoices()
{
    QStringList out;
    for (const ZoomEntry &c : kZoomChoices)
        out << QString::fromUtf8(c.text);
    return out;
}

void PreviewModel::SetZoomChoice(int index)
{
    if (index < 0 || index >= int(std::size(kZoomChoices)))
        return;
    SetZoom(kZoomChoices[index].mode, kZoomChoices[index].percent);
}

int PreviewModel::ZoomChoice() const
{
    for (int i = 0; i < int(std::size(kZoomChoices)); ++i)
        if (IsZoomChoice(i))
            return i;
    return -1;
}

bool PreviewModel::IsZoomChoice(int index) const
{
    if (index < 0 || index >= int(std::size(kZoomChoices)))
        return false;
    const ZoomEntry &c = kZoomChoices[index];
    return c.mode == m_zoom && (m_zoom != ZoomMode::Percent || c.percent == m_percent);
}

void PreviewModel::SetZoom(ZoomMode mode, int percent)
{
    m_zoom = mode;
    m_percent = std::clamp(percent, 10, 150);
    Show(m_page, m_y);
}

double PreviewModel::Scale() const
{
    const double w = std::max(1.0, m_viewport.width() - 2 * kGap) / m_pageSize.width();
    const double h = std::max(1.0, m_viewport.height() - 2 * kGap) / m_pageSize.height();
    switch (m_zoom) {
    case ZoomMode::PageWidth: return w;
    case ZoomMode::WholePage: return std::min(w, h);
    case ZoomMode::Percent: break;
    }
    return m_percent / 100.0;
}

int PreviewModel::ZoomPercent() const
{
    return int(Scale() * 100 + 0.5);
}

void PreviewModel::SetViewport(QSizeF size)
{
    m_viewport = size;
    Show(m_page, m_y);
}

QSizeF PreviewModel::ContentSize() const
{
    return m_pageSize * Scale() + QSizeF(2 * kGap, 2 * kGap);
}

double PreviewModel::MaxScrollX() const
{
    return std::max(0.0, ContentSize().width() - m_viewport.width());
}

double PreviewModel::MaxScrollY() const
{
    return std::max(0.0, ContentSize().height() - m_viewport.height());
}

void PreviewModel::SetScroll(double x, double y)
{
    const double nx = std::clamp(x, 0.0, MaxScrollX());
    const double ny = std::clamp(y, 0.0, MaxScrollY());
    if (nx == m_x && ny == m_y)
        return;
    m_x = nx;
    m_y = ny;
    emit Changed();
}

// Page Down scrolls ten steps; at the foot of a page it shows the next page
// from its top, and at the foot of the last page the top of that page.
void PreviewModel::PageDownKey()
{
    if (m_y < MaxScrollY())
        SetScroll(m_x, m_y + kPageSteps * kScrollStep);
    else
        Show(std::min(m_page + 1, std::max(1, m_count)), 0);
}

// Page Up mirrors it: at the top of a page the previous page from its foot,
// at the top of the first page the foot of that page.
void PreviewModel::PageUpKey()
{
    if (m_y > 0)
        SetScroll(m_x, m_y - kPageSteps * kScrollStep);
    else
        Show(std::max(m_page - 1, 1), MaxScrollY());
}

QString PreviewModel::StatusText() const
{
    return QStringLiteral("Página %1 de %2").arg(m_page).arg(m_count);
}

} // namespace report
