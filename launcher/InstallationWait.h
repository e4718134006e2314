#pragma once

#include "InstallationJob.h"
#include "InstallationProcess.h"

#include <functional>
#include <string>
#include <windows.h>

struct InstallerRun;

// What the run of the installation has to tell (for a log): each is called on the launcher's
// thread and does nothing unless given.
struct InstallationObserver {
    // SETUP.EXE could not be started (the run says why, and what its box says): told before the
    // box is shown, so that a box nobody closes does not keep the reason from a log.
    std::function<void(const InstallerRun& run)> notStarted = [](const InstallerRun&) {};
    // A process of the installation that outlived SETUP.EXE is now waited for. The path is its
    // program's long path, empty when the system cannot tell it yet.
    std::function<void(DWORD processId, const std::wstring& programPath)> waitingFor =
        [](DWORD, const std::wstring&) {};
    // A process announced by waitingFor has ended.
    std::function<void(DWORD processId, const std::wstring& programPath, DWORD exitCode)> ended =
        [](DWORD, const std::wstring&, DWORD) {};
    // The installer could not be put into a job (the Windows error): only SETUP.EXE's own process
    // is waited for.
    std::function<void(DWORD error)> jobNotMade = [](DWORD) {};
};

// The folders of this system that tell the processes of the installation, as long paths, for an
// installer started from installerPath (in any spelling: the launcher may start it by its short path).
InstallationFolders InstallationFoldersFor(const std::wstring& installerPath);

// Waits until the installation has ended: first SETUP.EXE's own process (installer), then, when it
// runs in job, every process left in the job that is part of the installation (InstallationProcess.h)
// and not what it leaves running. Answers the messages sent to the thread's windows all the while:
// a broadcast waits for every top-level window to answer, and an installer that sends one would
// otherwise wait for the launcher that waits for it. The installer's handle stays usable.
void WaitForInstallation(HANDLE installer, InstallationJob& job,
                         const InstallationObserver& observer = InstallationObserver());
