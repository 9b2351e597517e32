#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "encrypted-media/stream_download_sink.h"

namespace mirl {

// Hands a download's bytes to another sink on a thread of its own, so that
// receiving never waits for the disk or the cipher and the three overlap.
// The bytes wait in a few fixed buffers (memory stays bounded: a slow disk
// slows the download instead). A failure of the other sink is thrown by the
// next append or by finish, as it would have been by the sink itself.
class PipelinedSink final : public StreamDownloadSink {
  public:
    using SinkMaker = std::function<std::unique_ptr<StreamDownloadSink>()>;

    // The other sink is made by `makeSink` on the pipeline's thread, so
    // what making it waits for (an encrypted sink's keys) overlaps the
    // first bytes arriving; its failure is thrown as the sink's would be.
    explicit PipelinedSink(SinkMaker makeSink);
    // Cancels the other sink unless finish() succeeded.
    ~PipelinedSink() override;
    PipelinedSink(const PipelinedSink&) = delete;
    PipelinedSink& operator=(const PipelinedSink&) = delete;

    void append(std::span<const std::uint8_t> bytes) override;
    // Once every byte reached the other sink: its finish().
    void finish() override;
    void cancel() noexcept override;

    // The most its buffers held at once (they are made as needed, then
    // kept to the end).
    std::size_t mostBytesHeld();

  private:
    using Buffer = std::vector<std::uint8_t>;

    void handOver();
    void drain();
    // Ends the thread (after what is queued when `flush`) and joins it.
    void stopWorker(bool flush) noexcept;
    // Stops the thread's work; the next append or finish throws `failure`.
    void fail(std::exception_ptr failure);
    void throwIfFailed();

    SinkMaker makeSink_;
    // Made by the thread; used by others only once it has been joined.
    std::unique_ptr<StreamDownloadSink> sink_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Buffer> queued_;
    std::vector<Buffer> spare_;
    Buffer filling_;
    std::size_t buffersMade_ = 0;
    bool closing_ = false;
    bool discarding_ = false;
    bool settled_ = false;
    std::exception_ptr failure_;
    std::thread worker_;
};

}  // namespace mirl
