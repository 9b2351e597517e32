#include <nettle/sha2.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/crypto/crypto.h"

// Apart from the rest of the crypto layer, in a file of its own, so that a
// fuzzing harness can stand in for the derivation at link time.
//
// The derivation stands before every unlock and every encrypted save, and a
// container asks for 600,000 rounds. Every round after a block's first is
// the HMAC of the last 32-byte result: one block through the password's
// keyed inner state, one through its outer state, each message padded the
// same way every time. So the rounds feed Nettle's SHA-256 block function
// those two states and one block laid out once, and nothing else. OpenSSL
// 3's PBKDF2 duplicates its HMAC contexts, an allocation each, twice every
// round (three times the hashing); Nettle's own PBKDF2 pads and serialises
// every digest through the buffered interface (a third more than the two
// blocks). What is left is the block function's latency: a round cannot
// start before the last one ends.

namespace mirl::platform::crypto {

namespace {

constexpr std::size_t kBlock = SHA256_BLOCK_SIZE;
constexpr std::size_t kDigest = SHA256_DIGEST_SIZE;

// The digest is the state's words, big-endian, and it is the next round's
// message.
void storeDigest(const std::uint32_t* state, std::uint8_t* bytes) {
#if defined(__SSE2__)
    // Two 16-byte stores, which the block function's 16-byte loads take
    // straight from the store buffer; loads over narrower stores wait for
    // them to reach the cache, in every round. The x86-64 baseline has no
    // byte shuffle: swap each word's halves, then each half's bytes.
    for (std::size_t half = 0; half < 2; ++half) {
        __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4 * half));
        words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xb1), 0xb1);
        words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * half), words);
    }
#else
    for (std::size_t i = 0; i < kDigest / 4; ++i) {
        for (std::size_t byte = 0; byte < 4; ++byte)
            bytes[4 * i + byte] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * byte));
    }
#endif
}

// Everything here derives the key: wiped before it goes.
struct Secrets {
    sha256_ctx inner;  // after the key's inner pad
    sha256_ctx outer;  // after its outer pad
    sha256_ctx work;
    std::uint8_t pad[kBlock];
    // A round's message: the last result, then the padding of a message of
    // one block (the key's pad) and 32 bytes.
    std::uint8_t message[kBlock];
    std::uint8_t sum[kDigest];

    ~Secrets() { OPENSSL_cleanse(this, sizeof *this); }
};

void keyStates(ByteView password, Secrets& s) {
    std::memset(s.pad, 0, sizeof s.pad);
    if (password.size() > kBlock) {
        sha256_init(&s.work);
        sha256_update(&s.work, password.size(), password.data());
        sha256_digest(&s.work, kDigest, s.pad);
    } else if (!password.empty()) {
        std::memcpy(s.pad, password.data(), password.size());
    }
    for (std::uint8_t& byte : s.pad) byte ^= 0x36;
    sha256_init(&s.inner);
    sha256_update(&s.inner, kBlock, s.pad);
    for (std::uint8_t& byte : s.pad) byte ^= 0x36 ^ 0x5c;
    sha256_init(&s.outer);
    sha256_update(&s.outer, kBlock, s.pad);
}

// The first round of output block `index`: HMAC(password, salt || index),
// into the message.
void firstRound(ByteView salt, std::uint32_t index, Secrets& s) {
    const std::uint8_t counter[4] = {
        static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
        static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
    s.work = s.inner;
    if (!salt.empty()) sha256_update(&s.work, salt.size(), salt.data());
    sha256_update(&s.work, sizeof counter, counter);
    sha256_digest(&s.work, kDigest, s.message);
    s.work = s.outer;
    sha256_update(&s.work, kDigest, s.message);
    sha256_digest(&s.work, kDigest, s.message);
}

// The message becomes HMAC(password, message's first 32 bytes). A whole
// block into an empty buffer goes straight to the block function.
void nextRound(Secrets& s) {
    std::memcpy(s.work.state, s.inner.state, sizeof s.work.state);
    sha256_update(&s.work, kBlock, s.message);
    storeDigest(s.work.state, s.message);
    std::memcpy(s.work.state, s.outer.state, sizeof s.work.state);
    sha256_update(&s.work, kBlock, s.message);
    storeDigest(s.work.state, s.message);
}

}  // namespace

Bytes pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t rounds,
                       std::size_t keyLength) {
    if (rounds == 0 || rounds > INT_MAX || keyLength == 0 || keyLength > INT_MAX ||
        password.size() > INT_MAX || salt.size() > INT_MAX) {
        throw CryptoError(CryptoError::Code::invalidLength, "PBKDF2 parameters");
    }
    Bytes out(keyLength);
    Secrets s;
    keyStates(password, s);
    std::memset(s.message, 0, sizeof s.message);
    s.message[kDigest] = 0x80;
    const std::uint64_t messageBits = (kBlock + kDigest) * 8;
    s.message[kBlock - 2] = static_cast<std::uint8_t>(messageBits >> 8);
    s.message[kBlock - 1] = static_cast<std::uint8_t>(messageBits);
    for (std::size_t done = 0; done < keyLength; done += kDigest) {
        firstRound(salt, static_cast<std::uint32_t>(done / kDigest + 1), s);
        std::memcpy(s.sum, s.message, kDigest);
        for (std::uint32_t round = 1; round < rounds; ++round) {
            nextRound(s);
            for (std::size_t i = 0; i < kDigest; ++i) s.sum[i] ^= s.message[i];
        }
        std::memcpy(out.data() + done, s.sum, std::min(kDigest, keyLength - done));
    }
    return out;
}

}  // namespace mirl::platform::crypto
