#pragma once

#include "AnsiString.h"
#include "CheckedStart.h"
#include "InstallationJob.h"
#include "InstallationWait.h"

#include <string>
#include <windows.h>

// How the installer's run went.
struct InstallerRun {
    bool started = false;
    DWORD startError = ERROR_SUCCESS; // why the process could not be created
    std::wstring failureText;         // the text of the box that said so
    bool failureShown = false;        // whether that box could be shown (a visible desktop)
    DWORD exitCode = 0;               // SETUP.EXE's own exit code, once the installation has ended
    ULONGLONG runMs = 0;              // from its start to the end of the installation
    // The process created was not the held program file: it was ended before it ran. imagePath is
    // the file it was created from, as Windows names it (empty when Windows could not tell).
    bool otherImage = false;
    std::wstring imagePath;
};

// Starts commandLine as a new process, unchanged (no quotes added), in a job of its own, and waits
// until the installation has ended (InstallationWait.h): then gives SETUP.EXE's own exit code.
// While it waits it answers the messages sent to the thread's windows, and tells observer what it
// waits for. When the process cannot be created, tells observer, then shows why in the error box
// (where a box can be seen) and gives the reason once the box is closed.
// With a held program (the checked program file, opened without write sharing), the process is
// created from held.startPath, whatever file the command line's path leads to by then, and runs
// only when its image is the held file; else it is ended before it ran (otherImage), without a
// box: the caller says why. The file is held until then, so that it cannot change in between.
InstallerRun RunAndWait(const std::wstring& commandLine,
                        const InstallationObserver& observer = InstallationObserver(),
                        const JobCalls& jobCalls = JobCalls(), HeldProgram held = HeldProgram());

// The text of the box for a process that could not be created with the given system error code:
// the Bulgarian headline (held in code page 1251) and the command line on the next line, shortened
// to what a box can show.
std::wstring StartFailureMessage(DWORD errorCode, const std::wstring& commandLine);
// The same for a command line in the ANSI code page.
std::wstring StartFailureMessage(DWORD errorCode, const AnsiString& commandLine);
