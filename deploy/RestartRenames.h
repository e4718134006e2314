#pragma once

#include "AnsiString.h"

#include <string>
#include <vector>
#include <windows.h>

// The renames Windows carries out at the next restart (PendingFileRenameOperations), as they bear
// on the launcher's temporary files: those that wait for the restart are kept, and one that would
// put an older file back over a file replaced since is removed.

// One scheduled rename, its paths as the registry holds them: from "\??\C:\dir\file", to
// "!\??\C:\dir\file" (replacing) or empty (a deletion).
struct ScheduledRename {
    std::wstring from;
    std::wstring to;
};

// path as Windows names the file it opens: without the "!" and "\??\" of a scheduled rename,
// "/" read as "\", doubled backslashes, "." and ".." taken out, no trailing backslash. Case is
// kept. An empty path stays empty.
std::wstring NormalPath(const std::wstring& path);

// Whether two paths name the same file: their normal forms, without regard to case. An empty path
// names none.
bool IsSamePath(const std::wstring& left, const std::wstring& right);

// Whether path is named in the entries of PendingFileRenameOperations, as a source or as a
// destination.
bool IsScheduledPath(const std::wstring& path, const std::vector<std::wstring>& pendingEntries);

// The entries in pairs, source and destination; a lone last entry is none.
std::vector<ScheduledRename> ScheduledRenames(const std::vector<std::wstring>& pendingEntries);

// The launcher's temporary files (the exact temporary shape, in target's own folder) that wait to
// replace target at the restart, as plain paths. A rename of another program's file, or of one in
// another folder, is not the launcher's to undo.
std::vector<std::wstring> CopiesWaitingFor(const std::wstring& target,
                                           const std::vector<ScheduledRename>& renames);

// The entries of PendingFileRenameOperations; none when the value is missing.
std::vector<std::wstring> ReadPendingRenames();

// Deletes the temporary files an interrupted earlier run left in folder (with its trailing
// backslash), except those that still wait for the restart. Only names of the exact temporary
// shape (TemporaryName.h) go: any other file is the product's.
void DeleteLeftoverTemporaries(const AnsiString& folder);

// A copy that an earlier run left to replace a file at the restart, found when the file was
// replaced at once: removed, so that the restart does not put the older file back, or not
// (error: why).
struct WaitingCopy {
    std::wstring path;
    DWORD error = ERROR_SUCCESS;
};

// Removes the copies waiting to replace target (CopiesWaitingFor), each through the handle that
// opened it, never through a link put in its place. A copy gone already is not listed.
std::vector<WaitingCopy> RemoveCopiesWaitingFor(const AnsiString& target,
                                                const std::vector<ScheduledRename>& renames);
