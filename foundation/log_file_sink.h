#pragma once

#include <optional>
#include <string_view>

#include "foundation/lock.h"
#include "foundation/logger.h"

namespace mirl {

// The open log file of this launch. Writes and the close are serialised, so
// each line reaches the file in one piece; nothing is buffered.
class Logger::FileSink {
  public:
    // Takes ownership of an open descriptor, or -1 for none.
    explicit FileSink(int fileDescriptor);
    ~FileSink();
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Appends all bytes. After close() the bytes are dropped without error.
    std::optional<FileError> write(std::string_view bytes);
    // Closes once; the descriptor is forgotten even when closing fails.
    std::optional<FileError> close();

  private:
    Lock lock_;
    int fileDescriptor_;
};

}  // namespace mirl
