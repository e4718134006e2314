#include "VerifiedCopy.h"

ReplaceCalls CopyingCheckedFile(CheckedFile& file, ReplaceCalls calls) {
    calls.copyFile = [&file](LPCSTR, LPCSTR newFile, BOOL failIfExists) {
        return file.CopyTo(newFile, failIfExists);
    };
    return calls;
}
