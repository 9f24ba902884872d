#pragma once
// A value the program reads from its database once per action: kept until
// the program next returns to its event loop (where a user's action ends),
// then read again. Anything that changes what such values would read (the
// session's state, the clock, the connection) calls ForgetActionValues().
// Without an application object, or off its thread, nothing is kept.
#include <QtGlobal>

#include <utility>

namespace rtl {

// The number of the current action, for the values kept in it; starts the
// count of the next one when the event loop runs. A value may only be kept
// while this gives true.
bool KeepForAction(quint64 &action);
quint64 CurrentAction();
void ForgetActionValues();
// While `hold` answers true, a return to the event loop does not end the
// action (a modal form has ended, the code that showed it not yet resumed);
// the end then comes after ReleaseActionEnd().
void SetActionEndHold(bool (*hold)());
void ReleaseActionEnd();

template <class T>
class ActionValue {
public:
    template <class Read>
    T Get(Read &&read)
    {
        if (Kept())
            return m_value;
        m_value = std::forward<Read>(read)();
        m_kept = KeepForAction(m_action);
        return m_value;
    }
    void Forget() { m_kept = false; }
    // This action has read it already: a caller gathering the reads it is
    // about to make leaves it out.
    bool Kept() const { return m_kept && m_action == CurrentAction(); }

private:
    T m_value{};
    quint64 m_action = 0;
    bool m_kept = false;
};

} // namespace rtl
