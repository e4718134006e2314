// The launcher built with the manifest of the test distribution (bin\verified-dist, laid out by the
// build) against copies of that distribution: intact, or changed the ways a distribution in a
// folder that others can write may be changed. Whatever was changed, nothing unvouched runs or is
// installed.
#include "Handles.h"
#include "LauncherRun.h"
#include "UserTexts.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

// What the test installer installs before any patching; these contents differ from the vouched
// patch files.
const std::string installedProgram = "Corvadmin 2.0 (faulty)";
const std::string installedForms = "Forms 2.0 (faulty)";
// The copy of the test distribution that the manifest vouches for; the tests copy their files from
// it.
const std::string vouchedDir = TestProgramDir() + "verified-dist\\";

// Only one change is made per scenario. LayOutDistribution makes most of them, AddLauncher makes
// ManifestDamaged, and the test body makes PatchFileHeldOpen.
enum class Change {
    None,
    InstallerByteChanged, // one byte of SETUP.EXE
    InstallerMissing,
    PatchFileChanged,  // one byte of Patch\UDF\Reports.udf
    PatchFileMissing,  // Patch\bin\Corvadmin.exe
    PatchFileHeldOpen, // another process holds Patch\UDF\Reports.udf open for writing
    UnlistedUdfFile,   // Patch\UDF\Extra.udf, which the vendor did not ship
    NamesInOtherCase,  // PATCH\BIN\CORVADMIN.EXE, patch\udf\forms.UDF
    ManifestDamaged,   // the launcher's own manifest resource
};

// The box a scenario expects. ExpectedBoxText turns each value into a headline and the quoted path
// of the file concerned.
enum class Box {
    None,
    InstallerChanged,
    InstallerMissing,
    PatchFileChanged,
    PatchFileMissing,
    LauncherChanged
};

// One row of the table: the expected exit code, whether the installer ran (shown by installDir
// existing), whether the patch landed, and which box appears.
struct VerifiedScenario {
    const char* name;
    Change change;
    DWORD exitCode;
    bool installerRuns;
    bool patched; // the installation holds the vouched files; else as the installer left it
    Box box;
};

// Lets gtest print a scenario by its name alone.
std::ostream& operator<<(std::ostream& out, const VerifiedScenario& s) {
    return out << s.name;
}

class VerifiedDistribution : public UninstallEntryTest {
  protected:
    // A file missing from the vouched copy reads as a placeholder, so any comparison against it
    // fails with a readable value.
    std::string Vouched(const std::string& relative) const {
        return ReadBytes(vouchedDir + relative).value_or("(missing from the test distribution)");
    }

    // The vouched files under the names given: a medium may show them in another case.
    void LayOutDistribution(Change change) const {
        dist.AddFile("payload\\bin\\Corvadmin.exe", installedProgram);
        dist.AddFile("payload\\UDF\\Forms.udf", installedForms);
        // In the NamesInOtherCase scenario, names such as "Patch\bin\Corvadmin.exe" are laid out
        // in a different case, like "PATCH\BIN\CORVADMIN.EXE".
        const bool otherCase = change == Change::NamesInOtherCase;
        // In the PatchFileMissing scenario, only Patch\bin\Corvadmin.exe is left out.
        if (change != Change::PatchFileMissing) {
            dist.AddFile(otherCase ? "PATCH\\BIN\\CORVADMIN.EXE" : "Patch\\bin\\Corvadmin.exe",
                         Vouched("Patch\\bin\\Corvadmin.exe"));
        }
        dist.AddFile(otherCase ? "PATCH\\udf\\forms.UDF" : "Patch\\UDF\\Forms.udf",
                     Vouched("Patch\\UDF\\Forms.udf"));
        std::string reports = Vouched("Patch\\UDF\\Reports.udf");
        if (change == Change::PatchFileChanged) {
            // Flips one bit of the fourth byte, which requires Reports.udf to be at least 4 bytes
            // long.
            reports[3] ^= 0x20;
        }
        dist.AddFile(otherCase ? "PATCH\\udf\\REPORTS.udf" : "Patch\\UDF\\Reports.udf", reports);
        if (change == Change::UnlistedUdfFile) {
            dist.AddFile("Patch\\UDF\\Extra.udf", "not shipped by the vendor");
        }

        InstallerScript script = ProductInstaller(installDir);
        dist.AddInstaller(script);
        // Guards the premise: if the test installer differed from the vouched SETUP.EXE, the
        // Intact scenario would fail for an unrelated reason.
        ASSERT_EQ(ReadBytes(dist.Dir() + "SETUP.EXE"), ReadBytes(vouchedDir + "SETUP.EXE"))
            << "the test installer is the one the manifest vouches for";
        if (change == Change::InstallerByteChanged) {
            // The last byte: the program would still run, so a start that should not happen shows.
            std::string setup = ReadBytes(dist.Dir() + "SETUP.EXE").value_or("");
            // Flips the lowest bit of the last byte.
            setup.back() = static_cast<char>(setup.back() ^ 0x01);
            ASSERT_TRUE(WriteBytes(dist.Dir() + "SETUP.EXE", setup));
        }
        if (change == Change::InstallerMissing) {
            ASSERT_TRUE(DeleteFileA((dist.Dir() + "SETUP.EXE").c_str()));
        }
    }

    // Copies the chosen launcher build into the distribution as launcher.exe, with the manifest
    // damaged if the change asks for it.
    std::string AddLauncher(Change change, const std::string& built = "launcher-verifying.exe") const {
        const std::string launcher = dist.Dir() + "launcher.exe";
        std::string image = ReadBytes(TestProgramDir() + built).value_or("");
        // The manifest is located by its header text inside the launcher's image.
        const size_t manifest = image.find("corvane-distribution 1\n");
        EXPECT_NE(manifest, std::string::npos) << "the launcher carries its manifest as text";
        if (change == Change::ManifestDamaged && manifest != std::string::npos) {
            // Offset 21 is the '1' after "corvane-distribution " (20 characters and a blank). It
            // becomes '9', so the launcher's own manifest no longer matches.
            image[manifest + 21] = '9';
        }
        EXPECT_TRUE(WriteBytes(launcher, image));
        return launcher;
    }

    std::wstring ExpectedBoxText(Box box) const {
        const std::wstring dir = dist.DirW();
        switch (box) {
        case Box::InstallerChanged:
            return changedFileHeadline + L"\r\n\"" + dir + L"SETUP.EXE\"";
        case Box::InstallerMissing:
            return missingFileHeadline + L"\r\n\"" + dir + L"SETUP.EXE\"";
        case Box::PatchFileChanged:
            return changedFileHeadline + L"\r\n\"" + dir + L"Patch\\UDF\\Reports.udf\"";
        case Box::PatchFileMissing:
            return missingFileHeadline + L"\r\n\"" + dir + L"Patch\\bin\\Corvadmin.exe\"";
        case Box::LauncherChanged:
            return changedFileHeadline + L"\r\n\"" + dir + L"launcher.exe\"";
        case Box::None:
            break;
        }
        return std::wstring();
    }

    // The run's log says what the box said, which file the manifest does not list, and the code.
    void ExpectInTheLog(const VerifiedScenario& s) const {
        const std::string log = ReadBytes(LauncherLogPath()).value_or("");
        std::vector<std::string> expected{"exit code " + std::to_string(s.exitCode)};
        if (s.box != Box::None) {
            std::wstring oneLine = ExpectedBoxText(s.box);
            // The log writes a box on one line, with " / " in place of the CRLF.
            oneLine.replace(oneLine.find(L"\r\n"), 2, L" / ");
            // A length of -1 counts the terminating NUL, so utf8.data() ends in NUL and can build
            // the std::string.
            const int length =
                WideCharToMultiByte(CP_UTF8, 0, oneLine.c_str(), -1, nullptr, 0, nullptr, nullptr);
            std::vector<char> utf8(static_cast<size_t>(length));
            WideCharToMultiByte(CP_UTF8, 0, oneLine.c_str(), -1, utf8.data(), length, nullptr, nullptr);
            expected.push_back("box shown: " + std::string(utf8.data()));
        }
        // For the UnlistedUdfFile scenario, the log must name Extra.udf as a file it left out.
        if (s.change == Change::UnlistedUdfFile) {
            expected.push_back("Patch\\UDF\\Extra.udf\" is not in the launcher's manifest: not copied");
        }
        // Every file of the patch with what became of it, the UDF files as the program file.
        const std::vector<std::string> patched{"bin\\Corvadmin.exe", "UDF\\Forms.udf", "UDF\\Reports.udf"};
        if (s.patched) {
            for (const std::string& file : patched) {
                expected.push_back("\"" + installDir + file + "\": replaced");
            }
        }
        for (const std::string& line : expected) {
            EXPECT_NE(log.find(line), std::string::npos) << "missing from the log: " << line << "\n" << log;
        }
        // When the patch does not land, no line about any patch file's fate may appear, not even
        // one that says it failed.
        for (const std::string& file : patched) {
            if (!s.patched) {
                EXPECT_EQ(log.find("\"" + installDir + file + "\": "), std::string::npos) << "not copied\n"
                                                                                          << log;
            }
        }
    }

    std::string Installed(const std::string& relative) const {
        return ReadBytes(installDir + relative).value_or("(absent)");
    }

    const Distribution dist{"Verified Dist"};
    const TempDir installation{"Program Files"};
    // Declared after installation, whose path it uses during initialization.
    const std::string installDir = installation.Path() + "Corvane\\";
};

class VerifiedDistributionTest : public VerifiedDistribution,
                                 public testing::WithParamInterface<VerifiedScenario> {};

TEST_P(VerifiedDistributionTest, RunsAndInstallsOnlyWhatTheManifestVouchesFor) {
    const VerifiedScenario& s = GetParam();
    LayOutDistribution(s.change);
    const std::string launcher = AddLauncher(s.change);
    UniqueHandle writer;
    // The writer shares read and write access, so the launcher can still open the file. The
    // expected box is the changed-file box for Reports.udf.
    if (s.change == Change::PatchFileHeldOpen) {
        writer.reset(CreateFileA((dist.Dir() + "Patch\\UDF\\Reports.udf").c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(writer.valid());
    }

    // The log is removed so that ExpectInTheLog sees only this run.
    DeleteFileA(LauncherLogPath().c_str());
    const ProgramRun run = RunProgram(launcher);
    // The writer is closed only after the launcher has ended.
    writer.reset();

    EXPECT_EQ(run.exitCode, s.exitCode);
    ExpectInTheLog(s);
    EXPECT_EQ(Exists(installDir), s.installerRuns) << "the installer's marker: the folder it creates";
    if (s.box == Box::None) {
        EXPECT_TRUE(run.boxes.empty());
    } else {
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0].text, ExpectedBoxText(s.box));
    }
    // If the installer never ran, nothing was installed, so there is nothing further to compare.
    if (!s.installerRuns) {
        return;
    }
    EXPECT_EQ(Installed("bin\\Corvadmin.exe"),
              s.patched ? Vouched("Patch\\bin\\Corvadmin.exe") : installedProgram);
    EXPECT_EQ(Installed("UDF\\Forms.udf"), s.patched ? Vouched("Patch\\UDF\\Forms.udf") : installedForms);
    // Reports.udf is not in the payload, so it exists only if the patch landed.
    EXPECT_EQ(Installed("UDF\\Reports.udf"), s.patched ? Vouched("Patch\\UDF\\Reports.udf") : "(absent)");
    EXPECT_FALSE(Exists(installDir + "UDF\\Extra.udf"))
        << "a file the manifest does not list is never installed";
    // UDF holds Forms.udf, plus Reports.udf when patched, so the count is 1 or 2. A temporary file
    // left behind would raise it.
    EXPECT_EQ(FileNamesIn(installDir + "UDF\\").size(), s.patched ? 2u : 1u) << "no temporary file stays";
}

// The vendor's folder had no Patch\bin\Corvadmin.exe: one that turns up on the medium is not
// installed, and the rest of the patch is.
TEST_F(VerifiedDistribution, ProgramFileTheVendorDidNotShipIsNeverInstalled) {
    LayOutDistribution(Change::None);
    // A launcher build whose manifest does not list the program file.
    const std::string launcher = AddLauncher(Change::None, "launcher-verifying-noprogram.exe");

    const ProgramRun run = RunProgram(launcher);

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    // The program file stays exactly as the installer left it.
    EXPECT_EQ(Installed("bin\\Corvadmin.exe"), installedProgram);
    EXPECT_EQ(Installed("UDF\\Forms.udf"), Vouched("Patch\\UDF\\Forms.udf"));
    EXPECT_EQ(Installed("UDF\\Reports.udf"), Vouched("Patch\\UDF\\Reports.udf"));
}

// A folder where an installed UDF file should be is left as it is, and that file fails; the log
// names it, as it names every other file of the patch.
TEST_F(VerifiedDistribution, AFolderInAUdfFilesPlaceIsNamedInTheLog) {
    LayOutDistribution(Change::None);
    // The installer places a folder named Reports.udf, with a user's file in it, where the patch
    // wants to put a file.
    dist.AddFile("payload\\UDF\\Reports.udf\\mine.txt", "the user's");
    const std::string launcher = AddLauncher(Change::None);
    DeleteFileA(LauncherLogPath().c_str());

    const ProgramRun run = RunProgram(launcher);

    // Exit code 3: the other files were replaced and this one failed.
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(Installed("UDF\\Forms.udf"), Vouched("Patch\\UDF\\Forms.udf"));
    // The user's file inside the folder is untouched.
    EXPECT_EQ(Installed("UDF\\Reports.udf\\mine.txt"), "the user's");
    const std::string log = ReadBytes(LauncherLogPath()).value_or("");
    for (const std::string& line :
         {"\"" + installDir +
              "UDF\\Reports.udf\": failed: a folder is where the file should be; it was left as it is",
          "\"" + installDir + "UDF\\Forms.udf\": replaced",
          "\"" + installDir + "bin\\Corvadmin.exe\": replaced",
          std::string("exit code 3: the patch was applied in part")}) {
        EXPECT_NE(log.find(line), std::string::npos) << "missing from the log: " << line << "\n" << log;
    }
}

// Rows read as change, exit code, whether the installer ran, whether the patch landed, and the
// box. For example, PatchFileChanged runs the installer but copies nothing and exits with 5, while
// InstallerMissing exits with 1 without running it.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, VerifiedDistributionTest,
    testing::Values(
        VerifiedScenario{"Intact", Change::None, 0, true, true, Box::None},
        VerifiedScenario{"InstallerByteChanged", Change::InstallerByteChanged, 5, false, false,
                         Box::InstallerChanged},
        VerifiedScenario{"InstallerMissing", Change::InstallerMissing, 1, false, false,
                         Box::InstallerMissing},
        VerifiedScenario{"PatchFileChanged", Change::PatchFileChanged, 5, true, false, Box::PatchFileChanged},
        VerifiedScenario{"PatchFileMissing", Change::PatchFileMissing, 5, true, false, Box::PatchFileMissing},
        VerifiedScenario{"PatchFileHeldOpenForWriting", Change::PatchFileHeldOpen, 5, true, false,
                         Box::PatchFileChanged},
        VerifiedScenario{"UnlistedUdfFileIsLeftOut", Change::UnlistedUdfFile, 0, true, true, Box::None},
        VerifiedScenario{"NamesInOtherCase", Change::NamesInOtherCase, 0, true, true, Box::None},
        VerifiedScenario{"ManifestDamaged", Change::ManifestDamaged, 5, false, false, Box::LauncherChanged}),
    testing::PrintToStringParamName());

} // namespace
