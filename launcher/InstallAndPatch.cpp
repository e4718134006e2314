#include "InstallAndPatch.h"

#include "DirectoryTest.h"
#include "ErrorBox.h"
#include "FileCopy.h"
#include "FindInstallDir.h"
#include "Guard.h"
#include "InstallerCommandLine.h"
#include "PathText.h"
#include "RunAndWait.h"
#include "RunReport.h"
#include "WideText.h"
#include "WindowStation.h"

namespace {

void WriteFiles(const RunLog& log, const CopyTally& tally) {
    for (const FileReport& file : tally.files) {
        log.Write(FileLine(file));
    }
}

// The corrected program file, when the installation has its BIN\ folder.
CopyTally PatchProgramFile(const AnsiString& exeDir, const AnsiString& installDir, const RunLog& log) {
    if (!IsExistingDirectory(installDir + "BIN\\")) {
        log.Write(SkippedStepLine(installDir + "bin\\"));
        return CopyTally();
    }
    const CopyTally tally =
        CopyFileIntoFolder(exeDir + "Patch\\bin\\Corvadmin.exe", installDir + "bin\\", "Corvadmin.exe");
    WriteFiles(log, tally);
    return tally;
}

// The files of Patch\UDF\, when the installation has its UDF\ folder.
CopyTally PatchUdfFiles(const AnsiString& exeDir, const AnsiString& installDir, const RunLog& log) {
    if (!IsExistingDirectory(installDir + "UDF\\")) {
        log.Write(SkippedStepLine(installDir + "UDF\\"));
        return CopyTally();
    }
    const CopyTally tally = CopyDirectoryFiles(exeDir + "Patch\\UDF\\", installDir + "UDF\\", "*.*");
    WriteFiles(log, tally);
    return tally;
}

// The log gets a box's text before the box is shown: a run that never gets past the box still
// leaves the reason.
void ShowBox(const RunLog& log, const std::wstring& text) {
    log.Write(BoxLine(text, BoxesCanBeSeen()));
    ShowErrorBox(text);
}

// What the wait for the installation tells, written as it happens: a deployment tool's time-out on a
// process that never ends leaves the process in the log.
InstallationObserver LoggingObserver(const RunLog& log) {
    InstallationObserver observer;
    observer.waitingFor = [&log](DWORD processId, const std::wstring& programPath) {
        log.Write(WaitingForLine(processId, programPath));
    };
    observer.ended = [&log](DWORD processId, const std::wstring& programPath, DWORD exitCode) {
        log.Write(ProcessEndedLine(processId, programPath, exitCode));
    };
    observer.jobNotMade = [&log](DWORD error) { log.Write(JobNotMadeLine(error)); };
    return observer;
}

AnsiString FindInstallation(const RunLog& log) {
    const InstallDirSearch search = SearchInstallDir("Corvane\\");
    for (const InstallDirCandidate& candidate : search.candidates) {
        log.Write(CandidateLine(candidate));
    }
    log.Write(InstallationLine(search.installDir));
    return search.installDir;
}

} // namespace

DWORD RunLauncher() {
    const RunLog log = RunLog::OfThisSystem();
    const std::wstring exePath = OwnExePathW();
    const std::wstring arguments = ArgumentsOf(GetCommandLineW());
    log.Write(LauncherLine(exePath, LAUNCHER_VERSION_TEXT));
    log.Write(ArgumentsLine(arguments));
    log.Write(DesktopLine(BoxesCanBeSeen()));

    std::optional<DWORD> installerExitCode;
    const ExitCode own = RunGuarded(
        [&] { return InstallAndPatchFrom(exePath, SystemShortPath, arguments, log, installerExitCode); },
        [&](const AnsiString& boxText) { log.Write(BoxLine(WideFromAnsi(boxText), BoxesCanBeSeen())); });
    const DWORD exitCode = FinalExitCode(installerExitCode, own);
    log.Write(ExitLine(exitCode, installerExitCode));
    return exitCode;
}

ExitCode InstallAndPatchFrom(const std::wstring& exePath, ShortPathLookup shortPathOf,
                             const std::wstring& arguments, const RunLog& log,
                             std::optional<DWORD>& installerExitCode) {
    // When no ANSI form names the launcher's folder, SETUP.EXE cannot be started from it: the box
    // that says so shows the path as the user reads it, so that the reason can be seen.
    const std::optional<AnsiString> ansiExePath = AnsiExePath(exePath, shortPathOf);
    if (!ansiExePath) {
        log.Write("the launcher's folder has no name the ANSI calls can open (no short name)");
        ShowBox(log, StartFailureMessage(
                         ERROR_FILE_NOT_FOUND,
                         InstallerCommandLine(WideDirectoryPart(exePath) + L"SETUP.EXE", arguments)));
        return ExitCode::InstallerNotStarted;
    }
    const AnsiString exeDir = DirectoryPart(*ansiExePath);

    const std::wstring commandLine = InstallerCommandLine(WideFromAnsi(exeDir + "SETUP.EXE"), arguments);
    log.Write(InstallerStartLine(commandLine));
    const InstallerRun run = RunAndWait(commandLine, LoggingObserver(log));
    log.Write(InstallerEndLine(run));
    if (!run.started) {
        log.Write(BoxLine(run.failureText, run.failureShown));
        return ExitCode::InstallerNotStarted;
    }
    installerExitCode = run.exitCode;

    // Without an installation folder the patch steps would be tried against the working directory,
    // which has nothing to do with the installation: stop instead.
    const AnsiString installDir = FindInstallation(log);
    if (installDir.IsEmpty()) {
        return ExitCode::InstallationNotFound;
    }

    // The two steps are independent: the UDF files are copied whatever became of the program file.
    CopyTally patch = PatchProgramFile(exeDir, installDir, log);
    patch += PatchUdfFiles(exeDir, installDir, log);
    return PatchExitCode(patch.failed, patch.pending);
}
