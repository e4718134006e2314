// The real launcher.exe over installations that hold what a patch does not expect: a folder where
// a patch file should be, a file of the product whose name looks like an old temporary file, and
// folders so deep that a temporary name beside a file would be out of the ANSI calls' reach.
#include "LauncherRun.h"
#include "PendingRenames.h"

#include <gtest/gtest.h>
#include <ostream>
#include <set>

namespace {

constexpr char installedProgram[] = "Corvadmin 2.0 (faulty)";
constexpr char correctedProgram[] = "Corvadmin 2.0.1 (corrected)";
constexpr char installedForms[] = "Forms 2.0 (faulty)";
constexpr char correctedForms[] = "Forms 2.0.1 (corrected)";

class InstalledTreeTest : public NoPendingRenamesTest {
  protected:
    InstalledTreeTest() : NoPendingRenamesTest(true) {}

    // The test installer installs the payload (given by paths inside the installation) into
    // installDir and writes the entry.
    void AddInstaller(const std::vector<std::pair<std::string, std::string>>& payload) const {
        for (const auto& [path, bytes] : payload) {
            dist.AddFile("payload\\" + path, bytes);
        }
        InstallerScript script = ProductInstaller(installDir);
        dist.AddInstaller(script);
    }

    std::string Installed(const std::string& path) const {
        return ReadBytes(installDir + path).value_or("(absent)");
    }

    const Distribution dist{"Corvane Dist"};
    const TempDir installation{"Program Files"};
    std::string installDir = installation.Path() + "Corvane\\";
};

// A folder in place of the program file is the user's: it stays with what it holds, the file
// fails (3), and no temporary or renamed-aside name is left beside it.
TEST_F(InstalledTreeTest, FolderWhereTheProgramFileShouldBeIsLeftAlone) {
    AddInstaller({{"bin\\Corvadmin.exe\\notes.txt", "the user's notes"},
                  {"bin\\Corvane.ini", "settings"},
                  {"UDF\\Forms.udf", installedForms}});
    dist.AddFile("Patch\\bin\\Corvadmin.exe", correctedProgram);
    dist.AddFile("Patch\\UDF\\Forms.udf", correctedForms);
    const std::string launcher = dist.AddLauncher();

    const ProgramRun run = RunProgram(launcher);

    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_NE(GetFileAttributesA((installDir + "bin\\Corvadmin.exe").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(Installed("bin\\Corvadmin.exe\\notes.txt"), "the user's notes");
    EXPECT_EQ(FileNamesIn(installDir + "bin\\Corvadmin.exe\\"), std::set<std::string>{"notes.txt"});
    EXPECT_EQ(FileNamesIn(installDir + "bin\\"), std::set<std::string>{"Corvane.ini"}) << "nothing else left";
    EXPECT_EQ(Installed("UDF\\Forms.udf"), correctedForms) << "the other step still runs";
}

// The product's own file of the shape the launcher's temporary files once had is not a leftover:
// a later run keeps it, and deletes only what is certainly its own.
TEST_F(InstalledTreeTest, ProductsFileOfTheOldTemporaryShapeIsKept) {
    AddInstaller({{"bin\\Corvadmin.exe", installedProgram},
                  {"UDF\\Forms.udf", installedForms},
                  {"UDF\\cvl0042.tmp", "the product's own"},
                  {"UDF\\cvl-0000002A.tmp", "left by an interrupted run"}});
    dist.AddFile("Patch\\bin\\Corvadmin.exe", correctedProgram);
    dist.AddFile("Patch\\UDF\\Forms.udf", correctedForms);
    const std::string launcher = dist.AddLauncher();

    const ProgramRun run = RunProgram(launcher);

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(Installed("UDF\\cvl0042.tmp"), "the product's own");
    EXPECT_EQ(FileNamesIn(installDir + "UDF\\"), (std::set<std::string>{"Forms.udf", "cvl0042.tmp"}));
    EXPECT_EQ(Installed("UDF\\Forms.udf"), correctedForms);
    EXPECT_EQ(Installed("bin\\Corvadmin.exe"), correctedProgram);
}

struct DepthCase {
    const char* name;
    size_t folderLength;   // of bin\ and UDF\, with the trailing backslash
    bool programInstalled; // bin\Corvadmin.exe is within the ANSI calls' reach
    DWORD exitCode;
    const char* program; // what bin\Corvadmin.exe holds afterwards, or nullptr for none
    const char* forms;   // the same for UDF\A.udf
};

std::ostream& operator<<(std::ostream& out, const DepthCase& c) {
    return out << c.name;
}

class DeepInstallationTest : public InstalledTreeTest, public testing::WithParamInterface<DepthCase> {};

// GetTempFileNameA needs a folder of at most MAX_PATH - 14 characters, and under Wine it makes
// damaged names beyond that. A temporary name (16 characters) that does not fit beside a file
// within MAX_PATH fails that file (3); one that fits is used. Either way nothing stray is left.
TEST_P(DeepInstallationTest, LeavesNoStrayFile) {
    const DepthCase& c = GetParam();
    const size_t padding = c.folderLength - 4 - installation.Path().size() - 1;
    ASSERT_LT(padding, 250u) << "the test's folder is too long to start with";
    installDir = installation.Path() + std::string(padding, 'd') + "\\";
    ASSERT_EQ((installDir + "bin\\").size(), c.folderLength);
    ASSERT_FALSE(Exists(installDir)) << "left by an earlier run: " << installDir;
    std::vector<std::pair<std::string, std::string>> payload = {{"UDF\\A.udf", installedForms}};
    payload.emplace_back(c.programInstalled ? "bin\\Corvadmin.exe" : "bin\\c", installedProgram);
    AddInstaller(payload);
    dist.AddFile("Patch\\bin\\Corvadmin.exe", correctedProgram);
    dist.AddFile("Patch\\UDF\\A.udf", correctedForms);
    const std::string launcher = dist.AddLauncher();

    const ProgramRun run = RunProgram(launcher);

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(FileNamesIn(installDir + "bin\\"),
              std::set<std::string>{c.programInstalled ? "Corvadmin.exe" : "c"});
    EXPECT_EQ(FileNamesIn(installDir + "UDF\\"), std::set<std::string>{"A.udf"});
    if (c.program != nullptr) {
        EXPECT_EQ(Installed("bin\\Corvadmin.exe"), c.program);
    }
    EXPECT_EQ(Installed("UDF\\A.udf"), c.forms);
    RemoveTree(installDir);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, DeepInstallationTest,
    testing::Values(
        // bin\Corvadmin.exe is beyond reach itself, UDF\A.udf is not, but no temporary name fits.
        DepthCase{"FoldersLongerThanMaxPathMinus14", 250, false, 3, nullptr, installedForms},
        // bin\Corvadmin.exe is at MAX_PATH itself: no temporary name fits beside it or beside A.udf.
        DepthCase{"FoldersOfMaxPathMinus14", 246, true, 3, installedProgram, installedForms},
        // The longest folder beside whose files a temporary name still fits.
        DepthCase{"LongestFoldersWhereTheTemporaryNameFits", 243, true, 0, correctedProgram, correctedForms}),
    [](const testing::TestParamInfo<DepthCase>& param) { return param.param.name; });

} // namespace
