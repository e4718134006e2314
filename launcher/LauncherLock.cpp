#include "LauncherLock.h"

const wchar_t launcherLockName[] = L"Global\\CorvaneLauncher";

namespace {

// Enough to wait on the mutex and to release it once owned.
constexpr DWORD waitAndRelease = SYNCHRONIZE | MUTEX_MODIFY_STATE;

DWORD ReportedBy(bool gotHandle) {
    if (gotHandle) {
        return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

} // namespace

LockStep NextLockStep(LockStep step, DWORD reported) {
    switch (step) {
    case LockStep::Create:
        if (reported == ERROR_SUCCESS) {
            return LockStep::Wait;
        }
        // Refused: either the mutex exists and its access list keeps this process out (a launcher
        // of higher rights made it), or this process may not create objects in Global\ at all.
        return reported == ERROR_ACCESS_DENIED ? LockStep::OpenExisting : LockStep::Unavailable;
    case LockStep::OpenExisting:
        if (reported == ERROR_SUCCESS) {
            return LockStep::Wait;
        }
        // Denied: it exists, and another launcher holds it. Not found: there is none to wait for, and
        // none can be made here.
        return reported == ERROR_ACCESS_DENIED ? LockStep::HeldByAnother : LockStep::Unavailable;
    case LockStep::Wait:
        switch (reported) {
        case WAIT_OBJECT_0:
            return LockStep::Owned;
        case WAIT_ABANDONED:
            return LockStep::TakenOver;
        case WAIT_TIMEOUT:
            return LockStep::HeldByAnother;
        default:
            return LockStep::Unavailable;
        }
    case LockStep::Owned:
    case LockStep::TakenOver:
    case LockStep::HeldByAnother:
    case LockStep::Unavailable:
        break;
    }
    return step;
}

bool IsLockOutcome(LockStep step) {
    return step == LockStep::Owned || step == LockStep::TakenOver || step == LockStep::HeldByAnother ||
           step == LockStep::Unavailable;
}

LocalSecurityDescriptor LauncherLockSecurity() {
    // D: the access list, P: protected, GA: all access; SY the system, BA the Administrators group.
    return SecurityDescriptorFromText(L"D:P(A;;GA;;;SY)(A;;GA;;;BA)");
}

LauncherLock::LauncherLock(const wchar_t* name) {
    while (!IsLockOutcome(step_)) {
        step_ = NextLockStep(step_, Take(step_, name));
    }
    if (step_ == LockStep::HeldByAnother || step_ == LockStep::Unavailable) {
        mutex_.reset();
    }
}

LauncherLock::~LauncherLock() {
    if (step_ == LockStep::Owned || step_ == LockStep::TakenOver) {
        ReleaseMutex(mutex_.get());
    }
}

DWORD LauncherLock::Take(LockStep step, const wchar_t* name) {
    switch (step) {
    case LockStep::Create: {
        const LocalSecurityDescriptor descriptor = LauncherLockSecurity();
        if (descriptor) {
            SECURITY_ATTRIBUTES security{sizeof security, descriptor.get(), FALSE};
            mutex_.reset(CreateMutexW(&security, FALSE, name));
        }
        error_ = ReportedBy(mutex_.valid());
        return error_;
    }
    case LockStep::OpenExisting:
        mutex_.reset(OpenMutexW(waitAndRelease, FALSE, name));
        error_ = ReportedBy(mutex_.valid());
        return error_;
    case LockStep::Wait: {
        // Not a moment's wait: a second launcher ends at once, and a deployment tool retries later.
        const DWORD result = WaitForSingleObject(mutex_.get(), 0);
        error_ = result == WAIT_FAILED ? ReportedBy(false) : ERROR_SUCCESS;
        return result;
    }
    default:
        return ERROR_INVALID_FUNCTION;
    }
}
