#include "platform/ui/PageControl.h"

#include "platform/ui/FormScroll.h"

#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"

#include <QResizeEvent>

namespace ui {

TTabSheet::TTabSheet(TPageControl *pageControl, const QString &name, const QString &caption)
    : Control<QWidget>(nullptr), m_pageControl(pageControl), m_caption(caption)
{
    setObjectName(name);
    if (pageControl) {
        pageControl->m_stack->addWidget(this);
        pageControl->m_pages.append(this);
        if (!pageControl->m_active)
            pageControl->m_active = this;
        pageControl->Sync();
    }
}

void TTabSheet::SetCaption(const QString &c)
{
    m_caption = c;
    if (m_pageControl) m_pageControl->Sync();
}

void TTabSheet::SetTabVisible(bool on)
{
    m_tabVisible = on;
    if (m_pageControl) m_pageControl->Sync();
}

int TTabSheet::PageIndex() const { return m_pageControl ? int(m_pageControl->m_pages.indexOf(const_cast<TTabSheet *>(this))) : -1; }

void TTabSheet::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    ArrangeAligned(this);
}

TPageControl::TPageControl(QWidget *parent, const QString &name)
    : Control<QWidget>(parent), m_bar(new QTabBar(this)), m_stack(new QStackedWidget(this))
{
    setObjectName(name);
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->setDrawBase(true);
    m_bar->setExpanding(false);
    connect(m_bar, &QTabBar::tabBarClicked, this, [this](int i) { TabClicked(i); });
    // The bar moves to a pressed tab after the click was handled, and to
    // another on the wheel: it shows the active page, whatever it did.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int) {
        const int tab = int(m_tabPages.indexOf(m_active));
        if (m_syncing || m_bar->currentIndex() == tab)
            return;
        m_syncing = true;
        m_bar->setCurrentIndex(tab);
        m_syncing = false;
    });
}

int TPageControl::ActivePageIndex() const { return m_active ? int(m_pages.indexOf(m_active)) : -1; }

QStringList TPageControl::VisibleTabs() const
{
    QStringList out;
    for (TTabSheet *p : m_tabPages) out << p->Caption();
    return out;
}

// The bar shows the sheets whose tab is visible; the shown page is the active
// page, whether its tab is visible or not.
void TPageControl::Sync()
{
    m_syncing = true;
    while (m_bar->count()) m_bar->removeTab(0);
    m_tabPages.clear();
    for (TTabSheet *p : m_pages) {
        if (!p->m_tabVisible) continue;
        m_bar->addTab(p->m_caption);
        m_tabPages.append(p);
    }
    const int tab = int(m_tabPages.indexOf(m_active));
    m_bar->setCurrentIndex(tab);
    m_bar->setVisible(!m_tabPages.isEmpty());
    if (m_active) m_stack->setCurrentWidget(m_active);
    m_stack->setVisible(m_active != nullptr);
    m_syncing = false;
    Place();
}

void TPageControl::SetActivePage(TTabSheet *page)
{
    if (page == m_active)
        return;
    TTabSheet *old = m_active;
    m_active = page;
    Sync();
    FitScrolledClient(this);
    if (old && old->OnHide) Application()->Fire(old, [old] { old->OnHide(old); });
    if (page && page->OnShow) Application()->Fire(page, [page] { page->OnShow(page); });
}

void TPageControl::TabClicked(int tabIndex)
{
    if (m_syncing || tabIndex < 0 || tabIndex >= m_tabPages.size())
        return;
    TTabSheet *page = m_tabPages[tabIndex];
    if (page == m_active)
        return;
    Application()->Dispatch(this, [&] {
        if (OnChanging) OnChanging(this);
        // A clicked tab takes the focus from a control on the page it hides,
        // whose exit may refuse it; left to Qt, the focus would pass through
        // the next control in the form's chain, entering and leaving a field
        // the clerk never touched.
        if (!TakeFocusFromPage())
            return;
        SetActivePage(page);
        if (OnChange) OnChange(this);
    });
    Sync();
}

bool TPageControl::TakeFocusFromPage()
{
    TForm *form = FormOf(this);
    QWidget *focused = form ? form->ActiveControl() : nullptr;
    if (!focused || !m_active || !m_active->isAncestorOf(focused))
        return true;
    return form->SetActiveControl(this) && form->ActiveControl() == this;
}

void TPageControl::Place()
{
    const int barH = !m_bar->isHidden() ? m_bar->sizeHint().height() : 0;
    m_bar->setGeometry(0, 0, width(), barH);
    m_stack->setGeometry(0, barH, width(), height() - barH);
}

void TPageControl::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    Place();
}

void ActivateSheetsOf(QWidget *control)
{
    QList<TTabSheet *> chain;
    for (QWidget *w = control; w && !qobject_cast<TForm *>(w); w = w->parentWidget())
        if (auto *s = qobject_cast<TTabSheet *>(w))
            chain.prepend(s);
    for (TTabSheet *s : chain)
        if (s->PageControl())
            s->PageControl()->SetActivePage(s);
}

} // namespace ui
