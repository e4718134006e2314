#pragma once

#include "AnsiString.h"

#include <string>
#include <windows.h>

// The calls a replacement makes on its temporary file through the handle that made it. The file
// is never looked up by its path again between its creation and its move: a folder of the
// installation that a standard user may write into could be emptied and made a mount point
// between two steps, and a second look-up would then follow it elsewhere.

// The size of a buffer that reads a file of fileSize bytes in pieces: no larger than the file (a
// patch is mostly small files, and clearing a large buffer for each would cost more than reading
// them), at most 1 MiB.
DWORD CopyBufferSizeFor(unsigned long long fileSize);

// Writes size bytes of data to file, however many calls that takes; false with the system's error.
bool WriteAll(HANDLE file, const char* data, DWORD size);

// Writes the bytes of the file at source into the open file into, from its start, and gives it the
// time the source was last written, as CopyFileA does.
BOOL WINAPI CopyFileInto(LPCSTR source, HANDLE into);

// Renames the open file to newName (a full path), replacing a file of that name; the handle must
// carry DELETE access. Refusals come as MoveFileExA gives them (5 or 32).
BOOL WINAPI MoveFileByHandle(HANDLE file, LPCSTR newName);

// Deletes the open file once its last handle is closed; the handle must carry DELETE access and
// FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES. Read-only refuses a deletion as it refuses the rename
// at a restart: it is cleared through the handle first, and put back when the deletion fails.
BOOL WINAPI DeleteFileByHandle(HANDLE file);

// The path the system gives for an open file or folder, with no link left in it ("\\?\C:\dir\file");
// empty when it cannot be had.
std::wstring FinalPathOf(HANDLE file);

// Whether a file's final path names a file directly inside the folder whose final path is given
// (without its trailing backslash), without regard to case. An empty path lies nowhere.
bool LiesDirectlyIn(const std::wstring& fileFinalPath, const std::wstring& folderFinalPath);
