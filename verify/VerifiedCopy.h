#pragma once

#include "CheckedFile.h"
#include "SafeReplace.h"

// The calls of a safe replacement whose copy writes the checked bytes of file, read from its held
// handle, instead of opening the source's path again: a file that changed since the check (only a
// writer on a file server can do that) never reaches its target.
ReplaceCalls CopyingCheckedFile(CheckedFile& file, ReplaceCalls calls = ReplaceCalls());
