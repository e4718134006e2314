/*
 * Turns an SDDL string into a descriptor through the system's conversion, held so that LocalFree
 * releases it.
 */
#include "SecurityDescriptor.h"

#include <sddl.h>

LocalSecurityDescriptor SecurityDescriptorFromText(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        return LocalSecurityDescriptor();
    }
    return LocalSecurityDescriptor(descriptor);
}
