// A SETUP.EXE that hands over, end to end: the test installer copies itself into a temporary
// folder, starts the copy and ends at once; the copy installs two seconds later. The real
// launcher.exe must patch what the copy installed, not what was there before it.
#include "Handles.h"
#include "LauncherRun.h"
#include "PendingRenames.h"

#include <gtest/gtest.h>

namespace {

const std::string installedProgram = "Corvadmin 2.0 (faulty)";
const std::string correctedProgram = "Corvadmin 2.0.1 (corrected)";
const std::string installedForms = "Forms 2.0 (faulty)";
const std::string correctedForms = "Forms 2.0.1 (corrected)";
const std::string earlierForms = "Forms 1.9 (earlier release)";
constexpr int copyDelayMs = 2000;
constexpr char keepRunningStop[] = "CorvaneKeepRunningStop";

// Whether a file can be deleted: a program's file can once the program has ended. Waits at most a
// minute, so that the copy has done all it would do before the installation is looked at.
bool DeletedOnceEnded(const std::string& program) {
    for (int tries = 0; tries < 600; ++tries) {
        if (DeleteFileA(program.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) {
            return true;
        }
        Sleep(100);
    }
    return false;
}

class HandOverTest : public NoPendingRenamesTest {
  protected:
    // The medium: the launcher, the handing-over test installer with the faulty release, and Patch\.
    InstallerScript LayOutDistribution(const std::string& folder) const {
        dist.AddFile("payload\\bin\\Corvadmin.exe", installedProgram);
        dist.AddFile("payload\\UDF\\Forms.udf", installedForms);
        dist.AddFile("Patch\\bin\\Corvadmin.exe", correctedProgram);
        dist.AddFile("Patch\\UDF\\Forms.udf", correctedForms);
        InstallerScript script = ProductInstaller(folder);
        script.handOver = true;
        script.handOverDir = handOver.Path();
        script.sleepMs = copyDelayMs;
        return script;
    }

    // Runs the launcher, bounded, then lets the copy finish whatever it would still do.
    ProgramRun RunLauncher() const {
        const ProgramRun run = RunProgram(dist.AddLauncher(), "", "", 60000);
        EXPECT_TRUE(DeletedOnceEnded(handOver.Path() + "SETUP.EXE")) << "the hand-over copy did not end";
        return run;
    }

    const Distribution dist{"HandOver Dist"};
    const TempDir handOver{"hand over"};
    const TempDir installation{"Program Files"};
    const std::string installDir = installation.Path() + "Corvane\\";
};

// Before, the launcher went on at once, found no entry yet and ended with 2, unpatched.
TEST_F(HandOverTest, FirstInstallationIsPatchedAfterTheCopyHasInstalled) {
    dist.AddInstaller(LayOutDistribution(installDir));
    DeleteFileA(LauncherLogPath().c_str());

    const ProgramRun run = RunLauncher();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(ReadBytes(installDir + "bin\\Corvadmin.exe").value_or("(absent)"), correctedProgram);
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or("(absent)"), correctedForms);
    // The copy is in the log from the moment it is waited for, with its end.
    const std::string log = ReadBytes(LauncherLogPath()).value_or("");
    const std::string copy = "\"" + handOver.Path() + "SETUP.EXE\"";
    const size_t waiting = log.find(" of the installation, " + copy);
    const size_t ended = log.find(" of the installation, " + copy + ", ended with exit code 0 (0x00000000)");
    EXPECT_NE(waiting, std::string::npos) << log;
    EXPECT_NE(ended, std::string::npos) << log;
    EXPECT_LT(waiting, ended) << log;
    EXPECT_LT(ended, log.find("installation folder: ")) << "the installation is looked for after the copy\n"
                                                        << log;
}

// Before, the launcher patched the earlier release at once and ended with 0; the copy then wrote
// the faulty files over the patched ones.
TEST_F(HandOverTest, OverAnEarlierReleaseThePatchedFilesAreWhatRemains) {
    ASSERT_TRUE(MakeDirs(installDir + "UDF"));
    ASSERT_TRUE(MakeDirs(installDir + "bin"));
    ASSERT_TRUE(WriteBytes(installDir + "UDF\\Forms.udf", earlierForms));
    ASSERT_TRUE(WriteBytes(installDir + "bin\\Corvadmin.exe", "Corvadmin 1.9"));
    const InstallerScript script = LayOutDistribution(installDir);
    {
        // The earlier release's entry, as its installer left it.
        InstallerScript earlier;
        earlier.uninstallString = script.uninstallString;
        const Distribution registerEarlier("Earlier Release");
        registerEarlier.AddInstaller(earlier);
        ASSERT_EQ(RunProgram(registerEarlier.Dir() + "SETUP.EXE").exitCode, 0u);
    }
    dist.AddInstaller(script);

    const ProgramRun run = RunLauncher();

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(ReadBytes(installDir + "bin\\Corvadmin.exe").value_or("(absent)"), correctedProgram);
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or("(absent)"), correctedForms);
}

// The installed product, started by the copy at its end and left running, is not part of the
// installation: the launcher does not wait for it (it would run for two minutes), renames it aside
// and patches, as without a hand-over. The installation lies outside every temporary folder, as
// Program Files does.
TEST_F(HandOverTest, ProductLeftRunningDoesNotHoldTheLauncher) {
    const std::string root = "C:\\corvane-handover-" + std::to_string(GetCurrentProcessId()) + "\\";
    const std::string productDir = root + "Corvane\\";
    RemoveTree(root);
    InstallerScript script = LayOutDistribution(productDir);
    ASSERT_TRUE(CopyFileA((TestProgramDir() + "keeprunning.exe").c_str(),
                          (dist.Dir() + "payload\\bin\\Corvadmin.exe").c_str(), FALSE));
    script.startProgram = productDir + "bin\\Corvadmin.exe";
    dist.AddInstaller(script);

    const ProgramRun run = RunLauncher();

    // The product makes its event as it starts, which may be after the launcher has ended.
    UniqueHandle stop;
    for (int tries = 0; tries < 300 && !stop.valid(); ++tries) {
        stop.reset(OpenEventA(EVENT_MODIFY_STATE, FALSE, keepRunningStop));
        Sleep(stop.valid() ? 0 : 100);
    }
    EXPECT_TRUE(stop.valid()) << "the product did not run after the installation";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(ReadBytes(productDir + "bin\\Corvadmin.exe").value_or("(absent)"), correctedProgram);
    EXPECT_EQ(ReadBytes(productDir + "UDF\\Forms.udf").value_or("(absent)"), correctedForms);
    if (stop.valid()) {
        SetEvent(stop.get());
    }
    // The product's renamed-aside file can go once it has ended; its event lives as long as any
    // handle to it.
    stop.reset();
    for (int tries = 0; tries < 600 && UniqueHandle(OpenEventA(SYNCHRONIZE, FALSE, keepRunningStop)).valid();
         ++tries) {
        Sleep(100);
    }
    RemoveTree(root);
}

} // namespace
