#include "InstallerCommandLine.h"

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

size_t EndOfProgramName(const std::wstring& commandLine) {
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const size_t closingQuote = commandLine.find(L'"', 1);
        return closingQuote == std::wstring::npos ? commandLine.size() : closingQuote + 1;
    }
    size_t end = 0;
    while (end < commandLine.size() && !IsBlank(commandLine[end])) {
        ++end;
    }
    return end;
}

} // namespace

std::wstring ArgumentsOf(const std::wstring& commandLine) {
    size_t start = EndOfProgramName(commandLine);
    while (start < commandLine.size() && IsBlank(commandLine[start])) {
        ++start;
    }
    return commandLine.substr(start);
}

std::wstring InstallerCommandLine(const std::wstring& installerPath, const std::wstring& arguments) {
    // Quoted, so that a distribution folder with blanks in its path cannot make Windows start a
    // program at a prefix of it ("D:\My.exe" for "D:\My Dist\SETUP.EXE").
    std::wstring commandLine = L"\"" + installerPath + L"\"";
    if (!arguments.empty()) {
        commandLine += L" " + arguments;
    }
    return commandLine;
}
