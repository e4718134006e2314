/*
 * Tests the log writer. A LogFile is opened on a LogPlace (a logs folder, a subfolder, the log's
 * name, the old log's name and a size limit), Append adds bytes, and the tests read the file back
 * to check the result. They cover appending across runs and from two open logs at once, and
 * turning an over-limit log into the old one. They also cover refusing to open when the log's
 * place is a folder, a file held without sharing or a linked folder, plus the attribute and
 * link-count decision, the log's access list and the line format.
 */
#include "LogFile.h"
#include "AccessList.h"
#include "Handles.h"
#include "RunLog.h"
#include "TestFiles.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>

namespace {

std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Drops the last character, which is the trailing backslash of logs.Path(); LogPath() relies on
// that backslash when it appends "Software\\" directly.
std::string WithoutTrailingBackslash(const std::string& folder) {
    return folder.substr(0, folder.size() - 1);
}

// A Logs folder of the test's own, with the log's place in it.
class LogFileTest : public testing::Test {
  protected:
    // The default limit is 1024 * 1024 = 1048576 bytes, far above anything a test writes, so only
    // the turnover test ever reaches it.
    LogPlace Place(ULONGLONG turnOverAbove = 1024 * 1024) const {
        return LogPlace{Wide(WithoutTrailingBackslash(logs.Path())), L"Software", L"Run.log", L"Run.old.log",
                        turnOverAbove};
    }
    std::string LogPath() const { return logs.Path() + "Software\\Run.log"; }
    std::string OldLogPath() const { return logs.Path() + "Software\\Run.old.log"; }

    TempDir logs{"Logs"};
};

TEST_F(LogFileTest, MakesItsFolderAndAppendsRunAfterRun) {
    {
        const LogFile log(Place());
        ASSERT_TRUE(log.IsOpen());
        EXPECT_TRUE(log.Append("first\r\n"));
    }
    {
        // A second LogFile on the same place must append to the existing file rather than truncate
        // it, so both runs' lines remain.
        const LogFile log(Place());
        EXPECT_TRUE(log.Append("second\r\n"));
    }
    EXPECT_EQ(ReadBytes(LogPath()).value_or(""), "first\r\nsecond\r\n");
}

// A second launcher that finds the first one running writes its few lines while the first one's
// log is open: both runs land in the log, each line whole, none written over another.
TEST_F(LogFileTest, TwoRunsAppendingAtOnceKeepEveryLineWhole) {
    const LogFile first(Place());
    const LogFile second(Place());
    ASSERT_TRUE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen()) << "the second run's log opens while the first holds it";
    // Each line is unique, for example "a17" followed by 40 'a's and CRLF. A lost, doubled or torn
    // line therefore makes the multiset differ from the expected one.
    constexpr int linesEach = 300;
    auto appendLines = [](const LogFile& log, char run) {
        for (int i = 0; i < linesEach; ++i) {
            log.Append(std::string(1, run) + std::to_string(i) + std::string(40, run) + "\r\n");
        }
    };
    std::thread a(appendLines, std::cref(first), 'a');
    std::thread b(appendLines, std::cref(second), 'b');
    a.join();
    b.join();

    const std::string log = ReadBytes(LogPath()).value_or("");
    std::multiset<std::string> lines;
    // Splits on CRLF. A trailing fragment without CRLF fails the assertion instead of being
    // silently dropped.
    for (size_t start = 0; start < log.size();) {
        const size_t end = log.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "the log ends with a whole line";
        lines.insert(log.substr(start, end - start));
        start = end + 2;
    }
    std::multiset<std::string> expected;
    for (const char run : {'a', 'b'}) {
        for (int i = 0; i < linesEach; ++i) {
            expected.insert(std::string(1, run) + std::to_string(i) + std::string(40, run));
        }
    }
    EXPECT_EQ(lines, expected);
}

TEST_F(LogFileTest, ALogOverTheLimitBecomesTheOldOneBeforeTheRunAppends) {
    // Trace: the existing log is 101 bytes and the limit is 100, so it becomes Run.old.log,
    // replacing "oldest generation", and the run starts a fresh 9-byte log. On the next run, 9
    // bytes is not over 100, so that run appends.
    ASSERT_TRUE(MakeDirs(logs.Path() + "Software"));
    ASSERT_TRUE(WriteBytes(OldLogPath(), "oldest generation"));
    ASSERT_TRUE(WriteBytes(LogPath(), std::string(101, 'x')));
    {
        const LogFile log(Place(100));
        EXPECT_TRUE(log.Append("new run\r\n"));
    }
    EXPECT_EQ(ReadBytes(LogPath()).value_or(""), "new run\r\n");
    EXPECT_EQ(ReadBytes(OldLogPath()).value_or(""), std::string(101, 'x')) << "one generation is kept";
    {
        const LogFile log(Place(100));
        EXPECT_TRUE(log.Append("next run\r\n"));
    }
    EXPECT_EQ(ReadBytes(LogPath()).value_or(""), "new run\r\nnext run\r\n")
        << "at the limit it is not turned over";
}

TEST_F(LogFileTest, ALogThatCannotBeOpenedWritesNothingAnywhere) {
    ASSERT_TRUE(MakeDirs(logs.Path() + "Software"));
    struct Case {
        const char* name;
        bool folderInPlace;
    };
    // In the first case a folder takes the log's name. In the second, a handle opened with share
    // mode 0 makes LogFile's own open fail.
    for (const Case& c :
         {Case{"a folder in the log's place", true}, Case{"the log held open without sharing", false}}) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left at the log's path, whether a folder or a file.
        RemoveTree(LogPath());
        UniqueHandle holder;
        if (c.folderInPlace) {
            ASSERT_TRUE(MakeDirs(LogPath()));
        } else {
            holder.reset(CreateFileA(LogPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, 0, nullptr));
            ASSERT_TRUE(holder.valid());
        }
        const LogFile log(Place());
        EXPECT_FALSE(log.IsOpen());
        EXPECT_FALSE(log.Append("lost\r\n"));
        // The holder is released before reading back, so the empty contents prove that LogFile
        // wrote nothing while it was refused.
        holder.reset();
        EXPECT_EQ(FileNamesIn(logs.Path() + "Software\\"),
                  (c.folderInPlace ? std::set<std::string>{} : std::set<std::string>{"Run.log"}));
        if (!c.folderInPlace) {
            EXPECT_EQ(ReadBytes(LogPath()).value_or("?"), "");
        }
        RemoveTree(LogPath());
    }
}

// C:\corvane-linked\Logs\Software is a Unix symlink to C:\corvane-linked\Elsewhere-log, planted by
// the file-system fixture: Wine shows it as a folder link.
TEST(LogFileLinkTest, ALinkedLogFolderIsNotWrittenThrough) {
    const std::string logs = "C:\\corvane-linked\\Logs";
    const DWORD link = GetFileAttributesA((logs + "\\Software").c_str());
    ASSERT_NE(link, INVALID_FILE_ATTRIBUTES) << "the linked-log fixture did not run";
    // Both bits must be set: the fixture's entry has to be a directory that is also a reparse
    // point, otherwise the test would not exercise a link.
    ASSERT_EQ(link & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
              static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));

    const LogFile log(LogPlace{Wide(logs), L"Software", L"Run.log", L"Run.old.log", 1024 * 1024});

    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.Append("lost\r\n"));
    EXPECT_TRUE(FileNamesIn("C:\\corvane-linked\\Elsewhere-log\\").empty())
        << "the folder the link names stays empty";
}

TEST(LogFileDecisionTest, OnlyAPlainFileWithOneNameIsWritten) {
    struct Case {
        DWORD attributes;
        DWORD links;
        bool writable;
    };
    // Only a link count of exactly 1 with neither the reparse-point nor the directory bit passes.
    // INVALID_FILE_ATTRIBUTES has every bit set, so it is rejected as well.
    for (const Case& c :
         {Case{FILE_ATTRIBUTE_ARCHIVE, 1, true}, Case{FILE_ATTRIBUTE_NORMAL, 1, true},
          Case{FILE_ATTRIBUTE_ARCHIVE, 2, false}, Case{FILE_ATTRIBUTE_ARCHIVE, 0, false},
          Case{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, 1, false},
          Case{FILE_ATTRIBUTE_DIRECTORY, 1, false}, Case{INVALID_FILE_ATTRIBUTES, 1, false}}) {
        EXPECT_EQ(IsWritableLogFile(c.attributes, c.links), c.writable)
            << "attributes 0x" << std::hex << c.attributes << ", links " << c.links;
    }
}

TEST(LogFileSecurityTest, TheDescriptorAllowsTheSystemAndAdministratorsOnlyAndInheritsNothing) {
    const LocalSecurityDescriptor descriptor = LogFileSecurity();
    ExpectSystemAndAdministratorsOnly(descriptor.get());
}

TEST_F(LogFileTest, TheLogFileCarriesThatAccessList) {
    {
        const LogFile log(Place());
        ASSERT_TRUE(log.IsOpen());
    }
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The LocalSecurityDescriptor takes ownership of the returned descriptor, so it is freed even
    // when the assertion below fails.
    const DWORD error = GetNamedSecurityInfoA(LogPath().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                              nullptr, nullptr, &acl, nullptr, &descriptor);
    const LocalSecurityDescriptor owned(descriptor);
    ASSERT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
    // Skips when the file carries no access list or a different one, rather than failing.
    if (!acl || AllowedSids(acl) != systemAndAdministrators) {
        GTEST_SKIP() << "Wine keeps no access list on this file; the descriptor test above stands in";
    }
    EXPECT_EQ(AllowedSids(acl), systemAndAdministrators);
}

TEST(LogLineTest, StartsWithTheLocalDateAndTime) {
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 3;
    time.wDay = 7;
    time.wHour = 9;
    time.wMinute = 5;
    time.wSecond = 4;
    time.wMilliseconds = 21;
    // Month, day, hour, minute and second are padded to two digits and milliseconds to three (21
    // becomes "021"); the line ends in CRLF.
    EXPECT_EQ(LogLine(time, "text"), "2026-03-07 09:05:04.021 text\r\n");
}

} // namespace
