#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/stream_download_sink.h"
#include "platform/files/write_behind.h"

namespace mirl {

// Encrypts a plaintext of announced length that arrives in pieces of any size
// into an unnamed file in the output's folder, and gives the complete
// container its name on finish(). One caller at a time. Releasing a writer
// that did not finish discards the file; a crash leaves nothing behind.
class EncryptedMediaStreamWriter final : public StreamDownloadSink {
  public:
    ~EncryptedMediaStreamWriter() override;
    EncryptedMediaStreamWriter(const EncryptedMediaStreamWriter&) = delete;
    EncryptedMediaStreamWriter& operator=(const EncryptedMediaStreamWriter&) = delete;

    void append(std::span<const std::uint8_t> bytes) override;
    void finish() override;
    void cancel() noexcept override;

    std::uint64_t acceptedBytes() const { return acceptedBytes_; }
    const std::filesystem::path& outputURL() const { return outputURL_; }
    // Where the unfinished container is visible meanwhile: empty while it has
    // no name, the hidden name beside the output where the file system
    // needs one.
    std::filesystem::path temporaryURL() const;

    // Built by EncryptedMediaFormat::makeStreamWriter.
    EncryptedMediaStreamWriter(std::filesystem::path outputURL, bool overwrite,
                               const std::array<std::uint8_t, 128>& header,
                               const EncryptedMediaFormat::Digest& headerDigest,
                               EncryptedMediaFormat::Key chunkKey,
                               std::span<const std::uint8_t> noncePrefix, std::uint32_t chunkSize,
                               std::uint64_t totalLength);

  private:
    void seal(std::span<const std::uint8_t> plaintext);
    // Whole chunks only.
    void sealChunks(std::span<const std::uint8_t> plaintext);
    void writeSealed(std::span<const std::uint8_t> sealed);
    void discardTemporaryFile() noexcept;

    std::filesystem::path outputURL_;
    EncryptedMediaFormat::Digest headerDigest_;
    EncryptedMediaFormat::Key chunkKey_;
    EncryptedMediaFormat::ChaChaPoly cipher_;
    std::array<std::uint8_t, 8> noncePrefix_{};
    std::uint32_t chunkSize_;
    std::uint64_t totalLength_;
    bool overwrite_;
    std::unique_ptr<platform::files::PendingFile> file_;
    // The commit's flush then waits for the last few chunks only.
    std::optional<platform::files::WriteBehind> writeBehind_;
    std::vector<std::uint8_t> buffer_;
    std::vector<std::uint8_t> sealed_;
    // sealChunks' own: one cipher per thread, one buffer per chunk in flight.
    std::vector<EncryptedMediaFormat::ChaChaPoly> ciphers_;
    std::vector<std::vector<std::uint8_t>> slots_;
    std::uint32_t chunkIndex_ = 0;
    std::uint64_t written_ = 0;
    bool finished_ = false;
    std::uint64_t acceptedBytes_ = 0;
};

}  // namespace mirl
