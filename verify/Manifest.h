#pragma once

#include "Sha256.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The distribution as the vendor's build saw it: size and SHA-256 of SETUP.EXE, of
// Patch\bin\Corvadmin.exe and of each file of Patch\UDF. The build writes it as text:
//
//   corvane-distribution 1
//   <size> <sha-256 in hex> <name, UTF-8, relative to the distribution folder>
//   ...
//   end <number of entries>
//
// each line ending in LF, the entries sorted by name. The closing count tells a cut text from a
// whole one.
struct ManifestEntry {
    std::wstring name;
    unsigned long long size = 0;
    Sha256Digest digest{};
};

extern const wchar_t installerName[];      // SETUP.EXE
extern const wchar_t programPatchName[];   // Patch\bin\Corvadmin.exe
extern const wchar_t udfPatchFolderName[]; // Patch\UDF\ (a UDF file's name follows it)

class Manifest {
  public:
    explicit Manifest(std::vector<ManifestEntry> entries);

    const std::vector<ManifestEntry>& Entries() const { return entries_; }
    // The entry of that name, compared without regard to case; none when it is not listed.
    const ManifestEntry* Find(const std::wstring& name) const;
    // The entries of Patch\ (everything but SETUP.EXE).
    std::vector<const ManifestEntry*> PatchEntries() const;

    // Whether two entries name the same file.
    bool HasDuplicates() const { return index_.size() != entries_.size(); }

  private:
    std::vector<ManifestEntry> entries_;
    std::map<std::wstring, size_t> index_; // upper-cased name -> entry
};

// The manifest the text writes; none when anything in it is not as the build writes it: another
// header or version, a line out of form, a name the launcher does not use, a name twice (without
// regard to case), no SETUP.EXE, a count that does not match.
std::optional<Manifest> ParseManifest(std::string_view text);

// Whether name is one the manifest may list: SETUP.EXE, Patch\bin\Corvadmin.exe, or
// Patch\UDF\<file name> with a plain Windows file name.
bool IsVouchableName(const std::wstring& name);

// The same file for Windows: equal without regard to case.
bool IsSameFileName(const std::wstring& left, const std::wstring& right);
// The form in which names that Windows takes for the same file are equal.
std::wstring FoldedName(std::wstring name);

// The file name of a Patch\UDF entry ("a.udf" for "Patch\UDF\a.udf"); empty for the others.
std::wstring UdfFileName(const std::wstring& name);
