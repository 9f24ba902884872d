#pragma once
// Page control: a tab bar over stacked sheets. Unlike QTabWidget, hiding a
// sheet's tab leaves it the active page when it was.
#include "platform/ui/Controls.h"

#include <QStackedWidget>
#include <QTabBar>

namespace ui {

class TPageControl;

class TTabSheet : public Control<QWidget> {
    Q_OBJECT
public:
    explicit TTabSheet(TPageControl *pageControl, const QString &name = {}, const QString &caption = {});
    TPageControl *PageControl() const { return m_pageControl; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &c);
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool on);
    int PageIndex() const;
    // OnShow: fired when the sheet becomes the shown page.
    TNotifyEvent OnShow, OnHide;
protected:
    void resizeEvent(QResizeEvent *e) override;
private:
    friend class TPageControl;
    TPageControl *m_pageControl;
    QString m_caption;
    bool m_tabVisible = true;
};

class TPageControl : public Control<QWidget> {
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr, const QString &name = {});
    TTabSheet *AddPage(const QString &name, const QString &caption) { return new TTabSheet(this, name, caption); }
    int PageCount() const { return int(m_pages.size()); }
    TTabSheet *Pages(int i) const { return m_pages.value(i); }
    TTabSheet *ActivePage() const { return m_active; }
    // From code: fires the sheet's OnShow but not OnChange (the platform's rule).
    void SetActivePage(TTabSheet *page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int i) { SetActivePage(Pages(i)); }
    // Tabs the user can see, in page order.
    QStringList VisibleTabs() const;
    TNotifyEvent OnChanging;
    QTabBar *TabBar() const { return m_bar; }
protected:
    void resizeEvent(QResizeEvent *e) override;
private:
    friend class TTabSheet;
    void Sync();
    void TabClicked(int tabIndex);
    // The focus leaves the shown page for the control itself; false when
    // the focused control's exit kept it.
    bool TakeFocusFromPage();
    void Place();
    QTabBar *m_bar;
    QStackedWidget *m_stack;
    QList<TTabSheet *> m_pages;
    QList<TTabSheet *> m_tabPages;  // page of each tab of the bar
    TTabSheet *m_active = nullptr;
    bool m_syncing = false;
};

// Makes every sheet on the way to the control the active page of its page control, outermost first.
void ActivateSheetsOf(QWidget *control);

} // namespace ui
