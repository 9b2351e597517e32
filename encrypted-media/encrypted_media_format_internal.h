#pragma once

// Building blocks shared by the writer, the reader and the decryption paths.
// Not for use outside encrypted-media/ (tests excepted).

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "encrypted-media/encrypted_media_cancellation.h"
#include "encrypted-media/encrypted_media_header.h"
#include "encrypted-media/encrypted_media_progress.h"
#include "platform/crypto/chacha_poly.h"
#include "platform/files/pending_file.h"

namespace mirl {
class EncryptedMediaReader;
}

namespace mirl::EncryptedMediaFormat {

using Bytes = std::vector<std::uint8_t>;
using platform::crypto::ChaChaPoly;
using Digest = std::array<std::uint8_t, 32>;
using Nonce = std::array<std::uint8_t, 12>;

inline constexpr std::uint32_t headerNonceIndex = 0xFFFFFFFF;
inline constexpr std::uint64_t maximumChunkCount = 0xFFFFFFFE;

// Overwrites secret bytes so the compiler cannot drop the stores.
void secureZero(std::span<std::uint8_t> bytes);
void secureZero(std::string& text);

// A 256-bit symmetric key that wipes itself when released.
class Key {
  public:
    Key() = default;
    explicit Key(std::span<const std::uint8_t> bytes);
    Key(const Key& other) = default;
    Key& operator=(const Key& other) = default;
    ~Key() { secureZero(bytes_); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

  private:
    std::array<std::uint8_t, 32> bytes_{};
};

struct DerivedKeys {
    Key header;
    Key chunk;
};

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct RegularFile {
    FileIdentity identity;
    friend bool operator==(const RegularFile&, const RegularFile&) = default;
};
// missing (monostate) or a regular file with its identity.
using OutputTargetState = std::variant<std::monostate, RegularFile>;

// Little-endian fixed-width access to byte buffers.
template <typename T>
std::optional<T> readLittleEndian(std::span<const std::uint8_t> bytes, std::int64_t at) {
    if (at < 0 || static_cast<std::uint64_t>(at) + sizeof(T) > bytes.size()) return std::nullopt;
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(bytes[at + i]) << (8 * i);
    return value;
}

template <typename T>
void writeLittleEndian(std::span<std::uint8_t> bytes, T value, std::size_t at) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <typename T>
void appendLittleEndian(Bytes& bytes, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// NFC, then UTF-8 bytes.
std::string normalizedPassword(std::string_view password);
// The creation rule: at least minimumPasswordByteCount bytes after NFC.
std::string normalizedNewPassword(std::string_view password);

EncryptedMediaHeader makeHeader(std::uint64_t originalLength, std::uint32_t chunkSize,
                                std::uint32_t pbkdfRounds, std::span<const std::uint8_t> salt,
                                std::span<const std::uint8_t> noncePrefix,
                                const std::string& originalExtension, const Key& headerKey);
EncryptedMediaHeader parseHeader(std::span<const std::uint8_t> bytes, std::uint64_t physicalLength);
DerivedKeys verifyHeader(const EncryptedMediaHeader& header, std::string_view password);

// Throw invalidHeader and unsafeKDFParameters for values a container may
// not hold.
void checkChunkSize(std::uint32_t chunkSize);
void checkRounds(std::uint32_t rounds);

Key deriveRootKey(std::string_view normalizedPassword, std::span<const std::uint8_t> salt,
                  std::uint32_t rounds);
DerivedKeys deriveSubkeys(const Key& rootKey, std::span<const std::uint8_t> salt);

Nonce headerNonce(std::span<const std::uint8_t> prefix);
Nonce chunkNonce(std::span<const std::uint8_t> prefix, std::uint32_t index);
std::array<std::uint8_t, 40> chunkAAD(const Digest& headerDigest, std::uint32_t index,
                                      std::uint32_t plaintextLength);
// SHA-256 of header bytes 0 to 111, which every chunk's associated data binds.
Digest headerDigest(const EncryptedMediaHeader& header);

std::uint64_t chunkPhysicalOffset(std::uint32_t index, std::uint32_t chunkSize);
std::uint32_t chunkPlaintextLength(const EncryptedMediaHeader& header, std::uint32_t index);

// Seals `plaintext` of chunk `index`; `sealed` receives ciphertext then tag
// and must hold plaintext.size() + 16 bytes.
void sealChunk(ChaChaPoly& cipher, const Key& chunkKey, std::span<const std::uint8_t> noncePrefix,
               const Digest& digest, std::uint32_t index, std::span<const std::uint8_t> plaintext,
               std::span<std::uint8_t> sealed);

Bytes secureRandomData(std::size_t count);
// Positioned reads that leave the descriptor's offset alone.
Bytes readExactlyAt(int fileDescriptor, std::uint64_t offset, std::int64_t count);
void readExactlyAt(int fileDescriptor, std::uint64_t offset, std::span<std::uint8_t> into);
// One read filling `first` and then `second` from consecutive bytes.
void readExactlyAt(int fileDescriptor, std::uint64_t offset, std::span<std::uint8_t> first,
                   std::span<std::uint8_t> second);
void writeAllAt(int fileDescriptor, std::uint64_t offset, std::span<const std::uint8_t> bytes);
void writeAll(int fileDescriptor, std::span<const std::uint8_t> bytes);

std::string sanitizedExtension(std::string_view extension);
// A path's last extension without the dot, or empty.
std::string pathExtension(const std::filesystem::path& url);

[[noreturn]] void throwPosixError(int code, const std::string& what);

// Runs `step`; a system call failing inside it is reported as failing on
// `name` (the file the user knows), unless no name is given.
template <typename F>
void namingFile(const std::filesystem::path& name, F&& step) {
    if (name.empty()) return step();
    try {
        step();
    } catch (const std::system_error& error) {
        if (error.code().category() != std::generic_category()) throw;
        throwPosixError(error.code().value(), name.string());
    }
}

// Checks the token when there is one.
inline void checkCancellation(EncryptedMediaCancellation* cancellation) {
    if (cancellation) cancellation->checkCancellation();
}

// Atomic output: an unnamed file in the output's folder (a hidden named one
// where the file system cannot do that), the commit rules, and the identity
// checks they rely on.
void validateDistinct(const std::filesystem::path& inputURL,
                      const std::filesystem::path& outputURL);
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& url);
OutputTargetState outputTargetState(const std::filesystem::path& url);
// Mode 0600, open for reading and writing (so it can be mapped). A failure
// names `outputURL`, the file the user asked for.
std::unique_ptr<platform::files::PendingFile> createPendingOutput(
    const std::filesystem::path& outputURL);
void commitPendingOutput(platform::files::PendingFile& file, const std::filesystem::path& outputURL,
                         bool replaceExisting);
// Runs `body` on the open descriptor of a fresh pending file and gives it
// the name outputURL only when body succeeded and the output is as it was.
void writeAtomically(const std::filesystem::path& outputURL, bool overwrite,
                     EncryptedMediaCancellation* cancellation,
                     const std::function<void(int fileDescriptor)>& body);

// Writes the header and every sealed chunk of the plaintext in `input` to
// `output` (both descriptors), sealing on `workers` threads. The bytes written
// do not depend on the number of workers.
// A failing read names `inputName`, a failing write `outputName` (when given).
void encryptBody(int input, int output, const EncryptedMediaHeader& header, const Key& chunkKey,
                 unsigned workers, EncryptedMediaCancellation* cancellation,
                 const EncryptedMediaProgressHandler& progress,
                 const std::filesystem::path& inputName = {},
                 const std::filesystem::path& outputName = {});

// Writes the whole plaintext of `reader` to `output`, opening chunks on
// `workers` threads; progress once at 0 and once per chunk, in order.
void decryptBody(const EncryptedMediaReader& reader, int output, unsigned workers,
                 EncryptedMediaCancellation* cancellation,
                 const EncryptedMediaProgressHandler& progress,
                 const std::filesystem::path& outputName = {});

// Gives an output its final size up front, reserving the space where the
// file system can: a full disk fails at once rather than after most of the
// work, and writers in several threads fill a file of known length.
// Filesystems without the call are fine.
void reserveSpace(int fileDescriptor, std::uint64_t length);

// A copy of a password that is wiped when it goes out of scope.
struct SecretText {
    std::string text;
    ~SecretText() { secureZero(text); }
};

}  // namespace mirl::EncryptedMediaFormat
