// The manifest's text as the build writes it, and every way a text can fail to be one.
#include "Manifest.h"
#include "FileVerdict.h"

#include <gtest/gtest.h>

namespace {

// The digest of "abc" (the Sha256 test's known answer), so size 3 agrees with it; the parser
// itself checks only the digest's form.
const std::string digestA = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// The digest of the empty input, paired with size 0 in programLine.
const std::string digestE = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Builds one line in the form the parser reads, e.g. Line("3", digestA, "SETUP.EXE") gives "3 " +
// digestA + " SETUP.EXE\n".
std::string Line(const std::string& size, const std::string& digest, const std::string& name) {
    return size + " " + digest + " " + name + "\n";
}

const std::string header = "corvane-distribution 1\n";
const std::string setupLine = Line("3", digestA, "SETUP.EXE");
// The escaped backslashes stand for single ones, so the name matches programPatchName exactly.
const std::string programLine = Line("0", digestE, "Patch\\bin\\Corvadmin.exe");
const std::string udfLine = Line("3", digestA, "Patch\\UDF\\a.udf");

// A count of 0 can mark refusal because an accepted manifest always holds at least the installer
// entry.
struct ManifestText {
    const char* name;
    std::string text;
    size_t entries; // 0: refused
};

// PrintToStringParamName names each instance through this, so the names must be unique
// identifiers.
std::ostream& operator<<(std::ostream& out, const ManifestText& m) {
    return out << m.name;
}

class ManifestTexts : public testing::TestWithParam<ManifestText> {};

TEST_P(ManifestTexts, AreReadOrRefusedWhole) {
    const std::optional<Manifest> manifest = ParseManifest(GetParam().text);
    if (GetParam().entries == 0) {
        EXPECT_FALSE(manifest);
        return;
    }
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->Entries().size(), GetParam().entries);
}

// Among the refusals: CarriageReturns leaves a CR on the header line, CutBeforeTheEnd leaves a
// last line without LF, and TwoBlanks leaves an empty digest field. SizeBeyond64Bits has 20 digits
// but overflows in NumberOf. UpperCaseDigest fails the lower-case round-trip. InstallerInOtherCase
// is refused because only the exact installer spelling is vouchable. NameTwiceInOtherCase has two
// names that fold to one key.
INSTANTIATE_TEST_SUITE_P(
    Texts, ManifestTexts,
    testing::Values(
        ManifestText{"InstallerAlone", header + setupLine + "end 1\n", 1},
        ManifestText{"WholeDistribution", header + setupLine + programLine + udfLine + "end 3\n", 3},
        ManifestText{"UnicodeUdfName",
                     header + setupLine + Line("1", digestA, "Patch\\UDF\\\xD0\xBC.udf") + "end 2\n", 2},
        ManifestText{"Empty", "", 0},
        ManifestText{"OtherHeader", "corvane-distribution 2\n" + setupLine + "end 1\n", 0},
        ManifestText{"NoTrailer", header + setupLine, 0},
        ManifestText{"WrongCount", header + setupLine + udfLine + "end 1\n", 0},
        ManifestText{"CutInTheLastLine", header + setupLine + "end 1", 0},
        ManifestText{"CutBeforeTheEnd", header + setupLine + udfLine.substr(0, 20), 0},
        ManifestText{"CarriageReturns", "corvane-distribution 1\r\n" + setupLine + "end 1\n", 0},
        ManifestText{"NoInstaller", header + udfLine + "end 1\n", 0},
        ManifestText{"InstallerInOtherCase", header + Line("3", digestA, "setup.exe") + "end 1\n", 0},
        ManifestText{"NameTwiceInOtherCase",
                     header + setupLine + udfLine + Line("3", digestA, "Patch\\UDF\\A.UDF") + "end 3\n", 0},
        ManifestText{"NameOutsideThePatch",
                     header + setupLine + Line("3", digestA, "Patch\\x.dll") + "end 2\n", 0},
        ManifestText{"UdfSubfolder",
                     header + setupLine + Line("3", digestA, "Patch\\UDF\\sub\\a.udf") + "end 2\n", 0},
        ManifestText{"UdfParent", header + setupLine + Line("3", digestA, "Patch\\UDF\\..") + "end 2\n", 0},
        ManifestText{"UdfTrailingDot",
                     header + setupLine + Line("3", digestA, "Patch\\UDF\\a.udf.") + "end 2\n", 0},
        ManifestText{"UdfNoName", header + setupLine + Line("3", digestA, "Patch\\UDF\\") + "end 2\n", 0},
        ManifestText{
            "UpperCaseDigest",
            header +
                Line("3", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", "SETUP.EXE") +
                "end 1\n",
            0},
        ManifestText{"ShortDigest", header + Line("3", digestA.substr(2), "SETUP.EXE") + "end 1\n", 0},
        ManifestText{"NegativeSize", header + Line("-3", digestA, "SETUP.EXE") + "end 1\n", 0},
        ManifestText{"LeadingZeroSize", header + Line("03", digestA, "SETUP.EXE") + "end 1\n", 0},
        ManifestText{"SizeBeyond64Bits",
                     header + Line("18446744073709551616", digestA, "SETUP.EXE") + "end 1\n", 0},
        ManifestText{"TwoBlanks", header + "3  " + digestA + " SETUP.EXE\nend 1\n", 0},
        ManifestText{"InvalidUtf8",
                     header + setupLine + Line("1", digestA, "Patch\\UDF\\\xC0.udf") + "end 2\n", 0}),
    testing::PrintToStringParamName());

TEST(Manifest, FindsNamesWithoutRegardToCase) {
    const std::optional<Manifest> manifest =
        ParseManifest(header + setupLine + programLine + udfLine + "end 3\n");
    ASSERT_TRUE(manifest);
    // Find folds the query, yet the entry it returns keeps the spelling the manifest wrote.
    ASSERT_NE(manifest->Find(L"PATCH\\udf\\A.UDF"), nullptr);
    EXPECT_EQ(manifest->Find(L"PATCH\\udf\\A.UDF")->name, L"Patch\\UDF\\a.udf");
    EXPECT_EQ(manifest->Find(L"Patch\\UDF\\b.udf"), nullptr);
    // Only the installer is left out, leaving the program and the UDF file.
    EXPECT_EQ(manifest->PatchEntries().size(), 2u);
    const ManifestEntry* setup = manifest->Find(L"setup.exe");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->size, 3u);
    EXPECT_EQ(HexOf(setup->digest), digestA);
}

// The build writes names of printable ASCII only and tells them apart as CMake's string(TOUPPER)
// folds them: a-z to A-Z, nothing else. The launcher folds each such name the same way, or it
// would take two files of its manifest for one and refuse the manifest it was built with.
TEST(Manifest, FoldsEveryNameTheBuildWritesAsTheBuildDoes) {
    // Loops over printable ASCII, from 0x20 to 0x7E.
    for (wchar_t c = L' '; c <= L'~'; ++c) {
        const wchar_t byTheBuild = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
        // The streamed character names the one that failed.
        EXPECT_EQ(FoldedName(std::wstring(1, c)), std::wstring(1, byTheBuild)) << static_cast<char>(c);
    }
}

// What the check makes of what opening and reading a file reported.
struct Judged {
    const char* name;
    FileFacts found;
    FileVerdict verdict;
};

std::ostream& operator<<(std::ostream& out, const Judged& j) {
    return out << j.name;
}

class FileVerdicts : public testing::TestWithParam<Judged> {};

TEST_P(FileVerdicts, FollowWhatTheFileSystemReported) {
    // Only the facts vary between cases; the expected entry stays size 3 with digestA.
    const ManifestEntry expected{L"SETUP.EXE", 3, *DigestFromHex(digestA)};
    EXPECT_EQ(JudgeFile(expected, GetParam().found), GetParam().verdict);
}

// The digest is set only when hex is given, as ReadFacts hashes only when the sizes match.
FileFacts Facts(DWORD error, unsigned long long size, std::optional<std::string> hex) {
    FileFacts facts;
    facts.openError = error;
    facts.size = size;
    if (hex) {
        facts.digest = DigestFromHex(*hex);
    }
    return facts;
}

// Only ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND give Missing; any other error gives Changed,
// even with the right size as in ReadFailed.
INSTANTIATE_TEST_SUITE_P(
    Facts, FileVerdicts,
    testing::Values(
        Judged{"SameSizeAndDigest", Facts(ERROR_SUCCESS, 3, digestA), FileVerdict::Intact},
        Judged{"OtherDigest", Facts(ERROR_SUCCESS, 3, digestE), FileVerdict::Changed},
        Judged{"OtherSizeNotRead", Facts(ERROR_SUCCESS, 4, std::nullopt), FileVerdict::Changed},
        Judged{"ReadFailed", Facts(ERROR_READ_FAULT, 3, std::nullopt), FileVerdict::Changed},
        Judged{"NotFound", Facts(ERROR_FILE_NOT_FOUND, 0, std::nullopt), FileVerdict::Missing},
        Judged{"FolderNotFound", Facts(ERROR_PATH_NOT_FOUND, 0, std::nullopt), FileVerdict::Missing},
        // Another process holds it open for writing: it cannot be held unchanged.
        Judged{"HeldForWriting", Facts(ERROR_SHARING_VIOLATION, 0, std::nullopt), FileVerdict::Changed},
        Judged{"AccessDenied", Facts(ERROR_ACCESS_DENIED, 0, std::nullopt), FileVerdict::Changed}),
    testing::PrintToStringParamName());

} // namespace
