#include "PlainFileName.h"

#include "WideText.h"

AnsiFileName AnsiFileNameOf(const std::wstring& name, UINT codePage) {
    // WC_NO_BEST_FIT_CHARS marks a letter without a code of its own; reading the bytes back also
    // catches a code page that still writes a look-alike without saying so.
    const CodePageText converted = CodePageFromWide(codePage, name);
    if (!converted.lossless || WideFromCodePage(codePage, converted.bytes) != name) {
        return AnsiFileName{FileNameVerdict::NotInCodePage, AnsiString()};
    }
    // The bytes read back as exactly these letters, so the letters are what the ANSI calls see. The
    // bytes themselves are not searched: in a double-byte code page the second byte of a letter may
    // be 0x5C without being a "\".
    if (name.find_first_of(L"\\/:") != std::wstring::npos) {
        return AnsiFileName{FileNameVerdict::HasSeparator, AnsiString()};
    }
    if (name.empty() || name == L"." || name == L"..") {
        return AnsiFileName{FileNameVerdict::DotName, AnsiString()};
    }
    return AnsiFileName{FileNameVerdict::Plain, AnsiString(converted.bytes)};
}
