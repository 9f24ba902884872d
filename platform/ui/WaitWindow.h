#pragma once
// What the clerk sees while a statement waits for the database server:
// from about half a second the busy cursor, and the windows repaint; from
// a few seconds a small window "Aguardando o servidor de banco de
// dados..." whose "Cancelar" cancels the statement. Meanwhile nothing the
// clerk types or clicks reaches the screens: before the window, input
// waits for the statement's end; with it, the window is modal. Installed
// once for the program by the application object.
#include "platform/db/WaitHook.h"

#include <QObject>
#include <QPointer>

class QDialog;

namespace ui {

class TWaitWindow final : public QObject, public db::WaitHook {
public:
    static TWaitWindow &Instance();
    // The program's hook from now on.
    static void Install();

    void WaitBegan() override;
    bool StillWaiting(int elapsedMilliseconds) override;
    void WaitEnded() override;

    // The window while it shows; nullptr otherwise.
    QDialog *Window() const { return m_window; }
    // How long a wait goes before the window offers to cancel it.
    static constexpr int kWindowAfter = 3000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TWaitWindow() = default;
    void ShowWindow();
    QPointer<QDialog> m_window;
    bool m_waiting = false;
    bool m_cancelAsked = false;
};

} // namespace ui
