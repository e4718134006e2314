#include "WindowStation.h"

namespace {

bool AskProcessWindowStation() {
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    const HWINSTA station = GetProcessWindowStation();
    // A station or flags that cannot be had pass read false and zero flags.
    const bool read = station != nullptr &&
                      GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) != FALSE;
    return IsVisibleWindowStation(read, read ? flags.dwFlags : 0);
}

} // namespace

bool IsVisibleWindowStation(bool flagsRead, DWORD flags) {
    return flagsRead && (flags & WSF_VISIBLE) != 0;
}

bool BoxesCanBeSeen() {
    // Function-local static: the station is asked only on the first call.
    static const bool visible = AskProcessWindowStation();
    return visible;
}
