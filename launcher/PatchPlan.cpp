/*
 * Builds the list of copies the patch makes into an installation, either from the launcher's Patch
 * folder or from a manifest's checked files. Both plans decide each target folder through
 * TakesFolder, which records a missing bin or UDF folder in place of any file for it. The program
 * file goes to bin and the other files to UDF.
 */
#include "PatchPlan.h"

#include "DirectoryTest.h"
#include "VerifiedCopy.h"
#include "WideText.h"

#include <utility>

namespace {

const char programFileName[] = "Corvadmin.exe";

// The installation's bin\ folder: tested as "BIN\", written as "bin\"; Windows names compare
// without regard to case, so both are the same folder.
AnsiString BinFolder(const AnsiString& installDir) {
    return installDir + "bin\\";
}

AnsiString UdfFolder(const AnsiString& installDir) {
    return installDir + "UDF\\";
}

// Whether plan writes into folder: only when it exists. The patch never creates a folder.
bool TakesFolder(PatchPlan& plan, const AnsiString& tested, const AnsiString& folder) {
    if (!IsExistingDirectory(tested)) {
        plan.missingFolders.push_back(folder);
        return false;
    }
    plan.list.folders.push_back(folder);
    return true;
}

} // namespace

PatchPlan PlanFromFolder(const AnsiString& exeDir, const AnsiString& installDir) {
    PatchPlan plan;
    const AnsiString bin = BinFolder(installDir);
    // The folder is tested as "BIN\" but written as "bin\". A missing bin folder drops the program
    // file and is listed as missing.
    if (TakesFolder(plan, installDir + "BIN\\", bin)) {
        plan.list.files.push_back(
            PatchFile{exeDir + "Patch\\bin\\" + programFileName, bin, programFileName, ReplaceCalls()});
    }
    const AnsiString udf = UdfFolder(installDir);
    if (TakesFolder(plan, udf, udf)) {
        const AnsiString source = exeDir + "Patch\\UDF\\";
        // Only the names in listed.names are planned. The refused entries are moved into
        // refusedEntries, which stays empty when UDF does not exist.
        ListedFiles listed = ListFilesByExactName(source, "*.*", GetACP());
        for (const AnsiString& name : listed.names) {
            plan.list.files.push_back(PatchFile{source + name, udf, name, ReplaceCalls()});
        }
        plan.refusedEntries = std::move(listed.refused);
    }
    return plan;
}

PatchPlan PlanFromCheck(const PatchCheck& patch, const AnsiString& installDir) {
    PatchPlan plan;
    const AnsiString bin = BinFolder(installDir);
    // The program is planned only when the manifest lists it and bin exists. Without the manifest
    // entry, bin is neither tested nor reported missing.
    if (CheckedFile* const program = patch.Find(programPatchName);
        program != nullptr && TakesFolder(plan, installDir + "BIN\\", bin)) {
        plan.list.files.push_back(
            PatchFile{program->Path(), bin, programFileName, CopyingCheckedFile(*program)});
    }
    const AnsiString udf = UdfFolder(installDir);
    if (TakesFolder(plan, udf, udf)) {
        for (const std::unique_ptr<CheckedFile>& file : patch.files) {
            // A checked file goes to UDF only when UdfFileName gives its entry a non-empty name.
            // That name is converted to the ANSI code page for the target.
            const std::wstring name = UdfFileName(file->Entry().name);
            if (!name.empty()) {
                plan.list.files.push_back(PatchFile{file->Path(), udf, AnsiString(AnsiFromWide(name).bytes),
                                                    CopyingCheckedFile(*file)});
            }
        }
    }
    return plan;
}
