#pragma once

#include "ExitCode.h"
#include "OwnPath.h"
#include "RunLog.h"

#include <optional>
#include <string>
#include <windows.h>

// The launcher's whole run: runs the installer beside the launcher with the launcher's own
// arguments and waits for it, then patches the installation it made, recording each step in the
// system's log. Gives the process exit code, from the installer's code and the launcher's outcome;
// 1618 at once, with nothing started, while another launcher runs on the machine.
DWORD RunLauncher();

// The sequence for the launcher at exePath (its full Unicode path), with the short-path lookup
// given: the installer gets arguments after its quoted path, each step is written to log, and
// installerExitCode receives the installer's exit code once it has ended (so that it survives an
// error that stops the sequence later). Gives the launcher's own outcome.
ExitCode InstallAndPatchFrom(const std::wstring& exePath, ShortPathLookup shortPathOf,
                             const std::wstring& arguments, const RunLog& log,
                             std::optional<DWORD>& installerExitCode);
