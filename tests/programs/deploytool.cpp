// A deployment tool as the demo shows one: deploytool.exe <command line>
// Starts the command line as Configuration Manager or Intune starts a program under the system
// account, in a window station without a visible desktop, waits for it and ends with its exit
// code. It also prints the whole code: a Unix shell sees only its low 8 bits.
#include "Handles.h"
#include "InstallerCommandLine.h"

#include <cstdio>
#include <string>
#include <windows.h>

namespace {

// The system account's own window station on Windows; Wine makes it on demand, without
// WSF_VISIBLE, as Windows has it. Nobody can see or answer a box shown there.
constexpr wchar_t invisibleDesktop[] = L"Service-0x0-3e7$\\Default";

// A deployment tool's longest run (Configuration Manager's default is 120 minutes); the demo's
// runs end in seconds.
constexpr DWORD longestRunMs = 10 * 60 * 1000;

int Fail(const char* what, DWORD error) {
    std::printf("deploytool: %s: error %lu\n", what, error);
    return static_cast<int>(error);
}

} // namespace

int main() {
    std::wstring commandLine = ArgumentsOf(GetCommandLineW());
    if (commandLine.empty()) {
        std::printf("usage: deploytool.exe <program> [arguments...]\n");
        return ERROR_BAD_ARGUMENTS;
    }
    std::wstring desktop = invisibleDesktop;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = &desktop[0];
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &created)) {
        return Fail("the program could not be started", GetLastError());
    }
    const UniqueHandle process(created.hProcess);
    const UniqueHandle thread(created.hThread);
    if (WaitForSingleObject(process.get(), longestRunMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), ERROR_TIMEOUT);
        return Fail("the program did not end in time and was ended", ERROR_TIMEOUT);
    }
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) {
        return Fail("the exit code could not be read", GetLastError());
    }
    std::printf("deploytool: exit code %lu (0x%08lX)\n", exitCode, exitCode);
    return static_cast<int>(exitCode);
}
