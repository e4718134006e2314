/*
 * Opens a target folder by its own path without following any link and keeps that handle open. The
 * folder is refused unless the attributes read through the handle and those read by path both show
 * a plain directory with no reparse point. FinalPath reads the path back from the same held
 * handle, so the checked folder is the one it names.
 */
#include "TargetFolder.h"

#include "HandleCalls.h"

namespace {

AnsiString WithoutTrailingBackslash(const AnsiString& folder) {
    // AnsiString indexes from 1, so folder[Length()] is the last character; "C:\BIN\" becomes
    // "C:\BIN", while a lone "\" is left as it is.
    if (folder.Length() > 1 && folder[folder.Length()] == '\\') {
        return folder.SubString(1, folder.Length() - 1);
    }
    return folder;
}

DWORD AttributesOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(handle, &information) ? information.dwFileAttributes
                                                            : INVALID_FILE_ATTRIBUTES;
}

} // namespace

bool IsWritableFolder(bool opened, DWORD handleAttributes, DWORD pathAttributes) {
    for (const DWORD attributes : {handleAttributes, pathAttributes}) {
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return false;
        }
    }
    return opened;
}

TargetFolder::TargetFolder(const AnsiString& folder) {
    const AnsiString path = WithoutTrailingBackslash(folder);
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA return a handle to a directory at all;
    // without it every folder would fail to open and be refused.
    handle_.reset(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr));
    const bool opened = handle_.valid();
    // An unopened folder gets INVALID_FILE_ATTRIBUTES for the handle side, so it is refused
    // whatever its path reports.
    refused_ = !IsWritableFolder(opened, opened ? AttributesOfHandle(handle_.get()) : INVALID_FILE_ATTRIBUTES,
                                 GetFileAttributesA(path.c_str()));
}

std::wstring TargetFolder::FinalPath() const {
    return refused_ ? std::wstring() : FinalPathOf(handle_.get());
}
