#pragma once

#include "AnsiString.h"

#include <string>

// A text that the launcher did not write itself (an argument, a command line, a registry value or
// the key it came from, a path, a box's text, the system's words for an error), as a line of the
// log holds it: UTF-8, on that one line. Whoever can write an uninstall entry under
// HKEY_CURRENT_USER or choose the launcher's arguments could otherwise end the line and forge the
// next one, time stamp and all, or send a log viewer's terminal escape sequences.
//
// Each control character (U+0000-U+001F, U+007F-U+009F), line or paragraph separator
// (U+2028, U+2029) and surrogate without its partner is written as "<U+XXXX>", and so is a "<"
// of the value itself: every "<" in a value then begins an escape. A backslash stays a path's
// backslash ("C:\reports\new" holds no line break). Everything else is written as it is.
std::string LogValue(const std::wstring& value);
// Text in the ANSI code page, read as the ANSI calls read it.
std::string LogValue(const AnsiString& value);
