#include "platform/rtl/Clock.h"
#include <QDateTime>
#include <cmath>

namespace rtl {

namespace {
// The machine's local time. Qt reads the time zone afresh on every local
// time it makes (a look at the zone file each time), and a grid that colours
// each cell by today's date asks for the time hundreds of times a paint: the
// zone's offset is read again once a second at the most, and at once when
// the process names another zone.
TDateTime SystemNow()
{
    thread_local bool offsetRead = false;
    thread_local qint64 offsetReadAt = 0;
    thread_local qint64 offsetMs = 0;
    thread_local QByteArray zone;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const QByteArray named = qgetenv("TZ");
    if (!offsetRead || utc < offsetReadAt || utc - offsetReadAt >= 1000 || named != zone) {
        offsetRead = true;
        zone = named;
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
        offsetMs = qint64(local.offsetFromUtc()) * 1000;
        offsetReadAt = utc;
        return FromQDateTime(local);
    }
    return FromQDateTime(QDateTime::fromMSecsSinceEpoch(utc + offsetMs, Qt::UTC));
}

std::function<TDateTime()> &CurrentClock()
{
    static std::function<TDateTime()> clock = SystemNow;
    return clock;
}
} // namespace

TDateTime Now() { return CurrentClock()(); }
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

void SetClock(std::function<TDateTime()> clock) { CurrentClock() = clock ? std::move(clock) : SystemNow; }
void ResetClock() { CurrentClock() = SystemNow; }

ClockOverride::ClockOverride(TDateTime fixed) : m_previous(CurrentClock()) { Set(fixed); }
ClockOverride::ClockOverride(std::function<TDateTime()> clock) : m_previous(CurrentClock()) { SetClock(std::move(clock)); }
ClockOverride::~ClockOverride() { CurrentClock() = m_previous; }
void ClockOverride::Set(TDateTime fixed) { CurrentClock() = [fixed] { return fixed; }; }

} // namespace rtl
