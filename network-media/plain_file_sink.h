#pragma once

#include <filesystem>

#include "encrypted-media/stream_download_sink.h"
#include "platform/files/pending_file.h"
#include "platform/files/write_behind.h"

namespace mirl {

// Writes a download to a file that has no name until finish() gives it
// the destination's, so a cancelled or failed download leaves nothing.
class PlainFileSink final : public StreamDownloadSink {
  public:
    // `overwrite`: finish() replaces a file already at the destination
    // (the user agreed to that); otherwise it fails with EEXIST.
    PlainFileSink(const std::filesystem::path& destination, bool overwrite);

    // Throw std::system_error; ENOSPC when the disk is full.
    void append(std::span<const std::uint8_t> bytes) override;
    void finish() override;
    void cancel() noexcept override;

  private:
    platform::files::PendingFile file_;
    platform::files::WriteBehind writeBehind_;
    bool overwrite_;
};

}  // namespace mirl
