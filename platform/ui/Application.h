#pragma once
// The application object: the exception handler slot, the one dispatcher
// every handler runs through, key preview and the exit rules on focus changes.
#include "platform/ui/Types.h"

#include <QKeyEvent>
#include <QObject>
#include <QList>
#include <QPointer>
#include <exception>
#include <functional>

class QWidget;

namespace ui {

class TForm;
class TControl;

class TApplication : public QObject {
    Q_OBJECT
public:
    // Receives every exception a handler lets out, except the silent abort.
    std::function<void(QObject *Sender, const std::exception &E)> OnException;
    QString Title = "Tolva";

    // Routes an exception: the silent abort is dropped, anything else goes to
    // OnException or, when none is installed, to the default error message.
    void HandleException(QObject *Sender, const std::exception &E);
    void ShowException(const std::exception &E);

    // Runs a handler: nothing escapes. False when it ended by an exception
    // (silent abort included).
    bool Dispatch(QObject *Sender, const std::function<void()> &handler);
    // Runs an event handler: directly when already inside a handler (so the
    // exception reaches the caller, as a call from code would), else dispatched.
    bool Fire(QObject *Sender, const std::function<void()> &handler);
    bool InHandler() const { return m_depth > 0; }

    void ProcessMessages();

    template <class T, class... A>
    void CreateForm(T *&instance, QWidget *owner = nullptr, A &&...args);

    // The form that was activated last.
    TForm *ActiveForm() const { return m_activeForm; }

    // Runs a nested event loop's body with the handler depth reset, so that
    // handlers started inside it are dispatched again.
    template <class F> void NestedLoop(F &&body)
    {
        const int saved = m_depth;
        m_depth = 0;
        try { body(); } catch (...) { m_depth = saved; throw; }
        m_depth = saved;
    }

    static TApplication *Instance();
    // Closes the modal forms whose result was set inside a finished handler.
    void RunPendingCloses();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TForm;
    TApplication();
    void FocusChanged(QWidget *old, QWidget *now);
    bool KeyPress(QWidget *target, QKeyEvent *ev);
    int m_depth = 0;
    bool m_inKey = false;
    QEvent *m_keyEvent = nullptr;
    QPointer<QWidget> m_keyTarget;
    QPointer<TForm> m_activeForm;
    QList<QPointer<TForm>> m_pendingCloses;
    void RequestModalClose(TForm *form);
};

TApplication *Application();

// Screen.Cursor: crHourGlass and friends; CursorScope restores on any exit.
struct TScreen {
    static void SetCursor(TCursor c);
    static TCursor Cursor();
};
class CursorScope {
public:
    explicit CursorScope(TCursor c);
    ~CursorScope();
private:
    TCursor m_saved;
};

} // namespace ui

#include "platform/ui/Forms.h"

template <class T, class... A>
void ui::TApplication::CreateForm(T *&instance, QWidget *owner, A &&...args)
{
    T *form = TForm::Create<T>(owner, std::forward<A>(args)...);
    instance = form;
    T **slot = &instance;
    QObject::connect(form, &QObject::destroyed, [slot, form] {
        if (*slot == form) *slot = nullptr;
    });
}
