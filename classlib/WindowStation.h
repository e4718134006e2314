#pragma once

#include <windows.h>

// Whether a box can be seen and answered in the process's window station, from its UOI_FLAGS as
// GetUserObjectInformation reports them (flagsRead false when they could not be read). A station
// without WSF_VISIBLE (a service's, the system account's under a deployment tool) has no desktop
// anybody sees: a modal box there waits forever. Flags that cannot be read count as not visible,
// since a box that hangs an unattended run is worse than one that only reaches the log.
bool IsVisibleWindowStation(bool flagsRead, DWORD flags);

// The decision for this process, made once on first use.
bool BoxesCanBeSeen();
