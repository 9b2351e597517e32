#pragma once
// Internal: the bytes of a pipe (the process's standard input), read once
// and shared by every reader of the assets made from it. A pipe cannot go
// back, yet each reader (the probe, the player item, its first-packet check)
// opens its own demuxer from the first byte, and a demuxer seeks back within
// what it read (an MP4 index after its data, a seek of the user). So what
// came in is kept, up to a bound: the newest bytes stay, the oldest are
// dropped once the bound is passed. Thread-safe; whichever reader needs bytes
// not yet read takes them from the pipe while the others wait.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/media/media_error.h"

namespace mirl::platform::media {

class StandardInput {
  public:
    // Enough for the whole of most clips a pipe brings (an MP4 whose index
    // comes last must be kept whole to play), little enough to hold in memory.
    static constexpr int64_t kDefaultKeptBytes = int64_t{256} << 20;

    // The process's standard input, made on first use.
    static std::shared_ptr<StandardInput> process();
    // For tests that put another pipe on descriptor 0: the next process()
    // reads it from its start. Readers of the old one keep theirs.
    static void forgetProcessInputForTesting();

    // Reads a descriptor of its own onto what `fd` names (a later dup2 onto
    // `fd` changes nothing here) and keeps at most `keptBytes`.
    StandardInput(int fd, int64_t keptBytes);
    ~StandardInput();
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    // Bytes copied from `position`, waiting for the pipe when it has not
    // brought them yet: more than 0, or AVERROR_EOF at the end of the input,
    // AVERROR_EXIT once `interrupted` is true, another AVERROR when the pipe
    // fails or the bytes were dropped (the cause is in `failure`).
    int read(int64_t position, uint8_t* buffer, int size, const std::function<bool()>& interrupted,
             std::optional<MediaError>& failure);

    // The first byte still kept, and the end of what has come in.
    int64_t keptStart() const;
    int64_t end() const;

  private:
    static constexpr int64_t kChunk = int64_t{1} << 20;

    // Takes what the pipe has (waiting a short while at most); false when
    // nothing came because time ran out.
    bool fill(std::unique_lock<std::mutex>& lock);
    void append(const uint8_t* bytes, int64_t count);
    void copyOut(int64_t position, uint8_t* buffer, int64_t count) const;
    void dropOldest();
    MediaError droppedError() const;

    const int fd_;
    const int64_t keptBytes_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    // Chunk i holds the bytes from start_ + i * kChunk.
    std::deque<std::vector<uint8_t>> chunks_;
    int64_t start_ = 0;
    int64_t end_ = 0;
    bool filling_ = false;
    bool complete_ = false;
    std::optional<MediaError> pipeError_;
};

}  // namespace mirl::platform::media
