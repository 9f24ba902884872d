#include "platform/ui/FormScroll.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace ui {

namespace {

const char *const kScrollName = "FormClientScroll";

// The form's client: aligned children are laid out in it as they were on
// the form, the others keep their place.
class ScrolledClient : public QWidget {
public:
    using QWidget::QWidget;
protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        ArrangeAligned(this);
    }
};

QSize NeededInside(const QWidget *w);

// While the scrolled client is fitted, a page control needs the room of the
// page it shows (each page is fitted again as it is shown, so a grid that
// fills its page stays whole in view); whether the form must scroll at all
// is decided on what its largest pages need.
bool g_shownPagesOnly = false;

class ClientScroll : public Control<QScrollArea> {
public:
    explicit ClientScroll(TForm *form) : Control<QScrollArea>(form)
    {
        setObjectName(QLatin1String(kScrollName));
        SetTabStop(false);
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setBackgroundRole(QPalette::Window);
        auto *client = new ScrolledClient(this);
        client->setAutoFillBackground(true);
        client->setBackgroundRole(QPalette::Window);
        setWidget(client);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { Reveal(now); });
    }
    // The least client at which nothing is cut.
    QSize least;
    // The whole control is shown, not only the part of it that holds the focus.
    void Reveal(QWidget *w)
    {
        if (!w || !widget() || !widget()->isAncestorOf(w))
            return;
        if (TControl *c = ControlAt(w); c && widget()->isAncestorOf(c->Widget()))
            w = c->Widget();
        // The whole control, not the text cursor an edit reports as its focus:
        // its far corner first, then its near one, which wins when it is
        // larger than the view.
        const QRect r(w->mapTo(widget(), QPoint()), w->size());
        ensureVisible(r.right(), r.bottom(), 8, 8);
        ensureVisible(r.left(), r.top(), 8, 8);
    }
    // Never smaller than that least client, as large as the room beside the bars.
    void Fit()
    {
        if (!widget())
            return;
        g_shownPagesOnly = true;
        least = NeededInside(widget());
        g_shownPagesOnly = false;
        const bool tall = least.height() > height();
        const bool wide = least.width() > width() - (tall ? Bar() : 0);
        const bool tallNow = tall || least.height() > height() - (wide ? Bar() : 0);
        const QSize room(width() - (tallNow ? Bar() : 0), height() - (wide ? Bar() : 0));
        widget()->resize(least.expandedTo(room));
    }
    int Bar() const { return std::max(verticalScrollBar()->sizeHint().width(), style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)); }
protected:
    void resizeEvent(QResizeEvent *e) override
    {
        Fit();
        Control<QScrollArea>::resizeEvent(e);
        if (QWidget *f = QApplication::focusWidget())
            Reveal(f);
    }
};

// A top-aligned bar holding the form's tool bar stays above the scrolled client.
bool KeptInView(QWidget *w)
{
    TControl *c = AsControl(w);
    if (!c || c->Align() != alTop)
        return false;
    return qobject_cast<TToolBar *>(w) || w->findChild<TToolBar *>();
}

QSize Needed(const QWidget *w);

// The children of a container in the order they are aligned, and the room
// their stacking takes: a bar along an edge keeps its depth and needs the
// rest of its length, the client needs what it holds.
QSize NeededInside(const QWidget *w)
{
    QSize placed(0, 0);
    QList<const QWidget *> aligned[5];  // top, bottom, left, right, client
    for (const QObject *o : w->children()) {
        auto *k = qobject_cast<const QWidget *>(o);
        TControl *c = k ? AsControl(const_cast<QWidget *>(k)) : nullptr;
        if (!c || k->isWindow() || k->isHidden())
            continue;
        switch (c->Align()) {
        case alTop: aligned[0] << k; break;
        case alBottom: aligned[1] << k; break;
        case alLeft: aligned[2] << k; break;
        case alRight: aligned[3] << k; break;
        case alClient: aligned[4] << k; break;
        default:
            // Filling its container, it is laid out by it, as a client.
            if (k->geometry() == w->rect() || k->geometry() == w->contentsRect())
                aligned[4] << k;
            else
                placed = placed.expandedTo(QSize(k->geometry().right() + 1, k->geometry().bottom() + 1));
            break;
        }
    }
    // Inside out: the client, then the side bars around it, then the top and bottom ones.
    QSize inner(0, 0);
    for (const QWidget *k : aligned[4])
        inner = inner.expandedTo(Needed(k));
    for (int side : {2, 3})
        for (const QWidget *k : aligned[side])
            inner = QSize(inner.width() + k->width(), std::max(inner.height(), Needed(k).height()));
    for (int side : {0, 1})
        for (const QWidget *k : aligned[side])
            inner = QSize(std::max(inner.width(), Needed(k).width()), inner.height() + k->height());
    const QRect contents = w->contentsRect();
    const QSize margins = w->size() - contents.size();
    return (inner + margins).expandedTo(placed);
}

// The least size at which nothing the control holds is cut: a control that
// scrolls its own contents (a grid, a memo, a list) may shrink to a few lines.
QSize Needed(const QWidget *w)
{
    if (auto *pc = qobject_cast<const TPageControl *>(w)) {
        QSize pages(0, 0);
        const QWidget *shown = pc->ActivePage();
        for (int i = 0; i < pc->PageCount(); ++i)
            if (!g_shownPagesOnly || !shown || pc->Pages(i) == shown)
                pages = pages.expandedTo(NeededInside(pc->Pages(i)));
        const QSize around = shown ? pc->size() - shown->size() : QSize(0, 0);
        return pages + around;
    }
    bool holds = false;
    for (const QObject *o : w->children())
        if (auto *k = qobject_cast<const QWidget *>(o); k && !k->isWindow() && AsControl(const_cast<QWidget *>(k)))
            holds = true;
    if (!holds) {
        QSize own = qobject_cast<const QAbstractScrollArea *>(w) ? w->size().boundedTo(QSize(120, 60)) : w->size();
        // Stretched along an edge, it needs no length of its own there.
        const TControl *c = AsControl(const_cast<QWidget *>(w));
        const TAlign a = c ? c->Align() : alNone;
        if (a == alTop || a == alBottom || a == alClient)
            own.setWidth(0);
        if (a == alLeft || a == alRight || a == alClient)
            own.setHeight(0);
        return own;
    }
    if (qobject_cast<const QAbstractScrollArea *>(w))
        return w->size().boundedTo(QSize(120, 60));
    return NeededInside(w);
}

} // namespace

void FitScrolledClient(const QWidget *w)
{
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (p->objectName() == QLatin1String(kScrollName))
            if (auto *scroll = dynamic_cast<ClientScroll *>(const_cast<QWidget *>(p))) {
                scroll->Fit();
                return;
            }
}

QScrollArea *FormScrollArea(const TForm *form)
{
    return form->findChild<QScrollArea *>(QLatin1String(kScrollName), Qt::FindDirectChildrenOnly);
}

QSize ScrollFormClient(TForm *form, QSize designed, QSize room)
{
    auto *scroll = static_cast<ClientScroll *>(FormScrollArea(form));
    if (!scroll) {
        // Cut down to the room when nothing is cut with it.
        const QSize need = NeededInside(form);
        if (need.width() <= room.width() && need.height() <= room.height())
            return designed.boundedTo(room);
        // Children move in their stacking order, each keeping its place
        // relative to the client's corner below the kept bars.
        int kept = 0;
        QList<QWidget *> moving;
        for (QObject *o : form->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w->isWindow())
                continue;
            if (KeptInView(w))
                kept += w->isHidden() ? 0 : w->height();
            else
                moving.append(w);
        }
        scroll = new ClientScroll(form);
        scroll->widget()->resize(designed.width(), std::max(0, designed.height() - kept));
        for (QWidget *w : moving) {
            const bool hidden = w->isHidden();
            const QRect at = w->geometry().translated(0, -kept);
            w->setParent(scroll->widget());
            w->setGeometry(at);
            if (!hidden)
                w->show();
        }
        ArrangeAligned(scroll->widget());
        scroll->SetAlign(alClient);
        scroll->show();
    }
    // Scrolling down, the form widens by the bar, so the client need not scroll sideways too.
    int kept = 0;
    for (QObject *o : form->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow() && !w->isHidden() && KeptInView(w))
            kept += w->height();
    const QSize least = NeededInside(scroll->widget());
    QSize size = designed;
    if (least.height() + kept > room.height())
        size.setWidth(std::max(size.width(), least.width() + scroll->Bar()));
    return size.boundedTo(room);
}

} // namespace ui
