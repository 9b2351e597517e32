// End-to-end playback on generated clips with the null audio output.
#include "platform/media/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "platform/media/audio_devices.h"
#include "platform/media/playback_activity.h"
#include "platform/media/testing/file_resource_loader.h"
#include "platform/media/testing/loopback_http_server.h"
#include "platform/media/testing/recording_video_sink.h"
#include "platform/media/testing/test_media.h"
#include "platform/media/testing/wait_until.h"

namespace mirl::platform::media {
namespace {

using namespace std::chrono_literals;
using testing::FileResourceLoader;
using testing::RecordingVideoSink;
using testing::testMediaPath;
using Clock = std::chrono::steady_clock;

using testing::waitUntil;

// A player with the null output, a recording sink and one item, wired up for a test. The player is
// declared first, so it is destroyed after the item and sink pointers; the destructor therefore
// takes the item out of the player while the whole fixture still exists.
struct Playback {
    explicit Playback(std::shared_ptr<PlayerItem> item, Size sinkSize = {})
        : item(std::move(item)) {
        sink = std::make_shared<RecordingVideoSink>(sinkSize);
        // The sink is added before the item starts loading, so the item's first picture has
        // somewhere to go. Tests that count pictures depend on this order.
        player.addVideoSink(sink);
        // The parameter hides the member and has already been moved from, so the plain name would
        // pass null here and load nothing.
        player.replaceCurrentItem(this->item);
    }
    explicit Playback(const std::string& clip)
        : Playback(PlayerItem::make(Asset::make(testMediaPath(clip)))) {}
    ~Playback() { player.replaceCurrentItem(nullptr); }

    bool ready() {
        // Waits for any outcome and then checks which one it was. An item that fails to load gives
        // false at once instead of using up the whole timeout.
        return waitUntil([&] { return item->status() != PlayerItemStatus::unknown; }) &&
               item->status() == PlayerItemStatus::readyToPlay;
    }
    // Seeks and waits for the completion; returns the finished flag.
    bool seek(double seconds, double tolerance) {
        // The completion holds a reference to this local promise. A seek slower than 5 s is
        // recorded as a test failure, but get() below still waits for the completion, so the
        // promise is alive when it is called. A second completion would throw from set_value.
        std::promise<bool> done;
        const MediaTime tol = MediaTime::fromSeconds(tolerance);
        player.seek(MediaTime::fromSeconds(seconds), tol, tol,
                    [&](bool finished) { done.set_value(finished); });
        auto future = done.get_future();
        EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
        return future.get();
    }

    Player player{PlayerAudio::null};
    std::shared_ptr<PlayerItem> item;
    std::shared_ptr<RecordingVideoSink> sink;
};

// The frame ffmpeg shows after "-ss T", as BGRA.
std::vector<uint8_t> ffmpegFrame(const std::string& path, double seconds) {
    // The picture comes back over a pipe as raw bytes with no header and no padding between rows,
    // four bytes a pixel, so a 320 by 240 frame is 307200 bytes. The time is written with three
    // decimals, to the millisecond. If ffmpeg writes nothing the result is empty, which psnr()
    // scores as 0.
    char command[1024];
    std::snprintf(
        command, sizeof command,
        "ffmpeg -nostdin -v error -ss %.3f -i '%s' -frames:v 1 -f rawvideo -pix_fmt bgra -",
        seconds, path.c_str());
    std::vector<uint8_t> bytes;
    FILE* pipe = popen(command, "r");
    uint8_t buffer[65536];
    size_t n;
    // A read may return less than a full buffer, so the bytes actually read are appended; zero
    // means the pipe has ended.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    pclose(pipe);
    return bytes;
}

// Peak signal-to-noise ratio in decibels over blue, green and red; alpha is left out. Higher is
// closer. The bound of 40 used by the tests allows a mean squared error of about 6.5, as 10 *
// log10(65025 / 6.5) is 40, or roughly 2.5 levels out of 255 per channel.
double psnr(const VideoImage& image, const std::vector<uint8_t>& reference) {
    // A reference of another size cannot be compared byte by byte; 0 fails the tests' bound
    // instead of reading past its end.
    if (reference.size() !=
        static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return 0;
    double error = 0;
    size_t count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // The two buffers are indexed differently: the image's rows are bytesPerRow apart
                // and may be padded, while the reference's rows follow one another directly.
                const double d =
                    image.pixels[static_cast<size_t>(y * image.bytesPerRow + x * 4 + c)] -
                    reference[static_cast<size_t>((y * image.width + x) * 4 + c)];
                error += d * d;
                ++count;
            }
        }
    }
    const double mse = error / static_cast<double>(count);
    // Identical pictures would divide by zero, so they get a fixed score of 100, well above the
    // bound.
    return mse == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(PlayerTest, BecomesReadyAndPlaysToTheEndOnce) {
    Playback p("basic.mp4");
    ASSERT_TRUE(p.ready());
    EXPECT_NEAR(p.item->duration().seconds(), 4.0, 0.1);
    EXPECT_EQ(p.item->presentationSize(), (Size{320, 240}));
    std::atomic<int> ends{0};
    auto token = p.item->onDidPlayToEnd([&] { ++ends; });
    // Starting at 3.0 leaves about one second of the four-second clip to play. The handler is
    // registered before this, so the end cannot pass unnoticed.
    ASSERT_TRUE(p.seek(3.0, 0));
    p.player.play();
    ASSERT_TRUE(waitUntil([&] { return ends.load() > 0; }));
    // Waits on after the first notice, so that a repeated one would be counted before the check
    // for exactly one.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ends.load(), 1);
    EXPECT_NEAR(p.player.currentTime().seconds(), 4.0, 0.1);
    EXPECT_EQ(p.player.timeControlStatus(), TimeControlStatus::paused);
    EXPECT_EQ(p.player.statistics().framesDropped, 0);
    EXPECT_EQ(p.player.statistics().audioOutput, "null");
    EXPECT_GT(p.item->accessLog().numberOfBytesTransferred, 0);
}

// Says once, per item, that its start is up: for video when the first
// picture reached the sinks, for sound alone when the first sound is ready.
// Seeks and a paused start change nothing about it.
TEST(PlayerTest, AnItemIsReadyForDisplayOnceItsStartIsUp) {
    for (const char* clip : {"basic.mp4", "audio.m4a"}) {
        const bool video = std::string(clip) != "audio.m4a";
        Playback p(clip);
        std::atomic<int> notices{0};
        // Starts at -1 so that a handler that did not run cannot be mistaken for one that ran with
        // no pictures. The handler stores the sink's count at the moment of the notice; reading
        // the count later would not show that the picture came first.
        std::atomic<int> picturesAtNotice{-1};
        auto token = p.item->observe(PlayerItemProperty::readyForDisplay, [&] {
            picturesAtNotice = p.sink->count();
            ++notices;
        });
        ASSERT_TRUE(p.ready()) << clip;
        ASSERT_TRUE(waitUntil([&] { return p.item->isReadyForDisplay(); })) << clip;
        ASSERT_TRUE(p.seek(2.0, 0)) << clip;
        p.player.play();
        ASSERT_TRUE(waitUntil([&] { return p.player.currentTime().seconds() > 2.3; })) << clip;
        EXPECT_EQ(notices.load(), 1) << clip;
        // The sound-only clip has no picture to wait for, so the order of picture and notice is
        // checked for the video clip alone.
        if (video) {
            EXPECT_GE(picturesAtNotice.load(), 1) << clip;
        }
        EXPECT_TRUE(p.item->isReadyForDisplay()) << clip;

        // The same media as a new item starts over.
        auto again = PlayerItem::make(Asset::make(testMediaPath(clip)));
        EXPECT_FALSE(again->isReadyForDisplay());
        // The flag belongs to the item and not to the player or the media: the new item starts at
        // false although the player has already shown the same clip.
        p.player.replaceCurrentItem(again);
        ASSERT_TRUE(waitUntil([&] { return again->isReadyForDisplay(); })) << clip;
    }
}

TEST(PlayerTest, ExactSeekShowsTheFrameFFmpegShows) {
    Playback p("long.mp4");
    ASSERT_TRUE(p.ready());
    for (double t : {3.0, 5.52, 9.2}) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(p.seek(t, 0));
        // Times are compared on a grid of 1/600 s, so the expected value is rounded the same way:
        // 5.52 * 600 is 3312, which divided by 600 gives 5.52 again. The player reports the target
        // itself and not the time of the picture shown.
        EXPECT_DOUBLE_EQ(p.player.currentTime().seconds(), std::round(t * 600) / 600);
        auto image = p.sink->last();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 320);
        EXPECT_GE(psnr(*image, ffmpegFrame(testMediaPath("long.mp4"), t)), 40.0);
    }
}

// An exact seek shows the picture on screen at its target: the one whose
// time span holds it, not the next one. A frame step from a paused position
// between two pictures' times (an exact seek by one frame's length) then
// moves one picture, not two.
TEST(PlayerTest, ExactSeekShowsThePictureWhoseTimeSpanHoldsTheTarget) {
    Playback p("long.mp4");  // 25 pictures a second
    ASSERT_TRUE(p.ready());
    struct Case {
        double target, picture;
    };
    // At 25 pictures a second each one spans 0.04 s, so the expected time is the target rounded
    // down to a multiple of 0.04: 7.13 / 0.04 is 178.25, and picture 178 is at 7.12. The pair
    // 6.039 and 6.04 checks both sides of a border. The target 36.41 lies past the end of the
    // ten-second clip and shows its last picture, number 249, at 9.96.
    const Case cases[] = {{6.0, 6.0},   {6.01, 6.0}, {6.039, 6.0},  {6.04, 6.04}, {0.02, 0.0},
                          {9.99, 9.96}, {3.0, 3.0},  {2.999, 2.96}, {7.13, 7.12}, {36.41, 9.96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(p.seek(c.target, 0));
        auto image = p.sink->last();
        ASSERT_TRUE(image);
        EXPECT_NEAR(image->time.seconds(), c.picture, 0.001);
    }
    // Begins between two pictures: 6.37 lies in the span of the one at 6.36. Steps of 0.04 then
    // reach 6.41, 6.45 and 6.49, whose pictures are at 6.40, 6.44 and 6.48. Rounding up to the
    // next picture would skip one on the first step.
    ASSERT_TRUE(p.seek(6.37, 0));
    for (double picture : {6.40, 6.44, 6.48}) {
        ASSERT_TRUE(p.seek(p.player.currentTime().seconds() + 0.04, 0));
        EXPECT_NEAR(p.sink->last()->time.seconds(), picture, 0.001);
    }
}

TEST(PlayerTest, TolerantSeekLandsWithinTolerance) {
    Playback p("long.mp4");
    ASSERT_TRUE(p.ready());
    // For 0.1 the tolerance reaches back to -0.15, before the start of the clip, so this target
    // also covers a window that is cut off at zero.
    for (double t : {3.3, 5.0, 7.9, 0.1}) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(p.seek(t, 0.25));
        EXPECT_NEAR(p.player.currentTime().seconds(), t, 0.25);
        // The reported time and the picture are checked separately, since a player could report
        // the target while showing a picture from farther away.
        auto image = p.sink->last();
        ASSERT_TRUE(image);
        EXPECT_NEAR(image->time.seconds(), t, 0.25);
    }
}

TEST(PlayerTest, NewerSeekFinishesTheOlderOneUnfinished) {
    Playback p("long.mp4");
    ASSERT_TRUE(p.ready());
    // The three seeks are issued without waiting, so each newer one arrives while the older may
    // still be under way. The completions hold references to these promises, and the three get()
    // calls below wait for them, so they have all run before the promises go out of scope.
    std::promise<bool> first, second, third;
    p.player.seek(MediaTime::fromSeconds(2), MediaTime::zero(), MediaTime::zero(),
                  [&](bool f) { first.set_value(f); });
    p.player.seek(MediaTime::fromSeconds(6), MediaTime::zero(), MediaTime::zero(),
                  [&](bool f) { second.set_value(f); });
    p.player.seek(MediaTime::fromSeconds(8), MediaTime::zero(), MediaTime::zero(),
                  [&](bool f) { third.set_value(f); });
    EXPECT_FALSE(first.get_future().get());
    EXPECT_FALSE(second.get_future().get());
    EXPECT_TRUE(third.get_future().get());
    // The time must be that of the last seek; an interrupted one that still moved the clock would
    // show up here as 2 or 6.
    EXPECT_DOUBLE_EQ(p.player.currentTime().seconds(), 8.0);
}

TEST(PlayerTest, ReplacingTheItemFinishesAPendingSeekUnfinished) {
    auto p = std::make_unique<Playback>("long.mp4");
    ASSERT_TRUE(p->ready());
    std::promise<bool> done;
    // Not waited for, so the replacement below can come while this seek is still pending.
    p->player.seek(MediaTime::fromSeconds(9), MediaTime::zero(), MediaTime::zero(),
                   [&](bool f) { done.set_value(f); });
    p->player.replaceCurrentItem(PlayerItem::make(Asset::make(testMediaPath("basic.mp4"))));
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(2s), std::future_status::ready);
    // Either it landed before the replacement or it was cut short; it is
    // reported exactly once either way (a second set_value would throw).
    future.get();
}

// Observer time against wall time over a stretch of playback.
double measuredRate(float rate, std::chrono::milliseconds span) {
    // Plays the clip at the given rate and returns media seconds per wall second. Ticks pair the
    // two clocks, and the slope between the first and last steady tick is the rate: from (0.4,
    // 0.6) to (1.4, 2.6) is 2.0 over 1.0, so 2. Using a slope removes the start-up delay, which
    // shifts the ticks but does not change their spacing.
    Playback p("long.mp4");
    EXPECT_TRUE(p.ready());
    std::mutex m;
    std::vector<std::pair<double, double>> ticks;
    const auto start = Clock::now();
    // The interval counts playback time, so ticks come about every 0.2 s of wall time at rate 0.5
    // and every 0.05 s at rate 2.
    auto token = p.player.addPeriodicTimeObserver(MediaTime(1, 10), [&](MediaTime t) {
        std::lock_guard lock(m);
        ticks.push_back({std::chrono::duration<double>(Clock::now() - start).count(), t.seconds()});
    });
    p.player.setRate(rate);
    std::this_thread::sleep_for(span);
    // Removed before the list is read. The lock is still taken afterwards, because a handler call
    // that had already begun may be adding its tick on another thread.
    token->invalidate();
    std::lock_guard lock(m);
    // Skip the start-up ticks; compare the slope of the rest.
    std::vector<std::pair<double, double>> steady;
    for (auto& tick : ticks)
        if (tick.first > 0.3) steady.push_back(tick);
    // Two points are needed for a slope. Returning 0 makes the caller's comparison fail for the
    // rates it tries and avoids calling front() on an empty list.
    if (steady.size() < 2) return 0;
    return (steady.back().second - steady.front().second) /
           (steady.back().first - steady.front().first);
}

TEST(PlayerTest, RatesKeepTimeWithTheWallClock) {
    for (float rate : {0.5f, 2.0f}) {
        SCOPED_TRACE(rate);
        // The tolerance is two percent of the rate: 0.01 at half speed and 0.04 at double speed.
        EXPECT_NEAR(measuredRate(rate, 1500ms), rate, rate * 0.02);
    }
}

TEST(PlayerTest, AnAudioDelayShowsThePicturesThatFarFromTheSound) {
    // The clock is the sound's: with the sound delayed by d, the picture on
    // screen is the one d later in the media (d earlier for a negative d).
    for (const double delay : {0.0, 0.6, -0.6}) {
        SCOPED_TRACE(delay);
        Playback p("long.mp4");
        ASSERT_TRUE(p.ready());
        // Set before playback starts, so the pictures measured below are all scheduled with the
        // delay in place.
        p.player.setAudioDelay(delay);
        EXPECT_DOUBLE_EQ(p.player.audioDelay(), delay);
        p.player.play();
        // By two seconds the start is over, and with a delay of -0.6 the picture due is at 1.4,
        // still inside the clip.
        ASSERT_TRUE(waitUntil([&] { return p.player.currentTime().seconds() > 2; }));
        std::vector<double> leads;
        for (int i = 0; i < 10; ++i) {
            // Waits for a picture that arrives after this point and reads the clock right away. A
            // picture that had been on screen for a while would make the lead look too small.
            const int shown = p.sink->count();
            ASSERT_TRUE(p.sink->waitForCount(shown + 1, 2000ms));
            leads.push_back(p.sink->last()->time.seconds() - p.player.currentTime().seconds());
        }
        // The median of ten readings is compared, so one reading delayed by a busy machine does
        // not decide the result. With a delay of 0.6 and the clock at 2.5, the picture should be
        // the one near 3.1.
        std::sort(leads.begin(), leads.end());
        // One frame (0.04 s) either way, and the time the sink took.
        EXPECT_NEAR(leads[leads.size() / 2], delay, 0.1);
    }
}

TEST(PlayerTest, BoundaryObserverFiresOnPlaybackNotOnSeeks) {
    Playback p("long.mp4");
    ASSERT_TRUE(p.ready());
    std::atomic<int> crossings{0};
    auto token = p.player.addBoundaryTimeObserver(
        {MediaTime::fromSeconds(1.0), MediaTime::fromSeconds(5.0)}, [&] { ++crossings; });
    ASSERT_TRUE(p.seek(6.0, 0));  // jumps over both
    EXPECT_EQ(crossings.load(), 0);
    // Puts playback 0.2 s before the first boundary, so it is crossed by playing and well within
    // the 2 s limit.
    ASSERT_TRUE(p.seek(0.8, 0));
    p.player.play();
    ASSERT_TRUE(waitUntil([&] { return crossings.load() == 1; }, 2s));
    p.player.pause();
    token->invalidate();
    ASSERT_TRUE(p.seek(4.8, 0));
    p.player.play();
    // Playing on from 4.8 for 0.4 s passes 5.0, so an observer that was still registered would
    // raise the count to 2.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(crossings.load(), 1);  // removed before crossing 5.0
}

TEST(PlayerTest, TruncatedAndDamagedFilesFailWithAClearError) {
    for (const char* clip : {"truncated.mp4", "garbage.bin", "no-such-file.mp4"}) {
        SCOPED_TRACE(clip);
        Playback p(clip);
        ASSERT_TRUE(waitUntil([&] { return p.item->status() == PlayerItemStatus::failed; }));
        // Checked with an assertion that leaves the test, because the next line dereferences the
        // optional.
        ASSERT_TRUE(p.item->error());
        EXPECT_FALSE(p.item->error()->description().empty());
    }
}

TEST(PlayerTest, CutTransportStreamEndsInsteadOfHanging) {
    // Unlike the cut MP4 above, this stream does load, so its missing tail is met during playback.
    // It must then lead to the end notice; the limit of 4 s tells a stuck player from a finished
    // one.
    Playback p("truncated.ts");
    ASSERT_TRUE(p.ready());
    std::atomic<bool> ended{false};
    auto token = p.item->onDidPlayToEnd([&] { ended = true; });
    ASSERT_TRUE(p.seek(1.5, 0));
    p.player.play();
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }, 4s));
}

TEST(PlayerTest, HiddenMutedPlayerWithoutSinkLoadsAndSeeks) {
    // Has no sink and is not played at all, so loading and landing an exact seek must work without
    // anyone taking the pictures.
    Player player(PlayerAudio::null);
    player.setMuted(true);
    auto item = PlayerItem::make(Asset::make(testMediaPath("basic.mp4")));
    player.replaceCurrentItem(item);
    ASSERT_TRUE(waitUntil([&] { return item->status() == PlayerItemStatus::readyToPlay; }));
    std::promise<bool> done;
    player.seek(MediaTime::fromSeconds(2), MediaTime::zero(), MediaTime::zero(),
                [&](bool f) { done.set_value(f); });
    EXPECT_TRUE(done.get_future().get());
    EXPECT_DOUBLE_EQ(player.currentTime().seconds(), 2.0);
    player.replaceCurrentItem(nullptr);
}

TEST(PlayerTest, AutomaticAudioFallsBackToTheNullOutputWithoutASoundServer) {
    // The test environment points PULSE_SERVER at a socket that does not exist.
    Player player(PlayerAudio::automatic);
    auto item = PlayerItem::make(Asset::make(testMediaPath("basic.mp4")));
    player.replaceCurrentItem(item);
    player.play();
    // The wait does two jobs: moving time shows that the null output is consuming samples, and it
    // ensures that sound has started, since the output's name is empty until then.
    ASSERT_TRUE(waitUntil([&] { return player.currentTime().seconds() > 0.3; }));
    EXPECT_EQ(player.statistics().audioOutput, "null");
    player.replaceCurrentItem(nullptr);
}

TEST(PlayerTest, ADeviceChosenWhilePlayingWithoutASoundServerKeepsTheTimeRunning) {
    // An empty list confirms that no sound server is reachable, which the rest of the test depends
    // on.
    EXPECT_TRUE(audioOutputDevices().empty());
    Player player(PlayerAudio::automatic);
    auto item = PlayerItem::make(Asset::make(testMediaPath("basic.mp4")));
    player.replaceCurrentItem(item);
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.currentTime().seconds() > 0.3; }));
    player.setAudioOutputDevice("alsa_output.gone");
    EXPECT_EQ(player.audioOutputDevice(), "alsa_output.gone");
    // Read after the device is switched, so the 0.3 s that follow have to be played after the
    // change. A clock that stopped with the old output would time out here.
    const double before = player.currentTime().seconds();
    ASSERT_TRUE(waitUntil([&] { return player.currentTime().seconds() > before + 0.3; }));
    EXPECT_EQ(player.statistics().audioOutput, "null");
    player.setAudioOutputDevice("");
    EXPECT_EQ(player.audioOutputDevice(), "");
    player.replaceCurrentItem(nullptr);
}

// The clip is 320 by 240. Filling the sink's width would scale it by 2.5 and its height by 1.25;
// the smaller factor keeps the whole picture inside, which gives 400 by 300.
TEST(PlayerTest, SinkGetsAspectFitPicturesOfItsSize) {
    Playback p(PlayerItem::make(Asset::make(testMediaPath("basic.mp4"))), Size{800, 300});
    ASSERT_TRUE(p.ready());
    ASSERT_TRUE(p.seek(1.0, 0));
    auto image = p.sink->last();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 400);
    EXPECT_EQ(image->height, 300);
}

// A sink that grows after its fifth picture, as a window the user resizes
// while the video plays.
class GrowingSink : public VideoSink {
  public:
    // Read without the mutex, which is why grown_ is atomic while the other fields are guarded by
    // the lock.
    Size pixelSize() const override { return grown_ ? Size{640, 480} : Size{160, 120}; }
    void present(std::shared_ptr<const VideoImage> image) override {
        std::lock_guard lock(mutex_);
        // The fifth picture sets the flag but is not recorded, as it was made for the old size.
        // Recording starts with the sixth, the first one handed over after the sink has grown.
        if (grown_)
            widthsSinceGrown_.push_back(image->width);
        else if (++presented_ == 5)
            grown_ = true;
    }
    std::vector<int> widthsSinceGrown() const {
        std::lock_guard lock(mutex_);
        return widthsSinceGrown_;
    }

  private:
    mutable std::mutex mutex_;
    std::atomic<bool> grown_{false};
    int presented_ = 0;
    std::vector<int> widthsSinceGrown_;
};

// Pictures are made ahead of their time, at the size the sink had as the
// frame was decoded; those of a sink resized since are made again.
TEST(PlayerTest, ASinkResizedWhilePlayingGetsEveryLaterPictureAtItsNewSize) {
    auto item = PlayerItem::make(Asset::make(testMediaPath("basic.mp4")));
    Player player{PlayerAudio::null};
    auto sink = std::make_shared<GrowingSink>();
    player.addVideoSink(sink);
    player.replaceCurrentItem(item);
    player.play();
    // Ten pictures are enough to include those that were prepared ahead when the fifth was shown;
    // these are the ones that could still have the old width of 160.
    ASSERT_TRUE(waitUntil([&] { return sink->widthsSinceGrown().size() >= 10; }));
    player.replaceCurrentItem(nullptr);
    const auto widths = sink->widthsSinceGrown();
    // The clip and the grown sink are both 4:3, so a fitted picture fills the full width of 640.
    // Counting matches against the list's size demands it of each recorded picture.
    EXPECT_EQ(std::count(widths.begin(), widths.end(), 640), std::ssize(widths));
}

// A sink that takes four frame times to show each picture, and one that
// reports pictures it replaced unseen.
class SlowSink : public VideoSink {
  public:
    Size pixelSize() const override { return {}; }
    void present(std::shared_ptr<const VideoImage>) override {
        // Blocks the thread that hands over the picture. Frames are due every 40 ms, so about four
        // come due during one call, and the older ones among them are passed over.
        std::this_thread::sleep_for(160ms);
        ++presented;
    }
    int64_t picturesNotShown() const override { return notShown; }
    std::atomic<int> presented{0};
    std::atomic<int64_t> notShown{0};
};

// Playback that drops frames counts as falling behind: previews wait.
TEST(PlayerTest, FramesDueWhileASinkIsBusyAreCountedAsDropped) {
    auto item = PlayerItem::make(Asset::make(testMediaPath("basic.mp4")));
    Player player{PlayerAudio::null};
    auto sink = std::make_shared<SlowSink>();
    player.addVideoSink(sink);
    player.replaceCurrentItem(item);
    ASSERT_TRUE(waitUntil([&] { return item->status() == PlayerItemStatus::readyToPlay; }));
    std::atomic<bool> ended{false};
    auto token = item->onDidPlayToEnd([&] { ended = true; });
    player.play();
    // Both conditions are tested in the same poll, since isSettling() describes the present and
    // could have changed by the time of a later check.
    EXPECT_TRUE(waitUntil(
        [&] { return player.statistics().framesDropped > 0 && PlaybackActivity::isSettling(); }));
    ASSERT_TRUE(waitUntil([&] { return ended.load(); }, 20s));
    // At 160 ms a picture, about 25 of the 100 frames can be shown in four seconds and about 75
    // are dropped, so the bound of 40 leaves a wide margin. The sum may be off by 3 for frames at
    // the edges of playback.
    const auto stats = player.statistics();
    // 4 s at 25 fps: every frame is either shown or counted as dropped.
    EXPECT_GT(stats.framesDropped, 40);
    EXPECT_NEAR(stats.framesPresented + stats.framesDropped, 100, 3);
    EXPECT_EQ(stats.framesPresented, sink->presented.load());
    EXPECT_EQ(stats.framesNotShown, 0);
    // The drop counts come from the player, but this one comes from the sink. A value set after
    // playback has ended still appears, so statistics() asks the sink when it is called.
    sink->notShown = 7;
    EXPECT_EQ(player.statistics().framesNotShown, 7);
    player.replaceCurrentItem(nullptr);
}

TEST(PlayerTest, RotatedVideoIsTurnedLikeFFmpegTurnsIt) {
    Playback p("rotated.mp4");
    ASSERT_TRUE(p.ready());
    EXPECT_EQ(p.item->presentationSize(), (Size{240, 320}));
    ASSERT_TRUE(p.seek(1.0, 0));
    auto image = p.sink->last();
    ASSERT_TRUE(image);
    // The width has to be checked by itself: 320 by 240 and 240 by 320 have the same number of
    // bytes, so psnr() would accept the size of an unturned picture. ffmpeg applies the rotation
    // stored in the file by default, which makes its frame a fair reference.
    ASSERT_EQ(image->width, 240);
    EXPECT_GE(psnr(*image, ffmpegFrame(testMediaPath("rotated.mp4"), 1.0)), 40.0);
}

// Zero crossings per second of the tap's mono signal: about twice the tone.
double tapFrequency(AudioTap& tap) {
    // A tone crosses zero twice per cycle, so crossings are halved and divided by the length in
    // seconds. With 19200 samples at 48000 Hz, 0.4 s, a 440 Hz tone gives 352 crossings: 352 / 2 /
    // 0.4 is 440. Fewer than 4800 samples, or no sample rate yet, gives 0, which fails the
    // callers' checks.
    std::vector<float> samples(1 << 16);
    const size_t n = tap.pull(samples.data(), samples.size());
    if (n < 4800 || tap.sampleRate() <= 0) return 0;
    int crossings = 0;
    for (size_t i = 1; i < n; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings / 2.0 / (static_cast<double>(n) / tap.sampleRate());
}

TEST(PlayerTest, SwitchingTheAudibleOptionChangesWhatIsHeard) {
    auto asset = Asset::make(testMediaPath("multi.mp4"));
    auto [info, error] = asset->loadInfoSynchronously();
    ASSERT_TRUE(info.audibleGroup);
    Playback p(PlayerItem::make(asset));
    ASSERT_TRUE(p.ready());
    auto tap = std::make_shared<AudioTap>();
    p.item->setAudioTap(tap);
    p.player.play();
    std::this_thread::sleep_for(500ms);
    std::vector<float> drain(1 << 18);
    // Takes out what was collected during start-up, so the measurement below covers the next 400
    // ms of steady sound.
    tap->pull(drain.data(), drain.size());
    std::this_thread::sleep_for(400ms);
    EXPECT_NEAR(tapFrequency(*tap), 440, 30);
    // Nothing has been selected yet, so this checks that the first option is the default.
    EXPECT_EQ(p.item->selectedMediaOption(MediaCharacteristic::audible)->trackId,
              info.audibleGroup->options[0].trackId);
    p.item->selectMediaOption(info.audibleGroup->options[1], MediaCharacteristic::audible);
    std::this_thread::sleep_for(300ms);
    // Drained again after the switch: samples of the old 440 Hz tone left in the tap would pull
    // the measured value below 1760.
    tap->pull(drain.data(), drain.size());
    std::this_thread::sleep_for(400ms);
    EXPECT_NEAR(tapFrequency(*tap), 1760, 60);
}

TEST(PlayerTest, SelectedEmbeddedSubtitleDeliversCues) {
    for (const char* clip : {"multi.mp4", "multi.mkv"}) {
        SCOPED_TRACE(clip);
        auto asset = Asset::make(testMediaPath(clip));
        auto [info, error] = asset->loadInfoSynchronously();
        ASSERT_TRUE(info.legibleGroup);
        Playback p(PlayerItem::make(asset));
        std::mutex m;
        std::vector<std::string> seen;
        // Called from a layer thread, hence the mutex. An empty list, which clears the cues on
        // screen, adds nothing to what was seen.
        auto token = p.item->onSubtitleCues([&](const std::vector<SubtitleCue>& cues) {
            std::lock_guard lock(m);
            for (auto& cue : cues) seen.push_back(cue.text);
        });
        ASSERT_TRUE(p.ready());
        p.item->selectMediaOption(info.legibleGroup->options[0], MediaCharacteristic::legible);
        ASSERT_TRUE(p.seek(1.8, 0));
        p.player.play();
        ASSERT_TRUE(waitUntil(
            [&] {
                std::lock_guard lock(m);
                return !seen.empty();
            },
            2s));
        std::lock_guard lock(m);
        // The first text delivered must be the second cue. If the seek to 1.8 had sent out the
        // first cue on its way, that one would be at the front.
        EXPECT_EQ(seen.front(), "Second cue");
    }
}

TEST(PlayerTest, CompositionPlaysVideoOfOneAssetWithAudioOfAnother) {
    auto video = Asset::make(testMediaPath("long.mp4"));
    auto audio = Asset::make(testMediaPath("audio.m4a"));
    auto [vinfo, verror] = video->loadInfoSynchronously();
    auto [ainfo, aerror] = audio->loadInfoSynchronously();
    auto composition = Composition::make();
    composition->insertVideoTrack(video, vinfo.tracksOfType(MediaType::video)[0], vinfo.duration);
    composition->insertAudioTrack(audio, ainfo.tracksOfType(MediaType::audio)[0], ainfo.duration);
    // A composition takes one audio track. The refused second insertion must also leave the first
    // in place, because the playback below still uses it.
    EXPECT_THROW(composition->insertAudioTrack(audio, ainfo.tracksOfType(MediaType::audio)[0],
                                               ainfo.duration),
                 MediaError);
    Playback p(PlayerItem::make(composition));
    ASSERT_TRUE(p.ready());
    // The expected length is that of the ten-second video clip.
    EXPECT_NEAR(p.item->duration().seconds(), 10.0, 0.1);
    auto tap = std::make_shared<AudioTap>();
    p.item->setAudioTap(tap);
    p.player.play();
    // Pictures and sound are checked separately: five pictures show that the video asset is
    // playing, and the tone in the tap shows that the audio asset is heard with it.
    ASSERT_TRUE(p.sink->waitForCount(5, 3s));
    std::this_thread::sleep_for(500ms);
    EXPECT_NEAR(tapFrequency(*tap), 440, 30);
}

TEST(PlayerTest, CustomSchemeAssetPlaysSeeksAndWithdrawsRequests) {
    FileResourceLoader::Options options;
    // Small slices with a pause between them slow the loader down to at most 4096 bytes per 5 ms,
    // about 0.8 MB a second, so requests last long enough to be overtaken by a seek or by removing
    // the item.
    options.sliceBytes = 4096;
    options.sliceDelay = 5ms;
    auto loader = std::make_shared<FileResourceLoader>(testMediaPath("long.mp4"), options);
    Playback p(
        PlayerItem::make(Asset::makeWithResourceLoader("mirl-test://asset/long.mp4", {}, loader)));
    ASSERT_TRUE(p.ready());
    // One seek forward and, below, one back make the reader leave its position in both directions
    // through the custom loader.
    ASSERT_TRUE(p.seek(7.0, 0));
    EXPECT_GE(psnr(*p.sink->last(), ffmpegFrame(testMediaPath("long.mp4"), 7.0)), 40.0);
    ASSERT_TRUE(p.seek(1.0, 0));
    p.player.play();
    ASSERT_TRUE(waitUntil([&] { return p.player.currentTime().seconds() > 1.3; }));
    // The item is taken out before the loader's records are read, so requests that were still open
    // then can count as cancelled.
    p.player.replaceCurrentItem(nullptr);
    const auto records = loader->records();
    EXPECT_TRUE(records.front().contentInformation);
    EXPECT_GE(loader->cancelledCount(), 1);
}

TEST(PlayerTest, ReadFailureMidwayIsReportedInsteadOfTheEnd) {
    FileResourceLoader::Options options;
    // The damage lies some way into the file, so that loading succeeds and the failure is met
    // while reading media data.
    options.failRangeStart = 300000;
    options.failRangeEnd = 310000;
    auto loader =
        std::make_shared<FileResourceLoader>(testMediaPath("long-faststart.mp4"), options);
    auto item =
        PlayerItem::make(Asset::makeWithResourceLoader("mirl-test://asset/long.mp4", {}, loader));
    std::atomic<int> failures{0}, ends{0};
    std::mutex m;
    std::string description;
    // Registered before the item loads: the demuxer reads ahead and may
    // meet the damage before playback starts.
    auto failed = item->onFailedToPlayToEnd([&](const MediaError& error) {
        std::lock_guard lock(m);
        description = error.description();
        ++failures;
    });
    auto end = item->onDidPlayToEnd([&] { ++ends; });
    Playback p(item);
    ASSERT_TRUE(p.ready());
    // Four times the normal speed plays the ten-second clip in about 2.5 s, so the damaged part is
    // reached within the 4 s allowed.
    p.player.setRate(4);
    ASSERT_TRUE(waitUntil([&] { return failures.load() > 0; }, 4s));
    // Gives a second failure or a mistaken end notice time to arrive; at this rate 1.5 s covers
    // six seconds of media.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(failures.load(), 1);
    EXPECT_EQ(ends.load(), 0);
    std::lock_guard lock(m);
    // The loader's own message has to survive up to the item's error, so that a user sees the real
    // cause.
    EXPECT_NE(description.find("test loader failure"), std::string::npos) << description;
}

TEST(PlayerTest, HLSRenditionFromALoopbackServerPlays) {
    testing::LoopbackHttpServer server(testing::testMediaDirectory());
    Playback p(PlayerItem::make(Asset::make(server.url("hls/index.m3u8"))));
    ASSERT_TRUE(p.ready());
    EXPECT_NEAR(p.item->duration().seconds(), 4.0, 0.2);
    // The tolerance lets the seek land up to 0.25 s away from 2.5; waiting for 2.8 then needs
    // playback to move on even from the latest landing at 2.75.
    ASSERT_TRUE(p.seek(2.5, 0.25));
    p.player.play();
    ASSERT_TRUE(waitUntil([&] { return p.player.currentTime().seconds() > 2.8; }));
    EXPECT_GE(p.sink->count(), 2);
}

TEST(PlayerTest, LivePlaylistHasAnIndefiniteDuration) {
    const std::string dir = testing::testMediaDirectory();
    {
        // Makes a live playlist out of the finished one. In HLS a playlist without the end tag may
        // still grow, and the type line is dropped because it would declare the list complete. The
        // inner scope closes both files, so the copy is written out before the server reads it.
        std::ifstream in(dir + "/hls/index.m3u8");
        std::ofstream out(dir + "/hls/live.m3u8");
        std::string line;
        while (std::getline(in, line))
            if (line.find("ENDLIST") == std::string::npos &&
                line.find("PLAYLIST-TYPE") == std::string::npos)
                out << line << "\n";
    }
    testing::LoopbackHttpServer server(dir);
    auto [info, error] = Asset::make(server.url("hls/live.m3u8"))->loadInfoSynchronously();
    ASSERT_FALSE(error) << error->description();
    EXPECT_TRUE(info.duration.isIndefinite());
    Playback p(PlayerItem::make(Asset::make(server.url("hls/live.m3u8"))));
    ASSERT_TRUE(p.ready());
    EXPECT_TRUE(p.item->duration().isIndefinite());
    // Follows from the duration: seekableTimeRanges() gives nothing unless the duration is a
    // number.
    EXPECT_TRUE(p.item->seekableTimeRanges().empty());
}

TEST(PlayerTest, HTTPErrorFailsTheItem) {
    testing::LoopbackHttpServer server(testing::testMediaDirectory());
    // The status code must reach the item's error as a number, so that callers can tell a refusal
    // from a network fault without searching the text.
    server.failPath("basic.mp4", 403);
    Playback p(PlayerItem::make(Asset::make(server.url("basic.mp4"))));
    ASSERT_TRUE(waitUntil([&] { return p.item->status() == PlayerItemStatus::failed; }));
    EXPECT_EQ(p.item->error()->httpStatus(), 403);
}

// An MP4 whose index follows its data, from a server without byte ranges:
// reading the index passes the data for good. The load fails with that
// reason instead of an item that is ready and never plays; the same file
// from a server with ranges plays.
TEST(PlayerTest, AnIndexAfterTheDataFromAServerWithoutRangesFailsTheLoad) {
    testing::LoopbackHttpServer server(testing::testMediaDirectory());
    server.refuseRanges("basic.mp4");
    Playback p(PlayerItem::make(Asset::make(server.url("basic.mp4"))));
    // Waits for any change from unknown. Waiting for failed alone would report an item that
    // wrongly became ready as a mere timeout.
    ASSERT_TRUE(waitUntil([&] { return p.item->status() != PlayerItemStatus::unknown; }, 30s));
    ASSERT_EQ(p.item->status(), PlayerItemStatus::failed);
    EXPECT_EQ(p.item->error()->kind(), MediaError::Kind::unseekableSource);
    EXPECT_NE(p.item->error()->description().find("byte ranges"), std::string::npos);

    // Ranges are refused for basic.mp4 alone, so this clip gets them from the same server.
    Playback ranged(PlayerItem::make(Asset::make(server.url("long.mp4"))));
    ASSERT_TRUE(ranged.ready());
}

TEST(PlayerTest, UserAgentAndHeadersReachTheServer) {
    testing::LoopbackHttpServer server(testing::testMediaDirectory());
    AssetOptions options;
    options.userAgent = "MirlTest/1.0";
    options.httpHeaders["Referer"] = "https://example.org/page";
    options.httpHeaders["X-Injected"] =
        "a\r\nEvil: yes";  // dropped: a line break would add a header
    auto [info, error] = Asset::make(server.url("basic.mp4"), options)->loadInfoSynchronously();
    ASSERT_FALSE(error) << error->description();
    const auto heads = server.requestHeads();
    // Stops the test before heads[0] would read from an empty list.
    ASSERT_FALSE(heads.empty());
    EXPECT_NE(heads[0].find("User-Agent: MirlTest/1.0"), std::string::npos);
    EXPECT_NE(heads[0].find("Referer: https://example.org/page"), std::string::npos);
    // Searches for the word itself and not for a header line: removing just the line break would
    // leave it inside the value, so the whole header has to be absent.
    EXPECT_EQ(heads[0].find("Evil"), std::string::npos);
}

TEST(PlayerTest, StalledServerFailsWithinTheStallTimeout) {
    testing::LoopbackHttpServer server(testing::testMediaDirectory());
    server.stallPath("basic.mp4");
    AssetOptions options;
    // The limit is far below the 5 s wait, so the failure has to come from the item's own timeout.
    // Its kind must be a network failure, as no answer came that could carry a status code.
    options.stallTimeoutSeconds = 0.5;
    Playback p(PlayerItem::make(Asset::make(server.url("basic.mp4"), options)));
    ASSERT_TRUE(waitUntil([&] { return p.item->status() == PlayerItemStatus::failed; }, 5s));
    EXPECT_EQ(p.item->error()->kind(), MediaError::Kind::networkFailure)
        << p.item->error()->description();
}

TEST(PlayerTest, RemoteSegmentsNeverReachLocalFiles) {
    // A remote playlist naming a local file: the file protocol is not on the
    // network whitelist, so the segment cannot be opened.
    const std::string dir = testing::testMediaDirectory() + "/evil-hls";
    // Succeeds when the directory is left over from an earlier run, and the playlist in it is then
    // overwritten.
    std::filesystem::create_directories(dir);
    {
        // Lists a single two-second segment by its file address. The inner scope closes the
        // stream, so the playlist is complete on disk before the server hands it out.
        std::ofstream playlist(dir + "/index.m3u8");
        playlist << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-PLAYLIST-TYPE:VOD\n"
                 << "#EXTINF:2.0,\nfile://" << testMediaPath("hls/segment00.ts")
                 << "\n#EXT-X-ENDLIST\n";
    }
    testing::LoopbackHttpServer server(testing::testMediaDirectory());
    auto [info, error] = Asset::make(server.url("evil-hls/index.m3u8"))->loadInfoSynchronously();
    // Two outcomes count as refused: the load reports an error, or the playlist opens but yields
    // no tracks because its single segment could not be read.
    EXPECT_TRUE(error || info.tracks.empty());
}

}  // namespace
}  // namespace mirl::platform::media
