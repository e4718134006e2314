/*
 * Builds the text of each log line about one run: the launcher and its lock, the arguments, the
 * installer's start, end and processes, the file checks, the search for the installation, each
 * copy, and the final exit code. Every value from outside passes through LogValue, mostly inside
 * Quoted, so it cannot end the line. The launcher's own words here are ASCII without line breaks.
 * No function keeps state, so the lines can be built in any order.
 */
#include "RunReport.h"

#include "LogValue.h"

#include <cstdio>
#include <vector>

namespace {

// A value from outside in the double quotes that show where it begins and ends.
std::string Quoted(const std::wstring& value) {
    return "\"" + LogValue(value) + "\"";
}

std::string Quoted(const AnsiString& value) {
    return "\"" + LogValue(value) + "\"";
}

// Always 0x followed by eight upper-case, zero-padded digits: 255 gives "0x000000FF".
std::string HexCode(DWORD code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    return hex;
}

// Whole seconds, then a three-digit fraction: 65042 gives "65.042 s", and 7 gives "0.007 s".
std::string Seconds(ULONGLONG milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03llu s", milliseconds / 1000, milliseconds % 1000);
    return text;
}

std::string Milliseconds(DWORD milliseconds) {
    return std::to_string(milliseconds) + " ms";
}

// Covers the launcher's own codes 0 to 5 and three Windows codes. Any other code gets an empty
// meaning, which ExitLine leaves out.
const char* MeaningOfOwnCode(DWORD exitCode) {
    switch (exitCode) {
    case 0:
        return "success";
    case 1:
        return "SETUP.EXE could not be started";
    case 2:
        return "no uninstall entry names the installation folder; nothing was copied";
    case 3:
        return "the patch was applied in part: at least one copy failed";
    case 4:
        return "an unexpected error stopped the launcher";
    case 5:
        return "a file of the distribution is not the one the launcher vouches for (changed, missing or "
               "unreadable manifest); it was neither run nor installed";
    case ERROR_INSTALL_ALREADY_RUNNING:
        return "another launcher is running; this one started, checked and copied nothing (the launcher's "
               "own code: retry later)";
    case ERROR_SUCCESS_REBOOT_INITIATED:
        return "success; the installer has started a restart";
    case ERROR_SUCCESS_REBOOT_REQUIRED:
        return "success; a restart is required to complete the installation";
    default:
        return "";
    }
}

// A box puts its headline and the path or command line it is about on lines of their own, joined by
// the first CR LF of its text; the log joins them with " / ". Any later line break belongs to the
// value and is escaped with the rest of it.
std::string BoxTextOnOneLine(const std::wstring& text) {
    // Only the first CR LF is replaced. For example, "head\r\nC:\x\r\ny" gives "head /
    // C:\x<U+000D><U+000A>y".
    const size_t lineBreak = text.find(L"\r\n");
    if (lineBreak == std::wstring::npos) {
        return LogValue(text);
    }
    return LogValue(text.substr(0, lineBreak)) + " / " + LogValue(text.substr(lineBreak + 2));
}

} // namespace

std::string SystemErrorText(DWORD error) {
    // With language 0 the system chooses the language. An unknown code, or a message longer than
    // the 512 letters of the buffer, returns length 0, so the text is empty.
    std::vector<wchar_t> text(512);
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        error, 0, text.data(), static_cast<DWORD>(text.size()), nullptr);
    std::wstring words(text.data(), length);
    // The system's messages end in CR LF, sometimes after a blank. These are cut here, because
    // LogValue would otherwise escape them into the line.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) {
        words.pop_back();
    }
    return LogValue(words);
}

std::string ErrorWords(DWORD error) {
    const std::string text = SystemErrorText(error);
    // Gives "error 5 (words)", or just "error 5" when the system has no words for the code.
    return "error " + std::to_string(error) + (text.empty() ? "" : " (" + text + ")");
}

std::string LauncherLine(const std::wstring& exePath, const std::string& version) {
    return "launcher " + Quoted(exePath) + ", version " + version;
}

std::string LockLine(const std::wstring& name, LockStep outcome, DWORD error) {
    const std::string mutex = Quoted(name);
    // Owned, TakenOver and HeldByAnother have lines of their own. Unavailable, and any step that
    // is not an outcome, get the last line together with the error.
    switch (outcome) {
    case LockStep::Owned:
        return mutex + " taken: no other launcher is running";
    case LockStep::TakenOver:
        return mutex + " taken over: the launcher that held it ended without releasing it (it was ended "
                       "abruptly)";
    case LockStep::HeldByAnother:
        // With the lock's Error(), ERROR_ACCESS_DENIED comes from a refused OpenExisting. A wait
        // that timed out reports ERROR_SUCCESS and gets the plain line instead.
        if (error == ERROR_ACCESS_DENIED) {
            return "another launcher is running (" + mutex +
                   " exists and this launcher may not open it: " + ErrorWords(error) +
                   "; the other one runs with higher rights): this one starts nothing";
        }
        return "another launcher is running (it holds " + mutex + "): this one starts nothing";
    default:
        break;
    }
    return mutex + " could not be had (" + ErrorWords(error) +
           "): this run goes on without it; another launcher could run beside it";
}

std::string ArgumentsLine(const std::wstring& arguments) {
    // The arguments are not quoted: they run to the line's end, and "none" stands for an empty
    // argument string.
    return arguments.empty() ? "arguments: none" : "arguments: " + LogValue(arguments);
}

std::string DesktopLine(bool visible) {
    return visible ? "desktop: visible; boxes are shown"
                   : "desktop: not visible (no user can answer a box); boxes go to this log only";
}

std::string InstallerStartLine(const std::wstring& commandLine) {
    return "starting the installer: " + LogValue(commandLine);
}

std::string InstallerEndLine(const InstallerRun& run) {
    // A run that did not start gives only its start error. Otherwise the line gives SETUP.EXE's
    // code in decimal and hex and the time until the installation ended, such as "0 (0x00000000)
    // after 65.042 s".
    if (!run.started) {
        return "the installer could not be started: " + ErrorWords(run.startError);
    }
    return "the installer ended with exit code " + std::to_string(run.exitCode) + " (" +
           HexCode(run.exitCode) + ") after " + Seconds(run.runMs);
}

std::string OtherImageLine(const std::wstring& imagePath) {
    const std::string program =
        imagePath.empty() ? std::string("a file Windows cannot name") : Quoted(imagePath);
    return "the process created for SETUP.EXE runs " + program +
           ", not the checked file: it was ended before it ran";
}

std::string WaitingForLine(DWORD processId, const std::wstring& programPath) {
    // The path is empty while the system cannot name the program yet, so the line says so in place
    // of a path.
    return "waiting for process " + std::to_string(processId) + " of the installation, " +
           (programPath.empty() ? std::string("its program not known yet") : Quoted(programPath));
}

std::string ProcessEndedLine(DWORD processId, const std::wstring& programPath, DWORD exitCode) {
    return "process " + std::to_string(processId) + " of the installation" +
           (programPath.empty() ? std::string() : ", " + Quoted(programPath)) + ", ended with exit code " +
           std::to_string(exitCode) + " (" + HexCode(exitCode) + ")";
}

std::string JobNotMadeLine(DWORD error) {
    return "the installer could not be put into a job of the launcher's own (" + ErrorWords(error) +
           "; Windows 7 runs no job inside another): only SETUP.EXE's own process is waited for";
}

std::string CheckLine(const FileCheckRecord& check) {
    const std::string file = Quoted(check.path);
    const std::string reported =
        check.error == ERROR_SUCCESS ? std::string() : " (" + ErrorWords(check.error) + ")";
    // Tested before the verdict: a file whose copied bytes differed from the checked ones gets
    // this line whatever its verdict. Missing and Changed append the system error only when there
    // is one.
    if (check.copyFoundChange) {
        return "the bytes read to copy " + file + " were not the checked ones: not installed";
    }
    switch (check.verdict) {
    case FileVerdict::Intact:
        return "checked " + file + ": as the launcher vouches for it";
    case FileVerdict::Missing:
        return "checked " + file + ": missing" + reported;
    case FileVerdict::Changed:
        break;
    }
    return "checked " + file +
           ": changed (another size or content, or held open for writing by another process)" + reported;
}

std::string UnlistedFileLine(const AnsiString& path) {
    return Quoted(path) + " is not in the launcher's manifest: not copied";
}

std::string CandidateLine(const InstallDirCandidate& candidate) {
    // A candidate fails at the first of three tests: no value, no fully qualified folder in the
    // value, or a folder that is not an installation. The place is escaped but not quoted.
    const std::string where =
        "looked in " + LogValue(candidate.place) + " " + Quoted(candidate.valueName) + ": ";
    if (candidate.value.IsEmpty()) {
        return where + "no value";
    }
    const std::string value = Quoted(candidate.value);
    if (candidate.folder.IsEmpty()) {
        return where + value + " names no fully qualified folder";
    }
    const std::string folder = Quoted(candidate.folder);
    return where + value +
           (candidate.isInstallation ? " names the installation " + folder
                                     : " names " + folder + ", which has neither BIN nor UDF");
}

std::string InstallationLine(const AnsiString& installDir) {
    return installDir.IsEmpty() ? "no installation found" : "installation folder: " + Quoted(installDir);
}

std::string SkippedStepLine(const AnsiString& folder) {
    return Quoted(folder) + " does not exist: nothing is copied there";
}

std::string FileLine(const FileReport& file) {
    const std::string target = Quoted(file.target);
    // The refusals under which nothing was written come first: the folder, a link target, a folder
    // in the file's place, then a temporary copy that left the folder. Only after these does the
    // copy outcome decide the line.
    if (file.folderRefused) {
        return target +
               ": failed: its folder is a link (junction, mount point or symbolic link) or cannot be "
               "opened; nothing was written there";
    }
    const ReplaceReport& replace = file.replace;
    if (replace.targetIsLink) {
        return target + ": failed: the installed file is a link; nothing was written through it";
    }
    if (replace.targetIsFolder) {
        return target + ": failed: a folder is where the file should be; it was left as it is";
    }
    if (replace.copyLeftFolder) {
        return target +
               ": failed: its temporary copy no longer lay in the installation's folder when it was to be "
               "moved (a link or mount point was put in its way); nothing was moved there";
    }
    // This note is added to Copied lines only.
    const std::string renamedAside =
        replace.renamedAside ? "; the installed file was in use and was renamed aside until the restart" : "";
    switch (replace.outcome) {
    case CopyOutcome::Copied:
        if (file.heldMs) {
            return target + ": held open by another process; replaced after " + Milliseconds(*file.heldMs) +
                   renamedAside;
        }
        return target + ": replaced" + renamedAside;
    case CopyOutcome::Pending:
        if (file.heldMs) {
            return target + ": held open by another process (" + ErrorWords(replace.error) +
                   "); still held after " + Milliseconds(*file.heldMs) +
                   ": left for the restart, which puts the corrected file in its place";
        }
        return target + ": held open by another process (" + ErrorWords(replace.error) +
               "); the corrected file replaces it at the next restart";
    case CopyOutcome::Failed:
        break;
    }
    // Failed, and any other outcome, get this line. heldMs, when set, is how long another process
    // held the file.
    const std::string held =
        file.heldMs ? " (held open by another process for " + Milliseconds(*file.heldMs) + ")" : "";
    return target + ": failed: " + ErrorWords(replace.error) + held + "; the installed file is as it was";
}

std::string WaitingCopyLine(const AnsiString& target, const WaitingCopy& copy) {
    const std::string waiting =
        Quoted(target) + ": the copy an earlier run left to replace it at the restart, " + Quoted(copy.path);
    // ERROR_SUCCESS means the waiting copy was removed; any other code means it is still there.
    if (copy.error == ERROR_SUCCESS) {
        return waiting + ", was removed, so that the restart does not put that older file back";
    }
    return waiting + ", could not be removed (" + ErrorWords(copy.error) +
           "): the restart would put that older file back; the file counts as failed";
}

std::string RefusedEntryLine(const RefusedEntry& entry) {
    const std::string refused = Quoted(entry.path) + ": not copied: its name ";
    switch (entry.reason) {
    case FileNameVerdict::NotInCodePage:
        // The code page named is the one in effect when the line is built. Plain, and any value
        // outside the enum, get the generic ending.
        return refused + "holds a letter that the ANSI code page (" + std::to_string(GetACP()) +
               ") cannot write as itself; the ANSI calls would read a look-alike, which could name "
               "another file or a path outside the folder";
    case FileNameVerdict::HasSeparator:
        return refused + "holds \"\\\", \"/\" or \":\", which would make it a path or a stream";
    case FileNameVerdict::DotName:
        return refused + "names the folder itself or the one above";
    case FileNameVerdict::Plain:
        break;
    }
    return refused + "is not a plain file name";
}

std::string BoxLine(const std::wstring& text, bool shown) {
    return (shown ? "box shown: " : "box not shown (no visible desktop): ") + BoxTextOnOneLine(text);
}

std::string ExitLine(DWORD exitCode, std::optional<DWORD> installerCode) {
    const std::string code = "exit code " + std::to_string(exitCode);
    // When the launcher's exit code equals an installer code that IsInstallerSuccess rejects, the
    // line calls it the installer's failure. For example, an installer code of 3 passed on
    // unchanged is not read as a partly applied patch.
    if (installerCode && !IsInstallerSuccess(*installerCode) && exitCode == *installerCode) {
        return code + ": the installer's own exit code, a failure (" + HexCode(exitCode) + ")";
    }
    const std::string meaning = MeaningOfOwnCode(exitCode);
    return meaning.empty() ? code : code + ": " + meaning;
}
