#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "encrypted-media/encrypted_media_progress.h"

namespace mirl::cli {

// The percentage line of a long encryption or decryption on standard error:
// redrawn in place whenever it grew by two points, and always at 100 %. Only
// on a terminal: redirected to a file or a pipe, carriage returns would pile
// up there as one endless line. A line left unfinished (the work failed or
// was interrupted) is ended when the printer goes, so a message that follows
// starts a line of its own.
class ProgressPrinter {
  public:
    // On standard error, shown only when it is a terminal.
    ProgressPrinter();
    ProgressPrinter(std::FILE* output, bool shown) : output_(output), shown_(shown) {}
    ~ProgressPrinter();
    ProgressPrinter(const ProgressPrinter&) = delete;
    ProgressPrinter& operator=(const ProgressPrinter&) = delete;

    void update(const EncryptedMediaProgress& progress);

    // File-size text with units ("Zero KB", "512 bytes", "1.5 MB", "2.35 GB").
    static std::string formattedByteCount(std::uint64_t bytes);

  private:
    std::FILE* output_;
    bool shown_;
    int lastPercent_ = -1;
    bool lineOpen_ = false;
    std::size_t lastLength_ = 0;
};

}  // namespace mirl::cli
