#include "RunAndWait.h"

#include "ErrorBox.h"
#include "Handles.h"
#include "InstallationJob.h"
#include "WideText.h"

#include <vector>

namespace {

// "Липсващ файл" and "Грешка %d при опит за стартиране на", in code page 1251.
constexpr char missingFileHeadline[] = "\xCB\xE8\xEF\xF1\xE2\xE0\xF9 \xF4\xE0\xE9\xEB";
constexpr char errorHeadlineBefore[] = "\xC3\xF0\xE5\xF8\xEA\xE0 ";
constexpr char errorHeadlineAfter[] = " \xEF\xF0\xE8 \xEE\xEF\xE8\xF2 \xE7\xE0 "
                                      "\xF1\xF2\xE0\xF0\xF2\xE8\xF0\xE0\xED\xE5 \xED\xE0";

// Only the box shortens a very long command line; the process always gets it whole.
constexpr int longestShownCommandLine = 1023;

std::string StartFailureHeadline(DWORD errorCode) {
    if (errorCode == ERROR_FILE_NOT_FOUND) {
        return missingFileHeadline;
    }
    return errorHeadlineBefore + std::to_string(errorCode) + errorHeadlineAfter;
}

AnsiString ShownCommandLine(const AnsiString& commandLine) {
    if (commandLine.Length() <= longestShownCommandLine) {
        return commandLine;
    }
    return commandLine.SubString(1, longestShownCommandLine) + "...";
}

} // namespace

std::wstring StartFailureMessage(DWORD errorCode, const AnsiString& commandLine) {
    return StartFailureMessage(errorCode, WideFromAnsi(ShownCommandLine(commandLine)));
}

std::wstring StartFailureMessage(DWORD errorCode, const std::wstring& commandLine) {
    return WideFromCodePage(bulgarianCodePage, StartFailureHeadline(errorCode)) + L"\r\n" + commandLine;
}

bool RunAndWait(const AnsiString& commandLine, const InstallationObserver& observer,
                const JobCalls& jobCalls) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    // CreateProcessA may write into the command line, so it gets a copy of its own, sized to it.
    std::vector<char> writableCommandLine(commandLine.c_str(),
                                          commandLine.c_str() + commandLine.Length() + 1);

    // The job is there before the installer, and the installer joins it before it runs, so that no
    // process it starts can be outside.
    InstallationJob job(jobCalls);
    if (!CreateProcessA(nullptr, writableCommandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &created)) {
        const DWORD errorCode = GetLastError();
        ShowErrorBox(StartFailureMessage(errorCode, commandLine));
        return false;
    }
    const UniqueHandle process(created.hProcess);
    const UniqueHandle thread(created.hThread);
    job.Adopt(process.get());
    ResumeThread(thread.get());
    WaitForInstallation(process.get(), job, observer);
    return true;
}
