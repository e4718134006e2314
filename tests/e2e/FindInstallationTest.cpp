// The real launcher.exe finds installations wherever Windows lists them: a real NSIS installer
// in 64-bit mode (64-bit registry view, 64-bit Program Files), and the test installer writing its
// entry per user or naming the installation only in InstallLocation.
#include "Handles.h"
#include "LauncherRun.h"
#include "UninstallEntry.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

const std::string correctedProgram = "Corvadmin 2.0.1 (corrected)";
const std::string correctedForms = "Forms 2.0.1 (corrected)";

bool Is64BitWindows() {
    BOOL wow64 = FALSE;
    return sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
}

void AddPatch(const Distribution& dist) {
    dist.AddFile("Patch\\bin\\Corvadmin.exe", correctedProgram);
    dist.AddFile("Patch\\UDF\\Forms.udf", correctedForms);
}

void ExpectPatched(const std::string& installDir) {
    EXPECT_EQ(ReadBytes(installDir + "bin\\Corvadmin.exe").value_or("(absent)"), correctedProgram);
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Forms.udf").value_or("(absent)"), correctedForms);
}

// Without an InstallDir in SETUP.INI the installer installs where its script says: the 64-bit
// Program Files folder. The test removes that folder, like the entry, before and after.
class NsisRegView64Test : public UninstallEntryTest {
  protected:
    void SetUp() override {
        UninstallEntryTest::SetUp();
        RemoveTree(installDir);
    }
    void TearDown() override {
        RemoveTree(installDir);
        UninstallEntryTest::TearDown();
    }

    static std::string ProgramFiles64() {
        const std::string programFiles64 = EnvironmentVariable("ProgramW6432");
        return programFiles64.empty() ? EnvironmentVariable("ProgramFiles") : programFiles64;
    }

    const std::string installDir = ProgramFiles64() + "\\Corvane\\";
};

TEST_F(NsisRegView64Test, InstallerIn64BitModeIsFoundAndPatched) {
    const std::string installer = TestProgramDir() + "nsis\\nsis_regview64.exe";
    ASSERT_TRUE(Exists(installer)) << installer;
    const Distribution dist("Corvane Dist");
    const std::string launcher = dist.AddLauncher();
    ASSERT_TRUE(CopyFileA(installer.c_str(), (dist.Dir() + "SETUP.EXE").c_str(), FALSE));
    AddPatch(dist);

    const ProgramRun run = RunProgram(launcher);

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(UninstallEntryExists(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY)) << "the installer wrote no entry";
    if (Is64BitWindows()) {
        EXPECT_FALSE(UninstallEntryExists(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY))
            << "the installer wrote to the 32-bit view: the test does not show the 64-bit one";
    }
    ExpectPatched(installDir);
    // Files outside the patch keep what the installer put there.
    EXPECT_EQ(ReadBytes(installDir + "UDF\\Reports.udf"),
              ReadBytes(TestProgramDir() + "nsis\\payload\\UDF\\Reports.udf"));
}

// A REG_EXPAND_SZ value of 32,767 characters, more than ExpandEnvironmentStrings takes, that the
// test writes before the run beside the entry the installer writes.
enum class LongValue {
    None,
    InstallLocationIn64BitView, // HKLM's 64-bit view, read after the 32-bit view holding the entry
    UninstallStringInOwnView,   // HKLM, read before the entry under HKCU
};

struct EntryScenario {
    const char* name;
    bool perUser;
    bool sharedUninstaller;      // the entry's program lies in the Windows folder; InstallLocation names the
                                 // installation
    bool forwardSlashes = false; // the entry writes its paths with "/"
    LongValue longValue = LongValue::None;
};

std::ostream& operator<<(std::ostream& out, const EntryScenario& s) {
    return out << s.name;
}

bool IsWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::string WithForwardSlashes(std::string path) {
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
    return path;
}

class TestInstallerEntryTest : public UninstallEntryTest, public testing::WithParamInterface<EntryScenario> {
  protected:
    // The text starts as a real value would and is filled up to 32,767 characters.
    static void WriteLongExpandableValue(LongValue where, const std::string& start) {
        const REGSAM view = where == LongValue::InstallLocationIn64BitView ? KEY_WOW64_64KEY : 0;
        const char* name =
            where == LongValue::InstallLocationIn64BitView ? "InstallLocation" : "UninstallString";
        std::string text = start;
        text.resize(32767, 'x');
        HKEY created = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, productUninstallKey, 0, nullptr, 0, KEY_WRITE | view,
                                  nullptr, &created, nullptr),
                  ERROR_SUCCESS);
        const UniqueKey key(created);
        ASSERT_EQ(RegSetValueExA(key.get(), name, 0, REG_EXPAND_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
    }

    const TempDir installation{"Program Files"};
    const std::string installDir = installation.Path() + "Corvane\\";
};

TEST_P(TestInstallerEntryTest, InstallationIsFoundAndPatched) {
    const EntryScenario& s = GetParam();
    if (s.longValue == LongValue::InstallLocationIn64BitView && !IsWow64()) {
        GTEST_SKIP() << "the two views of HKEY_LOCAL_MACHINE differ only for a 32-bit process on 64-bit "
                        "Windows; this process is not one";
    }
    const Distribution dist("Corvane Dist");
    const std::string launcher = dist.AddLauncher();
    dist.AddFile("payload\\bin\\Corvadmin.exe", "Corvadmin 2.0 (faulty)");
    dist.AddFile("payload\\UDF\\Forms.udf", "Forms 2.0 (faulty)");
    AddPatch(dist);
    InstallerScript script;
    script.installDir = installDir;
    script.payload = "payload";
    script.perUser = s.perUser;
    if (s.sharedUninstaller) {
        script.uninstallString =
            EnvironmentVariable("SystemRoot") + "\\SharedUninst.exe -f\"" + installDir + "uninst.dat\"";
        script.installLocation = installDir.substr(0, installDir.size() - 1);
    } else {
        script.uninstallString = "\"" + installDir + "uninst.exe\" /x";
    }
    if (s.forwardSlashes) {
        script.uninstallString = WithForwardSlashes(script.uninstallString);
        script.installLocation = WithForwardSlashes(script.installLocation);
    }
    dist.AddInstaller(script);
    if (s.longValue != LongValue::None) {
        WriteLongExpandableValue(s.longValue, installDir);
    }

    const ProgramRun run = RunProgram(launcher);

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(UninstallEntryExists(HKEY_CURRENT_USER, 0), s.perUser) << "the entry is not where the row says";
    ExpectPatched(installDir);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, TestInstallerEntryTest,
    testing::Values(EntryScenario{"PerUserEntry", true, false},
                    EntryScenario{"SharedUninstallerWithInstallLocation", false, true},
                    EntryScenario{"PerUserSharedUninstallerWithInstallLocation", true, true},
                    EntryScenario{"ForwardSlashesInUninstallString", false, false, true},
                    EntryScenario{"ForwardSlashesInInstallLocation", false, true, true},
                    EntryScenario{"TooLongExpandableInstallLocationIn64BitViewBesideTheEntry", false, false,
                                  false, LongValue::InstallLocationIn64BitView},
                    EntryScenario{"TooLongExpandableUninstallStringBeforeThePerUserEntry", true, false, false,
                                  LongValue::UninstallStringInOwnView}),
    [](const testing::TestParamInfo<EntryScenario>& param) { return param.param.name; });

} // namespace
