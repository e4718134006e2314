#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

using Sha256Digest = std::array<unsigned char, 32>;

// SHA-256 through the system's CryptoAPI provider in advapi32, which the launcher imports anyway.
// Throws Exception when the system has no provider for it: nothing can be vouched for then.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(const void* data, size_t size);
    // The digest of everything added; the object takes nothing more afterwards.
    Sha256Digest Finish();

  private:
    // HCRYPTHASH, which <wincrypt.h> defines as ULONG_PTR.
    ULONG_PTR hash_ = 0;
};

Sha256Digest Sha256Of(std::string_view bytes);

// Lower-case hexadecimal, as sha256sum writes it.
std::string HexOf(const Sha256Digest& digest);
// The digest that 64 hexadecimal digits (either case) write; none for anything else.
std::optional<Sha256Digest> DigestFromHex(std::string_view hex);
