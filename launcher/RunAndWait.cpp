#include "RunAndWait.h"

#include "ErrorBox.h"
#include "Handles.h"
#include "InstallationJob.h"
#include "WideText.h"
#include "WindowStation.h"

#include <vector>

namespace {

// "Липсващ файл" and "Грешка %d при опит за стартиране на", in code page 1251.
constexpr char missingFileHeadline[] = "\xCB\xE8\xEF\xF1\xE2\xE0\xF9 \xF4\xE0\xE9\xEB";
constexpr char errorHeadlineBefore[] = "\xC3\xF0\xE5\xF8\xEA\xE0 ";
constexpr char errorHeadlineAfter[] = " \xEF\xF0\xE8 \xEE\xEF\xE8\xF2 \xE7\xE0 "
                                      "\xF1\xF2\xE0\xF0\xF2\xE8\xF0\xE0\xED\xE5 \xED\xE0";

// Only the box shortens a very long command line; the process always gets it whole.
constexpr size_t longestShownCommandLine = 1023;

std::string StartFailureHeadline(DWORD errorCode) {
    if (errorCode == ERROR_FILE_NOT_FOUND) {
        return missingFileHeadline;
    }
    return errorHeadlineBefore + std::to_string(errorCode) + errorHeadlineAfter;
}

std::wstring ShownCommandLine(const std::wstring& commandLine) {
    if (commandLine.size() <= longestShownCommandLine) {
        return commandLine;
    }
    return commandLine.substr(0, longestShownCommandLine) + L"...";
}

// The reason goes to observer before the box is shown: a box that nobody closes would otherwise keep
// it from the log.
void TellAndShowStartFailure(InstallerRun& run, const std::wstring& commandLine,
                             const InstallationObserver& observer) {
    run.failureText = StartFailureMessage(run.startError, commandLine);
    run.failureShown = BoxesCanBeSeen();
    if (observer.notStarted) {
        observer.notStarted(run);
    }
    ShowErrorBox(run.failureText);
}

// A process that was created suspended ends before any of its code has run.
void EndUnstarted(HANDLE process) {
    TerminateProcess(process, ERROR_FILE_INVALID);
    WaitForSingleObject(process, 10000);
}

} // namespace

std::wstring StartFailureMessage(DWORD errorCode, const AnsiString& commandLine) {
    return StartFailureMessage(errorCode, WideFromAnsi(commandLine));
}

std::wstring StartFailureMessage(DWORD errorCode, const std::wstring& commandLine) {
    return WideFromCodePage(bulgarianCodePage, StartFailureHeadline(errorCode)) + L"\r\n" +
           ShownCommandLine(commandLine);
}

InstallerRun RunAndWait(const std::wstring& commandLine, const InstallationObserver& observer,
                        const JobCalls& jobCalls, HeldProgram held) {
    InstallerRun run;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    // CreateProcessW may write into the command line, so it gets a copy of its own. The Unicode call
    // passes arguments in letters that the ANSI code page lacks on to the installer intact.
    std::vector<wchar_t> writableCommandLine(commandLine.begin(), commandLine.end());
    writableCommandLine.push_back(L'\0');
    // The installer still gets its path as the user sees it, in the command line.
    const wchar_t* const applicationName = held.startPath.empty() ? nullptr : held.startPath.c_str();

    // Windows refuses a command line longer than this; Wine would pass it on.
    constexpr size_t longestCommandLine = 32767;
    const ULONGLONG startedAt = GetTickCount64();
    // The job is there before the installer, and the installer joins it before it runs, so that no
    // process it starts can be outside.
    InstallationJob job(jobCalls);
    if (commandLine.size() > longestCommandLine) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
    } else if (CreateProcessW(applicationName, writableCommandLine.data(), nullptr, nullptr, FALSE,
                              CREATE_SUSPENDED, nullptr, nullptr, &startup, &created)) {
        run.started = true;
    }
    if (!run.started) {
        run.startError = GetLastError();
        held.file.reset();
        TellAndShowStartFailure(run, commandLine, observer);
        return run;
    }
    const UniqueHandle process(created.hProcess);
    const UniqueHandle thread(created.hThread);
    if (held.file.valid()) {
        const ProcessImage image = ImageOf(process.get());
        if (!IsSameFile(IdentityOf(held.file.get()), image.identity)) {
            EndUnstarted(process.get());
            run.started = false;
            run.otherImage = true;
            run.imagePath = image.path;
            return run;
        }
        // From here on the file is a running program's image: it cannot be written any more.
        held.file.reset();
    }
    job.Adopt(process.get());
    ResumeThread(thread.get());
    WaitForInstallation(process.get(), job, observer);
    run.runMs = GetTickCount64() - startedAt;
    GetExitCodeProcess(process.get(), &run.exitCode);
    return run;
}
