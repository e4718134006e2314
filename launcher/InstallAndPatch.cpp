#include "InstallAndPatch.h"

#include "CheckedFile.h"
#include "ErrorBox.h"
#include "FailureMessage.h"
#include "FindInstallDir.h"
#include "Guard.h"
#include "InstallerCommandLine.h"
#include "LauncherLock.h"
#include "ManifestResource.h"
#include "PatchCheck.h"
#include "PatchPlan.h"
#include "PathText.h"
#include "RunAndWait.h"
#include "RunReport.h"
#include "WideText.h"
#include "WindowStation.h"

namespace {

// Places the patch; every folder it leaves out, every entry it refuses for its name and every file
// with what became of it go to the log. A refused entry counts as a failed file: the patch was not
// applied as shipped.
CopyTally PlacePlannedPatch(const PatchPlan& plan, const RunLog& log) {
    for (const AnsiString& folder : plan.missingFolders) {
        log.Write(SkippedStepLine(folder));
    }
    for (const RefusedEntry& entry : plan.refusedEntries) {
        log.Write(RefusedEntryLine(entry));
    }
    CopyTally tally = PlacePatch(plan.list);
    for (const FileReport& file : tally.files) {
        log.Write(FileLine(file));
        for (const WaitingCopy& copy : file.waitingCopies) {
            log.Write(WaitingCopyLine(file.target, copy));
        }
    }
    tally.failed += static_cast<int>(plan.refusedEntries.size());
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
    observer.notStarted = [&log](const InstallerRun& run) {
        log.Write(InstallerEndLine(run));
        log.Write(BoxLine(run.failureText, run.failureShown));
    };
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

// The first file whose copy read other bytes than its check: the patch is then not the vendor's.
const CheckedFile* FirstCopyThatFoundChange(const PatchCheck& patch) {
    for (const std::unique_ptr<CheckedFile>& file : patch.files) {
        if (file->CopyFoundChange()) {
            return file.get();
        }
    }
    return nullptr;
}

void WriteChecks(const RunLog& log, const PatchCheck& patch, const AnsiString& exeDir) {
    for (const FileCheckRecord& check : patch.Records()) {
        log.Write(CheckLine(check));
    }
    for (const AnsiString& unlisted : patch.unlistedUdfFiles) {
        log.Write(UnlistedFileLine(exeDir + "Patch\\UDF\\" + unlisted));
    }
}

// The patch of a launcher built with a manifest: checked as a whole and held, then copied from the
// held files. When one file is missing or changed, nothing of the patch is copied.
ExitCode PatchCheckedDistribution(const Manifest& manifest, const AnsiString& exeDir, const RunLog& log) {
    const PatchCheck patch = CheckPatch(manifest, exeDir);
    WriteChecks(log, patch, exeDir);
    if (const CheckedFile* failed = patch.FirstFailure()) {
        ShowBox(log, CheckFailureMessage(failed->Verdict(), failed->ShownPath()));
        return ExitCode::FileChanged;
    }
    const AnsiString installDir = FindInstallation(log);
    if (installDir.IsEmpty()) {
        return ExitCode::InstallationNotFound;
    }
    const CopyTally copies = PlacePlannedPatch(PlanFromCheck(patch, installDir), log);
    if (const CheckedFile* changed = FirstCopyThatFoundChange(patch)) {
        log.Write(CheckLine(changed->Record()));
        ShowBox(log, CheckFailureMessage(FileVerdict::Changed, changed->ShownPath()));
        return ExitCode::FileChanged;
    }
    return PatchExitCode(copies.failed, copies.pending);
}

// The patch as the launcher without a manifest copies it.
ExitCode PatchDistribution(const AnsiString& exeDir, const RunLog& log) {
    // Without an installation folder the patch steps would be tried against the working directory,
    // which has nothing to do with the installation: stop instead.
    const AnsiString installDir = FindInstallation(log);
    if (installDir.IsEmpty()) {
        return ExitCode::InstallationNotFound;
    }

    // The files are independent: the UDF files are copied whatever became of the program file.
    const CopyTally patch = PlacePlannedPatch(PlanFromFolder(exeDir, installDir), log);
    return PatchExitCode(patch.failed, patch.pending);
}

// Runs the installer and waits for it; none when it ran, else the launcher's outcome. With a
// manifest, SETUP.EXE is checked first and held unchanged until its process is known to run that
// file: a missing one is reported as without a manifest, a changed one is not started, and neither
// is another file that its path leads to by the time it is started.
std::optional<ExitCode> RunInstaller(const Manifest* manifest, const AnsiString& exeDir,
                                     const std::wstring& commandLine, const RunLog& log,
                                     std::optional<DWORD>& installerExitCode) {
    HeldProgram held;
    std::wstring shownInstaller;
    if (manifest != nullptr) {
        CheckedFile installer(exeDir, *manifest->Find(installerName));
        log.Write(CheckLine(installer.Record()));
        if (installer.Verdict() == FileVerdict::Missing) {
            ShowBox(log, StartFailureMessage(ERROR_FILE_NOT_FOUND, commandLine));
            return ExitCode::InstallerNotStarted;
        }
        if (installer.Verdict() == FileVerdict::Changed) {
            ShowBox(log, CheckFailureMessage(FileVerdict::Changed, installer.ShownPath()));
            return ExitCode::FileChanged;
        }
        shownInstaller = installer.ShownPath();
        held = HoldForStart(installer.ReleaseHold());
    }
    log.Write(InstallerStartLine(commandLine));
    const InstallerRun run = RunAndWait(commandLine, LoggingObserver(log), JobCalls(), std::move(held));
    if (run.otherImage) {
        log.Write(OtherImageLine(run.imagePath));
        ShowBox(log, CheckFailureMessage(FileVerdict::Changed, shownInstaller));
        return ExitCode::FileChanged;
    }
    if (!run.started) {
        return ExitCode::InstallerNotStarted;
    }
    log.Write(InstallerEndLine(run));
    installerExitCode = run.exitCode;
    return std::nullopt;
}

// The sequence; whatever it throws is shown in the error box and written to the log first.
ExitCode InstallAndPatchGuarded(const std::wstring& exePath, const std::wstring& arguments, const RunLog& log,
                                std::optional<DWORD>& installerExitCode) {
    return RunGuarded(
        [&] { return InstallAndPatchFrom(exePath, SystemShortPath, arguments, log, installerExitCode); },
        [&](const AnsiString& boxText) { log.Write(BoxLine(WideFromAnsi(boxText), BoxesCanBeSeen())); });
}

} // namespace

DWORD RunLauncher() {
    const RunLog log = RunLog::OfThisSystem();
    const std::wstring exePath = OwnExePathW();
    const std::wstring arguments = ArgumentsOf(GetCommandLineW());
    log.Write(LauncherLine(exePath, LAUNCHER_VERSION_TEXT));
    log.Write(ArgumentsLine(arguments));
    log.Write(DesktopLine(BoxesCanBeSeen()));

    // Taken before anything acts, and held to the end: two launchers at once would run two
    // installers over one installation and replace the same files.
    const LauncherLock lock;
    log.Write(LockLine(launcherLockName, lock.Outcome(), lock.Error()));

    std::optional<DWORD> installerExitCode;
    const ExitCode own = lock.AnotherLauncherRuns()
                             ? ExitCode::AnotherLauncherRuns
                             : InstallAndPatchGuarded(exePath, arguments, log, installerExitCode);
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

    const BuiltInManifest builtIn = ReadBuiltInManifest();
    // A manifest that cannot be read vouches for nothing: the launcher itself is not as built.
    if (builtIn.present && !builtIn.manifest) {
        log.Write("the manifest built into the launcher cannot be read: nothing is run or installed");
        ShowBox(log, CheckFailureMessage(FileVerdict::Changed, exePath));
        return ExitCode::FileChanged;
    }
    const Manifest* const manifest = builtIn.manifest ? &*builtIn.manifest : nullptr;
    if (manifest != nullptr) {
        log.Write("the launcher vouches for " + std::to_string(manifest->Entries().size()) +
                  " files of its distribution: each is checked before it is run or installed");
    }
    if (const std::optional<ExitCode> stopped =
            RunInstaller(manifest, exeDir, commandLine, log, installerExitCode)) {
        return *stopped;
    }
    return manifest != nullptr ? PatchCheckedDistribution(*manifest, exeDir, log)
                               : PatchDistribution(exeDir, log);
}
