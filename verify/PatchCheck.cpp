#include "PatchCheck.h"

#include "FileCopy.h"
#include "SearchRec.h"
#include "WideText.h"

namespace {

constexpr DWORD anyAttribute = 0x3F;

} // namespace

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
    TSearchRec entry;
    for (bool found = entry.FindFirst(udfFolder + "*.*", anyAttribute); found; found = entry.FindNext()) {
        if (IsCopiedEntry(entry.Name, entry.Attr) &&
            manifest.Find(udfPatchFolderName + WideFromAnsi(entry.Name)) == nullptr) {
            unlisted.push_back(entry.Name);
        }
    }
    return unlisted;
}
