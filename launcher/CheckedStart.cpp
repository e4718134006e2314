/*
 * Converts a file's final path between the "\\?\" literal form and the ordinary form, and reads
 * the final path of a held program to start it from. It also reads file identities (volume serial
 * number and file index) both for a handle and for the image of a process. HoldForStart passes the
 * final path through StartPathOf, and ImageOf opens the image through LiteralPathOf and then
 * IdentityOf. The caller compares the two identities with IsSameFile.
 */
#include "CheckedStart.h"

#include <algorithm>
#include <vector>

namespace {

constexpr wchar_t longPathPrefix[] = L"\\\\?\\";
constexpr wchar_t longUncPrefix[] = L"\\\\?\\UNC\\";

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsDriveRoot(const std::wstring& path) {
    // Only a drive letter followed by ":\" counts; a drive-relative "C:name" does not.
    return path.size() >= 3 &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
           path[1] == L':' && path[2] == L'\\';
}

// Whether Windows reads each name of path as written when the path has no "\\?\" before it: it
// drops a trailing dot or blank from every name, and takes "." and ".." as steps.
bool KeepsEveryName(const std::wstring& path) {
    size_t start = 0;
    // start <= size lets the last name be checked; a trailing "\" leaves an empty last name, which
    // end > start skips.
    while (start <= path.size()) {
        const size_t end = std::min(path.find(L'\\', start), path.size());
        // "C:\Dist.\SETUP.EXE" fails at "Dist."; "." and ".." end in a dot too, so they fail here
        // as well.
        if (end > start && (path[end - 1] == L'.' || path[end - 1] == L' ')) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

bool IsSameFile(const std::optional<FileIdentity>& held, const std::optional<FileIdentity>& image) {
    // Equality is required, so the image's index is nonzero whenever the held one is.
    return held && image && held->index != 0 && *held == *image;
}

std::wstring StartPathOf(const std::wstring& finalPath) {
    std::wstring ordinary;
    if (StartsWith(finalPath, longUncPrefix)) {
        // "\\?\UNC\server\share\SETUP.EXE" becomes "\\server\share\SETUP.EXE".
        ordinary = L"\\\\" + finalPath.substr(std::wstring(longUncPrefix).size());
    } else if (StartsWith(finalPath, longPathPrefix) &&
               IsDriveRoot(finalPath.substr(std::wstring(longPathPrefix).size()))) {
        ordinary = finalPath.substr(std::wstring(longPathPrefix).size());
    } else {
        // Any other "\\?\" form, such as a volume path with no drive letter, has no ordinary form
        // and is started as given.
        return finalPath;
    }
    if (ordinary.size() >= MAX_PATH || !KeepsEveryName(ordinary)) {
        return finalPath;
    }
    return ordinary;
}

std::wstring LiteralPathOf(const std::wstring& path) {
    if (IsDriveRoot(path)) {
        return longPathPrefix + path;
    }
    // A path already literal or a "\\.\" device path is left alone; "\\server\share\a" becomes
    // "\\?\UNC\server\share\a".
    if (StartsWith(path, L"\\\\") && !StartsWith(path, longPathPrefix) && !StartsWith(path, L"\\\\.\\")) {
        return longUncPrefix + path.substr(2);
    }
    return path;
}

HeldProgram HoldForStart(UniqueHandle file) {
    HeldProgram held;
    held.file = std::move(file);
    if (!held.file.valid()) {
        return held;
    }
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(held.file.get(), path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        // A failure leaves startPath empty while the handle is still held.
        if (length == 0) {
            return held;
        }
        // On success the call returns the length without the terminating zero. When the buffer is
        // too small it returns the size needed with the zero, so the buffer is grown to that size
        // and the call repeated.
        if (length < path.size()) {
            held.startPath = StartPathOf(std::wstring(path.data(), length));
            return held;
        }
        path.resize(length + 1);
    }
}

std::optional<FileIdentity> IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

ProcessImage ImageOf(HANDLE process) {
    ProcessImage image;
    // 32768 wide characters hold the longest path Windows handles together with its zero; on
    // return, length is the count written without the zero.
    std::vector<wchar_t> buffer(32768);
    auto length = static_cast<DWORD>(buffer.size());
    if (!QueryFullProcessImageNameW(process, 0, buffer.data(), &length)) {
        return image;
    }
    image.path.assign(buffer.data(), length);
    // Attributes only: any sharing the image's file allows does not refuse it. Opened literally, so
    // that a long path or a name ending in a dot reaches the image's own file.
    const UniqueHandle file(CreateFileW(LiteralPathOf(image.path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    // An image that cannot be opened keeps no identity, which IsSameFile takes as unconfirmed.
    if (file.valid()) {
        image.identity = IdentityOf(file.get());
    }
    return image;
}
