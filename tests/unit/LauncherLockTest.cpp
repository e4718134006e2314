// One launcher at a time: the decision as a table, then the mutex itself between threads of this
// process under a name of the test's own (the real launcher's name belongs to the end-to-end runs).
#include "LauncherLock.h"
#include "AccessList.h"
#include "Handles.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

const char* StepName(LockStep step) {
    switch (step) {
    case LockStep::Create:
        return "Create";
    case LockStep::OpenExisting:
        return "OpenExisting";
    case LockStep::Wait:
        return "Wait";
    case LockStep::Owned:
        return "Owned";
    case LockStep::TakenOver:
        return "TakenOver";
    case LockStep::HeldByAnother:
        return "HeldByAnother";
    case LockStep::Unavailable:
        return "Unavailable";
    }
    return "?";
}

TEST(LauncherLockDecisionTest, FreeHeldAbandonedDeniedOrBroken) {
    struct Case {
        LockStep step;
        DWORD reported;
        LockStep next;
    };
    using L = LockStep;
    for (const Case& c : {
             // A handle, new or another launcher's: the wait decides.
             Case{L::Create, ERROR_SUCCESS, L::Wait},
             // Denied: it exists with an access list that keeps this process out, or this process may
             // not create objects in Global\ (no administrator): the open tells which.
             Case{L::Create, ERROR_ACCESS_DENIED, L::OpenExisting},
             Case{L::Create, ERROR_INVALID_HANDLE, L::Unavailable}, // the name is another kind of object
             Case{L::Create, ERROR_NOT_ENOUGH_MEMORY, L::Unavailable},
             Case{L::Create, ERROR_NO_SYSTEM_RESOURCES, L::Unavailable},
             Case{L::OpenExisting, ERROR_SUCCESS, L::Wait},
             Case{L::OpenExisting, ERROR_ACCESS_DENIED, L::HeldByAnother}, // a launcher of higher rights
             Case{L::OpenExisting, ERROR_FILE_NOT_FOUND, L::Unavailable},  // none to wait for, none to make
             Case{L::OpenExisting, ERROR_INVALID_HANDLE, L::Unavailable},
             Case{L::Wait, WAIT_OBJECT_0, L::Owned},
             Case{L::Wait, WAIT_ABANDONED, L::TakenOver},
             Case{L::Wait, WAIT_TIMEOUT, L::HeldByAnother},
             Case{L::Wait, WAIT_FAILED, L::Unavailable},
             // An outcome stays an outcome.
             Case{L::Owned, WAIT_TIMEOUT, L::Owned},
             Case{L::TakenOver, ERROR_ACCESS_DENIED, L::TakenOver},
             Case{L::HeldByAnother, WAIT_OBJECT_0, L::HeldByAnother},
             Case{L::Unavailable, ERROR_SUCCESS, L::Unavailable},
         }) {
        EXPECT_STREQ(StepName(NextLockStep(c.step, c.reported)), StepName(c.next))
            << StepName(c.step) << " reported " << c.reported;
    }
    for (const LockStep step : {L::Create, L::OpenExisting, L::Wait}) {
        EXPECT_FALSE(IsLockOutcome(step)) << StepName(step);
    }
}

TEST(LauncherLockSecurityTest, OnlyTheSystemAndAdministratorsMayOpenIt) {
    const LocalSecurityDescriptor descriptor = LauncherLockSecurity();
    ExpectSystemAndAdministratorsOnly(descriptor.get());
}

class LauncherLockTest : public testing::Test {
  protected:
    // The outcome that a launcher starting now on another thread would get.
    LockStep OutcomeOnAnotherThread() const {
        LockStep outcome = LockStep::Create;
        std::thread([&] { outcome = LauncherLock(name.c_str()).Outcome(); }).join();
        return outcome;
    }

    const std::wstring name = L"Global\\CorvaneLauncherTest-" + std::to_wstring(GetCurrentProcessId());
};

TEST_F(LauncherLockTest, ASecondLauncherFindsItHeldUntilTheFirstEnds) {
    {
        const LauncherLock first(name.c_str());
        ASSERT_EQ(first.Outcome(), LockStep::Owned) << first.Error();
        EXPECT_FALSE(first.AnotherLauncherRuns());
        EXPECT_EQ(OutcomeOnAnotherThread(), LockStep::HeldByAnother);
        EXPECT_EQ(OutcomeOnAnotherThread(), LockStep::HeldByAnother) << "the second one took nothing with it";
    }
    EXPECT_EQ(OutcomeOnAnotherThread(), LockStep::Owned) << "released when the first one ended";
}

// A launcher that was killed leaves the mutex abandoned; a thread that ends without releasing it
// does the same inside one process. The mutex outlives its owner only while another handle keeps
// it, as a deployment tool's retry may find it.
TEST_F(LauncherLockTest, AMutexItsOwnerLeftWithoutReleasingIsTakenOver) {
    UniqueHandle keptAlive(CreateMutexW(nullptr, FALSE, name.c_str()));
    ASSERT_TRUE(keptAlive.valid());
    std::thread([&] {
        const UniqueHandle owner(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
        ASSERT_EQ(WaitForSingleObject(owner.get(), 0), WAIT_OBJECT_0);
    }).join();

    {
        const LauncherLock next(name.c_str());
        EXPECT_EQ(next.Outcome(), LockStep::TakenOver);
        EXPECT_EQ(OutcomeOnAnotherThread(), LockStep::HeldByAnother) << "the one that took over holds it";
    }
    EXPECT_EQ(OutcomeOnAnotherThread(), LockStep::Owned);
}

} // namespace
