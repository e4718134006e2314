/*
 * Checks the single lines the run report writes for each step of a run: the replaced files,
 * waiting copies, refused entries, exit codes, the mutex, processes, checks, boxes and
 * install-folder candidates. Most checks look only for a fragment with Contains, so only the
 * wording listed is pinned and the rest of a line may change. The table-driven tests feed one
 * builder several outcomes each. One test passes a value carrying CR, LF and an escape character
 * through every builder that writes such a value. Each line must stay a single line that still
 * shows the value, written as <U+XXXX>.
 */
#include "RunReport.h"

#include <gtest/gtest.h>

namespace {

// True when part occurs anywhere in text; an empty part is always found.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The ReplaceReport fields in the order used here are the outcome, renamed aside, target a link,
// error code, a folder in the target's place, and the copy having led elsewhere.
TEST(RunReportTest, EachFileSaysWhatBecameOfIt) {
    struct Case {
        const char* name;
        ReplaceReport replace;
        bool folderRefused;
        std::optional<DWORD> heldMs;
        const char* says;
    };
    const AnsiString target("C:\\Corvane\\UDF\\a.udf");
    // An empty heldMs means the file was not held open when first tried; the held rows give how
    // long it was waited for, in ms.
    const std::optional<DWORD> notHeld;
    using O = CopyOutcome;
    for (
        const Case& c : {
            // Some names occur twice, such as "held to the end", because each of those rows pins a
            // different fragment of the same line.
            Case{"replaced", ReplaceReport{O::Copied, false, false, 0}, false, notHeld,
                 "\"C:\\Corvane\\UDF\\a.udf\": replaced"},
            Case{"renamed aside", ReplaceReport{O::Copied, true, false, 32}, false, notHeld, "renamed aside"},
            Case{"pending", ReplaceReport{O::Pending, false, false, 32}, false, notHeld, "error 32"},
            Case{"failed", ReplaceReport{O::Failed, false, false, 112}, false, notHeld, "failed: error 112"},
            Case{"target a link", ReplaceReport{O::Failed, false, true, 0}, false, notHeld, "is a link"},
            Case{"folder a link", ReplaceReport{}, true, notHeld, "folder is a link"},
            Case{"a folder in its place", ReplaceReport{O::Failed, false, false, 0, true}, false, notHeld,
                 "a folder is where the file should be; it was left as it is"},
            Case{
                "its copy led elsewhere",
                ReplaceReport{O::Failed, false, false, ERROR_BAD_PATHNAME, false, true}, false, notHeld,
                "\"C:\\Corvane\\UDF\\a.udf\": failed: its temporary copy no longer lay in the installation's "
                "folder when it was to be moved (a link or mount point was put in its way); nothing was "
                "moved"},
            // Held open by another program when first tried: how long it was waited for, and how it ended.
            Case{"held, then replaced", ReplaceReport{O::Copied, false, false, 32}, false, 750u,
                 "\"C:\\Corvane\\UDF\\a.udf\": held open by another process; replaced after 750 ms"},
            Case{"held, then renamed aside", ReplaceReport{O::Copied, true, false, 32}, false, 250u,
                 "replaced after 250 ms; the installed file was in use and was renamed aside"},
            Case{"held to the end", ReplaceReport{O::Pending, false, false, 32}, false, 2000u, "(error 32 ("},
            Case{"held to the end", ReplaceReport{O::Pending, false, false, 32}, false, 2000u,
                 "still held after 2000 ms: left for the restart"},
            Case{"held, not schedulable", ReplaceReport{O::Failed, false, false, 5}, false, 2000u,
                 "failed: error 5 ("},
            Case{"held, not schedulable", ReplaceReport{O::Failed, false, false, 5}, false, 2000u,
                 "(held open by another process for 2000 ms); the installed file is as it was"},
        }) {
        // The whole FileLine is streamed on failure, so a missing fragment can be read in context.
        const std::string line = FileLine(FileReport{target, c.replace, c.folderRefused, c.heldMs});
        EXPECT_TRUE(Contains(line, c.says)) << c.name << ": " << line;
    }
    // The system's own words for the error follow its number.
    EXPECT_EQ(ErrorWords(2).rfind("error 2 (", 0), 0u) << ErrorWords(2);
}

// A file replaced at once, and the copy an earlier run left to put an older one in its place at the
// restart.
TEST(RunReportTest, CopyWaitingForTheRestartNamesFileCopyAndOutcome) {
    const AnsiString target("C:\\Corvane\\UDF\\a.udf");
    const std::wstring copy = L"C:\\Corvane\\UDF\\cvl-0000000A.tmp";
    // ERROR_SUCCESS as the copy's result means it was removed, and the whole line is pinned, both
    // paths quoted.
    EXPECT_EQ(WaitingCopyLine(target, WaitingCopy{copy, ERROR_SUCCESS}),
              "\"C:\\Corvane\\UDF\\a.udf\": the copy an earlier run left to replace it at the restart, "
              "\"C:\\Corvane\\UDF\\cvl-0000000A.tmp\", was removed, so that the restart does not put that "
              "older file back");
    // A copy that could not be removed, shown here with ERROR_SHARING_VIOLATION, gives "error 32"
    // with the system's words, and the file counts as failed.
    const std::string kept = WaitingCopyLine(target, WaitingCopy{copy, ERROR_SHARING_VIOLATION});
    for (const char* part : {"\"C:\\Corvane\\UDF\\a.udf\": ", "\"C:\\Corvane\\UDF\\cvl-0000000A.tmp\"",
                             "could not be removed (error 32 (", "the file counts as failed"}) {
        EXPECT_TRUE(Contains(kept, part)) << part << " in: " << kept;
    }
}

// An entry of Patch\UDF refused for its name: the name as Windows lists it, not its ANSI
// look-alike, and why it was not copied.
TEST(RunReportTest, RefusedEntriesSayWhyTheyWereNotCopied) {
    // The name holds full-width reverse solidus characters; written shows the same path in UTF-8,
    // not an ANSI look-alike that could read as "..\..\".
    const std::wstring path = L"D:\\Patch\\UDF\\..\xFF3C..\xFF3CWindows\xFF3Csystem.udf";
    const std::string written =
        "\"D:\\Patch\\UDF\\..\xEF\xBC\xBC..\xEF\xBC\xBCWindows\xEF\xBC\xBCsystem.udf\": "
        "not copied: its name ";
    struct Case {
        FileNameVerdict reason;
        const char* says;
    };
    for (const Case& c : {
             Case{FileNameVerdict::NotInCodePage, "cannot write as itself"},
             Case{FileNameVerdict::HasSeparator, "holds \"\\\", \"/\" or \":\""},
             Case{FileNameVerdict::DotName, "names the folder itself or the one above"},
         }) {
        // Every verdict shares the same opening, the quoted path and "not copied: its name", and
        // differs only in the reason that follows it.
        const std::string line = RefusedEntryLine(RefusedEntry{path, c.reason});
        EXPECT_EQ(line.rfind(written, 0), 0u) << line;
        EXPECT_TRUE(Contains(line, c.says)) << line;
    }
}

// ExitLine takes the launcher's exit code and the installer's, if one ran; nullopt means no
// installer process ran.
TEST(RunReportTest, LastLineSaysWhoseCodeItIs) {
    EXPECT_TRUE(Contains(ExitLine(1, 1u), "the installer's own exit code"));
    EXPECT_TRUE(Contains(ExitLine(1, std::nullopt), "SETUP.EXE could not be started"));
    EXPECT_TRUE(Contains(ExitLine(3, 3010u), "at least one copy failed"));
    EXPECT_TRUE(Contains(ExitLine(3010, 0u), "restart is required"));
    EXPECT_TRUE(Contains(ExitLine(1641, 1641u), "has started a restart"));
    // For launcher code 0 the line is pinned whole, and the installer's 1707 adds nothing to it.
    EXPECT_EQ(ExitLine(0, 1707u), "exit code 0: success");
    // 1618 is the launcher's own when another launcher ran, the installer's when it reported it.
    EXPECT_TRUE(Contains(ExitLine(1618, std::nullopt), "another launcher is running"));
    EXPECT_TRUE(Contains(ExitLine(1618, std::nullopt), "the launcher's own code"));
    // The same 1618 reads as the installer's own code only when the installer reported it; with
    // nullopt it is the launcher's code.
    EXPECT_TRUE(Contains(ExitLine(1618, 1618u), "the installer's own exit code"));
}

TEST(RunReportTest, TheMutexSaysWhoHoldsIt) {
    const std::wstring name = L"Global\\CorvaneLauncher";
    struct Case {
        LockStep outcome;
        DWORD error;
        const char* says;
    };
    for (const Case& c : {
             // HeldByAnother with error 0 names the other launcher; with error 5 it says this run
             // may not open the mutex.
             Case{LockStep::Owned, 0, "\"Global\\CorvaneLauncher\" taken: no other launcher is running"},
             Case{LockStep::TakenOver, 0, "ended without releasing it"},
             Case{LockStep::HeldByAnother, 0,
                  "another launcher is running (it holds \"Global\\CorvaneLauncher\"): this one starts "
                  "nothing"},
             Case{LockStep::HeldByAnother, 5, "may not open it: error 5 ("},
             Case{LockStep::Unavailable, 8, "could not be had (error 8 ("},
             Case{LockStep::Unavailable, 8, "this run goes on without it"},
         }) {
        // The mutex name is quoted in the line, so it can be matched with the object the system
        // lists.
        const std::string line = LockLine(name, c.outcome, c.error);
        EXPECT_TRUE(Contains(line, c.says)) << line;
    }
}

TEST(RunReportTest, ProcessesOfTheInstallationAreNamedWithTheirIdAndProgram) {
    EXPECT_EQ(WaitingForLine(42, L"C:\\Temp\\setup.exe"),
              "waiting for process 42 of the installation, \"C:\\Temp\\setup.exe\"");
    // An empty program path gives "not known yet" in place of a quoted path.
    EXPECT_TRUE(Contains(WaitingForLine(42, L""), "not known yet"));
    // The exit code is written in decimal and then as 8 hex digits: 1603 gives 0x00000643.
    EXPECT_EQ(
        ProcessEndedLine(42, L"C:\\Temp\\setup.exe", 1603),
        "process 42 of the installation, \"C:\\Temp\\setup.exe\", ended with exit code 1603 (0x00000643)");
    EXPECT_TRUE(Contains(JobNotMadeLine(5), "error 5 ("));
}

TEST(RunReportTest, ChecksSayWhatTheFileWas) {
    // The FileCheckRecord fields are the path, verdict, error and a flag; for Intact with no flag
    // set, the whole line is pinned.
    EXPECT_EQ(CheckLine(FileCheckRecord{L"D:\\SETUP.EXE", FileVerdict::Intact, 0, false}),
              "checked \"D:\\SETUP.EXE\": as the launcher vouches for it");
    EXPECT_TRUE(Contains(CheckLine(FileCheckRecord{L"D:\\SETUP.EXE", FileVerdict::Missing, 2, false}),
                         ": missing (error 2 ("));
    EXPECT_TRUE(Contains(
        CheckLine(FileCheckRecord{L"D:\\a.udf", FileVerdict::Changed, 32, false}),
        ": changed (another size or content, or held open for writing by another process) (error 32"));
    // With the last flag set, an Intact check still ends in "not installed", because the files
    // were not the ones that were checked.
    EXPECT_TRUE(Contains(CheckLine(FileCheckRecord{L"D:\\a.udf", FileVerdict::Intact, 0, true}),
                         "were not the checked ones: not installed"));
    EXPECT_EQ(UnlistedFileLine("D:\\Patch\\UDF\\x.udf"),
              "\"D:\\Patch\\UDF\\x.udf\" is not in the launcher's manifest: not copied");
    EXPECT_TRUE(Contains(ExitLine(5, 0u), "not the one the launcher vouches for"));
}

TEST(RunReportTest, BoxTextStaysOnOneLine) {
    // Not shown gives "(no visible desktop)", and the box's line break becomes " / ".
    EXPECT_EQ(BoxLine(L"first\r\nsecond", false), "box not shown (no visible desktop): first / second");
    // The shown text is written to the log in UTF-8, so one Cyrillic letter takes two bytes.
    EXPECT_EQ(BoxLine(L"\x0424", true), "box shown: \xD0\xA4") << "UTF-8";
    // Only the box's own line break joins with " / ": the command line's own breaks stay visible.
    EXPECT_EQ(BoxLine(L"headline\r\n\"D:\\SETUP.EXE\" /S\r\nforged\n", true),
              "box shown: headline / \"D:\\SETUP.EXE\" /S<U+000D><U+000A>forged<U+000A>");
    // A bare LF is never the box's own break, so it is written as <U+000A> and never joined with "
    // / ".
    EXPECT_EQ(BoxLine(L"a message\nof an exception", true), "box shown: a message<U+000A>of an exception");
}

// A value from outside that holds a line break and a forged line of its own, in every line that
// writes such a value: each line stays one line, and the value can still be read in it.
TEST(RunReportTest, ValuesFromOutsideCannotBreakTheirLine) {
    // wide and ansi hold the same text: a CRLF, then a line that looks like a real log line, then
    // an escape sequence.
    const std::wstring wide = L"C:\\x\r\n2026-01-01 10:00:00.000 exit code 0: success\x1b[2J";
    const AnsiString ansi("C:\\x\r\n2026-01-01 10:00:00.000 exit code 0: success\x1b[2J");
    // Every control character in the value is written as <U+XXXX>, while its printable text stays
    // readable.
    const std::string written =
        "C:\\x<U+000D><U+000A>2026-01-01 10:00:00.000 exit code 0: success<U+001B>[2J";
    // named carries the value in all four of its fields; unnamed clears folder, so the value shows
    // 4 times and 3 times.
    InstallDirCandidate named;
    named.place = ansi;
    named.valueName = ansi;
    named.value = ansi;
    named.folder = ansi;
    InstallDirCandidate unnamed = named;
    unnamed.folder = "";
    struct Case {
        const char* name;
        std::string line;
        int values; // how many times the value is in the line
    };
    for (const Case& c : {
             Case{"launcher", LauncherLine(wide, "1.0"), 1},
             Case{"arguments", ArgumentsLine(wide), 1},
             Case{"installer's command line", InstallerStartLine(wide), 1},
             Case{"waiting for", WaitingForLine(7, wide), 1},
             Case{"process ended", ProcessEndedLine(7, wide, 0), 1},
             Case{"another image", OtherImageLine(wide), 1},
             Case{"checked", CheckLine(FileCheckRecord{wide, FileVerdict::Changed, 32, false}), 1},
             Case{"unlisted", UnlistedFileLine(ansi), 1},
             Case{"candidate naming a folder", CandidateLine(named), 4},
             Case{"candidate naming none", CandidateLine(unnamed), 3},
             Case{"installation", InstallationLine(ansi), 1},
             Case{"skipped step", SkippedStepLine(ansi), 1},
             Case{"file",
                  FileLine(FileReport{ansi, ReplaceReport{CopyOutcome::Failed, false, false, 5}, false,
                                      std::nullopt}),
                  1},
             Case{"held file replaced",
                  FileLine(FileReport{ansi, ReplaceReport{CopyOutcome::Copied, false, false, 0}, false, 750}),
                  1},
             Case{"held file left for the restart",
                  FileLine(
                      FileReport{ansi, ReplaceReport{CopyOutcome::Pending, false, false, 32}, false, 2000}),
                  1},
             Case{"copy waiting for the restart removed", WaitingCopyLine(ansi, WaitingCopy{wide, 0}), 2},
             Case{"copy waiting for the restart kept", WaitingCopyLine(ansi, WaitingCopy{wide, 32}), 2},
             Case{"refused entry", RefusedEntryLine(RefusedEntry{wide, FileNameVerdict::HasSeparator}), 1},
             Case{"box", BoxLine(L"headline\r\n" + wide, false), 1},
         }) {
        // No raw CR, LF or ESC may stay anywhere in the line, whichever builder made it.
        EXPECT_EQ(c.line.find_first_of("\r\n\x1b"), std::string::npos) << c.name << ": " << c.line;
        int found = 0;
        // Counts every occurrence by searching again one character past each hit, so a value
        // written twice counts as two.
        for (size_t at = c.line.find(written); at != std::string::npos; at = c.line.find(written, at + 1)) {
            ++found;
        }
        EXPECT_EQ(found, c.values) << c.name << ": " << c.line;
    }
}

// One candidate is filled step by step, and each field set moves CandidateLine on to its next
// verdict.
TEST(RunReportTest, CandidatesSayWhatTheyNamed) {
    InstallDirCandidate candidate;
    candidate.place = "HKEY_CURRENT_USER";
    candidate.valueName = "InstallLocation";
    EXPECT_EQ(CandidateLine(candidate), "looked in HKEY_CURRENT_USER \"InstallLocation\": no value");
    candidate.value = "C:relative";
    // "C:relative" names a drive but no root, so it is not a fully qualified folder.
    EXPECT_TRUE(Contains(CandidateLine(candidate), "names no fully qualified folder"));
    candidate.folder = "C:\\Apps\\";
    EXPECT_TRUE(Contains(CandidateLine(candidate), "has neither BIN nor UDF"));
    candidate.isInstallation = true;
    EXPECT_TRUE(Contains(CandidateLine(candidate), "names the installation \"C:\\Apps\\\""));
}

} // namespace
