#include "platform/ui/Forms.h"

#include "platform/db/WaitHook.h"
#include "platform/rtl/ActionValue.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FormScroll.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace ui {

TForm::TForm(QWidget *owner, const QString &name) : QDialog(owner)
{
    Application();
    setObjectName(name);
    setAutoFillBackground(true);
    SetColor(clBtnFace);
    // Bound to the virtual handlers; screens may replace or park them.
    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnActivate = [this](QObject *s) { FormActivate(s); };
    OnClose = [this](QObject *s, TCloseAction &a) { FormClose(s, a); };
    OnCloseQuery = [this](QObject *s, bool &c) { FormCloseQuery(s, c); };
    OnDestroy = [this](QObject *s) { FormDestroy(s); };
    OnKeyPress = [this](QObject *s, QChar &k) { FormKeyPress(s, k); };
    OnKeyDown = [this](QObject *s, Word &k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // Destroyed with the owner while the form is still whole, so its own
    // handler runs.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { DoDestroy(); });
}

TForm::~TForm()
{
    for (QObject *child : children())
        if (auto *f = qobject_cast<TForm *>(child))
            f->DoDestroy();
    DoDestroy();
}

void TForm::SetColor(TColor c)
{
    m_color = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(c));
    setPalette(p);
}

void TForm::SetBorderStyle(TBorderStyle s)
{
    m_border = s;
    setWindowFlag(Qt::FramelessWindowHint, s == bsNone);
}

void TForm::SetWindowState(TWindowState s)
{
    m_state = s;
    setWindowState(s == wsMaximized ? Qt::WindowMaximized : s == wsMinimized ? Qt::WindowMinimized : Qt::WindowNoState);
}

void TForm::DoCreate()
{
    if (m_created)
        return;
    m_created = true;
    Application()->Fire(this, [this] { if (OnCreate) OnCreate(this); });
}

void TForm::DoDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    Application()->Dispatch(this, [this] { if (OnDestroy) OnDestroy(this); });
}

void TForm::Activate()
{
    TApplication *app = Application();
    if (app->m_activeForm == this)
        return;
    if (TForm *previous = app->m_activeForm)
        app->Dispatch(previous, [previous] { if (previous->OnDeactivate) previous->OnDeactivate(previous); });
    app->m_activeForm = this;
    app->Fire(this, [this] { if (OnActivate) OnActivate(this); });
}

namespace {

QRect WorkArea(const QWidget *w)
{
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window manager's frame around the form: as it stands once the window
// is framed; before that (a form not yet shown, or shown and not yet
// framed), as the last framed form had it, so that a form opens with its
// title bar counted.
QMargins g_lastFrame;

QMargins FrameMargins(QWidget *w)
{
    // A platform that frames a window as it is made tells the frame before
    // the window first shows.
    if (!w->testAttribute(Qt::WA_WState_Created))
        w->winId();
    const QRect frame = w->frameGeometry(), client = w->geometry();
    const QMargins m(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom());
    if (!m.isNull()) {
        g_lastFrame = m;
        return m;
    }
    return w->windowFlags() & Qt::FramelessWindowHint ? QMargins() : g_lastFrame;
}

void CenterOnScreen(QWidget *w)
{
    const QRect area = WorkArea(w);
    const QRect frame = w->geometry().marginsAdded(FrameMargins(w));
    if (!area.isEmpty())
        w->move(area.center() - frame.center() + frame.topLeft());
}

// A window that crosses an edge of the working area is moved back in, its
// title bar first, so its title bar and tool bar stay within reach; when it
// opens larger than the area, frame included, it takes the area and its
// client scrolls.
void KeepOnScreen(TForm *w, bool opening)
{
    const QRect area = WorkArea(w);
    if (area.isEmpty() || w->isMaximized() || w->isMinimized())
        return;
    const QMargins margins = FrameMargins(w);
    const QRect frame = w->geometry().marginsAdded(margins);
    const QSize border(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize room = area.size() - border;
    if (opening && w->size().boundedTo(room) != w->size())
        w->resize(ScrollFormClient(w, w->size(), room));
    const QSize whole = w->size() + border;
    const QPoint to(std::max(area.left(), std::min(frame.left(), area.right() + 1 - whole.width())),
                    std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - whole.height())));
    if (to != frame.topLeft())
        w->move(to);
}

} // namespace

void TForm::ShowSequence()
{
    // Only a control the form was given (as laid out, while hidden, or by
    // its OnShow) keeps the focus on show; one Qt focused on its own while
    // the window appeared does not.
    m_focusChosen = m_activeControl != nullptr;
    m_framed = false;
    const bool center = Position == poScreenCenter && m_state == wsNormal;
    if (center)
        CenterOnScreen(this);
    KeepOnScreen(this, true);
    // The window is painted once its OnShow has filled it, as when OnShow
    // ran before the window appeared: messages processed by the handler do
    // not paint it half made.
    struct PintaDepois {
        QWidget *w;
        bool pintava;
        ~PintaDepois() { w->setUpdatesEnabled(pintava); }
    } pintaDepois{this, updatesEnabled()};
    setUpdatesEnabled(false);
    m_activating = true;
    if (m_state == wsMaximized)
        showMaximized();
    else
        QDialog::setVisible(true);
    m_activating = false;
    BringToFront();
    const QSize shown = size();
    Application()->Fire(this, [this] { if (OnShow) OnShow(this); });
    // A form that sizes itself to what its OnShow put in front is centred as it ends up.
    if (center && size() != shown && isVisible())
        CenterOnScreen(this);
    KeepOnScreen(this, true);
    Activate();
    // A scrolled client opens at its top left, then shows the control with the focus.
    if (QScrollArea *scroll = FormScrollArea(this)) {
        scroll->horizontalScrollBar()->setValue(0);
        scroll->verticalScrollBar()->setValue(0);
    }
    FocusOnShow();
    // A window manager activates the window later than it is shown, and may
    // hand the focus to the window itself then: that activation gives it again.
    m_focusOnActivation = isVisible() && QApplication::activeWindow() != this;
}

void TForm::FocusOnShow()
{
    // The active control as laid out (or set while hidden), else the first
    // in tab order, takes the focus and runs its enter handler once.
    QWidget *first = m_activeControl && m_focusChosen ? m_activeControl.data() : FindNextControl(nullptr);
    if (first) {
        TControl *c = AsControl(first);
        if (!c || c->CanFocus()) {
            m_activeControl = first;
            FocusWidget(first);
            if (m_entered != first)
                EnterControl(first);
        }
    }
}

void TForm::BringToFront()
{
    m_activating = true;
    if (QGuiApplication::platformName() != "offscreen")
        raise();
    QApplication::setActiveWindow(this);
    m_activating = false;
}

void TForm::Show()
{
    if (isVisible()) {
        BringToFront();
        Activate();
        return;
    }
    ShowSequence();
}

namespace {
// The forms inside ShowModal, innermost last.
QList<QPointer<TForm>> &ShownModal()
{
    static QList<QPointer<TForm>> forms;
    return forms;
}

// A modal form that has ended but whose ShowModal has not yet returned: the
// click that closed it and what its caller does next are one action of the
// clerk's, whatever events run between them (what that click's commit
// brought back still serves the caller's reading of the rows).
bool ModalEndedNotReturned()
{
    for (const QPointer<TForm> &f : ShownModal())
        if (f && !f->Modal())
            return true;
    return false;
}
} // namespace

TModalResult TForm::ShowModal()
{
    if (isVisible() || m_modal)
        throw rtl::Exception("Cannot make a visible window modal");
    rtl::SetActionEndHold(&ModalEndedNotReturned);
    QPointer<TForm> previous = Application()->ActiveForm();
    m_modal = true;
    m_modalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    ShownModal().append(this);
    auto finish = [this, previous] {
        ShownModal().removeAll(this);
        ShownModal().removeAll(nullptr);
        rtl::ReleaseActionEnd();
        m_modal = false;
        QDialog::setVisible(false);
        setWindowModality(Qt::NonModal);
        if (Application()->m_activeForm == this)
            Application()->m_activeForm = nullptr;
        if (previous && previous->isVisible()) {
            previous->BringToFront();
            previous->Activate();
        }
    };
    try {
        ShowSequence();
        Service().RunModal(*this);
    } catch (...) {
        finish();
        throw;
    }
    const TModalResult result = m_modalResult;
    finish();
    return result;
}

void TForm::Hide()
{
    QDialog::setVisible(false);
    Application()->Dispatch(this, [this] { if (OnHide) OnHide(this); });
}

bool TForm::CloseQueryAndAction(TCloseAction &action)
{
    bool canClose = true;
    if (!Application()->Fire(this, [&] { if (OnCloseQuery) OnCloseQuery(this, canClose); }) || !canClose)
        return false;
    if (!Application()->Fire(this, [&] { if (OnClose) OnClose(this, action); }))
        return false;
    return action != caNone;
}

bool TForm::CloseModal()
{
    if (!m_modal || m_modalResult == mrNone)
        return false;
    TCloseAction action = caHide;
    const TModalResult wanted = m_modalResult;
    m_modalResult = mrNone;  // handlers see an open form
    if (!CloseQueryAndAction(action))
        return false;
    m_modalResult = wanted;
    m_modal = false;
    if (action == caFree)
        Release();
    emit ModalEnded();
    return true;
}

void TForm::SetModalResult(TModalResult r)
{
    m_modalResult = r;
    if (m_modal && r != mrNone)
        Application()->RequestModalClose(this);
}

void TForm::Close()
{
    if (m_modal) {
        SetModalResult(mrCancel);
        return;
    }
    TCloseAction action = caHide;
    if (!CloseQueryAndAction(action))
        return;
    if (action == caFree)
        Release();
    else if (action == caMinimize)
        showMinimized();
    else
        Hide();
}

void TForm::Release()
{
    QDialog::setVisible(false);
    // Not from the events a statement's wait lets through: the handler
    // that released the form may be the one waiting.
    QMetaObject::invokeMethod(this, [this] { db::WaitShown() ? Release() : Free(); }, Qt::QueuedConnection);
}

void TForm::Free()
{
    DoDestroy();
    delete this;
}

// ---- focus

void TForm::FocusWidget(QWidget *w)
{
    if (!w)
        return;
    const bool saved = m_settingFocus;
    m_settingFocus = true;
    w->setFocus(Qt::OtherFocusReason);
    m_settingFocus = saved;
}

bool TForm::LeaveControl(QWidget *from)
{
    TControl *c = AsControl(from);
    if (!c)
        return true;
    m_leaving = from;
    const bool ok = Application()->Dispatch(from, [c] { c->DoExit(); });
    m_leaving = nullptr;
    if (!ok) {
        // The focus stays, unless the handler moved it before refusing.
        if (m_activeControl == from)
            FocusWidget(from);
        return false;
    }
    if (m_entered == from)
        m_entered = nullptr;
    return m_activeControl == from;
}

void TForm::EnterControl(QWidget *to)
{
    m_entered = to;
    if (TControl *c = AsControl(to))
        Application()->Dispatch(to, [c] { c->DoEnter(); });
}

bool TForm::SetActiveControl(QWidget *to)
{
    if (to) {
        TControl *c = ControlAt(to);
        if (c)
            to = c->Widget();
    }
    m_focusChosen = to != nullptr;
    QWidget *from = m_activeControl;
    if (from == to) {
        if (to && isVisible())
            FocusWidget(to);
        return true;
    }
    // A hidden form only remembers the control; its handlers run once shown.
    if (!isVisible()) {
        m_activeControl = to;
        return true;
    }
    if (m_leaving) {
        // An exit handler moving the focus itself.
        m_activeControl = to;
        if (to) {
            FocusWidget(to);
            EnterControl(to);
        }
        return true;
    }
    if (from && !LeaveControl(from))
        return false;
    m_activeControl = to;
    if (to) {
        if (isVisible())
            FocusWidget(to);
        EnterControl(to);
    } else if (isVisible()) {
        FocusWidget(this);
    }
    return true;
}

void TForm::QtFocusMoved(QWidget *now)
{
    // Qt focuses some child of a window being shown or activated; the form
    // itself decides which control that is.
    if (m_settingFocus || m_activating || now == this)
        return;
    QWidget *to = now;
    if (TControl *c = ControlAt(now))
        to = c->Widget();
    // During an exit handler only its own SetFocus calls move the focus; a
    // dialog it shows hands Qt's focus back to wherever Qt had put it.
    if (m_leaving)
        return;
    QWidget *from = m_activeControl;
    if (from == to)
        return;
    if (from && !LeaveControl(from))
        return;
    m_activeControl = to;
    EnterControl(to);
}

namespace {
bool Focusable(QWidget *w)
{
    if (!w->isVisible() || !w->isEnabled())
        return false;
    if (TControl *c = AsControl(w))
        return c->TabStop() && c->IsWindowed();
    return (w->focusPolicy() & Qt::TabFocus) != 0 && !w->focusProxy();
}

// Depth first, siblings by TabOrder (creation order when unset); a control
// that takes the focus is one stop, its inner widgets are not.
void TabList(QWidget *parent, QList<QWidget *> &out)
{
    QList<QWidget *> kids;
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !w->isWindow())
            kids.append(w);
    }
    std::stable_sort(kids.begin(), kids.end(), [&kids](QWidget *a, QWidget *b) {
        TControl *ca = AsControl(a), *cb = AsControl(b);
        const int oa = ca && ca->TabOrder >= 0 ? ca->TabOrder : int(kids.indexOf(a));
        const int ob = cb && cb->TabOrder >= 0 ? cb->TabOrder : int(kids.indexOf(b));
        return oa < ob;
    });
    for (QWidget *w : kids) {
        if (w->isHidden() || !w->isEnabled())
            continue;
        if (Focusable(w)) {
            out.append(w);
            continue;
        }
        TControl *c = AsControl(w);
        if (c && !c->TabStop() && (w->focusPolicy() & Qt::ClickFocus))
            continue;  // a focusable control without tab stop: skipped with its inside
        TabList(w, out);
    }
}
} // namespace

QWidget *TForm::FindNextControl(QWidget *from, bool forward) const
{
    QList<QWidget *> list;
    TabList(const_cast<TForm *>(this), list);
    if (list.isEmpty())
        return nullptr;
    int i = from ? int(list.indexOf(from)) : -1;
    if (i < 0 && from) {
        // A control outside the tab order holding the focus (a page control
        // after its tab was clicked) stands where its first control stands.
        const auto inside = std::find_if(list.cbegin(), list.cend(), [from](QWidget *w) { return from->isAncestorOf(w); });
        if (inside != list.cend()) {
            const int j = int(inside - list.cbegin());
            return forward ? list[j] : list[(j + int(list.size()) - 1) % int(list.size())];
        }
    }
    if (i < 0)
        return forward ? list.first() : list.last();
    const int n = int(list.size());
    for (int step = 1; step <= n; ++step) {
        QWidget *w = list[((forward ? i + step : i - step) % n + n) % n];
        if (w != from)
            return w;
    }
    return nullptr;
}

bool TForm::SelectNext(bool forward)
{
    QWidget *next = FindNextControl(m_activeControl, forward);
    return next ? SetActiveControl(next) : false;
}

QList<QObject *> TForm::Components() const
{
    QList<QObject *> out;
    std::function<void(const QObject *)> walk = [&](const QObject *p) {
        for (QObject *o : p->children()) {
            if (qobject_cast<TForm *>(o))
                continue;
            if (!o->objectName().isEmpty())
                out.append(o);
            walk(o);
        }
    };
    walk(this);
    return out;
}

QObject *TForm::FindComponent(const QString &name) const
{
    for (QObject *o : Components())
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

// ---- Qt events

void TForm::keyPressEvent(QKeyEvent *e)
{
    // Not QDialog's: Enter does not press a default button, and Esc that no
    // control took answers as the dialog's cancelling button does, when it
    // has one the clerk could press.
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & ~Qt::KeypadModifier)) {
        for (TButton *b : findChildren<TButton *>())
            if (b->ModalResult == mrCancel && FormOf(b) == this && b->isVisible() && b->isEnabled()) {
                b->Click();
                break;
            }
    }
    e->accept();
}

void TForm::closeEvent(QCloseEvent *e)
{
    e->ignore();
    Application()->Dispatch(this, [this] { Close(); });
}

void TForm::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    ArrangeAligned(this);
    if (isVisible())
        KeepOnScreen(this, false);
}

void TForm::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        LanguageChanged();
}

void TForm::LanguageChanged() {}

bool TForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && isVisible() && !m_activating)
        Activate();
    const bool result = QDialog::event(e);
    // The window manager frames a window after it is shown, and the first
    // form of all opens without knowing how thick that frame is: once it is
    // known, the whole frame is fitted into the working area.
    const QEvent::Type t = e->type();
    if ((t == QEvent::Move || t == QEvent::Resize || t == QEvent::WindowActivate) && !m_framed && isVisible()
        && frameGeometry() != geometry()) {
        m_framed = true;
        KeepOnScreen(this, true);
    }
    if (e->type() == QEvent::WindowActivate && m_focusOnActivation && isVisible()) {
        m_focusOnActivation = false;
        QWidget *now = QApplication::focusWidget();
        if (!now || now == this || !isAncestorOf(now))
            FocusOnShow();
    }
    return result;
}

} // namespace ui

#include "platform/ui/Grids.h"

namespace ui {

void SelectNextColumn(TCustomGrid *grid)
{
    // The cell's text is written first: a refusal stops the key here.
    grid->PostEditor();
    const int count = int(grid->VisibleColumns().size());
    const int next = grid->SelectedIndex() < count - 1 ? grid->SelectedIndex() + 1 : 0;
    grid->SetSelectedIndex(next);
}

void HandleEnterKey(TForm *form, QChar &key, EnterRule rule)
{
    if (key != QChar(13))
        return;
    QWidget *active = form->ActiveControl();
    if (qobject_cast<TcxGridSite *>(active)) {
        if (rule.gridSite == EnterInControl::PassOn) return;
    } else if (auto *grid = qobject_cast<TCustomGrid *>(active)) {
        SelectNextColumn(grid);
        return;
    } else if (qobject_cast<QPlainTextEdit *>(active)) {
        if (rule.memo == EnterInControl::PassOn) return;
    }
    key = QChar();
    form->SelectNext();
}

} // namespace ui
