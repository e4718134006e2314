/*
 * Runs the real launcher end to end: waiting for SETUP.EXE, owning no window meanwhile, reporting
 * a missing installer in one box with code 1, never starting a program planted where an unquoted
 * path splits, taking its title from its file name, and ending with 2 without copying when no
 * usable installation is found. Tests build a Distribution, add the launcher and usually the test
 * installer, run it with RunProgram, then check exit code, boxes and files. The fixture clears the
 * uninstall entry before and after each test.
 */
#include "LauncherRun.h"
#include "UserTexts.h"

#include <gtest/gtest.h>

namespace {

class LauncherTest : public UninstallEntryTest {
  protected:
    // An installation with an empty UDF\ folder, which the launcher takes for the installation,
    // and its uninstall entry; the distribution has no Patch\, so the patch steps change nothing.
    InstallerScript ProductInstaller(const Distribution& dist) const {
        // An empty payload\UDF gives the installation the UDF folder the launcher looks for.
        EXPECT_TRUE(MakeDirs(dist.Dir() + "payload\\UDF"));
        return ::ProductInstaller(installation.Path() + "Product\\");
    }

    TempDir installation{"Corvane"};
};

TEST_F(LauncherTest, RunsTheInstallerBesideItAndWaitsForIt) {
    const Distribution dist("My Dist");
    const std::string launcher = dist.AddLauncher();
    InstallerScript script = ProductInstaller(dist);
    script.sleepMs = 1000;
    dist.AddInstaller(script);

    const ProgramRun run = RunProgram(launcher);

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(Exists(script.installDir)) << "the installer makes the folder only after its pause";
}

TEST_F(LauncherTest, OwnsNoWindowWhileTheInstallerRuns) {
    // A window whose thread waits would stall every broadcast the installer sends.
    const Distribution dist("My Dist");
    const std::string launcher = dist.AddLauncher();
    InstallerScript script = ProductInstaller(dist);
    // The installer records the launcher's top-level windows here; a count of zero is expected.
    script.parentWindowsFile = installation.Path() + "launcher windows.txt";
    dist.AddInstaller(script);

    const ProgramRun run = RunProgram(launcher);

    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(ReadBytes(script.parentWindowsFile), "windows=0\r\n");
}

TEST_F(LauncherTest, MissingInstallerShowsTheMissingFileBoxAndEndsWithCode1) {
    const Distribution dist("My Dist");
    const std::string launcher = dist.AddLauncher();

    const ProgramRun run = RunProgram(launcher);

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, L"launcher");
    // The box text is the headline, then the full quoted SETUP.EXE path on its own line.
    EXPECT_EQ(run.boxes[0].text, missingFileHeadline + L"\r\n\"" + Widened(dist.Dir()) + L"SETUP.EXE\"");
}

TEST_F(LauncherTest, ProgramPlantedAtTheBlankSplitPrefixIsNeverStarted) {
    // For "...\My Dist\SETUP.EXE" unquoted, Windows would first try "...\My.exe".
    const Distribution dist("My Dist");
    // Strips "My Dist\" from the end of Dir(), leaving the parent folder where My.exe is planted.
    const std::string parent = dist.Dir().substr(0, dist.Dir().size() - std::string("My Dist\\").size());
    const std::string planted = parent + "My.exe";
    ASSERT_TRUE(CopyFileA((TestProgramDir() + "cmdecho.exe").c_str(), planted.c_str(), FALSE));
    const std::string launcher = dist.AddLauncher();

    struct Case {
        const char* name;
        bool withInstaller;
        DWORD expectedExitCode;
    };
    // The missing case must run first: the second iteration adds SETUP.EXE to the same
    // distribution.
    for (const Case& c : {Case{"installer missing", false, 1}, Case{"installer present", true, 0}}) {
        SCOPED_TRACE(c.name);
        if (c.withInstaller) {
            dist.AddInstaller(ProductInstaller(dist));
        }
        const ProgramRun run = RunProgram(launcher);
        EXPECT_EQ(run.exitCode, c.expectedExitCode);
        // A file named after the planted program with .ran added is the sign that it ran.
        EXPECT_FALSE(Exists(planted + ".ran")) << "the planted program ran";
    }
}

TEST_F(LauncherTest, TitleFollowsTheLauncherFileName) {
    const Distribution dist("Dist");
    const std::string launcher = dist.AddLauncher("LAUNCH.EXE");

    const ProgramRun run = RunProgram(launcher);

    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_EQ(run.boxes.size(), 1u);
    // The expected caption for LAUNCH.EXE is the file name without extension, with only its first
    // letter capital.
    EXPECT_EQ(run.boxes[0].caption, L"Launch");
}

TEST_F(LauncherTest, WithoutAUsableUninstallEntryNothingIsCopiedAndTheCodeIs2) {
    // The bare relative names (BIN\, UDF\) must not be tried against the working directory.
    TempDir workingDir("Working Dir");
    // BIN and UDF are made under the working directory, so a lookup by bare relative name would
    // find them.
    ASSERT_TRUE(MakeDirs(workingDir.Path() + "BIN"));
    ASSERT_TRUE(MakeDirs(workingDir.Path() + "UDF"));

    struct Case {
        const char* name;
        const char* uninstallString; // nullptr: the installation's own uninstaller
        bool installsUdf;
    };
    for (const Case& c :
         {Case{"no entry", "", true}, Case{"entry without a folder", "MsiExec.exe /X{0000}", true},
          Case{"drive-relative entry", "C:uninst.exe", true},
          Case{"entry naming a folder with neither BIN nor UDF", nullptr, false}}) {
        SCOPED_TRACE(c.name);
        // Each case starts with no entry and a fresh distribution and removes the installation at
        // its end, so no case sees another's results.
        DeleteUninstallEntry();
        const Distribution dist("My Dist");
        const std::string launcher = dist.AddLauncher();
        dist.AddFile("Patch\\bin\\Corvadmin.exe", "corrected");
        dist.AddFile("Patch\\UDF\\Forms.udf", "corrected");
        InstallerScript script = ProductInstaller(dist);
        if (c.uninstallString) {
            script.uninstallString = c.uninstallString;
        }
        if (!c.installsUdf) {
            script.payload = "";
        }
        dist.AddInstaller(script);

        const ProgramRun run = RunProgram(launcher, "", workingDir.Path());

        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_TRUE(run.boxes.empty());
        // Lower-case bin still names the BIN folder made above, since file names compare
        // case-insensitively.
        EXPECT_FALSE(Exists(workingDir.Path() + "bin\\Corvadmin.exe"));
        EXPECT_FALSE(Exists(workingDir.Path() + "UDF\\Forms.udf"));
        for (const char* copied : {"bin\\Corvadmin.exe", "Corvadmin.exe", "UDF\\Forms.udf", "Forms.udf"}) {
            EXPECT_FALSE(Exists(script.installDir + copied)) << copied;
        }
        RemoveTree(script.installDir);
    }
}

} // namespace
