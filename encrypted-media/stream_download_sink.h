#pragma once

#include <cstdint>
#include <span>

namespace mirl {

// The receiver of one download's bytes. append and finish can fail (they
// throw); cancel never does.
class StreamDownloadSink {
  public:
    virtual ~StreamDownloadSink() = default;
    virtual void append(std::span<const std::uint8_t> bytes) = 0;
    virtual void finish() = 0;
    virtual void cancel() noexcept = 0;
};

}  // namespace mirl
