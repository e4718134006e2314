#include "SafeReplace.h"

#include "Handles.h"
#include "PathText.h"
#include "TargetFolder.h"

namespace {

constexpr DWORD protectingAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

DWORD LastErrorOf(BOOL worked) {
    if (worked) {
        return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

// Attributes that a file is left with once read-only, hidden and system are taken off.
DWORD WithoutProtection(DWORD attributes) {
    const DWORD cleared = attributes & ~protectingAttributes;
    return cleared != 0 ? cleared : FILE_ATTRIBUTE_NORMAL;
}

// A UNC path (\\server\share\...): Windows carries out only local renames at a restart.
bool IsNetworkPath(const AnsiString& path) {
    return path.SubString(1, 2) == AnsiString("\\\\");
}

TargetFacts FactsAbout(const AnsiString& target, const ReplaceCalls& calls) {
    const DWORD attributes = calls.getFileAttributes(target.c_str());
    TargetFacts facts;
    facts.exists = attributes != INVALID_FILE_ATTRIBUTES;
    facts.isReparsePoint = facts.exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.isFolder = facts.exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.isProtected = facts.exists && (attributes & protectingAttributes) != 0;
    facts.onNetworkShare = IsNetworkPath(target);
    return facts;
}

} // namespace

Replacement::Replacement(const AnsiString& source, const AnsiString& target, const std::wstring& folderPath,
                         const ReplaceCalls& calls)
    : source_(source), target_(target), folder_(DirectoryPart(target)), folderPath_(folderPath),
      calls_(calls) {}

void Replacement::Begin() {
    facts_ = FactsAbout(target_, calls_);
    report_.targetIsLink = facts_.isReparsePoint;
    report_.targetIsFolder = facts_.isFolder;
    step_ = FirstReplaceStep(facts_);
    Walk();
}

// What the target is may have changed while the file was held: a link or a folder put in its place
// is never written through or replaced.
void Replacement::TryAgain() {
    if (!IsHeld()) {
        return;
    }
    const bool copyElsewhere = facts_.copyElsewhere;
    facts_ = FactsAbout(target_, calls_);
    facts_.copyElsewhere = copyElsewhere;
    report_.targetIsLink = facts_.isReparsePoint;
    report_.targetIsFolder = facts_.isFolder;
    step_ = FirstReplaceStep(facts_) == ReplaceStep::Failed ? ReplaceStep::Failed : ReplaceStep::MoveOver;
    Walk();
}

ReplaceReport Replacement::End() {
    if (IsHeld()) {
        TakeStep();
        Conclude();
    }
    return report_;
}

// The walk stops where a held file would be scheduled, or at an outcome, which puts the folder in
// order at once: a failed file's temporary copy must not keep the room the next file needs.
void Replacement::Walk() {
    while (!IsOutcome(step_) && !IsHeld()) {
        TakeStep();
    }
    if (IsOutcome(step_)) {
        Conclude();
    }
}

// Each step is one call (or two) of the system, and the ladder says what follows.
void Replacement::TakeStep() {
    const DWORD error = Take(step_);
    if (error != ERROR_SUCCESS) {
        report_.error = error;
    }
    step_ = NextReplaceStep(step_, error, facts_);
}

void Replacement::Conclude() {
    report_.renamedAside = step_ == ReplaceStep::Copied && !aside_.IsEmpty();
    Finish();
    report_.outcome = OutcomeOf(step_);
}

DWORD Replacement::Take(ReplaceStep step) {
    switch (step) {
    case ReplaceStep::CopyToTemporary:
        return CopyToTemporary();
    case ReplaceStep::Flush:
        return LastErrorOf(calls_.flushFile(temporaryFile_.get()));
    case ReplaceStep::MoveOver:
    case ReplaceStep::MoveIn:
        return MoveTemporaryIn();
    case ReplaceStep::UnprotectAndMove:
        return UnprotectAndMove();
    case ReplaceStep::RenameAside:
        return RenameAside();
    case ReplaceStep::RenameBack:
        return RenameBack();
    case ReplaceStep::ScheduleReplacement:
        return Schedule();
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// The file is made with the name, so the name is unique in the folder when it is given; it is
// closed at once, since the installed file is renamed over it.
DWORD Replacement::MakeUniqueName(AnsiString& name) {
    UniqueHandle made;
    return LastErrorOf(calls_.createTemporaryFile(folder_, name, made));
}

DWORD Replacement::CopyToTemporary() {
    const DWORD error = LastErrorOf(calls_.createTemporaryFile(folder_, temporary_, temporaryFile_));
    return error != ERROR_SUCCESS ? error
                                  : LastErrorOf(calls_.copyFile(source_.c_str(), temporaryFile_.get()));
}

// The copy is moved by its handle, and only while that handle still leads into the folder the
// caller holds: a look-up by path could follow a mount point made there since the copy was made.
DWORD Replacement::MoveTemporaryIn() {
    if (!LiesDirectlyIn(calls_.finalPath(temporaryFile_.get()), folderPath_)) {
        facts_.copyElsewhere = true;
        report_.copyLeftFolder = true;
        return ERROR_BAD_PATHNAME;
    }
    const DWORD error = LastErrorOf(calls_.moveFileByHandle(temporaryFile_.get(), target_.c_str()));
    if (error == ERROR_SUCCESS) {
        temporaryFile_.reset();
        temporary_ = AnsiString();
    }
    return error;
}

// Windows renames at the restart by path: the handle is let go once the rename is recorded, and the
// file stays where it lies until then.
DWORD Replacement::Schedule() {
    const DWORD error = LastErrorOf(calls_.moveFileEx(
        temporary_.c_str(), target_.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    if (error == ERROR_SUCCESS) {
        temporaryFile_.reset();
    }
    return error;
}

// Windows refuses to replace a read-only or hidden file, and files installed from CD media
// usually are read-only. The attributes first found are the ones put back on failure, however
// often the move is tried.
DWORD Replacement::UnprotectAndMove() {
    const DWORD attributes = calls_.getFileAttributes(target_.c_str());
    if (!calls_.setFileAttributes(target_.c_str(), WithoutProtection(attributes))) {
        return LastErrorOf(FALSE);
    }
    if (clearedAttributes_ == INVALID_FILE_ATTRIBUTES) {
        clearedAttributes_ = attributes;
    }
    return MoveTemporaryIn();
}

// A running program's file can be renamed though it cannot be replaced: the program goes on
// from the renamed file, and its next start finds the corrected one.
DWORD Replacement::RenameAside() {
    AnsiString aside;
    if (const DWORD error = MakeUniqueName(aside); error != ERROR_SUCCESS) {
        return error;
    }
    const DWORD error =
        LastErrorOf(calls_.moveFileEx(target_.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING));
    if (error != ERROR_SUCCESS) {
        calls_.deleteFile(aside.c_str());
        return error;
    }
    aside_ = aside;
    return ERROR_SUCCESS;
}

DWORD Replacement::RenameBack() {
    const DWORD error = LastErrorOf(calls_.moveFileEx(aside_.c_str(), target_.c_str(), 0));
    if (error == ERROR_SUCCESS) {
        aside_ = AnsiString();
    }
    return error;
}

void Replacement::Finish() {
    if (step_ == ReplaceStep::Failed) {
        DeleteTemporary();
        RestoreAttributes();
    }
    // A file renamed aside stays while its program runs: it goes at the restart.
    if (!aside_.IsEmpty() && !calls_.moveFileEx(aside_.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        calls_.deleteFile(aside_.c_str());
    }
    // A pending replacement keeps the target unprotected: the rename at the restart would be
    // refused by a read-only target just as the move now was.
}

// The copy is deleted through its handle, wherever it lies now, also when it was marked read-only
// since it was made.
void Replacement::DeleteTemporary() {
    if (!temporaryFile_.valid()) {
        return;
    }
    DeleteFileByHandle(temporaryFile_.get());
    temporaryFile_.reset();
    temporary_ = AnsiString();
}

void Replacement::RestoreAttributes() {
    if (clearedAttributes_ != INVALID_FILE_ATTRIBUTES) {
        calls_.setFileAttributes(target_.c_str(), clearedAttributes_);
    }
}

CopyOutcome ReplaceFileSafely(const AnsiString& source, const AnsiString& target, const ReplaceCalls& calls) {
    return ReplaceFileReporting(source, target, calls).outcome;
}

ReplaceReport ReplaceFileReporting(const AnsiString& source, const AnsiString& target,
                                   const ReplaceCalls& calls) {
    const TargetFolder folder(DirectoryPart(target));
    Replacement replacement(source, target, folder.FinalPath(), calls);
    replacement.Begin();
    return replacement.End();
}
