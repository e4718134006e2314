#include "FindInstallDir.h"
#include "Handles.h"
#include "Printers.h"
#include "TestFiles.h"
#include "UninstallEntry.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Every registry write and read in this file uses this key, and FindInstallDir("Corvane\\") is
// expected to find the values written here.
constexpr char uninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane";

// One table row: expected is the folder with its trailing backslash, or "" when the value names no
// fully qualified folder.
struct UninstallCase {
    const char* value; // what "UninstallString" holds
    const char* expected;
};

// Lets gtest print a failing row by its escaped value; EXPECT_EQ already prints the expected
// folder.
std::ostream& operator<<(std::ostream& out, const UninstallCase& c) {
    return out << Printable(c.value);
}

// Which folder an "UninstallString" names. None of these folders exists here: whether a folder
// holds the installation is the lookup's next question, tested below.
class UninstallStringTest : public testing::TestWithParam<UninstallCase> {};

// For example, "\"C:\\Apps\\Corvane\\UNINSTALL.EXE\" -x" yields the quoted program, cut after its
// last backslash: "C:\\Apps\\Corvane\\".
TEST_P(UninstallStringTest, TakesTheFolderOfTheUninstallProgram) {
    EXPECT_EQ(InstallDirFromUninstallString(GetParam().value), AnsiString(GetParam().expected));
}

// Unquoted rows end the program at an extension followed by a space or the end, so "my.exe.d"
// stays inside the folder; MsiExec, drive-relative, rooted-without-drive, extra-colon and
// unexpanded-variable values all give "".
INSTANTIATE_TEST_SUITE_P(
    Table, UninstallStringTest,
    testing::Values(
        UninstallCase{"\"C:\\Apps\\Corvane\\UNINSTALL.EXE\" -x", "C:\\Apps\\Corvane\\"},
        UninstallCase{"C:\\APPS\\CORVANE\\REMOVE.EXE C:\\APPS\\CORVANE\\SETUP.LOG", "C:\\APPS\\CORVANE\\"},
        UninstallCase{"C:\\Apps\\Corvane\\uninst.exe", "C:\\Apps\\Corvane\\"},
        UninstallCase{"C:\\Program Files\\Corvane\\unins000.exe", "C:\\Program Files\\Corvane\\"},
        UninstallCase{"MsiExec.exe /X{6A1C2D4E-0000-4B7A-9C1D-2E3F4A5B6C7D}", ""},
        UninstallCase{"C:\\Executables\\Corvane\\remove.exe", "C:\\Executables\\Corvane\\"},
        UninstallCase{"D:\\Corvane\\remove.bat", "D:\\Corvane\\"},
        UninstallCase{"\"C:\\x\\remove.bat\"", "C:\\x\\"},
        UninstallCase{"\\\\srv\\apps\\Corvane\\uninst.exe", "\\\\srv\\apps\\Corvane\\"},
        UninstallCase{"C:\\Apps\\my.exe.d\\uninst.exe /u", "C:\\Apps\\my.exe.d\\"},
        UninstallCase{"\"C:\\Apps\\Corvane\\uninst.exe", "C:\\Apps\\Corvane\\"}, // no closing quote
        UninstallCase{"C:uninst.exe", ""},                                       // drive-relative
        UninstallCase{"uninst.exe /x", ""}, UninstallCase{"\\Apps\\uninst.exe", ""},
        UninstallCase{"C:\\x:y\\uninst.exe", ""},
        UninstallCase{"%ProgramFiles%\\Corvane\\uninst.exe", ""}, // not expanded: no drive
        // Windows takes "/" as a separator; a "/" that starts a word is a switch.
        UninstallCase{"\"C:/Program Files/Corvane/UNINSTALL.EXE\" /x", "C:\\Program Files\\Corvane\\"},
        UninstallCase{"C:/Program Files/Corvane/unins000.exe /SILENT", "C:\\Program Files\\Corvane\\"},
        UninstallCase{"C:\\Program Files/Corvane\\uninst.exe", "C:\\Program Files\\Corvane\\"},
        UninstallCase{"D:/Corvane/remove.bat /x", "D:\\Corvane\\"},
        UninstallCase{"D:\\Corvane\\remove.bat /x", "D:\\Corvane\\"},
        UninstallCase{"D:\\Corvane\\remove.bat /x\\y", ""}, // the folder would reach into a switch
        UninstallCase{"//srv/apps/Corvane/uninst.exe", "\\\\srv\\apps\\Corvane\\"},
        UninstallCase{"\"//?/C:/Apps/Corvane/uninst.exe\"", ""}, // as "\\\\?\\C:\\...": refused
        UninstallCase{"/Apps/Corvane/uninst.exe", ""}, UninstallCase{"", ""}));

// InstallLocation names the folder itself rather than a program in it, so nothing is cut off and
// only a trailing backslash is added.
struct LocationCase {
    const char* value; // what "InstallLocation" holds
    const char* expected;
};

// Prints only the escaped value, as for UninstallCase.
std::ostream& operator<<(std::ostream& out, const LocationCase& c) {
    return out << Printable(c.value);
}

class InstallLocationTest : public testing::TestWithParam<LocationCase> {};

// Compares with an AnsiString built from the row, so "" means the value was refused.
TEST_P(InstallLocationTest, NamesTheFolderItselfFullyQualifiedOnly) {
    EXPECT_EQ(InstallDirFromInstallLocation(GetParam().value), AnsiString(GetParam().expected));
}

// Quotes are dropped even when unbalanced, a bare "C:" becomes the drive root "C:\\", a UNC path
// needs a share after the server, and quote-only, relative, extra-colon and switch-bearing values
// give "".
INSTANTIATE_TEST_SUITE_P(
    Table, InstallLocationTest,
    testing::Values(LocationCase{"C:\\Apps\\Corvane", "C:\\Apps\\Corvane\\"},
                    LocationCase{"C:\\Apps\\Corvane\\", "C:\\Apps\\Corvane\\"},
                    LocationCase{"\"C:\\Apps\\Corvane\"", "C:\\Apps\\Corvane\\"},
                    LocationCase{"\"C:\\Apps\\Corvane\\\"", "C:\\Apps\\Corvane\\"},
                    LocationCase{"\"C:\\Program Files\\Corvane", "C:\\Program Files\\Corvane\\"},
                    LocationCase{"C:", "C:\\"},
                    LocationCase{"\\\\srv\\apps\\Corvane", "\\\\srv\\apps\\Corvane\\"},
                    LocationCase{"\\\\srv", ""}, LocationCase{"Corvane", ""}, LocationCase{"Corvane\\", ""},
                    LocationCase{"\\Apps\\Corvane", ""}, LocationCase{"C:Apps", ""},
                    LocationCase{"C:\\Apps\\uninst.exe /x:y", ""}, LocationCase{"\"\"", ""},
                    LocationCase{"\"", ""}, LocationCase{"", ""},
                    // Windows takes "/" as a separator.
                    LocationCase{"C:/Program Files/Corvane", "C:\\Program Files\\Corvane\\"},
                    LocationCase{"C:\\Program Files/Corvane", "C:\\Program Files\\Corvane\\"},
                    LocationCase{"\"C:/Apps/Corvane/\"", "C:\\Apps\\Corvane\\"}, LocationCase{"C:/", "C:\\"},
                    LocationCase{"//srv/apps/Corvane", "\\\\srv\\apps\\Corvane\\"},
                    LocationCase{"//?/C:/Apps/Corvane", ""}, LocationCase{"/Apps/Corvane", ""},
                    LocationCase{"C:/Apps /x", ""}));

// One row for FirstInstallation: name becomes the gtest test name; expected is the chosen
// candidate or "".
struct CandidateCase {
    const char* name;
    std::vector<const char*> candidates;
    std::set<std::string> folders; // the folders that exist
    const char* expected;
};

// Prints the row by its name, which is also its test name.
std::ostream& operator<<(std::ostream& out, const CandidateCase& c) {
    return out << c.name;
}

// Captures the set by value so the returned FolderTest outlives the row; a path exists only when
// its exact string is in the set, so "bin\\" never stands for "BIN\\".
FolderTest FolderTestOf(const std::set<std::string>& folders) {
    return [folders](const AnsiString& path) { return folders.count(path.str()) > 0; };
}

class FirstInstallationTest : public testing::TestWithParam<CandidateCase> {};

// The candidates are copied into AnsiStrings because FirstInstallation takes a vector of them.
TEST_P(FirstInstallationTest, TakesTheFirstFolderThatHoldsBinOrUdf) {
    const CandidateCase& c = GetParam();
    const std::vector<AnsiString> candidates(c.candidates.begin(), c.candidates.end());
    EXPECT_EQ(FirstInstallation(candidates, FolderTestOf(c.folders)), AnsiString(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstInstallationTest,
    testing::Values(
        CandidateCase{"UdfOnly", {"C:\\A\\"}, {"C:\\A\\UDF\\"}, "C:\\A\\"},
        CandidateCase{"BinOnly", {"C:\\A\\"}, {"C:\\A\\BIN\\"}, "C:\\A\\"},
        CandidateCase{
            "NeitherThenTheInstallation", {"C:\\A\\", "C:\\B\\"}, {"C:\\A\\", "C:\\B\\BIN\\"}, "C:\\B\\"},
        CandidateCase{
            "FirstOfTwoInstallations", {"C:\\A\\", "C:\\B\\"}, {"C:\\A\\UDF\\", "C:\\B\\UDF\\"}, "C:\\A\\"},
        CandidateCase{"EmptyCandidateIsPassedOver", {"", "C:\\B\\"}, {"BIN\\", "C:\\B\\UDF\\"}, "C:\\B\\"},
        CandidateCase{"RelativeFolderNeverCounts",
                      {"Corvane\\", "\\Corvane\\"},
                      {"Corvane\\BIN\\", "\\Corvane\\UDF\\"},
                      ""},
        CandidateCase{
            "OtherFoldersDoNotCount", {"C:\\Windows\\"}, {"C:\\Windows\\SYSTEM32\\", "C:\\Windows\\"}, ""},
        CandidateCase{"NoFolderExists", {"C:\\A\\", "\\\\srv\\apps\\"}, {}, ""},
        CandidateCase{"UncShare", {"\\\\srv\\apps\\"}, {"\\\\srv\\apps\\UDF\\"}, "\\\\srv\\apps\\"},
        CandidateCase{"NoCandidates", {}, {"BIN\\"}, ""}),
    [](const testing::TestParamInfo<CandidateCase>& param) { return param.param.name; });

// One row for With64BitFolderVariables; systemHas6432 decides whether the fake lookup reports the
// two 64-bit variables as defined.
struct VariablesCase {
    const char* text;
    bool systemHas6432; // ProgramW6432 and CommonProgramW6432 are defined
    const char* expected;
};

// Adds the Windows kind so the two variants of a text print apart.
std::ostream& operator<<(std::ostream& out, const VariablesCase& c) {
    return out << Printable(c.text) << (c.systemHas6432 ? " (64-bit Windows)" : " (32-bit Windows)");
}

class FolderVariablesTest : public testing::TestWithParam<VariablesCase> {};

TEST_P(FolderVariablesTest, NamesTheFoldersA64BitProgramSees) {
    const VariablesCase& c = GetParam();
    // Captures the row by reference, which lives for the test body; only ProgramW6432 and
    // CommonProgramW6432 ever count as defined, and only when systemHas6432 is set.
    const VariableTest isDefined = [&c](const AnsiString& name) {
        return c.systemHas6432 &&
               (name == AnsiString("ProgramW6432") || name == AnsiString("CommonProgramW6432"));
    };
    // The text is rewritten only where the fake lookup reports the 64-bit name as defined.
    EXPECT_EQ(With64BitFolderVariables(c.text, isDefined), AnsiString(c.expected));
}

// Names match without regard to case and %ProgramFiles(x86)% is left alone. Percent signs pair
// from the left: in "a%b%ProgramFiles%", %b% is the reference, so the trailing "ProgramFiles%" is
// unpaired and unchanged. Without the 64-bit variables nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderVariablesTest,
    testing::Values(VariablesCase{"\"%ProgramFiles%\\Corvane\\uninst.exe\" /x", true,
                                  "\"%ProgramW6432%\\Corvane\\uninst.exe\" /x"},
                    VariablesCase{"%programfiles%\\Corvane", true, "%ProgramW6432%\\Corvane"},
                    VariablesCase{"%CommonProgramFiles%\\Corvane", true, "%CommonProgramW6432%\\Corvane"},
                    VariablesCase{"%ProgramFiles(x86)%\\Corvane", true, "%ProgramFiles(x86)%\\Corvane"},
                    VariablesCase{"%SystemRoot%\\u.exe -f%ProgramFiles%\\C", true,
                                  "%SystemRoot%\\u.exe -f%ProgramW6432%\\C"},
                    VariablesCase{"a%b%ProgramFiles%", true, "a%b%ProgramFiles%"}, // %b% is the reference
                    VariablesCase{"%ProgramFiles", true, "%ProgramFiles"},
                    VariablesCase{"%%ProgramFiles%%", true, "%%ProgramFiles%%"},
                    VariablesCase{"%ProgramFiles%\\Corvane", false, "%ProgramFiles%\\Corvane"},
                    VariablesCase{"C:\\Program Files\\Corvane", true, "C:\\Program Files\\Corvane"},
                    VariablesCase{"", true, ""}));

// One row for ExpandedText: sourceLength and expandedLength set the sizes of the source and of the
// text the fake expander returns.
struct ExpansionCase {
    const char* name;
    int sourceLength;
    int expandedLength; // what the stand-in expansion gives
    bool expanded;      // a text comes back (else the value names no folder)
};

// Prints the row by its name, which is also its test name.
std::ostream& operator<<(std::ostream& out, const ExpansionCase& c) {
    return out << c.name;
}

// ExpandEnvironmentStrings takes at most 32,766 characters and gives at most as many: a longer
// source is never handed to it (Wine's 32-bit one crashes on it), a longer result is not used.
class ExpandedTextTest : public testing::TestWithParam<ExpansionCase> {};

TEST_P(ExpandedTextTest, TakesOnlyWhatExpandEnvironmentStringsCanHold) {
    const ExpansionCase& c = GetParam();
    // Counts expander calls so a source that is too long can be shown never to reach it.
    int calls = 0;
    // The expansion is this fixed text whatever the source holds.
    const std::string result(static_cast<size_t>(c.expandedLength), 'x');
    // Keeps the ExpandEnvironmentStringsA contract: it returns the size needed including the
    // terminator, and copies only when the buffer has room for it. With expandedLength 40 it
    // returns 41 and copies only when size is at least 41.
    const Expander expand = [&](LPCSTR, LPSTR expanded, DWORD size) -> DWORD {
        ++calls;
        if (expanded != nullptr && size > result.size()) {
            lstrcpyA(expanded, result.c_str());
        }
        return static_cast<DWORD>(result.size() + 1);
    };
    // The source is sourceLength copies of 's', so its length alone decides the row.
    const std::optional<AnsiString> text =
        ExpandedText(std::string(static_cast<size_t>(c.sourceLength), 's').c_str(), expand);
    // ASSERT ends the test before text is dereferenced when no value came back.
    ASSERT_EQ(text.has_value(), c.expanded);
    if (c.expanded) {
        EXPECT_EQ(text->Length(), c.expandedLength);
    }
    // Past the limit the expander must not be called at all; merely dropping its result would not
    // be enough.
    if (c.sourceLength > longestExpandableText) {
        EXPECT_EQ(calls, 0) << "a source that long is never handed to the expansion";
    }
}

// Both limits sit at 32,766: a 32,766 source or expansion is kept and one more character is
// refused. SourceFarTooLong would expand to only 10 characters, yet it is refused because the
// source is judged before any call.
INSTANTIATE_TEST_SUITE_P(Table, ExpandedTextTest,
                         testing::Values(ExpansionCase{"Short", 20, 40, true},
                                         ExpansionCase{"LongestSource", 32766, 32766, true},
                                         ExpansionCase{"SourceOneTooLong", 32767, 32767, false},
                                         ExpansionCase{"SourceFarTooLong", 70000, 10, false},
                                         ExpansionCase{"LongestExpansion", 30, 32766, true},
                                         ExpansionCase{"ExpansionOneTooLong", 30, 32767, false},
                                         ExpansionCase{"ExpansionFarTooLong", 30, 70000, false}),
                         [](const testing::TestParamInfo<ExpansionCase>& param) { return param.param.name; });

// The same limits with the system's own expansion: the longest source comes back whole, and the
// ones that crash Wine's 32-bit expansion or come back cut are passed over.
TEST(ExpandedTextSystemTest, LongestTextIsExpandedLongerOnesAreNot) {
    // Assigning the system function checks that Expander takes its signature.
    const Expander system = ExpandEnvironmentStringsA;
    // Holds no '%', so expansion returns it unchanged and the full 32,766 characters must come
    // back.
    const std::string longest(32766, 'a');
    EXPECT_EQ(ExpandedText(longest.c_str(), system).value_or("").str(), longest);
    EXPECT_FALSE(ExpandedText(std::string(32767, 'a').c_str(), system).has_value());
    // A 20,000-character variable: two references give 40,000 characters, past the limit, so no
    // value; one reference after "C:\\" gives 3 + 20,000 = 20,003.
    ASSERT_TRUE(SetEnvironmentVariableA("CorvaneExpansionTest", std::string(20000, 'b').c_str()));
    EXPECT_FALSE(ExpandedText("%CorvaneExpansionTest%%CorvaneExpansionTest%", system).has_value());
    EXPECT_EQ(ExpandedText("C:\\%CorvaneExpansionTest%", system).value_or("").Length(), 20003);
    // If the ASSERT above failed the variable was never set, so this removal is needed only when
    // the test got past it.
    SetEnvironmentVariableA("CorvaneExpansionTest", nullptr);
}

// True only when the call succeeds and reports a 32-bit process on 64-bit Windows; a failed call
// counts as not WOW64, so needsWow64 rows are skipped.
bool IsWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

void ReplaceAll(std::string& text, const std::string& token, const std::string& value) {
    // Searching resumes after the inserted value, so a value that contains the token is not
    // scanned again and cannot loop.
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
    }
}

// Where a row writes: the views of HKEY_LOCAL_MACHINE, and HKEY_CURRENT_USER.
enum class Place { OwnView, View64, User };

// One registry value a row writes, placed by root and view.
struct EntryWrite {
    Place place;
    const char* valueName;
    DWORD type;
    const char* data; // may name {inst}, {inst-} (without its backslash), {other}, {bare}, {win};
                      // {fill} pads it to 32,767 characters, {fill-1} to 32,766
};

// Which Program Files folders hold an installation "CorvaneLookupTest" for a row.
enum ProgramFilesInstall { NoProgramFiles = 0, OwnProgramFiles = 1, ProgramFiles64 = 2 };

struct LookupCase {
    const char* name;
    std::vector<EntryWrite> writes;
    const char* expected; // {inst}, {other}, {pf} (own Program Files), {pf64} or ""
    // A bit set of ProgramFilesInstall flags; OwnProgramFiles | ProgramFiles64 asks for both
    // folders, which are the same path unless the process is WOW64.
    int programFiles = NoProgramFiles;
    // The point needs the two registry views (and Program Files folders) to differ: a 32-bit
    // process on 64-bit Windows.
    bool needsWow64 = false;
};

// Prints the row by its name, which is also its test name.
std::ostream& operator<<(std::ostream& out, const LookupCase& c) {
    return out << c.name;
}

// The product's real uninstall entry, written by the test as installers write it in each place,
// over real folders: {inst} holds UDF\, {other} holds BIN\, {bare} holds neither. The entry is
// removed from all three places before and after.
class FindInstallDirTest : public testing::TestWithParam<LookupCase> {
  protected:
    void SetUp() override {
        DeleteUninstallEntryEverywhere();
        // installation.Path() ends in a backslash, so appending "UDF" makes its UDF subfolder.
        ASSERT_TRUE(MakeDirs(installation.Path() + "UDF"));
        ASSERT_TRUE(MakeDirs(otherInstallation.Path() + "BIN"));
        // Twice this variable is too long an expansion for ExpandEnvironmentStrings. (Wine's
        // SetEnvironmentVariableA itself crashes on a value of 32,767 characters.)
        ASSERT_TRUE(SetEnvironmentVariableA("CorvaneLookupLong", std::string(20000, 'v').c_str()));
    }
    // Clears the entry and removes every Program Files folder this test recorded, even when the
    // test body failed partway.
    void TearDown() override {
        SetEnvironmentVariableA("CorvaneLookupLong", nullptr);
        DeleteUninstallEntryEverywhere();
        for (const std::string& dir : programFilesInstallations) {
            RemoveTree(dir);
        }
    }

    // Only View64 adds KEY_WOW64_64KEY; OwnView and User use the process's own view, and only User
    // changes the root.
    static REGSAM ViewOf(Place place) { return place == Place::View64 ? KEY_WOW64_64KEY : 0; }
    static HKEY RootOf(Place place) { return place == Place::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

    // Creates the key when it is missing. A failed ASSERT here ends only this helper, not the test
    // that called it.
    static void WriteValue(Place place, const char* name, DWORD type, const std::string& data) {
        HKEY created = nullptr;
        ASSERT_EQ(RegCreateKeyExA(RootOf(place), uninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS | ViewOf(place),
                                  nullptr, &created, nullptr),
                  ERROR_SUCCESS);
        const UniqueKey key(created);
        // The byte count is data.size(), so string values carry their terminator only because
        // callers append '\0'; the REG_DWORD write passes exactly 4 bytes.
        ASSERT_EQ(RegSetValueExA(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }

    // Writes only UninstallString in the own view of HKEY_LOCAL_MACHINE, the key that
    // NoUsableEntryGivesEmptyText reopens.
    static void WriteEntry(DWORD type, const std::string& data) {
        WriteValue(Place::OwnView, "UninstallString", type, data);
    }

    // The Program Files folder this process sees; a WOW64 process sees the 32-bit one.
    static std::string OwnProgramFilesInstallation() {
        return EnvironmentVariable("ProgramFiles") + "\\CorvaneLookupTest\\";
    }
    // As a 64-bit program sees it: ProgramW6432 where the system defines it.
    static std::string ProgramFiles64Installation() {
        // Without ProgramW6432 (32-bit Windows), both helpers return the same folder.
        const std::string programFiles64 = EnvironmentVariable("ProgramW6432");
        return (programFiles64.empty() ? EnvironmentVariable("ProgramFiles") : programFiles64) +
               "\\CorvaneLookupTest\\";
    }

    // The folder is recorded before it is made, so TearDown removes it even when MakeDirs fails
    // partway.
    void InstallUnderProgramFiles(const std::string& dir) {
        programFilesInstallations.push_back(dir);
        ASSERT_TRUE(MakeDirs(dir + "UDF"));
    }

    // Turns a row's placeholders into real paths. For example, "{inst-}" becomes
    // installation.Path() without its last character. PadTo runs last because it measures the
    // fully replaced text.
    std::string Resolved(const char* text) const {
        std::string resolved = text;
        const std::string inst = installation.Path();
        ReplaceAll(resolved, "{inst-}", inst.substr(0, inst.size() - 1));
        ReplaceAll(resolved, "{inst}", inst);
        ReplaceAll(resolved, "{other}", otherInstallation.Path());
        ReplaceAll(resolved, "{bare}", bareFolder.Path());
        ReplaceAll(resolved, "{win}", EnvironmentVariable("SystemRoot") + "\\");
        ReplaceAll(resolved, "{pf64}", ProgramFiles64Installation());
        ReplaceAll(resolved, "{pf}", OwnProgramFilesInstallation());
        PadTo(resolved, "{fill}", 32767);
        PadTo(resolved, "{fill-1}", 32766);
        return resolved;
    }

    // The token replaced by as many characters as make text length characters long.
    static void PadTo(std::string& text, const std::string& token, size_t length) {
        // Replaces the token with length + token.size() - text.size() 'x' characters. A
        // 50-character text holding the six-character "{fill}", padded to 32,767, gets 32,723 x's:
        // 50 - 6 + 32,723 = 32,767.
        const size_t at = text.find(token);
        if (at != std::string::npos) {
            text.replace(at, token.size(), length + token.size() - text.size(), 'x');
        }
    }

    // Each folder name holds a space, so an unquoted program path through it would be misread; the
    // rows quote them. "Corvane Install" is also the relative InstallLocation that one row expects
    // to be refused.
    const TempDir installation{"Corvane Install"};
    const TempDir otherInstallation{"Other Install"};
    const TempDir bareFolder{"Not An Install"};
    // Program Files folders made for this test, removed in TearDown.
    std::vector<std::string> programFilesInstallations;
};

TEST_P(FindInstallDirTest, FindsTheInstallationWhereverItsEntryIs) {
    const LookupCase& c = GetParam();
    // GTEST_SKIP returns before anything is written, so skipped rows leave no folders or values
    // behind.
    if (c.needsWow64 && !IsWow64()) {
        GTEST_SKIP() << "the two views of HKEY_LOCAL_MACHINE (and the two Program Files folders) differ only "
                        "for a 32-bit process on 64-bit Windows; this process is not one";
    }
    // The flags are tested one by one, so a row with both creates both folders.
    if (c.programFiles & OwnProgramFiles) {
        InstallUnderProgramFiles(OwnProgramFilesInstallation());
    }
    if (c.programFiles & ProgramFiles64) {
        InstallUnderProgramFiles(ProgramFiles64Installation());
    }
    for (const EntryWrite& write : c.writes) {
        // The appended '\0' stores each string with a terminator, as installers write it; the
        // order of writes does not set the order of the search.
        WriteValue(write.place, write.valueName, write.type, Resolved(write.data) + '\0');
    }

    // The expectation is resolved the same way, so "" stays "" and "{pf}" becomes the same folder
    // that was created.
    EXPECT_EQ(FindInstallDir("Corvane\\"), AnsiString(Resolved(c.expected).c_str()));
}

const char* const quotedInst = "\"{inst}uninst.exe\" /x";
const char* const quotedOther = "\"{other}uninst.exe\" /x";
const char* const quotedBare = "\"{bare}uninst.exe\" /x";
// The program lives in the Windows folder, which the rows show never counts, and the installation
// appears only inside an argument, so such an entry needs an InstallLocation.
const char* const sharedUninstaller = "{win}SharedUninst.exe -f\"{inst}uninst.dat\"";
// Names a Program Files folder only through a variable, which rows expect to be expanded only for
// REG_EXPAND_SZ values.
const char* const expandable = "\"%ProgramFiles%\\CorvaneLookupTest\\uninst.exe\" /x";

std::vector<LookupCase> LookupCases() {
    // Short aliases keep each row on a few lines.
    const Place own = Place::OwnView;
    const Place view64 = Place::View64;
    const Place user = Place::User;
    const char* const us = "UninstallString";
    const char* const il = "InstallLocation";
    std::vector<LookupCase> all = {
        {"OnlyInTheOwnView", {{own, us, REG_SZ, quotedInst}}, "{inst}"},
        {"OnlyInThe64BitView", {{view64, us, REG_SZ, quotedInst}}, "{inst}"},
        {"OnlyUnderTheCurrentUser", {{user, us, REG_SZ, quotedInst}}, "{inst}"},
        {"OwnViewNamesAFolderWithoutBinOrUdf64BitViewTheInstallation",
         {{own, us, REG_SZ, quotedBare}, {view64, us, REG_SZ, quotedInst}},
         "{inst}",
         NoProgramFiles,
         true},
        {"OwnViewNamesAFolderWithoutBinOrUdfCurrentUserTheInstallation",
         {{own, us, REG_SZ, quotedBare}, {user, us, REG_SZ, quotedInst}},
         "{inst}"},
        {"OwnViewBeforeTheCurrentUser",
         {{own, us, REG_SZ, quotedInst}, {user, us, REG_SZ, quotedOther}},
         "{inst}"},
        {"The64BitViewBeforeTheCurrentUser",
         {{view64, us, REG_SZ, quotedInst}, {user, us, REG_SZ, quotedOther}},
         "{inst}"},
        {"OwnViewBeforeThe64BitView",
         {{own, us, REG_SZ, quotedInst}, {view64, us, REG_SZ, quotedOther}},
         "{inst}",
         NoProgramFiles,
         true},
        {"SharedUninstallerWithInstallLocation",
         {{own, us, REG_SZ, sharedUninstaller}, {own, il, REG_SZ, "{inst}"}},
         "{inst}"},
        {"SharedUninstallerWithInstallLocationWithoutBackslash",
         {{own, us, REG_SZ, sharedUninstaller}, {own, il, REG_SZ, "{inst-}"}},
         "{inst}"},
        {"SharedUninstallerWithQuotedInstallLocation",
         {{own, us, REG_SZ, sharedUninstaller}, {own, il, REG_SZ, "\"{inst}\""}},
         "{inst}"},
        {"SharedUninstallerWithQuotedInstallLocationWithoutBackslash",
         {{view64, us, REG_SZ, sharedUninstaller}, {view64, il, REG_SZ, "\"{inst-}\""}},
         "{inst}"},
        {"SharedUninstallerWithInstallLocationUnderTheCurrentUser",
         {{user, us, REG_SZ, sharedUninstaller}, {user, il, REG_SZ, "{inst-}"}},
         "{inst}"},
        {"UninstallStringBeforeInstallLocation",
         {{own, us, REG_SZ, quotedInst}, {own, il, REG_SZ, "{other}"}},
         "{inst}"},
        {"SharedUninstallerWithoutInstallLocation", {{own, us, REG_SZ, sharedUninstaller}}, ""},
        {"RelativeInstallLocationIsIgnored",
         {{own, us, REG_SZ, sharedUninstaller}, {own, il, REG_SZ, "Corvane Install"}},
         ""},
        {"EmptyInstallLocationIsIgnored", {{own, us, REG_SZ, sharedUninstaller}, {own, il, REG_SZ, ""}}, ""},
        {"IgnoredInstallLocationThenTheCurrentUser",
         {{own, us, REG_SZ, quotedBare},
          {own, il, REG_SZ, "Corvane Install\\"},
          {user, us, REG_SZ, quotedInst}},
         "{inst}"},
        {"ExpandableUninstallStringInTheOwnView",
         {{own, us, REG_EXPAND_SZ, expandable}},
         "{pf}",
         OwnProgramFiles},
        {"ExpandableUninstallStringInThe64BitView",
         {{view64, us, REG_EXPAND_SZ, expandable}},
         "{pf64}",
         ProgramFiles64},
        {"ExpandableInstallLocation",
         {{own, us, REG_SZ, sharedUninstaller},
          {own, il, REG_EXPAND_SZ, "%ProgramFiles%\\CorvaneLookupTest"}},
         "{pf}",
         OwnProgramFiles},
        {"PlainStringWithAVariableIsNotExpanded", {{own, us, REG_SZ, expandable}}, "", OwnProgramFiles},
        {"ExpandableInTheOwnViewResolvesToThe32BitProgramFiles",
         {{own, us, REG_EXPAND_SZ, expandable}},
         "{pf}",
         OwnProgramFiles | ProgramFiles64,
         true},
        {"ExpandableInThe64BitViewResolvesToThe64BitProgramFiles",
         {{view64, us, REG_EXPAND_SZ, expandable}},
         "{pf64}",
         OwnProgramFiles | ProgramFiles64,
         true},
        // ExpandEnvironmentStrings takes and gives at most 32,766 characters: a longer value is no
        // candidate, and the search goes on with the next one.
        {"ExpandableValueOfTheLongestLength",
         {{own, us, REG_EXPAND_SZ, "\"{inst}uninst.exe\" /x {fill-1}"}},
         "{inst}"},
        {"ExpandableValueTooLongThenTheCurrentUser",
         {{own, us, REG_EXPAND_SZ, "\"{inst}uninst.exe\" /x {fill}"}, {user, us, REG_SZ, quotedOther}},
         "{other}"},
        {"ExpansionTooLongThenTheCurrentUser",
         {{own, us, REG_EXPAND_SZ, "\"{inst}uninst.exe\" /x %CorvaneLookupLong%%CorvaneLookupLong%"},
          {user, us, REG_SZ, quotedOther}},
         "{other}"},
        {"ExpandableInstallLocationTooLongThenTheCurrentUser",
         {{own, us, REG_SZ, sharedUninstaller},
          {own, il, REG_EXPAND_SZ, "{inst}{fill}"},
          {user, us, REG_SZ, quotedOther}},
         "{other}"},
        {"ExpandableInstallLocationTooLongInThe64BitViewBesideTheOwnViewsEntry",
         {{view64, il, REG_EXPAND_SZ, "{inst}{fill}"}, {own, us, REG_SZ, quotedInst}},
         "{inst}",
         NoProgramFiles,
         true},
        {"EntryNamingOnlyAFolderWithoutBinOrUdf",
         {{own, us, REG_SZ, quotedBare}, {own, il, REG_SZ, "{bare}"}},
         ""},
        {"NoEntryAnywhere", {}, ""},
    };
    // Returned by value for ValuesIn, which copies the rows when the suite is registered.
    return all;
}

// Rows are named by their name field, so each must be a unique valid test name.
INSTANTIATE_TEST_SUITE_P(Table, FindInstallDirTest, testing::ValuesIn(LookupCases()),
                         [](const testing::TestParamInfo<LookupCase>& param) { return param.param.name; });

// SetUp has deleted the entry everywhere, so the first lookup finds no key at all.
TEST_F(FindInstallDirTest, NoUsableEntryGivesEmptyText) {
    EXPECT_EQ(FindInstallDir("Corvane\\"), AnsiString("")) << "no key";

    // Four 0x01 bytes as REG_DWORD: the right value name with a type that is not a string.
    WriteEntry(REG_DWORD, std::string(4, '\1'));
    EXPECT_EQ(FindInstallDir("Corvane\\"), AnsiString("")) << "value of another type";

    // Reopens the own-view key that WriteEntry made and deletes only the value, leaving an empty
    // key.
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, uninstallKey, 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    const UniqueKey key(root);
    RegDeleteValueA(key.get(), "UninstallString");
    EXPECT_EQ(FindInstallDir("Corvane\\"), AnsiString("")) << "key without the value";
}

// One row for ProgramPathOf: the command line and the program path expected from it.
struct ProgramPathCase {
    const char* commandLine;
    const char* expected;
};

// Prints the escaped command line.
std::ostream& operator<<(std::ostream& out, const ProgramPathCase& c) {
    return out << Printable(c.commandLine);
}

class ProgramPathTest : public testing::TestWithParam<ProgramPathCase> {};

// Compares the program path read from the row's command line with the expected one.
TEST_P(ProgramPathTest, ReadsTheProgramAsWindowsReadsACommandLine) {
    EXPECT_EQ(ProgramPathOf(GetParam().commandLine), AnsiString(GetParam().expected));
}

// An unquoted program ends after ".exe" followed by a space, tab or quote, but ".exec" does not
// end it. ".bat" is no end marker, so the whole "C:\\a\\remove.bat /x" comes back, and an empty
// quoted program gives "".
INSTANTIATE_TEST_SUITE_P(Table, ProgramPathTest,
                         testing::Values(ProgramPathCase{"\"C:\\A B\\u.exe\" /x", "C:\\A B\\u.exe"},
                                         ProgramPathCase{"\"C:\\A B\\u.exe", "C:\\A B\\u.exe"},
                                         ProgramPathCase{"\"\" C:\\u.exe", ""},
                                         ProgramPathCase{"C:\\Program Files\\C\\unins000.exe /SILENT",
                                                         "C:\\Program Files\\C\\unins000.exe"},
                                         ProgramPathCase{"C:\\Exe\\U.EXE\"x\"", "C:\\Exe\\U.EXE"},
                                         ProgramPathCase{"C:\\a.exec\\b.exe\tx", "C:\\a.exec\\b.exe"},
                                         ProgramPathCase{"C:\\a\\remove.bat /x", "C:\\a\\remove.bat /x"},
                                         ProgramPathCase{"", ""}));

// Whether dir is a fully qualified directory, written out plainly for the property test below.
bool LooksFullyQualified(const std::string& dir) {
    // Both forms must end in a backslash.
    if (dir.empty() || dir.back() != '\\') {
        return false;
    }
    // A drive letter, colon and backslash, with no other colon after the drive; find(':', 2) looks
    // past the drive's own colon.
    const bool drive = dir.size() >= 3 && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':' &&
                       dir[2] == '\\' && dir.find(':', 2) == std::string::npos;
    // For "\\\\srv\\apps\\", serverEnd is 5; the next backslash is at 10, beyond 6, so server and
    // share are both non-empty. "\\\\srv\\" has no second backslash and fails.
    const size_t serverEnd = dir.find('\\', 2);
    const bool unc = dir.rfind("\\\\", 0) == 0 && dir.find(':') == std::string::npos &&
                     serverEnd != std::string::npos && serverEnd > 2 &&
                     dir.find('\\', serverEnd + 1) != std::string::npos &&
                     dir.find('\\', serverEnd + 1) > serverEnd + 1;
    return drive || unc;
}

// Whatever the command line, the folder must be empty, or fully qualified, written with
// backslashes only, and a prefix of the value.
TEST(InstallDirPropertyTest, RandomCommandLinesGiveEmptyTextOrAFullyQualifiedPrefix) {
    // Pieces chosen to mix quotes, spaces, extensions in both cases, drives, UNC starts, colons
    // and switch slashes.
    const char* const pieces[] = {"\"",   " ", "exe", ".exe", ".EXE", "\\", ":",  "C:\\",
                                  "\\\\", "a", "Z",   "x y",  ".",    "/",  " /", "C:/"};
    // A fixed seed makes every run draw the same 5,000 values, so a failure can be reproduced.
    std::mt19937 random(20261211);
    for (int i = 0; i < 5000; ++i) {
        std::string value;
        // From 0 to 11 pieces, so the empty value is drawn too.
        const int count = static_cast<int>(random() % 12);
        for (int p = 0; p < count; ++p) {
            if (random() % 4 == 0) {
                // A random byte from 1 to 255, never 0, which would cut the value short through
                // c_str.
                value += static_cast<char>(1 + random() % 255);
            } else {
                value += pieces[random() % (sizeof pieces / sizeof pieces[0])];
            }
        }
        const std::string dir = InstallDirFromUninstallString(AnsiString(value.c_str())).str();
        if (dir.empty()) {
            continue;
        }
        // Windows reads "/" as "\" in a path: the folder is written with backslashes only.
        std::string unquoted = value.rfind('"', 0) == 0 ? value.substr(1) : value;
        // The leading quote is dropped and slashes become backslashes, so the folder can be
        // compared with the start of the text.
        std::replace(unquoted.begin(), unquoted.end(), '/', '\\');
        EXPECT_TRUE(LooksFullyQualified(dir)) << Printable(value) << " gave " << Printable(dir);
        EXPECT_EQ(dir.find('/'), std::string::npos) << Printable(value) << " gave " << Printable(dir);
        // The folder must be taken from the start of the value and never built from text elsewhere
        // in it.
        EXPECT_EQ(unquoted.rfind(dir, 0), 0u) << Printable(value) << " gave " << Printable(dir);
    }
}

TEST(InstallDirPropertyTest, AnyCandidatesAndFoldersGiveEmptyTextOrAFolderHoldingBinOrUdf) {
    const char* const pieces[] = {"\"", " ", "\\", ":", "C:\\", "\\\\", "a", "x y", ".", "BIN\\", "UDF\\"};
    const char* const subfolders[] = {"BIN\\", "UDF\\", "DOCS\\", "bin\\", ""};
    // A separate fixed seed makes this test repeatable too.
    std::mt19937 random(20261212);
    for (int i = 0; i < 5000; ++i) {
        std::vector<AnsiString> candidates;
        std::set<std::string> folders;
        const int count = static_cast<int>(random() % 6);
        for (int c = 0; c < count; ++c) {
            std::string candidate;
            const int length = static_cast<int>(random() % 6);
            for (int p = 0; p < length; ++p) {
                candidate += pieces[random() % (sizeof pieces / sizeof pieces[0])];
            }
            // Half the candidates get one subfolder recorded as existing.
            if (random() % 2 == 0) {
                folders.insert(candidate + subfolders[random() % (sizeof subfolders / sizeof subfolders[0])]);
            }
            candidates.emplace_back(candidate);
        }
        const std::string dir = FirstInstallation(candidates, FolderTestOf(folders)).str();
        // All candidates, escaped, so a failure shows the whole input.
        std::string described;
        for (const AnsiString& candidate : candidates) {
            described += "[" + Printable(candidate.str()) + "]";
        }
        if (dir.empty()) {
            for (const AnsiString& candidate : candidates) {
                const bool holds =
                    folders.count(candidate.str() + "BIN\\") || folders.count(candidate.str() + "UDF\\");
                EXPECT_FALSE(LooksFullyQualified(candidate.str()) && holds)
                    << described << " missed " << Printable(candidate.str());
            }
            continue;
        }
        EXPECT_TRUE(LooksFullyQualified(dir)) << described << " gave " << Printable(dir);
        EXPECT_TRUE(folders.count(dir + "BIN\\") || folders.count(dir + "UDF\\"))
            << described << " gave " << Printable(dir);
        // The first candidate that counts, and none before it.
        bool seen = false;
        // Every candidate before the first one equal to the result must fail the test; with
        // duplicates the first copy ends the walk.
        for (const AnsiString& candidate : candidates) {
            if (candidate.str() == dir) {
                seen = true;
                break;
            }
            const bool holds =
                folders.count(candidate.str() + "BIN\\") || folders.count(candidate.str() + "UDF\\");
            EXPECT_FALSE(LooksFullyQualified(candidate.str()) && holds)
                << described << " passed over " << Printable(candidate.str());
        }
        // The result must be one of the candidates, not a folder built from them.
        EXPECT_TRUE(seen) << described << " gave " << Printable(dir) << ", which is none of them";
    }
}

} // namespace
