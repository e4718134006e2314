#include "FileCopy.h"

#include "SearchRec.h"
#include "TargetFolder.h"

namespace {

// Every classic attribute bit: the search then leaves out no entry, and the decision is ours.
constexpr DWORD anyAttribute = 0x3F;

// A file whose folder may not be written into: it fails without a try.
FileReport RefusedFile(const AnsiString& target) {
    return FileReport{target, ReplaceReport{}, true};
}

FileReport ReplaceInto(const AnsiString& source, const AnsiString& target, const ReplaceCalls& calls) {
    return FileReport{target, ReplaceFileReporting(source, target, calls), false};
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

void CopyTally::Add(const FileReport& file) {
    Add(file.replace.outcome);
    files.push_back(file);
}

CopyTally& CopyTally::operator+=(const CopyTally& other) {
    copied += other.copied;
    pending += other.pending;
    failed += other.failed;
    files.insert(files.end(), other.files.begin(), other.files.end());
    return *this;
}

bool IsCopiedEntry(const AnsiString& name, DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && name != AnsiString(".") &&
           name != AnsiString("..");
}

CopyTally CopyFileIntoFolder(const AnsiString& source, const AnsiString& targetDir, const AnsiString& name,
                             const ReplaceCalls& calls) {
    CopyTally tally;
    const TargetFolder folder(targetDir);
    if (folder.IsRefused()) {
        tally.Add(RefusedFile(targetDir + name));
        return tally;
    }
    DeleteLeftoverTemporaries(targetDir);
    tally.Add(ReplaceInto(source, targetDir + name, calls));
    return tally;
}

CopyTally CopyDirectoryFiles(const AnsiString& sourceDir, const AnsiString& targetDir, const AnsiString& mask,
                             const ReplaceCalls& calls) {
    CopyTally tally;
    const TargetFolder folder(targetDir);
    if (!folder.IsRefused()) {
        DeleteLeftoverTemporaries(targetDir);
    }
    TSearchRec entry;
    for (bool found = entry.FindFirst(sourceDir + mask, anyAttribute); found; found = entry.FindNext()) {
        if (IsCopiedEntry(entry.Name, entry.Attr)) {
            const AnsiString target = targetDir + entry.Name;
            tally.Add(folder.IsRefused() ? RefusedFile(target)
                                         : ReplaceInto(sourceDir + entry.Name, target, calls));
        }
    }
    return tally;
}

CopyTally CopyFilesIntoFolder(const AnsiString& targetDir, const std::vector<FolderFile>& files) {
    CopyTally tally;
    const TargetFolder folder(targetDir);
    if (!folder.IsRefused()) {
        DeleteLeftoverTemporaries(targetDir);
    }
    for (const FolderFile& file : files) {
        tally.Add(folder.IsRefused() ? CopyOutcome::Failed
                                     : ReplaceFileSafely(file.source, targetDir + file.name, file.calls));
    }
    return tally;
}
