#include "PatchCheck.h"

#include "FileCopy.h"
#include "WideText.h"

const CheckedFile* PatchCheck::FirstFailure() const {
    for (const std::unique_ptr<CheckedFile>& file : files) {
        if (file->Verdict() != FileVerdict::Intact) {
            return file.get();
        }
    }
    return nullptr;
}

CheckedFile* PatchCheck::Find(const std::wstring& name) const {
    for (const std::unique_ptr<CheckedFile>& file : files) {
        if (IsSameFileName(file->Entry().name, name)) {
            return file.get();
        }
    }
    return nullptr;
}

std::vector<FileCheckRecord> PatchCheck::Records() const {
    std::vector<FileCheckRecord> records;
    for (const std::unique_ptr<CheckedFile>& file : files) {
        records.push_back(file->Record());
    }
    return records;
}

PatchCheck CheckPatch(const Manifest& manifest, const AnsiString& exeDir) {
    PatchCheck check;
    for (const ManifestEntry* entry : manifest.PatchEntries()) {
        check.files.push_back(std::make_unique<CheckedFile>(exeDir, *entry));
    }
    check.unlistedUdfFiles = UnlistedUdfFiles(manifest, exeDir + "Patch\\UDF\\");
    return check;
}

std::vector<AnsiString> UnlistedUdfFiles(const Manifest& manifest, const AnsiString& udfFolder) {
    std::vector<AnsiString> unlisted;
    for (const AnsiString& name : CopiedFileNames(udfFolder, "*.*")) {
        if (manifest.Find(udfPatchFolderName + WideFromAnsi(name)) == nullptr) {
            unlisted.push_back(name);
        }
    }
    return unlisted;
}
