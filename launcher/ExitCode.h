#pragma once

#include <optional>
#include <windows.h>

// What the launcher's exit code tells a script that started it.
enum class ExitCode : int {
    Success = 0,              // the sequence ran through
    InstallerNotStarted = 1,  // SETUP.EXE could not be started; its box was shown
    InstallationNotFound = 2, // no uninstall entry names the installation: nothing was copied
    CopyFailed = 3,           // at least one copy of the patch failed; the others were still made
    ErrorShown = 4,           // an unexpected error was shown in the error box
    // A file of the distribution is not the one the launcher was built with (or the launcher's own
    // manifest is damaged): nothing of it was used.
    FileChanged = 5,
    // ERROR_INSTALL_ALREADY_RUNNING: another launcher is running; this one started, checked and
    // copied nothing. Deployment tools retry later.
    AnotherLauncherRuns = 1618,
    // ERROR_SUCCESS_REBOOT_REQUIRED: every file is copied or replaces its installed one at the next
    // restart; deployment tools read it as success pending a restart.
    RestartRequired = 3010,
};

// The exit code of a sequence that reached the patch: a failed copy outweighs a pending one.
constexpr ExitCode PatchExitCode(int failedCopies, int pendingCopies) {
    if (failedCopies > 0) {
        return ExitCode::CopyFailed;
    }
    return pendingCopies > 0 ? ExitCode::RestartRequired : ExitCode::Success;
}

// Windows Installer's "installation completed successfully"; winerror.h gives the number another name.
constexpr DWORD installCompleted = 1707;

// The codes with which installers report success, as deployment tools read them: 1707 (installed),
// 3010 and 3011 (a restart completes it), 1641 (the installer has started the restart).
constexpr bool IsInstallerSuccess(DWORD code) {
    return code == ERROR_SUCCESS || code == installCompleted || code == ERROR_SUCCESS_REBOOT_REQUIRED ||
           code == ERROR_SUCCESS_RESTART_REQUIRED || code == ERROR_SUCCESS_REBOOT_INITIATED;
}

// The process exit code of a run, from the installer's own code (none when it never ran) and the
// launcher's outcome. The installer's failure comes first, unchanged, since deployment tools know
// those codes (1618 is retried later); then a failure of the launcher's own; then the installer's
// restart, started (1641) or needed (3010, 3011), or a patched file that waits for the restart.
constexpr DWORD FinalExitCode(std::optional<DWORD> installerCode, ExitCode launcher) {
    if (installerCode && !IsInstallerSuccess(*installerCode)) {
        return *installerCode;
    }
    if (launcher != ExitCode::Success && launcher != ExitCode::RestartRequired) {
        return static_cast<DWORD>(launcher);
    }
    if (installerCode == static_cast<DWORD>(ERROR_SUCCESS_REBOOT_INITIATED)) {
        return ERROR_SUCCESS_REBOOT_INITIATED;
    }
    const bool installerNeedsRestart = installerCode == static_cast<DWORD>(ERROR_SUCCESS_REBOOT_REQUIRED) ||
                                       installerCode == static_cast<DWORD>(ERROR_SUCCESS_RESTART_REQUIRED);
    if (installerNeedsRestart || launcher == ExitCode::RestartRequired) {
        return ERROR_SUCCESS_REBOOT_REQUIRED;
    }
    return ERROR_SUCCESS;
}
