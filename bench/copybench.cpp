// Times the launcher's UDF step for bench/run: one call of CopyDirectoryFiles over the given
// folders, measured inside the process so that Wine's process start is left out, and beside it,
// in the same process and over the same files, a plain CopyFileA overwrite of each file: what the
// safe replacement costs is their ratio. Both copy over files that are already there, as a patch
// does: an untimed first pass puts them there. Then, over the same files, SHA-256 alone (each
// file opened, read and hashed, which also gives the entries a manifest would hold) and the
// verified copy (every file checked against its entry and held, then each written from its held
// handle and hashed again on the way). Prints the milliseconds of the safe step, of the plain loop,
// of SHA-256 alone and of the verified copy, and the number of failed copies.
//   copybench.exe <source folder> <target folder>
#include "CheckedFile.h"
#include "FileCopy.h"
#include "VerifiedCopy.h"
#include "WideText.h"

#include <cstdio>
#include <memory>
#include <vector>
#include <windows.h>

namespace {

// CopyDirectoryFiles joins folder and file name as they are, the way the launcher passes them.
AnsiString WithTrailingBackslash(const AnsiString& folder) {
    if (!folder.IsEmpty() && folder.LastDelimiter("\\") == folder.Length()) {
        return folder;
    }
    return folder + "\\";
}

LONGLONG Ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Milliseconds(LONGLONG ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The copy as it was before the safe replacement: CopyFileA over each installed file.
int OverwriteEachFile(const AnsiString& source, const AnsiString& target) {
    int failed = 0;
    for (const AnsiString& name : CopiedFileNames(source, "*.*")) {
        if (!CopyFileA((source + name).c_str(), (target + name).c_str(), FALSE)) {
            ++failed;
        }
    }
    return failed;
}

// Each file opened, read and hashed: SHA-256 alone, and the entries the verified copy checks against.
std::vector<ManifestEntry> HashEachFile(const AnsiString& source, const std::vector<AnsiString>& names) {
    std::vector<ManifestEntry> entries;
    std::vector<char> buffer(1u << 20);
    for (const AnsiString& name : names) {
        ManifestEntry entry{WideFromAnsi(name), 0, Sha256Digest{}};
        const UniqueHandle file(CreateFileA((source + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        Sha256 hash;
        DWORD read = 0;
        while (file.valid() &&
               ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) &&
               read > 0) {
            hash.Add(buffer.data(), read);
            entry.size += read;
        }
        entry.digest = hash.Finish();
        entries.push_back(entry);
    }
    return entries;
}

// The launcher's verified UDF step: every file checked and held first, then each copied from its
// held handle.
int CopyVerified(const AnsiString& source, const AnsiString& target,
                 const std::vector<ManifestEntry>& entries) {
    std::vector<std::unique_ptr<CheckedFile>> checked;
    int failed = 0;
    for (const ManifestEntry& entry : entries) {
        checked.push_back(std::make_unique<CheckedFile>(source, entry));
        failed += checked.back()->Verdict() == FileVerdict::Intact ? 0 : 1;
    }
    PatchList patch{{target}, {}};
    for (const std::unique_ptr<CheckedFile>& file : checked) {
        patch.files.push_back(PatchFile{file->Path(), target,
                                        AnsiString(AnsiFromWide(file->Entry().name).bytes),
                                        CopyingCheckedFile(*file)});
    }
    return failed + PlacePatch(patch).failed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: copybench <source folder> <target folder>\n");
        return 2;
    }
    const AnsiString source = WithTrailingBackslash(argv[1]);
    const AnsiString target = WithTrailingBackslash(argv[2]);
    int failed = OverwriteEachFile(source, target);

    const LONGLONG start = Ticks();
    failed += CopyDirectoryFiles(source, target, "*.*").failed;
    const LONGLONG safe = Ticks() - start;

    const LONGLONG plainStart = Ticks();
    failed += OverwriteEachFile(source, target);
    const LONGLONG plain = Ticks() - plainStart;

    const std::vector<AnsiString> names = CopiedFileNames(source, "*.*");
    const LONGLONG hashStart = Ticks();
    const std::vector<ManifestEntry> entries = HashEachFile(source, names);
    const LONGLONG hashed = Ticks() - hashStart;

    const LONGLONG verifiedStart = Ticks();
    failed += CopyVerified(source, target, entries);
    const LONGLONG verified = Ticks() - verifiedStart;

    std::printf(
        "%.3f %.3f %.3f %.3f ms (safe replacement, CopyFileA overwrite, SHA-256 alone, verified copy), "
        "%d failed\n",
        Milliseconds(safe), Milliseconds(plain), Milliseconds(hashed), Milliseconds(verified), failed);
    return failed == 0 ? 0 : 1;
}
