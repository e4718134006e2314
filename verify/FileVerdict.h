#pragma once

#include "Manifest.h"

#include <optional>
#include <windows.h>

// What the check of one file of the distribution found.
enum class FileVerdict {
    Intact,  // the file the launcher was built with
    Missing, // no such file
    Changed, // another size or digest, or a file that others hold open for writing
};

// What opening and reading a file reported. The digest is read only when the size matches.
struct FileFacts {
    DWORD openError = ERROR_SUCCESS;
    unsigned long long size = 0;
    std::optional<Sha256Digest> digest;
};

FileVerdict JudgeFile(const ManifestEntry& expected, const FileFacts& found);

// The verdict of a whole set of files: the first that is not intact decides; intact when all are.
template <typename Files, typename VerdictOf>
FileVerdict VerdictOfAll(const Files& files, VerdictOf verdictOf) {
    for (const auto& file : files) {
        const FileVerdict verdict = verdictOf(file);
        if (verdict != FileVerdict::Intact) {
            return verdict;
        }
    }
    return FileVerdict::Intact;
}
