// Files of a distribution checked against their manifest entries and held from the check to
// their use.
#include "CheckedFile.h"
#include "FileCopy.h"
#include "PatchCheck.h"
#include "SearchRec.h"
#include "TestFiles.h"
#include "VerifiedCopy.h"

#include <gtest/gtest.h>

namespace {

// The bytes each manifest entry here is built from; any file that must check as Intact holds
// exactly these.
const std::string vouched = "Forms 2.0.1 (corrected)";

// The entry records size and SHA-256, so a file of the same size with other bytes still fails the
// check.
ManifestEntry EntryFor(const std::wstring& name, const std::string& bytes) {
    return ManifestEntry{name, bytes.size(), Sha256Of(bytes)};
}

class CheckedFileTest : public testing::Test {
  protected:
    // The distribution root as CheckedFile and CheckPatch take it; entry names are relative to it.
    AnsiString Dir() const { return AnsiString(dist.Path().c_str()); }
    std::string PathOf(const std::string& relative) const { return dist.Path() + relative; }
    // Creates the folders up to the last backslash before writing, so nested relative paths work.
    void Write(const std::string& relative, const std::string& bytes) const {
        const size_t folderEnd = relative.find_last_of('\\');
        if (folderEnd != std::string::npos) {
            MakeDirs(PathOf(relative.substr(0, folderEnd)));
        }
        ASSERT_TRUE(WriteBytes(PathOf(relative), bytes));
    }

    const TempDir dist{"dist"};
    // Every CheckedFileTest builds this entry from vouched, under Patch\UDF.
    const ManifestEntry forms = EntryFor(L"Patch\\UDF\\Forms.udf", vouched);
};

struct FileState {
    const char* name;
    std::optional<std::string> bytes; // none: no file
    bool heldForWriting;
    FileVerdict verdict;
};

std::ostream& operator<<(std::ostream& out, const FileState& s) {
    return out << s.name;
}

class CheckedFileStates : public CheckedFileTest, public testing::WithParamInterface<FileState> {};

TEST_P(CheckedFileStates, GiveTheirVerdict) {
    const FileState& s = GetParam();
    // An empty bytes optional leaves no file at all, which gives the Missing verdict.
    if (s.bytes) {
        Write("Patch\\UDF\\Forms.udf", *s.bytes);
    }
    UniqueHandle writer;
    if (s.heldForWriting) {
        // A writer handle that shares read and write, kept open through the check, stands for
        // another process editing the file.
        writer.reset(CreateFileA(PathOf("Patch\\UDF\\Forms.udf").c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(writer.valid());
    }
    // The check happens when the CheckedFile is built; Verdict and Error only read its result.
    const CheckedFile checked(Dir(), forms);
    EXPECT_EQ(checked.Verdict(), s.verdict) << "error " << checked.Error();
    // The expected path is the dist folder widened one char at a time, followed by the entry's
    // name.
    EXPECT_EQ(checked.ShownPath(), std::wstring(dist.Path().begin(), dist.Path().end()) + forms.name);
}

std::string OneByteChanged() {
    std::string bytes = vouched;
    // Flips the low bit of the sixth byte: the size stays the same, so only the digest can tell
    // the file has changed.
    bytes[5] ^= 0x01;
    return bytes;
}

// PrintToStringParamName names each case through operator<<, which gives names such as
// States/CheckedFileStates.GiveTheirVerdict/AsBuilt.
INSTANTIATE_TEST_SUITE_P(
    States, CheckedFileStates,
    testing::Values(FileState{"AsBuilt", vouched, false, FileVerdict::Intact},
                    FileState{"OneByteChanged", OneByteChanged(), false, FileVerdict::Changed},
                    FileState{"OneByteMore", vouched + "\n", false, FileVerdict::Changed},
                    FileState{"Empty", std::string(), false, FileVerdict::Changed},
                    FileState{"Absent", std::nullopt, false, FileVerdict::Missing},
                    FileState{"HeldOpenForWriting", vouched, true, FileVerdict::Changed}),
    testing::PrintToStringParamName());

// Windows file names ignore case, so an upper-case copy of the path still finds and checks the
// file.
TEST_F(CheckedFileTest, NamesDifferingInCaseOnlyAreTheSameFile) {
    Write("PATCH\\udf\\FORMS.UDF", vouched);
    EXPECT_EQ(CheckedFile(Dir(), forms).Verdict(), FileVerdict::Intact);
}

// Sharing modes belong to each open of a file, whichever process makes it: these opens from the
// test's own process meet the hold exactly as another process's would.
TEST_F(CheckedFileTest, HeldFileCannotBeWrittenRenamedOrDeleted) {
    Write("Patch\\UDF\\Forms.udf", vouched);
    Write("other.udf", "other");
    const std::string path = PathOf("Patch\\UDF\\Forms.udf");
    {
        // The hold lasts as long as checked, which is why this block is scoped.
        const CheckedFile checked(Dir(), forms);
        ASSERT_EQ(checked.Verdict(), FileVerdict::Intact);

        const UniqueHandle writer(CreateFileA(path.c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
        // Opening for writing fails even when every sharing mode is offered, because the check's
        // handle does not share write.
        EXPECT_FALSE(writer.valid());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(MoveFileExA(path.c_str(), PathOf("renamed.udf").c_str(), 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(DeleteFileA(path.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(MoveFileExA(PathOf("other.udf").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        // Moving another file over the held one fails with access denied rather than a sharing
        // violation.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(CopyFileA(PathOf("other.udf").c_str(), path.c_str(), FALSE));
        // Reading it stays possible: the installer reads its own files, Windows starts a program.
        EXPECT_EQ(ReadBytes(path).value_or(""), vouched);
    }
    // Outside the block, checked is destroyed and deleting succeeds, showing that the hold ended
    // with it.
    EXPECT_TRUE(DeleteFileA(path.c_str()))
        << "the hold ends with the check's object: error " << GetLastError();
}

TEST_F(CheckedFileTest, PatchCheckHoldsEveryListedFileAndNamesTheUnlistedOnes) {
    Write("Patch\\UDF\\Forms.udf", vouched);
    Write("Patch\\UDF\\Extra.udf", "not shipped by the vendor");
    MakeDirs(PathOf("Patch\\UDF\\Sub"));
    const Manifest manifest({EntryFor(L"SETUP.EXE", "setup"), forms});
    const PatchCheck check = CheckPatch(manifest, Dir());
    // SETUP.EXE is listed but never written, yet it adds no file and no failure, while Forms.udf
    // is held.
    ASSERT_EQ(check.files.size(), 1u);
    EXPECT_EQ(check.FirstFailure(), nullptr);
    // Find matches names regardless of case, and an entry that is not listed gives nullptr.
    ASSERT_NE(check.Find(L"patch\\udf\\forms.UDF"), nullptr);
    EXPECT_EQ(check.Find(L"Patch\\bin\\Corvadmin.exe"), nullptr);
    // Extra.udf is named by its bare file name; the Sub folder is not counted as an unlisted file.
    ASSERT_EQ(check.unlistedUdfFiles.size(), 1u);
    EXPECT_EQ(check.unlistedUdfFiles[0], AnsiString("Extra.udf"));
}

TEST_F(CheckedFileTest, PatchCheckNamesTheFirstFileThatFails) {
    Write("Patch\\UDF\\Forms.udf", vouched);
    // The entries are checked in manifest order; the missing Corvadmin.exe comes before Forms.udf,
    // so it is the first failure.
    const Manifest manifest(
        {EntryFor(L"SETUP.EXE", "setup"), EntryFor(L"Patch\\bin\\Corvadmin.exe", "program"), forms});
    const PatchCheck check = CheckPatch(manifest, Dir());
    ASSERT_NE(check.FirstFailure(), nullptr);
    EXPECT_EQ(check.FirstFailure()->Entry().name, L"Patch\\bin\\Corvadmin.exe");
    EXPECT_EQ(check.FirstFailure()->Verdict(), FileVerdict::Missing);
}

class VerifiedCopyTest : public CheckedFileTest {
  protected:
    void SetUp() override {
        Write("Patch\\UDF\\Forms.udf", vouched);
        // The installed UDF folder gets a different, faulty Forms.udf, so a successful copy is
        // visible in its bytes.
        ASSERT_TRUE(MakeDirs(installed.Path() + "UDF"));
        ASSERT_TRUE(WriteBytes(Target(), "Forms 2.0 (faulty)"));
    }
    std::string Target() const { return installed.Path() + "UDF\\Forms.udf"; }
    // Counting names in the target folder catches a temporary copy left behind.
    size_t FilesInTargetFolder() const { return FileNamesIn(installed.Path() + "UDF\\").size(); }

    const TempDir installed{"installed"};
};

TEST_F(VerifiedCopyTest, InstallsTheCheckedBytes) {
    CheckedFile checked(Dir(), forms);
    ASSERT_EQ(checked.Verdict(), FileVerdict::Intact);
    // CopyingCheckedFile copies the bytes through the check's hold, so what is installed is what
    // was checked.
    EXPECT_EQ(ReplaceFileSafely(checked.Path(), AnsiString(Target().c_str()), CopyingCheckedFile(checked)),
              CopyOutcome::Copied);
    EXPECT_EQ(ReadBytes(Target()).value_or(""), vouched);
    EXPECT_FALSE(checked.CopyFoundChange());
    EXPECT_EQ(FilesInTargetFolder(), 1u) << "no temporary file stays";
}

// Only a writer on a file server could change a held file; the test gets the same effect by
// changing what the entry vouches for after the check.
TEST_F(VerifiedCopyTest, BytesThatDifferFromTheCheckNeverReachTheTarget) {
    ManifestEntry entry = forms;
    CheckedFile checked(Dir(), entry);
    ASSERT_EQ(checked.Verdict(), FileVerdict::Intact);
    // Changing the digest after the check makes the copy's own comparison fail, which
    // CopyFoundChange reports.
    entry.digest[0] ^= 0x01;
    EXPECT_EQ(ReplaceFileSafely(checked.Path(), AnsiString(Target().c_str()), CopyingCheckedFile(checked)),
              CopyOutcome::Failed);
    EXPECT_TRUE(checked.CopyFoundChange());
    EXPECT_EQ(ReadBytes(Target()).value_or(""), "Forms 2.0 (faulty)");
    EXPECT_EQ(FilesInTargetFolder(), 1u) << "the temporary copy is deleted";
}

TEST_F(VerifiedCopyTest, FilesIntoFolderEachComeFromTheirOwnCalls) {
    CheckedFile checked(Dir(), forms);
    ASSERT_EQ(checked.Verdict(), FileVerdict::Intact);
    const AnsiString udf((installed.Path() + "UDF\\").c_str());
    // A PatchList gives its folders first, then its files; each PatchFile carries its own copy
    // calls, the absent file the default ReplaceCalls.
    const PatchList patch{
        {udf},
        {PatchFile{checked.Path(), udf, "Forms.udf", CopyingCheckedFile(checked)},
         PatchFile{AnsiString((dist.Path() + "absent.udf").c_str()), udf, "Absent.udf", ReplaceCalls()}}};
    // The missing source fails on its own and does not keep the checked file from being copied.
    const CopyTally tally = PlacePatch(patch);
    EXPECT_EQ(tally.copied, 1);
    EXPECT_EQ(tally.failed, 1);
    EXPECT_EQ(ReadBytes(Target()).value_or(""), vouched);
}

} // namespace
