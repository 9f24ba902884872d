#include "platform/rtl/Clock.h"
#include <cmath>

namespace rtl {

namespace {
TDateTime SystemNow() { return FromQDateTime(QDateTime::currentDateTime()); }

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
