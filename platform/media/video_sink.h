#pragma once
// Where a player hands its decoded pictures. Any number of sinks per player.
// The player converts each shown frame once per sink size (BGRA, already
// rotated by the preferred transform and scaled to fit the sink with the
// video's aspect) and hands the same image by reference to every sink of
// that size. Calls come from the player's presentation thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/media_time.h"
#include "platform/media/media_types.h"

namespace mirl::platform::media {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// The largest rectangle of the content's aspect inside bounds, centred.
Rect aspectFitRect(Size content, Rect bounds);

struct VideoImage {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    // 8-bit B, G, R, A per pixel (QImage::Format_ARGB32 on little-endian).
    std::vector<uint8_t> pixels;
    // Presentation time of the frame.
    MediaTime time;
};

class VideoSink {
  public:
    virtual ~VideoSink() = default;
    // The sink's size in device pixels (view size × device pixel ratio).
    // A zero size asks for the video's own display size.
    virtual Size pixelSize() const = 0;
    // A new picture is due. Black bars around it are the sink's to paint:
    // the image has the aspect-fit size, not the sink's.
    virtual void present(std::shared_ptr<const VideoImage> image) = 0;
    // The item went away (replaced, or none): show black.
    virtual void clear() {}
    // The shape pictures are shown at changed: the current one is to be
    // shown again at the new shape (a paused video hands no newer one).
    // Called from the thread that changed it.
    virtual void shapeChanged() {}
    // Pictures this sink was handed and replaced before it showed them (a
    // sink that shows every picture at once keeps none).
    virtual int64_t picturesNotShown() const { return 0; }
};

}  // namespace mirl::platform::media
