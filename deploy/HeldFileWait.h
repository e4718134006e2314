#pragma once

#include <cstddef>
#include <optional>
#include <windows.h>

// A file of the patch that another program holds open (a virus scanner, an indexer or a backup
// agent reading a file just written) is often free again a moment later. Such files are tried
// again about every quarter of a second, for at most about two seconds in all: the bound counts
// for the whole patch, so that a product left running that holds hundreds of files costs two
// seconds, not one wait for each.
constexpr DWORD heldFileRetryMs = 250;
constexpr DWORD heldFileWaitMs = 2000;

// How long to pause before the next round of tries at the files still held, elapsedMs after the
// first pass over the patch ended; none when no file is held or the wait is over. The rounds fall
// on whole multiples of heldFileRetryMs, the last one at heldFileWaitMs; a round that took long
// skips the times it ran over.
std::optional<DWORD> PauseBeforeNextTry(ULONGLONG elapsedMs, std::size_t filesStillHeld);
