/*
 * Opens the system-wide log and stamps its lines. OfThisSystem places the log in the Logs\Software
 * folder of the system Windows folder, turned over above 1 MiB. When that folder cannot be found
 * it returns a RunLog that writes nothing.
 */
#include "RunLog.h"

#include <cstdio>
#include <vector>

namespace {

// The Windows folder of the system, also for a user of a terminal server (whose GetWindowsDirectory
// is a folder of their own).
std::wstring SystemWindowsFolder() {
    const UINT needed = GetSystemWindowsDirectoryW(nullptr, 0);
    if (needed == 0) {
        return std::wstring();
    }
    std::vector<wchar_t> buffer(needed);
    const UINT length = GetSystemWindowsDirectoryW(buffer.data(), needed);
    // On success the length excludes the terminating null, so it is below needed; anything else
    // means the call failed or the path did not fit.
    if (length == 0 || length >= needed) {
        return std::wstring();
    }
    std::wstring folder(buffer.data(), length);
    if (!folder.empty() && folder.back() == L'\\') {
        folder.pop_back();
    }
    return folder;
}

} // namespace

std::string LogLine(const SYSTEMTIME& localTime, const std::string& text) {
    // The stamp takes 24 characters, counting the trailing blank, so 32 leaves room.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", localTime.wYear,
                  localTime.wMonth, localTime.wDay, localTime.wHour, localTime.wMinute, localTime.wSecond,
                  localTime.wMilliseconds);
    return stamp + text + "\r\n";
}

RunLog::RunLog(const LogPlace& place) : file_(std::make_unique<LogFile>(place)) {}

RunLog RunLog::OfThisSystem() {
    const std::wstring windows = SystemWindowsFolder();
    if (windows.empty()) {
        return RunLog();
    }
    constexpr ULONGLONG oneMebibyte = 1024 * 1024;
    return RunLog(LogPlace{windows + L"\\Logs", L"Software", L"CorvaneLauncher.log",
                           L"CorvaneLauncher.old.log", oneMebibyte});
}

void RunLog::Write(const std::string& text) const {
    // A default RunLog has no LogFile, so this check comes before file_ is used.
    if (!IsOpen()) {
        return;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    file_->Append(LogLine(now, text));
}
