#pragma once

#include <memory>
#include <windows.h>

struct LocalMemoryRelease {
    void operator()(void* memory) const { LocalFree(memory); }
};

// A security descriptor the system made from its text form (SDDL), released with LocalFree.
using LocalSecurityDescriptor = std::unique_ptr<void, LocalMemoryRelease>;

// The descriptor that sddl describes; none (with the last error set) when the system refuses it.
LocalSecurityDescriptor SecurityDescriptorFromText(const wchar_t* sddl);
