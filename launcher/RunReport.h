#pragma once

#include "CheckedFile.h"
#include "ExitCode.h"
#include "FileCopy.h"
#include "FindInstallDir.h"
#include "LauncherLock.h"
#include "RunAndWait.h"

#include <optional>
#include <string>
#include <windows.h>

// The lines of the run's log, in a reader's words (UTF-8), made from the outcomes that the steps
// return. Nothing here writes: the sequence hands the lines to the log. Every text the launcher did
// not write itself becomes part of a line through LogValue, so that each line stays one line.

// The system's text for an error code ("Access is denied."), without the line break it ends with,
// as the log writes it.
std::string SystemErrorText(DWORD error);
// "error 5 (Access is denied.)"
std::string ErrorWords(DWORD error);

std::string LauncherLine(const std::wstring& exePath, const std::string& version);
// What became of the mutex that lets one launcher run at a time (named name), with the system's
// error where one decided it.
std::string LockLine(const std::wstring& name, LockStep outcome, DWORD error);
std::string ArgumentsLine(const std::wstring& arguments);
std::string DesktopLine(bool visible);
std::string InstallerStartLine(const std::wstring& commandLine);
// How the installer's run ended: its exit code and how long it ran, or why it could not start.
std::string InstallerEndLine(const InstallerRun& run);
// The process created for the checked SETUP.EXE runs another file (its path as Windows names it,
// empty when unknown): it was ended before it ran.
std::string OtherImageLine(const std::wstring& imagePath);
// The processes of the installation that outlive SETUP.EXE and are waited for, and a job that
// could not be made.
std::string WaitingForLine(DWORD processId, const std::wstring& programPath);
std::string ProcessEndedLine(DWORD processId, const std::wstring& programPath, DWORD exitCode);
std::string JobNotMadeLine(DWORD error);
// The check of a file against the manifest built into the launcher, and a file of Patch\UDF that
// the manifest does not list.
std::string CheckLine(const FileCheckRecord& check);
std::string UnlistedFileLine(const AnsiString& path);
std::string CandidateLine(const InstallDirCandidate& candidate);
std::string InstallationLine(const AnsiString& installDir);
std::string SkippedStepLine(const AnsiString& folder);
std::string FileLine(const FileReport& file);
// A copy that an earlier run left to replace target at the restart, found when target was replaced
// at once: removed, or why not.
std::string WaitingCopyLine(const AnsiString& target, const WaitingCopy& copy);
// An entry of Patch\UDF that was not copied because its name is no plain file name in the ANSI
// code page: its path as Windows lists it, and why.
std::string RefusedEntryLine(const RefusedEntry& entry);
// A box's text on one line, and whether it could be shown.
std::string BoxLine(const std::wstring& text, bool shown);
// The run's last line: the exit code and what it means; said to be the installer's own when it is.
std::string ExitLine(DWORD exitCode, std::optional<DWORD> installerCode);
