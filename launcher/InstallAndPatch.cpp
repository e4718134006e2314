#include "InstallAndPatch.h"

#include "CheckedFile.h"
#include "DirectoryTest.h"
#include "ErrorBox.h"
#include "FailureMessage.h"
#include "FileCopy.h"
#include "FindInstallDir.h"
#include "ManifestResource.h"
#include "PatchCheck.h"
#include "PathText.h"
#include "RunAndWait.h"
#include "VerifiedCopy.h"
#include "WideText.h"

namespace {

// The corrected program file, when the installation has its BIN\ folder.
CopyTally PatchProgramFile(const AnsiString& exeDir, const AnsiString& installDir) {
    if (!IsExistingDirectory(installDir + "BIN\\")) {
        return CopyTally();
    }
    return CopyFileIntoFolder(exeDir + "Patch\\bin\\Corvadmin.exe", installDir + "bin\\", "Corvadmin.exe");
}

// The files of Patch\UDF\, when the installation has its UDF\ folder.
CopyTally PatchUdfFiles(const AnsiString& exeDir, const AnsiString& installDir) {
    if (!IsExistingDirectory(installDir + "UDF\\")) {
        return CopyTally();
    }
    return CopyDirectoryFiles(exeDir + "Patch\\UDF\\", installDir + "UDF\\", "*.*");
}

// The checked program file, when the installation has its BIN\ folder and the manifest lists one:
// a file the vendor's build did not see is never installed.
CopyTally PatchCheckedProgramFile(const PatchCheck& patch, const AnsiString& installDir) {
    CheckedFile* const program = patch.Find(programPatchName);
    if (program == nullptr || !IsExistingDirectory(installDir + "BIN\\")) {
        return CopyTally();
    }
    return CopyFileIntoFolder(program->Path(), installDir + "bin\\", "Corvadmin.exe",
                              CopyingCheckedFile(*program));
}

// The checked files of Patch\UDF\, each written from its held handle, when the installation has its
// UDF\ folder.
CopyTally PatchCheckedUdfFiles(const PatchCheck& patch, const AnsiString& installDir) {
    if (!IsExistingDirectory(installDir + "UDF\\")) {
        return CopyTally();
    }
    std::vector<FolderFile> files;
    for (const std::unique_ptr<CheckedFile>& file : patch.files) {
        const std::wstring name = UdfFileName(file->Entry().name);
        if (!name.empty()) {
            files.push_back(
                FolderFile{file->Path(), AnsiString(AnsiFromWide(name).bytes), CopyingCheckedFile(*file)});
        }
    }
    return CopyFilesIntoFolder(installDir + "UDF\\", files);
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

// The patch of a launcher built with a manifest: checked as a whole and held, then copied from the
// held files. When one file is missing or changed, nothing of the patch is copied.
ExitCode PatchCheckedDistribution(const Manifest& manifest, const AnsiString& exeDir) {
    const PatchCheck patch = CheckPatch(manifest, exeDir);
    if (const CheckedFile* failed = patch.FirstFailure()) {
        ShowErrorBox(CheckFailureMessage(failed->Verdict(), failed->ShownPath()));
        return ExitCode::FileChanged;
    }
    const AnsiString installDir = FindInstallDir("Corvane\\");
    if (installDir.IsEmpty()) {
        return ExitCode::InstallationNotFound;
    }
    CopyTally copies = PatchCheckedProgramFile(patch, installDir);
    copies += PatchCheckedUdfFiles(patch, installDir);
    if (const CheckedFile* changed = FirstCopyThatFoundChange(patch)) {
        ShowErrorBox(CheckFailureMessage(FileVerdict::Changed, changed->ShownPath()));
        return ExitCode::FileChanged;
    }
    return PatchExitCode(copies.failed, copies.pending);
}

// The patch as the launcher without a manifest copies it.
ExitCode PatchDistribution(const AnsiString& exeDir) {
    // Without an installation folder the patch steps would be tried against the working directory,
    // which has nothing to do with the installation: stop instead.
    const AnsiString installDir = FindInstallDir("Corvane\\");
    if (installDir.IsEmpty()) {
        return ExitCode::InstallationNotFound;
    }

    // The two steps are independent: the UDF files are copied whatever became of the program file.
    CopyTally patch = PatchProgramFile(exeDir, installDir);
    patch += PatchUdfFiles(exeDir, installDir);
    return PatchExitCode(patch.failed, patch.pending);
}

// Starts the checked SETUP.EXE, held unchanged until its process exists. A missing one is reported
// as without a manifest; a changed one is not started.
std::optional<ExitCode> RunCheckedInstaller(const Manifest& manifest, const AnsiString& exeDir,
                                            const AnsiString& commandLine) {
    CheckedFile installer(exeDir, *manifest.Find(installerName));
    if (installer.Verdict() == FileVerdict::Missing) {
        ShowErrorBox(StartFailureMessage(ERROR_FILE_NOT_FOUND, commandLine));
        return ExitCode::InstallerNotStarted;
    }
    if (installer.Verdict() == FileVerdict::Changed) {
        ShowErrorBox(CheckFailureMessage(FileVerdict::Changed, installer.ShownPath()));
        return ExitCode::FileChanged;
    }
    if (!RunAndWait(commandLine, installer.ReleaseHold())) {
        return ExitCode::InstallerNotStarted;
    }
    return std::nullopt;
}

// When no ANSI form names the launcher's folder, SETUP.EXE cannot be started from it: the box that
// says so shows the path as the user reads it, so that the reason can be seen.
void ShowInstallerOutOfReach(const std::wstring& exePath) {
    ShowErrorBox(
        StartFailureMessage(ERROR_FILE_NOT_FOUND, L"\"" + WideDirectoryPart(exePath) + L"SETUP.EXE\""));
}

} // namespace

ExitCode InstallAndPatch() {
    return InstallAndPatchFrom(OwnExePathW(), SystemShortPath);
}

ExitCode InstallAndPatchFrom(const std::wstring& exePath, ShortPathLookup shortPathOf) {
    const std::optional<AnsiString> ansiExePath = AnsiExePath(exePath, shortPathOf);
    if (!ansiExePath) {
        ShowInstallerOutOfReach(exePath);
        return ExitCode::InstallerNotStarted;
    }
    const AnsiString exeDir = DirectoryPart(*ansiExePath);
    // Quoted, so that a distribution folder with blanks in its path cannot make Windows start a
    // program at a prefix of it ("D:\My.exe" for "D:\My Dist\SETUP.EXE").
    const AnsiString commandLine = "\"" + exeDir + "SETUP.EXE\"";

    const BuiltInManifest builtIn = ReadBuiltInManifest();
    if (!builtIn.present) {
        if (!RunAndWait(commandLine)) {
            return ExitCode::InstallerNotStarted;
        }
        return PatchDistribution(exeDir);
    }
    // A manifest that cannot be read vouches for nothing: the launcher itself is not as built.
    if (!builtIn.manifest) {
        ShowErrorBox(CheckFailureMessage(FileVerdict::Changed, exePath));
        return ExitCode::FileChanged;
    }
    if (const std::optional<ExitCode> stopped = RunCheckedInstaller(*builtIn.manifest, exeDir, commandLine)) {
        return *stopped;
    }
    return PatchCheckedDistribution(*builtIn.manifest, exeDir);
}
