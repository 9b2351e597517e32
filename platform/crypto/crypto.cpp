/*
 * Wraps OpenSSL's digests, HKDF-SHA256 and random generator in functions that return owned buffers
 * and throw CryptoError on failure. Digests share digestOf(), and key derivation checks the
 * requested length before runHkdf() builds the parameter list. The code keeps no state of its own
 * between calls.
 */
#include "platform/crypto/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

#include "platform/crypto/openssl_algorithms.h"

namespace mirl::platform::crypto {

namespace {

constexpr std::size_t kSha256Size = 32;
// HKDF numbers its output blocks with a single byte starting at 1, so 255 blocks of 32 bytes, or
// 8160 bytes, is the most it can produce.
constexpr std::size_t kHkdfMaximumLength = 255 * kSha256Size;

// `N` must be the algorithm's real digest size, 16 for MD5 and 32 for SHA-256, because OpenSSL
// writes that many bytes whatever the array holds.
template <std::size_t N>
std::array<std::uint8_t, N> digestOf(const EVP_MD* algorithm, ByteView data, const char* name) {
    std::array<std::uint8_t, N> out{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, algorithm, nullptr) != 1 ||
        length != N) {
        CryptoError::throwBackendFailure(name);
    }
    return out;
}

// OpenSSL reads octet-string parameters without writing them; the cast only
// satisfies its signature.
OSSL_PARAM octetParameter(const char* key, ByteView value) {
    return OSSL_PARAM_construct_octet_string(key, const_cast<std::uint8_t*>(value.data()),
                                             value.size());
}

struct KdfContextDeleter {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

Bytes runHkdf(int mode, ByteView key, ByteView salt, ByteView info, std::size_t length) {
    std::unique_ptr<EVP_KDF_CTX, KdfContextDeleter> context(EVP_KDF_CTX_new(algorithms::hkdf()));
    if (!context) {
        CryptoError::throwBackendFailure("HKDF context");
    }
    // Room for mode, digest, key, salt, info and the end marker. The entries point to the caller's
    // bytes and to `mode` without copying them, so these must stay alive until the derive call
    // returns.
    OSSL_PARAM parameters[6];
    std::size_t count = 0;
    parameters[count++] = OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode);
    // A length of 0 makes OpenSSL measure the string itself.
    parameters[count++] =
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA256"), 0);
    parameters[count++] = octetParameter(OSSL_KDF_PARAM_KEY, key);
    // An absent salt is HMAC with an empty key, which equals the RFC's
    // string of zeros; an absent info is the empty info.
    if (!salt.empty()) {
        parameters[count++] = octetParameter(OSSL_KDF_PARAM_SALT, salt);
    }
    if (!info.empty()) {
        parameters[count++] = octetParameter(OSSL_KDF_PARAM_INFO, info);
    }
    parameters[count] = OSSL_PARAM_construct_end();
    Bytes out(length);
    if (EVP_KDF_derive(context.get(), out.data(), out.size(), parameters) != 1) {
        CryptoError::throwBackendFailure("HKDF");
    }
    return out;
}

void checkHkdfLength(std::size_t length) {
    if (length == 0 || length > kHkdfMaximumLength) {
        throw CryptoError(CryptoError::Code::invalidLength,
                          "HKDF output of " + std::to_string(length) + " bytes");
    }
}

}  // namespace

Md5Digest md5(ByteView data) { return digestOf<16>(algorithms::md5(), data, "MD5"); }

Sha256Digest sha256(ByteView data) { return digestOf<32>(algorithms::sha256(), data, "SHA-256"); }

std::string toHex(ByteView data) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(data.size() * 2);
    for (std::uint8_t byte : data) {
        // The high half comes first: 0xaf gives digits[10] and digits[15], so "af".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

std::string md5Hex(ByteView data) { return toHex(md5(data)); }

Bytes hkdfSha256(ByteView inputKeyMaterial, ByteView salt, ByteView info, std::size_t length) {
    checkHkdfLength(length);
    return runHkdf(EVP_KDF_HKDF_MODE_EXTRACT_AND_EXPAND, inputKeyMaterial, salt, info, length);
}

void fillRandom(MutableByteView buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        // RAND_bytes takes an int count, so a larger buffer is filled in pieces. An empty buffer
        // skips the loop and succeeds.
        std::size_t piece = std::min<std::size_t>(buffer.size() - done, INT_MAX);
        if (RAND_bytes(buffer.data() + done, static_cast<int>(piece)) != 1) {
            // Empties this thread's OpenSSL error queue, so that a later failure is not reported
            // with a stale entry.
            ERR_clear_error();
            throw CryptoError(CryptoError::Code::randomGenerationFailed);
        }
        done += piece;
    }
}

// A failure throws out of fillRandom(), so a partly filled buffer is never returned.
Bytes randomBytes(std::size_t count) {
    Bytes out(count);
    fillRandom(out);
    return out;
}

void wipe(std::string& text) {
    // Growing to the capacity reaches the bytes past the end without
    // reallocating, so nothing is left in a block handed back unwiped.
    text.resize(text.capacity());
    // A plain memset could be optimised away because the bytes are not read again; OPENSSL_cleanse
    // is made to survive that.
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace mirl::platform::crypto
