// The safe replacement of one installed file: the ladder as a pure table, then the same ladder
// walked on real files with each Windows call of a step made to fail in turn.
#include "SafeReplace.h"
#include "FileCopy.h"
#include "Handles.h"
#include "Printers.h"
#include "RestartRenames.h"
#include "SearchRec.h"
#include "TargetFolder.h"
#include "TestFiles.h"
#include "WideText.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <vector>

namespace {

const char* StepName(ReplaceStep step) {
    switch (step) {
    case ReplaceStep::CopyToTemporary:
        return "CopyToTemporary";
    case ReplaceStep::Flush:
        return "Flush";
    case ReplaceStep::MoveOver:
        return "MoveOver";
    case ReplaceStep::UnprotectAndMove:
        return "UnprotectAndMove";
    case ReplaceStep::RenameAside:
        return "RenameAside";
    case ReplaceStep::MoveIn:
        return "MoveIn";
    case ReplaceStep::RenameBack:
        return "RenameBack";
    case ReplaceStep::ScheduleReplacement:
        return "ScheduleReplacement";
    case ReplaceStep::Copied:
        return "Copied";
    case ReplaceStep::Pending:
        return "Pending";
    case ReplaceStep::Failed:
        return "Failed";
    }
    return "?";
}

// The path of an open file as the ANSI calls take it: its final path without the "\\?\" prefix.
std::string FinalPathText(HANDLE file) {
    std::wstring path = FinalPathOf(file);
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        path.erase(0, 4);
    }
    return AnsiFromWide(path).bytes;
}

constexpr DWORD ok = ERROR_SUCCESS;
constexpr DWORD denied = ERROR_ACCESS_DENIED;
constexpr DWORD sharing = ERROR_SHARING_VIOLATION;
constexpr DWORD diskFull = ERROR_DISK_FULL;
constexpr DWORD noSource = ERROR_FILE_NOT_FOUND;

TargetFacts Plain() {
    return TargetFacts{};
}
TargetFacts Protected() {
    TargetFacts facts;
    facts.isProtected = true;
    return facts;
}
TargetFacts Missing() {
    TargetFacts facts;
    facts.exists = false;
    return facts;
}
TargetFacts Remote() {
    TargetFacts facts;
    facts.onNetworkShare = true;
    return facts;
}
// A folder where the installed file should be; it may carry read-only or be on a share as well.
TargetFacts Folder(bool isProtected = false, bool onNetworkShare = false) {
    TargetFacts facts;
    facts.isFolder = true;
    facts.isProtected = isProtected;
    facts.onNetworkShare = onNetworkShare;
    return facts;
}

// The temporary copy was found outside target's folder just before a move.
TargetFacts CopyElsewhere() {
    TargetFacts facts;
    facts.copyElsewhere = true;
    return facts;
}

struct LadderCase {
    ReplaceStep step;
    DWORD error;
    TargetFacts target;
    ReplaceStep next;
};

std::ostream& operator<<(std::ostream& out, const LadderCase& c) {
    return out << StepName(c.step) << " error " << c.error << " exists " << c.target.exists << " protected "
               << c.target.isProtected << " remote " << c.target.onNetworkShare << " folder "
               << c.target.isFolder << " copy elsewhere " << c.target.copyElsewhere;
}

class ReplaceLadderTest : public testing::TestWithParam<LadderCase> {};

TEST_P(ReplaceLadderTest, NextStepFollowsWhatTheSystemReported) {
    EXPECT_STREQ(StepName(NextReplaceStep(GetParam().step, GetParam().error, GetParam().target)),
                 StepName(GetParam().next));
}

using S = ReplaceStep;
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceLadderTest,
    testing::Values(
        // The temporary copy: anything but success fails at once (source missing, disk full).
        LadderCase{S::CopyToTemporary, ok, Plain(), S::Flush},
        LadderCase{S::CopyToTemporary, noSource, Plain(), S::Failed},
        LadderCase{S::CopyToTemporary, diskFull, Plain(), S::Failed},
        LadderCase{S::CopyToTemporary, denied, Plain(), S::Failed},
        LadderCase{S::Flush, ok, Plain(), S::MoveOver}, LadderCase{S::Flush, diskFull, Plain(), S::Failed},
        // The move over the target.
        LadderCase{S::MoveOver, ok, Plain(), S::Copied}, LadderCase{S::MoveOver, ok, Missing(), S::Copied},
        LadderCase{S::MoveOver, denied, Protected(), S::UnprotectAndMove},
        LadderCase{S::MoveOver, sharing, Protected(), S::UnprotectAndMove},
        LadderCase{S::MoveOver, denied, Plain(), S::RenameAside},
        LadderCase{S::MoveOver, sharing, Plain(), S::RenameAside},
        LadderCase{S::MoveOver, denied, Missing(), S::ScheduleReplacement},
        LadderCase{S::MoveOver, denied, Remote(), S::RenameAside},
        LadderCase{S::MoveOver, diskFull, Plain(), S::Failed},
        LadderCase{S::MoveOver, diskFull, Protected(), S::Failed},
        // The protection cleared once: a second refusal is not about the attributes.
        LadderCase{S::UnprotectAndMove, ok, Protected(), S::Copied},
        LadderCase{S::UnprotectAndMove, denied, Protected(), S::RenameAside},
        LadderCase{S::UnprotectAndMove, sharing, Protected(), S::RenameAside},
        LadderCase{S::UnprotectAndMove, diskFull, Protected(), S::Failed},
        // Renamed aside: the path of a running program.
        LadderCase{S::RenameAside, ok, Plain(), S::MoveIn},
        LadderCase{S::RenameAside, sharing, Plain(), S::ScheduleReplacement},
        LadderCase{S::RenameAside, denied, Plain(), S::ScheduleReplacement},
        LadderCase{S::RenameAside, sharing, Remote(), S::Failed},
        LadderCase{S::RenameAside, diskFull, Plain(), S::Failed},
        LadderCase{S::MoveIn, ok, Plain(), S::Copied}, LadderCase{S::MoveIn, denied, Plain(), S::RenameBack},
        LadderCase{S::MoveIn, diskFull, Plain(), S::RenameBack},
        LadderCase{S::RenameBack, ok, Plain(), S::ScheduleReplacement},
        LadderCase{S::RenameBack, denied, Plain(), S::ScheduleReplacement},
        LadderCase{S::RenameBack, ok, Remote(), S::Failed},
        // The restart: refused without administrator rights, impossible on a network share.
        LadderCase{S::ScheduleReplacement, ok, Plain(), S::Pending},
        LadderCase{S::ScheduleReplacement, denied, Plain(), S::Failed},
        LadderCase{S::MoveOver, sharing, Missing(), S::ScheduleReplacement},
        LadderCase{S::MoveOver, sharing,
                   [] {
                       TargetFacts facts = Missing();
                       facts.onNetworkShare = true;
                       return facts;
                   }(),
                   S::Failed},
        // A copy that left its folder is never moved or scheduled; a target renamed aside gets its
        // name back first.
        LadderCase{S::MoveOver, ERROR_BAD_PATHNAME, CopyElsewhere(), S::Failed},
        LadderCase{S::UnprotectAndMove, ERROR_BAD_PATHNAME, CopyElsewhere(), S::Failed},
        LadderCase{S::MoveIn, ERROR_BAD_PATHNAME, CopyElsewhere(), S::RenameBack},
        LadderCase{S::RenameBack, ok, CopyElsewhere(), S::Failed},
        LadderCase{S::RenameBack, denied, CopyElsewhere(), S::Failed},
        // A folder is never renamed aside, cleared or scheduled, whatever the system reports.
        LadderCase{S::MoveOver, denied, Folder(), S::Failed},
        LadderCase{S::MoveOver, sharing, Folder(), S::Failed},
        LadderCase{S::MoveOver, denied, Folder(true), S::Failed},
        LadderCase{S::UnprotectAndMove, denied, Folder(true), S::Failed},
        LadderCase{S::RenameAside, sharing, Folder(), S::Failed},
        LadderCase{S::MoveIn, denied, Folder(), S::RenameBack},
        LadderCase{S::RenameBack, ok, Folder(), S::Failed},
        LadderCase{S::RenameBack, denied, Folder(false, true), S::Failed},
        // An outcome stays an outcome.
        LadderCase{S::Copied, denied, Plain(), S::Copied}, LadderCase{S::Pending, ok, Plain(), S::Pending},
        LadderCase{S::Failed, ok, Plain(), S::Failed}));

TEST(ReplaceLadderStartTest, LinksAreNeverWrittenThrough) {
    TargetFacts link;
    link.isReparsePoint = true;
    EXPECT_EQ(FirstReplaceStep(link), ReplaceStep::Failed);
    // A folder fails before any temporary file is made.
    EXPECT_EQ(FirstReplaceStep(Folder()), ReplaceStep::Failed);
    EXPECT_EQ(FirstReplaceStep(Folder(true)), ReplaceStep::Failed);
    EXPECT_EQ(FirstReplaceStep(Plain()), ReplaceStep::CopyToTemporary);
    EXPECT_EQ(FirstReplaceStep(Missing()), ReplaceStep::CopyToTemporary);
    EXPECT_EQ(OutcomeOf(ReplaceStep::Copied), CopyOutcome::Copied);
    EXPECT_EQ(OutcomeOf(ReplaceStep::Pending), CopyOutcome::Pending);
    EXPECT_EQ(OutcomeOf(ReplaceStep::Failed), CopyOutcome::Failed);
}

// ---- the ladder walked on real files ----------------------------------------------------------

// How the installed file stands when the patch comes.
enum class Target {
    Plain,
    Missing,  // a new file of the patch
    ReadOnly, // refuses the move as Windows does (Wine as root would not)
    Running,  // a running program: refuses to be replaced, may be renamed (as Windows and Wine do)
    Held,     // held open without sharing by another process: neither replaced nor renamed
    ReadOnlyHeld,
    Link,   // reported as a reparse point (Wine cannot make a file link)
    Folder, // a folder with a file in it where the installed file should be
};

// Calls made to fail, with the error Windows would give.
enum Fault : unsigned {
    None = 0,
    TempName = 1,       // the temporary file cannot be made (no room for a new name)
    Copy = 2,           // CopyFileA into the temporary file (disk full)
    Flush = 4,          // FlushFileBuffers
    MoveOverFull = 8,   // the first move fails, not as a refusal
    SetAttributes = 16, // the protection cannot be cleared
    MoveIn = 32,        // the move after the rename aside
    RenameBack = 64,
    Schedule = 128, // no administrator rights for PendingFileRenameOperations
};

enum class Content { Installed, Corrected, Absent, FolderKept };

struct WalkCase {
    const char* name;
    Target target;
    unsigned faults;
    CopyOutcome outcome;
    Content content;
    int temporariesLeft; // cvl-XXXXXXXX.tmp files beside the target afterwards
    int scheduledReplacements;
    int scheduledDeletions;
};

std::ostream& operator<<(std::ostream& out, const WalkCase& c) {
    return out << c.name;
}

struct Scheduled {
    std::string from;
    std::string to; // empty: deleted at the restart
};

class ReplaceWalkTest : public testing::TestWithParam<WalkCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(WriteBytes(source, "corrected"));
        if (GetParam().target == Target::Folder) {
            ASSERT_TRUE(MakeDirs(target));
            ASSERT_TRUE(WriteBytes(target + "\\notes.txt", "the user's"));
        } else if (GetParam().target != Target::Missing) {
            ASSERT_TRUE(WriteBytes(target, "installed"));
        }
        if (GetParam().target == Target::ReadOnly || GetParam().target == Target::ReadOnlyHeld) {
            ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
        }
        if (GetParam().target == Target::Held || GetParam().target == Target::ReadOnlyHeld) {
            held.reset(CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held.valid());
        }
    }

    bool Fails(Fault fault) const { return (GetParam().faults & fault) != 0; }

    static BOOL Fail(DWORD error) {
        SetLastError(error);
        return FALSE;
    }

    bool IsTarget(LPCSTR path) const { return lstrcmpiA(path, target.c_str()) == 0; }

    // The system as Windows behaves for the case's target, with the case's faults.
    ReplaceCalls Calls() {
        ReplaceCalls calls;
        calls.createTemporaryFile = [this](const AnsiString& dir, AnsiString& path,
                                           UniqueHandle& file) -> BOOL {
            ++namesMade;
            return Fails(TempName) ? Fail(ERROR_DISK_FULL) : CreateOpenTemporaryFile(dir, path, file);
        };
        calls.copyFile = [this](LPCSTR from, HANDLE into) {
            return Fails(Copy) ? Fail(ERROR_DISK_FULL) : CopyFileInto(from, into);
        };
        calls.flushFile = [this](HANDLE file) {
            return Fails(Flush) ? Fail(ERROR_WRITE_FAULT) : FlushFileBuffers(file);
        };
        calls.getFileAttributes = [this](LPCSTR path) {
            const DWORD attributes = GetFileAttributesA(path);
            return GetParam().target == Target::Link && IsTarget(path)
                       ? attributes | FILE_ATTRIBUTE_REPARSE_POINT
                       : attributes;
        };
        calls.setFileAttributes = [this](LPCSTR path, DWORD attributes) {
            return Fails(SetAttributes) && IsTarget(path) ? Fail(ERROR_ACCESS_DENIED)
                                                          : SetFileAttributesA(path, attributes);
        };
        calls.moveFileEx = [this](LPCSTR from, LPCSTR to, DWORD flags) { return Move(from, to, flags); };
        calls.moveFileByHandle = [this](HANDLE file, LPCSTR to) {
            return IsTarget(to) ? MoveOntoTarget(false, [&] { return MoveFileByHandle(file, to); })
                                : MoveFileByHandle(file, to);
        };
        return calls;
    }

    // A move onto the target's name: the temporary copy by its handle, or the file renamed aside
    // given its name back by path.
    BOOL MoveOntoTarget(bool back, const std::function<BOOL()>& move) {
        if (movedAside) {
            return Fails(back ? RenameBack : MoveIn) ? Fail(ERROR_ACCESS_DENIED) : move();
        }
        if (Exists(target)) {
            if (Fails(MoveOverFull) && !movedOverOnce) {
                movedOverOnce = true;
                return Fail(ERROR_DISK_FULL);
            }
            if (GetParam().target == Target::Running ||
                (GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY) != 0) {
                return Fail(ERROR_ACCESS_DENIED);
            }
        }
        return move(); // a file held open is refused by Wine itself
    }

    BOOL Move(LPCSTR from, LPCSTR to, DWORD flags) {
        if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
            if (Fails(Schedule)) {
                return Fail(ERROR_ACCESS_DENIED);
            }
            scheduled.push_back(Scheduled{from, to != nullptr ? to : ""});
            return TRUE;
        }
        if (IsTarget(to)) {
            const bool back = lstrcmpiA(from, asideName.c_str()) == 0;
            if (!back) {
                ++copiesMovedByPath;
            }
            return MoveOntoTarget(back, [&] { return MoveFileExA(from, to, flags); });
        }
        if (IsTarget(from)) {
            const BOOL renamed = MoveFileExA(from, to, flags);
            if (renamed) {
                movedAside = true;
                asideName = to;
            }
            return renamed;
        }
        return MoveFileExA(from, to, flags);
    }

    int Temporaries() const {
        int count = 0;
        TSearchRec entry;
        for (bool found = entry.FindFirst((folder.Path() + "*.*").c_str(), 0x3F); found;
             found = entry.FindNext()) {
            if (IsTemporaryName(entry.Name)) {
                ++count;
            }
        }
        return count;
    }

    int Count(bool deletions) const {
        int count = 0;
        for (const Scheduled& s : scheduled) {
            count += s.to.empty() == deletions ? 1 : 0;
        }
        return count;
    }

    const TempDir sourceDir{"Patch"};
    const TempDir folder{"Installed bin"};
    const std::string source = sourceDir.Path() + "Corvadmin.exe";
    const std::string target = folder.Path() + "Corvadmin.exe";
    UniqueHandle held;
    std::vector<Scheduled> scheduled;
    bool movedAside = false;
    bool movedOverOnce = false;
    std::string asideName;
    int namesMade = 0;
    int copiesMovedByPath = 0;
};

TEST_P(ReplaceWalkTest, EndsAsTheLadderSaysAndLeavesNothingBehind) {
    const WalkCase& c = GetParam();
    const DWORD attributesBefore = GetFileAttributesA(target.c_str());
    EXPECT_EQ(ReplaceFileSafely(source.c_str(), target.c_str(), Calls()), c.outcome);
    held.reset();

    switch (c.content) {
    case Content::Installed:
        EXPECT_EQ(ReadBytes(target).value_or("(absent)"), "installed");
        if (c.outcome == CopyOutcome::Failed) {
            EXPECT_EQ(GetFileAttributesA(target.c_str()), attributesBefore) << "attributes put back";
        }
        break;
    case Content::Corrected:
        EXPECT_EQ(ReadBytes(target).value_or("(absent)"), "corrected");
        break;
    case Content::Absent:
        EXPECT_FALSE(Exists(target));
        break;
    case Content::FolderKept:
        EXPECT_NE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << "still a folder";
        EXPECT_EQ(ReadBytes(target + "\\notes.txt").value_or("(absent)"), "the user's");
        EXPECT_EQ(FileNamesIn(folder.Path()), std::set<std::string>{}) << "nothing beside the folder";
        EXPECT_EQ(namesMade, 0) << "no temporary name was made";
        break;
    }
    EXPECT_EQ(Temporaries(), c.temporariesLeft);
    EXPECT_EQ(Count(false), c.scheduledReplacements);
    EXPECT_EQ(Count(true), c.scheduledDeletions);
    // Whatever is scheduled names files that are there to be moved or deleted at the restart.
    for (const Scheduled& s : scheduled) {
        EXPECT_TRUE(Exists(s.from)) << s.from;
        EXPECT_TRUE(IsTemporaryName(s.from.substr(s.from.find_last_of('\\') + 1).c_str())) << s.from;
        if (!s.to.empty()) {
            EXPECT_EQ(lstrcmpiA(s.to.c_str(), target.c_str()), 0);
            EXPECT_EQ(ReadBytes(s.from).value_or(""), "corrected") << "the scheduled file is complete";
        }
    }
    EXPECT_TRUE(Exists(source)) << "the source is copied, never moved";
    EXPECT_EQ(copiesMovedByPath, 0) << "the copy is moved through the handle that made it";
}

using O = CopyOutcome;
using C = Content;
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceWalkTest,
    testing::Values(
        WalkCase{"PlainTarget", Target::Plain, None, O::Copied, C::Corrected, 0, 0, 0},
        WalkCase{"NewFile", Target::Missing, None, O::Copied, C::Corrected, 0, 0, 0},
        WalkCase{"NoTemporaryName", Target::Plain, TempName, O::Failed, C::Installed, 0, 0, 0},
        WalkCase{"CopyFails", Target::Plain, Copy, O::Failed, C::Installed, 0, 0, 0},
        WalkCase{"NewFileCopyFails", Target::Missing, Copy, O::Failed, C::Absent, 0, 0, 0},
        WalkCase{"FlushFails", Target::Plain, Flush, O::Failed, C::Installed, 0, 0, 0},
        WalkCase{"MoveFailsNotRefused", Target::Plain, MoveOverFull, O::Failed, C::Installed, 0, 0, 0},
        // Windows refuses to move over a read-only file; Wine as root does not: shown here.
        WalkCase{"ReadOnlyTarget", Target::ReadOnly, None, O::Copied, C::Corrected, 0, 0, 0},
        WalkCase{"ReadOnlyTargetWhoseProtectionStays", Target::ReadOnly, SetAttributes, O::Copied,
                 C::Corrected, 1, 0, 1},
        WalkCase{"RunningProgram", Target::Running, None, O::Copied, C::Corrected, 1, 0, 1},
        WalkCase{"RunningProgramMoveInFails", Target::Running, MoveIn, O::Pending, C::Installed, 1, 1, 0},
        WalkCase{"RunningProgramNoRenameBack", Target::Running, MoveIn | RenameBack, O::Pending, C::Absent, 2,
                 1, 1},
        WalkCase{"RunningProgramNoRestart", Target::Running, MoveIn | Schedule, O::Failed, C::Installed, 0, 0,
                 0},
        WalkCase{"HeldOpen", Target::Held, None, O::Pending, C::Installed, 1, 1, 0},
        WalkCase{"HeldOpenNoRestart", Target::Held, Schedule, O::Failed, C::Installed, 0, 0, 0},
        WalkCase{"ReadOnlyHeldOpen", Target::ReadOnlyHeld, None, O::Pending, C::Installed, 1, 1, 0},
        WalkCase{"ReadOnlyHeldOpenNoRestart", Target::ReadOnlyHeld, Schedule, O::Failed, C::Installed, 0, 0,
                 0},
        // Wine cannot make a file that is a reparse point: the attribute is reported by the stand-in.
        WalkCase{"TargetIsALink", Target::Link, None, O::Failed, C::Installed, 0, 0, 0},
        WalkCase{"TargetIsAFolder", Target::Folder, None, O::Failed, C::FolderKept, 0, 0, 0}),
    [](const testing::TestParamInfo<WalkCase>& param) { return param.param.name; });

// A copy marked read-only after it was made (by a scanner, say) refuses its deletion by handle as
// DeleteFileA would: the protection is cleared through the handle and the copy still goes.
TEST(ReplaceFileSafelyTest, ACopyMarkedReadOnlyLeavesNoTemporaryWhenTheMoveFails) {
    const TempDir sourceDir("Patch");
    const TempDir folder("Installed UDF");
    const std::string source = sourceDir.Path() + "Forms.udf";
    const std::string target = folder.Path() + "Forms.udf";
    ASSERT_TRUE(WriteBytes(source, "corrected"));
    ASSERT_TRUE(WriteBytes(target, "installed"));
    ReplaceCalls calls;
    std::string temporary;
    DWORD temporaryAttributes = 0;
    calls.copyFile = [&](LPCSTR from, HANDLE into) {
        temporary = FinalPathText(into);
        return CopyFileInto(from, into) &&
               SetFileAttributesA(temporary.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    };
    calls.moveFileByHandle = [&](HANDLE, LPCSTR) {
        temporaryAttributes = GetFileAttributesA(temporary.c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    };
    calls.moveFileEx = [](LPCSTR, LPCSTR, DWORD) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    };

    EXPECT_EQ(ReplaceFileSafely(source.c_str(), target.c_str(), calls), CopyOutcome::Failed);
    ASSERT_FALSE(temporary.empty());
    EXPECT_NE(temporaryAttributes & FILE_ATTRIBUTE_READONLY, 0u) << "the temporary copy was read-only";
    EXPECT_FALSE(Exists(temporary)) << temporary;
    EXPECT_EQ(FileNamesIn(folder.Path()), std::set<std::string>{"Forms.udf"});
    EXPECT_EQ(ReadBytes(target).value_or(""), "installed");
}

// Between its creation and its move the copy is the replacement's alone: nobody can write, swap,
// rename or delete it by its path, and every step reaches it through the handle that made it.
TEST(ReplaceFileSafelyTest, TheCopyIsHeldFromItsCreationToItsMove) {
    const TempDir dir("held copy");
    const std::string source = dir.Path() + "source.udf";
    const std::string target = dir.Path() + "Forms.udf";
    ASSERT_TRUE(WriteBytes(source, "corrected"));
    ASSERT_TRUE(WriteBytes(target, "installed"));
    ReplaceCalls calls;
    std::vector<std::string> refusedByPath;
    const auto tryByPath = [&](HANDLE file) {
        const std::string path = FinalPathText(file);
        for (const DWORD access : {DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ}, DWORD{DELETE}}) {
            const UniqueHandle other(CreateFileA(path.c_str(), access,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                 nullptr, OPEN_EXISTING, 0, nullptr));
            refusedByPath.push_back(other.valid() ? "opened" : std::to_string(GetLastError()));
        }
    };
    calls.copyFile = [&](LPCSTR from, HANDLE into) {
        tryByPath(into);
        return CopyFileInto(from, into);
    };
    calls.moveFileByHandle = [&](HANDLE file, LPCSTR to) {
        tryByPath(file);
        return MoveFileByHandle(file, to);
    };

    EXPECT_EQ(ReplaceFileSafely(source.c_str(), target.c_str(), calls), CopyOutcome::Copied);
    EXPECT_EQ(ReadBytes(target).value_or(""), "corrected");
    EXPECT_EQ(refusedByPath, std::vector<std::string>(6, std::to_string(ERROR_SHARING_VIOLATION)));
    EXPECT_EQ(FileNamesIn(dir.Path()), (std::set<std::string>{"Forms.udf", "source.udf"}));
}

TEST(CopyInFolderTest, TheCopyMustLieDirectlyInTheHeldFolder) {
    struct Case {
        const wchar_t* file;
        const wchar_t* folder;
        bool inside;
    };
    for (const Case& c : {
             Case{L"\\\\?\\C:\\Corvane\\UDF\\cvl-0000000A.tmp", L"\\\\?\\C:\\Corvane\\UDF", true},
             Case{L"\\\\?\\c:\\corvane\\udf\\cvl-0000000A.tmp", L"\\\\?\\C:\\Corvane\\UDF", true},
             // a mount point made of the emptied folder leads to another volume or folder
             Case{L"\\\\?\\D:\\Elsewhere\\cvl-0000000A.tmp", L"\\\\?\\C:\\Corvane\\UDF", false},
             Case{L"\\\\?\\C:\\Windows\\cvl-0000000A.tmp", L"\\\\?\\C:\\Corvane\\UDF", false},
             Case{L"\\\\?\\C:\\Corvane\\UDF\\Sub\\cvl-0000000A.tmp", L"\\\\?\\C:\\Corvane\\UDF", false},
             Case{L"\\\\?\\C:\\Corvane\\UDF2\\cvl-0000000A.tmp", L"\\\\?\\C:\\Corvane\\UDF", false},
             Case{L"\\\\?\\C:\\Corvane\\UDFcvl-0000000A.tmp", L"\\\\?\\C:\\Corvane\\UDF", false},
             Case{L"\\\\?\\C:\\Corvane\\UDF\\", L"\\\\?\\C:\\Corvane\\UDF", false},
             Case{L"\\\\?\\C:\\Corvane\\UDF", L"\\\\?\\C:\\Corvane\\UDF", false},
             Case{L"\\\\?\\UNC\\server\\share\\UDF\\cvl-0000000A.tmp", L"\\\\?\\UNC\\server\\share\\UDF",
                  true},
             // a final path that could not be had lies nowhere
             Case{L"", L"\\\\?\\C:\\Corvane\\UDF", false},
             Case{L"\\\\?\\C:\\Corvane\\UDF\\cvl-0000000A.tmp", L"", false},
         }) {
        EXPECT_EQ(LiesDirectlyIn(c.file, c.folder), c.inside)
            << Utf8FromWide(c.file) << " in " << Utf8FromWide(c.folder);
    }
}

// The copy's final path is asked just before each move: a copy whose folder now leads elsewhere
// is neither moved nor scheduled, a target renamed aside gets its name back, and the copy is
// deleted through its handle wherever it lies.
struct ElsewhereCase {
    const char* name;
    bool running; // the installed file is a running program: renamed aside before the copy moves in
    int checksOk; // how many looks at the copy's final path find it in its folder
};

std::ostream& operator<<(std::ostream& out, const ElsewhereCase& c) {
    return out << c.name;
}

class CopyLeftFolderTest : public testing::TestWithParam<ElsewhereCase> {};

TEST_P(CopyLeftFolderTest, NothingIsMovedOrScheduled) {
    const ElsewhereCase& c = GetParam();
    const TempDir dir("elsewhere");
    const std::string source = dir.Path() + "source.exe";
    const std::string target = dir.Path() + "Corvadmin.exe";
    ASSERT_TRUE(WriteBytes(source, "corrected"));
    ASSERT_TRUE(WriteBytes(target, "installed"));
    ReplaceCalls calls;
    int checks = 0;
    calls.finalPath = [&](HANDLE file) {
        return checks++ < c.checksOk ? FinalPathOf(file)
                                     : std::wstring(L"\\\\?\\D:\\Elsewhere\\cvl-00000001.tmp");
    };
    int movesOfTheCopy = 0;
    calls.moveFileByHandle = [&](HANDLE file, LPCSTR to) {
        ++movesOfTheCopy;
        if (c.running) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return MoveFileByHandle(file, to);
    };
    int scheduled = 0;
    calls.moveFileEx = [&](LPCSTR from, LPCSTR to, DWORD flags) {
        if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
            ++scheduled;
            return TRUE;
        }
        return MoveFileExA(from, to, flags);
    };

    const ReplaceReport report = ReplaceFileReporting(source.c_str(), target.c_str(), calls);

    EXPECT_EQ(report.outcome, CopyOutcome::Failed);
    EXPECT_TRUE(report.copyLeftFolder);
    EXPECT_EQ(movesOfTheCopy, c.checksOk) << "each move only after its look";
    EXPECT_EQ(scheduled, 0);
    EXPECT_EQ(ReadBytes(target).value_or("(absent)"), "installed");
    EXPECT_EQ(FileNamesIn(dir.Path()), (std::set<std::string>{"Corvadmin.exe", "source.exe"}));
}

INSTANTIATE_TEST_SUITE_P(Table, CopyLeftFolderTest,
                         testing::Values(ElsewhereCase{"BeforeTheMoveOver", false, 0},
                                         ElsewhereCase{"AfterTheTargetWasRenamedAside", true, 1}),
                         [](const testing::TestParamInfo<ElsewhereCase>& param) { return param.param.name; });

TEST(ReplaceFileSafelyTest, ReadOnlySourceIsCopied) {
    const TempDir dir("ro");
    const std::string source = dir.Path() + "source.udf";
    const std::string target = dir.Path() + "Forms.udf";
    ASSERT_TRUE(WriteBytes(source, "corrected"));
    ASSERT_TRUE(SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ReplaceFileSafely(source.c_str(), target.c_str()), CopyOutcome::Copied);
    EXPECT_EQ(ReadBytes(target).value_or(""), "corrected");
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---- names and leftovers ----------------------------------------------------------------------

TEST(TemporaryNameTest, NamesAreOfOneShapeAndOnlyThatShapeMatches) {
    EXPECT_EQ(TemporaryNameFor(0x1A2B3C4D), AnsiString("cvl-1A2B3C4D.tmp"));
    EXPECT_EQ(TemporaryNameFor(0), AnsiString("cvl-00000000.tmp"));
    EXPECT_EQ(TemporaryNameFor(0xFFFFFFFF), AnsiString("cvl-FFFFFFFF.tmp"));
    struct Case {
        const char* name;
        bool temporary;
    };
    for (const Case& c :
         {Case{"cvl-1A2B3C4D.tmp", true}, Case{"CVL-FFFFFFFF.TMP", true}, Case{"cvl-00000000.tmp", true},
          Case{"cvl-abcdef09.Tmp", true},
          // the shape GetTempFileNameA gave: a product may ship such a name
          Case{"cvl0042.tmp", false}, Case{"cvl1A2B.tmp", false}, Case{"CVLFFFF.TMP", false},
          Case{"cvl-1A2B3C4.tmp", false}, Case{"cvl-1A2B3C4D5.tmp", false}, Case{"cvl-1A2B3C4G.tmp", false},
          Case{"cvl-1A2B 3C4.tmp", false}, Case{"cvl_1A2B3C4D.tmp", false}, Case{"cvl-1A2B3C4D.udf", false},
          Case{"cvl-1A2B3C4D.tmp~", false}, Case{"xcvl-1A2B3C4D.tmp", false}, Case{"cvl-.tmp", false},
          Case{"Forms.udf", false}, Case{"Corvadmin.exe", false}, Case{"", false}}) {
        EXPECT_EQ(IsTemporaryName(c.name), c.temporary) << c.name;
    }
}

TEST(TemporaryNameTest, PathsReachOnlyAsFarAsTheAnsiCalls) {
    EXPECT_TRUE(FitsAnsiPath(std::string(MAX_PATH - 1, 'a').c_str()));
    EXPECT_FALSE(FitsAnsiPath(std::string(MAX_PATH, 'a').c_str()));
    EXPECT_TRUE(FitsAnsiPath(""));
}

TEST(TemporaryNameTest, NamesMadeForUseAreShortAndNeverOfTheProductsPatterns) {
    const TempDir dir("names");
    AnsiString made;
    ASSERT_TRUE(CreateTemporaryFile(dir.Path().c_str(), made));
    const std::string file = made.str().substr(made.str().find_last_of('\\') + 1);
    EXPECT_TRUE(IsTemporaryName(file.c_str())) << file;
    EXPECT_EQ(file.size(), 16u) << "short: a target near MAX_PATH still fits";
    EXPECT_EQ(ReadBytes(made.str()).value_or("(absent)"), "") << "made empty, for the caller alone";
    std::vector<char> shortName(MAX_PATH + 1);
    ASSERT_NE(GetShortPathNameA(made.c_str(), shortName.data(), MAX_PATH), 0u);
    for (const std::string& n : {made.str(), std::string(shortName.data())}) {
        const std::string upper = AnsiString(n.c_str()).UpperCase().str();
        EXPECT_EQ(upper.find(".UDF"), std::string::npos) << n;
        EXPECT_EQ(upper.find("CORVADMIN"), std::string::npos) << n;
    }
    AnsiString second;
    ASSERT_TRUE(CreateTemporaryFile(dir.Path().c_str(), second));
    EXPECT_NE(second, made) << "each call makes a name of its own";
}

// A name that is taken, by a file or by a folder, is never opened: the next number is tried.
TEST(TemporaryNameTest, TakenNamesArePassedOver) {
    const TempDir dir("taken");
    ASSERT_TRUE(WriteBytes(dir.Path() + "cvl-000000FE.tmp", "the product's"));
    ASSERT_TRUE(MakeDirs(dir.Path() + "cvl-000000FF.tmp"));
    AnsiString made;
    ASSERT_TRUE(CreateTemporaryFileFrom(dir.Path().c_str(), 0xFE, made));
    EXPECT_EQ(made.str(), dir.Path() + "cvl-00000100.tmp");
    EXPECT_EQ(ReadBytes(dir.Path() + "cvl-000000FE.tmp").value_or(""), "the product's");
    EXPECT_EQ(FileNamesIn(dir.Path()), (std::set<std::string>{"cvl-000000FE.tmp", "cvl-00000100.tmp"}));
}

// GetTempFileNameA needs a folder of at most MAX_PATH - 14 characters (Wine makes damaged names
// beyond that). The name here fits beside the target as long as the whole path is within MAX_PATH,
// and beyond that nothing is made: that file fails.
TEST(TemporaryNameTest, NothingIsMadeBeyondTheAnsiCallsReach) {
    const TempDir dir("long");
    const size_t longest = MAX_PATH - 1 - 16; // the folder, with its backslash, that still fits
    ASSERT_LT(dir.Path().size() + 2, longest);
    const std::string fits = dir.Path() + std::string(longest - dir.Path().size() - 1, 'f') + "\\";
    const std::string tooLong = dir.Path() + std::string(longest - dir.Path().size(), 'g') + "\\";
    ASSERT_TRUE(MakeDirs(fits));
    ASSERT_TRUE(MakeDirs(tooLong));

    AnsiString made;
    ASSERT_TRUE(CreateTemporaryFile(fits.c_str(), made));
    EXPECT_EQ(made.Length(), MAX_PATH - 1);
    EXPECT_TRUE(Exists(made.str()));

    AnsiString none;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CreateTemporaryFile(tooLong.c_str(), none));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(FileNamesIn(tooLong), std::set<std::string>{}) << "no stray file";
}

TEST(ScheduledPathTest, ReadsBothFormsOfTheRegistryEntries) {
    const std::vector<std::wstring> pending = {L"\\??\\C:\\Corvane\\UDF\\cvl12.tmp",
                                               L"!\\??\\C:\\Corvane\\UDF\\Forms.udf",
                                               L"\\??\\C:\\Corvane\\bin\\cvl9.tmp", L""};
    EXPECT_TRUE(IsScheduledPath(L"C:\\Corvane\\UDF\\cvl12.tmp", pending));
    EXPECT_TRUE(IsScheduledPath(L"c:\\corvane\\udf\\CVL12.TMP", pending));
    EXPECT_TRUE(IsScheduledPath(L"C:\\Corvane\\UDF\\Forms.udf", pending));
    EXPECT_TRUE(IsScheduledPath(L"C:\\Corvane\\bin\\cvl9.tmp", pending));
    EXPECT_TRUE(IsScheduledPath(L"C:\\Corvane\\\\UDF\\cvl12.tmp", pending))
        << "as the installation's entry spells it";
    EXPECT_FALSE(IsScheduledPath(L"C:\\Corvane\\UDF\\cvl13.tmp", pending));
    EXPECT_FALSE(IsScheduledPath(L"", pending));
    EXPECT_FALSE(IsScheduledPath(L"C:\\Corvane\\UDF\\cvl12.tmp", {}));
}

// Only the launcher's own names go: a file of the old shape may as well be the product's.
TEST(LeftoverTest, TemporariesOfAnInterruptedRunAreDeletedOnTheNext) {
    const TempDir dir("leftovers");
    for (const char* name :
         {"cvl-00000001.tmp", "CVL-ABCDEF12.TMP", "Forms.udf", "other.tmp", "cvl-00000002.udf", "cvl0042.tmp",
          "CVLAB.TMP", "cvl-0000001.tmp", "cvl-ABCDEFGH.tmp"}) {
        ASSERT_TRUE(WriteBytes(dir.Path() + name, "x"));
    }
    ASSERT_TRUE(SetFileAttributesA((dir.Path() + "CVL-ABCDEF12.TMP").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(MakeDirs(dir.Path() + "cvl-00000003.tmp"));
    DeleteLeftoverTemporaries(dir.Path().c_str());
    EXPECT_FALSE(Exists(dir.Path() + "cvl-00000001.tmp"));
    EXPECT_FALSE(Exists(dir.Path() + "CVL-ABCDEF12.TMP")) << "read-only leftovers go too";
    EXPECT_TRUE(Exists(dir.Path() + "cvl-00000003.tmp")) << "a folder is never a leftover";
    EXPECT_EQ(FileNamesIn(dir.Path()),
              (std::set<std::string>{"Forms.udf", "other.tmp", "cvl-00000002.udf", "cvl0042.tmp", "CVLAB.TMP",
                                     "cvl-0000001.tmp", "cvl-ABCDEFGH.tmp"}));
}

// ---- folders that are links ---------------------------------------------------------------------

TEST(WritableFolderTest, RefusesLinksAndWhatIsNoFolder) {
    struct Case {
        bool opened;
        DWORD byHandle;
        DWORD byPath;
        bool writable;
    };
    for (const Case& c : {Case{true, 0x10, 0x10, true}, Case{true, 0x30, 0x11, true},
                          Case{true, 0x10, 0x410, false}, // a Unix symlink under Wine: by path only
                          Case{true, 0x410, 0x10, false}, // a junction on Windows: by handle
                          Case{true, 0x410, 0x410, false}, Case{false, INVALID_FILE_ATTRIBUTES, 0x10, false},
                          Case{true, 0x20, 0x20, false}, Case{true, 0x10, INVALID_FILE_ATTRIBUTES, false}}) {
        EXPECT_EQ(IsWritableFolder(c.opened, c.byHandle, c.byPath), c.writable)
            << std::hex << c.byHandle << " " << c.byPath;
    }
}

TEST(TargetFolderTest, AnExistingFolderIsWritableWithOrWithoutItsBackslash) {
    const TempDir dir("target");
    EXPECT_FALSE(TargetFolder(dir.Path().c_str()).IsRefused());
    EXPECT_FALSE(TargetFolder(dir.Path().substr(0, dir.Path().size() - 1).c_str()).IsRefused());
    EXPECT_TRUE(TargetFolder((dir.Path() + "Missing\\").c_str()).IsRefused());
    ASSERT_TRUE(WriteBytes(dir.Path() + "file", "x"));
    EXPECT_TRUE(TargetFolder((dir.Path() + "file\\").c_str()).IsRefused());
}

// The folder is held so that it cannot be renamed away (and a link put in its place) during the
// copy; files still go into it.
TEST(TargetFolderTest, HeldFolderTakesFilesAndCannotBeRenamed) {
    const TempDir dir("held");
    ASSERT_TRUE(MakeDirs(dir.Path() + "UDF"));
    ASSERT_TRUE(WriteBytes(dir.Path() + "Forms.udf", "corrected"));
    const std::string udf = dir.Path() + "UDF";
    const std::string moved = dir.Path() + "Moved";
    bool renamedWhileHeld = false;
    {
        const TargetFolder folder((udf + "\\").c_str());
        ASSERT_FALSE(folder.IsRefused());
        const AnsiString folderPath((udf + "\\").c_str());
        const PatchList patch{
            {}, {PatchFile{(dir.Path() + "Forms.udf").c_str(), folderPath, "Forms.udf", ReplaceCalls()}}};
        EXPECT_EQ(PlacePatch(patch).copied, 1);
        EXPECT_EQ(ReadBytes(udf + "\\Forms.udf").value_or(""), "corrected");
        renamedWhileHeld = MoveFileExA(udf.c_str(), moved.c_str(), 0) != FALSE;
        if (renamedWhileHeld) {
            MoveFileExA(moved.c_str(), udf.c_str(), 0);
        }
    }
    EXPECT_TRUE(MoveFileExA(udf.c_str(), moved.c_str(), 0)) << "released with the guard";
    if (renamedWhileHeld) {
        GTEST_SKIP() << "Wine renames a folder held open without FILE_SHARE_DELETE; Windows refuses it";
    }
}

} // namespace
