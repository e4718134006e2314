// Files in use, end to end, across Wine's restart. Each case is split in two: "Run" runs the real
// launcher.exe while the file is in use, "AfterRestart" looks at the installation once the prefix
// has been restarted (wineboot -r). CTest runs them in that order with the restart between them,
// outside any Windows process of the prefix. The installations live in fixed folders, so that the
// second part finds what the first made; "AfterRestart" removes them.
#include "Handles.h"
#include "LauncherRun.h"
#include "PendingRenames.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

const std::string runningRoot = "C:\\corvane-restart\\running\\";
const std::string heldRoot = "C:\\corvane-restart\\held\\";
const std::string newerRoot = "C:\\corvane-restart\\newer\\";
const std::string doubledRoot = "C:\\corvane-restart\\doubled\\";
const std::string correctedProgram = "Corvadmin 2.0.1 (corrected)";
const std::string installedForms = "Forms 2.0 (faulty)";
const std::string correctedForms = "Forms 2.0.1 (corrected)";
const std::string correctedReports = "Reports 2.0.1 (new in the patch)";
const std::string newerForms = "Forms 2.0.2 (a newer patch)";
const std::string installedCustom = "Custom forms of the customer";
constexpr char stopEvent[] = "CorvaneKeepRunningStop";

bool IsIn(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() &&
           lstrcmpiA(path.substr(0, folder.size()).c_str(), folder.c_str()) == 0;
}

bool IsTemporaryIn(const std::string& path, const std::string& folder) {
    return IsIn(path, folder + "cvl") && path.find('\\', folder.size()) == std::string::npos;
}

// The renames scheduled for files in folder: both cases of "Run" schedule in the same prefix.
std::vector<PendingRename> PendingIn(const std::string& folder) {
    std::vector<PendingRename> found;
    for (const PendingRename& rename : PendingRenamesList()) {
        if (IsIn(rename.from, folder)) {
            found.push_back(rename);
        }
    }
    return found;
}

// Whether the program the installer started runs: it makes its event when it starts, so it is
// given a minute to get there.
bool KeepRunningRuns() {
    for (int i = 0; i < 600; ++i) {
        if (UniqueHandle(OpenEventA(SYNCHRONIZE, FALSE, stopEvent)).valid()) {
            return true;
        }
        Sleep(100);
    }
    return false;
}

// The program the installer started: tells it to end and waits, at most a minute, until it has.
// The event it waits for exists as long as the program runs.
bool EndKeepRunning() {
    {
        const UniqueHandle stop(OpenEventA(EVENT_MODIFY_STATE, FALSE, stopEvent));
        if (!stop.valid()) {
            return false;
        }
        SetEvent(stop.get());
    }
    for (int i = 0; i < 600; ++i) {
        const UniqueHandle still(OpenEventA(SYNCHRONIZE, FALSE, stopEvent));
        if (!still.valid()) {
            return true;
        }
        Sleep(100);
    }
    return false;
}

class Run : public UninstallEntryTest {};

// The installer starts the installed program at its end, as a "Launch" box does: the running
// program's file cannot be replaced, but it can be renamed.
TEST_F(Run, InstallerStartsTheProgram) {
    RemoveTree(runningRoot);
    const std::string installDir = runningRoot + "Corvane\\";
    const Distribution dist("Corvane Dist");
    ASSERT_TRUE(CopyFileA((TestProgramDir() + "nsis\\nsis_starts_program.exe").c_str(),
                          (dist.Dir() + "SETUP.EXE").c_str(), FALSE));
    dist.AddFile("SETUP.INI", "[Setup]\r\nInstallDir=" + installDir + "\r\n");
    dist.AddFile("Patch\\bin\\Corvadmin.exe", correctedProgram);
    dist.AddFile("Patch\\UDF\\Forms.udf", correctedForms);
    const std::string launcher = dist.AddLauncher();

    const ProgramRun run = RunProgram(launcher);

    EXPECT_TRUE(KeepRunningRuns()) << "the installed program runs after the installer";
    EXPECT_TRUE(EndKeepRunning()) << "the program did not end within a minute";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(ReadBytes(installDir + "bin\\Corvadmin.exe").value_or(""), correctedProgram);
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or(""), correctedForms);
    // The running copy goes on from the renamed file, which goes at the restart.
    const std::vector<PendingRename> pending = PendingIn(runningRoot);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(IsTemporaryIn(pending[0].from, installDir + "bin\\")) << pending[0].from;
    EXPECT_TRUE(pending[0].to.empty()) << "deleted at the restart, not moved: " << pending[0].to;
    EXPECT_EQ(FileNamesIn(installDir + "bin\\").size(), 2u) << "the renamed program waits for the restart";
}

// Another process holds a UDF file open without sharing during the run: neither replaced nor
// renamed, it is replaced at the restart; the other files are copied at once.
TEST_F(Run, UdfFileHeldOpen) {
    RemoveTree(heldRoot);
    const std::string installDir = heldRoot + "Corvane\\";
    ASSERT_TRUE(MakeDirs(installDir + "UDF"));
    ASSERT_TRUE(WriteBytes(installDir + "UDF\\Forms.udf", installedForms));
    ASSERT_TRUE(WriteBytes(installDir + "UDF\\Custom.udf", installedCustom));
    const Distribution dist("Corvane Dist");
    InstallerScript script; // the product is already installed: the installer only registers it
    script.installDir = installDir;
    script.uninstallString = "\"" + installDir + "uninst.exe\" /x";
    dist.AddInstaller(script);
    dist.AddFile("Patch\\UDF\\Forms.udf", correctedForms);
    dist.AddFile("Patch\\UDF\\Reports.udf", correctedReports);
    const std::string launcher = dist.AddLauncher();

    ProgramRun run;
    {
        const UniqueHandle held(CreateFileA((installDir + "UDF\\Forms.udf").c_str(), GENERIC_READ, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        run = RunProgram(launcher);
    }

    EXPECT_EQ(run.exitCode, 3010u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or(""), installedForms)
        << "unchanged until the restart";
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Reports.udf").value_or(""), correctedReports);
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Custom.udf").value_or(""), installedCustom);
    const std::vector<PendingRename> pending = PendingIn(heldRoot);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(IsTemporaryIn(pending[0].from, installDir + "UDF\\")) << pending[0].from;
    EXPECT_EQ(lstrcmpiA(pending[0].to.c_str(), (installDir + "UDF\\Forms.udf").c_str()), 0) << pending[0].to;
    EXPECT_EQ(ReadBytes(pending[0].from).value_or(""), correctedForms);
}

// The product already installed in installDir, Forms.udf as it was shipped; the distribution's
// installer only registers it, under the folder the uninstall entry names.
void InstallFaultyForms(const std::string& installDir) {
    ASSERT_TRUE(MakeDirs(installDir + "UDF"));
    ASSERT_TRUE(WriteBytes(installDir + "UDF\\Forms.udf", installedForms));
}

InstallerScript RegisteringInstaller(const std::string& installDir, const std::string& entryDir) {
    InstallerScript script;
    script.installDir = installDir;
    script.uninstallString = "\"" + entryDir + "uninst.exe\" /x";
    return script;
}

// Runs a distribution whose patch holds Forms.udf while another process holds the installed one
// open without sharing.
ProgramRun RunWhileFormsHeld(const std::string& installDir, const std::string& entryDir) {
    const Distribution dist("Corvane Dist");
    dist.AddInstaller(RegisteringInstaller(installDir, entryDir));
    dist.AddFile("Patch\\UDF\\Forms.udf", correctedForms);
    const std::string launcher = dist.AddLauncher();
    const UniqueHandle held(CreateFileA((installDir + "UDF\\Forms.udf").c_str(), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(held.valid());
    return RunProgram(launcher);
}

// Runs a later distribution, nothing held, whose patch holds the UDF files given.
ProgramRun RunLaterPatch(const std::string& installDir, const std::string& entryDir,
                         const std::vector<std::pair<std::string, std::string>>& udfFiles) {
    const Distribution dist("Corvane Dist 2.0.2");
    dist.AddInstaller(RegisteringInstaller(installDir, entryDir));
    for (const auto& [name, bytes] : udfFiles) {
        dist.AddFile("Patch\\UDF\\" + name, bytes);
    }
    return RunProgram(dist.AddLauncher());
}

bool LogHasLineWith(const std::vector<std::string>& parts) {
    const std::string log = ReadBytes(LauncherLogPath()).value_or("");
    for (size_t start = 0; start < log.size();) {
        const size_t end = std::min(log.find('\n', start), log.size());
        const std::string line = log.substr(start, end - start);
        if (std::all_of(parts.begin(), parts.end(),
                        [&](const std::string& part) { return line.find(part) != std::string::npos; })) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A first run leaves Forms.udf for the restart; a later run with a newer patch, nothing held,
// replaces it at once. The copy the first run left must not put its older file back at the restart.
TEST_F(Run, LaterRunReplacesAFileLeftForTheRestart) {
    RemoveTree(newerRoot);
    const std::string installDir = newerRoot + "Corvane\\";
    InstallFaultyForms(installDir);

    EXPECT_EQ(RunWhileFormsHeld(installDir, installDir).exitCode, 3010u);
    const std::vector<PendingRename> pending = PendingIn(newerRoot);
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_TRUE(Exists(pending[0].from)) << pending[0].from;

    const ProgramRun later = RunLaterPatch(installDir, installDir, {{"Forms.udf", newerForms}});

    EXPECT_EQ(later.exitCode, 0u);
    EXPECT_TRUE(later.boxes.empty());
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or(""), newerForms);
    EXPECT_FALSE(Exists(pending[0].from)) << "the copy that waited for the restart is gone";
    EXPECT_TRUE(
        LogHasLineWith({"\"" + installDir + "UDF\\Forms.udf\"", "\"" + pending[0].from + "\"", "removed"}))
        << "the log names the file and the copy removed";
    EXPECT_EQ(FileNamesIn(installDir + "UDF\\"), std::set<std::string>{"Forms.udf"});
}

// The uninstall entry names the installation with a doubled backslash; Windows keeps the scheduled
// rename in its own normal form. A later run that does not replace Forms.udf keeps the copy waiting
// for it while it clears the leftovers of its folder.
TEST_F(Run, LaterRunKeepsACopyLeftForTheRestartUnderAnotherSpelling) {
    RemoveTree(doubledRoot);
    const std::string installDir = doubledRoot + "Corvane\\";
    const std::string entryDir = doubledRoot + "Corvane\\\\";
    InstallFaultyForms(installDir);

    EXPECT_EQ(RunWhileFormsHeld(installDir, entryDir).exitCode, 3010u);
    const std::vector<PendingRename> pending = PendingIn(doubledRoot);
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_TRUE(Exists(pending[0].from)) << pending[0].from;

    const ProgramRun later = RunLaterPatch(installDir, entryDir, {{"Reports.udf", correctedReports}});

    EXPECT_EQ(later.exitCode, 0u);
    EXPECT_TRUE(later.boxes.empty());
    EXPECT_EQ(ReadBytes(pending[0].from).value_or("(absent)"), correctedForms)
        << "the copy waiting for the restart is kept";
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Reports.udf").value_or(""), correctedReports);
}

// ---- after wineboot -r ------------------------------------------------------------------------

class AfterRestart : public UninstallEntryTest {
  protected:
    void TearDown() override {
        EXPECT_TRUE(PendingRenamesList().empty()) << "every scheduled rename was carried out";
        UninstallEntryTest::TearDown();
    }
};

TEST_F(AfterRestart, InstallerStartsTheProgram) {
    const std::string installDir = runningRoot + "Corvane\\";
    EXPECT_EQ(ReadBytes(installDir + "bin\\Corvadmin.exe").value_or("(absent)"), correctedProgram);
    EXPECT_EQ(FileNamesIn(installDir + "bin\\"), std::set<std::string>{"Corvadmin.exe"})
        << "bin\\ holds what it held before the patch";
    RemoveTree(runningRoot);
}

TEST_F(AfterRestart, UdfFileHeldOpen) {
    const std::string installDir = heldRoot + "Corvane\\";
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or("(absent)"), correctedForms);
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Reports.udf").value_or("(absent)"), correctedReports);
    EXPECT_EQ(FileNamesIn(installDir + "UDF\\"),
              (std::set<std::string>{"Custom.udf", "Forms.udf", "Reports.udf"}))
        << "nothing is left over";
    RemoveTree(heldRoot);
}

// The rename whose copy was removed does nothing; those scheduled after it (the next case's, which
// "Run" makes later) are carried out all the same.
TEST_F(AfterRestart, LaterRunReplacesAFileLeftForTheRestart) {
    const std::string installDir = newerRoot + "Corvane\\";
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or("(absent)"), newerForms);
    EXPECT_EQ(FileNamesIn(installDir + "UDF\\"), std::set<std::string>{"Forms.udf"})
        << "nothing is left over";
    RemoveTree(newerRoot);
}

TEST_F(AfterRestart, LaterRunKeepsACopyLeftForTheRestartUnderAnotherSpelling) {
    const std::string installDir = doubledRoot + "Corvane\\";
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or("(absent)"), correctedForms);
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Reports.udf").value_or("(absent)"), correctedReports);
    EXPECT_EQ(FileNamesIn(installDir + "UDF\\"), (std::set<std::string>{"Forms.udf", "Reports.udf"}))
        << "nothing is left over";
    RemoveTree(doubledRoot);
}

} // namespace
