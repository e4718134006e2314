// A checked program file is the one that runs: the identity of a process's image against the held
// file, the path a held file is started from, and RunAndWait with a held program.
#include "CheckedStart.h"
#include "DialogWatcher.h"
#include "RunAndWait.h"
#include "TestFiles.h"
#include "UserTexts.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

FileIdentity Identity(DWORD volume, unsigned long long index) {
    return FileIdentity{volume, index};
}

struct IdentityCase {
    const char* name;
    std::optional<FileIdentity> held;
    std::optional<FileIdentity> image;
    bool same;
};

std::ostream& operator<<(std::ostream& out, const IdentityCase& c) {
    return out << c.name;
}

class ImageIdentity : public testing::TestWithParam<IdentityCase> {};

TEST_P(ImageIdentity, OnlyTheHeldFileItselfMayRun) {
    EXPECT_EQ(IsSameFile(GetParam().held, GetParam().image), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageIdentity,
    testing::Values(
        IdentityCase{"SameFile", Identity(0x43000000, 0x1000000000A729D5),
                     Identity(0x43000000, 0x1000000000A729D5), true},
        // A SETUP.EXE in the folder a swapped link points to: same name, another file.
        IdentityCase{"AnotherFileOfTheSameName", Identity(0x43000000, 0x1000000000A729D5),
                     Identity(0x43000000, 0x1000000000A729D6), false},
        IdentityCase{"SameIdOnAnotherVolume", Identity(0x43000000, 0x1000000000A729D5),
                     Identity(0x5A000000, 0x1000000000A729D5), false},
        IdentityCase{"ImageNotKnown", Identity(0x43000000, 0x1000000000A729D5), std::nullopt, false},
        IdentityCase{"HeldFileNotKnown", std::nullopt, Identity(0x43000000, 0x1000000000A729D5), false},
        // A redirector that keeps no ids gives zeros for every file.
        IdentityCase{"NoIdsOnTheVolume", Identity(0x43000000, 0), Identity(0x43000000, 0), false}),
    testing::PrintToStringParamName());

struct StartPathCase {
    const char* name;
    std::wstring finalPath;
    std::wstring startPath;
};

std::ostream& operator<<(std::ostream& out, const StartPathCase& c) {
    return out << c.name;
}

class StartPaths : public testing::TestWithParam<StartPathCase> {};

TEST_P(StartPaths, AreTheOrdinaryFormWhereItNamesTheSameFile) {
    EXPECT_EQ(StartPathOf(GetParam().finalPath), GetParam().startPath);
}

const std::wstring deepFolder = L"C:\\" + std::wstring(250, L'd') + L"\\SETUP.EXE";

INSTANTIATE_TEST_SUITE_P(
    Cases, StartPaths,
    testing::Values(
        StartPathCase{"Drive", L"\\\\?\\C:\\My Dist\\SETUP.EXE", L"C:\\My Dist\\SETUP.EXE"},
        StartPathCase{"LowerCaseDrive", L"\\\\?\\d:\\Dist\\SETUP.EXE", L"d:\\Dist\\SETUP.EXE"},
        StartPathCase{"Share", L"\\\\?\\UNC\\server\\share\\Dist\\SETUP.EXE",
                      L"\\\\server\\share\\Dist\\SETUP.EXE"},
        // Without "\\?\", Windows would drop the dot or blank and name another folder.
        StartPathCase{"FolderEndingInADot", L"\\\\?\\C:\\Dist.\\SETUP.EXE", L"\\\\?\\C:\\Dist.\\SETUP.EXE"},
        StartPathCase{"FolderEndingInABlank", L"\\\\?\\C:\\Dist \\SETUP.EXE", L"\\\\?\\C:\\Dist \\SETUP.EXE"},
        StartPathCase{"LongerThanMaxPath", L"\\\\?\\" + deepFolder, L"\\\\?\\" + deepFolder},
        StartPathCase{"VolumeWithoutALetter",
                      L"\\\\?\\Volume{0b6d4f2c-1f55-4d3e-9a7e-5c1e2b3a4d5f}\\SETUP.EXE",
                      L"\\\\?\\Volume{0b6d4f2c-1f55-4d3e-9a7e-5c1e2b3a4d5f}\\SETUP.EXE"}),
    testing::PrintToStringParamName());

struct LiteralPathCase {
    const char* name;
    std::wstring path;
    std::wstring literal;
};

std::ostream& operator<<(std::ostream& out, const LiteralPathCase& c) {
    return out << c.name;
}

class LiteralPaths : public testing::TestWithParam<LiteralPathCase> {};

// The image's path as Windows reports it, opened without any name changed on the way.
TEST_P(LiteralPaths, NameTheFileWithoutChangingAName) {
    EXPECT_EQ(LiteralPathOf(GetParam().path), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiteralPaths,
    testing::Values(
        LiteralPathCase{"Drive", L"C:\\Dist.\\SETUP.EXE", L"\\\\?\\C:\\Dist.\\SETUP.EXE"},
        LiteralPathCase{"Share", L"\\\\server\\share\\SETUP.EXE", L"\\\\?\\UNC\\server\\share\\SETUP.EXE"},
        LiteralPathCase{"AlreadyLiteral", L"\\\\?\\C:\\Dist\\SETUP.EXE", L"\\\\?\\C:\\Dist\\SETUP.EXE"},
        LiteralPathCase{"Device", L"\\\\.\\C:\\Dist\\SETUP.EXE", L"\\\\.\\C:\\Dist\\SETUP.EXE"},
        LiteralPathCase{"Relative", L"Dist\\SETUP.EXE", L"Dist\\SETUP.EXE"}),
    testing::PrintToStringParamName());

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Opened as the launcher holds a checked file: read sharing only.
UniqueHandle HoldOpen(const std::wstring& path) {
    return UniqueHandle(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

class HeldProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileA((TestProgramDir() + "cmdecho.exe").c_str(), program.c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(program.c_str(), copy.c_str(), FALSE));
    }

    // The program's folder in its 8.3 form: a path the user may see that is not the file's final path.
    std::string ShortProgramPath() const {
        std::vector<char> buffer(MAX_PATH + 1);
        const DWORD length =
            GetShortPathNameA(program.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        return std::string(buffer.data(), length);
    }

    const TempDir dir{"held program"};
    const std::string program = dir.Path() + "SETUP.EXE";
    const std::string copy = dir.Path() + "copy of SETUP.EXE";
    const std::string marker = dir.Path() + "ran.txt";
};

TEST_F(HeldProgramTest, TwoHandlesOfOneFileShowOneIdentityAndACopyAnother) {
    const UniqueHandle first = HoldOpen(Widened(program));
    const UniqueHandle second = HoldOpen(Widened(ShortProgramPath()));
    const UniqueHandle other = HoldOpen(Widened(copy));
    ASSERT_TRUE(first.valid() && second.valid() && other.valid());
    EXPECT_TRUE(IsSameFile(IdentityOf(first.get()), IdentityOf(second.get())));
    EXPECT_FALSE(IsSameFile(IdentityOf(first.get()), IdentityOf(other.get())));
}

// Started by the held file's own path, the program gets the command line as the user wrote it.
TEST_F(HeldProgramTest, HeldProgramRunsFromItsFinalPathWithTheCommandLineGiven) {
    const std::string shortPath = ShortProgramPath();
    ASSERT_NE(shortPath, program) << "the folder needs an 8.3 form that differs from its long name";
    HeldProgram held = HoldForStart(HoldOpen(Widened(shortPath)));
    ASSERT_TRUE(held.file.valid());
    EXPECT_EQ(held.startPath, Widened(program)) << "the long path, without \"\\\\?\\\"";
    const std::string commandLine = Quoted(shortPath) + " 0 " + Quoted(marker);

    DialogWatcher watcher;
    const InstallerRun run =
        RunAndWait(Widened(commandLine), InstallationObserver(), JobCalls(), std::move(held));

    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.otherImage);
    EXPECT_EQ(ReadBytes(marker).value_or("(did not run)"), commandLine);
    EXPECT_TRUE(watcher.Boxes().empty());
}

// What a swapped link does to a start by path: another file behind it. It never runs, and no box
// is shown: the caller tells why.
TEST_F(HeldProgramTest, ProcessOfAnotherFileIsEndedBeforeItRuns) {
    HeldProgram held;
    held.file = HoldOpen(Widened(copy));
    held.startPath = Widened(program);
    ASSERT_TRUE(held.file.valid());

    DialogWatcher watcher;
    const InstallerRun run = RunAndWait(Widened(Quoted(program) + " 0 " + Quoted(marker)),
                                        InstallationObserver(), JobCalls(), std::move(held));

    EXPECT_FALSE(run.started);
    EXPECT_TRUE(run.otherImage);
    EXPECT_TRUE(
        IsSameFile(IdentityOf(HoldOpen(Widened(program)).get()), IdentityOf(HoldOpen(run.imagePath).get())))
        << "names the file it was created from";
    EXPECT_FALSE(Exists(marker)) << "the other program ran";
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_TRUE(DeleteFileA(copy.c_str())) << "the hold ended with the run";
}

} // namespace
