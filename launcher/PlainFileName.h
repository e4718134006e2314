#pragma once

#include "AnsiString.h"

#include <string>
#include <windows.h>

// Whether a name that the Unicode calls list can be handed to the ANSI calls as one file of its
// folder, and if not, why.
enum class FileNameVerdict {
    Plain,         // the code page writes it exactly, and it names one entry of the folder
    NotInCodePage, // a letter the code page lacks, or writes only as a look-alike of another
    HasSeparator,  // "\", "/" or ":": joined to its folder, it would be a path or a stream
    DotName,       // empty, "." or "..": the folder itself or the one above
};

struct AnsiFileName {
    FileNameVerdict verdict = FileNameVerdict::NotInCodePage;
    AnsiString name; // the name in the code page, when it is Plain
};

// The name of a folder entry, as FindFirstFileW lists it, in codePage. FindFirstFileA would give
// the name through the code page's best-fit table instead: the full-width reverse solidus (U+FF3C)
// arrives as "\", and "..＼..＼Windows＼x.udf" as a path two folders up.
AnsiFileName AnsiFileNameOf(const std::wstring& name, UINT codePage);
