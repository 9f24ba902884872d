#include "platform/ui/WaitWindow.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace ui {

namespace {
// Esc and the title bar's close mean "Cancelar"; the window goes only when
// the wait ends.
class WaitDialog final : public QDialog {
public:
    std::function<void()> OnCancel;
    using QDialog::QDialog;
    void reject() override
    {
        if (OnCancel)
            OnCancel();
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        e->ignore();
        reject();
    }
};
} // namespace

TWaitWindow &TWaitWindow::Instance()
{
    static TWaitWindow *hook = new TWaitWindow;
    return *hook;
}

void TWaitWindow::Install() { db::SetWaitHook(&Instance()); }

void TWaitWindow::WaitBegan()
{
    m_waiting = true;
    m_cancelAsked = false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

bool TWaitWindow::StillWaiting(int elapsedMilliseconds)
{
    if (!m_window && elapsedMilliseconds >= kWindowAfter)
        ShowWindow();
    // Paints, the window system's own events and the program's posted ones
    // run; the clerk's input waits until the window is there to take it,
    // and the devices' notifications until the statement is over.
    QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeSocketNotifiers;
    if (!m_window)
        flags |= QEventLoop::ExcludeUserInputEvents;
    QCoreApplication::processEvents(flags);
    return m_cancelAsked;
}

void TWaitWindow::WaitEnded()
{
    qApp->removeEventFilter(this);
    delete m_window;
    QGuiApplication::restoreOverrideCursor();
    m_waiting = false;
}

void TWaitWindow::ShowWindow()
{
    auto *window = new WaitDialog(QApplication::activeWindow());
    window->setObjectName(QStringLiteral("AguardandoServidor"));
    window->setWindowTitle(Application()->Title);
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setWindowModality(Qt::ApplicationModal);
    auto *text = new QLabel(QStringLiteral("Aguardando o servidor de banco de dados..."), window);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), window);
    cancel->setObjectName(QStringLiteral("Cancelar"));
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(14);
    layout->addWidget(text);
    layout->addLayout(buttons);
    window->setFixedSize(window->sizeHint());
    window->OnCancel = [this, cancel] {
        m_cancelAsked = true;
        cancel->setEnabled(false);
    };
    QObject::connect(cancel, &QPushButton::clicked, window, [window] { window->reject(); });
    m_window = window;
    // The button is to be aimed at: the arrow comes back, still busy.
    QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
    window->show();
}

bool TWaitWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The window system's close of a screen would run its handlers in the
    // middle of the statement: refused while it waits (Qt already refuses
    // it once the modal window shows).
    if (m_waiting && event->type() == QEvent::Close && event->spontaneous() && watched != m_window
        && !(m_window && watched == static_cast<QObject *>(m_window->windowHandle()))) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
