/*
 * Checks the strip generator against fakes that answer from four threads in shuffled order, and
 * against real media files. The fake media hands out an asset whose duration comes from a function
 * given by the test, and the requests that asset makes are steered through one Shared record.
 * Tests set the record's switches before calling generate() and read what it gathered afterwards.
 * The cases cover the spacing of the times, sorting, progress, missing frames, unusable durations
 * and cancelling at different moments.
 */
#include "engine/thumbnail_strip_generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "platform/dispatch/thread_reaper.h"
#include "platform/media/testing/test_media.h"

namespace mirl {
namespace {

using platform::media::Image;
using platform::media::ImageGenerator;
using platform::media::MediaError;
using platform::media::MediaTime;

// Image requests answered on threads of their own, in shuffled order.
class FakeRequests final : public ThumbnailStripGenerator::ImageRequests {
  public:
    // Held jointly by the test, the asset, the requests and the worker threads, so it outlives
    // whichever goes first. The two plain switches are set before the workers start and not
    // changed after, so the workers read them without the lock.
    struct Shared {
        std::mutex mutex;
        std::vector<MediaTime> requested;
        bool decodable = true;
        bool holdUntilCancelled = false;
        std::atomic<bool> cancelled{false};
        std::atomic<int> generateCalls{0};
        int maxSide = 0;
    };
    explicit FakeRequests(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    // Like the real generator, the last reference may go with a handler on
    // one of the workers: that one cannot wait for itself and goes to the
    // reaper, as it touches nothing of this object after its last answer.
    ~FakeRequests() override {
        for (auto& worker : workers_) {
            if (worker.get_id() == std::this_thread::get_id()) {
                platform::dispatch::ThreadReaper::adopt(std::move(worker));
            } else {
                worker.join();
            }
        }
    }

    void generate(std::vector<MediaTime> times, ImageGenerator::Handler handler) override {
        ++shared_->generateCalls;
        {
            std::lock_guard guard(shared_->mutex);
            // Stored before the shuffle, so tests can compare the sorted strip with the times as
            // they were asked for.
            shared_->requested = times;
        }
        // The fixed seed gives the same shuffled order on every run; only the timing of the
        // threads varies.
        std::shuffle(times.begin(), times.end(), std::mt19937(7));
        const size_t workers = 4;
        for (size_t w = 0; w < workers; ++w) {
            std::vector<MediaTime> mine;
            // Deals the times out in turn: worker 0 takes indexes 0, 4, 8 up to 100, which is 26
            // of 101, and the other three take 25 each.
            for (size_t i = w; i < times.size(); i += workers) mine.push_back(times[i]);
            // Captures copies and not the object itself, so a worker handed to the reaper can
            // finish after this object is gone.
            workers_.emplace_back([shared = shared_, mine, handler] {
                for (const MediaTime& time : mine) {
                    // Holds back every answer until cancel() is called, which keeps the strip
                    // unfinished for as long as the test needs.
                    while (shared->holdUntilCancelled && !shared->cancelled)
                        std::this_thread::yield();
                    ImageGenerator::Generated generated;
                    generated.requestedTime = time;
                    generated.actualTime = time;
                    // Looked at before decodable, so a cancel wins. A cancelled request is still
                    // answered, since the generator waits for one report per request and would
                    // otherwise never return.
                    if (shared->cancelled) {
                        generated.result = ImageGenerator::Result::cancelled;
                    } else if (shared->decodable) {
                        generated.result = ImageGenerator::Result::succeeded;
                        generated.image = Image(2, 1, std::vector<std::uint8_t>(8, 1));
                    } else {
                        generated.result = ImageGenerator::Result::failed;
                        generated.error = MediaError(MediaError::Kind::corruptData, "bad frame");
                    }
                    handler(generated);
                }
            });
        }
    }
    void cancel() override { shared_->cancelled = true; }

  private:
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
};

class FakeAsset final : public ThumbnailStripGenerator::SourceAsset {
  public:
    FakeAsset(std::function<MediaTime()> duration, std::shared_ptr<FakeRequests::Shared> shared)
        : duration_(std::move(duration)), shared_(std::move(shared)) {}
    // Ignores the stop token; what happens during the load is up to the test's function, which may
    // return a duration, throw, or request the stop itself.
    MediaTime loadDuration(std::stop_token) override { return duration_(); }
    std::unique_ptr<ThumbnailStripGenerator::ImageRequests> makeImageGenerator(
        int maxSide, MediaTime tolerance) override {
        // 300 ticks at 600 per second, the half second of tolerance the generator asks for.
        EXPECT_EQ(tolerance, MediaTime(300, 600));
        shared_->maxSide = maxSide;
        return std::make_unique<FakeRequests>(shared_);
    }

  private:
    std::function<MediaTime()> duration_;
    std::shared_ptr<FakeRequests::Shared> shared_;
};

// Records progress and notices calls that overlap. The callback keeps a pointer to this object, so
// it has to outlive the generate() call. Values can be read without the lock once a strip is
// returned, because the strip is delivered after the last report.
struct Progress {
    std::mutex mutex;
    std::vector<double> values;
    std::atomic<int> inside{0};
    bool overlapped = false;
    ThumbnailStripGenerator::ProgressCallback callback() {
        return [this](double value) {
            // fetch_add() returns the count before the addition, so anything but 0 means another
            // call has not left yet.
            if (inside.fetch_add(1) != 0) overlapped = true;
            {
                std::lock_guard guard(mutex);
                values.push_back(value);
            }
            inside.fetch_sub(1);
        };
    }
};

ThumbnailStripGenerator::Media fakeMedia(std::function<MediaTime()> duration,
                                         std::shared_ptr<FakeRequests::Shared> shared) {
    // Every asset made here shares the same record, so the test sees what was requested whichever
    // asset did it.
    return [duration, shared](const std::string&) {
        return std::make_unique<FakeAsset>(duration, shared);
    };
}

TEST(ThumbnailStripTimesTest, HundredSecondVideo) {
    const auto times = ThumbnailStripGenerator::requestedTimes(100);
    ASSERT_EQ(times.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        // With a step of 1 s, index i lies at i * 600 ticks. Index 100 is left out because it is
        // pulled back from the end.
        EXPECT_EQ(times[i], MediaTime(i * 600, 600)) << i;
        EXPECT_EQ(times[i].timescale(), 600);
    }
    // 99.999 s becomes the nearest 1/600 s: 59999/600.
    EXPECT_EQ(times[100].value(), 59999);
    EXPECT_EQ(times[100].timescale(), 600);
}

TEST(ThumbnailStripTimesTest, ShortAndOddDurations) {
    // Taking a millisecond off either duration leaves nothing above zero, so all 101 times fall on
    // tick 0.
    for (double tiny : {0.0005, 0.001}) {
        for (const auto& time : ThumbnailStripGenerator::requestedTimes(tiny)) {
            EXPECT_EQ(time.value(), 0) << tiny;
        }
    }
    // The step is 0.073 s, or 43.8 ticks, which rounds to 44. The last time is 7.299 s, or 4379.4
    // ticks, which rounds down to 4379.
    const auto times = ThumbnailStripGenerator::requestedTimes(7.3);
    EXPECT_EQ(times[1].value(), 44);      // 0.073 s
    EXPECT_EQ(times[50].value(), 2190);   // 3.65 s
    EXPECT_EQ(times[100].value(), 4379);  // 7.299 s
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

TEST(ThumbnailStripGeneratorTest, ReturnsTheStripSortedWithRequestedTimes) {
    auto shared = std::make_shared<FakeRequests::Shared>();
    Progress progress;
    const auto strip =
        ThumbnailStripGenerator::generate(fakeMedia([] { return MediaTime(60000, 600); }, shared),
                                          "file:///v.mp4", 120, progress.callback());
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->size(), 101u);
    for (size_t i = 0; i < strip->size(); ++i) {
        // The fake answers out of order, so this holds only if the strip was sorted, and it shows
        // that each image carries its requested time.
        EXPECT_EQ((*strip)[i].realTime, shared->requested[i].seconds()) << i;
    }
    EXPECT_EQ(strip->back().realTime, 59999.0 / 600.0);
    EXPECT_EQ(shared->maxSide, 120);
    ASSERT_EQ(progress.values.size(), 101u);
    // A maximum of 1 together with a last value of 1 shows that progress never exceeded the end
    // value and that the final report came last.
    EXPECT_EQ(*std::max_element(progress.values.begin(), progress.values.end()), 1.0);
    EXPECT_EQ(progress.values.back(), 1.0);
    EXPECT_FALSE(progress.overlapped);
}

TEST(ThumbnailStripGeneratorTest, UndecodableFramesGiveAnEmptyStrip) {
    auto shared = std::make_shared<FakeRequests::Shared>();
    shared->decodable = false;
    Progress progress;
    const auto strip = ThumbnailStripGenerator::generate(
        fakeMedia([] { return MediaTime(600, 600); }, shared), "u", 120, progress.callback());
    // An empty strip differs from none: the run was completed, but no frame could be made. Failed
    // requests still count, hence the full 101 progress reports.
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->empty());
    EXPECT_EQ(progress.values.size(), 101u);
    EXPECT_EQ(progress.values.back(), 1.0);
}

TEST(ThumbnailStripGeneratorTest, UnusableDurationsGiveNone) {
    // Zero and -600/600, which is -1 s, fail the test for a positive length, while the last entry
    // goes through the catch around the load.
    const std::vector<std::function<MediaTime()>> durations = {
        [] { return MediaTime::indefinite(); },
        [] { return MediaTime::invalid(); },
        [] { return MediaTime::zero(); },
        [] { return MediaTime(-600, 600); },
        []() -> MediaTime { throw MediaError(MediaError::Kind::corruptData, "no duration"); },
    };
    for (const auto& duration : durations) {
        auto shared = std::make_shared<FakeRequests::Shared>();
        Progress progress;
        EXPECT_FALSE(ThumbnailStripGenerator::generate(fakeMedia(duration, shared), "u", 120,
                                                       progress.callback()));
        EXPECT_TRUE(progress.values.empty());
        // No image request may be issued for a duration that cannot be used.
        EXPECT_EQ(shared->generateCalls, 0);
    }
}

TEST(ThumbnailStripGeneratorTest, CancelledBeforeTheDurationIsLoaded) {
    auto shared = std::make_shared<FakeRequests::Shared>();
    std::stop_source stop;
    stop.request_stop();
    // Here the stop precedes the call, so generate() returns before it even opens the media.
    EXPECT_FALSE(ThumbnailStripGenerator::generate(
        fakeMedia([] { return MediaTime(600, 600); }, shared), "u", 120, {}, stop.get_token()));
    // Cancelled while it loads.
    std::stop_source during;
    EXPECT_FALSE(ThumbnailStripGenerator::generate(fakeMedia(
                                                       [&] {
                                                           // The load still succeeds with 1 s, so only the
                                                           // check made after it can notice this stop.
                                                           during.request_stop();
                                                           return MediaTime(600, 600);
                                                       },
                                                       shared),
                                                   "u", 120, {}, during.get_token()));
    EXPECT_EQ(shared->generateCalls, 0);
}

TEST(ThumbnailStripGeneratorTest, CancelledDuringGenerationGivesNone) {
    auto shared = std::make_shared<FakeRequests::Shared>();
    // Without this the workers could answer all requests before the canceller gets its turn.
    shared->holdUntilCancelled = true;
    Progress progress;
    std::stop_source stop;
    std::thread canceller([&] {
        while (shared->generateCalls == 0) std::this_thread::yield();
        // generateCalls rises while the handle's lock is held, so the cancel set off here waits
        // until all the workers have been started.
        stop.request_stop();
    });
    const auto strip =
        ThumbnailStripGenerator::generate(fakeMedia([] { return MediaTime(600, 600); }, shared),
                                          "u", 120, progress.callback(), stop.get_token());
    canceller.join();
    EXPECT_FALSE(strip);
    EXPECT_TRUE(shared->cancelled);
    // The state is marked cancelled before the workers are released, so not one of their answers
    // yields progress.
    EXPECT_TRUE(progress.values.empty());
}

TEST(ThumbnailStripGeneratorTest, RealVideoGivesFittedImagesInOrder) {
    const std::string path = platform::media::testing::testMediaPath("long.mp4");
    std::atomic<int> reports{0};
    const auto strip = ThumbnailStripGenerator::generate(path, 120, [&](double) { ++reports; });
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->size(), 101u);
    // Every report runs before the strip is handed over, so the count is final once generate() has
    // returned.
    EXPECT_EQ(reports, 101);
    // Assumes the clip lasts 10 s, which puts the pictures 0.1 s apart.
    const auto times = ThumbnailStripGenerator::requestedTimes(10.0);
    for (size_t i = 0; i < strip->size(); ++i) {
        EXPECT_EQ((*strip)[i].realTime, times[i].seconds()) << i;
        // A 4:3 picture fitted into a 120 x 120 box is 120 wide and 90 high.
        EXPECT_EQ((*strip)[i].cgImage.width(), 120);
        EXPECT_EQ((*strip)[i].cgImage.height(), 90);
    }

    const auto rotated = ThumbnailStripGenerator::generate(
        platform::media::testing::testMediaPath("rotated.mp4"), 120, {});
    ASSERT_TRUE(rotated);
    ASSERT_FALSE(rotated->empty());
    // Width and height are swapped against the clip above because the track's rotation is applied
    // before the image is fitted.
    EXPECT_EQ(rotated->front().cgImage.width(), 90);
    EXPECT_EQ(rotated->front().cgImage.height(), 120);

    EXPECT_FALSE(ThumbnailStripGenerator::generate(
        platform::media::testing::testMediaPath("garbage.bin"), 120, {}));
}

TEST(ThumbnailStripGeneratorTest, CancellingARealStripMidwayGivesNone) {
    const std::string path = platform::media::testing::testMediaPath("long.mp4");
    int cancelled = 0;
    for (int round = 0; round < 5; ++round) {
        std::stop_source stop;
        std::atomic<int> reports{0};
        const auto strip = ThumbnailStripGenerator::generate(
            path, 64,
            [&](double) {
                // Stops on the first report, from inside the progress callback. The cancel then
                // runs on the callback queue's own thread, which works because blocks there run
                // without the state's lock.
                if (++reports == 1) stop.request_stop();
            },
            stop.get_token());
        // The workers may, rarely, finish every image before the cancel
        // arrives; then the strip is whole, never partial.
        if (strip) {
            EXPECT_EQ(strip->size(), 101u);
        } else {
            ++cancelled;
        }
    }
    // One cancelled round in five is enough, since any single round may finish before its stop
    // takes effect.
    EXPECT_GT(cancelled, 0);
}

TEST(ThumbnailStripGeneratorTest, HevcTransportStreamsAndPlaylistsGiveFullStrips) {
    const std::string hevc =
        platform::media::testing::testMediaDirectory() + "/thumbs-strip-hevc.mp4";
    // Needs an ffmpeg with libx265 on the path. 3 s at 25 frames per second are 75 frames for 101
    // requests, so some pictures must serve more than one request and the strip still has to be
    // full.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i "
                           "testsrc2=size=320x180:rate=25:duration=3 -c:v libx265 -preset "
                           "ultrafast -x265-params log-level=error:keyint=25 -pix_fmt yuv420p '" +
                           hevc + "'")
                              .c_str()),
              0);
    // mislabeled.mp4 is an MPEG-TS file, found by its content; the HLS
    // playlist refuses seeks past its last segment.
    for (const std::string& path : {hevc, platform::media::testing::testMediaPath("mislabeled.mp4"),
                                    platform::media::testing::testMediaPath("hls/index.m3u8")}) {
        const auto strip = ThumbnailStripGenerator::generate(path, 160, {});
        ASSERT_TRUE(strip) << path;
        EXPECT_EQ(strip->size(), 101u) << path;
        // The box is 160 x 160 and the pictures are wider than high, so the width reaches the
        // limit.
        for (const auto& thumbnail : *strip) EXPECT_EQ(thumbnail.cgImage.width(), 160) << path;
    }
}

}  // namespace
}  // namespace mirl
