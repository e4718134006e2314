#pragma once

#include <set>
#include <string>
#include <windows.h>

// The SIDs (as SDDL strings) that an access list allows; each entry is expected to allow, not deny.
std::set<std::string> AllowedSids(PACL acl);

// The system and the built-in Administrators group.
extern const std::set<std::string> systemAndAdministrators;

// Whether descriptor's access list allows systemAndAdministrators alone and inherits nothing.
void ExpectSystemAndAdministratorsOnly(PSECURITY_DESCRIPTOR descriptor);
