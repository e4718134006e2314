// Files held open by another program for a moment: the schedule of the tries as a table, then the
// whole patch placed on real files whose moves are refused until a time of an injected clock.
#include "HeldFileWait.h"
#include "FileCopy.h"
#include "Printers.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(HeldFileWaitTest, TriesAboutEveryQuarterSecondForAtMostTwoSecondsInAll) {
    struct Case {
        ULONGLONG elapsedMs;
        std::size_t held;
        std::optional<DWORD> pause;
    };
    const std::optional<DWORD> giveUp;
    for (const Case& c : {
             Case{0, 0, giveUp}, // nothing held: no wait at all
             Case{900, 0, giveUp},
             Case{0, 1, 250u},
             Case{1, 1, 249u},
             Case{249, 1, 1u},
             Case{250, 1, 250u},
             Case{600, 3, 150u},   // a round that took long falls back on the next quarter
             Case{100, 300, 150u}, // however many files are held
             Case{1750, 1, 250u},
             Case{1999, 1, 1u}, // the last round, at two seconds
             Case{2000, 1, giveUp},
             Case{2001, 300, giveUp},
             Case{60000, 1, giveUp},
         }) {
        EXPECT_EQ(PauseBeforeNextTry(c.elapsedMs, c.held), c.pause)
            << c.elapsedMs << " ms, " << c.held << " held";
    }
}

// When each file's holder lets go, on the injected clock; none: never.
struct HeldFile {
    std::string name;
    std::optional<ULONGLONG> freeAtMs;
};

struct WaitCase {
    const char* name;
    std::vector<HeldFile> files;
    bool restartAllowed; // the schedule for the restart is accepted (administrator rights)
    std::vector<CopyOutcome> outcomes;
    std::vector<std::optional<DWORD>> heldMs;
    DWORD sleptMs; // in all, for the whole patch
};

std::ostream& operator<<(std::ostream& out, const WaitCase& c) {
    return out << c.name;
}

class PlacePatchWaitTest : public testing::TestWithParam<WaitCase> {
  protected:
    // Moves over a held file, and renames of it, are refused as Windows refuses them while another
    // process holds it without sharing; the schedule is only recorded.
    ReplaceCalls Calls() {
        ReplaceCalls calls;
        calls.copyFile = [this](LPCSTR from, HANDLE into) {
            ++copies;
            return CopyFileInto(from, into);
        };
        calls.moveFileByHandle = [this](HANDLE file, LPCSTR to) -> BOOL {
            if (IsHeldNow(to)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return FALSE;
            }
            return MoveFileByHandle(file, to);
        };
        calls.moveFileEx = [this](LPCSTR from, LPCSTR to, DWORD flags) -> BOOL {
            if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
                if (!GetParam().restartAllowed) {
                    SetLastError(ERROR_ACCESS_DENIED);
                    return FALSE;
                }
                scheduled.push_back(to != nullptr ? to : "");
                return TRUE;
            }
            if (IsHeldNow(from) || (to != nullptr && IsHeldNow(to))) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return FALSE;
            }
            return MoveFileExA(from, to, flags);
        };
        return calls;
    }

    bool IsHeldNow(LPCSTR path) const {
        for (const HeldFile& file : GetParam().files) {
            if (lstrcmpiA(path, (target.Path() + file.name).c_str()) == 0) {
                return !file.freeAtMs || clock < *file.freeAtMs;
            }
        }
        return false;
    }

    WaitCalls Clock() {
        WaitCalls wait;
        wait.now = [this] { return clock; };
        wait.sleep = [this](DWORD ms) {
            slept.push_back(ms);
            clock += ms;
        };
        return wait;
    }

    const TempDir source{"Patch UDF"};
    const TempDir target{"Installed UDF"};
    ULONGLONG clock = 1000000; // far from zero: only differences count
    std::vector<DWORD> slept;
    std::vector<std::string> scheduled;
    int copies = 0;
};

TEST_P(PlacePatchWaitTest, HeldFilesAreTriedAgainWithinOneBoundForThePatch) {
    const WaitCase& c = GetParam();
    PatchList patch{{target.Path().c_str()}, {}};
    const ReplaceCalls calls = Calls();
    for (const HeldFile& file : c.files) {
        ASSERT_TRUE(WriteBytes(source.Path() + file.name, "corrected"));
        ASSERT_TRUE(WriteBytes(target.Path() + file.name, "installed"));
        patch.files.push_back(
            PatchFile{(source.Path() + file.name).c_str(), target.Path().c_str(), file.name.c_str(), calls});
    }

    const CopyTally tally = PlacePatch(patch, Clock());

    ASSERT_EQ(tally.files.size(), c.files.size());
    for (size_t i = 0; i < c.files.size(); ++i) {
        SCOPED_TRACE(c.files[i].name);
        EXPECT_EQ(tally.files[i].replace.outcome, c.outcomes[i]);
        EXPECT_EQ(tally.files[i].heldMs, c.heldMs[i]);
        EXPECT_EQ(ReadBytes(target.Path() + c.files[i].name).value_or(""),
                  c.outcomes[i] == CopyOutcome::Copied ? "corrected" : "installed");
    }
    EXPECT_EQ(std::accumulate(slept.begin(), slept.end(), 0ul), c.sleptMs);
    for (const DWORD pause : slept) {
        EXPECT_LE(pause, heldFileRetryMs);
    }
    EXPECT_EQ(copies, static_cast<int>(c.files.size())) << "each temporary copy is written once, and kept";
    const int pending = tally.pending;
    EXPECT_EQ(scheduled.size(), static_cast<size_t>(pending));
    // A file left for the restart keeps its temporary copy beside it; no other stays.
    EXPECT_EQ(FileNamesIn(target.Path()).size(), c.files.size() + static_cast<size_t>(pending));
}

using O = CopyOutcome;
const std::optional<DWORD> notHeld;
const std::optional<ULONGLONG> never;
INSTANTIATE_TEST_SUITE_P(
    Table, PlacePatchWaitTest,
    testing::Values(
        WaitCase{"NotHeld", {{"Forms.udf", 0}}, true, {O::Copied}, {notHeld}, 0},
        // Let go after 600 ms: the round at 750 ms replaces it.
        WaitCase{"HeldForAMoment", {{"Forms.udf", 1000600}}, true, {O::Copied}, {750u}, 750},
        WaitCase{"HeldForGood", {{"Forms.udf", never}}, true, {O::Pending}, {2000u}, 2000},
        WaitCase{
            "HeldForGoodWithoutRestartRights", {{"Forms.udf", never}}, false, {O::Failed}, {2000u}, 2000},
        // One bound for the whole patch, not one for each file.
        WaitCase{"OneBriefOneForGood",
                 {{"Forms.udf", 1000300}, {"Labels.udf", never}, {"Reports.udf", 0}},
                 true,
                 {O::Copied, O::Pending, O::Copied},
                 {500u, 2000u, notHeld},
                 2000},
        WaitCase{"ManyHeldForGood",
                 {{"a.udf", never},
                  {"b.udf", never},
                  {"c.udf", never},
                  {"d.udf", never},
                  {"e.udf", never},
                  {"f.udf", never}},
                 true,
                 {O::Pending, O::Pending, O::Pending, O::Pending, O::Pending, O::Pending},
                 {2000u, 2000u, 2000u, 2000u, 2000u, 2000u},
                 2000}),
    [](const testing::TestParamInfo<WaitCase>& param) { return param.param.name; });

} // namespace
