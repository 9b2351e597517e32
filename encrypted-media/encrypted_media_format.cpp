/*
 * Reads, writes and checks a container made of a 128-byte header followed by chunks that each end
 * in a 16-byte tag. The password is normalised, stretched with PBKDF2 into a root key and split by
 * HKDF into a header key and a chunk key. parseHeader checks layout and file size without a
 * password, and verifyHeader then proves the password against the header tag and returns the keys.
 * Chunks are sealed under nonces built from the header's prefix and their index, with the header
 * digest as part of the authenticated data. The rest is exact-length file input and output and the
 * naming of output paths.
 */
#include "encrypted-media/encrypted_media_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "foundation/string_extensions.h"
#include "platform/crypto/chacha_poly.h"
#include "platform/crypto/crypto.h"
#include "platform/crypto/crypto_error.h"
#include "platform/text/unicode_text.h"

namespace mirl::EncryptedMediaFormat {

namespace {

using Error = EncryptedMediaError;
using Case = EncryptedMediaError::Case;
namespace crypto = platform::crypto;

constexpr std::array<std::uint8_t, 8> magic = {'M', 'I', 'R', 'L', 'E', 'N', 'C', 0};
// The two info strings make HKDF give different keys from one root. Changing either one makes
// existing containers impossible to open.
constexpr std::string_view headerInfo = "mirl/v1/header";
constexpr std::string_view chunkInfo = "mirl/v1/chunk";
// The tag fills the last 16 of the 128 header bytes, so 128 - 16 = 112 bytes are authenticated by
// it.
constexpr std::size_t signedPart = 112;

bool isAllowedExtensionByte(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z');
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void checkChunkLimits(const EncryptedMediaHeader& header) {
    // An empty encryptedLength() is refused here, which is what lets parseHeader dereference it
    // without a check of its own.
    if (header.chunkCount() > maximumChunkCount || !header.encryptedLength())
        throw Error(Case::invalidHeader);
}

}  // namespace

// explicit_bzero is used because the compiler may drop a plain memset on memory that is not read
// again.
void secureZero(std::span<std::uint8_t> bytes) {
    if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
}

// Wipes size() bytes and then empties the string, so it has to run before anything shortens the
// text. Bytes beyond the current size are not touched.
void secureZero(std::string& text) {
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

// Input longer than the key is cut and shorter input fills only the front, with no error, so
// callers must pass the full length. The derivations below ask for 32 bytes.
Key::Key(std::span<const std::uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), bytes_.size()), bytes_.begin());
}

// Composed and decomposed spellings of the same letter give the same bytes here, so a password
// typed on another system still yields the same key.
std::string normalizedPassword(std::string_view password) {
    // Room for the longest NFC form up front: the bytes are written once, and
    // as the storage is never the short-string buffer, a move hands it over
    // instead of leaving a copy behind.
    std::string normalized;
    normalized.reserve(3 * password.size() + 32);
    // Text that is not UTF-8 cannot be normalised; its bytes are used as they
    // are, so the same input always gives the same key.
    if (!platform::text::normalizeNfcInto(password, normalized)) normalized.assign(password);
    return normalized;
}

// The minimum applies to new passwords only. verifyHeader calls normalizedPassword directly, so a
// short password for an existing container is still tried.
std::string normalizedNewPassword(std::string_view password) {
    std::string normalized = normalizedPassword(password);
    // Bytes are counted after normalisation, not characters: six "é" letters take two bytes each
    // and count as 12.
    if (static_cast<std::int64_t>(normalized.size()) < minimumPasswordByteCount) {
        // The caller does not receive this copy when the function throws, so it must be wiped
        // here.
        secureZero(normalized);
        throw Error(Case::invalidPassword);
    }
    return normalized;
}

// Fills the encoded bytes first, seals them, and only then sets the decoded fields. Chunk size,
// rounds and the characters of the extension are not range-checked here, so callers must pass
// values that parseHeader accepts.
EncryptedMediaHeader makeHeader(std::uint64_t originalLength, std::uint32_t chunkSize,
                                std::uint32_t pbkdfRounds, std::span<const std::uint8_t> salt,
                                std::span<const std::uint8_t> noncePrefix,
                                const std::string& originalExtension, const Key& headerKey) {
    if (salt.size() != 16 || noncePrefix.size() != 8) throw Error(Case::invalidHeader);
    EncryptedMediaHeader header;
    auto& bytes = header.encoded;
    // Clears the unused extension bytes and the block from 80 to 111, which parseHeader requires
    // to be zero.
    bytes.fill(0);
    std::copy(magic.begin(), magic.end(), bytes.begin());
    bytes[8] = 1;
    bytes[9] = 0;
    bytes[10] = 1;
    bytes[11] = 1;
    writeLittleEndian<std::uint32_t>(bytes, 1, 12);
    writeLittleEndian<std::uint32_t>(bytes, 128, 16);
    writeLittleEndian<std::uint32_t>(bytes, chunkSize, 20);
    writeLittleEndian<std::uint32_t>(bytes, pbkdfRounds, 24);
    writeLittleEndian<std::uint32_t>(bytes, 0, 28);
    writeLittleEndian<std::uint64_t>(bytes, originalLength, 32);
    std::copy(salt.begin(), salt.end(), bytes.begin() + 40);
    std::copy(noncePrefix.begin(), noncePrefix.end(), bytes.begin() + 56);
    // The extension has bytes 65 to 79, which is 15 bytes. A longer one would run into the zero
    // block, so this must be checked before the copy.
    if (originalExtension.size() > 15) throw Error(Case::invalidHeader);
    bytes[64] = static_cast<std::uint8_t>(originalExtension.size());
    std::copy(originalExtension.begin(), originalExtension.end(), bytes.begin() + 65);

    const Nonce nonce = headerNonce(noncePrefix);
    ChaChaPoly cipher;
    // The header is passed as associated data with an empty plaintext, so it stays readable and
    // the result is just the 16-byte tag. All fields below offset 112 must be written before this
    // call.
    const auto tag = cipher.seal(headerKey.bytes(), nonce, std::span(bytes.data(), signedPart), {});
    if (tag.size() != 16) throw Error(Case::invalidHeader);
    std::copy(tag.begin(), tag.end(), bytes.begin() + signedPart);

    header.originalLength = originalLength;
    header.chunkSize = chunkSize;
    header.pbkdfRounds = pbkdfRounds;
    std::copy(salt.begin(), salt.end(), header.salt.begin());
    std::copy(noncePrefix.begin(), noncePrefix.end(), header.noncePrefix.begin());
    header.originalExtension = originalExtension;
    checkChunkLimits(header);
    return header;
}

// Checks structure only; the tag is not looked at until verifyHeader. The identifying bytes are
// tested first, so a foreign file is reported as such and not as a damaged header.
EncryptedMediaHeader parseHeader(std::span<const std::uint8_t> bytes,
                                 std::uint64_t physicalLength) {
    if (bytes.size() != 128) throw Error(Case::truncatedFile);
    if (!std::equal(magic.begin(), magic.end(), bytes.begin())) throw Error(Case::notEncryptedFile);
    if (bytes[8] != 1 || bytes[9] != 0) throw Error(Case::unsupportedVersion);
    if (bytes[10] != 1) throw Error(Case::unsupportedCipher);
    if (bytes[11] != 1) throw Error(Case::unsupportedKDF);
    const auto constant = readLittleEndian<std::uint32_t>(bytes, 12);
    const auto headerLength = readLittleEndian<std::uint32_t>(bytes, 16);
    const auto chunkSize = readLittleEndian<std::uint32_t>(bytes, 20);
    const auto rounds = readLittleEndian<std::uint32_t>(bytes, 24);
    const auto reserved = readLittleEndian<std::uint32_t>(bytes, 28);
    const auto originalLength = readLittleEndian<std::uint64_t>(bytes, 32);
    // The reads return optionals. An empty one compares unequal to a number, so the != tests
    // refuse it too, while the others need their own test before they are dereferenced.
    if (constant != 1u || headerLength != 128u || !chunkSize || *chunkSize < minimumChunkSize ||
        *chunkSize > maximumChunkSize || reserved != 0u || !rounds || !originalLength)
        throw Error(Case::invalidHeader);
    // Refusing the round count here keeps an extreme value from reaching the slow PBKDF2 run in
    // verifyHeader.
    if (*rounds < minimumPBKDFRounds || *rounds > maximumPBKDFRounds)
        throw Error(Case::unsafeKDFParameters);
    if (std::any_of(bytes.begin() + 80, bytes.begin() + 112, [](auto b) { return b != 0; }))
        throw Error(Case::invalidHeader);
    const std::size_t extensionLength = bytes[64];
    if (extensionLength > 15) throw Error(Case::invalidHeader);
    const auto extension = bytes.subspan(65, extensionLength);
    // Padding after the extension must be zero. For "mkv" the length is 3, the text fills bytes 65
    // to 67, and bytes 68 to 79 are checked.
    if (std::any_of(bytes.begin() + 65 + extensionLength, bytes.begin() + 80,
                    [](auto b) { return b != 0; }))
        throw Error(Case::invalidHeader);
    if (!std::all_of(extension.begin(), extension.end(), isAllowedExtensionByte))
        throw Error(Case::invalidHeader);

    EncryptedMediaHeader header;
    header.originalLength = *originalLength;
    header.chunkSize = *chunkSize;
    header.pbkdfRounds = *rounds;
    std::copy(bytes.begin() + 40, bytes.begin() + 56, header.salt.begin());
    std::copy(bytes.begin() + 56, bytes.begin() + 64, header.noncePrefix.begin());
    header.originalExtension.assign(extension.begin(), extension.end());
    // The exact bytes are kept because both the tag check and headerDigest work on them, not on
    // the decoded fields.
    std::copy(bytes.begin(), bytes.end(), header.encoded.begin());
    checkChunkLimits(header);
    // The size must match exactly, so a missing tail or extra bytes are found before any key is
    // derived.
    const std::uint64_t expected = *header.encryptedLength();
    if (physicalLength < expected) throw Error(Case::truncatedFile);
    if (physicalLength > expected) throw Error(Case::unexpectedTrailingData);
    return header;
}

// Expects a header from parseHeader: salt and rounds come from the decoded fields while the tag
// covers the encoded bytes, so the two must agree. A key derivation failure keeps its own error
// and is not reported as a wrong password.
DerivedKeys verifyHeader(const EncryptedMediaHeader& header, std::string_view password) {
    SecretText normalized{normalizedPassword(password)};
    const Key root = deriveRootKey(normalized.text, header.salt, header.pbkdfRounds);
    // The password is not needed once the root key exists, so it is wiped before the remaining
    // work.
    secureZero(normalized.text);
    DerivedKeys keys = deriveSubkeys(root, header.salt);
    const Nonce nonce = headerNonce(header.noncePrefix);
    const std::span<const std::uint8_t> tag(header.encoded.data() + signedPart, 16);
    const std::span<const std::uint8_t> signedBytes(header.encoded.data(), signedPart);
    ChaChaPoly cipher;
    std::optional<Bytes> opened;
    try {
        opened = cipher.open(keys.header.bytes(), nonce, signedBytes, tag);
    } catch (const crypto::CryptoError&) {
        throw Error(Case::wrongPasswordOrCorruptHeader);
    }
    // A failed open may show as an exception or as an empty result, and both become the same
    // error.
    if (!opened) throw Error(Case::wrongPasswordOrCorruptHeader);
    if (!opened->empty()) throw Error(Case::invalidHeader);
    return keys;
}

Key deriveRootKey(std::string_view password, std::span<const std::uint8_t> salt,
                  std::uint32_t rounds) {
    Bytes buffer;
    try {
        buffer = crypto::pbkdf2HmacSha256(bytesOf(password), salt, rounds, 32);
    } catch (const crypto::CryptoError&) {
        // The library gives no status number of its own; -1 is its usual
        // failure return.
        throw Error::keyDerivationFailed(-1);
    }
    Key key(buffer);
    // The key holds its own copy, so this buffer is wiped before its memory is released.
    secureZero(buffer);
    return key;
}

DerivedKeys deriveSubkeys(const Key& rootKey, std::span<const std::uint8_t> salt) {
    const auto derive = [&](std::string_view info) {
        Bytes bytes = crypto::hkdfSha256(rootKey.bytes(), salt, bytesOf(info), 32);
        Key key(bytes);
        secureZero(bytes);
        return key;
    };
    return {derive(headerInfo), derive(chunkInfo)};
}

Nonce headerNonce(std::span<const std::uint8_t> prefix) {
    return chunkNonce(prefix, headerNonceIndex);
}

// Eight prefix bytes are followed by the index in little-endian order, so index 1 puts 01 00 00 00
// in bytes 8 to 11. Within one container the differing index keeps chunk nonces distinct under the
// chunk key.
Nonce chunkNonce(std::span<const std::uint8_t> prefix, std::uint32_t index) {
    if (prefix.size() != 8) throw Error(Case::invalidHeader);
    Nonce nonce{};
    std::copy(prefix.begin(), prefix.end(), nonce.begin());
    writeLittleEndian<std::uint32_t>(nonce, index, 8);
    return nonce;
}

// 32 digest bytes, the index and the length make 40. A chunk moved to another position, taken from
// a container with a different header or given another length then fails authentication.
std::array<std::uint8_t, 40> chunkAAD(const Digest& digest, std::uint32_t index,
                                      std::uint32_t plaintextLength) {
    std::array<std::uint8_t, 40> aad{};
    std::copy(digest.begin(), digest.end(), aad.begin());
    writeLittleEndian<std::uint32_t>(aad, index, 32);
    writeLittleEndian<std::uint32_t>(aad, plaintextLength, 36);
    return aad;
}

// Covers the 112 authenticated bytes and leaves out the tag. Sealing and opening must both use
// this digest or no chunk will open.
Digest headerDigest(const EncryptedMediaHeader& header) {
    return crypto::sha256(std::span(header.encoded.data(), signedPart));
}

std::uint64_t chunkPhysicalOffset(std::uint32_t index, std::uint32_t chunkSize) {
    const std::uint64_t stride = std::uint64_t{chunkSize} + 16;
    constexpr std::uint64_t maximum = std::numeric_limits<std::uint64_t>::max();
    // Dividing instead of multiplying tests for overflow without causing it, and index 0 is
    // skipped to avoid dividing by zero. With a chunk size of 65536, index 2 starts at 128 + 2 *
    // 65552 = 131232.
    if (index != 0 && stride > (maximum - 128) / index) throw Error(Case::invalidHeader);
    return 128 + std::uint64_t{index} * stride;
}

// The last chunk may be short. For 150000 bytes in chunks of 65536, index 2 starts at 131072 and
// holds 18928 bytes, while index 3 starts past the end and throws. An empty original has no valid
// index.
std::uint32_t chunkPlaintextLength(const EncryptedMediaHeader& header, std::uint32_t index) {
    const std::uint64_t start = std::uint64_t{index} * header.chunkSize;
    if (start >= header.originalLength) throw Error(Case::invalidRange);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(header.originalLength - start, header.chunkSize));
}

// sealed must have room for the plaintext plus 16 bytes, since the ciphertext is written first and
// the tag directly after it. An index must not be used twice for different data under the same key
// and prefix.
void sealChunk(ChaChaPoly& cipher, const Key& chunkKey, std::span<const std::uint8_t> noncePrefix,
               const Digest& digest, std::uint32_t index, std::span<const std::uint8_t> plaintext,
               std::span<std::uint8_t> sealed) {
    const Nonce nonce = chunkNonce(noncePrefix, index);
    const auto aad = chunkAAD(digest, index, static_cast<std::uint32_t>(plaintext.size()));
    cipher.seal(chunkKey.bytes(), nonce, aad, plaintext, sealed.first(plaintext.size()),
                sealed.subspan(plaintext.size(), 16));
}

Bytes secureRandomData(std::size_t count) {
    Bytes bytes(count, 0);
    try {
        crypto::fillRandom(bytes);
    } catch (const crypto::CryptoError&) {
        throw Error::randomGenerationFailed(-1);
    }
    return bytes;
}

// The code is a parameter so that callers pass errno straight after the failed call.
[[noreturn]] void throwPosixError(int code, const std::string& what) {
    throw std::system_error(code, std::generic_category(), what);
}

// Uses and moves the descriptor's file position. Without an offset it continues from wherever the
// last read stopped.
std::vector<std::uint8_t> readExactly(int handle, std::optional<std::uint64_t> offset,
                                      std::int64_t count) {
    if (offset) {
        if (*offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            throw Error(Case::invalidRange);
        if (::lseek(handle, static_cast<off_t>(*offset), SEEK_SET) < 0)
            throwPosixError(errno, "seek");
    }
    if (count < 0) throw Error(Case::invalidRange);
    Bytes bytes(static_cast<std::size_t>(count));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(handle, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            // A signal interrupted the call before any data arrived, so the same read is tried
            // again.
            if (errno == EINTR) continue;
            throwPosixError(errno, "read");
        }
        // Zero means end of file, which here comes before the requested count is reached.
        if (got == 0) throw Error(Case::truncatedFile);
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

Bytes readExactlyAt(int fileDescriptor, std::uint64_t offset, std::int64_t count) {
    constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Comparing with maximum - offset avoids the overflow that offset + count could cause.
    if (count < 0 || offset > maximum || static_cast<std::uint64_t>(count) > maximum - offset)
        throw Error(Case::invalidRange);
    Bytes bytes(static_cast<std::size_t>(count), 0);
    readExactlyAt(fileDescriptor, offset, bytes);
    return bytes;
}

// pread leaves the file position alone, so reads at different offsets do not disturb each other on
// a shared descriptor.
void readExactlyAt(int fileDescriptor, std::uint64_t offset, std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got = ::pread(fileDescriptor, into.data() + done, into.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throwPosixError(errno, "read");
        }
        if (got == 0) throw Error(Case::truncatedFile);
        done += static_cast<std::size_t>(got);
    }
}

// Fills two buffers from one continuous stretch of the file, without an intermediate copy.
void readExactlyAt(int fileDescriptor, std::uint64_t offset, std::span<std::uint8_t> first,
                   std::span<std::uint8_t> second) {
    std::size_t done = 0;
    const std::size_t total = first.size() + second.size();
    while (done < total) {
        std::array<iovec, 2> pieces{};
        int count = 0;
        if (done < first.size()) pieces[count++] = {first.data() + done, first.size() - done};
        // After a short read the pieces are rebuilt from done. With buffers of 10 and 16 bytes and
        // 12 bytes read, the first is full and the next read starts at byte 2 of the second.
        const std::size_t intoSecond = done > first.size() ? done - first.size() : 0;
        if (intoSecond < second.size())
            pieces[count++] = {second.data() + intoSecond, second.size() - intoSecond};
        const ssize_t got =
            ::preadv(fileDescriptor, pieces.data(), count, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throwPosixError(errno, "read");
        }
        if (got == 0) throw Error(Case::truncatedFile);
        done += static_cast<std::size_t>(got);
    }
}

// A single pwrite may store fewer bytes than asked, so the loop goes on from the first unwritten
// byte. The file position does not move.
void writeAllAt(int fileDescriptor, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(fileDescriptor, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            throwPosixError(errno, "write");
        }
        done += static_cast<std::size_t>(put);
    }
}

// Writes at the current file position and advances it, so successive calls lay data down one after
// another.
void writeAll(int fileDescriptor, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fileDescriptor, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            throwPosixError(errno, "write");
        }
        done += static_cast<std::size_t>(put);
    }
}

// An extension that cannot be stored becomes empty instead of an error: "MP4" gives "mp4", but
// "tar.gz" gives nothing because of the dot. The result meets parseHeader's rules for length and
// characters.
std::string sanitizedExtension(std::string_view extension) {
    const std::string lower = lowercased(extension);
    if (lower.empty() || lower.size() > 15) return {};
    const bool allowed = std::all_of(lower.begin(), lower.end(), [](char c) {
        return isAllowedExtensionByte(static_cast<std::uint8_t>(c));
    });
    return allowed ? lower : std::string();
}

// Returns the extension without its dot and in its original case. A name such as ".profile" has no
// extension by the filesystem library's rules.
std::string pathExtension(const std::filesystem::path& url) {
    const std::string extension = url.filename().extension().string();
    return extension.empty() ? std::string() : extension.substr(1);
}

namespace {

// Removes only the last extension, so "a.tar.gz" becomes "a.tar".
std::filesystem::path withoutExtension(const std::filesystem::path& url) {
    std::filesystem::path copy = url;
    return copy.replace_extension();
}

std::filesystem::path appendingExtension(const std::filesystem::path& url,
                                         std::string_view extension) {
    std::filesystem::path copy = url;
    // += joins text without a path separator and keeps the existing extension, which
    // replace_extension would drop.
    copy += ".";
    copy += std::string(extension);
    return copy;
}

}  // namespace

// Judges by name alone, ignoring case, and does not open the file.
bool isEncryptedFileURL(const std::filesystem::path& url) {
    return lowercased(pathExtension(url)) == fileExtension;
}

std::filesystem::path defaultEncryptedURL(const std::filesystem::path& url) {
    return appendingExtension(url, fileExtension);
}

// Removing the container's extension from "clip.mp4" plus that extension gives back "clip.mp4". If
// only "clip" is left, a stored "mp4" is added. A name without the container's extension, such as
// "clip.bin", becomes "clip.restored.mp4", which differs from the input.
std::filesystem::path defaultDecryptedURL(const std::filesystem::path& url,
                                          std::string_view originalExtension) {
    if (isEncryptedFileURL(url)) {
        const std::filesystem::path remaining = withoutExtension(url);
        if (pathExtension(remaining).empty() && !originalExtension.empty())
            return appendingExtension(remaining, originalExtension);
        return remaining;
    }
    std::filesystem::path restored = appendingExtension(withoutExtension(url), "restored");
    if (!originalExtension.empty()) restored = appendingExtension(restored, originalExtension);
    return restored;
}

// Needs no password, so the returned header is well formed but not yet authenticated.
EncryptedMediaHeader inspect(const std::filesystem::path& url) {
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwPosixError(errno, url.string());
    try {
        Bytes bytes;
        try {
            bytes = readExactly(fd, 0, headerSize);
        } catch (const std::system_error& error) {
            // Throws the same error code again with the path in the message in place of the bare
            // "read" or "seek". A file shorter than the header raises truncatedFile, which passes
            // through unchanged.
            throwPosixError(error.code().value(), url.string());
        }
        // The end position gives the physical length that parseHeader compares with the length the
        // header implies.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size < 0) throwPosixError(errno, url.string());
        EncryptedMediaHeader header = parseHeader(bytes, static_cast<std::uint64_t>(size));
        ::close(fd);
        return header;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

}  // namespace mirl::EncryptedMediaFormat
