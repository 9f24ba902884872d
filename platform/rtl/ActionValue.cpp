#include "platform/rtl/ActionValue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

namespace rtl {

namespace {
std::atomic<quint64> g_action{1};
bool g_endPosted = false;
} // namespace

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
    if (!app || QThread::currentThread() != app->thread())
        return false;
    if (!g_endPosted) {
        g_endPosted = true;
        QMetaObject::invokeMethod(
            app,
            [] {
                g_endPosted = false;
                ++g_action;
            },
            Qt::QueuedConnection);
    }
    action = g_action;
    return true;
}

} // namespace rtl
