#pragma once

#include <optional>
#include <string>
#include <vector>

// The folders that tell a process of the installation from what it leaves running. Each is a
// Unicode long path with its trailing backslash: an installer's process is reported by its long
// path, while TEMP is often set in 8.3 form ("C:\Users\ADMINI~1\...") and the launcher may reach its
// own folder through its short form.
struct InstallationFolders {
    std::vector<std::wstring> temporary; // the launcher's TEMP, %SystemRoot%\Temp, %SystemRoot%\SystemTemp
    std::wstring distribution;           // where SETUP.EXE lies
    std::vector<std::wstring> system;    // System32 and, on 64-bit Windows, SysWOW64: msiexec.exe's home
    std::wstring windows;                // %SystemRoot%: the system's own helper processes
};

// Whether a process with this program file is part of the installation, so that the launcher waits
// for it: a program in a temporary folder (a SETUP.EXE that copied itself there, a bootstrapper's
// unpacked installer), in the distribution folder or below it, or the Windows Installer client.
// Anything else is what the installation leaves running (the installed product, a browser on a
// readme) or a helper of the system's own (Wine's explorer.exe joins the job and never ends).
// A path not yet known (the query can fail for a moment right after the process was created)
// counts as part of the installation until it is known.
bool IsPartOfInstallation(const std::optional<std::wstring>& programPath, const InstallationFolders& folders);

// Whether path lies in folder (with its trailing backslash) or below it, without regard to case.
bool IsInFolder(const std::wstring& path, const std::wstring& folder);

// folder with a trailing backslash; empty stays empty.
std::wstring WithTrailingBackslash(const std::wstring& folder);
