#include "RestartRenames.h"

#include "HandleCalls.h"
#include "Handles.h"
#include "SearchRec.h"
#include "TemporaryName.h"
#include "WideText.h"

#include <algorithm>

namespace {

constexpr wchar_t sessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t pendingRenamesValue[] = L"PendingFileRenameOperations";

// "!" asks the restart to replace an existing destination; "\??\" is the form the native calls
// read; "\??\UNC\server\share" is "\\server\share".
std::wstring WithoutScheduleMarks(std::wstring path) {
    if (!path.empty() && path[0] == L'!') {
        path.erase(0, 1);
    }
    if (path.compare(0, 4, L"\\??\\") == 0) {
        path.erase(0, 4);
        if (path.compare(0, 4, L"UNC\\") == 0) {
            path.replace(0, 4, L"\\\\");
        }
    }
    return path;
}

// The part of a path that "..", doubled backslashes and a trailing backslash never take away: the
// "\\" of a network path, a drive's "C:", the "\" of a path from the current drive's root, nothing
// for a relative path.
size_t RootLength(const std::wstring& path) {
    if (path.compare(0, 2, L"\\\\") == 0 || (path.size() >= 2 && path[1] == L':')) {
        return 2;
    }
    return path.compare(0, 1, L"\\") == 0 ? 1 : 0;
}

// The root as the normal form begins: a drive with its backslash, which "C:" may lack.
std::wstring NormalRoot(const std::wstring& path) {
    const std::wstring root = path.substr(0, RootLength(path));
    return root.size() == 2 && root[1] == L':' ? root + L"\\" : root;
}

std::vector<std::wstring> SegmentsOf(const std::wstring& path) {
    std::vector<std::wstring> segments;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find(L'\\', start), path.size());
        const std::wstring segment = path.substr(start, end - start);
        if (segment == L"..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != L".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    return segments;
}

std::wstring FolderOf(const std::wstring& normalPath) {
    const size_t lastBackslash = normalPath.rfind(L'\\');
    return lastBackslash == std::wstring::npos ? std::wstring() : normalPath.substr(0, lastBackslash);
}

std::wstring NameOf(const std::wstring& normalPath) {
    return normalPath.substr(normalPath.rfind(L'\\') + 1);
}

// The temporary shape is plain ASCII: a name the ANSI code page cannot hold is not of it.
bool IsTemporaryNameW(const std::wstring& name) {
    const CodePageText ansi = AnsiFromWide(name);
    return ansi.lossless && IsTemporaryName(AnsiString(ansi.bytes));
}

// A copy of the launcher's for target: of the temporary shape, beside it.
bool IsLaunchersCopyBeside(const std::wstring& source, const std::wstring& target) {
    const std::wstring copy = NormalPath(source);
    return IsSamePath(FolderOf(copy), FolderOf(NormalPath(target))) && IsTemporaryNameW(NameOf(copy));
}

DWORD LastError() {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

// The name is opened without following a link, and what was opened is what is deleted: a link put
// in the copy's place goes itself, and nothing it points to is touched. A folder is not opened.
DWORD DeleteThroughHandle(const std::wstring& path) {
    const UniqueHandle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        return LastError();
    }
    return DeleteFileByHandle(file.get()) ? ERROR_SUCCESS : LastError();
}

} // namespace

std::wstring NormalPath(const std::wstring& path) {
    std::wstring plain = WithoutScheduleMarks(path);
    for (wchar_t& c : plain) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    const std::wstring root = NormalRoot(plain);
    std::wstring normal = root;
    for (const std::wstring& segment : SegmentsOf(plain.substr(RootLength(plain)))) {
        if (normal.size() > root.size()) {
            normal += L'\\';
        }
        normal += segment;
    }
    return normal;
}

bool IsSamePath(const std::wstring& left, const std::wstring& right) {
    const std::wstring a = NormalPath(left);
    const std::wstring b = NormalPath(right);
    return !a.empty() && !b.empty() &&
           CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool IsScheduledPath(const std::wstring& path, const std::vector<std::wstring>& pendingEntries) {
    for (const std::wstring& entry : pendingEntries) {
        if (IsSamePath(path, entry)) {
            return true;
        }
    }
    return false;
}

std::vector<ScheduledRename> ScheduledRenames(const std::vector<std::wstring>& pendingEntries) {
    std::vector<ScheduledRename> renames;
    for (size_t i = 0; i + 1 < pendingEntries.size(); i += 2) {
        renames.push_back(ScheduledRename{pendingEntries[i], pendingEntries[i + 1]});
    }
    return renames;
}

std::vector<std::wstring> CopiesWaitingFor(const std::wstring& target,
                                           const std::vector<ScheduledRename>& renames) {
    std::vector<std::wstring> copies;
    for (const ScheduledRename& rename : renames) {
        if (IsSamePath(rename.to, target) && IsLaunchersCopyBeside(rename.from, target)) {
            copies.push_back(NormalPath(rename.from));
        }
    }
    return copies;
}

// The value is read in UTF-16: a path that the ANSI code page cannot hold would otherwise come back
// as another path.
std::vector<std::wstring> ReadPendingRenames() {
    std::vector<std::wstring> entries;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sessionManager, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
        return entries;
    }
    const UniqueKey key(opened);
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), pendingRenamesValue, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size == 0) {
        return entries;
    }
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(key.get(), pendingRenamesValue, nullptr, nullptr,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
        return entries;
    }
    // A deletion's empty destination is an empty entry: the list ends only at the data's end.
    const size_t length = size / sizeof(wchar_t);
    for (size_t start = 0; start < length;) {
        const std::wstring entry(data.data() + start);
        entries.push_back(entry);
        start += entry.size() + 1;
    }
    return entries;
}

void DeleteLeftoverTemporaries(const AnsiString& folder) {
    const std::vector<std::wstring> pending = ReadPendingRenames();
    TSearchRec entry;
    for (bool found = entry.FindFirst(folder + temporaryPrefix + "*.tmp", 0x3F); found;
         found = entry.FindNext()) {
        const AnsiString path = folder + entry.Name;
        if ((entry.Attr & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsTemporaryName(entry.Name) &&
            !IsScheduledPath(WideFromAnsi(path), pending)) {
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
    }
}

std::vector<WaitingCopy> RemoveCopiesWaitingFor(const AnsiString& target,
                                                const std::vector<ScheduledRename>& renames) {
    std::vector<WaitingCopy> removed;
    for (const std::wstring& copy : CopiesWaitingFor(WideFromAnsi(target), renames)) {
        const DWORD error = DeleteThroughHandle(copy);
        // A copy gone already has nothing to put back at the restart, and nothing to tell.
        if (error != ERROR_FILE_NOT_FOUND) {
            removed.push_back(WaitingCopy{copy, error});
        }
    }
    return removed;
}
