#pragma once
// The workstation clock, replaceable so tests can fix "today".
#include "platform/rtl/DateTime.h"
#include <functional>

namespace rtl {

TDateTime Now();
TDateTime Date();  // today at midnight
TDateTime Time();  // time of day only

void SetClock(std::function<TDateTime()> clock);
void ResetClock();

// Installs a clock for its lifetime and restores the previous one after.
class ClockOverride {
public:
    explicit ClockOverride(TDateTime fixed);
    explicit ClockOverride(std::function<TDateTime()> clock);
    ~ClockOverride();
    void Set(TDateTime fixed);  // move the fixed clock
    ClockOverride(const ClockOverride &) = delete;
    ClockOverride &operator=(const ClockOverride &) = delete;
private:
    std::function<TDateTime()> m_previous;
};

} // namespace rtl
