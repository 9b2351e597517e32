/*
 * Exercises the one-shot cipher with a published vector, in place, with altered input, with wrong
 * sizes, on several threads and after a move. Both forms are covered: the one with separate
 * ciphertext and tag buffers, and the combined one that returns a new buffer. Most tests send
 * several calls through one object, since a reused handle must carry nothing over from an earlier
 * key, direction or failed open.
 */
#include "platform/crypto/chacha_poly.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/crypto/crypto.h"
#include "platform/crypto/crypto_test_support.h"

namespace mirl::platform::crypto {
namespace {

using testing::byteRange;
using testing::fromHex;

// RFC 8439, section 2.8.2.
struct Rfc8439Vector {
    Bytes key = byteRange(0x80, 0x9f);
    Bytes nonce = fromHex("07000000 4041424344454647");
    Bytes aad = fromHex("50515253c0c1c2c3c4c5c6c7");
    std::string plaintext =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
        "future, sunscreen would be it.";
    Bytes ciphertext = fromHex(
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d6"
        "3dbea45e8ca9671282fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b36"
        "92ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
        "3ff4def08e4b7a9de576d26586cec64b6116");
    Bytes tag = fromHex("1ae10b594f09e26a7e902ecbd0600691");
};

TEST(ChaChaPolyTest, SealsAndOpensTheRfc8439Vector) {
    Rfc8439Vector v;
    ChaChaPoly box;
    Bytes ciphertext(v.plaintext.size());
    Bytes tag(ChaChaPoly::tagSize);
    // The output buffers are sized beforehand, because this form writes into them and refuses a
    // wrong length.
    box.seal(v.key, v.nonce, v.aad, asBytes(v.plaintext), ciphertext, tag);
    EXPECT_EQ(ciphertext, v.ciphertext);
    EXPECT_EQ(tag, v.tag);

    Bytes plaintext(ciphertext.size());
    // Opens the vector's ciphertext and not the one sealed above, so a mistake shared by both
    // directions could not cancel itself out.
    ASSERT_TRUE(box.open(v.key, v.nonce, v.aad, v.ciphertext, v.tag, plaintext));
    EXPECT_EQ(std::string(plaintext.begin(), plaintext.end()), v.plaintext);
}

TEST(ChaChaPolyTest, WorksInPlaceAndAcrossRepeatedCalls) {
    Rfc8439Vector v;
    ChaChaPoly box;
    Bytes buffer(v.plaintext.begin(), v.plaintext.end());
    Bytes tag(ChaChaPoly::tagSize);
    // The context is reused: interleave other keys and directions first.
    Bytes otherKey(32, 7);
    // Uses the same nonce under another key, so a key left in the handle would give a wrong
    // ciphertext in the vector check below.
    Bytes scratch = box.seal(otherKey, v.nonce, {}, asBytes("warm up"));
    ASSERT_TRUE(box.open(otherKey, v.nonce, {}, scratch).has_value());
    box.seal(v.key, v.nonce, v.aad, buffer, buffer, tag);
    EXPECT_EQ(buffer, v.ciphertext);
    EXPECT_EQ(tag, v.tag);
    // Decrypts over the ciphertext just produced, so the same buffer goes from plaintext to
    // ciphertext and back.
    ASSERT_TRUE(box.open(v.key, v.nonce, v.aad, buffer, tag, buffer));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), v.plaintext);
}

TEST(ChaChaPolyTest, AnyTamperingFailsToOpenAndLeavesNoPlaintext) {
    Rfc8439Vector v;
    ChaChaPoly box;
    Bytes combined = box.seal(v.key, v.nonce, v.aad, asBytes(v.plaintext));
    ASSERT_TRUE(box.open(v.key, v.nonce, v.aad, combined).has_value());

    // Takes the bytes by value, so the originals stay intact and each case below differs from the
    // valid message in a single bit.
    auto flipped = [](Bytes bytes, std::size_t index) {
        bytes[index] ^= 0x01;
        return bytes;
    };
    // The tag follows the ciphertext, so index 0 alters the ciphertext and the last index alters
    // the tag.
    EXPECT_FALSE(box.open(v.key, v.nonce, v.aad, flipped(combined, 0)));
    EXPECT_FALSE(box.open(v.key, v.nonce, v.aad, flipped(combined, combined.size() - 1)));
    EXPECT_FALSE(box.open(flipped(v.key, 3), v.nonce, v.aad, combined));
    EXPECT_FALSE(box.open(v.key, flipped(v.nonce, 11), v.aad, combined));
    EXPECT_FALSE(box.open(v.key, v.nonce, flipped(v.aad, 5), combined));
    EXPECT_FALSE(box.open(v.key, v.nonce, {}, combined));
    // With one byte gone, the last 16 bytes no longer line up with the tag: they begin with the
    // final ciphertext byte.
    EXPECT_FALSE(box.open(v.key, v.nonce, v.aad, Bytes(combined.begin(), combined.end() - 1)));
    // Five bytes cannot even hold a tag. The combined form reports that as an empty result, not as
    // an exception.
    EXPECT_FALSE(box.open(v.key, v.nonce, v.aad, Bytes(5, 0)));

    // Filled with a non-zero value, so the zeros expected after the failed open can only have been
    // written by that call.
    Bytes out(v.ciphertext.size(), 0xee);
    EXPECT_FALSE(box.open(v.key, v.nonce, v.aad, v.ciphertext, flipped(v.tag, 0), out));
    EXPECT_EQ(out, Bytes(out.size(), 0));
    // A failure leaves the context usable.
    EXPECT_TRUE(box.open(v.key, v.nonce, v.aad, combined).has_value());
}

TEST(ChaChaPolyTest, EmptyPlaintextStillAuthenticatesTheAad) {
    ChaChaPoly box;
    Bytes key(32, 1), nonce(12, 2);
    // With no plaintext the combined form is the tag alone, and opening it gives an optional that
    // holds an empty buffer.
    Bytes sealed = box.seal(key, nonce, asBytes("header"), {});
    ASSERT_EQ(sealed.size(), ChaChaPoly::tagSize);
    EXPECT_TRUE(box.open(key, nonce, asBytes("header"), sealed).has_value());
    EXPECT_FALSE(box.open(key, nonce, asBytes("headex"), sealed).has_value());
}

TEST(ChaChaPolyTest, RejectsWrongSizes) {
    ChaChaPoly box;
    Bytes key(32), nonce(12), tag(16), data(8), out(8);
    EXPECT_THROW(box.seal(Bytes(31), nonce, {}, data, out, tag), CryptoError);
    EXPECT_THROW(box.seal(key, Bytes(8), {}, data, out, tag), CryptoError);
    Bytes shortTag(12), shortOut(7);
    EXPECT_THROW(box.seal(key, nonce, {}, data, out, shortTag), CryptoError);
    EXPECT_THROW(box.seal(key, nonce, {}, data, shortOut, tag), CryptoError);
    // In a 12-byte buffer the first 8 bytes are 0 to 7 and the last 8 are 4 to 11, so they share
    // four. Both have the right length, which leaves the overlap as the only reason to throw.
    Bytes overlapping(12);
    EXPECT_THROW(box.seal(key, nonce, {}, MutableByteView(overlapping).first(8),
                          MutableByteView(overlapping).last(8), tag),
                 CryptoError);
    // The sizes in the first call are all right, so the exception is expected from the second. The
    // handler checks the code, because a CryptoError for another reason would not prove that the
    // key size was noticed.
    try {
        (void)box.open(key, nonce, {}, data, tag, out);
        (void)box.open(Bytes(16), nonce, {}, data, tag, out);
        FAIL() << "a short key was accepted";
    } catch (const CryptoError& error) {
        EXPECT_EQ(error.code(), CryptoError::Code::invalidKeySize);
    }
}

TEST(ChaChaPolyTest, LargeChunksOnSeveralThreads) {
    // The container seals 1 MiB chunks on worker threads, one box each.
    const Bytes key = randomBytes(32);
    std::vector<std::thread> workers;
    // Sized before the threads start, so no element moves while they run. Elements are ints
    // because separate ints can be written concurrently, whereas std::vector<bool> packs its flags
    // into shared words.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value because the loop changes it while the threads run. The captured
        // references stay valid because the threads are joined before this scope ends.
        workers.emplace_back([&, t] {
            ChaChaPoly box;
            Bytes chunk(1 << 20, static_cast<std::uint8_t>(t));
            Bytes original = chunk;
            Bytes tag(16);
            Bytes nonce(12, static_cast<std::uint8_t>(t));
            for (int round = 0; round < 4; ++round) {
                box.seal(key, nonce, {}, chunk, chunk, tag);
                // Returning early leaves this thread's entry at 0, so the failure is reported by
                // the comparison on the main thread.
                if (!box.open(key, nonce, {}, chunk, tag, chunk)) return;
            }
            ok[t] = chunk == original;
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

// Only the target is used after the move; sealing and opening with it shows that the handle went
// along.
TEST(ChaChaPolyTest, MovedBoxKeepsWorking) {
    ChaChaPoly first;
    ChaChaPoly second = std::move(first);
    Bytes key(32, 9), nonce(12, 3);
    Bytes sealed = second.seal(key, nonce, {}, asBytes("x"));
    EXPECT_TRUE(second.open(key, nonce, {}, sealed).has_value());
}

}  // namespace
}  // namespace mirl::platform::crypto
