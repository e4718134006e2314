// The launcher as deployment tools run it: arguments for SETUP.EXE, no desktop anybody sees, and
// the log that is left to read afterwards.
#include "Handles.h"
#include "LauncherRun.h"
#include "UserTexts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Both calls convert with the ANSI code page: the first, with no buffer, returns the length in
// wide characters, and the second fills a string of exactly that length. Empty input gives length
// 0 and so an empty result.
std::wstring Wide(const std::string& ansi) {
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), length);
    return wide;
}

// Empty input is accepted up front because a zero-length conversion returns 0, which would read as
// invalid. With MB_ERR_INVALID_CHARS, any malformed byte sequence makes the call return 0.
bool IsValidUtf8(const std::string& bytes) {
    return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// "/D=C:\Програми\Корване": letters that code page 1252 lacks.
const std::wstring cyrillicFolder = L"C:\\\x041F\x0440\x043E\x0433\x0440\x0430\x043C\x0438\\"
                                    L"\x041A\x043E\x0440\x0432\x0430\x043D\x0435";

// State that EnumWindows carries through its LPARAM to FindBox. processId is the process searched
// for, and found is set by the callback and never cleared.
struct BoxSearch {
    DWORD processId;
    bool found = false;
};

// Marks a match for any visible top-level window of the process whose class is "#32770", the
// dialog class that message boxes use. It returns TRUE even after a match, so the enumeration runs
// through every window. The 16-character buffer cuts longer class names short, but "#32770" fits.
BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner == search->processId && std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
        search->found = true;
    }
    return TRUE;
}

// Whether a process shows a message box within limitMs; the box is left as it is.
bool BoxAppears(DWORD processId, DWORD limitMs) {
    // Polls every 50 ms until the deadline. Each pass uses a fresh BoxSearch, so a box that has
    // already closed is not counted. For example, a limit of 60000 ms allows up to about 1200
    // enumerations.
    for (const ULONGLONG end = GetTickCount64() + limitMs; GetTickCount64() < end; Sleep(50)) {
        BoxSearch search{processId};
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            return true;
        }
    }
    return false;
}

// A distribution whose test installer installs the faulty release and whose patch corrects it.
class UnattendedTest : public UninstallEntryTest {
  protected:
    // Both the log and the turned-over old log are deleted before each test, so it reads only its
    // own runs. The append test and the one-mebibyte test depend on starting with no log.
    void SetUp() override {
        UninstallEntryTest::SetUp();
        DeleteFileA(LauncherLogPath().c_str());
        DeleteFileA(OldLauncherLogPath().c_str());
    }
    // The logs are removed before the base teardown so that no test's log is left for the next
    // one.
    void TearDown() override {
        DeleteFileA(LauncherLogPath().c_str());
        DeleteFileA(OldLauncherLogPath().c_str());
        UninstallEntryTest::TearDown();
    }

    // The payload files are what the test installer installs, and the Patch files are the
    // corrected contents expected afterwards. The returned script can still be changed before
    // AddInstaller is called.
    InstallerScript LayOut(const Distribution& dist) const {
        dist.AddFile("payload\\bin\\Corvadmin.exe", "faulty program");
        dist.AddFile("payload\\UDF\\Forms.udf", "faulty forms");
        dist.AddFile("Patch\\bin\\Corvadmin.exe", "corrected program");
        dist.AddFile("Patch\\UDF\\Forms.udf", "corrected forms");
        return ProductInstaller(installDir);
    }

    // value_or turns a missing file into "(absent)", so the failure message shows that the file
    // was absent rather than an empty value.
    void ExpectPatched() const {
        EXPECT_EQ(ReadBytes(installDir + "bin\\Corvadmin.exe").value_or("(absent)"), "corrected program");
        EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or("(absent)"), "corrected forms");
    }

    // installation is declared before installDir, and members initialize in declaration order, so
    // installDir can use installation.Path().
    const TempDir installation{"Unattended"};
    const std::string installDir = installation.Path() + "Corvane\\";
};

TEST_F(UnattendedTest, TheLaunchersArgumentsReachSetupByteForByte) {
    const Distribution dist("My Dist");
    const std::wstring launcher = Wide(dist.AddLauncher());
    // The expected start of SETUP.EXE's command line: its full path in quotes.
    const std::wstring setup = L"\"" + Wide(dist.Dir()) + L"SETUP.EXE\"";
    InstallerScript script = LayOut(dist);
    // The installer writes the command line it received into this file, so the comparison is made
    // against what the child process actually saw.
    script.recordCommandLine = installation.Path() + "setup command line.txt";
    dist.AddInstaller(script);

    struct Case {
        const char* name;
        std::wstring launcherCommandLine;
        std::wstring setupCommandLine;
        bool byItsBareName = false; // the command line names the program only as "launcher"
    };
    // The launcher's own path in quotes, the way most callers start it.
    const std::wstring quoted = L"\"" + launcher + L"\"";
    // Each case compares what the launcher gets with what SETUP.EXE must get. For example, quoted
    // + "/S" becomes setup + " /S": the launcher's program part is dropped and one blank is put
    // in. In the tab case, the blanks and tab right after the program name go, while inner
    // whitespace, quotes and the trailing blank stay.
    for (const Case& c : {
             Case{"no arguments", quoted, setup},
             Case{"/S", quoted + L" /S", setup + L" /S"},
             Case{"an NSIS folder, unquoted and last", quoted + L" /S /D=C:\\Program Files\\Corvane",
                  setup + L" /S /D=C:\\Program Files\\Corvane"},
             Case{"blanks, a tab, quotes inside", quoted + L" \t a  b\tc \"x y\" \"\" \\\" end ",
                  setup + L" a  b\tc \"x y\" \"\" \\\" end "},
             Case{"a quoted program path, no blank before the argument", quoted + L"/S", setup + L" /S"},
             Case{"an unquoted short program name", L"launcher /S", setup + L" /S", true},
             Case{"Cyrillic letters under code page 1252", quoted + L" /S /D=" + cyrillicFolder,
                  setup + L" /S /D=" + cyrillicFolder},
         }) {
        // Names the case in every failure reported inside this loop.
        SCOPED_TRACE(c.name);
        // The previous case's record is removed, so a case in which SETUP.EXE never starts reads
        // "(not started)" instead of an old line.
        DeleteFileA(script.recordCommandLine.c_str());
        // For the bare-name case the launcher's full path is supplied apart from the command line,
        // which names it only as "launcher"; other cases pass an empty string. The limit is 120000
        // ms.
        const ProgramRun run =
            RunCommandLine(c.launcherCommandLine, "", nullptr, 120000, c.byItsBareName ? launcher : L"");
        EXPECT_EQ(run.exitCode, 0u);
        // The expected wide line is compared as UTF-8, so the Cyrillic case requires letters that
        // code page 1252 lacks to arrive unchanged.
        EXPECT_EQ(ReadBytes(script.recordCommandLine).value_or("(not started)"), Utf8(c.setupCommandLine));
    }
    // The log records the arguments as received, in UTF-8.
    EXPECT_TRUE(
        Contains(ReadBytes(LauncherLogPath()).value_or(""), Utf8(L"arguments: /S /D=" + cyrillicFolder)));
}

// No installer is added, so SETUP.EXE is missing and cannot be started. The expected result is
// exit code 1 and exactly one box.
TEST_F(UnattendedTest, StartFailureBoxShowsTheArgumentsToo) {
    const Distribution dist("My Dist");
    const std::string launcher = dist.AddLauncher();

    // The arguments contain quotes, and the box must show them unchanged.
    const ProgramRun run = RunProgram(launcher, "/S /v\"/qn\"");

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_EQ(run.boxes.size(), 1u);
    // The box text is the headline, a CRLF, then the quoted SETUP.EXE path followed by the
    // arguments exactly as given.
    EXPECT_EQ(run.boxes[0].text,
              missingFileHeadline + L"\r\n\"" + Wide(dist.Dir()) + L"SETUP.EXE\" /S /v\"/qn\"");
}

// A deployment tool runs the launcher as the system account, in a window station nobody sees: a
// box there would wait for ever. Wine makes the station that lpDesktop names, without WSF_VISIBLE.
TEST_F(UnattendedTest, WithoutAVisibleDesktopNoBoxWaitsAndTheLogHoldsItsText) {
    const Distribution dist("My Dist");
    const std::wstring launcher = Wide(dist.AddLauncher());

    // The third argument names the window station and desktop the launcher runs on. The 30000 ms
    // limit means a box waiting there for an answer would not let the run end with code 1.
    const ProgramRun run = RunCommandLine(L"\"" + launcher + L"\" /S", "", L"Unattended\\Default", 30000);

    EXPECT_EQ(run.exitCode, 1u);
    const std::string log = ReadBytes(LauncherLogPath()).value_or("");
    // The box's text goes to the log on one line, with " / " in place of its line break.
    EXPECT_TRUE(Contains(log, "desktop: not visible")) << log;
    EXPECT_TRUE(Contains(log, "box not shown (no visible desktop): " + Utf8(missingFileHeadline) + " / \"" +
                                  dist.Dir() + "SETUP.EXE\" /S"))
        << log;
    EXPECT_TRUE(Contains(log, "exit code 1: SETUP.EXE could not be started")) << log;
}

// A box on a desktop where nobody answers it stays up until the deployment tool gives up on the
// launcher: its reason is in the log while it is still up.
TEST_F(UnattendedTest, TheLogHoldsAStartFailureWhileItsBoxIsStillUp) {
    const Distribution dist("My Dist");
    // A non-const string is used because CreateProcessW may write into the command-line buffer it
    // is given.
    std::wstring commandLine = L"\"" + Wide(dist.AddLauncher()) + L"\" /S";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    // The launcher is started directly and without a distribution installer, so its
    // missing-SETUP.EXE box stays up until this test closes it.
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &created));
    // Both handles are owned, so they are closed on every way out, including the ASSERT returns
    // below.
    const UniqueHandle process(created.hProcess);
    const UniqueHandle thread(created.hThread);

    // Waits up to 60 s for the box and leaves it up.
    const bool boxUp = BoxAppears(created.dwProcessId, 60000);
    // The log is read while the box is still open. This proves its lines are written before the
    // box is shown, not when the launcher exits.
    const std::string logWhileUp = ReadBytes(LauncherLogPath()).value_or("");
    {
        // The block limits the watcher to the wait for the launcher to end once its box is closed.
        const DialogWatcher closer(created.dwProcessId);
        // If the launcher does not end within 60 s, it is killed so that no process outlives the
        // test.
        if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 0xDEAD);
            ADD_FAILURE() << "the launcher did not end once its box was closed";
        }
    }

    // These checks come after the cleanup above, so a failed assertion cannot leave the launcher
    // running.
    ASSERT_TRUE(boxUp) << "the launcher showed no box";
    EXPECT_TRUE(Contains(logWhileUp, "the installer could not be started: ")) << logWhileUp;
    EXPECT_TRUE(Contains(logWhileUp,
                         "box shown: " + Utf8(missingFileHeadline) + " / \"" + dist.Dir() + "SETUP.EXE\" /S"))
        << logWhileUp;
}

TEST_F(UnattendedTest, TheLogRecordsEachRunAsValidUtf8AndAppends) {
    const Distribution dist("My Dist");
    const std::string launcher = dist.AddLauncher();
    InstallerScript script = LayOut(dist);
    // The installer ends with 3010, and the launcher is expected to pass that code through as its
    // own.
    script.exitCode = 3010;
    dist.AddInstaller(script);

    ASSERT_EQ(RunProgram(launcher, "/S").exitCode, 3010u);
    const std::string first = ReadBytes(LauncherLogPath()).value_or("");

    EXPECT_TRUE(IsValidUtf8(first));
    // Lines the first run must contain. The version and the elapsed time are left open, since they
    // vary.
    for (const std::string& expected :
         {"launcher \"" + dist.Dir() + "launcher.exe\", version ", std::string("arguments: /S"),
          std::string("desktop: visible"), "starting the installer: \"" + dist.Dir() + "SETUP.EXE\" /S",
          std::string("the installer ended with exit code 3010 (0x00000BC2) after "),
          "names the installation \"" + installDir + "\"", "installation folder: \"" + installDir + "\"",
          "\"" + installDir + "bin\\Corvadmin.exe\": replaced",
          "\"" + installDir + "UDF\\Forms.udf\": replaced",
          std::string("exit code 3010: success; a restart is required")}) {
        EXPECT_TRUE(Contains(first, expected)) << "missing: " << expected << "\n" << first;
    }
    // Every line starts with the local date and time.
    for (const std::string& line : LinesOf(first)) {
        // Checked on every line of the log, not only the first.
        EXPECT_TRUE(StartsWithTimeStamp(line)) << line;
    }

    // The second run has no arguments, so its lines can be told apart from the first run's.
    ASSERT_EQ(RunProgram(launcher).exitCode, 3010u);
    const std::string both = ReadBytes(LauncherLogPath()).value_or("");
    // The first run's bytes must be unchanged at the start of the log, with the second run's lines
    // after them.
    EXPECT_EQ(both.substr(0, first.size()), first) << "the second run appends";
    // Only the appended part is searched, so the first run's "arguments: /S" cannot satisfy this
    // check.
    EXPECT_TRUE(Contains(both.substr(first.size()), "arguments: none"));
}

// The administrators' log is what a deployment rests on. A user without administrator rights can
// write an uninstall entry under HKEY_CURRENT_USER, and whoever starts the launcher chooses its
// arguments: a line break and a forged line in either must not become a line of the log.
TEST_F(UnattendedTest, ValuesFromOutsideCannotForgeLinesOfTheLog) {
    const Distribution dist("My Dist");
    const std::wstring launcher = Wide(dist.AddLauncher());
    InstallerScript script = LayOut(dist);
    script.uninstallString.clear(); // the planted entry is the only one
    dist.AddInstaller(script);
    // Shaped like a real log line: a time stamp followed by the launcher's success message.
    const std::string forged = "2026-01-01 10:00:00.000 exit code 0: success";
    // A real uninstall command, then a line break, the forged line and an ESC sequence, all in one
    // registry value.
    const std::string planted = "\"" + installDir + "uninst.exe\" /x\n" + forged + "\x1b[2J";
    {
        HKEY created = nullptr;
        // The key is created under HKEY_CURRENT_USER, which needs no administrator rights.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, uninstallKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &created, nullptr),
                  ERROR_SUCCESS);
        const UniqueKey key(created);
        ASSERT_EQ(RegSetValueExA(key.get(), "UninstallString", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(planted.c_str()),
                                 static_cast<DWORD>(planted.size() + 1)),
                  ERROR_SUCCESS);
    }

    // The arguments also carry a CRLF and the forged line.
    const ProgramRun run = RunCommandLine(L"\"" + launcher + L"\" /S\r\n" + Wide(forged));

    EXPECT_EQ(run.exitCode, 0u);
    // The odd values must not stop the run: the patch is still applied.
    ExpectPatched();
    const std::string log = ReadBytes(LauncherLogPath()).value_or("");
    EXPECT_TRUE(IsValidUtf8(log));
    const std::vector<std::string> lines = LinesOf(log);
    ASSERT_FALSE(lines.empty());
    // The log ends with CRLF, so its last line is complete.
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    int exitCodeLines = 0;
    for (const std::string& line : lines) {
        EXPECT_TRUE(StartsWithTimeStamp(line)) << line;
        // No raw CR, LF or ESC may remain inside any line.
        EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
        // A time stamp and its blank take 24 characters, as in the forged string, so the message
        // begins at offset 24. A forged line that slipped through would make the count 2.
        exitCodeLines += StartsWithTimeStamp(line) && line.compare(24, 10, "exit code ") == 0 ? 1 : 0;
    }
    EXPECT_EQ(exitCodeLines, 1) << log;
    // std::min keeps substr in range for a last line shorter than 24 characters.
    EXPECT_EQ(lines.back().substr(std::min<size_t>(24, lines.back().size())), "exit code 0: success") << log;
    // Both values can still be read, their line breaks and the ESC written as escapes.
    const std::string argumentsWritten = "/S<U+000D><U+000A>" + forged;
    for (const std::string& expected :
         {"arguments: " + argumentsWritten,
          "starting the installer: \"" + dist.Dir() + "SETUP.EXE\" " + argumentsWritten,
          "looked in HKEY_CURRENT_USER \"UninstallString\": \"\"" + installDir + "uninst.exe\" /x<U+000A>" +
              forged + "<U+001B>[2J\" names the installation \"" + installDir + "\""}) {
        EXPECT_TRUE(Contains(log, expected)) << "missing: " << expected << "\n" << log;
    }
}

TEST_F(UnattendedTest, ALogOverOneMebibyteIsTurnedOver) {
    const Distribution dist("My Dist");
    const std::string launcher = dist.AddLauncher();
    dist.AddInstaller(LayOut(dist));
    // One byte more than a mebibyte, just over the size at which the log is turned over.
    const std::string large(1024 * 1024 + 1, 'x');
    // The log's folder may not exist yet, so it is created before the oversized log is written.
    ASSERT_TRUE(MakeDirs(LauncherLogPath().substr(0, LauncherLogPath().find_last_of('\\'))));
    ASSERT_TRUE(WriteBytes(LauncherLogPath(), large));

    EXPECT_EQ(RunProgram(launcher).exitCode, 0u);

    // The whole old log must reach the old-log path byte for byte.
    EXPECT_EQ(ReadBytes(OldLauncherLogPath()), large);
    const std::string log = ReadBytes(LauncherLogPath()).value_or("");
    // The new log holds only this run's lines, far less than the old one.
    EXPECT_LT(log.size(), 10000u);
    EXPECT_TRUE(Contains(log, "exit code 0: success")) << log;
}

TEST_F(UnattendedTest, ALogThatCannotBeOpenedChangesNothing) {
    struct Case {
        const char* name;
        bool folderInItsPlace;
    };
    for (const Case& c :
         {Case{"a folder named like the log", true}, Case{"the log held without sharing", false}}) {
        SCOPED_TRACE(c.name);
        // Each case removes the uninstall entry that the previous case's installation left behind.
        DeleteUninstallEntry();
        const Distribution dist("My Dist");
        const std::string launcher = dist.AddLauncher();
        dist.AddInstaller(LayOut(dist));
        ASSERT_TRUE(MakeDirs(LauncherLogPath().substr(0, LauncherLogPath().find_last_of('\\'))));
        UniqueHandle held;
        if (c.folderInItsPlace) {
            // A folder at the log's path, so the log cannot be opened as a file.
            ASSERT_TRUE(CreateDirectoryA(LauncherLogPath().c_str(), nullptr));
        } else {
            // A share mode of 0 denies every other opener while this handle is held.
            held.reset(CreateFileA(LauncherLogPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, 0, nullptr));
            ASSERT_TRUE(held.valid());
        }

        const ProgramRun run = RunProgram(launcher);
        // The handle is released before the checks, so the cleanup below can delete the file.
        held.reset();

        // A log that cannot be written costs nothing: exit code 0, no box, and the patch applied.
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.boxes.empty());
        ExpectPatched();
        // Both removals run whichever case this was. RemoveTree lets the next case install into an
        // empty folder.
        RemoveDirectoryA(LauncherLogPath().c_str());
        DeleteFileA(LauncherLogPath().c_str());
        RemoveTree(installDir);
    }
}

// A real installer with a wizard: it waits for a user unless it is told /S, which the launcher
// now passes on, with NSIS's /D=<folder> as the last argument, unquoted, blanks and all.
TEST_F(UnattendedTest, ARealNsisInstallerWithPagesRunsSilentlyAndThePatchLands) {
    const std::string otherDir = installation.Path() + "Chosen Folder";
    struct Case {
        const char* name;
        std::string iniFolder; // the test's folder through SETUP.INI; none: /D chooses
        std::string arguments;
        std::string installedIn;
    };
    // In the first case the folder comes from SETUP.INI. In the second, SETUP.INI names none and
    // /D chooses otherDir, whose name contains a blank.
    for (const Case& c : {Case{"/S", installation.Path() + "Corvane", "/S", installation.Path() + "Corvane"},
                          Case{"/S /D=", "", "/S /D=" + otherDir, otherDir}}) {
        SCOPED_TRACE(c.name);
        DeleteUninstallEntry();
        const Distribution dist("NSIS Dist");
        const std::string launcher = dist.AddLauncher();
        dist.AddNsisInstaller("nsis_pages", c.iniFolder);
        dist.AddFile("Patch\\bin\\Corvadmin.exe", "corrected program");
        dist.AddFile("Patch\\UDF\\Forms.udf", "corrected forms");

        // The limit is 60000 ms, so an installer that stops on a page waiting for a user makes the
        // run fail rather than hang.
        const ProgramRun run = RunProgram(launcher, c.arguments, "", 60000);

        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(ReadBytes(c.installedIn + "\\bin\\Corvadmin.exe").value_or("(absent)"),
                  "corrected program");
        EXPECT_EQ(ReadBytes(c.installedIn + "\\UDF\\Forms.udf").value_or("(absent)"), "corrected forms");
        // Reports.udf comes from the NSIS installer's own payload, not from the patch. It shows
        // the installer itself installed into that folder.
        EXPECT_EQ(ReadBytes(c.installedIn + "\\UDF\\Reports.udf"), NsisPayload("UDF\\Reports.udf"));
    }
}

} // namespace
