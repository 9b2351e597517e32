#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/thumbnail.h"
#include "platform/media/image_generator.h"
#include "platform/media/media_time.h"

namespace mirl {

// Makes the seek bar's strip of 101 previews taken evenly across a video, on
// an asset and decoders of its own (never the ones that are playing).
class ThumbnailStripGenerator {
  public:
    using ProgressCallback = std::function<void(double progress)>;

    // Runs on the caller's background thread until the strip is done. The
    // result is sorted by realTime; none when `cancellation` is requested,
    // the duration cannot be loaded or is not a positive number, or
    // generation was cancelled; fewer than 101 images (maybe none) when some
    // frames could not be made. Progress arrives one value at a time on the
    // generator's callback queue. Each image fits thumbWidth x thumbWidth.
    static std::optional<std::vector<Thumbnail>> generate(const std::string& url, int thumbWidth,
                                                          ProgressCallback onProgress,
                                                          std::stop_token cancellation = {});

    // The 101 requested times for a duration in seconds: evenly spaced from
    // 0, the last one millisecond before the end, each at timescale 600.
    static std::vector<platform::media::MediaTime> requestedTimes(double durationSeconds);

    // The part of the media layer the generator uses; tests replace it.
    class ImageRequests {
      public:
        virtual ~ImageRequests() = default;
        virtual void generate(std::vector<platform::media::MediaTime> times,
                              platform::media::ImageGenerator::Handler handler) = 0;
        virtual void cancel() = 0;
    };
    class SourceAsset {
      public:
        virtual ~SourceAsset() = default;
        // Throws platform::media::MediaError when it cannot be loaded, or
        // when `cancellation` is requested before it has loaded.
        virtual platform::media::MediaTime loadDuration(std::stop_token cancellation) = 0;
        // Preferred transform applied, images fitted into maxSide x maxSide,
        // `tolerance` before and after each time.
        virtual std::unique_ptr<ImageRequests> makeImageGenerator(
            int maxSide, platform::media::MediaTime tolerance) = 0;
    };
    using Media = std::function<std::unique_ptr<SourceAsset>(const std::string& url)>;
    static std::optional<std::vector<Thumbnail>> generate(const Media& media,
                                                          const std::string& url, int thumbWidth,
                                                          ProgressCallback onProgress,
                                                          std::stop_token cancellation = {});

    static Media platformMedia();
};

}  // namespace mirl
