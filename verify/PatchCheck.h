#pragma once

#include "AnsiString.h"
#include "CheckedFile.h"
#include "Manifest.h"

#include <memory>
#include <vector>

// The patch as a whole, checked before any of it is copied: every file the manifest lists under
// Patch\, each opened, checked and held while the object lives.
struct PatchCheck {
    std::vector<std::unique_ptr<CheckedFile>> files; // in the manifest's order
    // Files of Patch\UDF that the manifest does not list: they are never copied.
    std::vector<AnsiString> unlistedUdfFiles;

    // The first file that is not intact; none when the whole patch is.
    const CheckedFile* FirstFailure() const;
    // The held file of that manifest name; none when it is not listed.
    CheckedFile* Find(const std::wstring& name) const;
    // What became of each file, for the run's log.
    std::vector<FileCheckRecord> Records() const;
};

// Checks the patch beside the launcher (exeDir with its trailing backslash).
PatchCheck CheckPatch(const Manifest& manifest, const AnsiString& exeDir);

// The files of the folder (with its backslash) that the UDF step would copy but the manifest does
// not list.
std::vector<AnsiString> UnlistedUdfFiles(const Manifest& manifest, const AnsiString& udfFolder);
