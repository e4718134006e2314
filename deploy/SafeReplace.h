#pragma once

#include "AnsiString.h"
#include "HandleCalls.h"
#include "Handles.h"
#include "ReplaceLadder.h"
#include "TemporaryName.h"

#include <functional>
#include <string>
#include <windows.h>

// The Windows calls a replacement makes: the real ones by default, stand-ins in tests. The
// temporary file is made, written, flushed, checked and moved through the handle that made it.
struct ReplaceCalls {
    std::function<BOOL(const AnsiString& folder, AnsiString& path, UniqueHandle& file)> createTemporaryFile =
        CreateOpenTemporaryFile;
    std::function<BOOL(LPCSTR source, HANDLE into)> copyFile = CopyFileInto;
    std::function<BOOL(HANDLE file)> flushFile = FlushFileBuffers;
    std::function<std::wstring(HANDLE file)> finalPath = FinalPathOf;
    std::function<BOOL(HANDLE file, LPCSTR newName)> moveFileByHandle = MoveFileByHandle;
    std::function<BOOL(LPCSTR existing, LPCSTR newFile, DWORD flags)> moveFileEx = MoveFileExA;
    std::function<DWORD(LPCSTR path)> getFileAttributes = GetFileAttributesA;
    std::function<BOOL(LPCSTR path, DWORD attributes)> setFileAttributes = SetFileAttributesA;
    std::function<BOOL(LPCSTR path)> deleteFile = DeleteFileA;
};

// What a replacement did, for the run's record.
struct ReplaceReport {
    CopyOutcome outcome = CopyOutcome::Failed;
    bool renamedAside = false;   // the installed file was renamed aside (a running program)
    bool targetIsLink = false;   // the installed file is a link: nothing was written through it
    DWORD error = ERROR_SUCCESS; // the last error the system reported on the way; the failure's own
    bool targetIsFolder = false; // a folder is where the file should be: it was left as it is
    // The temporary copy no longer lay in the installation's folder when it was to be moved: nothing
    // was moved, and it was deleted where it lay.
    bool copyLeftFolder = false;
};

// The replacement of one installed file, so that target is at every moment either the installed
// file or the corrected one, never a part of either: the copy goes to a temporary file in
// target's folder, is written through to the disk and is moved over target in one step. A refused
// move walks the ladder of ReplaceLadder.h (clear the protection, rename the target aside,
// schedule for the restart). The steps are taken in order: Begin, TryAgain while the caller
// chooses to wait for a held file, then End.
class Replacement {
  public:
    // folderPath is the final path of target's folder as the caller holds it open (FinalPathOf):
    // the temporary copy is moved only while it lies there. calls must outlive the object.
    Replacement(const AnsiString& source, const AnsiString& target, const std::wstring& folderPath,
                const ReplaceCalls& calls);

    // Copies the source beside the target and walks the ladder, short of scheduling a held file.
    void Begin();
    // Whether the file is held: the move over it and every way round it were refused, and it waits,
    // with its temporary copy written and flushed, to be tried again or scheduled.
    bool IsHeld() const { return step_ == ReplaceStep::ScheduleReplacement; }
    // Walks the ladder again from the move, with the temporary copy already made.
    void TryAgain();
    // Schedules a file still held for the restart; gives what became of the file. A file that
    // reached its outcome before has already had its folder put in order.
    ReplaceReport End();

  private:
    void Walk();
    void TakeStep();
    void Conclude();
    DWORD Take(ReplaceStep step);
    DWORD MakeUniqueName(AnsiString& name);
    DWORD CopyToTemporary();
    DWORD MoveTemporaryIn();
    DWORD UnprotectAndMove();
    DWORD RenameAside();
    DWORD RenameBack();
    DWORD Schedule();
    void Finish();
    void DeleteTemporary();
    void RestoreAttributes();

    const AnsiString source_;
    const AnsiString target_;
    const AnsiString folder_;
    const std::wstring folderPath_;
    const ReplaceCalls& calls_;
    TargetFacts facts_;
    ReplaceStep step_ = ReplaceStep::CopyToTemporary;
    ReplaceReport report_;
    AnsiString temporary_;
    UniqueHandle temporaryFile_; // from the copy's creation until it is moved, scheduled or deleted
    AnsiString aside_;
    DWORD clearedAttributes_ = INVALID_FILE_ATTRIBUTES;
};

// Replaces target with a copy of source at once: a held file is scheduled without a second try.
CopyOutcome ReplaceFileSafely(const AnsiString& source, const AnsiString& target,
                              const ReplaceCalls& calls = ReplaceCalls());
// The same, telling how it went.
ReplaceReport ReplaceFileReporting(const AnsiString& source, const AnsiString& target,
                                   const ReplaceCalls& calls = ReplaceCalls());
