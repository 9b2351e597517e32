/*
 * Checks the split cipher against a published vector and against ChaChaPoly, then checks that it
 * refuses bad arguments. The comparison seals with the one-shot class, authenticates the result
 * here and decrypts scattered parts in place. One object serves all the cases of a test, so state
 * left over from an earlier call, a refused one included, would show up as a later failure.
 */
#include "platform/crypto/chacha_poly_random_access.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/crypto/chacha_poly.h"
#include "platform/crypto/crypto_test_support.h"

namespace mirl::platform::crypto {
namespace {

using testing::byteRange;
using testing::fromHex;

// A fixed seed gives the same bytes on every run, so a failing length can be reproduced. Each byte
// is the low eight bits of one generator draw.
Bytes randomBytes(std::size_t count, std::uint32_t seed) {
    Bytes bytes(count);
    std::mt19937 generator(seed);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

TEST(ChaChaPolyRandomAccessTest, ChecksAndDecryptsTheRfc8439Vector) {
    const Bytes key = byteRange(0x80, 0x9f);
    const Bytes nonce = fromHex("07000000 4041424344454647");
    const Bytes aad = fromHex("50515253c0c1c2c3c4c5c6c7");
    const std::string plaintext =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
        "future, sunscreen would be it.";
    const Bytes ciphertext = fromHex(
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d6"
        "3dbea45e8ca9671282fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b36"
        "92ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
        "3ff4def08e4b7a9de576d26586cec64b6116");
    const Bytes tag = fromHex("1ae10b594f09e26a7e902ecbd0600691");

    ChaChaPolyRandomAccess box;
    EXPECT_TRUE(box.authenticate(key, nonce, aad, ciphertext, tag));
    Bytes whole(ciphertext.size());
    box.decryptPart(key, nonce, 0, ciphertext, whole);
    EXPECT_EQ(std::string(whole.begin(), whole.end()), plaintext);
    // The second block on its own.
    Bytes part(ByteView(ciphertext).subspan(64).size());
    // The message has 114 bytes, so this part is the last 50. It shows that a part may end in the
    // middle of a block as long as it starts on a boundary.
    box.decryptPart(key, nonce, 64, ByteView(ciphertext).subspan(64), part);
    EXPECT_EQ(std::string(part.begin(), part.end()), plaintext.substr(64));
}

// Messages sealed by ChaChaPoly authenticate here, any change to aad,
// ciphertext, tag, key or nonce is refused, and every block-aligned part
// decrypts to the same bytes as the whole.
TEST(ChaChaPolyRandomAccessTest, AgreesWithTheOneShotCipher) {
    const Bytes key = randomBytes(32, 1);
    const Bytes otherKey = randomBytes(32, 2);
    const Bytes nonce = randomBytes(12, 3);
    const Bytes otherNonce = randomBytes(12, 4);
    ChaChaPoly oneShot;
    ChaChaPolyRandomAccess box;
    // The lengths sit on and beside the 16-byte padding and 64-byte block boundaries, where an
    // off-by-one would show. The last, 70001, spans many blocks and leaves one byte over.
    for (const std::size_t length : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 4096u, 70001u}) {
        // These lengths need 0, 4 and 8 bytes of padding after the aad.
        for (const std::size_t aadLength : {0u, 12u, 40u}) {
            SCOPED_TRACE(std::to_string(length) + " bytes, aad " + std::to_string(aadLength));
            const Bytes plaintext = randomBytes(length, static_cast<std::uint32_t>(length));
            Bytes aad = randomBytes(aadLength, 9);
            Bytes ciphertext(length);
            Bytes tag(16);
            oneShot.seal(key, nonce, aad, plaintext, ciphertext, tag);

            EXPECT_TRUE(box.authenticate(key, nonce, aad, ciphertext, tag));
            EXPECT_FALSE(box.authenticate(otherKey, nonce, aad, ciphertext, tag));
            EXPECT_FALSE(box.authenticate(key, otherNonce, aad, ciphertext, tag));
            // Flips one bit in the middle of each buffer and flips it back afterwards, because the
            // later checks and the decryption below use the same buffers. An empty buffer has no
            // byte to change.
            for (Bytes* changed : {&aad, &ciphertext, &tag}) {
                if (changed->empty()) continue;
                (*changed)[changed->size() / 2] ^= 0x01;
                EXPECT_FALSE(box.authenticate(key, nonce, aad, ciphertext, tag));
                (*changed)[changed->size() / 2] ^= 0x01;
            }
            // A shorter ciphertext is a different message.
            if (length > 0) {
                // At length 1 this leaves an empty ciphertext, which must be refused as well.
                EXPECT_FALSE(
                    box.authenticate(key, nonce, aad, ByteView(ciphertext).first(length - 1), tag));
            }

            // Starts are 1088 bytes apart, a multiple of 64, while a part has at most 327 bytes.
            // The gaps show that a part depends on its own offset and not on where the previous
            // call stopped.
            for (std::size_t from = 0; from < length; from += 64 * 17) {
                const std::size_t count = std::min<std::size_t>(length - from, 64 * 5 + 7);
                Bytes part(ByteView(ciphertext).subspan(from, count).begin(),
                           ByteView(ciphertext).subspan(from, count).end());
                // `part` starts as a copy of the ciphertext, so `ciphertext` stays intact for the
                // next start.
                box.decryptPart(key, nonce, from, part, part);  // in place
                EXPECT_EQ(part,
                          Bytes(plaintext.begin() + static_cast<std::ptrdiff_t>(from),
                                plaintext.begin() + static_cast<std::ptrdiff_t>(from + count)));
            }
        }
    }
}

TEST(ChaChaPolyRandomAccessTest, RefusesMisusedArguments) {
    ChaChaPolyRandomAccess box;
    const Bytes key(32, 1), nonce(12, 2), tag(16, 3), data(128, 4);
    Bytes out(128);
    // Each of these three calls has one wrong size and is otherwise well formed, so the exception
    // can only come from that argument.
    EXPECT_THROW((void)box.authenticate(Bytes(31), nonce, {}, data, tag), CryptoError);
    EXPECT_THROW((void)box.authenticate(key, Bytes(8), {}, data, tag), CryptoError);
    EXPECT_THROW((void)box.authenticate(key, nonce, {}, data, Bytes(15)), CryptoError);
    // Parts start on a block boundary and keep their length.
    EXPECT_THROW(box.decryptPart(key, nonce, 32, data, out), CryptoError);
    // The output is one byte short of the 128-byte input.
    EXPECT_THROW(box.decryptPart(key, nonce, 0, data, MutableByteView(out).first(127)),
                 CryptoError);
    // Input is bytes 0 to 99 and output bytes 1 to 100 of one buffer. Offset and lengths are
    // valid, so only the overlap check can refuse this.
    EXPECT_THROW(box.decryptPart(key, nonce, 0, ByteView(out).first(100),
                                 MutableByteView(out).subspan(1, 100)),
                 CryptoError);
    // Past what the 32-bit block counter can reach.
    EXPECT_THROW(box.decryptPart(key, nonce, std::uint64_t{64} << 32, data, out), CryptoError);
    // Moving hands over the contexts.
    Bytes sealedTag(16);
    // Puts a genuine ciphertext into `out`, so that the moved-to object has a message to accept.
    ChaChaPoly().seal(key, nonce, {}, data, out, sealedTag);
    // `box` has just refused several calls, so this also shows that its contexts still work after
    // those exceptions.
    ChaChaPolyRandomAccess moved = std::move(box);
    EXPECT_TRUE(moved.authenticate(key, nonce, {}, out, sealedTag));
}

}  // namespace
}  // namespace mirl::platform::crypto
