#pragma once

#include "Manifest.h"

#include <optional>
#include <windows.h>

// The manifest built into a launcher: none (the vendor built without one), damaged (it cannot be
// read: nothing may run), or the manifest.
struct BuiltInManifest {
    bool present = false;
    std::optional<Manifest> manifest; // none with present: damaged
};

// The resource's type and name in the executable.
extern const char manifestResourceName[];

// Reads the manifest built into module (the running program unless given).
BuiltInManifest ReadBuiltInManifest(HMODULE module = nullptr);
