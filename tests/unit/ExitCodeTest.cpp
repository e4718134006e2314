/*
 * Checks how the launcher turns outcomes into a process exit code. PatchExitCode ranks any failed
 * copy above any pending one, and any pending one above success. FinalExitCode merges an optional
 * installer exit code with the launcher's own ExitCode. Both are driven by tables of cases. Two
 * enum values are also pinned to the Windows error codes that deployment tools act on.
 */
#include "ExitCode.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <windows.h>

namespace {

TEST(PatchExitCodeTest, FailedOutweighsPendingOutweighsSuccess) {
    struct Case {
        int failed;
        int pending;
        ExitCode expected;
    };
    // A pending count above one still gives RestartRequired, as the 0 and 7 case shows. With
    // failures present the pending count no longer matters: 3 failed and 2 pending give
    // CopyFailed.
    for (const Case& c : {Case{0, 0, ExitCode::Success}, Case{0, 1, ExitCode::RestartRequired},
                          Case{0, 7, ExitCode::RestartRequired}, Case{1, 0, ExitCode::CopyFailed},
                          Case{1, 1, ExitCode::CopyFailed}, Case{3, 2, ExitCode::CopyFailed}}) {
        // Comparing as int makes a failure print numbers rather than the raw bytes of an enum
        // class.
        EXPECT_EQ(static_cast<int>(PatchExitCode(c.failed, c.pending)), static_cast<int>(c.expected))
            << c.failed << " failed, " << c.pending << " pending";
    }
    // What deployment tools read as "success, restart required", and as "retry later".
    EXPECT_EQ(static_cast<int>(ExitCode::RestartRequired), ERROR_SUCCESS_REBOOT_REQUIRED);
    EXPECT_EQ(static_cast<int>(ExitCode::AnotherLauncherRuns), ERROR_INSTALL_ALREADY_RUNNING);
}

} // namespace

namespace {

TEST(FinalExitCodeTest, InstallerFailureThenOwnFailureThenRestartThenSuccess) {
    struct Case {
        // An empty optional stands for an installer process that never ran.
        std::optional<DWORD> installer;
        ExitCode own;
        DWORD expected;
    };
    const std::optional<DWORD> notRun;
    // Traced precedence: 3011 with Success gives 3010, so the installer's restart wins. 3010 with
    // CopyFailed gives 3, so the launcher's failure outranks the restart. 1603 with CopyFailed
    // gives 1603, so the installer's failure outranks everything. With no installer,
    // InstallerNotStarted maps to 1.
    for (const Case& c : {
             // The installer's success codes leave the launcher's outcome to speak.
             Case{0, ExitCode::Success, 0},
             Case{1707, ExitCode::Success, 0},
             Case{3010, ExitCode::Success, 3010},
             Case{3011, ExitCode::Success, 3010},
             Case{1641, ExitCode::Success, 1641},
             Case{0, ExitCode::RestartRequired, 3010},
             Case{1641, ExitCode::RestartRequired, 1641},
             Case{3010, ExitCode::RestartRequired, 3010},
             // A failure of the launcher's own outweighs the installer's restart.
             Case{3010, ExitCode::CopyFailed, 3},
             Case{1641, ExitCode::InstallationNotFound, 2},
             Case{1707, ExitCode::ErrorShown, 4},
             Case{0, ExitCode::CopyFailed, 3},
             // The installer's failure comes through unchanged, whatever the patch did.
             Case{1603, ExitCode::Success, 1603},
             Case{1603, ExitCode::CopyFailed, 1603},
             Case{1602, ExitCode::RestartRequired, 1602},
             Case{1618, ExitCode::Success, 1618},
             Case{1, ExitCode::InstallationNotFound, 1},
             Case{0xFFFFFFFF, ExitCode::Success, 0xFFFFFFFF},
             Case{0xC0000005, ExitCode::ErrorShown, 0xC0000005},
             // No installer ran.
             Case{notRun, ExitCode::InstallerNotStarted, 1},
             Case{notRun, ExitCode::ErrorShown, 4},
             // Another launcher was running: nothing was started.
             Case{notRun, ExitCode::AnotherLauncherRuns, 1618},
         }) {
        // Codes are compared as DWORD, so values such as 0xC0000005 pass through without sign
        // trouble.
        EXPECT_EQ(FinalExitCode(c.installer, c.own), c.expected)
            << "installer " << (c.installer ? std::to_string(*c.installer) : "not run") << ", launcher "
            << static_cast<int>(c.own);
    }
}

} // namespace
