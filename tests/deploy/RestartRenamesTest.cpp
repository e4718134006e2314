// The renames scheduled for the restart, as they bear on the launcher's temporary files: which
// spellings name the same file, which scheduled copies wait to replace a file, and their removal
// when the file has been replaced at once.
#include "RestartRenames.h"
#include "FileCopy.h"
#include "Handles.h"
#include "TestFiles.h"
#include "WideText.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(SamePathTest, SpellingsOfOneFileAreOneFile) {
    struct Case {
        const wchar_t* left;
        const wchar_t* right;
        bool same;
    };
    // The reference spelling most cases are compared against.
    const wchar_t* const forms = L"C:\\Corvane\\UDF\\Forms.udf";
    for (const Case& c : {
             Case{forms, forms, true},
             Case{L"C:\\Corvane\\\\UDF\\Forms.udf", L"\\??\\C:\\Corvane\\UDF\\Forms.udf", true}, // doubled
             Case{L"C:\\Corvane\\\\\\UDF\\\\Forms.udf", forms, true},
             Case{L"C:/Corvane/UDF/Forms.udf", forms, true},
             Case{L"C:\\Corvane\\.\\UDF\\Forms.udf", forms, true},
             Case{L"C:\\Corvane\\bin\\..\\UDF\\Forms.udf", forms, true},
             Case{L"C:\\..\\Corvane\\UDF\\Forms.udf", forms, true}, // ".." stops at the drive
             Case{L"c:\\corvane\\udf\\FORMS.UDF", forms, true},
             Case{L"!\\??\\C:\\Corvane\\UDF\\Forms.udf", forms, true}, // a destination to replace
             Case{L"C:\\Corvane\\UDF\\", L"C:\\Corvane\\UDF", true},
             Case{L"\\??\\UNC\\server\\share\\UDF\\Forms.udf", L"\\\\server\\share\\UDF\\Forms.udf", true},
             Case{L"C:\\\u041a\u043e\u0440\u0432\u0430\u043d\u0435\\\u0444\u043e\u0440\u043c\u0438.udf",
                  L"c:\\\u041a\u041e\u0420\u0412\u0410\u041d\u0415\\\u0424\u041e\u0420\u041c\u0418.UDF",
                  true},
             Case{L"C:\\Corvane\\UDF\\Reports.udf", forms, false}, // another file
             Case{L"C:\\Corvane\\bin\\Forms.udf", forms, false},
             Case{L"C:\\Corvane\\UDF\\Forms.udf.bak", forms, false},
             Case{L"C:\\Corvane\\UDFForms.udf", forms, false},
             Case{L"D:\\Corvane\\UDF\\Forms.udf", forms, false},
             Case{L"", forms, false}, // an empty entry: a deletion's destination
             Case{L"!", forms, false},
             Case{L"", L"", false},
         }) {
        EXPECT_EQ(IsSamePath(c.left, c.right), c.same)
            << Utf8FromWide(c.left) << " | " << Utf8FromWide(c.right);
        // The same case swapped: a one-sided result fails here even when the line above passes.
        EXPECT_EQ(IsSamePath(c.right, c.left), c.same)
            << Utf8FromWide(c.right) << " | " << Utf8FromWide(c.left);
    }
}

TEST(SamePathTest, NormalFormIsThePathWindowsOpens) {
    struct Case {
        const wchar_t* path;
        const wchar_t* normal;
    };
    for (const Case& c : {
             Case{L"\\??\\C:\\Corvane\\UDF\\cvl-0000000A.tmp", L"C:\\Corvane\\UDF\\cvl-0000000A.tmp"},
             Case{L"!\\??\\C:\\Corvane\\\\UDF\\Forms.udf", L"C:\\Corvane\\UDF\\Forms.udf"},
             Case{L"C:/Corvane/./UDF/../bin/", L"C:\\Corvane\\bin"},
             Case{L"C:", L"C:\\"},
             Case{L"C:\\\\", L"C:\\"},
             Case{L"\\??\\UNC\\server\\share\\a", L"\\\\server\\share\\a"},
             Case{L"\\Corvane\\\\UDF", L"\\Corvane\\UDF"},
             Case{L"Corvane\\UDF\\", L"Corvane\\UDF"},
             Case{L"", L""},
         }) {
        EXPECT_EQ(NormalPath(c.path), c.normal) << Utf8FromWide(c.path);
    }
}

// The registry's list: a source, then its destination (empty for a deletion); the list ends with an
// empty entry of its own.
TEST(ScheduledRenamesTest, EntriesGoInPairs) {
    // Five entries give two pairs. The last L"" is the list's own end and makes no pair, while the
    // L"" before it is kept as the second pair's destination (a deletion). An empty list gives no
    // renames.
    const std::vector<ScheduledRename> renames =
        ScheduledRenames({L"\\??\\C:\\a\\cvl-00000001.tmp", L"!\\??\\C:\\a\\Forms.udf",
                          L"\\??\\C:\\a\\cvl-00000002.tmp", L"", L""});
    ASSERT_EQ(renames.size(), 2u);
    EXPECT_EQ(renames[0].from, L"\\??\\C:\\a\\cvl-00000001.tmp");
    EXPECT_EQ(renames[0].to, L"!\\??\\C:\\a\\Forms.udf");
    EXPECT_EQ(renames[1].from, L"\\??\\C:\\a\\cvl-00000002.tmp");
    EXPECT_EQ(renames[1].to, L"");
    EXPECT_TRUE(ScheduledRenames({}).empty());
}

TEST(CopiesWaitingForTest, OnlyTheLaunchersCopiesBesideTheTarget) {
    const std::vector<ScheduledRename> renames = {
        {L"\\??\\C:\\Corvane\\UDF\\cvl-0000000A.tmp", L"!\\??\\C:\\Corvane\\UDF\\Forms.udf"},
        {L"\\??\\C:\\Corvane\\bin\\cvl-0000000B.tmp", L""}, // a file renamed aside, deleted at the restart
        {L"\\??\\C:\\Corvane\\UDF\\cvl-0000000C.tmp", L"!\\??\\C:\\Corvane\\UDF\\Reports.udf"},
        {L"\\??\\C:\\Other\\cvl-0000000D.tmp", L"!\\??\\C:\\Corvane\\UDF\\Forms.udf"},   // another folder
        {L"\\??\\C:\\Corvane\\UDF\\Forms.new", L"!\\??\\C:\\Corvane\\UDF\\Forms.udf"},   // another program's
        {L"\\??\\C:\\Corvane\\UDF\\cvl0042.tmp", L"!\\??\\C:\\Corvane\\UDF\\Forms.udf"}, // not the shape
        {L"\\??\\C:\\Corvane\\UDF\\CVL-0000000E.TMP", L"!\\??\\C:\\Corvane\\UDF\\Forms.udf"}, // a later run's
        {L"\\??\\C:\\Corvane\\UDF\\Forms.udf", L"!\\??\\C:\\Corvane\\UDF\\cvl-0000000F.tmp"},
    };
    struct Case {
        const wchar_t* target;
        std::vector<std::wstring> copies;
    };
    for (const Case& c : {
             Case{L"C:\\Corvane\\UDF\\Forms.udf",
                  {L"C:\\Corvane\\UDF\\cvl-0000000A.tmp", L"C:\\Corvane\\UDF\\CVL-0000000E.TMP"}},
             Case{L"C:\\Corvane\\\\UDF\\Forms.udf",
                  {L"C:\\Corvane\\UDF\\cvl-0000000A.tmp", L"C:\\Corvane\\UDF\\CVL-0000000E.TMP"}},
             Case{L"c:\\corvane\\udf\\reports.UDF", {L"C:\\Corvane\\UDF\\cvl-0000000C.tmp"}},
             Case{L"C:\\Corvane\\UDF\\Custom.udf", {}},
             Case{L"C:\\Corvane\\bin\\Corvadmin.exe", {}},
             Case{L"C:\\Corvane\\UDF\\cvl-0000000F.tmp", {}},
             Case{L"", {}},
         }) {
        // A target spelled with a doubled backslash or in another case still finds its copies. A
        // temporary name given as the target, or an empty target, finds none.
        EXPECT_EQ(CopiesWaitingFor(c.target, renames), c.copies) << Utf8FromWide(c.target);
    }
}

// A file replaced at once: what its copies waiting for the restart make of its count.
TEST(CountedOutcomeTest, AnOlderCopyStillWaitingFailsTheFile) {
    // copyErrors holds one error for each older copy found waiting. Any error other than
    // ERROR_SUCCESS turns an immediate Copied into Failed, e.g. {ERROR_SUCCESS,
    // ERROR_ACCESS_DENIED}. Pending and Failed pass through unchanged.
    struct Case {
        CopyOutcome outcome;
        std::vector<DWORD> copyErrors;
        CopyOutcome counted;
    };
    using O = CopyOutcome;
    for (const Case& c : {
             Case{O::Copied, {}, O::Copied},
             Case{O::Copied, {ERROR_SUCCESS}, O::Copied},
             Case{O::Copied, {ERROR_SUCCESS, ERROR_SUCCESS}, O::Copied},
             Case{O::Copied, {ERROR_SHARING_VIOLATION}, O::Failed},
             Case{O::Copied, {ERROR_SUCCESS, ERROR_ACCESS_DENIED}, O::Failed},
             Case{O::Pending, {}, O::Pending},
             Case{O::Failed, {}, O::Failed},
         }) {
        FileReport file;
        file.replace.outcome = c.outcome;
        for (const DWORD error : c.copyErrors) {
            // Every copy shares one path; only its error differs between cases.
            file.waitingCopies.push_back(WaitingCopy{L"C:\\a\\cvl-00000001.tmp", error});
        }
        EXPECT_EQ(CountedOutcome(file), c.counted) << c.copyErrors.size() << " copies";
        CopyTally tally;
        // The tally counts by CountedOutcome, not by the raw outcome, so a Copied file with a
        // sharing-violation copy adds one to failed.
        tally.Add(file);
        EXPECT_EQ(tally.failed, c.counted == O::Failed ? 1 : 0);
    }
}

std::wstring Wide(const std::string& path) {
    // Goes through AnsiString, so the expected paths take the same wide form as the converted
    // target.
    return WideFromAnsi(AnsiString(path.c_str()));
}

ScheduledRename Replacing(const std::string& copy, const std::string& target) {
    return ScheduledRename{L"\\??\\" + Wide(copy), L"!\\??\\" + Wide(target)};
}

// Removed even when read-only (a copy of a read-only patch file is); one held open by another
// program stays, and says why.
TEST(RemoveCopiesWaitingForTest, RemovesEachCopyOrSaysWhyNot) {
    const TempDir dir("waiting copies");
    const std::string target = dir.Path() + "Forms.udf";
    const std::string plain = dir.Path() + "cvl-00000001.tmp";
    const std::string readOnly = dir.Path() + "cvl-00000002.tmp";
    const std::string held = dir.Path() + "cvl-00000003.tmp";
    const std::string other = dir.Path() + "cvl-00000004.tmp";
    // Only cvl-00000005.tmp is never written, so its rename names a copy that is already gone.
    for (const std::string& path : {target, plain, readOnly, held, other}) {
        ASSERT_TRUE(WriteBytes(path, "x"));
    }
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    // Opened with no sharing, so removing cvl-00000003.tmp fails with ERROR_SHARING_VIOLATION. The
    // handle must stay open until after the call below.
    const UniqueHandle holding(
        CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holding.valid());
    const std::vector<ScheduledRename> renames = {
        Replacing(plain, target),
        Replacing(readOnly, target),
        Replacing(held, target),
        Replacing(other, dir.Path() + "Reports.udf"),
        Replacing(dir.Path() + "cvl-00000005.tmp", target), // gone already
    };

    // Only renames onto Forms.udf count. cvl-00000004.tmp waits for Reports.udf, so it is neither
    // removed nor reported.
    const std::vector<WaitingCopy> copies = RemoveCopiesWaitingFor(AnsiString(target.c_str()), renames);

    // Three reports, in list order, for plain, read-only and held. The missing fifth copy adds
    // none.
    ASSERT_EQ(copies.size(), 3u) << "a copy gone already is none to tell of";
    EXPECT_EQ(copies[0].path, Wide(plain));
    EXPECT_EQ(copies[0].error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(copies[1].path, Wide(readOnly));
    EXPECT_EQ(copies[1].error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(copies[2].path, Wide(held));
    EXPECT_EQ(copies[2].error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Plain and read-only copies are gone; held and the other file's copy remain.
    EXPECT_EQ(FileNamesIn(dir.Path()),
              (std::set<std::string>{"Forms.udf", "cvl-00000003.tmp", "cvl-00000004.tmp"}));
    // The target itself is never touched.
    EXPECT_EQ(ReadBytes(target).value_or(""), "x");
}

// A folder of the temporary shape is never the launcher's copy: it is not opened, let alone removed.
TEST(RemoveCopiesWaitingForTest, FolderInTheCopysPlaceIsLeftAlone) {
    const TempDir dir("waiting folder");
    const std::string target = dir.Path() + "Forms.udf";
    const std::string folder = dir.Path() + "cvl-00000001.tmp";
    ASSERT_TRUE(WriteBytes(target, "x"));
    // A folder given the temporary shape of name, standing where a waiting copy would be.
    ASSERT_TRUE(MakeDirs(folder));

    const std::vector<WaitingCopy> copies =
        RemoveCopiesWaitingFor(AnsiString(target.c_str()), {Replacing(folder, target)});

    ASSERT_EQ(copies.size(), 1u);
    // The report carries a nonzero error, so the folder counts as a copy still waiting.
    EXPECT_NE(copies[0].error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(Exists(folder));
}

} // namespace
