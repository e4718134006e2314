#pragma once

#include "Handles.h"
#include "SecurityDescriptor.h"

#include <windows.h>

// The mutex that lets one launcher run at a time on the machine. In Global\ it is one object for
// every session: the system account under a deployment tool and a user at the desktop meet there.
// Only administrators and services may create objects in Global\, so a standard user cannot take
// the name first.
extern const wchar_t launcherLockName[];

// The steps of taking the mutex, and the outcomes they end in.
enum class LockStep {
    Create,        // the mutex made, or the one another launcher made opened
    OpenExisting,  // the creation was refused: the mutex opened for waiting only
    Wait,          // a wait that does not block
    Owned,         // no other launcher runs
    TakenOver,     // the launcher that held it ended without releasing it (killed, crashed)
    HeldByAnother, // another launcher runs: this one starts nothing
    Unavailable,   // no mutex to be had: the run goes on without it
};

// The step after step, from what the system reported: for Create and OpenExisting, ERROR_SUCCESS
// when a handle came back and the last error otherwise; for Wait, the wait's result.
LockStep NextLockStep(LockStep step, DWORD reported);

bool IsLockOutcome(LockStep step);

// Full access for the system and the Administrators group alone, nothing inherited.
LocalSecurityDescriptor LauncherLockSecurity();

// The mutex taken when the object is made, without waiting, and held (when it was had) until the
// object ends.
class LauncherLock {
  public:
    explicit LauncherLock(const wchar_t* name = launcherLockName);
    ~LauncherLock();
    LauncherLock(const LauncherLock&) = delete;
    LauncherLock& operator=(const LauncherLock&) = delete;

    LockStep Outcome() const { return step_; }
    // The system's error on the way, for an outcome that came of one; ERROR_SUCCESS otherwise.
    DWORD Error() const { return error_; }
    bool AnotherLauncherRuns() const { return step_ == LockStep::HeldByAnother; }

  private:
    DWORD Take(LockStep step, const wchar_t* name);

    UniqueHandle mutex_;
    LockStep step_ = LockStep::Create;
    DWORD error_ = ERROR_SUCCESS;
};
