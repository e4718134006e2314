#pragma once

#include <string>

// What follows the program name on a command line, as Windows forms the first token: from a leading
// double quote to the next one, else up to the first blank or tab; the blanks and tabs after it are
// dropped. Nothing else is changed: the installer gets the arguments byte for byte.
std::wstring ArgumentsOf(const std::wstring& commandLine);

// The installer's command line: its path in double quotes, then the arguments after one blank.
std::wstring InstallerCommandLine(const std::wstring& installerPath, const std::wstring& arguments);
