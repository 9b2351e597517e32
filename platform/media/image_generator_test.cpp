#include "platform/media/image_generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "platform/dispatch/testing/running_threads.h"
#include "platform/dispatch/thread_reaper.h"
#include "platform/media/testing/test_media.h"

namespace mirl::platform::media {
namespace {

using testing::testMediaPath;

// The frame the ffmpeg tool shows after an exact seek, as RGBA at the
// coded size.
std::vector<std::uint8_t> referenceFrame(const std::string& path, double seconds, int width,
                                         int height) {
    char command[1024];
    std::snprintf(
        command, sizeof command,
        "ffmpeg -nostdin -v error -ss %.6f -i '%s' -frames:v 1 -f rawvideo -pix_fmt rgba -",
        seconds, path.c_str());
    std::vector<std::uint8_t> out(static_cast<size_t>(width) * height * 4);
    FILE* pipe = ::popen(command, "r");
    if (!pipe) return {};
    const size_t got = std::fread(out.data(), 1, out.size(), pipe);
    ::pclose(pipe);
    if (got != out.size()) return {};
    return out;
}

double psnr(const Image& image, const std::vector<std::uint8_t>& reference) {
    if (reference.size() != static_cast<size_t>(image.bytesPerRow()) * image.height()) return 0;
    double squared = 0;
    size_t count = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        if (i % 4 == 3) continue;  // alpha
        const double d = double(image.data()[i]) - double(reference[i]);
        squared += d * d;
        ++count;
    }
    const double mse = squared / double(count);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Collects every report of one request batch.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ImageGenerator::Generated> items;
    std::set<std::thread::id> threads;

    ImageGenerator::Handler handler() {
        return [this](const ImageGenerator::Generated& generated) {
            std::lock_guard guard(mutex);
            items.push_back(generated);
            threads.insert(std::this_thread::get_id());
            changed.notify_all();
        };
    }
    bool waitFor(size_t count) {
        std::unique_lock guard(mutex);
        return changed.wait_for(guard, std::chrono::seconds(30),
                                [&] { return items.size() >= count; });
    }
};

std::shared_ptr<Asset> clip(const std::string& name) { return Asset::make(testMediaPath(name)); }

TEST(ImageGeneratorTest, FittedSizeKeepsAspectAndNeverScalesUp) {
    struct Case {
        int width, height;
        double sar;
        int turns;
        double maxWidth, maxHeight;
        ImageGenerator::PixelSize expected;
    };
    const Case cases[] = {
        {1920, 1080, 1, 0, 120, 120, {120, 68}},  // about 120 x 68
        {1920, 1080, 1, 0, 160, 160, {160, 90}},
        {320, 240, 1, 0, 1000, 1000, {320, 240}},  // never up
        {320, 240, 1, 1, 160, 160, {120, 160}},    // turned first, then fitted
        {320, 240, 1, 0, 0, 60, {80, 60}},         // 0: no limit that way
        {720, 576, 16.0 / 15.0, 0, 0, 0, {768, 576}},
        {4, 4000, 1, 0, 100, 100, {1, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            ImageGenerator::fittedSize(c.width, c.height, c.sar, c.turns, c.maxWidth, c.maxHeight),
            c.expected)
            << c.width << "x" << c.height << " turns " << c.turns;
    }
}

TEST(ImageGeneratorTest, ExactTimesShowTheFrameOfThatTime) {
    const std::string path = testMediaPath("basic.mp4");
    ImageGenerator generator(Asset::make(path));
    // 25 fps with a keyframe every second: 1.52 s is frame 38, mid-GOP; 1.53
    // lies between frames 38 and 39 and still shows 38.
    const std::pair<double, double> cases[] = {
        {0.0, 0.0}, {1.52, 1.52}, {1.53, 1.52}, {3.0, 3.0}, {3.96, 3.96}};
    for (const auto& [requested, shown] : cases) {
        MediaTime actual;
        const Image image = generator.copyImage(MediaTime::fromSeconds(requested, 600), &actual);
        EXPECT_EQ(image.width(), 320);
        EXPECT_EQ(image.height(), 240);
        EXPECT_NEAR(actual.seconds(), shown, 1e-6) << requested;
        EXPECT_GE(psnr(image, referenceFrame(path, shown, 320, 240)), 40.0) << requested;
    }
}

// A time far past the end is past the end: the last frame, never the first.
TEST(ImageGeneratorTest, ATimeFarPastTheEndGivesTheLastFrame) {
    ImageGenerator generator(Asset::make(testMediaPath("basic.mp4")));
    MediaTime actual;
    generator.copyImage(MediaTime(std::numeric_limits<int64_t>::max() / 2, 1), &actual);
    EXPECT_NEAR(actual.seconds(), 3.96, 1e-6);
}

TEST(ImageGeneratorTest, TolerantTimesLandWithinTheTolerance) {
    ImageGenerator generator(clip("long.mp4"));
    generator.setRequestedTimeToleranceBefore(MediaTime(300, 600));
    generator.setRequestedTimeToleranceAfter(MediaTime(300, 600));
    for (double requested : {0.0, 0.7, 1.9, 2.2, 4.5, 9.99}) {
        MediaTime actual;
        generator.copyImage(MediaTime::fromSeconds(requested, 600), &actual);
        EXPECT_LE(std::fabs(actual.seconds() - requested), 0.5 + 1e-6) << requested;
    }
    // An MPEG-TS file has no index: seeks land by timestamp, not on keyframes.
    ImageGenerator stream(clip("mislabeled.mp4"));
    stream.setRequestedTimeToleranceBefore(MediaTime(300, 600));
    stream.setRequestedTimeToleranceAfter(MediaTime(300, 600));
    for (double requested : {0.0, 0.7, 1.9, 2.2, 3.5, 3.99}) {
        MediaTime actual;
        stream.copyImage(MediaTime::fromSeconds(requested, 600), &actual);
        EXPECT_LE(std::fabs(actual.seconds() - requested), 0.5 + 1e-6) << "ts " << requested;
    }
    // A keyframe (every 2 s here) within the tolerance is the frame taken.
    MediaTime actual;
    generator.copyImage(MediaTime::fromSeconds(2.3, 600), &actual);
    EXPECT_NEAR(actual.seconds(), 2.0, 1e-6);
}

TEST(ImageGeneratorTest, AppliesThePreferredTransformAndTheMaximumSize) {
    ImageGenerator plain(clip("rotated.mp4"));
    EXPECT_EQ(plain.copyImage(MediaTime::zero()).width(), 320);

    ImageGenerator turned(clip("rotated.mp4"));
    turned.setAppliesPreferredTrackTransform(true);
    const Image upright = turned.copyImage(MediaTime::fromSeconds(1.0, 600));
    ASSERT_EQ(upright.width(), 240);
    ASSERT_EQ(upright.height(), 320);
    // The ffmpeg tool turns the picture by the same display matrix.
    EXPECT_GE(psnr(upright, referenceFrame(testMediaPath("rotated.mp4"), 1.0, 240, 320)), 40.0);

    turned.setMaximumSize(160, 160);
    const Image small = turned.copyImage(MediaTime::zero());
    EXPECT_EQ(small.width(), 120);
    EXPECT_EQ(small.height(), 160);
}

TEST(ImageGeneratorTest, ReportsEveryTimeOnceOnWorkerThreads) {
    ImageGenerator generator(clip("long.mp4"));
    generator.setMaximumSize(64, 64);
    generator.setRequestedTimeToleranceBefore(MediaTime(300, 600));
    generator.setRequestedTimeToleranceAfter(MediaTime(300, 600));
    std::vector<MediaTime> times;
    for (int i = 0; i < 40; ++i) times.push_back(MediaTime(i * 150, 600));  // every 0.25 s
    Reports reports;
    generator.generateImagesAsynchronously(times, reports.handler());
    ASSERT_TRUE(reports.waitFor(times.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // nothing more may come
    std::lock_guard guard(reports.mutex);
    ASSERT_EQ(reports.items.size(), times.size());
    std::set<std::int64_t> seen;
    for (const auto& item : reports.items) {
        EXPECT_EQ(item.result, ImageGenerator::Result::succeeded);
        ASSERT_TRUE(item.image);
        EXPECT_EQ(item.image->width(), 64);
        EXPECT_EQ(item.image->height(), 48);
        EXPECT_TRUE(seen.insert(item.requestedTime.value()).second);
    }
    EXPECT_EQ(reports.threads.count(std::this_thread::get_id()), 0u);
}

TEST(ImageGeneratorTest, CancelAllReportsTheRestAsCancelled) {
    ImageGenerator generator(clip("long.mp4"));
    std::vector<MediaTime> times;
    for (int i = 0; i < 200; ++i) times.push_back(MediaTime(i * 29, 600));  // exact, mid-GOP
    Reports reports;
    generator.generateImagesAsynchronously(times, reports.handler());
    generator.cancelAllImageGeneration();
    ASSERT_TRUE(reports.waitFor(times.size()));
    std::lock_guard guard(reports.mutex);
    ASSERT_EQ(reports.items.size(), times.size());
    size_t cancelled = 0;
    for (const auto& item : reports.items) {
        if (item.result == ImageGenerator::Result::cancelled) {
            ++cancelled;
            EXPECT_FALSE(item.image);
        }
    }
    EXPECT_GT(cancelled, times.size() / 2);

    // The generator still serves requests made after the cancel.
    Reports later;
    generator.generateImagesAsynchronously({MediaTime(600, 600)}, later.handler());
    ASSERT_TRUE(later.waitFor(1));
    EXPECT_EQ(later.items[0].result, ImageGenerator::Result::succeeded);
}

// The scheduling class and nice value of the calling thread.
std::pair<int, int> threadPriority() {
    return {sched_getscheduler(0),
            getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)))};
}

// Background work: at most two workers, and none left once the generator is
// gone, every time answered by then. The workers keep the priority of the
// thread that asked: one lowered to the idle class gets no processor on a
// busy machine even to end, and only root may raise it back.
TEST(ImageGeneratorTest, WorksInTheBackgroundAndEndsWithItsGenerator) {
    auto generator = std::make_unique<ImageGenerator>(clip("long.mp4"));
    std::vector<MediaTime> times;
    for (int i = 0; i < 100; ++i) times.push_back(MediaTime(i * 29, 600));  // exact, mid-GOP
    Reports reports;
    const auto asking = threadPriority();
    std::atomic<int> atOtherPriority{0};
    generator->generateImagesAsynchronously(times, [&](const ImageGenerator::Generated& generated) {
        if (threadPriority() != asking) ++atOtherPriority;
        reports.handler()(generated);
    });
    ASSERT_TRUE(reports.waitFor(2));
    generator.reset();
    std::lock_guard guard(reports.mutex);
    EXPECT_EQ(reports.items.size(), times.size());
    EXPECT_LE(reports.threads.size(), 2u);
    EXPECT_EQ(atOtherPriority.load(), 0);
}

// A handler that drops the last reference destroys the generator on its
// worker, which cannot join itself: every time is still answered, and that
// worker is joined once the handler returns, so none outlives the test.
TEST(ImageGeneratorTest, AWorkerThatDestroysItsGeneratorIsJoinedOnceItEnds) {
    using dispatch::ThreadReaper;
    // The settings store's writer starts with the first load and stays.
    ASSERT_FALSE(clip("long.mp4")->loadInfoSynchronously().second);
    ASSERT_EQ(ThreadReaper::joinAll(), 0u);
    const std::size_t before = dispatch::testing::runningThreads();
    auto generator = std::make_unique<ImageGenerator>(clip("long.mp4"));
    std::vector<MediaTime> times;
    for (int i = 0; i < 20; ++i) times.push_back(MediaTime(i * 29, 600));  // exact, mid-GOP
    Reports reports;
    std::latch asked(1), dropped(1), release(1);
    std::atomic<bool> first{true};
    generator->generateImagesAsynchronously(times, [&](const ImageGenerator::Generated& generated) {
        reports.handler()(generated);
        if (!first.exchange(false)) return;
        asked.wait();
        generator.reset();
        dropped.count_down();
        release.wait();
    });
    asked.count_down();
    dropped.wait();
    EXPECT_EQ(reports.items.size(), times.size());
    EXPECT_EQ(ThreadReaper::pending(), 1u);
    release.count_down();
    EXPECT_EQ(ThreadReaper::joinAll(), 0u);
    EXPECT_EQ(dispatch::testing::runningThreads(), before);
}

// Tolerant asynchronous requests decode keyframes only (long.mp4 has one
// every 2 s): the last keyframe at or before the end of each window, even
// one earlier than the tolerance.
TEST(ImageGeneratorTest, TolerantRequestsTakeTheLastKeyframeOfTheirWindow) {
    ImageGenerator generator(clip("long.mp4"));
    generator.setRequestedTimeToleranceBefore(MediaTime(300, 600));
    generator.setRequestedTimeToleranceAfter(MediaTime(300, 600));
    const std::pair<double, double> cases[] = {{0.3, 0.0}, {1.2, 0.0}, {1.6, 2.0},
                                               {3.3, 2.0}, {5.0, 4.0}, {9.9, 8.0}};
    std::vector<MediaTime> times;
    for (const auto& [requested, keyframe] : cases)
        times.push_back(MediaTime::fromSeconds(requested, 600));
    Reports reports;
    generator.generateImagesAsynchronously(times, reports.handler());
    ASSERT_TRUE(reports.waitFor(times.size()));
    std::lock_guard guard(reports.mutex);
    for (const auto& item : reports.items) {
        ASSERT_EQ(item.result, ImageGenerator::Result::succeeded);
        const double requested = item.requestedTime.seconds();
        for (const auto& [time, keyframe] : cases) {
            if (std::fabs(time - requested) < 1e-3) {
                EXPECT_NEAR(item.actualTime.seconds(), keyframe, 1e-6) << requested;
            }
        }
    }
}

// A codec that decodes at a reduced size gives previews of the size asked
// for that still show the picture.
TEST(ImageGeneratorTest, ReducedSizeDecodesStillFillTheBox) {
    const std::string path = testing::testMediaDirectory() + "/thumbs-mpeg4.avi";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i "
                           "testsrc2=size=640x480:rate=25:duration=2 -c:v mpeg4 -q:v 3 -g 25 '" +
                           path + "'")
                              .c_str()),
              0);
    ImageGenerator generator(Asset::make(path));
    generator.setMaximumSize(100, 100);
    generator.setRequestedTimeToleranceBefore(MediaTime(300, 600));
    generator.setRequestedTimeToleranceAfter(MediaTime(300, 600));
    Reports reports;
    generator.generateImagesAsynchronously({MediaTime(600, 600)}, reports.handler());
    ASSERT_TRUE(reports.waitFor(1));
    std::lock_guard guard(reports.mutex);
    ASSERT_TRUE(reports.items[0].image);
    const Image& image = *reports.items[0].image;
    EXPECT_EQ(image.width(), 100);
    EXPECT_EQ(image.height(), 75);
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ffmpeg -nostdin -v error -ss 1 -i '%s' -frames:v 1 -vf scale=100:75 -f rawvideo "
                  "-pix_fmt rgba -",
                  path.c_str());
    std::vector<std::uint8_t> reference(100 * 75 * 4);
    FILE* pipe = ::popen(command, "r");
    ASSERT_TRUE(pipe);
    const size_t got = std::fread(reference.data(), 1, reference.size(), pipe);
    ::pclose(pipe);
    ASSERT_EQ(got, reference.size());
    EXPECT_GE(psnr(image, reference), 22.0);
}

TEST(ImageGeneratorTest, UnreadableMediaFailsEveryTime) {
    for (const char* name : {"garbage.bin", "audio.m4a"}) {
        ImageGenerator generator(clip(name));
        Reports reports;
        generator.generateImagesAsynchronously({MediaTime::zero(), MediaTime(600, 600)},
                                               reports.handler());
        ASSERT_TRUE(reports.waitFor(2));
        for (const auto& item : reports.items) {
            EXPECT_EQ(item.result, ImageGenerator::Result::failed) << name;
            EXPECT_TRUE(item.error) << name;
        }
        EXPECT_THROW(generator.copyImage(MediaTime::zero()), MediaError) << name;
    }
    // Damaged files give what they can, never a hang or a crash.
    for (const char* name : {"truncated.mp4", "truncated.ts"}) {
        ImageGenerator generator(clip(name));
        Reports reports;
        generator.generateImagesAsynchronously(
            {MediaTime::zero(), MediaTime(600, 600), MediaTime(3000, 600)}, reports.handler());
        ASSERT_TRUE(reports.waitFor(3)) << name;
        for (const auto& item : reports.items) {
            EXPECT_NE(item.result, ImageGenerator::Result::cancelled) << name;
            EXPECT_EQ(item.result == ImageGenerator::Result::succeeded, item.image.has_value())
                << name;
        }
    }
    // Cover art of an audio file is no video track.
    const std::string cover = testing::testMediaDirectory() + "/thumbs-cover-art.mp3";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=2 -f lavfi -i "
                           "color=red:size=64x64:duration=0.04 -map 0:a -map 1:v -c:a libmp3lame "
                           "-c:v png -disposition:v attached_pic -id3v2_version 3 '" +
                           cover + "'")
                              .c_str()),
              0);
    ImageGenerator art(Asset::make(cover));
    EXPECT_THROW(art.copyImage(MediaTime::zero()), MediaError);

    ImageGenerator missing(Asset::make("/nonexistent/clip.mp4"));
    EXPECT_THROW(missing.copyImage(MediaTime::zero()), MediaError);
}

}  // namespace
}  // namespace mirl::platform::media
