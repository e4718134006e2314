/*
 * Starts test programs as child processes and records how they ended. It also builds throwaway
 * distribution folders (launcher, the test installer with its SETUP.INI, extra files) and reads
 * the launcher's log. Every start path (ANSI, Unicode, exact command line) hands its
 * PROCESS_INFORMATION to WatchUntilEnded, which keeps a DialogWatcher on the process while it
 * waits. A start that CreateProcess refuses never reaches the watcher and returns 0xDEAD with no
 * boxes. Distribution's paths are built from its TempDir, so parent_ must stay declared before
 * dir_ and dirW_.
 */
#include "LauncherRun.h"

#include "Handles.h"
#include "UninstallEntry.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Converts through the ANSI code page. If the size query fails (length 0), the buffer is one
// zeroed wchar_t and the result is empty.
std::wstring WideFromAnsiPath(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(static_cast<size_t>(length > 0 ? length : 1));
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    return wide.data();
}

// The watcher lives only in the inner block, so its boxes are copied out before it ends. On
// timeout the process is ended with 0xDEAD and given up to 10 s more, so the exit code read
// afterwards is the one it was ended with.
ProgramRun WatchUntilEnded(const PROCESS_INFORMATION& created, const std::string& shownName, DWORD limitMs) {
    ProgramRun run;
    const UniqueHandle process(created.hProcess);
    const UniqueHandle thread(created.hThread);
    {
        DialogWatcher watcher(created.dwProcessId);
        if (WaitForSingleObject(process.get(), limitMs) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 0xDEAD);
            WaitForSingleObject(process.get(), 10000);
            ADD_FAILURE() << shownName << " did not end within " << limitMs << " ms";
        }
        run.boxes = watcher.Boxes();
    }
    GetExitCodeProcess(process.get(), &run.exitCode);
    return run;
}

} // namespace

// Quoting keeps a blank in the path from splitting the command line. CreateProcessW may write into
// its command-line buffer, hence the non-const string.
ProgramRun RunProgram(const std::wstring& exePath) {
    std::wstring commandLine = L"\"" + exePath + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &created)) {
        ADD_FAILURE() << "could not start a program by its Unicode path: error " << GetLastError();
        ProgramRun failed;
        failed.exitCode = 0xDEAD;
        return failed;
    }
    return WatchUntilEnded(created, "the program started by its Unicode path", 120000);
}

// lpDesktop and lpCommandLine are non-const in the API, so both are copied into local strings. A
// null desktop leaves the caller's desktop. An empty applicationPath lets the first token of
// commandLine choose the program.
ProgramRun RunCommandLine(const std::wstring& commandLine, const std::string& workingDir,
                          const wchar_t* desktop, DWORD limitMs, const std::wstring& applicationPath) {
    std::wstring writable = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring desktopName = desktop ? desktop : L"";
    startup.lpDesktop = desktop ? &desktopName[0] : nullptr;
    PROCESS_INFORMATION created{};
    // An empty workingDir passes null, so the child starts in the caller's current directory.
    const std::wstring directory = WideFromAnsiPath(workingDir);
    if (!CreateProcessW(applicationPath.empty() ? nullptr : applicationPath.c_str(), &writable[0], nullptr,
                        nullptr, FALSE, 0, nullptr, workingDir.empty() ? nullptr : directory.c_str(),
                        &startup, &created)) {
        ADD_FAILURE() << "could not start a command line: error " << GetLastError();
        ProgramRun failed;
        failed.exitCode = 0xDEAD;
        return failed;
    }
    return WatchUntilEnded(created, "the program started by an exact command line", limitMs);
}

// GetSystemWindowsDirectoryA gives the shared Windows folder, not a per-user one.
std::string LauncherLogPath() {
    std::vector<char> windows(MAX_PATH + 1);
    GetSystemWindowsDirectoryA(windows.data(), static_cast<UINT>(windows.size()));
    return std::string(windows.data()) + "\\Logs\\Software\\CorvaneLauncher.log";
}

// Drops the four characters ".log" and appends ".old.log", so CorvaneLauncher.log becomes
// CorvaneLauncher.old.log.
std::string OldLauncherLogPath() {
    const std::string log = LauncherLogPath();
    return log.substr(0, log.size() - 4) + ".old.log";
}

// Measures first, then fills a string of exactly that size. The length is passed explicitly, so no
// terminator is counted. Empty input gives an empty string.
std::string Utf8(const std::wstring& wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

// A line shorter than 24 characters fails the size check. Only the separators at 4, 10, 13, 19 and
// 23 are checked, not the digits between them.
bool StartsWithTimeStamp(const std::string& line) {
    const std::string stamp = line.substr(0, 24);
    return stamp.size() == 24 && stamp[4] == '-' && stamp[10] == ' ' && stamp[13] == ':' &&
           stamp[19] == '.' && stamp[23] == ' ';
}

// Splits only on CR LF, so a bare LF stays inside a line. For example, "a\r\n\r\nb" gives a, an
// empty line and b; "a\r\n" gives only a; an empty log gives no lines.
std::vector<std::string> LinesOf(const std::string& log) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = log.find("\r\n"); end != std::string::npos; end = log.find("\r\n", start)) {
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    if (start < log.size()) {
        lines.push_back(log.substr(start));
    }
    return lines;
}

// Arguments follow one blank only when given, so with none the command line is just the quoted
// path.
ProgramRun RunProgram(const std::string& exePath, const std::string& arguments, const std::string& workingDir,
                      DWORD limitMs) {
    std::string commandLine = "\"" + exePath + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &created)) {
        ADD_FAILURE() << "could not start " << exePath << ": error " << GetLastError();
        ProgramRun failed;
        failed.exitCode = 0xDEAD;
        return failed;
    }
    return WatchUntilEnded(created, exePath, limitMs);
}

// Here the distribution folder is the TempDir itself.
Distribution::Distribution(const std::string& folderName)
    : parent_(folderName), dir_(parent_.Path()), dirW_(WideFromAnsiPath(dir_)) {}

// The named folder is made inside a TempDir called unicode. dir_ is filled only afterwards, from
// dirW_.
Distribution::Distribution(const std::wstring& folderName)
    : parent_("unicode"), dirW_(WideFromAnsiPath(parent_.Path()) + folderName + L"\\") {
    EXPECT_TRUE(CreateDirectoryW(dirW_.c_str(), nullptr)) << "error " << GetLastError();
    dir_ = AnsiOpenablePath(dirW_);
    EXPECT_FALSE(dir_.empty()) << "the folder has no short form the ANSI calls can open";
}

// The folder goes before its parent: the ANSI search that removes the parent would see a name outside
// the code page as "?"s and could not remove it.
Distribution::~Distribution() {
    RemoveTree(dir_);
    RemoveDirectoryW(dirW_.c_str());
}

// Overwrites any existing file. The path is returned even when the copy failed; the expectation
// records the failure.
std::string Distribution::AddLauncher(const std::string& name, const std::string& built) const {
    const std::string path = Dir() + name;
    EXPECT_TRUE(CopyFileA((TestProgramDir() + built).c_str(), path.c_str(), FALSE)) << built;
    return path;
}

InstallerScript ProductInstaller(const std::string& installDir) {
    InstallerScript script;
    script.installDir = installDir;
    script.payload = "payload";
    script.uninstallString = "\"" + installDir + "uninst.exe\" /x";
    return script;
}

// SETUP.EXE is always fakesetup.exe. SETUP.INI gets every script key, empty ones included, with
// booleans as 1 or 0 and perUser as HKCU or HKLM.
void Distribution::AddInstaller(const InstallerScript& script) const {
    EXPECT_TRUE(
        CopyFileA((TestProgramDir() + "fakesetup.exe").c_str(), (Dir() + "SETUP.EXE").c_str(), FALSE));
    std::string ini =
        "[Setup]\r\nInstallDir=" + script.installDir + "\r\nPayload=" + script.payload +
        "\r\nUninstallString=" + script.uninstallString + "\r\nSleepMs=" + std::to_string(script.sleepMs) +
        "\r\nExitCode=" + std::to_string(script.exitCode) + "\r\nCrash=" + (script.crash ? "1" : "0") +
        "\r\nRecordCommandLine=" + script.recordCommandLine +
        "\r\nParentWindowsFile=" + script.parentWindowsFile + "\r\n";
    ini += "InstallLocation=" + script.installLocation +
           "\r\nEntryRoot=" + (script.perUser ? "HKCU" : "HKLM") + "\r\n";
    ini += std::string("HandOver=") + (script.handOver ? "1" : "0") +
           "\r\nHandOverDir=" + script.handOverDir + "\r\nStartProgram=" + script.startProgram +
           "\r\nBroadcast=" + (script.broadcast ? "1" : "0") + "\r\n";
    ini += "StartsFolder=" + script.startsFolder + "\r\nEndAfterEvent=" + script.endAfterEvent + "\r\n";
    EXPECT_TRUE(WriteBytes(Dir() + "SETUP.INI", ini));
}

void Distribution::AddNsisInstaller(const std::string& name, const std::string& installDir) const {
    const std::string installer = TestProgramDir() + "nsis\\" + name + ".exe";
    EXPECT_TRUE(CopyFileA(installer.c_str(), (Dir() + "SETUP.EXE").c_str(), FALSE)) << installer;
    EXPECT_TRUE(WriteBytes(Dir() + "SETUP.INI", "[Setup]\r\nInstallDir=" + installDir + "\r\n"));
}

// A missing file yields placeholder text, so a failed comparison shows what happened.
std::string NsisPayload(const std::string& relativePath) {
    return ReadBytes(TestProgramDir() + "nsis\\payload\\" + relativePath)
        .value_or("(missing from the payload)");
}

// Makes the folders up to the last backslash: Patch\UDF\a.udf makes Dir()+Patch\UDF. A name
// without a backslash stops at Dir()'s own trailing one.
void Distribution::AddFile(const std::string& relativePath, const std::string& bytes) const {
    const std::string path = Dir() + relativePath;
    MakeDirs(path.substr(0, path.find_last_of('\\')));
    EXPECT_TRUE(WriteBytes(path, bytes)) << path;
}

void DeleteUninstallEntry() {
    DeleteUninstallEntryEverywhere();
}
