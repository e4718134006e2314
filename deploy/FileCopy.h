#pragma once

#include "AnsiString.h"
#include "SafeReplace.h"

#include <vector>
#include <windows.h>

// What became of one file of the patch, for the run's record.
struct FileReport {
    AnsiString target;
    ReplaceReport replace;
    bool folderRefused = false; // its folder is a link (or none): nothing was written
};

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

// Replaces targetDir + name (targetDir with its trailing backslash) with source. A targetDir that
// is a link, or none, is not written into: the file fails.
CopyTally CopyFileIntoFolder(const AnsiString& source, const AnsiString& targetDir, const AnsiString& name,
                             const ReplaceCalls& calls = ReplaceCalls());

// Copies every file of sourceDir that matches mask into targetDir (both with their trailing
// backslash), replacing files of the same name. Not recursive; targetDir is never created, and a
// targetDir that is a link is not written into: each of its files fails. A failed copy does not
// stop the others. A missing or empty source folder tries none.
CopyTally CopyDirectoryFiles(const AnsiString& sourceDir, const AnsiString& targetDir, const AnsiString& mask,
                             const ReplaceCalls& calls = ReplaceCalls());

// One file to put into a folder: its source, its name there, and the calls that replace it (their
// copyFile may take the bytes from elsewhere than the source's path).
struct FolderFile {
    AnsiString source;
    AnsiString name;
    ReplaceCalls calls;
};

// Replaces targetDir + name for each of files, in their order. A targetDir that is a link, or none,
// is not written into: each file fails.
CopyTally CopyFilesIntoFolder(const AnsiString& targetDir, const std::vector<FolderFile>& files);
