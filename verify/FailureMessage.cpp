/*
 * Picks the Missing headline only for FileVerdict::Missing and the changed one for every other
 * verdict, converts it from the Bulgarian code page to wide text, then adds CRLF and the quoted
 * path.
 */
#include "FailureMessage.h"

#include "WideText.h"

namespace {

// "Променен файл" and "Липсващ файл", in code page 1251.
constexpr char changedFileHeadline[] = "\xCF\xF0\xEE\xEC\xE5\xED\xE5\xED \xF4\xE0\xE9\xEB";
// Both headlines are NUL-terminated char arrays, passed as a plain pointer to WideFromCodePage.
constexpr char missingFileHeadline[] = "\xCB\xE8\xEF\xF1\xE2\xE0\xF9 \xF4\xE0\xE9\xEB";

} // namespace

std::wstring CheckFailureMessage(FileVerdict verdict, const std::wstring& shownPath) {
    const char* headline = verdict == FileVerdict::Missing ? missingFileHeadline : changedFileHeadline;
    return WideFromCodePage(bulgarianCodePage, headline) + L"\r\n\"" + shownPath + L"\"";
}
