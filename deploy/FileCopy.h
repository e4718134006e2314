#pragma once

#include "AnsiString.h"
#include "PlainFileName.h"
#include "RestartRenames.h"
#include "SafeReplace.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

// What became of one file of the patch, for the run's record.
struct FileReport {
    AnsiString target;
    ReplaceReport replace;
    bool folderRefused = false; // its folder is a link (or none): nothing was written
    // Held open by another program when it was first tried: how long it was waited for, until it was
    // replaced or left as the ladder ends for a held file.
    std::optional<DWORD> heldMs;
    // Replaced at once: the copies an earlier run left to replace it at the restart, each removed or
    // not.
    std::vector<WaitingCopy> waitingCopies = {};
};

// How a file counts in the tally: a file replaced at once whose older copy still waits for the
// restart is failed, since the restart would put that older file back.
CopyOutcome CountedOutcome(const FileReport& file);

// How the files of one patch step ended.
struct CopyTally {
    int copied = 0;
    int pending = 0; // replaced at the next restart
    int failed = 0;
    std::vector<FileReport> files;

    void Add(CopyOutcome outcome);
    void Add(const FileReport& file);
    CopyTally& operator+=(const CopyTally& other);
};

// Whether a directory entry is a file that the patch copies: everything but directories, whatever
// its other attribute bits (normal, compressed, not indexed, encrypted, temporary, offline ...).
bool IsCopiedEntry(const AnsiString& name, DWORD attributes);

// The names of the entries of folder (with its trailing backslash) that match mask and that the
// patch copies, in the order the system lists them. Not recursive; none for a missing folder.
std::vector<AnsiString> CopiedFileNames(const AnsiString& folder, const AnsiString& mask);

// An entry of a folder that the patch does not copy: its path as Windows lists it, and why its
// name is no plain file name in the code page of the ANSI calls.
struct RefusedEntry {
    std::wstring path;
    FileNameVerdict reason;
};

// The files of a folder that the patch copies, by the names the ANSI calls open them by, and the
// entries refused for their names.
struct ListedFiles {
    std::vector<AnsiString> names;
    std::vector<RefusedEntry> refused;
};

// The files (no folders) of folder (with its trailing backslash) that match mask, listed by the
// Unicode calls and each named in codePage exactly, or refused as AnsiFileNameOf decides. In the
// order the system lists them; not recursive; none for a missing folder.
ListedFiles ListFilesByExactName(const AnsiString& folder, const AnsiString& mask, UINT codePage);

// One file of the patch: where its bytes come from, the installation's folder (with its trailing
// backslash) and the name it takes there, and the calls that write it: their copyFile reads the
// source's path, or the held handle of a checked file.
struct PatchFile {
    AnsiString source;
    AnsiString targetDir;
    AnsiString name;
    ReplaceCalls calls;
};

// The whole patch: the installation's folders it writes into, each with its trailing backslash,
// and its files in the order they are placed.
struct PatchList {
    std::vector<AnsiString> folders;
    std::vector<PatchFile> files;
};

// The clock and the pause of the wait for held files: the system's by default, stand-ins in tests.
struct WaitCalls {
    std::function<ULONGLONG()> now = GetTickCount64;
    std::function<void(DWORD)> sleep = Sleep;
};

// Puts the files of patch in place, in order. Each folder (those listed and those the files name)
// is held from its check until the last file is placed; a folder that is a link, or none, is not
// written into, and each of its files fails; the temporary files an interrupted earlier run left
// in the others are deleted first. A failed file does not stop the others. Files held open by
// another program are tried again as HeldFileWait.h says; only those still held then are
// scheduled for the restart (or fail where that is refused). A file replaced at once has the copies
// that earlier runs left to replace it at the restart removed. The tally lists the files in order.
CopyTally PlacePatch(const PatchList& patch, const WaitCalls& wait = WaitCalls());

// The files of sourceDir that match mask, placed into targetDir (both with their trailing
// backslash), replacing files of the same name, as PlacePatch places them. Not recursive;
// targetDir is never created. A missing or empty source folder tries none.
CopyTally CopyDirectoryFiles(const AnsiString& sourceDir, const AnsiString& targetDir, const AnsiString& mask,
                             const ReplaceCalls& calls = ReplaceCalls());
