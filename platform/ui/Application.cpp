/*
 * Connects Qt's events to form and control handlers that follow the platform's rules for
 * exceptions, keys, focus and modal closing. Handlers run through Dispatch, which catches what
 * they throw and counts the nesting in m_depth; closes of modal forms wait in a list until that
 * count is back at zero. Key presses are caught by an event filter on the QApplication and offered
 * to shortcuts and handlers before the widget sees them. The end of the file keeps one screen
 * cursor, which CursorScope sets and puts back.
 */
#include "platform/ui/Application.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"
#include "platform/ui/WaitWindow.h"

#include <QApplication>
#include <QKeyEvent>

namespace ui {

TApplication *TApplication::Instance()
{
    // Built on the first call, which must come after the QApplication exists: the constructor
    // hooks into it then and does not try again.
    static TApplication *app = new TApplication();
    return app;
}

TApplication *Application() { return TApplication::Instance(); }

TApplication::TApplication()
{
    if (auto *qapp = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qapp->installEventFilter(this);
        connect(qapp, &QApplication::focusChanged, this, &TApplication::FocusChanged);
        // The QApplication now owns this object, so it must not be used once the QApplication is
        // gone.
        setParent(qapp);
        TWaitWindow::Install();
    }
}

void TApplication::ShowException(const std::exception &E)
{
    const auto *ex = dynamic_cast<const rtl::Exception *>(&E);
    // The text of other exceptions is read as UTF-8.
    QString msg = ex ? ex->Message() : QString::fromUtf8(E.what());
    // The platform ends the sentence unless it already ends in punctuation.
    if (!msg.isEmpty() && msg.back() > QChar('.'))
        msg += '.';
    MessageBox(msg, Title, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException(QObject *Sender, const std::exception &E)
{
    // EAbort ends an operation silently, so neither OnException nor a message box sees it.
    if (dynamic_cast<const rtl::EAbort *>(&E))
        return;
    // The handler itself must not let anything out either.
    try {
        if (OnException)
            OnException(Sender, E);
        else
            ShowException(E);
    } catch (const rtl::EAbort &) {
    } catch (const std::exception &inner) {
        ShowException(inner);
    } catch (...) {
    }
}

// Returns false if the handler threw, EAbort included; KeyPress then treats the key as used up. An
// empty handler counts as success.
bool TApplication::Dispatch(QObject *Sender, const std::function<void()> &handler)
{
    if (!handler)
        return true;
    ++m_depth;
    bool ok = false;
    try {
        handler();
        ok = true;
    } catch (const rtl::EAbort &) {
    } catch (const std::exception &e) {
        HandleException(Sender, e);
    } catch (...) {
        HandleException(Sender, rtl::Exception("Unknown error"));
    }
    // Lowered after the catch blocks, so a form waiting to close stays open until the error
    // message has been dismissed.
    --m_depth;
    if (m_depth == 0)
        RunPendingCloses();
    return ok;
}

// A modal result set inside a handler closes the form once the handler is
// over, as the platform's modal loop does.
void TApplication::RequestModalClose(TForm *form)
{
    // A form asked to close twice within one handler is queued once.
    if (!m_pendingCloses.contains(form))
        m_pendingCloses.append(form);
    if (m_depth == 0)
        RunPendingCloses();
}

void TApplication::RunPendingCloses()
{
    while (!m_pendingCloses.isEmpty()) {
        // Taken off the list before it is closed, because Dispatch calls this method again when
        // its depth returns to zero and would otherwise find the same form.
        QPointer<TForm> form = m_pendingCloses.takeFirst();
        if (form)
            Dispatch(form, [&] { form->CloseModal(); });
    }
}

bool TApplication::Fire(QObject *Sender, const std::function<void()> &handler)
{
    if (!handler)
        return true;
    // Inside another handler the call is made directly, so an exception travels up through the
    // outer handler and stops it too, as in a plain call. The outermost Dispatch reports it.
    if (m_depth > 0) {
        handler();
        return true;
    }
    return Dispatch(Sender, handler);
}

void TApplication::ProcessMessages()
{
    NestedLoop([] { QCoreApplication::processEvents(); });
}

// Qt's focus changes cannot be vetoed: the form runs the exit handler of the
// control left and, when that refuses, gives the focus back.
void TApplication::FocusChanged(QWidget *old, QWidget *now)
{
    Q_UNUSED(old);
    // No widget has the focus, for instance when another application becomes active; that must not
    // run an exit handler.
    if (!now)
        return;
    if (TForm *form = FormOf(now))
        form->QtFocusMoved(now);
}

bool TApplication::eventFilter(QObject *watched, QEvent *event)
{
    // While m_inKey is set, KeyPress is sending a replacement character. It has to pass untouched,
    // or the handlers would run on it again.
    if (event->type() == QEvent::KeyPress && !m_inKey) {
        auto *w = qobject_cast<QWidget *>(watched);
        // Qt offers an unaccepted key to the parents too: handle it once.
        if (!w || (event == m_keyEvent && m_keyTarget && w != m_keyTarget && w->isAncestorOf(m_keyTarget)))
            return QObject::eventFilter(watched, event);
        // Keys sent straight to a control (tests, a form not active) go the same way.
        if (w == QApplication::focusWidget() || (AsControl(w) && FormOf(w))) {
            m_keyEvent = event;
            m_keyTarget = w;
            return KeyPress(w, static_cast<QKeyEvent *>(event));
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {
// Gives the character for OnKeyPress, with the control codes 13, 27 and 8 for Enter, Escape and
// Backspace. Tab and combinations with Ctrl or Alt give a null character, so OnKeyPress is not
// called for them.
QChar KeyChar(const QKeyEvent *ev)
{
    switch (ev->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Tab: case Qt::Key_Backtab: return QChar();
    default: break;
    }
    const QString t = ev->text();
    if (t.isEmpty() || (ev->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QChar();
    return t.at(0);
}
} // namespace

// The platform's key order: menu shortcuts first, then key down (the form
// with key preview, then the control), then the character (form, control),
// and only then the control's own handling.
bool TApplication::KeyPress(QWidget *target, QKeyEvent *ev)
{
    TForm *form = FormOf(target);
    if (!form)
        return false;
    TControl *control = ControlAt(target);
    Word key = VirtualKey(ev->key());
    const TShiftState shift = ShiftState(ev->modifiers());
    QObject *sender = control ? static_cast<QObject *>(control->Widget()) : static_cast<QObject *>(form);

    // A key that maps to 0 skips shortcuts and key down, but its character is still offered below.
    if (key) {
        const TShortCut sc = ShortCut(key, shift);
        // Looks for a popup menu from the target outwards, so the innermost control's shortcut
        // wins over those of its containers. The form's own menus come after the loop.
        for (QWidget *w = target; w; w = w->parentWidget()) {
            TControl *c = AsControl(w);
            if (c && c->PopupMenu && c->PopupMenu->IsShortCut(sc))
                return true;
            if (w == form)
                break;
        }
        if ((form->PopupMenu && form->PopupMenu->IsShortCut(sc)) || (form->Menu && form->Menu->IsShortCut(sc)))
            return true;

        if (form->KeyPreview && form->OnKeyDown && control) {
            // The handler gets key by reference and can set it to 0 to swallow the key. The
            // control's handler, the character and Qt's own handling are then all skipped, as they
            // are after an exception.
            if (!Dispatch(form, [&] { form->OnKeyDown(sender, key, shift); }) || key == 0)
                return true;
        }
        if (control && control->OnKeyDown) {
            if (!Dispatch(sender, [&] { control->OnKeyDown(sender, key, shift); }) || key == 0)
                return true;
        }
        // With no control under the target the form receives the key itself, whether or not
        // KeyPreview is set.
        if (!control && form->OnKeyDown) {
            if (!Dispatch(form, [&] { form->OnKeyDown(form, key, shift); }) || key == 0)
                return true;
        }
    }
    QChar ch = KeyChar(ev);
    const QChar original = ch;
    if (!ch.isNull()) {
        if (form->KeyPreview && form->OnKeyPress && control) {
            if (!Dispatch(form, [&] { form->OnKeyPress(sender, ch); }) || ch.isNull())
                return true;
        }
        if (control && control->OnKeyPress) {
            if (!Dispatch(sender, [&] { control->OnKeyPress(sender, ch); }) || ch.isNull())
                return true;
        }
        if (!control && form->OnKeyPress) {
            if (!Dispatch(form, [&] { form->OnKeyPress(form, ch); }) || ch.isNull())
                return true;
        }
    }
    if (ev->key() == Qt::Key_Tab || ev->key() == Qt::Key_Backtab) {
        if (!(ev->modifiers() & Qt::ControlModifier)) {
            // Moves forward for a plain Tab and backward for Backtab or Tab with Shift. With Ctrl
            // held the key is left to the widget.
            form->SelectNext(ev->key() == Qt::Key_Tab && !(ev->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    // If a handler turned "," into ".", a new event with the same key code and the text "." goes
    // to the target, and returning true stops the original. A null character never gets this far.
    if (ch != original) {
        // A handler replaced the character: deliver the replacement instead.
        QKeyEvent replaced(QEvent::KeyPress, ev->key(), ev->modifiers(), QString(ch));
        m_inKey = true;
        QCoreApplication::sendEvent(target, &replaced);
        m_inKey = false;
        return true;
    }
    return false;
}

// ---- cursors
namespace {
TCursor g_cursor = crDefault;
Qt::CursorShape Shape(TCursor c)
{
    switch (c) {
    case crHourGlass: return Qt::WaitCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}
} // namespace

void TScreen::SetCursor(TCursor c)
{
    // At most one override is on Qt's cursor stack: the old one is removed before a new one is
    // set, and crDefault stands for none.
    if (g_cursor != crDefault)
        QGuiApplication::restoreOverrideCursor();
    g_cursor = c;
    if (c != crDefault)
        QGuiApplication::setOverrideCursor(QCursor(Shape(c)));
}

TCursor TScreen::Cursor() { return g_cursor; }

// Scopes can be nested, since each puts back the cursor it found: an inner scope ends with the
// outer one's cursor, not the default.
CursorScope::CursorScope(TCursor c) : m_saved(TScreen::Cursor()) { TScreen::SetCursor(c); }
CursorScope::~CursorScope() { TScreen::SetCursor(m_saved); }

} // namespace ui
