#pragma once

#include "AnsiString.h"
#include "FileVerdict.h"
#include "Handles.h"
#include "Manifest.h"

#include <string>
#include <windows.h>

// What the check of one file found, for the run's log.
struct FileCheckRecord {
    std::wstring path; // as the user reads it
    FileVerdict verdict = FileVerdict::Missing;
    DWORD error = ERROR_SUCCESS;  // what opening or reading reported
    bool copyFoundChange = false; // the bytes read for the copy were not the checked ones
};

// One file of the distribution, opened with read sharing only and checked against its manifest
// entry. While the object holds the file, no other process can write, truncate, rename or delete
// it, so that what is used later is what was checked.
class CheckedFile {
  public:
    // Opens and checks exeDir + entry's name (exeDir in the ANSI code page, with its backslash).
    CheckedFile(const AnsiString& exeDir, const ManifestEntry& entry);

    const ManifestEntry& Entry() const { return *entry_; }
    // The path as the ANSI calls open it, and as the user reads it.
    const AnsiString& Path() const { return path_; }
    std::wstring ShownPath() const;
    FileVerdict Verdict() const { return verdict_; }
    // The Windows error that opening or reading reported; ERROR_SUCCESS when there was none.
    DWORD Error() const { return error_; }

    // Gives up the hold: the caller keeps the file open until it no longer needs it unchanged.
    UniqueHandle ReleaseHold() { return std::move(file_); }

    // Writes the held file into the open file into, from its start, read again from the held
    // handle and hashed on the way. FALSE with ERROR_FILE_INVALID when the bytes written are not
    // the checked ones (a writer on a file server is not bound by the hold), with the system's
    // error when reading or writing failed.
    BOOL CopyInto(HANDLE into);
    // Whether a CopyInto found other bytes than the check did.
    bool CopyFoundChange() const { return copyFoundChange_; }

    FileCheckRecord Record() const {
        return FileCheckRecord{ShownPath(), verdict_, error_, copyFoundChange_};
    }

  private:
    FileFacts ReadFacts();

    const ManifestEntry* entry_;
    AnsiString exeDir_;
    AnsiString path_;
    UniqueHandle file_;
    FileVerdict verdict_ = FileVerdict::Missing;
    DWORD error_ = ERROR_SUCCESS;
    bool copyFoundChange_ = false;
};
