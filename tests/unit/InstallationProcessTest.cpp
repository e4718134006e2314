/*
 * Checks IsPartOfInstallation, which decides from a process's program path whether the launcher
 * should count that process as part of the installation it waits for. The decision uses the
 * folders held in an InstallationFolders value. Parameterized tables pair a path with the expected
 * answer against the folders from TypicalFolders. Further cases change single fields: a
 * distribution at the drive root, and empty system or temporary entries. The helpers it builds on
 * are tested on their own: IsInFolder compares whole folder names without regard to case, and
 * WithTrailingBackslash normalizes folder spellings.
 */
#include "InstallationProcess.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace {

// A 64-bit Windows as the launcher sees it, with the distribution on a medium.
InstallationFolders TypicalFolders() {
    // Every folder is spelled with a trailing backslash. IsInFolder matches nothing against a
    // folder that lacks one, as the C:\Dist case further down shows.
    InstallationFolders folders;
    // Three temporary folders: the user's TEMP, the Windows Temp and SystemTemp. Anything below
    // any of them counts.
    folders.temporary = {L"C:\\Users\\Administrator\\AppData\\Local\\Temp\\", L"C:\\Windows\\Temp\\",
                         L"C:\\Windows\\SystemTemp\\"};
    folders.distribution = L"D:\\Corvane Dist\\";
    // Both system folders are listed, so the Windows Installer client counts from either one. An
    // msiexec.exe anywhere else does not count, and neither does any other program in these
    // folders.
    folders.system = {L"C:\\Windows\\system32\\", L"C:\\Windows\\SysWOW64\\"};
    folders.windows = L"C:\\Windows\\";
    return folders;
}

// One row of the table. The label, what, is the only thing printed when the row fails.
struct ProcessCase {
    const char* what;
    std::optional<std::wstring> path; // none: the system cannot tell it yet
    bool partOfInstallation;
};

// Without this printer gtest would dump the struct as bytes in failure messages.
std::ostream& operator<<(std::ostream& out, const ProcessCase& c) {
    return out << c.what;
}

class IsPartOfInstallationTest : public testing::TestWithParam<ProcessCase> {};

TEST_P(IsPartOfInstallationTest, DecidesFromTheProgramPath) {
    // The folders are rebuilt for every case, so no case can alter what the next one sees.
    EXPECT_EQ(IsPartOfInstallation(GetParam().path, TypicalFolders()), GetParam().partOfInstallation);
}

// Test names are made from the index because the labels hold blanks and punctuation, which gtest
// does not allow in names.
INSTANTIATE_TEST_SUITE_P(
    Table, IsPartOfInstallationTest,
    testing::Values(
        ProcessCase{"a copy of SETUP.EXE in the user's TEMP",
                    L"C:\\Users\\Administrator\\AppData\\Local\\Temp\\SETUP.EXE", true},
        ProcessCase{"an unpacked installer below TEMP, in other case",
                    L"c:\\users\\ADMINISTRATOR\\appdata\\local\\TEMP\\nsq1A.tmp\\Installer.exe", true},
        ProcessCase{"the system's Temp", L"C:\\WINDOWS\\Temp\\{5B1C}\\setup.exe", true},
        ProcessCase{"the system's SystemTemp", L"C:\\Windows\\SystemTemp\\x\\setup.exe", true},
        ProcessCase{"a folder whose name only starts like TEMP",
                    L"C:\\Users\\Administrator\\AppData\\Local\\Temporary\\tool.exe", false},
        ProcessCase{"a file beside the TEMP folder named like it",
                    L"C:\\Users\\Administrator\\AppData\\Local\\Temp.exe", false},
        ProcessCase{"SETUP.EXE in the distribution folder", L"D:\\Corvane Dist\\SETUP.EXE", true},
        ProcessCase{"a redistributable below the distribution folder",
                    L"d:\\corvane dist\\Redist\\vcredist_x86.exe", true},
        ProcessCase{"a folder whose name only starts like the distribution's",
                    L"D:\\Corvane Dist 2\\SETUP.EXE", false},
        ProcessCase{"a program beside the distribution folder named like it", L"D:\\Corvane Dist.exe", false},
        ProcessCase{"the 64-bit Windows Installer client", L"C:\\Windows\\System32\\msiexec.exe", true},
        ProcessCase{"the 32-bit Windows Installer client", L"C:\\WINDOWS\\SysWOW64\\MSIEXEC.EXE", true},
        ProcessCase{"an msiexec.exe elsewhere", L"C:\\Tools\\msiexec.exe", false},
        ProcessCase{"another system program", L"C:\\Windows\\System32\\rundll32.exe", false},
        ProcessCase{"Wine's explorer.exe, which joins the job and never ends", L"C:\\windows\\explorer.exe",
                    false},
        ProcessCase{"a console host for a console child", L"C:\\windows\\system32\\conhost.exe", false},
        ProcessCase{"the installed product started at the end",
                    L"C:\\Program Files (x86)\\Corvane\\bin\\Corvadmin.exe", false},
        ProcessCase{"a browser opened on the readme", L"C:\\Program Files\\Internet Explorer\\iexplore.exe",
                    false},
        ProcessCase{"a process whose path is not known yet", std::nullopt, true}),
    [](const testing::TestParamInfo<ProcessCase>& param) { return "Case" + std::to_string(param.index); });

// A distribution copied to the root of the system drive holds the whole drive: the system's own
// programs must still not hold the launcher, while the Windows Installer client and the temporary
// folders still count.
TEST(IsPartOfInstallationRootTest, DistributionAtTheRootOfTheSystemDriveLeavesOutTheSystemsPrograms) {
    InstallationFolders folders = TypicalFolders();
    folders.distribution = L"C:\\";
    EXPECT_FALSE(IsPartOfInstallation(std::wstring(L"C:\\windows\\explorer.exe"), folders));
    EXPECT_TRUE(IsPartOfInstallation(std::wstring(L"C:\\windows\\system32\\msiexec.exe"), folders));
    EXPECT_TRUE(IsPartOfInstallation(std::wstring(L"C:\\Windows\\Temp\\setup.exe"), folders));
    EXPECT_TRUE(IsPartOfInstallation(std::wstring(L"C:\\SETUP.EXE"), folders));
}

// 32-bit Windows has no SysWOW64: the missing folder is empty and must not make a bare name count.
TEST(IsPartOfInstallationRootTest, MissingSystemFolderMatchesNothing) {
    InstallationFolders folders = TypicalFolders();
    // Stands for 32-bit Windows, which has no SysWOW64. The empty entry must not act as a prefix
    // of every path.
    folders.system = {L"C:\\Windows\\system32\\", L""};
    folders.temporary.push_back(L"");
    EXPECT_FALSE(IsPartOfInstallation(std::wstring(L"msiexec.exe"), folders));
    EXPECT_FALSE(
        IsPartOfInstallation(std::wstring(L"C:\\Program Files\\Corvane\\bin\\Corvadmin.exe"), folders));
}

// Row for IsInFolder: a path, a folder and whether the path lies below that folder.
struct FolderCase {
    const wchar_t* path;
    const wchar_t* folder;
    bool inFolder;
};

// Prints only the expected result. The failing path is identified by the generated parameter
// index.
std::ostream& operator<<(std::ostream& out, const FolderCase& c) {
    return out << c.inFolder;
}

class IsInFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(IsInFolderTest, ComparesWholeFolderNamesWithoutRegardToCase) {
    EXPECT_EQ(IsInFolder(GetParam().path, GetParam().folder), GetParam().inFolder);
}

// Rows cover these rules: a path equal to the folder is not inside it, a folder without a trailing
// backslash matches nothing, and an empty folder matches nothing. The last row checks case folding
// on letters outside ASCII.
INSTANTIATE_TEST_SUITE_P(Table, IsInFolderTest,
                         testing::Values(FolderCase{L"C:\\Dist\\a.exe", L"C:\\Dist\\", true},
                                         FolderCase{L"C:\\DIST\\Sub\\a.exe", L"c:\\dist\\", true},
                                         FolderCase{L"C:\\Dist2\\a.exe", L"C:\\Dist\\", false},
                                         FolderCase{L"C:\\Dist\\", L"C:\\Dist\\", false},
                                         FolderCase{L"C:\\Dist\\a.exe", L"C:\\Dist", false},
                                         FolderCase{L"C:\\Dist\\a.exe", L"", false},
                                         // Letters outside ASCII compare without case as well.
                                         FolderCase{L"C:\\\x0418\x0432\x0430\x043D\\a.exe",
                                                    L"C:\\\x0438\x0432\x0430\x043D\\", true}));

TEST(WithTrailingBackslashTest, AddsOneOnlyWhereMissing) {
    EXPECT_EQ(WithTrailingBackslash(L"C:\\Temp"), L"C:\\Temp\\");
    EXPECT_EQ(WithTrailingBackslash(L"C:\\Temp\\"), L"C:\\Temp\\");
    // An empty string stays empty instead of becoming a lone backslash, so an unset folder keeps
    // matching nothing.
    EXPECT_EQ(WithTrailingBackslash(L""), L"");
}

} // namespace
