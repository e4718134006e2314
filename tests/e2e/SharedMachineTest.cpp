// The launcher on a machine where other programs are at work: a second launcher started while the
// first one runs, a launcher killed while it held the machine, and an installed file that another
// program holds open for a moment or for good. Each case runs with the launcher built without a
// manifest and with the one built with the manifest of the test distribution (bin\verified-dist),
// over the same files.
#include "Handles.h"
#include "LauncherRun.h"
#include "PendingRenames.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string installedProgram = "Corvadmin 2.0 (faulty)";
const std::string installedForms = "Forms 2.0 (faulty)";
const std::string vouchedDir = TestProgramDir() + "verified-dist\\";
const char* const patchFiles[] = {"Patch\\bin\\Corvadmin.exe", "Patch\\UDF\\Forms.udf",
                                  "Patch\\UDF\\Reports.udf"};

struct LauncherKind {
    const char* name;
    const char* built; // the test program copied as launcher.exe
};

std::ostream& operator<<(std::ostream& out, const LauncherKind& kind) {
    return out << kind.name;
}

const LauncherKind kinds[] = {{"WithoutManifest", "launcher.exe"},
                              {"WithManifest", "launcher-verifying.exe"}};

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD limitMs) {
    const ULONGLONG start = GetTickCount64();
    while (!condition()) {
        if (GetTickCount64() - start > limitMs) {
            return false;
        }
        Sleep(5);
    }
    return true;
}

// How a run of the launcher ended, and when, on this process's clock.
struct TimedRun {
    ProgramRun run;
    ULONGLONG endedAt = 0;
};

// A distribution of the test installer (the one the manifest vouches for) and the vouched patch,
// whose installer installs into a fresh folder.
class SharedMachineTest : public NoPendingRenamesTest, public testing::WithParamInterface<LauncherKind> {
  protected:
    std::string Vouched(const std::string& relative) const {
        return ReadBytes(vouchedDir + relative).value_or("(missing from the test distribution)");
    }

    InstallerScript Installer() const {
        InstallerScript script = ProductInstaller(installDir);
        script.startsFolder = starts.Path();
        return script;
    }

    std::string LayOut(const InstallerScript& script) const {
        dist.AddFile("payload\\bin\\Corvadmin.exe", installedProgram);
        dist.AddFile("payload\\UDF\\Forms.udf", installedForms);
        for (const char* file : patchFiles) {
            dist.AddFile(file, Vouched(file));
        }
        dist.AddInstaller(script);
        DeleteFileA(LauncherLogPath().c_str());
        return dist.AddLauncher("launcher.exe", GetParam().built);
    }

    // The same with a test installer that, once it has installed, ends only when goOn is set.
    std::string LayOutWithInstallerWaiting() const {
        EXPECT_TRUE(goOn.valid() && ResetEvent(goOn.get()));
        InstallerScript script = Installer();
        script.endAfterEvent = goOnName;
        return LayOut(script);
    }

    std::string Installed(const std::string& relative) const {
        return ReadBytes(installDir + relative).value_or("(absent)");
    }

    std::set<std::string> InstallerStarts() const { return FileNamesIn(starts.Path()); }

    // Every file of the patch is in place, and nothing else is left in its folders.
    void ExpectPatched() const {
        EXPECT_EQ(Installed("bin\\Corvadmin.exe"), Vouched("Patch\\bin\\Corvadmin.exe"));
        EXPECT_EQ(Installed("UDF\\Forms.udf"), Vouched("Patch\\UDF\\Forms.udf"));
        EXPECT_EQ(Installed("UDF\\Reports.udf"), Vouched("Patch\\UDF\\Reports.udf"));
        EXPECT_EQ(FileNamesIn(installDir + "bin\\"), std::set<std::string>{"Corvadmin.exe"});
        EXPECT_EQ(FileNamesIn(installDir + "UDF\\"), (std::set<std::string>{"Forms.udf", "Reports.udf"}));
    }

    static std::string Log() { return ReadBytes(LauncherLogPath()).value_or(""); }

    // The log names the file with what became of it.
    void ExpectFileLine(const std::string& log, const std::string& relative,
                        const std::string& outcome) const {
        const std::string line = "\"" + installDir + relative + "\": " + outcome;
        EXPECT_EQ(Count(log, line), 1u) << "once in the log: " << line << "\n" << log;
    }

    const Distribution dist{"Corvane Dist"};
    const TempDir installation{"Program Files"};
    const TempDir starts{"installer starts"};
    const std::string installDir = installation.Path() + "Corvane\\";
    const std::string goOnName = "CorvaneTestInstallerGoOn-" + std::to_string(GetCurrentProcessId());
    const UniqueHandle goOn{CreateEventA(nullptr, TRUE, FALSE, goOnName.c_str())};
};

using OneLauncherAtATime = SharedMachineTest;

TEST_P(OneLauncherAtATime, TwoStartedTogetherRunTheInstallerOnceAndTheSecondEndsWith1618) {
    InstallerScript script = Installer();
    script.sleepMs = 4000; // long enough that both runs overlap on a busy machine
    const std::string launcher = LayOut(script);

    std::vector<TimedRun> runs(2);
    std::vector<std::thread> started;
    for (TimedRun& timed : runs) {
        started.emplace_back([&launcher, &timed] {
            timed.run = RunProgram(launcher, "", "", 60000);
            timed.endedAt = GetTickCount64();
        });
    }
    for (std::thread& thread : started) {
        thread.join();
    }

    std::sort(runs.begin(), runs.end(),
              [](const TimedRun& a, const TimedRun& b) { return a.run.exitCode < b.run.exitCode; });
    ASSERT_EQ(runs[0].run.exitCode, 0u);
    ASSERT_EQ(runs[1].run.exitCode, 1618u);
    EXPECT_LT(runs[1].endedAt, runs[0].endedAt) << "the second one ends at once, while the first still runs";
    EXPECT_TRUE(runs[0].run.boxes.empty());
    EXPECT_TRUE(runs[1].run.boxes.empty()) << "a second double click simply ends";
    EXPECT_EQ(InstallerStarts().size(), 1u) << "SETUP.EXE ran once";
    ExpectPatched();
    EXPECT_TRUE(PendingRenamesList().empty());

    const std::string log = Log();
    EXPECT_EQ(Count(log, "launcher \"" + dist.Dir() + "launcher.exe\", version "), 2u) << log;
    EXPECT_EQ(Count(log,
                    "another launcher is running (it holds \"Global\\CorvaneLauncher\"): this one starts "
                    "nothing"),
              1u)
        << log;
    EXPECT_EQ(Count(log, "exit code 1618: another launcher is running; this one started, checked and copied "
                         "nothing (the launcher's own code"),
              1u)
        << log;
    EXPECT_EQ(Count(log, "exit code 0: success"), 1u) << log;
    EXPECT_EQ(Count(log, "starting the installer: "), 1u) << log;
    const bool withManifest = GetParam().built != std::string("launcher.exe");
    EXPECT_EQ(Count(log, "checked \"" + dist.Dir() + "SETUP.EXE\""), withManifest ? 1u : 0u)
        << "the second one checks nothing\n"
        << log;
    ExpectFileLine(log, "bin\\Corvadmin.exe", "replaced");
    ExpectFileLine(log, "UDF\\Forms.udf", "replaced");
    ExpectFileLine(log, "UDF\\Reports.udf", "replaced");
}

// The mutex of a launcher that was killed is gone with it, unless another handle keeps it (a test
// process here; Wine then reports it abandoned, as Windows does): either way the next launcher runs.
TEST_P(OneLauncherAtATime, ALauncherKilledWhileItHeldTheMachineLeavesNothingInTheWay) {
    struct Case {
        const char* name;
        bool mutexKeptAlive;
        const char* lockLine;
    };
    for (const Case& c : {Case{"nothing else holds the mutex", false, "taken: no other launcher is running"},
                          Case{"another handle keeps the mutex", true,
                               "taken over: the launcher that held it ended "
                               "without releasing it"}}) {
        SCOPED_TRACE(c.name);
        const std::string launcher = LayOutWithInstallerWaiting();

        std::string commandLine = "\"" + launcher + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION created{};
        ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &created));
        const UniqueHandle first(created.hProcess);
        const UniqueHandle firstThread(created.hThread);
        // Its installer runs: it holds the mutex.
        ASSERT_TRUE(WaitUntil([&] { return InstallerStarts().size() == 1; }, 60000));
        UniqueHandle mutex;
        if (c.mutexKeptAlive) {
            mutex.reset(OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\CorvaneLauncher"));
            ASSERT_TRUE(mutex.valid()) << GetLastError();
        }
        ASSERT_TRUE(TerminateProcess(first.get(), 9));
        ASSERT_EQ(WaitForSingleObject(first.get(), 30000), WAIT_OBJECT_0);
        // The killed launcher's installer goes on by itself; it ends before the next one starts.
        const std::string installerStart = *InstallerStarts().begin();
        const UniqueHandle firstInstaller(
            OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(installerStart.substr(6)))));
        ASSERT_TRUE(SetEvent(goOn.get()));
        if (firstInstaller.valid()) {
            ASSERT_EQ(WaitForSingleObject(firstInstaller.get(), 60000), WAIT_OBJECT_0);
        }
        DeleteFileA(LauncherLogPath().c_str());

        const ProgramRun next = RunProgram(launcher, "", "", 60000);

        EXPECT_EQ(next.exitCode, 0u);
        EXPECT_TRUE(next.boxes.empty());
        EXPECT_EQ(InstallerStarts().size(), 2u) << "the next launcher ran its installer";
        ExpectPatched();
        const std::string log = Log();
        EXPECT_EQ(Count(log, c.lockLine), 1u) << log;
        EXPECT_EQ(Count(log, "exit code 0: success"), 1u) << log;
        RemoveTree(starts.Path());
        MakeDirs(starts.Path());
        RemoveTree(installDir);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OneLauncherAtATime, testing::ValuesIn(kinds),
                         testing::PrintToStringParamName());

// An installed file held open without sharing by a program outside the installation (this test
// process, as a virus scanner or an indexer would) right after the installer ends.
struct Hold {
    const char* name;
    bool brief; // let go about one second after the installer ended; else held for a minute
};

class HeldFileTest : public SharedMachineTest {};

TEST_P(HeldFileTest, ABriefHoldIsWaitedOutAndALongOneLeftForTheRestart) {
    for (const Hold& hold : {Hold{"held for a moment", true}, Hold{"held for a minute", false}}) {
        SCOPED_TRACE(hold.name);
        const std::string launcher = LayOutWithInstallerWaiting();
        const std::string forms = installDir + "UDF\\Forms.udf";

        ProgramRun run;
        std::thread running([&] { run = RunProgram(launcher, "", "", 30000); });
        // Taken as soon as the installer has written it; the installer ends once it is held.
        UniqueHandle held;
        const bool taken = WaitUntil(
            [&] {
                held.reset(CreateFileA(forms.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
                return held.valid();
            },
            60000);
        SetEvent(goOn.get());
        const ULONGLONG heldFrom = GetTickCount64();
        bool triedWhileHeld = true;
        if (hold.brief) {
            // Let go some 875 ms after the launcher first tried it (its temporary copy lies beside it):
            // between two of its tries, which fall every 250 ms. A hold let go just between the
            // refused move over the file and the rename aside that follows it would have the file
            // renamed aside, its old copy deleted at the restart, as for a running program.
            triedWhileHeld = WaitUntil(
                [&] {
                    const std::set<std::string> names = FileNamesIn(installDir + "UDF\\");
                    return std::any_of(names.begin(), names.end(),
                                       [](const std::string& name) { return name.rfind("cvl-", 0) == 0; });
                },
                30000);
            Sleep(875);
            held.reset();
        }
        // Held for a minute: the launcher must end long before, within the bound of its run.
        running.join();
        const ULONGLONG heldFor = GetTickCount64() - heldFrom;
        held.reset();
        ASSERT_TRUE(taken) << "the installed file could not be held";
        EXPECT_TRUE(triedWhileHeld);

        const std::string log = Log();
        const std::vector<PendingRename> pending = PendingRenamesList();
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(Installed("bin\\Corvadmin.exe"), Vouched("Patch\\bin\\Corvadmin.exe"));
        EXPECT_EQ(Installed("UDF\\Reports.udf"), Vouched("Patch\\UDF\\Reports.udf"));
        ExpectFileLine(log, "bin\\Corvadmin.exe", "replaced");
        ExpectFileLine(log, "UDF\\Reports.udf", "replaced");
        if (hold.brief) {
            EXPECT_EQ(run.exitCode, 0u);
            EXPECT_EQ(Installed("UDF\\Forms.udf"), Vouched("Patch\\UDF\\Forms.udf"));
            EXPECT_TRUE(pending.empty()) << "nothing is left for the restart";
            ExpectFileLine(log, "UDF\\Forms.udf", "held open by another process; replaced after ");
            EXPECT_EQ(FileNamesIn(installDir + "UDF\\"), (std::set<std::string>{"Forms.udf", "Reports.udf"}));
        } else {
            EXPECT_EQ(run.exitCode, 3010u);
            EXPECT_LT(heldFor, 30000u) << "the launcher ended long before the hold would have";
            EXPECT_EQ(Installed("UDF\\Forms.udf"), installedForms);
            ASSERT_EQ(pending.size(), 1u);
            EXPECT_EQ(lstrcmpiA(pending[0].to.c_str(), forms.c_str()), 0) << pending[0].to;
            EXPECT_EQ(ReadBytes(pending[0].from).value_or(""), Vouched("Patch\\UDF\\Forms.udf"));
            EXPECT_EQ(Count(log, "\"" + forms + "\": held open by another process (error 32 ("), 1u) << log;
            EXPECT_EQ(Count(log, "still held after "), 1u) << log;
            EXPECT_EQ(Count(log, ": left for the restart, which puts the corrected file in its place"), 1u)
                << log;
        }
        ClearPendingRenames();
        RemoveTree(installDir);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldFileTest, testing::ValuesIn(kinds), testing::PrintToStringParamName());

} // namespace
