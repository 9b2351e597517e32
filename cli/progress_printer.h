#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "encrypted-media/encrypted_media_progress.h"

namespace mirl::cli {

// The percentage line of a long encryption or decryption on standard error:
// redrawn in place whenever it grew by two points, and always at 100 %.
class ProgressPrinter {
  public:
    explicit ProgressPrinter(std::FILE* output = stderr) : output_(output) {}
    void update(const EncryptedMediaProgress& progress);

    // File-size text with units ("Zero KB", "512 bytes", "1.5 MB", "2.35 GB").
    static std::string formattedByteCount(std::uint64_t bytes);

  private:
    std::FILE* output_;
    int lastPercent_ = -1;
};

}  // namespace mirl::cli
