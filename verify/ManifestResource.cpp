/*
 * Loads the DISTRIBUTION resource of the module and parses its bytes as manifest text.
 */
#include "ManifestResource.h"

const char manifestResourceName[] = "DISTRIBUTION";

BuiltInManifest ReadBuiltInManifest(HMODULE module) {
    BuiltInManifest builtIn;
    const HRSRC resource = FindResourceA(module, manifestResourceName, MAKEINTRESOURCEA(10)); // RT_RCDATA
    if (resource == nullptr) {
        return builtIn;
    }
    // Set before loading, so a resource that fails to load, lock or parse reads as damaged, not as
    // absent.
    builtIn.present = true;
    const HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, resource);
    if (data != nullptr) {
        builtIn.manifest = ParseManifest(std::string_view(static_cast<const char*>(data), size));
    }
    return builtIn;
}
