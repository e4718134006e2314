/*
 * The copy ignores the source path and writes the held file. The file must outlive the returned
 * calls.
 */
#include "VerifiedCopy.h"

ReplaceCalls CopyingCheckedFile(CheckedFile& file, ReplaceCalls calls) {
    calls.copyFile = [&file](LPCSTR, HANDLE into) { return file.CopyInto(into); };
    return calls;
}
