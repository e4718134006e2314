#pragma once

#include "FileVerdict.h"

#include <string>

// The text of the box for a file of the distribution that failed its check: the Bulgarian
// headline ("Променен файл" for a changed file, "Липсващ файл" for a missing one, held in code
// page 1251) and the file's full path in double quotes on the next line.
std::wstring CheckFailureMessage(FileVerdict verdict, const std::wstring& shownPath);
