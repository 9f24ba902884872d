#pragma once
// What the program shows while a statement waits for the database server:
// the database layer says when a wait began, that it goes on, and when it
// ended; whoever draws it (the screens) may ask the statement cancelled.
// The embedded engine does not wait on a server, and never calls it.
namespace db {

class WaitHook {
public:
    virtual ~WaitHook() = default;
    // The server has not answered for about half a second.
    virtual void WaitBegan() = 0;
    // Called again and again (about ten times a second) while the answer
    // has not come, with the time waited so far; true asks the statement
    // cancelled: it then fails as at the answer time-out, with its
    // transaction's work undone by the caller's rollback.
    virtual bool StillWaiting(int elapsedMilliseconds) = 0;
    // The answer came, or the statement failed or was given up.
    virtual void WaitEnded() = 0;
};

// The hook of the whole program (not owned; nullptr: none). It is called
// on the program's main thread only, and never inside its own call: a
// statement run from what the hook lets happen meanwhile waits unseen.
void SetWaitHook(WaitHook *hook);
WaitHook *InstalledWaitHook();
// A wait is being shown: the hook is between its WaitBegan and WaitEnded.
bool WaitShown();

} // namespace db
