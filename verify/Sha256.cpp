/*
 * Computes SHA-256 through CryptoAPI. Each Sha256 creates its own hash object on one provider
 * context that the process shares, Add feeds it bytes in pieces, and Finish reads the 32-byte
 * value. The hex helpers convert digests to and from text. Any failing call throws with the call's
 * name and error code.
 */
#include "Sha256.h"

#include "Exception.h"

#include <algorithm>
#include <windows.h>

#include <wincrypt.h>

namespace {

// CryptHashData takes a 32-bit length.
constexpr size_t largestPiece = 1u << 30;

[[noreturn]] void ThrowHashFailure(const char* call) {
    throw Exception(AnsiString("SHA-256 is not available: ") + call + " failed with error " +
                    AnsiString(std::to_string(GetLastError()).c_str()));
}

// Gives -1 for any character that is not a hex digit, which DigestFromHex rejects.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The provider, acquired once for the process: acquiring it loads and sets up the provider's DLL,
// which costs far more than hashing a small file.
class Provider {
  public:
    Provider() {
        // No key container is needed for a hash: a verification context never touches the user's keys.
        if (!CryptAcquireContextA(&handle_, nullptr, nullptr, PROV_RSA_AES,
                                  CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
            ThrowHashFailure("CryptAcquireContext");
        }
    }
    ~Provider() { CryptReleaseContext(handle_, 0); }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    HCRYPTPROV get() const { return handle_; }

  private:
    HCRYPTPROV handle_ = 0;
};

HCRYPTPROV SharedProvider() {
    // A function-local static is built on first use, thread-safe since C++11, and released at
    // process exit. If the constructor throws, the next call tries again.
    static const Provider provider;
    return provider.get();
}

} // namespace

Sha256::Sha256() {
    if (!CryptCreateHash(SharedProvider(), CALG_SHA_256, 0, 0, &hash_)) {
        ThrowHashFailure("CryptCreateHash");
    }
}

Sha256::~Sha256() {
    CryptDestroyHash(hash_);
}

void Sha256::Add(const void* data, size_t size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    while (size > 0) {
        // Pieces of at most 2^30 bytes keep each length within a DWORD. For example, 3 GiB goes in
        // as three 1 GiB pieces.
        const size_t piece = std::min(size, largestPiece);
        if (!CryptHashData(hash_, bytes, static_cast<DWORD>(piece), 0)) {
            ThrowHashFailure("CryptHashData");
        }
        bytes += piece;
        size -= piece;
    }
}

Sha256Digest Sha256::Finish() {
    Sha256Digest digest{};
    DWORD size = static_cast<DWORD>(digest.size());
    // Also rejects a value of any length other than 32 bytes, so a short result never leaves zeros
    // in the digest.
    if (!CryptGetHashParam(hash_, HP_HASHVAL, digest.data(), &size, 0) || size != digest.size()) {
        ThrowHashFailure("CryptGetHashParam");
    }
    return digest;
}

Sha256Digest Sha256Of(std::string_view bytes) {
    Sha256 hash;
    hash.Add(bytes.data(), bytes.size());
    return hash.Finish();
}

std::string HexOf(const Sha256Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        // High nibble first: byte 0xA5 writes "a5".
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

std::optional<Sha256Digest> DigestFromHex(std::string_view hex) {
    Sha256Digest digest{};
    // Exactly 64 characters are needed; a shorter or longer string fails before any digit is read.
    if (hex.size() != 2 * digest.size()) {
        return std::nullopt;
    }
    for (size_t i = 0; i < digest.size(); ++i) {
        const int high = HexDigitValue(hex[2 * i]);
        const int low = HexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For example, "7f" gives 7*16+15 = 127.
        digest[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return digest;
}
