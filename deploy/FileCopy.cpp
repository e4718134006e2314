/*
 * Lists the files a patch copies and puts them in place. PlacePatch first holds every target
 * folder in a HeldFolders, then makes one Placement per file and begins each at once, in patch
 * order. Files another program still holds open are retried in rounds by WaitOutHeldFiles; only
 * after that wait are the restart's pending renames read, once, and every Placement ended into a
 * FileReport that CopyTally counts. CopyDirectoryFiles is PlacePatch over one folder's listing;
 * ListFilesByExactName lists through the Unicode calls and refuses names the code page cannot give
 * exactly.
 */
#include "FileCopy.h"

#include "HeldFileWait.h"
#include "SearchRec.h"
#include "TargetFolder.h"
#include "WideText.h"

#include <algorithm>

namespace {

// Every classic attribute bit: the search then leaves out no entry, and the decision is ours.
constexpr DWORD anyAttribute = 0x3F;

// The target folders of a patch, each held from its check until the patch is placed.
class HeldFolders {
  public:
    // The patch's own folders are held first, then those its files name; Hold skips a path already
    // held, so a folder shared by many files is checked once.
    explicit HeldFolders(const PatchList& patch) {
        for (const AnsiString& folder : patch.folders) {
            Hold(folder);
        }
        for (const PatchFile& file : patch.files) {
            Hold(file.targetDir);
        }
    }

    bool IsRefused(const AnsiString& folder) const {
        const Folder* const held = Find(folder);
        // A folder that was never held counts as refused, so nothing is written into it.
        return held == nullptr || held->folder.IsRefused();
    }

    std::wstring FinalPath(const AnsiString& folder) const {
        const Folder* const held = Find(folder);
        // An unknown folder has an empty final path.
        return held == nullptr ? std::wstring() : held->folder.FinalPath();
    }

  private:
    struct Folder {
        AnsiString path;
        TargetFolder folder;
    };

    const Folder* Find(const AnsiString& folder) const {
        const auto held = std::find_if(folders_.begin(), folders_.end(),
                                       [&](const Folder& candidate) { return candidate.path == folder; });
        return held == folders_.end() ? nullptr : &*held;
    }

    void Hold(const AnsiString& path) {
        for (const Folder& held : folders_) {
            if (held.path == path) {
                return;
            }
        }
        // Leftover temporaries are deleted only in a folder that passed its check, and before any
        // file of this patch is begun.
        folders_.push_back(Folder{path, TargetFolder(path)});
        if (!folders_.back().folder.IsRefused()) {
            DeleteLeftoverTemporaries(path);
        }
    }

    // Filled only by the constructor, so the pointers Find returns stay valid for the object's
    // life.
    std::vector<Folder> folders_;
};

// One file of the patch on its way: its replacement (none when its folder is refused), and how
// long it has been held open by another program.
class Placement {
  public:
    Placement(const PatchFile& file, const HeldFolders& folders) : target_(file.targetDir + file.name) {
        if (!folders.IsRefused(file.targetDir)) {
            // A refused folder leaves replacement_ empty: the file is never begun and ends as
            // folderRefused.
            replacement_.emplace(file.source, target_, folders.FinalPath(file.targetDir), file.calls);
        }
    }

    void Begin(const WaitCalls& wait) {
        if (replacement_) {
            replacement_->Begin();
            if (IsHeld()) {
                // heldSince_ is set only when the first try leaves the file held; TryAgain and End
                // read it only while it is held, so it is always set when read.
                heldSince_ = wait.now();
            }
        }
    }

    bool IsHeld() const { return replacement_ && replacement_->IsHeld(); }

    void TryAgain(const WaitCalls& wait) {
        replacement_->TryAgain();
        if (!IsHeld()) {
            // Recorded at the try that frees the file: held from 1000 ms and freed at 3500 gives
            // 2500.
            heldMs_ = static_cast<DWORD>(wait.now() - *heldSince_);
        }
    }

    // renames: those scheduled for the restart before this run's files were ended.
    FileReport End(const WaitCalls& wait, const std::vector<ScheduledRename>& renames) {
        if (!replacement_) {
            // Nothing was written: an empty replace report, folderRefused true and no held time.
            return FileReport{target_, ReplaceReport{}, true, std::nullopt};
        }
        if (IsHeld()) {
            // Still held when the wait ends: the whole wait so far is recorded.
            heldMs_ = static_cast<DWORD>(wait.now() - *heldSince_);
        }
        FileReport report{target_, replacement_->End(), false, heldMs_};
        // An older copy left for the restart would undo the file just replaced.
        if (report.replace.outcome == CopyOutcome::Copied) {
            // Only a file replaced at once has its waiting copies removed; a pending or failed
            // file keeps them.
            report.waitingCopies = RemoveCopiesWaitingFor(target_, renames);
        }
        return report;
    }

  private:
    AnsiString target_;
    std::optional<Replacement> replacement_;
    std::optional<ULONGLONG> heldSince_;
    std::optional<DWORD> heldMs_;
};

std::size_t HeldCount(const std::vector<Placement>& placements) {
    return static_cast<std::size_t>(std::count_if(
        placements.begin(), placements.end(), [](const Placement& placement) { return placement.IsHeld(); }));
}

// The second pass: the files held open after the first are tried again, by rounds, until none is
// held or the wait is over.
void WaitOutHeldFiles(std::vector<Placement>& placements, const WaitCalls& wait) {
    const ULONGLONG start = wait.now();
    // The pause is chosen from the time since this pass began and the number still held; the loop
    // ends the first time no pause is given.
    while (const std::optional<DWORD> pause = PauseBeforeNextTry(wait.now() - start, HeldCount(placements))) {
        wait.sleep(*pause);
        for (Placement& placement : placements) {
            // Each round retries every file still held once, after the pause.
            if (placement.IsHeld()) {
                placement.TryAgain(wait);
            }
        }
    }
}

// Files only: a folder of the patch is never copied, and "." and ".." are folders.
void AddListedEntry(ListedFiles& listed, const std::wstring& folder, const WIN32_FIND_DATAW& entry,
                    UINT codePage) {
    // Directories are skipped, "." and ".." among them.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return;
    }
    const std::wstring name = entry.cFileName;
    const AnsiFileName ansi = AnsiFileNameOf(name, codePage);
    if (ansi.verdict == FileNameVerdict::Plain) {
        listed.names.push_back(ansi.name);
    } else {
        // A name with no exact form in the code page is refused with its full wide path, so the
        // record shows what was left out.
        listed.refused.push_back(RefusedEntry{folder + name, ansi.verdict});
    }
}

} // namespace

void CopyTally::Add(CopyOutcome outcome) {
    switch (outcome) {
    case CopyOutcome::Copied:
        ++copied;
        break;
    case CopyOutcome::Pending:
        ++pending;
        break;
    case CopyOutcome::Failed:
        ++failed;
        break;
    }
}

CopyOutcome CountedOutcome(const FileReport& file) {
    const bool olderCopyWaits =
        std::any_of(file.waitingCopies.begin(), file.waitingCopies.end(),
                    [](const WaitingCopy& copy) { return copy.error != ERROR_SUCCESS; });
    // A file Copied whose waiting copies include one not removed (error other than ERROR_SUCCESS)
    // counts as Failed; with none waiting, or all removed, it stays Copied. Pending and Failed
    // pass through unchanged.
    return file.replace.outcome == CopyOutcome::Copied && olderCopyWaits ? CopyOutcome::Failed
                                                                         : file.replace.outcome;
}

void CopyTally::Add(const FileReport& file) {
    Add(CountedOutcome(file));
    // The report is kept whatever the outcome, so files lists every file in the order added.
    files.push_back(file);
}

CopyTally& CopyTally::operator+=(const CopyTally& other) {
    copied += other.copied;
    pending += other.pending;
    failed += other.failed;
    // Counts add up and the other tally's files follow this one's.
    files.insert(files.end(), other.files.begin(), other.files.end());
    return *this;
}

bool IsCopiedEntry(const AnsiString& name, DWORD attributes) {
    // "." and ".." are excluded by name as well as by the directory bit.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && name != AnsiString(".") &&
           name != AnsiString("..");
}

std::vector<AnsiString> CopiedFileNames(const AnsiString& folder, const AnsiString& mask) {
    std::vector<AnsiString> names;
    TSearchRec entry;
    // anyAttribute makes the search list every entry; IsCopiedEntry then decides which are files.
    for (bool found = entry.FindFirst(folder + mask, anyAttribute); found; found = entry.FindNext()) {
        if (IsCopiedEntry(entry.Name, entry.Attr)) {
            names.push_back(entry.Name);
        }
    }
    return names;
}

ListedFiles ListFilesByExactName(const AnsiString& folder, const AnsiString& mask, UINT codePage) {
    ListedFiles listed;
    const std::wstring wideFolder = WideFromAnsi(folder);
    WIN32_FIND_DATAW entry{};
    const UniqueFindHandle search(FindFirstFileW((wideFolder + WideFromAnsi(mask)).c_str(), &entry));
    // FindFirstFileW already fills entry with the first match, so it is handled before
    // FindNextFileW is called; an invalid handle, from a missing folder or no match, lists
    // nothing.
    for (bool found = search.valid(); found; found = FindNextFileW(search.get(), &entry) != FALSE) {
        AddListedEntry(listed, wideFolder, entry, codePage);
    }
    return listed;
}

CopyTally PlacePatch(const PatchList& patch, const WaitCalls& wait) {
    // Lives until the tally is built, so every folder stays held while each file is begun, retried
    // and ended.
    const HeldFolders folders(patch);
    std::vector<Placement> placements;
    placements.reserve(patch.files.size());
    for (const PatchFile& file : patch.files) {
        // reserve keeps the placements from moving while they are added; emplace_back returns the
        // new placement, begun at once.
        placements.emplace_back(file, folders).Begin(wait);
    }
    WaitOutHeldFiles(placements, wait);
    // Read once, after the wait, and shared by every file's End.
    const std::vector<ScheduledRename> renames = ScheduledRenames(ReadPendingRenames());
    CopyTally tally;
    for (Placement& placement : placements) {
        tally.Add(placement.End(wait, renames));
    }
    return tally;
}

CopyTally CopyDirectoryFiles(const AnsiString& sourceDir, const AnsiString& targetDir, const AnsiString& mask,
                             const ReplaceCalls& calls) {
    PatchList patch{{targetDir}, {}};
    for (const AnsiString& name : CopiedFileNames(sourceDir, mask)) {
        // Every matched file goes into targetDir under its own name, each with the same calls;
        // PlacePatch then uses the system's clock and pause.
        patch.files.push_back(PatchFile{sourceDir + name, targetDir, name, calls});
    }
    return PlacePatch(patch);
}
