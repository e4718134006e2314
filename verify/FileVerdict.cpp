#include "FileVerdict.h"

namespace {

bool IsAbsence(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

FileVerdict JudgeFile(const ManifestEntry& expected, const FileFacts& found) {
    if (found.openError != ERROR_SUCCESS) {
        // A file that is there but cannot be held against writers (a sharing violation, no right
        // to read it) cannot be vouched for: it counts as changed.
        return IsAbsence(found.openError) ? FileVerdict::Missing : FileVerdict::Changed;
    }
    if (found.size != expected.size || !found.digest || *found.digest != expected.digest) {
        return FileVerdict::Changed;
    }
    return FileVerdict::Intact;
}
