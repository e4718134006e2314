/*
 * Shows text in a Unicode error box captioned with the application title, only where boxes can be
 * seen, and reports whether it did.
 */
#include "ErrorBox.h"

#include "Application.h"
#include "WideText.h"
#include "WindowStation.h"

#include <windows.h>

bool ShowErrorBox(const std::wstring& text) {
    if (!BoxesCanBeSeen()) {
        return false;
    }
    const std::wstring caption = WideFromAnsi(Application().Title());
    MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_OK | MB_ICONHAND);
    return true;
}
