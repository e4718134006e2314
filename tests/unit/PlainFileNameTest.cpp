#include "PlainFileName.h"

#include "Printers.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct NameCase {
    const char* what;
    std::wstring name;
    UINT codePage;
    FileNameVerdict verdict;
    const char* ansi; // the name as the ANSI calls get it, when it is plain
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << c.what << " under " << c.codePage;
}

const wchar_t fullWidthSolidus = 0xFF3C;

// "..＼..＼Windows＼system.udf": what the best-fit table of 1252 turns into a path two folders up.
std::wstring BestFitPath() {
    const std::wstring solidus(1, fullWidthSolidus);
    return L".." + solidus + L".." + solidus + L"Windows" + solidus + L"system.udf";
}

class AnsiFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(AnsiFileNameTest, GivesTheNameOnlyWhenTheCodePageWritesItAsOneFileName) {
    const NameCase& c = GetParam();
    if (!IsValidCodePage(c.codePage)) {
        GTEST_SKIP() << "code page " << c.codePage << " is not installed here";
    }
    const AnsiFileName result = AnsiFileNameOf(c.name, c.codePage);
    EXPECT_EQ(result.verdict, c.verdict);
    EXPECT_EQ(result.name, AnsiString(c.ansi));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnsiFileNameTest,
    testing::Values(NameCase{"ordinary ASCII name", L"Forms.udf", 1252, FileNameVerdict::Plain, "Forms.udf"},
                    NameCase{"name with blanks and a Latin-1 letter", L"Caf\x00E9 forms.udf", 1252,
                             FileNameVerdict::Plain, "Caf\xE9 forms.udf"},
                    NameCase{"Cyrillic name in its code page", L"\x0424\x043E\x0440\x043C\x0438.udf", 1251,
                             FileNameVerdict::Plain, "\xD4\xEE\xF0\xEC\xE8.udf"},
                    NameCase{"Cyrillic name outside its code page", L"\x0424\x043E\x0440\x043C\x0438.udf",
                             1252, FileNameVerdict::NotInCodePage, ""},
                    NameCase{"full-width reverse solidus", L"x\xFF3Cy.udf", 1252,
                             FileNameVerdict::NotInCodePage, ""},
                    NameCase{"full-width reverse solidus, Cyrillic code page", L"x\xFF3Cy.udf", 1251,
                             FileNameVerdict::NotInCodePage, ""},
                    NameCase{"full-width solidus", L"x\xFF0Fy.udf", 1252, FileNameVerdict::NotInCodePage, ""},
                    NameCase{"full-width colon", L"x\xFF1Ay.udf", 1252, FileNameVerdict::NotInCodePage, ""},
                    NameCase{"path that best-fits out of the folder", BestFitPath(), 1252,
                             FileNameVerdict::NotInCodePage, ""},
                    // U+0100 best-fits to "A": the ANSI calls would open another file.
                    NameCase{"letter that best-fits to another", L"\x0100pril.udf", 1252,
                             FileNameVerdict::NotInCodePage, ""},
                    NameCase{"reverse solidus", L"..\\Windows.udf", 1252, FileNameVerdict::HasSeparator, ""},
                    NameCase{"solidus", L"a/b.udf", 1252, FileNameVerdict::HasSeparator, ""},
                    NameCase{"colon of a stream", L"a.udf:stream", 1252, FileNameVerdict::HasSeparator, ""},
                    NameCase{"parent folder", L"..", 1252, FileNameVerdict::DotName, ""},
                    NameCase{"the folder itself", L".", 1252, FileNameVerdict::DotName, ""},
                    NameCase{"no name", L"", 1252, FileNameVerdict::DotName, ""},
                    NameCase{"dots inside a name", L"..a..udf", 1252, FileNameVerdict::Plain, "..a..udf"},
                    // In 932 the full-width reverse solidus is a letter of its own (0x81 0x5F), which the
                    // ANSI calls read back as itself: one file name, no path.
                    NameCase{"full-width reverse solidus, Japanese code page", BestFitPath(), 932,
                             FileNameVerdict::Plain, "..\x81\x5F..\x81\x5FWindows\x81\x5Fsystem.udf"},
                    // U+8868 is 0x95 0x5C in 932: its second byte is the code of "\", yet it is no separator.
                    NameCase{"double-byte letter ending in 0x5C", L"\x8868.udf", 932, FileNameVerdict::Plain,
                             "\x95\x5C.udf"}));

} // namespace
