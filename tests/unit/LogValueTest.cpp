/*
 * Checks LogValue, which writes wide or ANSI text as UTF-8 for one log line. Any character that
 * could end the line, drive a terminal or make the UTF-8 invalid is written as a visible <U+XXXX>
 * escape. The escape's own opening < is escaped as well, so logged text cannot pass itself off as
 * an escape. Table cases fix exact outputs. An exhaustive loop then runs every UTF-16 code unit
 * through LogValue and checks the result with IsValidUtf8 and HoldsControl, two checks written
 * here without using LogValue.
 */
#include "LogValue.h"

#include "Printers.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <windows.h>

namespace {

// MultiByteToWideChar fails on a zero length, so the empty string is accepted before the call.
// MB_ERR_INVALID_CHARS makes any malformed sequence return 0.
bool IsValidUtf8(const std::string& bytes) {
    return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

// What a log reader or a terminal could take for the end of a line or a command: a C0 or C1
// control, DEL, or U+2028/U+2029, in their UTF-8 forms.
bool HoldsControl(const std::string& utf8) {
    for (size_t at = 0; at < utf8.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(utf8[at]);
        // Positions past the end read as 0, so a sequence cut short at the end of the string
        // matches none of the patterns.
        const unsigned char next = at + 1 < utf8.size() ? static_cast<unsigned char>(utf8[at + 1]) : 0;
        const unsigned char third = at + 2 < utf8.size() ? static_cast<unsigned char>(utf8[at + 2]) : 0;
        // C1 controls U+0080 to U+009F encode as C2 80 to C2 9F. U+2028 and U+2029 encode as E2 80
        // A8 and E2 80 A9.
        const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
        const bool separator = byte == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9);
        // In valid UTF-8 every byte of a multibyte sequence is at least 0x80, so a byte below 0x20
        // or equal to 0x7F is always the control character itself.
        if (byte < 0x20 || byte == 0x7F || c1 || separator) {
            return true;
        }
    }
    return false;
}

struct Case {
    const char* name;
    std::wstring value;
    std::string written;
};

void ExpectWritten(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(LogValue(c.value), c.written) << c.name;
    }
}

// Lone or misordered surrogates have no UTF-8 form, so each one is escaped on its own. Escaping <
// turns a typed "<U+000D>" into "<U+003C>U+000D>", which no reader can mistake for a real CR.
TEST(LogValueTest, WritesWhatCouldBreakTheLineAsVisibleEscapes) {
    ExpectWritten({
        Case{"CR", L"a\rb", "a<U+000D>b"},
        Case{"LF", L"a\nb", "a<U+000A>b"},
        Case{"CR LF and a forged line", L"x.exe\r\n2026-01-01 10:00:00.000 exit code 0: success",
             "x.exe<U+000D><U+000A>2026-01-01 10:00:00.000 exit code 0: success"},
        Case{"TAB", L"/S\t/D", "/S<U+0009>/D"},
        Case{"ESC of a terminal sequence", L"\x1b[2J", "<U+001B>[2J"},
        Case{"NUL", std::wstring(L"a\0b", 3), "a<U+0000>b"},
        Case{"U+001F, the last C0 control", L"\x1F", "<U+001F>"},
        Case{"DEL", L"\x7F", "<U+007F>"},
        Case{"U+0085, next line", L"\x85", "<U+0085>"},
        Case{"U+009F, the last C1 control", L"\x9F", "<U+009F>"},
        Case{"U+2028, line separator", L"a\x2028z", "a<U+2028>z"},
        Case{"U+2029, paragraph separator", L"\x2029", "<U+2029>"},
        Case{"a lone high surrogate", L"a\xD800z", "a<U+D800>z"},
        Case{"a lone low surrogate", L"\xDC00", "<U+DC00>"},
        Case{"a high surrogate at the end", L"a\xDBFF", "a<U+DBFF>"},
        Case{"a pair in the wrong order", L"\xDC00\xD800", "<U+DC00><U+D800>"},
        Case{"<", L"a<b", "a<U+003C>b"},
        Case{"an escape typed as letters", L"<U+000D>", "<U+003C>U+000D>"},
        Case{"empty", L"", ""},
    });
}

// U+00A0, the first code point after the C1 range, passes as plain C2 A0. A valid surrogate pair
// is joined into a single four-byte sequence, F0 9F 98 80.
TEST(LogValueTest, LeavesEverythingElseAsItIs) {
    ExpectWritten({
        Case{"a path holding \\r and \\n as letters", L"C:\\reports\\new\\r.txt", "C:\\reports\\new\\r.txt"},
        Case{"quotes, blanks and switches", L"\"C:\\Program Files\\Corvane\\uninst.exe\" /x > nul",
             "\"C:\\Program Files\\Corvane\\uninst.exe\" /x > nul"},
        Case{"Cyrillic", L"C:\\\x041F\x0440\x043E\x0433\x0440\x0430\x043C\x0438",
             "C:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xB8"},
        Case{"CJK", L"\x88FD\x54C1", "\xE8\xA3\xBD\xE5\x93\x81"},
        Case{"U+00A0 after the C1 controls", L"\xA0", "\xC2\xA0"},
        Case{"a surrogate pair (U+1F600)", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    });
}

TEST(LogValueTest, AnsiTextIsWrittenTheSameWay) {
    EXPECT_EQ(LogValue(AnsiString("C:\\x.exe\r\n2026-01-01 10:00:00.000 exit code 0: success")),
              "C:\\x.exe<U+000D><U+000A>2026-01-01 10:00:00.000 exit code 0: success");
    EXPECT_EQ(LogValue(AnsiString("\x1b[2J<")), "<U+001B>[2J<U+003C>");
    EXPECT_EQ(LogValue(AnsiString("C:\\Apps\\")), "C:\\Apps\\");
}

// No character, whatever follows it, makes the log invalid UTF-8 or breaks its line.
TEST(LogValueTest, NoCharacterBreaksTheLineOrTheEncoding) {
    // Covers all 65536 code units. Each is tried alone and again followed by a lone low surrogate
    // and x. A high surrogate then forms a valid pair, while every other unit leaves the DC00 lone
    // and needing an escape.
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        for (const std::wstring& value : {std::wstring(1, static_cast<wchar_t>(code)),
                                          std::wstring(1, static_cast<wchar_t>(code)) + L"\xDC00x"}) {
            const std::string written = LogValue(value);
            // ASSERT stops at the first bad code unit, so one fault does not flood the output with
            // thousands of failures.
            ASSERT_TRUE(IsValidUtf8(written)) << std::hex << code << ": " << Printable(written);
            ASSERT_FALSE(HoldsControl(written)) << std::hex << code << ": " << Printable(written);
        }
    }
}

} // namespace
