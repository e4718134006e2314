#pragma once

#include "AnsiString.h"
#include "Handles.h"

#include <windows.h>

// The prefix of every temporary and renamed-aside file the replacement makes.
extern const char temporaryPrefix[];

// The name of the temporary or renamed-aside file for number: the prefix, the number as eight
// hexadecimal digits and ".tmp" ("cvl-1A2B3C4D.tmp"). No product ships a name of that shape, so a
// file of it is certainly the launcher's own; and it is short, since it must fit beside the
// target within MAX_PATH.
AnsiString TemporaryNameFor(DWORD number);

// Whether a file name is of that shape exactly, without regard to case (an old "cvl1A2B.tmp" is not).
bool IsTemporaryName(const AnsiString& name);

// Whether the ANSI file calls reach path: fewer than MAX_PATH characters, with room for the zero.
bool FitsAnsiPath(const AnsiString& path);

// Creates a new empty file in folder (with its trailing backslash) under the temporary name for
// first, or for the next number while a name is taken: CREATE_NEW makes the name the caller's
// alone. path receives the file's path. FALSE with the last error set when no name is made: the
// path would be out of the ANSI calls' reach (ERROR_FILENAME_EXCED_RANGE), the folder refuses the
// file, or many names in a row are taken.
BOOL CreateTemporaryFileFrom(const AnsiString& folder, DWORD first, AnsiString& path);
BOOL CreateTemporaryFileFrom(const AnsiString& folder, DWORD first, AnsiString& path, UniqueHandle& file);

// The same, from a number that differs from call to call and from run to run.
BOOL CreateTemporaryFile(const AnsiString& folder, AnsiString& path);

// The same, and file receives the new file's handle, open for reading, writing and its own
// renaming or deletion (DELETE access), shared with no one: the caller writes, flushes and moves
// the file through it without looking its path up again.
BOOL CreateOpenTemporaryFile(const AnsiString& folder, AnsiString& path, UniqueHandle& file);
