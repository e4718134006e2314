/*
 * Implements the calls a replacement makes on its open temporary: copying a source's bytes and
 * write time into it, renaming and deleting it with SetFileInformationByHandle, and reading final
 * paths to check that a file lies directly in a folder. Only CopyFileInto opens a path, that of
 * the source; every write, rename and deletion goes through the handle it is given.
 */
#include "HandleCalls.h"

#include "Handles.h"
#include "WideText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD copyChunk = 1 << 20;

BOOL FailWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

bool EqualIgnoringCase(const std::wstring& left, const std::wstring& right) {
    // Lengths are compared first; CompareStringOrdinal with TRUE then compares code unit by code
    // unit, ignoring case.
    return left.size() == right.size() &&
           CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

DWORD CopyBufferSizeFor(unsigned long long fileSize) {
    // Clamped between 1 and the chunk: an empty file gives 1, a 300-byte file 300, a 5 MiB file 1
    // MiB (1048576).
    return static_cast<DWORD>(std::max(1ull, std::min(fileSize, static_cast<unsigned long long>(copyChunk))));
}

bool WriteAll(HANDLE file, const char* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        // A call that succeeds but writes nothing would loop forever, so it counts as a failure.
        if (!WriteFile(file, data, size, &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

BOOL WINAPI CopyFileInto(LPCSTR source, HANDLE into) {
    const UniqueHandle from(CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from.valid()) {
        return FALSE;
    }
    LARGE_INTEGER size{};
    // When the size cannot be read, the full chunk is used.
    const DWORD bufferSize = CopyBufferSizeFor(GetFileSizeEx(from.get(), &size) ? size.QuadPart : copyChunk);
    std::vector<char> buffer(bufferSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from.get(), buffer.data(), bufferSize, &read, nullptr)) {
            return FALSE;
        }
        if (read == 0) {
            break;
        }
        if (!WriteAll(into, buffer.data(), read)) {
            // A write that failed without an error leaves none set, so ERROR_WRITE_FAULT is given
            // to the caller.
            return GetLastError() != ERROR_SUCCESS ? FALSE : FailWith(ERROR_WRITE_FAULT);
        }
    }
    FILETIME written{};
    if (GetFileTime(from.get(), nullptr, nullptr, &written)) {
        // A write time that cannot be read or set does not fail the copy; the bytes are already
        // written.
        SetFileTime(into, nullptr, nullptr, &written);
    }
    return TRUE;
}

BOOL WINAPI MoveFileByHandle(HANDLE file, LPCSTR newName) {
    const std::wstring name = WideFromAnsi(AnsiString(newName));
    const size_t nameBytes = name.size() * sizeof(wchar_t);
    // FILE_RENAME_INFO ends in a one-letter array: the name is written over it and past it, with
    // room left for its terminating zero.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* const info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    // FileNameLength counts bytes without the zero: "C:\a\b.dll" is 10 characters, 20 bytes, and
    // 22 bytes are copied with the zero.
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, name.c_str(), nameBytes + sizeof(wchar_t));
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

BOOL WINAPI DeleteFileByHandle(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        return FALSE;
    }
    const DWORD attributes = basic.FileAttributes;
    // Zero times in FILE_BASIC_INFO leave the file's times as they are.
    FILE_BASIC_INFO cleared{};
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        const DWORD rest = attributes & ~FILE_ATTRIBUTE_READONLY;
        // Zero attributes in FILE_BASIC_INFO would leave them unchanged, so a file whose only
        // attribute was read-only is given FILE_ATTRIBUTE_NORMAL.
        cleared.FileAttributes = rest != 0 ? rest : FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(file, FileBasicInfo, &cleared, sizeof cleared)) {
            return FALSE;
        }
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
        return TRUE;
    }
    // Saved before read-only is put back, so the caller sees the deletion's error and not that of
    // the restore.
    const DWORD error = GetLastError();
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO restored{};
        restored.FileAttributes = attributes;
        SetFileInformationByHandle(file, FileBasicInfo, &restored, sizeof restored);
    }
    SetLastError(error);
    return FALSE;
}

std::wstring FinalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is too small the call returns the size it needs, zero included; the
        // buffer is grown to that and the call repeated: 301 for a 300-character path, then 300,
        // which fits.
        const DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED);
        if (length == 0) {
            return std::wstring();
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.assign(length, L'\0');
    }
}

bool LiesDirectlyIn(const std::wstring& fileFinalPath, const std::wstring& folderFinalPath) {
    // The file's path must be longer than the folder's path plus its backslash, so at least one
    // character of name follows.
    if (fileFinalPath.empty() || folderFinalPath.empty() ||
        fileFinalPath.size() <= folderFinalPath.size() + 1) {
        return false;
    }
    const std::wstring folderPart = fileFinalPath.substr(0, folderFinalPath.size());
    const std::wstring name = fileFinalPath.substr(folderFinalPath.size() + 1);
    // With folder "\\?\C:\Game": "\\?\c:\game\a.dll" is inside, "\\?\C:\Game\sub\a.dll" is not
    // (its name holds a backslash), nor is "\\?\C:\Games\a.dll" (no backslash where the folder
    // ends).
    return EqualIgnoringCase(folderPart, folderFinalPath) && fileFinalPath[folderFinalPath.size()] == L'\\' &&
           name.find_first_of(L"\\/") == std::wstring::npos;
}
