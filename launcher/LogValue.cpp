/*
 * Turns a value that the launcher did not write into UTF-8 for one log line. A single pass keeps
 * each well-formed surrogate pair and writes each character that IsEscaped picks as <U+XXXX>, then
 * converts the whole result once. The ANSI overload widens its bytes first and then takes the same
 * path.
 */
#include "LogValue.h"

#include "WideText.h"

namespace {

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// U+0085 (next line) and the two separators end a line for some viewers as CR and LF do for all.
bool IsEscaped(wchar_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == L'<' ||
           IsHighSurrogate(c) || IsLowSurrogate(c);
}

std::wstring Escape(wchar_t c) {
    constexpr wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text = L"<U+";
    // Four hex digits, high nibble first: a line feed becomes "<U+000A>" and "<" becomes
    // "<U+003C>".
    for (int shift = 12; shift >= 0; shift -= 4) {
        text += digits[(static_cast<unsigned>(c) >> shift) & 0xF];
    }
    return text + L">";
}

} // namespace

std::string LogValue(const std::wstring& value) {
    std::wstring written;
    written.reserve(value.size());
    for (size_t at = 0; at < value.size(); ++at) {
        const wchar_t c = value[at];
        // A high surrogate is kept only together with the low one right after it, and both are
        // taken in one step. A lone low surrogate, or a high one at the end, falls to IsEscaped.
        const bool pairs = IsHighSurrogate(c) && at + 1 < value.size() && IsLowSurrogate(value[at + 1]);
        if (pairs) {
            written += c;
            written += value[++at];
        } else if (IsEscaped(c)) {
            written += Escape(c);
        } else {
            written += c;
        }
    }
    return Utf8FromWide(written);
}

std::string LogValue(const AnsiString& value) {
    return LogValue(WideFromAnsi(value));
}
