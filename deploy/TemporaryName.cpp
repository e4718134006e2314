/*
 * Builds file names of one fixed shape (prefix, eight hexadecimal digits, ".tmp") and recognises
 * that shape in any case. New files are created under such names by trying successive numbers with
 * CREATE_NEW until one is free. The public creators take their first number from one process-wide
 * counter, so calls within a run start from different numbers.
 */
#include "TemporaryName.h"

#include "Handles.h"

namespace {

constexpr int prefixLength = 4;
constexpr int digitCount = 8;
constexpr char extension[] = ".tmp";
// Must equal the character count of extension: IsTemporaryName cuts the name at these widths, and
// a mismatch would make no name match.
constexpr int extensionLength = 4;
// Names taken in a row before giving up: a folder that full of them is not the launcher's doing.
constexpr int attemptsPerFile = 256;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool HasHexDigits(const AnsiString& text) {
    for (int position = 1; position <= text.Length(); ++position) {
        if (!IsHexDigit(text[position])) {
            return false;
        }
    }
    return true;
}

} // namespace

const char temporaryPrefix[] = "cvl-";

AnsiString TemporaryNameFor(DWORD number) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string name = temporaryPrefix;
    // shift runs 28, 24, …, 0, so the most significant nibble comes first and the width is always
    // eight: 255 gives "000000FF", 0x1A2B3C4D gives "1A2B3C4D".
    for (int shift = 4 * (digitCount - 1); shift >= 0; shift -= 4) {
        name += digits[(number >> shift) & 0xF];
    }
    name += extension;
    return AnsiString(name.c_str());
}

bool IsTemporaryName(const AnsiString& name) {
    // The total length of 16 is checked first, so each SubString below reads exactly its
    // fixed-width field.
    return name.Length() == prefixLength + digitCount + extensionLength &&
           name.SubString(1, prefixLength).UpperCase() == AnsiString(temporaryPrefix).UpperCase() &&
           HasHexDigits(name.SubString(prefixLength + 1, digitCount)) &&
           name.SubString(prefixLength + digitCount + 1, extensionLength).UpperCase() ==
               AnsiString(extension).UpperCase();
}

bool FitsAnsiPath(const AnsiString& path) {
    return path.Length() < MAX_PATH;
}

BOOL CreateTemporaryFileFrom(const AnsiString& folder, DWORD first, AnsiString& path) {
    UniqueHandle file;
    return CreateTemporaryFileFrom(folder, first, path, file);
}

BOOL CreateTemporaryFileFrom(const AnsiString& folder, DWORD first, AnsiString& path, UniqueHandle& file) {
    // GetTempFileNameA would make a damaged name here (a folder longer than MAX_PATH - 14): the
    // file fails instead, before anything is made.
    if (!FitsAnsiPath(folder + TemporaryNameFor(first))) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    for (DWORD attempt = 0; attempt < attemptsPerFile; ++attempt) {
        // first + attempt wraps around within DWORD near its top, giving names from "00000000"
        // upward.
        const AnsiString candidate = folder + TemporaryNameFor(first + attempt);
        file.reset(CreateFileA(candidate.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid()) {
            path = candidate;
            return TRUE;
        }
        // Windows reports a folder of that name as a refusal, not as a file that exists.
        const DWORD error = GetLastError();
        // The name exists as a file or folder, so the next number is tried; if nothing exists
        // there, the failure has another cause. The error from CreateFileA is put back because
        // GetFileAttributesA has overwritten it.
        if (GetFileAttributesA(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) {
            SetLastError(error);
            return FALSE;
        }
    }
    // All 256 names in a row were taken.
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
}

namespace {

DWORD NextTemporaryNumber() {
    // Seeded on the first call only; each later call gets the next number, so repeated calls in
    // one run never start from the same name.
    static DWORD next = GetTickCount() ^ (GetCurrentProcessId() << 16);
    return next++;
}

} // namespace

BOOL CreateTemporaryFile(const AnsiString& folder, AnsiString& path) {
    return CreateTemporaryFileFrom(folder, NextTemporaryNumber(), path);
}

BOOL CreateOpenTemporaryFile(const AnsiString& folder, AnsiString& path, UniqueHandle& file) {
    return CreateTemporaryFileFrom(folder, NextTemporaryNumber(), path, file);
}
