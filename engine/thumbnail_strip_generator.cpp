/*
 * Makes a strip of previews for a video by loading its duration, spreading 101 request times over
 * it and waiting until each request has been answered. generate() blocks its calling thread on a
 * future, while the answers come in through a handler and are counted in ThumbnailGenerationState.
 * That state queues progress and the finished strip on its own serial queue, where the promise
 * behind the future is fulfilled. A stop request marks the state cancelled first and then cancels
 * the image generator, so later answers are still counted but add no images and no progress.
 */
#include "engine/thumbnail_strip_generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>

#include "platform/dispatch/serial_queue.h"
#include "platform/media/asset.h"
#include "platform/media/playback_activity.h"

namespace mirl {
namespace {

using platform::media::ImageGenerator;
using platform::media::MediaTime;

// 101 times make 100 steps, so a 100 s video is sampled every 1 s.
constexpr int kThumbnailCount = 101;
constexpr std::chrono::milliseconds kSettleLimit{3000};
// Ticks per second, so requested times are rounded to 1/600 s.
constexpr std::int32_t kTimescale = 600;

using Strip = std::optional<std::vector<Thumbnail>>;

// Serialises starting and cancelling the image generator, so a cancel never
// overlaps the start of the requests.
class ThumbnailImageGeneratorHandle {
  public:
    explicit ThumbnailImageGeneratorHandle(
        std::unique_ptr<ThumbnailStripGenerator::ImageRequests> generator)
        : generator_(std::move(generator)) {}

    void generate(std::vector<MediaTime> times, ImageGenerator::Handler handler) {
        std::lock_guard guard(lock_);
        generator_->generate(std::move(times), std::move(handler));
    }
    void cancel() {
        std::lock_guard guard(lock_);
        generator_->cancel();
    }

  private:
    const std::unique_ptr<ThumbnailStripGenerator::ImageRequests> generator_;
    std::mutex lock_;
};

// Counts the outstanding requests of one strip, keeps its images and hands
// the finished strip to the waiting caller exactly once.
class ThumbnailGenerationState : public std::enable_shared_from_this<ThumbnailGenerationState> {
  public:
    ThumbnailGenerationState(std::shared_ptr<ThumbnailImageGeneratorHandle> generator,
                             ThumbnailStripGenerator::ProgressCallback onProgress)
        : generator_(std::move(generator)),
          onProgress_(std::move(onProgress)),
          callbackQueue_(std::make_shared<platform::dispatch::SerialQueue>(
              "mirl.thumbnail-generation.callback")) {}

    // Decides under the lock but acts after releasing it: the handler takes the same lock in
    // completeRequest(), and an answer given during the call would otherwise block on it.
    void start(std::vector<MediaTime> times, std::promise<Strip> continuation) {
        enum class StartAction { issueRequests, resumeWithNone, resumeWithEmpty };
        StartAction action;
        {
            std::lock_guard guard(mutex_);
            if (state_.isCancelled) {
                action = StartAction::resumeWithNone;
            } else if (!times.empty()) {
                // The promise moves into the state on this path alone; the other two fulfil the
                // parameter itself.
                state_.continuation = std::move(continuation);
                // Set before the requests go out, since the first answer may arrive while they are
                // still being issued and must not find a count of zero.
                state_.remainingRequestCount = static_cast<int>(times.size());
                state_.thumbnails.reserve(times.size());
                action = StartAction::issueRequests;
            } else {
                action = StartAction::resumeWithEmpty;
            }
        }
        switch (action) {
            case StartAction::resumeWithNone:
                continuation.set_value(std::nullopt);
                return;
            case StartAction::resumeWithEmpty:
                continuation.set_value(std::vector<Thumbnail>{});
                return;
            case StartAction::issueRequests:
                break;
        }
        // The handler holds the state weakly: the caller keeps it alive until
        // the continuation has been resumed, which needs every report.
        std::weak_ptr<ThumbnailGenerationState> weak = weak_from_this();
        generator_->generate(std::move(times), [weak](const ImageGenerator::Generated& generated) {
            auto self = weak.lock();
            if (!self) return;
            // A success without an image counts as a missing frame: the strip gets shorter, but
            // the count still reaches zero.
            if (generated.result == ImageGenerator::Result::succeeded && generated.image) {
                self->completeRequest(
                    Thumbnail{generated.requestedTime.seconds(), *generated.image});
            } else {
                self->completeRequest(std::nullopt);
            }
        });
    }

    // Must run exactly once per request, with none for a frame that could not be made, because the
    // strip is released when the remaining count reaches zero.
    void completeRequest(std::optional<Thumbnail> thumbnail) {
        std::optional<double> progress;
        std::optional<std::promise<Strip>> continuation;
        Strip result;
        // Queued under the lock, so the reports reach the caller in the order
        // they were counted: progress never goes back, the last one is 1, and
        // the strip is handed over only after every report.
        std::lock_guard guard(mutex_);
        if (!state_.isCancelled && thumbnail) state_.thumbnails.push_back(std::move(*thumbnail));
        ++state_.completedRequestCount;
        --state_.remainingRequestCount;
        if (!state_.isCancelled) {
            // The two counts always add up to the number of requests, so with 101 of them the
            // first answer reports 1/101 and the last 101/101.
            progress =
                static_cast<double>(state_.completedRequestCount) /
                static_cast<double>(state_.completedRequestCount + state_.remainingRequestCount);
        }
        if (state_.remainingRequestCount == 0 && state_.continuation) {
            continuation = std::move(state_.continuation);
            // Moving from an optional leaves it engaged, so this reset is what tells cancel() that
            // the strip has been handed over.
            state_.continuation.reset();
            // After a cancel the result stays unset, so the caller gets none rather than a partial
            // strip.
            if (!state_.isCancelled) {
                // Answers may come in any order. In a very short video several requests round to
                // the same time, and the stable sort keeps those in order of arrival.
                std::stable_sort(
                    state_.thumbnails.begin(), state_.thumbnails.end(),
                    [](const Thumbnail& a, const Thumbnail& b) { return a.realTime < b.realTime; });
                result = state_.thumbnails;
            }
        }
        // The block owns what it delivers, not the state, so it may outlive it.
        auto block = std::make_shared<std::pair<std::optional<std::promise<Strip>>, Strip>>(
            std::move(continuation), std::move(result));
        // A promise can only be moved; holding it through a shared pointer keeps the lambda
        // copyable. Progress goes first, as fulfilling the promise lets generate() return.
        callbackQueue_->async([onProgress = onProgress_, progress, block] {
            if (progress && onProgress) onProgress(*progress);
            if (block->first) block->first->set_value(std::move(block->second));
        });
    }

    // Sets the flag before telling the generator to stop, so answers caused by that stop already
    // find the state cancelled. The lock is released in between, so those answers can be counted.
    // Repeated calls return at once.
    void cancel() {
        bool hadContinuation = false;
        {
            std::lock_guard guard(mutex_);
            if (state_.isCancelled) return;
            state_.isCancelled = true;
            // True from the moment start() stores the promise until the last answer is counted.
            // Before that, start() will see the flag and answer with none; after it, the complete
            // strip is already queued and is still delivered.
            hadContinuation = state_.continuation.has_value();
        }
        if (hadContinuation) generator_->cancel();
    }

    // Keeps the queue alive for blocks still running after the state is gone.
    std::shared_ptr<platform::dispatch::SerialQueue> callbackQueue() const {
        return callbackQueue_;
    }

  private:
    struct State {
        std::optional<std::promise<Strip>> continuation;
        std::vector<Thumbnail> thumbnails;
        int remainingRequestCount = 0;
        int completedRequestCount = 0;
        bool isCancelled = false;
    };

    const std::shared_ptr<ThumbnailImageGeneratorHandle> generator_;
    const ThumbnailStripGenerator::ProgressCallback onProgress_;
    std::mutex mutex_;
    State state_;
    const std::shared_ptr<platform::dispatch::SerialQueue> callbackQueue_;
};

class PlatformImageRequests final : public ThumbnailStripGenerator::ImageRequests {
  public:
    PlatformImageRequests(std::shared_ptr<platform::media::Asset> asset, int maxSide,
                          MediaTime tolerance)
        : generator_(std::move(asset)) {
        // All settings are made here, before a request can be issued. With the track's transform
        // applied, a video stored sideways comes out upright.
        generator_.setAppliesPreferredTrackTransform(true);
        generator_.setMaximumSize(maxSide, maxSide);
        generator_.setRequestedTimeToleranceBefore(tolerance);
        generator_.setRequestedTimeToleranceAfter(tolerance);
    }
    void generate(std::vector<MediaTime> times, ImageGenerator::Handler handler) override {
        generator_.generateImagesAsynchronously(std::move(times), std::move(handler));
    }
    void cancel() override { generator_.cancelAllImageGeneration(); }

  private:
    ImageGenerator generator_;
};

class PlatformSourceAsset final : public ThumbnailStripGenerator::SourceAsset {
  public:
    explicit PlatformSourceAsset(const std::string& url)
        : asset_(platform::media::Asset::make(url)) {}

    // Turns the asynchronous load into a blocking call: the handler fills a shared record and
    // wakes the wait. An error wins over a duration, and an answer with neither is reported as
    // corrupt data.
    MediaTime loadDuration(std::stop_token cancellation) override {
        // Shared with the handler, which may run after a cancelled wait.
        struct Load {
            std::mutex mutex;
            // The _any variant is needed because its wait accepts a stop token.
            std::condition_variable_any loaded;
            // Kept apart from the results, as an answer may carry neither a duration nor an error.
            bool done = false;
            std::optional<MediaTime> duration;
            std::optional<platform::media::MediaError> error;
        };
        auto load = std::make_shared<Load>();
        // The strip's own pass over the container waits until the picture
        // that is playing has shown (or a seek has landed).
        platform::media::PlaybackActivity::waitUntilSettled(
            kSettleLimit, [&] { return cancellation.stop_requested(); });
        asset_->loadDuration([load](std::optional<MediaTime> duration,
                                    std::optional<platform::media::MediaError> error) {
            std::lock_guard guard(load->mutex);
            load->duration = duration;
            load->error = std::move(error);
            load->done = true;
            load->loaded.notify_all();
        });
        std::unique_lock guard(load->mutex);
        // A stalled network load must not hold up a cancelled caller.
        if (!load->loaded.wait(guard, cancellation, [&] { return load->done; })) {
            throw platform::media::MediaError(platform::media::MediaError::Kind::cancelled,
                                              "The thumbnail strip was cancelled");
        }
        if (load->error) throw *load->error;
        if (!load->duration) {
            throw platform::media::MediaError(platform::media::MediaError::Kind::corruptData,
                                              "The duration could not be loaded");
        }
        return *load->duration;
    }
    std::unique_ptr<ThumbnailStripGenerator::ImageRequests> makeImageGenerator(
        int maxSide, MediaTime tolerance) override {
        // The asset is shared with the image generator, which may therefore outlive this object.
        return std::make_unique<PlatformImageRequests>(asset_, maxSide, tolerance);
    }

  private:
    std::shared_ptr<platform::media::Asset> asset_;
};

}  // namespace

std::vector<MediaTime> ThumbnailStripGenerator::requestedTimes(double durationSeconds) {
    std::vector<MediaTime> times;
    times.reserve(kThumbnailCount);
    const double step = durationSeconds / (kThumbnailCount - 1);
    // The limit of zero keeps a duration under a millisecond from giving negative times. For 0.05
    // s the step is 0.0005 s and the last time 0.049 s, so index 99 (0.0495 s) is capped as well
    // as index 100, and both become tick 29.
    const double last = std::max(durationSeconds - 0.001, 0.0);
    for (int i = 0; i < kThumbnailCount; ++i) {
        times.push_back(MediaTime::fromSeconds(std::min(i * step, last), kTimescale));
    }
    return times;
}

ThumbnailStripGenerator::Media ThumbnailStripGenerator::platformMedia() {
    return [](const std::string& url) { return std::make_unique<PlatformSourceAsset>(url); };
}

std::optional<std::vector<Thumbnail>> ThumbnailStripGenerator::generate(
    const std::string& url, int thumbWidth, ProgressCallback onProgress,
    std::stop_token cancellation) {
    return generate(platformMedia(), url, thumbWidth, std::move(onProgress),
                    std::move(cancellation));
}

std::optional<std::vector<Thumbnail>> ThumbnailStripGenerator::generate(
    const Media& media, const std::string& url, int thumbWidth, ProgressCallback onProgress,
    std::stop_token cancellation) {
    // Checked before the media is opened, so an already cancelled call does no work.
    if (cancellation.stop_requested()) return std::nullopt;
    std::unique_ptr<SourceAsset> asset = media(url);
    MediaTime duration;
    try {
        duration = asset->loadDuration(cancellation);
    } catch (const platform::media::MediaError&) {
        // A failed load and a cancelled one end the same way. Exceptions of other types pass
        // through to the caller.
        return std::nullopt;
    }
    // The second check catches a stop that came while the load was succeeding.
    if (!duration.isNumeric() || cancellation.stop_requested()) return std::nullopt;
    const double seconds = duration.seconds();
    // Written as a negation so that NaN is turned away too.
    if (!(seconds > 0)) return std::nullopt;

    // 300 ticks of 1/600 s let a picture lie up to half a second either side of its requested
    // time.
    auto handle = std::make_shared<ThumbnailImageGeneratorHandle>(
        asset->makeImageGenerator(thumbWidth, MediaTime(300, kTimescale)));
    // This is the owning reference. The handler holds a weak one, so the state has to live here
    // until result.get() returns.
    auto state = std::make_shared<ThumbnailGenerationState>(handle, std::move(onProgress));
    std::promise<Strip> continuation;
    // Must be taken before the promise is moved into start().
    std::future<Strip> result = continuation.get_future();
    // Declared after the state, so it is destroyed first, and its destructor waits for a callback
    // running on another thread. If the stop has already been requested, the callback runs right
    // here and start() then answers with none.
    std::stop_callback onCancel(cancellation, [&state] { state->cancel(); });
    try {
        state->start(requestedTimes(seconds), std::move(continuation));
    } catch (const platform::media::MediaError&) {
        return std::nullopt;  // no thread for previews: no strip
    }
    return result.get();
}

}  // namespace mirl
