#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encrypted-media/encrypted_media_cancellation.h"
#include "encrypted-media/encrypted_media_header.h"
#include "encrypted-media/encrypted_media_progress.h"

namespace mirl {

class EncryptedMediaReader;
class EncryptedMediaStagedDecryption;
class EncryptedMediaStreamWriter;

// The ".mirl" container: one media file sealed under a password in
// independently authenticated chunks. Failures are EncryptedMediaError,
// CancellationError when a token was cancelled, or std::system_error (generic
// category, errno) for failing system calls. Every function may run on any
// thread.
namespace EncryptedMediaFormat {

inline constexpr std::int64_t headerSize = 128;
inline constexpr std::int64_t authenticationTagSize = 16;
inline constexpr std::uint32_t defaultChunkSize = 1048576;
inline constexpr std::uint32_t minimumChunkSize = 65536;
inline constexpr std::uint32_t maximumChunkSize = 8388608;
inline constexpr std::uint32_t defaultPBKDFRounds = 600000;
inline constexpr std::uint32_t minimumPBKDFRounds = 100000;
inline constexpr std::uint32_t maximumPBKDFRounds = 5000000;
inline constexpr std::int64_t minimumPasswordByteCount = 12;
inline constexpr std::string_view fileExtension = "mirl";

// Reads exactly `count` bytes from the descriptor's current position, after
// seeking to `offset` when one is given. A short file gives truncatedFile.
std::vector<std::uint8_t> readExactly(int handle, std::optional<std::uint64_t> offset,
                                      std::int64_t count);

bool isEncryptedFileURL(const std::filesystem::path& url);
// movie.mp4 -> movie.mp4.mirl
std::filesystem::path defaultEncryptedURL(const std::filesystem::path& url);
// movie.mp4.mirl -> movie.mp4; movie.mirl + "mp4" -> movie.mp4;
// movie.bin + "mp4" -> movie.restored.mp4
std::filesystem::path defaultDecryptedURL(const std::filesystem::path& url,
                                          std::string_view originalExtension);

// Reads and checks the header and the file's size without a password.
EncryptedMediaHeader inspect(const std::filesystem::path& url);

// A sink for a plaintext of known length that arrives in pieces.
std::unique_ptr<EncryptedMediaStreamWriter> makeStreamWriter(
    const std::filesystem::path& outputURL, std::string_view password, std::uint64_t totalLength,
    bool overwrite = false, std::uint32_t chunkSize = defaultChunkSize,
    std::uint32_t pbkdfRounds = defaultPBKDFRounds);

// Encrypts a whole file; returns once the complete container is at outputURL.
// Progress is reported on the calling thread, once before the first chunk and
// once after each chunk.
void encrypt(const std::filesystem::path& inputURL, const std::filesystem::path& outputURL,
             std::string_view password, bool overwrite = false,
             std::uint32_t chunkSize = defaultChunkSize,
             std::uint32_t pbkdfRounds = defaultPBKDFRounds,
             EncryptedMediaCancellation* cancellation = nullptr,
             const EncryptedMediaProgressHandler& progress = {});

std::shared_ptr<EncryptedMediaReader> open(const std::filesystem::path& url,
                                           std::string_view password);

void decrypt(const std::filesystem::path& inputURL, const std::filesystem::path& outputURL,
             std::string_view password, bool overwrite = false,
             EncryptedMediaCancellation* cancellation = nullptr,
             const EncryptedMediaProgressHandler& progress = {});

void decrypt(EncryptedMediaReader& reader, const std::filesystem::path& outputURL,
             bool overwrite = false, EncryptedMediaCancellation* cancellation = nullptr,
             const EncryptedMediaProgressHandler& progress = {});

// Decrypts into a hidden file beside outputURL; nothing exists at outputURL
// until the returned object is committed.
std::unique_ptr<EncryptedMediaStagedDecryption> stageDecryption(
    EncryptedMediaReader& reader, const std::filesystem::path& outputURL,
    EncryptedMediaCancellation* cancellation = nullptr,
    const EncryptedMediaProgressHandler& progress = {});

}  // namespace EncryptedMediaFormat
}  // namespace mirl
