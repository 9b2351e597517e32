#pragma once
// Internal: turns a decoded frame into the BGRA picture a sink shows —
// scaled with threaded libswscale, then turned by the stream's rotation.
extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/media/video_sink.h"

struct SwsContext;

namespace mirl::platform::media {

class FrameConverter {
  public:
    // quarterTurns: clockwise quarter turns of the display (0–3). pictures:
    // how many of its pictures may be held at once; that many are kept for
    // reuse, so a steady playback allocates none.
    FrameConverter(int quarterTurns, size_t pictures)
        : quarterTurns_(quarterTurns & 3), poolSize_(std::max<size_t>(pictures, 1)) {}
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // The picture size after rotation and sample aspect ratio.
    Size displaySize(const AVFrame* frame) const;
    // A picture of the given display-space size (after rotation); a zero
    // size gives the display size. Null when the frame cannot be converted.
    std::shared_ptr<VideoImage> convert(const AVFrame* frame, int width, int height);

  private:
    // A picture to fill: a pooled one nobody holds any more, else a new one.
    std::shared_ptr<VideoImage> acquire(int width, int height);

    int quarterTurns_;
    size_t poolSize_;
    std::vector<std::shared_ptr<VideoImage>> pool_;
    VideoImage unturned_;
    SwsContext* sws_ = nullptr;
    int srcW_ = 0, srcH_ = 0, srcFormat_ = -1, dstW_ = 0, dstH_ = 0;
};

// Clockwise quarter turns a preferred transform asks for.
int quarterTurnsFor(const AffineTransform& transform);

}  // namespace mirl::platform::media
