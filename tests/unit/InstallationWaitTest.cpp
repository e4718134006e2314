// RunAndWait with an installer that hands over: SETUP.EXE copies itself into a temporary folder,
// starts the copy and ends; the copy "installs" (makes a folder) a moment later. Run in-process, so
// that the job's Windows calls can be refused and what the wait reports can be seen.
#include "RunAndWait.h"
#include "TestFiles.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

// What the observer was told, in order.
struct Reports {
    std::vector<std::pair<DWORD, std::wstring>> waitingFor;
    std::vector<std::pair<DWORD, DWORD>> ended; // id, exit code
    std::vector<std::wstring> endedPaths;
    std::vector<DWORD> jobNotMade;

    InstallationObserver Observer() {
        InstallationObserver observer;
        observer.waitingFor = [this](DWORD id, const std::wstring& path) {
            waitingFor.emplace_back(id, path);
        };
        observer.ended = [this](DWORD id, const std::wstring& path, DWORD exitCode) {
            ended.emplace_back(id, exitCode);
            endedPaths.push_back(path);
        };
        observer.jobNotMade = [this](DWORD error) { jobNotMade.push_back(error); };
        return observer;
    }
};

std::wstring Wide(const std::string& ansi) {
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(static_cast<size_t>(length > 0 ? length : 1));
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), length);
    return wide.data();
}

std::wstring LongPathOf(const std::string& path) {
    std::vector<wchar_t> buffer(32768);
    const DWORD length =
        GetLongPathNameW(Wide(path).c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    return length == 0 ? Wide(path) : std::wstring(buffer.data(), length);
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

class InstallationWaitTest : public testing::Test {
  protected:
    // The test installer as SETUP.EXE, handing over to a copy that installs after delayMs.
    void LayOutHandOver(int delayMs, int copyExitCode = 0) const {
        ASSERT_TRUE(CopyFileA((TestProgramDir() + "fakesetup.exe").c_str(),
                              (dist.Path() + "SETUP.EXE").c_str(), FALSE));
        ASSERT_TRUE(WriteBytes(dist.Path() + "SETUP.INI",
                               "[Setup]\r\nHandOver=1\r\nHandOverDir=" + handOver.Path() +
                                   "\r\nSleepMs=" + std::to_string(delayMs) + "\r\nInstallDir=" + installed +
                                   "\r\nExitCode=" + std::to_string(copyExitCode) + "\r\n"));
    }

    // RunAndWait on a thread of its own, so that a wait that never ends fails the test instead of
    // holding it.
    InstallerRun RunWithin(std::chrono::seconds limit, const InstallationObserver& observer,
                           const JobCalls& calls = JobCalls()) {
        const std::string setup = "\"" + dist.Path() + "SETUP.EXE\"";
        const std::wstring commandLine(setup.begin(), setup.end());
        auto outcome = std::make_shared<std::promise<InstallerRun>>();
        std::future<InstallerRun> result = outcome->get_future();
        std::thread waiting([outcome, commandLine, observer, calls] {
            outcome->set_value(RunAndWait(commandLine, observer, calls));
        });
        if (result.wait_for(limit) != std::future_status::ready) {
            waiting.detach();
            ADD_FAILURE() << "RunAndWait did not return within " << limit.count() << " s";
            return InstallerRun();
        }
        waiting.join();
        return result.get();
    }

    // The copy still runs when the launcher no longer waits for it: the folders go only once it
    // has installed.
    bool CopyHasInstalledWithin(std::chrono::seconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!Exists(installed)) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Sleep(100);
        }
        Sleep(500); // let the copy end, so that its file can be removed
        return true;
    }

    TempDir dist{"wait dist"};
    TempDir handOver{"hand over"};
    const std::string installed = dist.Path() + "installed\\";
};

TEST_F(InstallationWaitTest, WaitsForTheCopyThatSetupHandsOverTo) {
    LayOutHandOver(1500, 7);
    Reports reports;

    const InstallerRun run = RunWithin(std::chrono::seconds(60), reports.Observer());

    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u) << "the installer's result is SETUP.EXE's own exit code, not the copy's";
    EXPECT_TRUE(Exists(installed)) << "the launcher went on before the copy had installed";
    EXPECT_TRUE(reports.jobNotMade.empty());
    ASSERT_EQ(reports.waitingFor.size(), 1u) << "only the copy outlives SETUP.EXE";
    EXPECT_TRUE(SamePath(reports.waitingFor[0].second, LongPathOf(handOver.Path() + "SETUP.EXE")))
        << "waited for "
        << std::string(reports.waitingFor[0].second.begin(), reports.waitingFor[0].second.end());
    ASSERT_EQ(reports.ended.size(), 1u);
    EXPECT_EQ(reports.ended[0].first, reports.waitingFor[0].first);
    EXPECT_EQ(reports.ended[0].second, 7u) << "the copy's own exit code";
    EXPECT_TRUE(SamePath(reports.endedPaths[0], reports.waitingFor[0].second));
}

// An observer may leave members empty: an empty std::function that were called would throw out of
// the wait, and the thread would end the program.
TEST_F(InstallationWaitTest, ObserverMayLeaveMembersEmpty) {
    LayOutHandOver(500);
    InstallationObserver silent;
    silent.waitingFor = nullptr;
    silent.ended = nullptr;
    silent.jobNotMade = nullptr;
    EXPECT_TRUE(RunWithin(std::chrono::seconds(60), silent).started);
    EXPECT_TRUE(Exists(installed));
}

std::wstring ShortPathOf(const std::wstring& path) {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    return length == 0 ? path : std::wstring(buffer.data(), length);
}

// Sets an environment variable of this process for one test.
class ScopedVariable {
  public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        std::vector<wchar_t> old(32768);
        const DWORD length = GetEnvironmentVariableW(name, old.data(), static_cast<DWORD>(old.size()));
        had_ = length > 0 && length < old.size();
        old_.assign(old.data(), had_ ? length : 0);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const wchar_t* name_;
    bool had_ = false;
    std::wstring old_;
};

// TEMP is often set in its 8.3 form, and the launcher starts SETUP.EXE by its short path from a
// folder named outside the code page; the processes are reported by their long paths.
TEST(InstallationFoldersTest, ShortSpellingsOfTempAndTheDistributionAreTakenAsTheirLongPaths) {
    const TempDir temp("long temporary folder");
    const TempDir dist("long distribution folder");
    const std::wstring longTemp = LongPathOf(temp.Path());
    const std::wstring longDist = LongPathOf(dist.Path());
    const std::wstring shortTemp = ShortPathOf(longTemp);
    const std::wstring shortDist = ShortPathOf(longDist);
    if (shortTemp == longTemp || shortDist == longDist) {
        GTEST_SKIP() << "the file system gives these folders no short names";
    }
    const ScopedVariable tmp(L"TMP", shortTemp);
    const ScopedVariable tempVariable(L"TEMP", shortTemp);

    const InstallationFolders folders = InstallationFoldersFor(shortDist + L"SETUP.EXE");

    EXPECT_TRUE(SamePath(folders.distribution, longDist));
    EXPECT_TRUE(IsPartOfInstallation(longTemp + L"SETUP.EXE", folders)) << "a copy in TEMP";
    EXPECT_TRUE(IsPartOfInstallation(longDist + L"Redist\\setup.exe", folders)) << "a program of the medium";
    EXPECT_TRUE(IsPartOfInstallation(folders.system[0] + L"msiexec.exe", folders));
    EXPECT_FALSE(IsPartOfInstallation(folders.windows + L"explorer.exe", folders));
}

// Which of the job's Windows calls the system refuses, as Windows 7 refuses a job inside the job
// that a deployment tool runs the launcher in.
struct Refusal {
    const char* name;
    JobCalls (*calls)();
};

std::ostream& operator<<(std::ostream& out, const Refusal& refusal) {
    return out << refusal.name;
}

JobCalls RefuseAssign() {
    JobCalls calls;
    calls.assignProcessToJobObject = [](HANDLE, HANDLE) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    };
    return calls;
}

JobCalls RefuseJob() {
    JobCalls calls;
    calls.createJobObject = [](LPSECURITY_ATTRIBUTES, LPCWSTR) -> HANDLE {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    };
    return calls;
}

JobCalls RefuseInformation() {
    JobCalls calls;
    calls.setInformationJobObject = [](HANDLE, JOBOBJECTINFOCLASS, LPVOID, DWORD) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    };
    return calls;
}

class JobRefusedTest : public InstallationWaitTest, public testing::WithParamInterface<Refusal> {};

TEST_P(JobRefusedTest, WaitsForSetupAloneAndGoesOn) {
    LayOutHandOver(4000);
    Reports reports;

    EXPECT_TRUE(RunWithin(std::chrono::seconds(60), reports.Observer(), GetParam().calls()).started)
        << "the installer must run (resumed) although the job was refused";

    EXPECT_FALSE(Exists(installed)) << "the launcher waited for the copy although it could not see it";
    EXPECT_EQ(reports.jobNotMade, std::vector<DWORD>{ERROR_ACCESS_DENIED});
    EXPECT_TRUE(reports.waitingFor.empty());
    EXPECT_TRUE(reports.ended.empty());
    EXPECT_TRUE(CopyHasInstalledWithin(std::chrono::seconds(60))) << "SETUP.EXE did not hand over";
}

INSTANTIATE_TEST_SUITE_P(Injected, JobRefusedTest,
                         testing::Values(Refusal{"AssignProcessToJobObject", RefuseAssign},
                                         Refusal{"CreateJobObject", RefuseJob},
                                         Refusal{"SetInformationJobObject", RefuseInformation}),
                         [](const testing::TestParamInfo<Refusal>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
