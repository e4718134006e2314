// The launcher's whole job, end to end: the real launcher.exe runs the test installer, which
// installs a product from its payload and writes the uninstall entry; then the installation's
// files are compared byte for byte with what the patch should have left there.
#include "Handles.h"
#include "LauncherRun.h"
#include "PendingRenames.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace {

const std::string installedProgram = "Corvadmin 2.0 (faulty)";
const std::string correctedProgram = "Corvadmin 2.0.1 (corrected)";
const std::string installedForms = "Forms 2.0 (faulty)";
const std::string correctedForms = "Forms 2.0.1 (corrected)";
const std::string correctedReports = "Reports 2.0.1 (new in the patch)";
const std::string installedCustom = "Custom forms of the customer";
const std::string installedReadme = "readme 2.0";

enum class Expect { Installed, Corrected, Absent };

struct PatchScenario {
    const char* name;
    bool installsBin = true;      // the installation has a bin\ folder
    bool installsUdf = true;      // the installation has a UDF\ folder
    bool patchHasProgram = true;  // Patch\bin\Corvadmin.exe is on the medium
    bool writesEntry = true;      // the installer writes the uninstall entry
    int installerExitCode = 0;    // 1602: the user cancelled
    bool crashes = false;         // the installer ends with an access violation
    bool programHeldOpen = false; // another process holds Corvadmin.exe open without sharing
    bool programPending = false;  // the corrected program replaces the installed one at the restart
    DWORD expectedExitCode = 0;
    Expect program = Expect::Corrected;
    Expect udf = Expect::Corrected;
};

std::ostream& operator<<(std::ostream& out, const PatchScenario& s) {
    return out << s.name;
}

PatchScenario Scenario(const char* name) {
    PatchScenario s;
    s.name = name;
    return s;
}

class PatchTest : public NoPendingRenamesTest, public testing::WithParamInterface<PatchScenario> {
  protected:
    // The medium: launcher, the test installer with its payload (the faulty release), and Patch\.
    void LayOutDistribution(const PatchScenario& s) const {
        if (s.installsBin) {
            dist.AddFile("payload\\bin\\Corvadmin.exe", installedProgram);
        }
        if (s.installsUdf) {
            dist.AddFile("payload\\UDF\\Forms.udf", installedForms);
            dist.AddFile("payload\\UDF\\Custom.udf", installedCustom);
        }
        dist.AddFile("payload\\Docs\\readme.txt", installedReadme);
        if (s.patchHasProgram) {
            dist.AddFile("Patch\\bin\\Corvadmin.exe", correctedProgram);
        }
        dist.AddFile("Patch\\UDF\\Forms.udf", correctedForms);
        dist.AddFile("Patch\\UDF\\Reports.udf", correctedReports);

        InstallerScript script;
        script.installDir = installDir;
        script.payload = "payload";
        script.uninstallString = s.writesEntry ? "\"" + installDir + "uninst.exe\" /x" : "";
        script.exitCode = s.installerExitCode;
        script.crash = s.crashes;
        dist.AddInstaller(script);
    }

    std::string Installed(const std::string& relativePath) const {
        return ReadBytes(installDir + relativePath).value_or("(absent)");
    }

    void ExpectFile(const std::string& relativePath, Expect expect, const std::string& installed,
                    const std::string& corrected) const {
        switch (expect) {
        case Expect::Installed:
            EXPECT_EQ(Installed(relativePath), installed) << relativePath;
            break;
        case Expect::Corrected:
            EXPECT_EQ(Installed(relativePath), corrected) << relativePath;
            break;
        case Expect::Absent:
            EXPECT_FALSE(Exists(installDir + relativePath)) << relativePath;
            break;
        }
    }

    // Scheduled: a complete temporary copy of the corrected program beside it, to replace it.
    void ExpectScheduled(bool programPending) const {
        const std::vector<PendingRename> pending = PendingRenamesList();
        if (!programPending) {
            EXPECT_TRUE(pending.empty()) << pending.size() << " renames pending";
            return;
        }
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(lstrcmpiA(pending[0].to.c_str(), (installDir + "bin\\Corvadmin.exe").c_str()), 0)
            << pending[0].to;
        EXPECT_EQ(lstrcmpiA(pending[0].from.substr(0, installDir.size() + 7).c_str(),
                            (installDir + "bin\\cvl").c_str()),
                  0)
            << pending[0].from;
        EXPECT_EQ(ReadBytes(pending[0].from).value_or(""), correctedProgram);
    }

    const Distribution dist{"Corvane Dist"};
    const TempDir installation{"Program Files"};
    const std::string installDir = installation.Path() + "Corvane\\";
};

TEST_P(PatchTest, LeavesTheInstallationAsExpected) {
    const PatchScenario& s = GetParam();
    LayOutDistribution(s);
    const std::string launcher = dist.AddLauncher();

    UniqueHandle heldProgram;
    if (s.programHeldOpen) {
        // The installation is already there (an earlier install) and its program is running.
        ASSERT_TRUE(MakeDirs(installDir + "bin"));
        ASSERT_TRUE(WriteBytes(installDir + "bin\\Corvadmin.exe", installedProgram));
        heldProgram.reset(CreateFileA((installDir + "bin\\Corvadmin.exe").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(heldProgram.valid());
    }

    const ProgramRun run = RunProgram(launcher);
    heldProgram.reset();

    EXPECT_EQ(run.exitCode, s.expectedExitCode);
    EXPECT_TRUE(run.boxes.empty()) << "the patch shows nothing";
    ExpectFile("bin\\Corvadmin.exe", s.program, installedProgram, correctedProgram);
    ExpectFile("UDF\\Forms.udf", s.udf, installedForms, correctedForms);
    ExpectFile("UDF\\Reports.udf", s.udf == Expect::Installed ? Expect::Absent : s.udf, "", correctedReports);
    // Files outside the patch are never touched.
    ExpectFile("UDF\\Custom.udf", s.installsUdf ? Expect::Installed : Expect::Absent, installedCustom, "");
    ExpectFile("Docs\\readme.txt", Expect::Installed, installedReadme, "");
    EXPECT_FALSE(Exists(installDir + "Corvadmin.exe")) << "nothing lands beside the folders";
    ExpectScheduled(s.programPending);
}

std::vector<PatchScenario> Scenarios() {
    std::vector<PatchScenario> all;
    all.push_back(Scenario("FullPatch"));

    // The installation the entry names is patched whatever the installer's code; a failure code
    // comes through as the launcher's own, so that a deployment tool sees it.
    PatchScenario cancelled = Scenario("InstallerCancelledAfterWritingTheEntry");
    cancelled.installerExitCode = 1602;
    cancelled.expectedExitCode = 1602;
    all.push_back(cancelled);

    // A process that ends badly still counts as ended: the patch runs.
    PatchScenario crashed = Scenario("InstallerCrashesAfterWritingTheEntry");
    crashed.crashes = true;
    crashed.expectedExitCode = 0xC0000005;
    all.push_back(crashed);

    struct InstallerCode {
        const char* name;
        int code;
        DWORD expected;
    };
    for (const InstallerCode& c : {InstallerCode{"InstallerSucceeds1707", 1707, 0},
                                   InstallerCode{"InstallerNeedsRestart3010", 3010, 3010},
                                   InstallerCode{"InstallerNeedsRestart3011", 3011, 3010},
                                   InstallerCode{"InstallerStartedRestart1641", 1641, 1641},
                                   InstallerCode{"InstallerRetryLater1618", 1618, 1618},
                                   InstallerCode{"InstallerFailed1603", 1603, 1603},
                                   InstallerCode{"InstallerNegativeCode", -1, 0xFFFFFFFF}}) {
        PatchScenario s = Scenario(c.name);
        s.installerExitCode = c.code;
        s.expectedExitCode = c.expected;
        all.push_back(s);
    }
    // A failed copy outweighs the installer's restart, not the installer's failure.
    for (const InstallerCode& c : {InstallerCode{"CopyFailsAfterInstallerNeedsRestart", 3010, 3},
                                   InstallerCode{"CopyFailsAfterInstallerFailed1603", 1603, 1603}}) {
        PatchScenario s = Scenario(c.name);
        s.installerExitCode = c.code;
        s.patchHasProgram = false;
        s.program = Expect::Installed;
        s.expectedExitCode = c.expected;
        all.push_back(s);
    }

    PatchScenario noBin = Scenario("InstallationWithoutBin");
    noBin.installsBin = false;
    noBin.program = Expect::Absent;
    all.push_back(noBin);

    PatchScenario noUdf = Scenario("InstallationWithoutUdf");
    noUdf.installsUdf = false;
    noUdf.udf = Expect::Absent;
    all.push_back(noUdf);

    PatchScenario noProgramInPatch = Scenario("PatchWithoutTheProgramFile");
    noProgramInPatch.patchHasProgram = false;
    noProgramInPatch.expectedExitCode = 3;
    noProgramInPatch.program = Expect::Installed;
    all.push_back(noProgramInPatch);

    // Neither replaced nor renamed while it is held: replaced at the restart.
    PatchScenario held = Scenario("ProgramFileHeldOpenByAnotherProcess");
    held.programHeldOpen = true;
    held.programPending = true;
    held.expectedExitCode = 3010;
    held.program = Expect::Installed;
    all.push_back(held);

    PatchScenario noEntry = Scenario("NoUninstallEntry");
    noEntry.writesEntry = false;
    noEntry.expectedExitCode = 2;
    noEntry.program = Expect::Installed;
    noEntry.udf = Expect::Installed;
    all.push_back(noEntry);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PatchTest, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<PatchScenario>& param) { return param.param.name; });

// An entry of Patch\UDF named "..＼..＼Windows＼bestfit.udf" with the full-width reverse solidus
// (U+FF3C): the ANSI listing reads it through the code page's best-fit table as
// "..\..\Windows\bestfit.udf", a path two folders above the installation's UDF folder. The
// installation is X\Corvane\, so that the path leads to X\Windows\, and the distribution holds a
// Windows\bestfit.udf that such a path would copy from.
class UdfEntryNameTest : public NoPendingRenamesTest {
  protected:
    void SetUp() override {
        NoPendingRenamesTest::SetUp();
        DeleteFileA(LauncherLogPath().c_str());
    }
    // The ANSI calls that clear the distribution would read this name as the path above.
    void TearDown() override {
        DeleteFileW(plantedEntry.c_str());
        NoPendingRenamesTest::TearDown();
    }

    // A file made through the Unicode calls, under a name the ANSI code page may lack.
    static bool WriteWide(const std::wstring& path, const std::string& bytes) {
        const UniqueHandle file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        return file.valid() &&
               WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }

    const Distribution dist{"Corvane Dist"};
    const TempDir installation{"X"};
    const std::string installDir = installation.Path() + "Corvane\\";
    const std::string windowsDir = installation.Path() + "Windows\\";
    const std::wstring fullWidthSolidus = std::wstring(1, static_cast<wchar_t>(0xFF3C));
    const std::wstring plantedEntry = dist.DirW() + L"Patch\\UDF\\.." + fullWidthSolidus + L".." +
                                      fullWidthSolidus + L"Windows" + fullWidthSolidus + L"bestfit.udf";
};

TEST_F(UdfEntryNameTest, NameThatTheCodePageMakesAPathIsNotCopiedAndFailsTheRun) {
    dist.AddFile("payload\\UDF\\Forms.udf", installedForms);
    dist.AddFile("Patch\\UDF\\Forms.udf", correctedForms);
    dist.AddFile("Windows\\bestfit.udf", "planted beside the patch");
    ASSERT_TRUE(WriteWide(plantedEntry, "planted in the patch")) << "error " << GetLastError();
    ASSERT_TRUE(MakeDirs(windowsDir));
    dist.AddInstaller(ProductInstaller(installDir));

    const ProgramRun run = RunProgram(dist.AddLauncher());

    EXPECT_EQ(run.exitCode, 3u) << "a refused entry counts as a failed file";
    EXPECT_TRUE(run.boxes.empty()) << "the patch shows nothing";
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or("(absent)"), correctedForms)
        << "the other files of the patch are still placed";
    EXPECT_TRUE(FileNamesIn(windowsDir).empty()) << "nothing, not even a temporary file, was written there";

    const std::string log = ReadBytes(LauncherLogPath()).value_or("");
    const std::vector<std::string> lines = LinesOf(log);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_TRUE(StartsWithTimeStamp(line)) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    const std::string refused = "\"" + Utf8(plantedEntry) + "\": not copied: ";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.find(refused) != std::string::npos; }),
              1)
        << log;
}

} // namespace
