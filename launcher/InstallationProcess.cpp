#include "InstallationProcess.h"

#include <windows.h>

namespace {

// File names compare as the file system compares them: ordinal, upper-cased by the system's table,
// whatever the user's locale (a Turkish "i" must still match "I").
bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsWindowsInstallerClient(const std::wstring& path, const std::vector<std::wstring>& systemFolders) {
    for (const std::wstring& folder : systemFolders) {
        if (!folder.empty() && EqualIgnoringCase(path, folder + L"msiexec.exe")) {
            return true;
        }
    }
    return false;
}

bool IsInAnyFolder(const std::wstring& path, const std::vector<std::wstring>& folders) {
    for (const std::wstring& folder : folders) {
        if (IsInFolder(path, folder)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::wstring WithTrailingBackslash(const std::wstring& folder) {
    if (folder.empty() || folder.back() == L'\\') {
        return folder;
    }
    return folder + L'\\';
}

bool IsInFolder(const std::wstring& path, const std::wstring& folder) {
    // An empty folder would hold every path, and one without its backslash "C:\Dist" would also
    // hold "C:\Dist2\...".
    if (folder.empty() || folder.back() != L'\\' || path.size() <= folder.size()) {
        return false;
    }
    return EqualIgnoringCase(path.substr(0, folder.size()), folder);
}

bool IsPartOfInstallation(const std::optional<std::wstring>& programPath,
                          const InstallationFolders& folders) {
    if (!programPath) {
        return true;
    }
    const std::wstring& path = *programPath;
    if (IsWindowsInstallerClient(path, folders.system) || IsInAnyFolder(path, folders.temporary)) {
        return true;
    }
    // Before the distribution folder: a distribution at the root of the system drive would
    // otherwise hold the system's own programs too, and Wine's explorer.exe never ends.
    if (IsInFolder(path, folders.windows)) {
        return false;
    }
    return IsInFolder(path, folders.distribution);
}
