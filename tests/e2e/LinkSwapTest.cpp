// The launcher built with a manifest, started from a distribution folder that is a link (a
// junction a standard user may point elsewhere): the link is pointed at a folder with another
// SETUP.EXE while the launcher checks the vouched one. Its CTest fixture (linkswap-fixture.sh) lays
// out both folders and the link, and watches for that moment. The other program never runs.
#include "LauncherRun.h"
#include "UserTexts.h"

#include <gtest/gtest.h>

namespace {

const std::string root = "C:\\corvane-swap\\";
const std::string linkedDist = root + "Dist\\";

class LinkSwapTest : public UninstallEntryTest {
  protected:
    void TearDown() override {
        RemoveTree(otherInstallDir);
        UninstallEntryTest::TearDown();
    }

    // What the test installer in folder does when it runs: it installs the product into installDir.
    static void AddScript(const std::string& folder, const std::string& installDir,
                          const std::string& recordCommandLine) {
        const std::string ini = "[Setup]\r\nInstallDir=" + installDir +
                                "\r\nPayload=payload\r\nUninstallString=\"" + installDir +
                                "uninst.exe\" /x\r\nRecordCommandLine=" + recordCommandLine + "\r\n";
        ASSERT_TRUE(WriteBytes(folder + "SETUP.INI", ini));
        ASSERT_TRUE(MakeDirs(folder + "payload\\bin") && MakeDirs(folder + "payload\\UDF"));
        ASSERT_TRUE(WriteBytes(folder + "payload\\bin\\Corvadmin.exe", "Corvadmin 2.0 (faulty)"));
        ASSERT_TRUE(WriteBytes(folder + "payload\\UDF\\Forms.udf", "Forms 2.0 (faulty)"));
    }

    const TempDir installation{"Program Files"};
    const std::string installDir = installation.Path() + "Corvane\\";
    const std::string commandLineFile = installation.Path() + "setup command line.txt";
    const std::string otherInstallDir = root + "installed by the other SETUP.EXE\\";
};

TEST_F(LinkSwapTest, OnlyTheCheckedSetupRunsWhereverTheLinkPointsMeanwhile) {
    const DWORD link = GetFileAttributesA((root + "Dist").c_str());
    ASSERT_NE(link, INVALID_FILE_ATTRIBUTES) << "the link-swap fixture did not run";
    ASSERT_EQ(link & FILE_ATTRIBUTE_REPARSE_POINT, static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
    ASSERT_FALSE(Exists(root + "swapped.txt")) << "the watcher has fired already: run the fixture again";
    AddScript(root + "Checked\\", installDir, commandLineFile);
    AddScript(root + "Other\\", otherInstallDir, commandLineFile);
    DeleteFileA(LauncherLogPath().c_str());

    ASSERT_TRUE(WriteBytes(root + "armed", ""));
    const ProgramRun run = RunProgram(linkedDist + "launcher.exe");

    const std::string swap = ReadBytes(root + "swapped.txt").value_or("(the watcher did not swap)");
    ASSERT_EQ(swap, "during the check\n") << "the link must be pointed elsewhere while SETUP.EXE is checked";
    const std::string log = ReadBytes(LauncherLogPath()).value_or("");
    EXPECT_NE(log.find("checked \"" + linkedDist + "SETUP.EXE\": as the launcher vouches for it"),
              std::string::npos)
        << "the launcher checked SETUP.EXE through the link\n"
        << log;
    EXPECT_FALSE(Exists(otherInstallDir)) << "the other folder's SETUP.EXE ran";
    if (Exists(installDir)) {
        // The checked installer ran, told its path as the user sees it; the patch, the same bytes in
        // the folder the link now names, passes its own check.
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(ReadBytes(commandLineFile).value_or("(none recorded)"), "\"" + linkedDist + "SETUP.EXE\"");
        EXPECT_TRUE(run.boxes.empty());
    } else {
        EXPECT_EQ(run.exitCode, 5u);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0].text, changedFileHeadline + L"\r\n\"" + Widened(linkedDist) + L"SETUP.EXE\"");
    }
}

} // namespace
