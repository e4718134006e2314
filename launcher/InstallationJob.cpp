#include "InstallationJob.h"

namespace {

// The completion keys of the port: messages of the job, and the one that ends the reading thread.
constexpr ULONG_PTR jobKey = 1;
constexpr ULONG_PTR stopKey = 2;

// SYNCHRONIZE to wait for it, the limited query for its program path and its exit code.
constexpr DWORD processRights = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;

} // namespace

InstallationJob::InstallationJob(const JobCalls& calls)
    : calls_(calls), wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!wake_.valid()) {
        Refuse(GetLastError());
        return;
    }
    job_.reset(calls_.createJobObject(nullptr, nullptr));
    if (!job_.valid()) {
        Refuse(GetLastError());
        return;
    }
    port_.reset(calls_.createIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    if (!port_.valid()) {
        Refuse(GetLastError());
        return;
    }
    // The port must be there before the first process is: a process that starts and ends before it
    // would leave no message.
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
    association.CompletionKey = reinterpret_cast<PVOID>(jobKey);
    association.CompletionPort = port_.get();
    if (!calls_.setInformationJobObject(job_.get(), JobObjectAssociateCompletionPortInformation, &association,
                                        sizeof association)) {
        Refuse(GetLastError());
        return;
    }
    // Breakaway only: an installer that starts a process with CREATE_BREAKAWAY_FROM_JOB is not
    // refused (that process is not waited for), and no limit ends anything when the launcher does.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (!calls_.setInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits,
                                        sizeof limits)) {
        Refuse(GetLastError());
        return;
    }
    portReader_ = std::thread([this] { ReadPort(); });
}

InstallationJob::~InstallationJob() {
    if (portReader_.joinable()) {
        PostQueuedCompletionStatus(port_.get(), 0, stopKey, nullptr);
        portReader_.join();
    }
}

bool InstallationJob::Refuse(DWORD error) {
    holds_ = false;
    error_ = error;
    return false;
}

bool InstallationJob::Adopt(HANDLE process) {
    if (!job_.valid() || !portReader_.joinable()) {
        return false;
    }
    if (!calls_.assignProcessToJobObject(job_.get(), process)) {
        return Refuse(GetLastError());
    }
    holds_ = true;
    return true;
}

std::map<DWORD, UniqueHandle> InstallationJob::TakeNewProcesses() {
    const std::lock_guard<std::mutex> lock(newProcessesLock_);
    return std::exchange(newProcesses_, {});
}

void InstallationJob::ReadPort() {
    for (;;) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        if (!GetQueuedCompletionStatus(port_.get(), &message, &key, &detail, INFINITE) || key == stopKey) {
            return;
        }
        // The process id travels in the overlapped pointer.
        const auto processId = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(detail));
        if (message == JOB_OBJECT_MSG_NEW_PROCESS) {
            UniqueHandle process(OpenProcess(processRights, FALSE, processId));
            if (process.valid()) {
                const std::lock_guard<std::mutex> lock(newProcessesLock_);
                newProcesses_[processId] = std::move(process);
            }
        } else if (message == JOB_OBJECT_MSG_EXIT_PROCESS ||
                   message == JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS) {
            // An installer that runs many short helpers while SETUP.EXE still runs would otherwise
            // have the launcher hold every one of them until then.
            const std::lock_guard<std::mutex> lock(newProcessesLock_);
            newProcesses_.erase(processId);
        }
        SetEvent(wake_.get());
    }
}
