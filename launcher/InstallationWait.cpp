#include "InstallationWait.h"

#include "Handles.h"
#include "InstallationProcess.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The job's list is read at least this often, whatever its port reports: Windows does not
// promise to deliver every job message.
constexpr DWORD listInterval = 2000;

// MsgWaitForMultipleObjectsEx takes one handle less than MAXIMUM_WAIT_OBJECTS; one is the wake
// event. Processes beyond that are still seen at the next reading of the list.
constexpr size_t mostWaitedProcesses = MAXIMUM_WAIT_OBJECTS - 2;

// A WM_QUIT taken out while waiting is posted again once the whole wait is over, so that nothing
// later loses it. Posted earlier, it would wake every following wait at once.
class QuitKeeper {
  public:
    QuitKeeper() = default;
    QuitKeeper(const QuitKeeper&) = delete;
    QuitKeeper& operator=(const QuitKeeper&) = delete;
    ~QuitKeeper() {
        if (taken_) {
            PostQuitMessage(static_cast<int>(code_));
        }
    }
    void Keep(WPARAM code) {
        taken_ = true;
        code_ = code;
    }

  private:
    bool taken_ = false;
    WPARAM code_ = 0;
};

// Drains this thread's queue, dispatching what it holds; PeekMessage also answers the messages that
// other threads send.
void DispatchQueuedMessages(QuitKeeper& quit) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit.Keep(message.wParam);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Tells the observer, unless it left this member empty.
template <typename Function, typename... Arguments>
void Tell(const Function& member, Arguments&&... arguments) {
    if (member) {
        member(std::forward<Arguments>(arguments)...);
    }
}

DWORD RemainingMs(ULONGLONG deadline) {
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

// Waits until one of handles is signalled or timeoutMs has passed, answering messages meanwhile.
void WaitAnsweringMessages(const std::vector<HANDLE>& handles, DWORD timeoutMs, QuitKeeper& quit) {
    const auto count = static_cast<DWORD>(handles.size());
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const DWORD timeout = timeoutMs == INFINITE ? INFINITE : RemainingMs(deadline);
        const DWORD woken =
            MsgWaitForMultipleObjectsEx(count, handles.data(), timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0 + count) {
            DispatchQueuedMessages(quit);
            continue;
        }
        if (woken == WAIT_FAILED) {
            WaitForMultipleObjects(count, handles.data(), FALSE, timeout);
        }
        return;
    }
}

std::wstring LongPath(const std::wstring& path) {
    const DWORD length = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (length == 0) {
        return path;
    }
    std::vector<wchar_t> buffer(length);
    const DWORD written = GetLongPathNameW(path.c_str(), buffer.data(), length);
    return written == 0 || written >= length ? path : std::wstring(buffer.data(), written);
}

std::wstring LongFolder(const std::wstring& folder) {
    return WithTrailingBackslash(LongPath(folder));
}

using FolderCall = UINT(WINAPI*)(LPWSTR buffer, UINT size);

// A system folder by one of the GetXxxDirectoryW calls, empty when the system has none (SysWOW64
// on 32-bit Windows).
std::wstring SystemFolder(FolderCall folderCall) {
    std::vector<wchar_t> buffer(MAX_PATH);
    UINT length = folderCall(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = folderCall(buffer.data(), static_cast<UINT>(buffer.size()));
    }
    if (length == 0 || length >= buffer.size()) {
        return L"";
    }
    return LongFolder(std::wstring(buffer.data(), length));
}

std::wstring TempFolder() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    if (length == 0 || length >= buffer.size()) {
        return L"";
    }
    return LongFolder(std::wstring(buffer.data(), length));
}

// The program path of a process as a long path; none while the system cannot tell it.
std::optional<std::wstring> ProgramPathOf(HANDLE process) {
    std::vector<wchar_t> buffer(32768);
    auto length = static_cast<DWORD>(buffer.size());
    if (!QueryFullProcessImageNameW(process, 0, buffer.data(), &length)) {
        return std::nullopt;
    }
    return LongPath(std::wstring(buffer.data(), length));
}

std::wstring FolderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The ids of the processes in the job now.
std::vector<DWORD> JobProcessIds(HANDLE job) {
    // The list is a header of two counts followed by the ids, all of ULONG_PTR's size.
    std::vector<ULONG_PTR> buffer(2 + 64);
    for (;;) {
        auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
        const auto size = static_cast<DWORD>(buffer.size() * sizeof(ULONG_PTR));
        const BOOL listed = QueryInformationJobObject(job, JobObjectBasicProcessIdList, list, size, nullptr);
        if ((listed || GetLastError() == ERROR_MORE_DATA) &&
            list->NumberOfAssignedProcesses > list->NumberOfProcessIdsInList) {
            buffer.resize(2 + list->NumberOfAssignedProcesses + 16);
            continue;
        }
        if (!listed) {
            return {};
        }
        return std::vector<DWORD>(list->ProcessIdList, list->ProcessIdList + list->NumberOfProcessIdsInList);
    }
}

// A process of the job as the wait knows it: its handle keeps its id from being reused.
struct JobProcess {
    UniqueHandle handle;
    std::optional<std::wstring> path;
    bool waitedFor = false;
};

bool HasEnded(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

DWORD ExitCodeOf(HANDLE process) {
    DWORD exitCode = 0;
    GetExitCodeProcess(process, &exitCode);
    return exitCode;
}

// The processes that the installation leaves in the job, waited for until none of them is left.
class LeftProcessesWait {
  public:
    LeftProcessesWait(InstallationJob& job, InstallationFolders folders, const InstallationObserver& observer)
        : job_(job), folders_(std::move(folders)), observer_(observer) {}

    // Looks at the job's processes now; gives the handles of those still waited for.
    std::vector<HANDLE> Update() {
        TakeNewHandles();
        ReportEnded();
        std::vector<HANDLE> waited;
        for (const DWORD id : JobProcessIds(job_.Job())) {
            JobProcess* process = Known(id);
            if (process == nullptr || HasEnded(process->handle.get())) {
                continue;
            }
            if (!process->path) {
                process->path = ProgramPathOf(process->handle.get());
            }
            if (!IsPartOfInstallation(process->path, folders_)) {
                continue;
            }
            if (!process->waitedFor) {
                process->waitedFor = true;
                Tell(observer_.waitingFor, id, process->path.value_or(L""));
            }
            waited.push_back(process->handle.get());
        }
        return waited;
    }

    // Whatever was waited for and has ended since the last look.
    void ReportEnded() {
        for (auto it = known_.begin(); it != known_.end();) {
            JobProcess& process = it->second;
            if (!HasEnded(process.handle.get())) {
                ++it;
                continue;
            }
            if (process.waitedFor) {
                Tell(observer_.ended, it->first, process.path.value_or(L""),
                     ExitCodeOf(process.handle.get()));
            }
            it = known_.erase(it);
        }
    }

  private:
    void TakeNewHandles() {
        for (auto& [id, handle] : job_.TakeNewProcesses()) {
            if (known_.count(id) == 0) {
                known_[id].handle = std::move(handle);
            }
        }
    }

    // The process of the job with this id, opened now when its new-process message was lost; none
    // when it has gone or the id now names a process outside the job.
    JobProcess* Known(DWORD id) {
        const auto found = known_.find(id);
        if (found != known_.end()) {
            return &found->second;
        }
        UniqueHandle handle(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
        BOOL inJob = FALSE;
        if (!handle.valid() || !IsProcessInJob(handle.get(), job_.Job(), &inJob) || !inJob) {
            return nullptr;
        }
        JobProcess& process = known_[id];
        process.handle = std::move(handle);
        return &process;
    }

    InstallationJob& job_;
    const InstallationFolders folders_;
    const InstallationObserver& observer_;
    std::map<DWORD, JobProcess> known_;
};

void WaitForLeftProcesses(InstallationJob& job, InstallationFolders folders,
                          const InstallationObserver& observer, QuitKeeper& quit) {
    LeftProcessesWait left(job, std::move(folders), observer);
    for (;;) {
        std::vector<HANDLE> waited = left.Update();
        if (waited.empty()) {
            break;
        }
        if (waited.size() > mostWaitedProcesses) {
            waited.resize(mostWaitedProcesses);
        }
        waited.push_back(job.WakeEvent());
        WaitAnsweringMessages(waited, listInterval, quit);
    }
    left.ReportEnded();
}

} // namespace

InstallationFolders InstallationFoldersFor(const std::wstring& installerPath) {
    InstallationFolders folders;
    folders.windows = SystemFolder(GetSystemWindowsDirectoryW);
    folders.temporary = {TempFolder(), LongFolder(folders.windows + L"Temp\\"),
                         LongFolder(folders.windows + L"SystemTemp\\")};
    folders.system = {SystemFolder(GetSystemDirectoryW), SystemFolder(GetSystemWow64DirectoryW)};
    folders.distribution = LongFolder(FolderOf(installerPath));
    return folders;
}

void WaitForInstallation(HANDLE installer, InstallationJob& job, const InstallationObserver& observer) {
    QuitKeeper quit;
    if (!job.Holds()) {
        Tell(observer.jobNotMade, job.Error());
        WaitAnsweringMessages({installer}, INFINITE, quit);
        return;
    }
    // Read while SETUP.EXE still runs: its folder is the distribution's.
    InstallationFolders folders = InstallationFoldersFor(ProgramPathOf(installer).value_or(L""));
    WaitAnsweringMessages({installer}, INFINITE, quit);
    WaitForLeftProcesses(job, std::move(folders), observer, quit);
}
