/*
 * Numbers the actions, so that a value kept under an older number counts as stale. The first
 * KeepForAction of an action queues its end, which raises the number once the event loop runs it.
 */
#include "platform/rtl/ActionValue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

namespace rtl {

namespace {
std::atomic<quint64> g_action{1};
bool g_endPosted = false;
bool g_endHeld = false;
bool (*g_hold)() = nullptr;

void PostEnd(QCoreApplication *app)
{
    QMetaObject::invokeMethod(
        app,
        [] {
            // g_endPosted stays true while the end is held, so KeepForAction queues no second one.
            if (g_hold && g_hold()) {
                g_endHeld = true;
                return;
            }
            g_endPosted = false;
            ++g_action;
        },
        Qt::QueuedConnection);
}
} // namespace

void SetActionEndHold(bool (*hold)())
{
    g_hold = hold;
}

void ReleaseActionEnd()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!g_endHeld || !app)
        return;
    g_endHeld = false;
    PostEnd(app);
}

quint64 CurrentAction()
{
    return g_action;
}

void ForgetActionValues()
{
    ++g_action;
}

bool KeepForAction(quint64 &action)
{
    QCoreApplication *app = QCoreApplication::instance();
    // g_endPosted is a plain bool, so other threads must turn back before reaching it.
    if (!app || QThread::currentThread() != app->thread())
        return false;
    if (!g_endPosted) {
        g_endPosted = true;
        PostEnd(app);
    }
    action = g_action;
    return true;
}

} // namespace rtl
