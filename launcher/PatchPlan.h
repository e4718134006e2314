#pragma once

#include "AnsiString.h"
#include "FileCopy.h"
#include "PatchCheck.h"

#include <vector>

// The patch as the sequence places it, and the installation's folders it leaves out because they
// do not exist (each with its trailing backslash, as the log names it).
struct PatchPlan {
    PatchList list;
    std::vector<AnsiString> missingFolders;
};

// The patch of a launcher without a manifest: Patch\bin\Corvadmin.exe into the installation's bin
// folder and the files of Patch\UDF into its UDF folder (exeDir and installDir with their trailing
// backslash), each read by its path.
PatchPlan PlanFromFolder(const AnsiString& exeDir, const AnsiString& installDir);

// The patch of a launcher with a manifest: the checked files, each written from its held handle.
// The program file only when the manifest lists it: a file the vendor's build did not see is never
// installed.
PatchPlan PlanFromCheck(const PatchCheck& patch, const AnsiString& installDir);
