/*
 * Works out how long to pause before the next retry round for held files, ending the waits after
 * the bound.
 */
#include "HeldFileWait.h"

std::optional<DWORD> PauseBeforeNextTry(ULONGLONG elapsedMs, std::size_t filesStillHeld) {
    if (filesStillHeld == 0) {
        return std::nullopt;
    }
    // Next whole multiple strictly after elapsedMs: 600 gives 750, so a pause of 150; exactly 500
    // also gives 750.
    const ULONGLONG nextRound = (elapsedMs / heldFileRetryMs + 1) * heldFileRetryMs;
    if (nextRound > heldFileWaitMs) {
        return std::nullopt;
    }
    return static_cast<DWORD>(nextRound - elapsedMs);
}
