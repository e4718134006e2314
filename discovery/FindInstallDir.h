#pragma once

#include "AnsiString.h"

#include <functional>
#include <optional>
#include <vector>
#include <windows.h>

// The product's installation directory, with its trailing backslash. The product's uninstall
// entry is looked for in three places, in this order: HKEY_LOCAL_MACHINE as this process sees it,
// HKEY_LOCAL_MACHINE in the 64-bit view, HKEY_CURRENT_USER. Each place offers the folder of the
// program its "UninstallString" starts, then its "InstallLocation"; the first of these that holds
// BIN\ or UDF\ is the installation. Empty text when none does. productKey is the name of the
// entry's key, with its trailing backslash ("Corvane\").
AnsiString FindInstallDir(const AnsiString& productKey);

// One place the installation was looked for, and what it gave.
struct InstallDirCandidate {
    AnsiString place;            // where the entry was read ("HKEY_LOCAL_MACHINE (64-bit view)")
    AnsiString valueName;        // "UninstallString" or "InstallLocation"
    AnsiString value;            // its text as read, expanded; empty when it is missing
    AnsiString folder;           // the fully qualified folder it names; empty when none
    bool isInstallation = false; // the folder holds BIN\ or UDF\: the search ends here
};

// The search that FindInstallDir makes, told place by place, up to the one that is the installation.
struct InstallDirSearch {
    std::vector<InstallDirCandidate> candidates;
    AnsiString installDir; // empty when no place names the installation
};
InstallDirSearch SearchInstallDir(const AnsiString& productKey);

// The program path at the start of a command line, as Windows reads it: the text between a
// leading double-quote character and the next one (or the end); else everything up to the first
// ".exe" (any case) that a blank, a double-quote character or the end follows; else the whole text.
AnsiString ProgramPathOf(const AnsiString& commandLine);

// The folder of the program that commandLine starts, or empty text unless that is a fully
// qualified directory. Windows takes "/" as a separator in the program's path, so the folder is
// read with "/" as "\", except a "/" after a blank or a tab, which starts a switch ("remove.bat /x").
AnsiString InstallDirFromUninstallString(const AnsiString& commandLine);

// The folder an "InstallLocation" value names: without a leading and a trailing double-quote
// character, "/" read as "\" as above, with a trailing backslash; empty text unless that is a fully
// qualified directory.
AnsiString InstallDirFromInstallLocation(const AnsiString& location);

// A drive and root ("C:\...") or a UNC share ("\\server\share\..."), ending with "\", with no ":"
// but the drive's and no "/".
bool IsFullyQualifiedDirectory(const AnsiString& dir);

// Whether a path names an existing folder.
using FolderTest = std::function<bool(const AnsiString& path)>;

// The first candidate that is a fully qualified directory holding BIN\ or UDF\ (the two folders
// the patch writes into), or empty text when none is.
AnsiString FirstInstallation(const std::vector<AnsiString>& candidates, const FolderTest& isFolder);

// Whether an environment variable is defined.
using VariableTest = std::function<bool(const AnsiString& name)>;

// text with its references to %ProgramFiles% and %CommonProgramFiles% (any case) turned into
// %ProgramW6432% and %CommonProgramW6432% where isDefined says the system has those, so that
// expanding it gives the folders a 64-bit program sees. References are read as Windows expands
// them: from one "%" to the next.
AnsiString With64BitFolderVariables(const AnsiString& text, const VariableTest& isDefined);

// ExpandEnvironmentStringsA's signature: a stand-in in tests.
using Expander = std::function<DWORD(LPCSTR source, LPSTR expanded, DWORD size)>;

// The longest text ExpandEnvironmentStrings takes as its source and gives as its result: 32K
// characters with the terminating zero. Wine's 32-bit one reads past a longer source and crashes;
// a longer result comes back cut.
constexpr int longestExpandableText = 32766;

// text with its environment variables expanded by expand, or nothing when text or its expansion
// is longer than longestExpandableText: such a value names no folder, and is never handed to expand.
std::optional<AnsiString> ExpandedText(const AnsiString& text, const Expander& expand);
