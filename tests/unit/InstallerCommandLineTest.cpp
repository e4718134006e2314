/*
 * Checks two helpers. ArgumentsOf drops the program name and the blanks or tabs after it from a
 * command line, and returns the rest exactly as written. InstallerCommandLine quotes a program
 * path and appends the arguments after a single blank.
 */
#include "InstallerCommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(ArgumentsOfTest, EverythingAfterTheProgramNameAndItsBlanksStaysAsItWas) {
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* arguments;
    };
    // Traced rules: a quoted name ends at its closing quote even with no blank after it
    // ("...exe"/S gives /S). An unquoted name ends at the first blank or tab, and a quote inside
    // it does not start quoting. An unclosed quote swallows the whole line, leaving no arguments.
    for (const Case& c : {
             Case{L"launcher.exe", L""},
             Case{L"\"C:\\My Dist\\launcher.exe\"", L""},
             Case{L"\"C:\\My Dist\\launcher.exe\"   ", L""},
             Case{L"launcher /S", L"/S"},
             Case{L"\"C:\\My Dist\\launcher.exe\" /S", L"/S"},
             Case{L"\"C:\\x\\launcher.exe\"/S", L"/S"},
             Case{L"launcher.exe \t /S /D=C:\\Program Files\\Corvane", L"/S /D=C:\\Program Files\\Corvane"},
             Case{L"launcher.exe a  b\tc \"x y\" \"\" \\\" ", L"a  b\tc \"x y\" \"\" \\\" "},
             Case{L"launcher.exe\t/quiet", L"/quiet"},
             Case{L"\"C:\\unclosed quote /S", L""},
             Case{L"C:\\a\"b\\launcher.exe /S", L"/S"},
             Case{L"launcher.exe /D=C:\\\x041F\x0440\x043E\x0433\x0440\x0430\x043C\x0438",
                  L"/D=C:\\\x041F\x0440\x043E\x0433\x0440\x0430\x043C\x0438"},
             Case{L"", L""},
         }) {
        EXPECT_EQ(ArgumentsOf(c.commandLine), c.arguments)
            << testing::PrintToString(std::wstring(c.commandLine));
    }
}

TEST(InstallerCommandLineTest, QuotedPathThenOneBlankThenTheArguments) {
    // With empty arguments no blank is appended, only the quoted path.
    EXPECT_EQ(InstallerCommandLine(L"C:\\My Dist\\SETUP.EXE", L""), L"\"C:\\My Dist\\SETUP.EXE\"");
    EXPECT_EQ(InstallerCommandLine(L"C:\\My Dist\\SETUP.EXE", L"/S  /v\"/qn\""),
              L"\"C:\\My Dist\\SETUP.EXE\" /S  /v\"/qn\"");
}

} // namespace
