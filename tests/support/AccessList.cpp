/*
 * Test helpers for access lists. AllowedSids turns each entry's SID into SDDL text and flags any
 * entry that is not an allow entry. ExpectSystemAndAdministratorsOnly checks that a descriptor has
 * an access list allowing exactly those two SIDs, with inheritance blocked.
 */
#include "AccessList.h"

#include <gtest/gtest.h>
#include <sddl.h>

// LocalSystem and BUILTIN\Administrators.
const std::set<std::string> systemAndAdministrators{"S-1-5-18", "S-1-5-32-544"};

std::set<std::string> AllowedSids(PACL acl) {
    std::set<std::string> sids;
    // A null access list yields an empty set.
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace)) {
            continue;
        }
        const auto* header = static_cast<ACE_HEADER*>(ace);
        EXPECT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE) << "entry " << i << " allows";
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        LPSTR text = nullptr;
        if (ConvertSidToStringSidA(&allowed->SidStart, &text)) {
            sids.insert(text);
            LocalFree(text);
        }
    }
    return sids;
}

void ExpectSystemAndAdministratorsOnly(PSECURITY_DESCRIPTOR descriptor) {
    ASSERT_NE(descriptor, nullptr);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
    ASSERT_TRUE(present);
    EXPECT_EQ(AllowedSids(acl), systemAndAdministrators);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    // SE_DACL_PROTECTED blocks the parent's inheritable entries from being merged in.
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited";
}
