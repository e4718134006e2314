// Run in a prefix of its own whose C:\windows\Logs\Software is a link (loglink-fixture.sh): the
// system account's log must not be written wherever a link points.
#include "LauncherRun.h"

#include <gtest/gtest.h>

namespace {

class LogLinkTest : public UninstallEntryTest {};

TEST_F(LogLinkTest, ALinkedLogFolderIsNotWrittenThroughAndTheRunGoesOn) {
    // The log's folder is everything before the last backslash of the log path.
    const std::string software = LauncherLogPath().substr(0, LauncherLogPath().find_last_of('\\'));
    const DWORD link = GetFileAttributesA(software.c_str());
    ASSERT_NE(link, INVALID_FILE_ATTRIBUTES) << "the linked-log fixture did not run";
    // Both bits must be set: the fixture leaves a directory that is a reparse point.
    ASSERT_EQ(link & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
              static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));

    const TempDir installation("Corvane");
    const std::string installDir = installation.Path() + "Product\\";
    const Distribution dist("My Dist");
    const std::string launcher = dist.AddLauncher();
    dist.AddFile("payload\\UDF\\Forms.udf", "faulty forms");
    dist.AddFile("Patch\\UDF\\Forms.udf", "corrected forms");
    InstallerScript script = ProductInstaller(installDir);
    dist.AddInstaller(script);

    // Exit code 0 with no boxes shows the run went on despite the linked log folder.
    const ProgramRun run = RunProgram(launcher, "/S");

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or("(absent)"), "corrected forms");
    EXPECT_TRUE(FileNamesIn("C:\\corvane-log-target\\").empty()) << "the folder the link names stays empty";
}

} // namespace
