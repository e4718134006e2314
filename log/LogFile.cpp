#include "LogFile.h"

#include "TargetFolder.h"

namespace {

DWORD AttributesOfHandle(HANDLE handle, DWORD* linkCount = nullptr) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    if (linkCount) {
        *linkCount = information.nNumberOfLinks;
    }
    return information.dwFileAttributes;
}

// Opens folder (no trailing backslash) for holding, creating it when missing. Wine shows a Unix
// symlink as a reparse point only when its path is asked without the trailing backslash.
UniqueHandle HoldFolder(const std::wstring& folder) {
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    UniqueHandle held(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const bool opened = held.valid();
    if (!IsWritableFolder(opened, opened ? AttributesOfHandle(held.get()) : INVALID_FILE_ATTRIBUTES,
                          GetFileAttributesW(folder.c_str()))) {
        held.reset();
    }
    return held;
}

UniqueHandle OpenForAppending(const std::wstring& path) {
    const LocalSecurityDescriptor descriptor = LogFileSecurity();
    if (!descriptor) {
        return UniqueHandle();
    }
    SECURITY_ATTRIBUTES security{sizeof security, descriptor.get(), FALSE};
    // Other programs may read the log while it is written, and a second launcher (which ends at once
    // with 1618) may append its lines; nobody may delete or rename it meanwhile. Opened for appending
    // only: every write goes to the end of the file. Reading is asked for only because LockFileEx
    // needs it.
    UniqueHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        return file;
    }
    DWORD linkCount = 0;
    const DWORD attributes = AttributesOfHandle(file.get(), &linkCount);
    if (!IsWritableLogFile(attributes, linkCount)) {
        file.reset();
    }
    return file;
}

// Held while one line is appended, so that two runs appending at once never write over each other's
// lines: Wine finds the end of the file and writes there in two steps, where Windows appends in one.
// The byte locked lies far past the end of any log, so that a reader is never kept out.
class AppendLock {
  public:
    explicit AppendLock(HANDLE file) : file_(file) {
        place_.OffsetHigh = 0x7FFFFFFF;
        locked_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place_) != FALSE;
    }
    ~AppendLock() {
        if (locked_) {
            UnlockFileEx(file_, 0, 1, 0, &place_);
        }
    }
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;

  private:
    HANDLE file_;
    OVERLAPPED place_{};
    bool locked_ = false;
};

ULONGLONG SizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? static_cast<ULONGLONG>(size.QuadPart) : 0;
}

} // namespace

LocalSecurityDescriptor LogFileSecurity() {
    // D: the access list, P: protected (nothing inherited), FA: all file access; SY the system,
    // BA the built-in Administrators group.
    return SecurityDescriptorFromText(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)");
}

bool IsWritableLogFile(DWORD attributes, DWORD linkCount) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 && linkCount == 1;
}

LogFile::LogFile(const LogPlace& place) {
    logsFolder_ = HoldFolder(place.logsFolder);
    if (!logsFolder_.valid()) {
        return;
    }
    const std::wstring folder = place.logsFolder + L"\\" + place.subfolder;
    subfolder_ = HoldFolder(folder);
    if (!subfolder_.valid()) {
        return;
    }
    const std::wstring path = folder + L"\\" + place.fileName;
    file_ = OpenForAppending(path);
    if (file_.valid() && SizeOf(file_.get()) > place.turnOverAbove) {
        file_.reset();
        const std::wstring oldPath = folder + L"\\" + place.oldFileName;
        // Where the old generation cannot be replaced (another program reads it), the run is
        // still recorded, in the large log.
        MoveFileExW(path.c_str(), oldPath.c_str(), MOVEFILE_REPLACE_EXISTING);
        file_ = OpenForAppending(path);
    }
}

bool LogFile::Append(const std::string& bytes) const {
    if (!file_.valid()) {
        return false;
    }
    // A log whose file system has no locks is still written.
    const AppendLock lock(file_.get());
    DWORD written = 0;
    return WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}
