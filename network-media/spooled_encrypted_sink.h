#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "encrypted-media/encrypted_media_stream_writer_keys.h"
#include "encrypted-media/stream_download_sink.h"
#include "platform/crypto/bytes.h"
#include "platform/files/pending_file.h"

namespace mirl {

// An encrypted save of a stream whose length is known only at its end (an
// HLS stream): the container needs its length first, so the bytes wait in
// an unnamed file beside the destination, sealed with ChaCha20-Poly1305
// under a key that lives only in memory, and are encrypted into the
// container at finish(). No plaintext reaches the disk; the spool costs
// the stream's size in disk space for the time of the save. The
// container's keys are derived meanwhile, while the stream arrives.
class SpooledEncryptedSink final : public StreamDownloadSink {
  public:
    SpooledEncryptedSink(std::filesystem::path destination, std::string_view password);
    ~SpooledEncryptedSink() override;

    void append(std::span<const std::uint8_t> bytes) override;
    // Throws std::system_error, or the container writer's errors.
    void finish() override;
    void cancel() noexcept override;

  private:
    void sealPending();
    platform::crypto::Bytes nonceFor(std::size_t chunk) const;

    std::filesystem::path destination_;
    EncryptedMediaStreamWriterKeys containerKeys_;
    platform::files::PendingFile spool_;
    platform::crypto::Bytes key_;
    platform::crypto::Bytes pending_;
    std::vector<std::size_t> chunkLengths_;
    std::uint64_t spoolBytes_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace mirl
