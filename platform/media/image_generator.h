#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/asset.h"
#include "platform/media/image.h"
#include "platform/media/media_error.h"
#include "platform/media/media_time.h"

namespace mirl::platform::media {

// Pictures of a video at chosen times, made on demuxers and decoders of its
// own, so it never disturbs playback of the same file. Asynchronous requests
// are background work: at most two worker threads, at the priority of the
// thread that asked (so a cancel always ends them at once), one frame in
// flight on each, each waiting while some playback starts, seeks or falls
// behind (PlaybackActivity), decoding keyframes only, cheaply:
// a request with any tolerance gets the last keyframe at or before the end
// of its window, even where that lies earlier than the tolerance allows.
// Exact requests (no tolerance) and copyImage decode to the exact frame. The generator owns its
// workers: destroying it cancels what is pending and joins them; destroyed
// by a handler on one of them, it hands that one to the ThreadReaper.
class ImageGenerator {
  public:
    enum class Result { succeeded, failed, cancelled };

    struct Generated {
        MediaTime requestedTime;  // exactly as requested
        std::optional<Image> image;
        MediaTime actualTime;  // the presentation time of the frame
        Result result = Result::failed;
        std::optional<MediaError> error;
    };
    // Called exactly once per requested time, on a worker thread, in any order.
    using Handler = std::function<void(const Generated&)>;

    explicit ImageGenerator(std::shared_ptr<Asset> asset);
    ~ImageGenerator();
    ImageGenerator(const ImageGenerator&) = delete;
    ImageGenerator& operator=(const ImageGenerator&) = delete;

    // Turn frames upright by the video track's display matrix.
    void setAppliesPreferredTrackTransform(bool applies);
    // Images fit inside this box keeping their aspect ratio and are never
    // scaled up; 0 means no limit in that direction.
    void setMaximumSize(double width, double height);
    // How far before and after the requested time the frame may lie; both
    // zero (the default) asks for the exact frame showing at that time.
    void setRequestedTimeToleranceBefore(MediaTime tolerance);
    void setRequestedTimeToleranceAfter(MediaTime tolerance);

    // Returns at once; the handler reports every time. Throws MediaError
    // (outOfResources), and reports nothing, when no worker can be started.
    void generateImagesAsynchronously(std::vector<MediaTime> times, Handler handler);
    // Every time not yet reported is reported with Result::cancelled.
    void cancelAllImageGeneration();

    // The image at one time, made on the calling thread; throws MediaError
    // when there is none.
    Image copyImage(MediaTime time, MediaTime* actualTime = nullptr);

    struct PixelSize {
        int width = 0;
        int height = 0;
        bool operator==(const PixelSize&) const = default;
    };
    // The size of the image made from a width x height frame with the given
    // sample aspect ratio and clockwise quarter turns, fitted into the box.
    static PixelSize fittedSize(int width, int height, double sampleAspectRatio, int quarterTurns,
                                double maxWidth, double maxHeight);

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace mirl::platform::media
