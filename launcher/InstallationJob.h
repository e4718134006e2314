#pragma once

#include "Handles.h"

#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <windows.h>

// The Windows calls that make the installer's job: the real ones by default, stand-ins in tests.
struct JobCalls {
    std::function<HANDLE(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name)> createJobObject = CreateJobObjectW;
    std::function<HANDLE(HANDLE file, HANDLE existingPort, ULONG_PTR key, DWORD threads)>
        createIoCompletionPort = CreateIoCompletionPort;
    std::function<BOOL(HANDLE job, JOBOBJECTINFOCLASS kind, LPVOID information, DWORD length)>
        setInformationJobObject = SetInformationJobObject;
    std::function<BOOL(HANDLE job, HANDLE process)> assignProcessToJobObject = AssignProcessToJobObject;
};

// A job object of the launcher's own that the installer runs in, so that every process it starts,
// and every process those start, can be seen and waited for. The job allows breakaway and limits
// nothing else: nothing in it ends when the launcher ends or closes the job.
//
// A thread of its own reads the job's completion port: the launcher's wait answers window
// messages and cannot wait on a port. At each message it sets WakeEvent(), and at each new process
// it takes a handle to it at once, so that the process id cannot be reused by an unrelated process
// while the launcher looks at it.
class InstallationJob {
  public:
    // Makes the job and its port. When any step is refused, Holds() stays false and Error() says why.
    explicit InstallationJob(const JobCalls& calls = JobCalls());
    ~InstallationJob();
    InstallationJob(const InstallationJob&) = delete;
    InstallationJob& operator=(const InstallationJob&) = delete;

    // Puts a process, created suspended, into the job. False when the job could not be made or the
    // system refuses (Windows 7 makes no job inside another one): the process then runs outside.
    bool Adopt(HANDLE process);

    // Whether the installer runs in the job; if not, the Windows error that kept it out.
    bool Holds() const { return holds_; }
    DWORD Error() const { return error_; }

    HANDLE Job() const { return job_.get(); }
    // Set (auto-reset) whenever the job reports something: a process started or ended.
    HANDLE WakeEvent() const { return wake_.get(); }
    // The handles taken at the new-process messages since the last call, by process id.
    std::map<DWORD, UniqueHandle> TakeNewProcesses();

  private:
    bool Refuse(DWORD error);
    void ReadPort();

    JobCalls calls_;
    UniqueHandle job_;
    UniqueHandle port_;
    UniqueHandle wake_;
    bool holds_ = false;
    DWORD error_ = ERROR_SUCCESS;
    std::mutex newProcessesLock_;
    std::map<DWORD, UniqueHandle> newProcesses_;
    std::thread portReader_;
};
