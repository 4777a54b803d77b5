/*
 * Computes SHA-256 digests through BCrypt on Windows and libcrypto elsewhere, and writes a digest
 * as hex. Both branches implement the same class over an untyped context_ pointer, which holds
 * that platform's hash state from construction to destruction. Data goes in through any number of
 * Add calls, and Finish closes the hash and hands back the digest, so it comes once, after the
 * last Add. Sha256Of runs that whole sequence for one buffer.
 */
#include "season/Digest.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include "io/SharedLibrary.h"

#include <openssl/evp.h>
#endif

#include <new>

namespace circuiteer::season {

#ifdef _WIN32

// Windows: the system's SHA-256 (BCrypt), no OpenSSL there. The context holds the algorithm's
// and the hash's handles.
namespace {

struct TBcryptSha256 {
    BCRYPT_ALG_HANDLE Algorithm = nullptr;
    BCRYPT_HASH_HANDLE Hash = nullptr;
};

void Feed(void* context, const void* data, std::size_t size) {
    auto* sha = static_cast<TBcryptSha256*>(context);
    const auto* bytes = static_cast<const UCHAR*>(data);
    // BCryptHashData takes a 32-bit length, so a larger buffer goes in pieces of at most 1 GiB:
    // 2.5 GiB is fed as 1, 1 and 0.5. The digest depends on the bytes and their order, not on
    // where they are split.
    while (size > 0) {
        const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        BCryptHashData(sha->Hash, const_cast<PUCHAR>(bytes), piece, 0);
        bytes += piece;
        size -= piece;
    }
}

} // namespace

Sha256::Sha256() : context_(new TBcryptSha256) {
    auto* sha = static_cast<TBcryptSha256*>(context_);
    if (BCryptOpenAlgorithmProvider(&sha->Algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(sha->Algorithm, &sha->Hash, nullptr, 0, nullptr, 0, 0) != 0) {
        // The destructor does not run when a constructor throws, so everything is released here.
        // Algorithm is still null if opening the provider was what failed.
        if (sha->Algorithm != nullptr) {
            BCryptCloseAlgorithmProvider(sha->Algorithm, 0);
        }
        delete sha;
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() {
    auto* sha = static_cast<TBcryptSha256*>(context_);
    // The hash was created from the provider, so it goes first.
    BCryptDestroyHash(sha->Hash);
    BCryptCloseAlgorithmProvider(sha->Algorithm, 0);
    delete sha;
}

void Sha256::Add(std::span<const std::uint8_t> bytes) { Feed(context_, bytes.data(), bytes.size()); }

void Sha256::Add(std::string_view text) { Feed(context_, text.data(), text.size()); }

TSha256 Sha256::Finish() {
    TSha256 digest{};
    BCryptFinishHash(static_cast<TBcryptSha256*>(context_)->Hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    return digest;
}

#else

namespace {

// libcrypto, loaded when the first digest is taken: the commands that take none never load it.
#define CIRCUITEER_CRYPTO_CALLS(X) \
    X(EVP_DigestFinal_ex) \
    X(EVP_DigestInit_ex) \
    X(EVP_DigestUpdate) \
    X(EVP_MD_CTX_free) \
    X(EVP_MD_CTX_new) \
    X(EVP_sha256)

struct TCryptoCalls {
    CIRCUITEER_CRYPTO_CALLS(CIRCUITEER_LIBRARY_CALL_FIELD)
};

// Both statics are initialised once, on the first call, the library before the table, and last
// until the program ends.
const TCryptoCalls& Crypto() {
    static io::SharedLibrary library({"libcrypto.so.3"}, "Taking SHA-256 digests", "libssl3");
    static const TCryptoCalls loaded = [] {
        TCryptoCalls calls;
        CIRCUITEER_CRYPTO_CALLS(CIRCUITEER_LIBRARY_CALL_LOAD)
        return calls;
    }();
    return loaded;
}

} // namespace

Sha256::Sha256() : context_(Crypto().EVP_MD_CTX_new()) {
    if (context_ == nullptr || Crypto().EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), Crypto().EVP_sha256(), nullptr) != 1) {
        // EVP_MD_CTX_free accepts null, so one branch serves both a failed allocation and a failed
        // init.
        Crypto().EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() { Crypto().EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256::Add(std::span<const std::uint8_t> bytes) {
    Crypto().EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size());
}

void Sha256::Add(std::string_view text) {
    Crypto().EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), text.data(), text.size());
}

TSha256 Sha256::Finish() {
    TSha256 digest{};
    unsigned int size = 0;
    Crypto().EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest.data(), &size);
    return digest;
}

#endif

TSha256 Sha256Of(std::span<const std::uint8_t> bytes) {
    Sha256 sha;
    sha.Add(bytes);
    return sha.Finish();
}

std::string HexOf(const TSha256& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const std::uint8_t byte : digest) {
        // High half first, and leading zeros stay: 0xA7 gives "a7", 0x05 gives "05".
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 15]);
    }
    return text;
}

} // namespace circuiteer::season
