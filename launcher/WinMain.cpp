#include "DllSearch.h"
#include "InstallAndPatch.h"

#include <windows.h>

// The arguments are read in Unicode from GetCommandLineW: the ANSI form given here would turn
// letters outside the ANSI code page into "?".
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything can load a DLL: the launcher runs as administrator from a folder that may
    // hold files of anyone's.
    RestrictDllSearchToSystem32();
    return static_cast<int>(RunLauncher());
}
