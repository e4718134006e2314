#pragma once

#include "Handles.h"
#include "SecurityDescriptor.h"

#include <memory>
#include <string>
#include <windows.h>

// Where a log lives and when it is turned over.
struct LogPlace {
    std::wstring logsFolder;  // the folder that holds the log's folder ("C:\Windows\Logs"), no trailing "\"
    std::wstring subfolder;   // made inside logsFolder when missing ("Software")
    std::wstring fileName;    // "CorvaneLauncher.log"
    std::wstring oldFileName; // the one older generation kept ("CorvaneLauncher.old.log")
    ULONGLONG turnOverAbove = 0; // a log larger than this becomes the old one before a run appends
};

// The security descriptor a new log file gets: full access for the system and the Administrators
// group alone, protected from the folder's inheritable entries. The arguments the log records may
// carry secrets (a password given to an MSI as a property).
LocalSecurityDescriptor LogFileSecurity();

// Whether a file opened for the log may be written: not a directory, not a link of any kind, and
// with this one name (a second hard link would let another name read or place what is written).
bool IsWritableLogFile(DWORD attributes, DWORD linkCount);

// A log file that a run appends to, line by line; a second run that starts meanwhile (and ends at
// once) appends beside it, each line whole. The launcher runs as administrator, often as the system
// account, so nothing is written through a link: both folders are held open from their check until
// the log is closed (no delete sharing, so they cannot be swapped for a link meanwhile), and the
// file itself is opened as what its name is, not as what a link names. A log that cannot be opened
// safely is not written at all; nothing else of the run depends on it.
class LogFile {
  public:
    explicit LogFile(const LogPlace& place);

    bool IsOpen() const { return file_.valid(); }
    // Appends bytes at the end of the log; false when they could not be written.
    bool Append(const std::string& bytes) const;

  private:
    UniqueHandle logsFolder_;
    UniqueHandle subfolder_;
    UniqueHandle file_;
};
