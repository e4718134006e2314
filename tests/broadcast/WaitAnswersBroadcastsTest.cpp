#include "Handles.h"
#include "RunAndWait.h"
#include "TestFiles.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The launcher's thread may own a window while it waits (after a box, or in code added later): a
// child that broadcasts must still be answered, or it never ends and neither does the wait.
TEST(WaitAnswersBroadcastsTest, ChildThatBroadcastsEndsWhileTheWaitingThreadOwnsAWindow) {
    std::promise<bool> ended;
    std::future<bool> result = ended.get_future();
    std::thread waiting([&ended] {
        const UniqueWindow window(CreateWindowExA(0, "STATIC", "owned by the waiting thread", WS_POPUP, 0, 0,
                                                  0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                                                  nullptr));
        const std::string broadcaster = "\"" + TestProgramDir() + "broadcast.exe\"";
        ended.set_value(window.valid() &&
                        RunAndWait(std::wstring(broadcaster.begin(), broadcaster.end())).started);
    });
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // The child waits for the thread's window and the thread for the child: no join could return.
        waiting.detach();
        FAIL() << "RunAndWait did not return within 60 s: the broadcast waits for the window of the waiting "
                  "thread";
    }
    waiting.join();
    EXPECT_TRUE(result.get()) << "the window could not be made or the child could not be started";
}

// The same while the wait follows a copy that SETUP.EXE handed over to: the copy broadcasts after
// SETUP.EXE has ended, when the launcher waits for it through the job.
TEST(WaitAnswersBroadcastsTest, HandedOverCopyThatBroadcastsEndsWhileTheWaitingThreadOwnsAWindow) {
    const TempDir dist("broadcast dist");
    const TempDir handOver("broadcast hand over");
    const std::string installed = dist.Path() + "installed\\";
    ASSERT_TRUE(
        CopyFileA((TestProgramDir() + "fakesetup.exe").c_str(), (dist.Path() + "SETUP.EXE").c_str(), FALSE));
    ASSERT_TRUE(WriteBytes(dist.Path() + "SETUP.INI",
                           "[Setup]\r\nHandOver=1\r\nHandOverDir=" + handOver.Path() +
                               "\r\nSleepMs=500\r\nBroadcast=1\r\nInstallDir=" + installed + "\r\n"));
    std::promise<bool> ended;
    std::future<bool> result = ended.get_future();
    std::thread waiting([&ended, &dist] {
        const UniqueWindow window(CreateWindowExA(0, "STATIC", "owned by the waiting thread", WS_POPUP, 0, 0,
                                                  0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                                                  nullptr));
        const std::string setup = "\"" + dist.Path() + "SETUP.EXE\"";
        ended.set_value(window.valid() && RunAndWait(std::wstring(setup.begin(), setup.end())).started);
    });
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        waiting.detach();
        FAIL() << "RunAndWait did not return within 60 s: the copy's broadcast waits for the window of the "
                  "waiting thread";
    }
    waiting.join();
    EXPECT_TRUE(result.get()) << "the window could not be made or SETUP.EXE could not be started";
    EXPECT_TRUE(Exists(installed)) << "the wait ended before the copy had installed";
}

} // namespace
