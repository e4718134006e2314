#pragma once

#include "AnsiString.h"
#include "FileCopy.h"
#include "PatchCheck.h"

#include <vector>

// The patch as the sequence places it, the installation's folders it leaves out because they do
// not exist (each with its trailing backslash, as the log names it), and the entries of Patch\UDF
// it does not copy because their names are no plain file names: each counts as a failed file.
struct PatchPlan {
    PatchList list;
    std::vector<AnsiString> missingFolders;
    std::vector<RefusedEntry> refusedEntries;
};

// The patch of a launcher without a manifest: Patch\bin\Corvadmin.exe into the installation's bin
// folder and the files of Patch\UDF into its UDF folder (exeDir and installDir with their trailing
// backslash), each read by its path. Patch\UDF is listed by the Unicode calls: a name that the
// ANSI code page cannot write exactly is refused, never used as a path.
PatchPlan PlanFromFolder(const AnsiString& exeDir, const AnsiString& installDir);

// The patch of a launcher with a manifest: the checked files, each written from its held handle.
// The program file only when the manifest lists it: a file the vendor's build did not see is never
// installed.
PatchPlan PlanFromCheck(const PatchCheck& patch, const AnsiString& installDir);
