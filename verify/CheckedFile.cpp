#include "CheckedFile.h"

#include "HandleCalls.h"
#include "WideText.h"

#include <vector>

namespace {

DWORD ErrorOrFailure() {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

bool RewindTo(HANDLE file, long long offset) {
    LARGE_INTEGER position{};
    position.QuadPart = offset;
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != FALSE;
}

// Reads file (of the size expected) from its start to its end, handing each piece to take; the
// system's error when a read fails, ERROR_SUCCESS at the end of the file.
template <typename Take>
DWORD ReadWhole(HANDLE file, unsigned long long expectedSize, Take take) {
    if (!RewindTo(file, 0)) {
        return ErrorOrFailure();
    }
    const DWORD bufferSize = CopyBufferSizeFor(expectedSize);
    std::vector<char> buffer(bufferSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer.data(), bufferSize, &read, nullptr)) {
            return ErrorOrFailure();
        }
        if (read == 0) {
            return ERROR_SUCCESS;
        }
        if (const DWORD error = take(buffer.data(), read); error != ERROR_SUCCESS) {
            return error;
        }
    }
}

} // namespace

CheckedFile::CheckedFile(const AnsiString& exeDir, const ManifestEntry& entry)
    : entry_(&entry), exeDir_(exeDir) {
    const CodePageText name = AnsiFromWide(entry.name);
    if (!name.lossless) {
        // The ANSI calls cannot name the file here, so for the launcher it is not there.
        error_ = ERROR_FILE_NOT_FOUND;
        verdict_ = FileVerdict::Missing;
        return;
    }
    path_ = exeDir + AnsiString(name.bytes);
    const FileFacts facts = ReadFacts();
    error_ = facts.openError;
    verdict_ = JudgeFile(entry, facts);
    if (verdict_ != FileVerdict::Intact) {
        file_.reset();
    }
}

std::wstring CheckedFile::ShownPath() const {
    return WideFromAnsi(exeDir_) + entry_->name;
}

FileFacts CheckedFile::ReadFacts() {
    FileFacts facts;
    // Read sharing only: from here on, others may read the file and start it, but not change it.
    file_.reset(CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file_.valid()) {
        facts.openError = ErrorOrFailure();
        return facts;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_.get(), &size)) {
        facts.openError = ErrorOrFailure();
        return facts;
    }
    facts.size = static_cast<unsigned long long>(size.QuadPart);
    if (facts.size != entry_->size) {
        return facts;
    }
    Sha256 hash;
    const DWORD error = ReadWhole(file_.get(), entry_->size, [&hash](const char* data, DWORD read) {
        hash.Add(data, read);
        return static_cast<DWORD>(ERROR_SUCCESS);
    });
    if (error != ERROR_SUCCESS) {
        facts.openError = error;
        return facts;
    }
    facts.digest = hash.Finish();
    return facts;
}

BOOL CheckedFile::CopyInto(HANDLE into) {
    if (verdict_ != FileVerdict::Intact || !file_.valid()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Sha256 hash;
    unsigned long long copied = 0;
    const DWORD error = ReadWhole(file_.get(), entry_->size, [&](const char* data, DWORD read) {
        hash.Add(data, read);
        copied += read;
        return WriteAll(into, data, read) ? static_cast<DWORD>(ERROR_SUCCESS) : ErrorOrFailure();
    });
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    if (copied != entry_->size || hash.Finish() != entry_->digest) {
        copyFoundChange_ = true;
        SetLastError(ERROR_FILE_INVALID);
        return FALSE;
    }
    // As CopyFileA does: the installed file carries the time the vendor's file was last written.
    FILETIME written{};
    if (GetFileTime(file_.get(), nullptr, nullptr, &written)) {
        SetFileTime(into, nullptr, nullptr, &written);
    }
    return TRUE;
}
