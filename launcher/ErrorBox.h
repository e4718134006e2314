#pragma once

#include <string>

// The launcher's own error box: error icon, one OK button, captioned with the application title,
// owned by the thread's active window. Shown through the Unicode box so that text converted from
// any code page reads the same on every system. Where no box can be seen (a window station without
// a visible desktop) nothing is shown and the call returns at once: gives whether it was shown.
bool ShowErrorBox(const std::wstring& text);
