/*
 * Checks RunAndWait, which starts a command line and waits for it, on both its failure and its
 * success paths. Each failure case runs under a DialogWatcher and compares the box it saw with the
 * failureText of the returned InstallerRun. The success cases start the cmdecho test program.
 * cmdecho takes a delay and a marker path and writes its command line into the marker as it ends.
 * Further tests check when an InstallationObserver hears of a failed start, how
 * StartFailureMessage shortens a line, and that a WM_QUIT taken during the wait is posted again.
 */
#include "RunAndWait.h"
#include "DialogWatcher.h"
#include "TestFiles.h"
#include "UserTexts.h"

#include <gtest/gtest.h>

namespace {

// The temp folder's name holds blanks, so each path is quoted to stay one argument of the command
// line.
std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Widens the ANSI test line and calls the one-argument RunAndWait, the form that takes no
// observer.
InstallerRun RunCommand(const std::string& commandLine) {
    return RunAndWait(Widened(commandLine));
}

class RunAndWaitTest : public testing::Test {
  protected:
    // A fresh folder for each test; in the missing-program tests SETUP.EXE is never created in it.
    TempDir dir{"run and wait"};
    const std::string cmdecho = Quoted(TestProgramDir() + "cmdecho.exe");
};

TEST_F(RunAndWaitTest, MissingProgramShowsTheMissingFileBoxAndGivesFalse) {
    const std::string commandLine = Quoted(dir.Path() + "SETUP.EXE");
    DialogWatcher watcher;
    const InstallerRun run = RunCommand(commandLine);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.startError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(run.failureShown);
    const std::vector<SeenBox> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box text is the headline, a CRLF, then the command line exactly as it was given, quotes
    // included.
    EXPECT_EQ(boxes[0].text, missingFileHeadline + L"\r\n" + Widened(commandLine));
    EXPECT_EQ(run.failureText, boxes[0].text);
    EXPECT_EQ(boxes[0].caption, L"unit_tests");
    EXPECT_EQ(boxes[0].buttons, std::vector<std::wstring>{L"OK"});
}

// A box that nobody closes must not keep the reason from the log: the observer hears it first.
TEST_F(RunAndWaitTest, FailedStartIsToldBeforeItsBoxIsShown) {
    const std::string commandLine = Quoted(dir.Path() + "SETUP.EXE");
    DialogWatcher watcher;
    std::vector<std::wstring> told;
    size_t boxesWhenTold = 0;
    InstallationObserver observer;
    // Runs inside RunAndWait; it records how many boxes the watcher had seen at the moment it was
    // told.
    observer.notStarted = [&](const InstallerRun& run) {
        told.push_back(run.failureText);
        boxesWhenTold = watcher.Boxes().size();
        EXPECT_EQ(run.startError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_TRUE(run.failureShown) << "the box can be seen here";
    };

    const InstallerRun run = RunAndWait(Widened(commandLine), observer);

    EXPECT_FALSE(run.started);
    ASSERT_EQ(told.size(), 1u);
    // Zero boxes when told means the observer was called before the box appeared, while the run it
    // got already held its failureText.
    EXPECT_EQ(boxesWhenTold, 0u) << "told only after the box was closed";
    const std::vector<SeenBox> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(told[0], boxes[0].text);
}

TEST_F(RunAndWaitTest, FileThatIsNoProgramShowsTheErrorCodeInDecimal) {
    ASSERT_TRUE(WriteBytes(dir.Path() + "SETUP.EXE", "this is text, not a program"));
    const std::string commandLine = Quoted(dir.Path() + "SETUP.EXE");
    DialogWatcher watcher;
    EXPECT_FALSE(RunCommand(commandLine).started);
    const std::vector<SeenBox> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The start error code is built into the headline by StartErrorHeadline, and the command line
    // follows it on the next line.
    EXPECT_EQ(boxes[0].text, StartErrorHeadline(193) + L"\r\n" + Widened(commandLine));
}

TEST_F(RunAndWaitTest, WaitsUntilTheProgramHasEnded) {
    const std::string marker = dir.Path() + "ended.txt";
    DialogWatcher watcher;
    // cmdecho waits 800 before it writes the marker, so finding the marker right after the return
    // shows that RunAndWait waited for the end.
    EXPECT_TRUE(RunCommand(cmdecho + " 800 " + Quoted(marker)).started);
    EXPECT_TRUE(Exists(marker)) << "the program leaves the file only as it ends";
    EXPECT_TRUE(watcher.Boxes().empty());
}

TEST_F(RunAndWaitTest, LongCommandLineReachesTheProcessWhole) {
    const std::string marker = dir.Path() + "received.txt";
    // 3000 x's push the line past 1023 characters, the length at which StartFailureMessage cuts
    // its text; the marker must still hold the line whole.
    const std::string commandLine = cmdecho + " 0 " + Quoted(marker) + " " + std::string(3000, 'x') + " end";
    ASSERT_GT(commandLine.size(), 1023u);
    EXPECT_TRUE(RunCommand(commandLine).started);
    EXPECT_EQ(ReadBytes(marker).value_or(""), commandLine);
}

TEST_F(RunAndWaitTest, CommandLineTheSystemRefusesTakesTheErrorBoxPath) {
    // Windows takes at most 32767 characters; the box shows the code and a shortened line.
    const std::string commandLine = cmdecho + " 0 " + std::string(40000, 'x');
    DialogWatcher watcher;
    EXPECT_FALSE(RunCommand(commandLine).started);
    const std::vector<SeenBox> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(startErrorWord, 0), 0u) << "starts with the error headline";
    EXPECT_LT(boxes[0].text.size(), 1200u);
}

TEST(StartFailureMessageTest, ShortensOnlyWhatTheBoxShows) {
    const std::string longLine = "\"C:\\" + std::string(2000, 'd') + "\\SETUP.EXE\"";
    // The line is 4 + 2000 + 11 = 2015 characters; the box keeps its first 1023, the quote, "C:\"
    // and 1019 d's, then adds "...".
    const std::wstring message = StartFailureMessage(5, longLine.c_str());
    EXPECT_EQ(message, StartErrorHeadline(5) + L"\r\n" + Widened(longLine.substr(0, 1023)) + L"...");
}

TEST_F(RunAndWaitTest, QuitMessageTakenWhileWaitingIsPostedAgain) {
    // WM_QUIT with code 7 is queued before the run; the wait takes it off the queue, so it must be
    // put back for the caller's loop to see it with wParam 7.
    PostQuitMessage(7);
    EXPECT_TRUE(RunCommand(cmdecho).started);
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
}

} // namespace
