/*
 * Turns the manifest text into a Manifest, refusing the whole text on any fault. ParseManifest
 * splits it into LF-ended lines with LinesOf and requires the exact header first and "end <count>"
 * last. Each line in between becomes an entry through EntryOf: the size through NumberOf, the
 * digest through DigestFromHex with a lower-case round-trip, and the name through WideFromUtf8 and
 * IsVouchableName. The Manifest constructor indexes each entry under its FoldedName, and Find
 * folds its query the same way, so lookups ignore letter case while entries keep their written
 * spelling.
 */
#include "Manifest.h"

#include <windows.h>

const wchar_t installerName[] = L"SETUP.EXE";
const wchar_t programPatchName[] = L"Patch\\bin\\Corvadmin.exe";
// The trailing backslash makes UdfFileName strip the folder whole, leaving just the file name.
const wchar_t udfPatchFolderName[] = L"Patch\\UDF\\";

namespace {

constexpr std::string_view header = "corvane-distribution 1";
constexpr std::string_view trailer = "end ";
// 2^64 has 20 digits: more cannot be a size, and fewer never overflow the check below.
constexpr size_t longestNumber = 20;

bool IsDecimal(std::string_view text) {
    // "0" passes but "03" does not, and at most 20 digits reach NumberOf.
    if (text.empty() || text.size() > longestNumber || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::optional<unsigned long long> NumberOf(std::string_view text) {
    if (!IsDecimal(text)) {
        return std::nullopt;
    }
    unsigned long long value = 0;
    for (const char c : text) {
        const unsigned long long digit = static_cast<unsigned long long>(c - '0');
        // Refuses when value * 10 + digit would pass ~0ull; for 18446744073709551616 the last step
        // has value 1844674407370955161 and digit 6, and (18446744073709551615 - 6) / 10 is
        // 1844674407370955160, which is smaller, so it is refused.
        if (value > (~0ull - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Invalid UTF-8 gives none: the build writes only what it read from the vendor's folder.
std::optional<std::wstring> WideFromUtf8(std::string_view text) {
    // The cap keeps the cast to int below exact.
    if (text.empty() || text.size() > 32767) {
        return std::nullopt;
    }
    const int size = static_cast<int>(text.size());
    // The first call only measures; with MB_ERR_INVALID_CHARS any invalid sequence makes it return
    // 0, which is refused.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0], length);
    return wide;
}

// "<size> <digest> <name>"
std::optional<ManifestEntry> EntryOf(std::string_view line) {
    const size_t firstBlank = line.find(' ');
    if (firstBlank == std::string_view::npos) {
        return std::nullopt;
    }
    // Only the first two blanks split the line, so the name is everything after the second and may
    // itself hold blanks.
    const std::string_view rest = line.substr(firstBlank + 1);
    const size_t secondBlank = rest.find(' ');
    if (secondBlank == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<unsigned long long> size = NumberOf(line.substr(0, firstBlank));
    const std::string_view hex = rest.substr(0, secondBlank);
    const std::optional<Sha256Digest> digest = DigestFromHex(hex);
    const std::optional<std::wstring> name = WideFromUtf8(rest.substr(secondBlank + 1));
    // The build writes lower case only: anything else was not written by it.
    if (!size || !digest || HexOf(*digest) != hex || !name || !IsVouchableName(*name)) {
        return std::nullopt;
    }
    return ManifestEntry{*name, *size, *digest};
}

// The text's lines, each of which ended in LF; none when the last one did not.
std::optional<std::vector<std::string_view>> LinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    // An empty text gives an empty list, which ParseManifest then refuses for having fewer than
    // two lines.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool HasFileNameCharacter(wchar_t c) {
    // Rejecting the backslash keeps UDF entries directly in Patch\UDF\, with no subfolder.
    return c >= 0x20 && std::wstring_view(L"\\/:*?\"<>|").find(c) == std::wstring_view::npos;
}

bool IsPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") {
        return false;
    }
    // Windows drops a trailing dot or blank: "a.udf." would open "a.udf".
    if (name.back() == L'.' || name.back() == L' ') {
        return false;
    }
    for (const wchar_t c : name) {
        if (!HasFileNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::wstring FoldedName(std::wstring name) {
    // The file systems compare names by their upper-case forms, letter by letter.
    if (!name.empty()) {
        CharUpperBuffW(&name[0], static_cast<DWORD>(name.size()));
    }
    return name;
}

bool IsSameFileName(const std::wstring& left, const std::wstring& right) {
    return FoldedName(left) == FoldedName(right);
}

Manifest::Manifest(std::vector<ManifestEntry> entries) : entries_(std::move(entries)) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        // emplace keeps the first position when two names fold alike.
        index_.emplace(FoldedName(entries_[i].name), i);
    }
}

std::wstring UdfFileName(const std::wstring& name) {
    const std::wstring folder = udfPatchFolderName;
    // The prefix is compared case-sensitively, and a name that is only the folder gives the empty
    // string, which IsPlainFileName refuses.
    if (name.size() <= folder.size() || name.compare(0, folder.size(), folder) != 0) {
        return std::wstring();
    }
    return name.substr(folder.size());
}

bool IsVouchableName(const std::wstring& name) {
    return name == installerName || name == programPatchName || IsPlainFileName(UdfFileName(name));
}

const ManifestEntry* Manifest::Find(const std::wstring& name) const {
    const auto found = index_.find(FoldedName(name));
    return found == index_.end() ? nullptr : &entries_[found->second];
}

std::vector<const ManifestEntry*> Manifest::PatchEntries() const {
    std::vector<const ManifestEntry*> patch;
    for (const ManifestEntry& entry : entries_) {
        // An exact comparison is enough here, since only the exact spelling of installerName
        // passes IsVouchableName.
        if (entry.name != installerName) {
            patch.push_back(&entry);
        }
    }
    return patch;
}

std::optional<Manifest> ParseManifest(std::string_view text) {
    const std::optional<std::vector<std::string_view>> lines = LinesOf(text);
    if (!lines || lines->size() < 2 || lines->front() != header) {
        return std::nullopt;
    }
    std::vector<ManifestEntry> entries;
    // Skips the header and the trailer; a text with only those two lines gives no entries.
    for (size_t i = 1; i + 1 < lines->size(); ++i) {
        std::optional<ManifestEntry> entry = EntryOf((*lines)[i]);
        if (!entry) {
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
    }
    const std::string_view last = lines->back();
    // For "end 3", NumberOf("3") must equal the number of entries read; a missing or malformed
    // count gives nullopt, which never equals a size.
    if (last.substr(0, trailer.size()) != trailer ||
        NumberOf(last.substr(trailer.size())) != entries.size()) {
        return std::nullopt;
    }
    Manifest manifest(std::move(entries));
    // Every accepted manifest holds the installer, so it always has at least one entry.
    if (manifest.HasDuplicates() || manifest.Find(installerName) == nullptr) {
        return std::nullopt;
    }
    return manifest;
}
