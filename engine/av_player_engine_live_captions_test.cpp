// Live captions from the engine's side: when the caption engine starts and
// stops, what it reads, and where its cues and texts go.
#include <gmock/gmock.h>

#include <fstream>

#include "engine/av_player_engine_test_support.h"
#include "live-captions/live_caption_preferences.h"
#include "platform/dispatch/clock.h"
#include "platform/media/testing/player_item_driver.h"

namespace mirl {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakeLiveCaptionEngine;
using ::testing::IsEmpty;
namespace driver = platform::media::testing;
namespace fs = std::filesystem;

// The recorded events hold "status " followed by the text shown, so these must match the English
// wording letter for letter.
const std::string starting = "status Starting live captions…";
const std::string noMedia = "status Open a video before starting live captions.";
const std::string blocked = "status Remove or disable external subtitles to use live captions.";

// Captions are switched off at the start of each test, and the caption engine is a fake that
// records its calls. A test turns captions on itself and then reads the exact sequence of calls.
class LiveCaptionsTest : public testing::EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The preference is not part of the engine, so a value left by an earlier test has to be
        // reset here.
        LiveCaptionPreferences::setEnabled(false);
        engine = makeDrivenEngine();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        if (!subtitle.empty()) fs::remove(subtitle);
    }
    std::shared_ptr<platform::media::PlayerItem> open() {
        // The count before the load tells the new item from those of earlier loads.
        const auto before = fakePlayer->replacedItems().size();
        engine->load(clip("basic.mp4"), true, std::nullopt, std::nullopt);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return fakePlayer->replacedItems().size() > before; }));
        drain();
        return fakePlayer->replacedItems().back();
    }
    // The process id in the name keeps test processes running side by side from sharing the file.
    // The path is remembered so that TearDown can remove it.
    std::string writeSubtitle() {
        subtitle =
            (fs::temp_directory_path() / ("mirl-captions-" + std::to_string(::getpid()) + ".srt"))
                .string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(subtitle) << "1\n00:00:00,500 --> 00:00:01,500\nHello\n";
        return subtitle;
    }
    // Counts the starts alone, so resets recorded in between do not matter.
    std::size_t starts() const {
        return static_cast<std::size_t>(
            std::count(captions->calls.begin(), captions->calls.end(), "start"));
    }

    std::string subtitle;
};

TEST_F(LiveCaptionsTest, TurningCaptionsOnStartsTheCaptionEngineOnThePlainMedia) {
    open();
    // A position other than zero, so that the check below shows the clock callback really reading
    // the player.
    fakePlayer->setCurrentTime(2.5, false);
    EXPECT_TRUE(engine->toggleLiveCaptions());
    EXPECT_THAT(captions->calls, ElementsAre("start"));
    EXPECT_TRUE(LiveCaptionPreferences::isEnabled());
    EXPECT_TRUE(engine->liveCaptionActive());
    EXPECT_TRUE(overlay->liveCaptionMode);
    EXPECT_TRUE(engine->subVisible());
    EXPECT_THAT(delegate->events, Contains(starting));
    ASSERT_TRUE(captions->startedAsset);
    // The asset must be the clip itself, as the caption engine reads the source directly.
    EXPECT_EQ(captions->startedAsset->url(), clip("basic.mp4"));
    ASSERT_TRUE(captions->playbackTime);
    EXPECT_DOUBLE_EQ(captions->playbackTime(), 2.5);

    // And off again: the session ends and the overlay leaves caption mode.
    EXPECT_TRUE(engine->toggleLiveCaptions());
    EXPECT_THAT(captions->calls, ElementsAre("start", "reset finish"));
    EXPECT_FALSE(LiveCaptionPreferences::isEnabled());
    EXPECT_FALSE(engine->liveCaptionActive());
    EXPECT_FALSE(overlay->liveCaptionMode);
    // The overlay is emptied because no subtitle file is on screen.
    EXPECT_EQ(overlay->calls.back(), "clear");
}

TEST_F(LiveCaptionsTest, TurningCaptionsOffSucceedsWithNothingLoaded) {
    LiveCaptionPreferences::setEnabled(true);
    EXPECT_TRUE(engine->toggleLiveCaptions());
    EXPECT_FALSE(LiveCaptionPreferences::isEnabled());
    // The session is reset although no captions ever ran.
    EXPECT_THAT(captions->calls, ElementsAre("reset finish"));
}

TEST_F(LiveCaptionsTest, ARefusedStartLeavesTheSwitchOffAndSaysWhy) {
    struct Case {
        const char* name;
        bool load;
        bool addSubtitle;
        std::string status;
    };
    // The two rows fail at different points. Without media the switch is turned on, the sync fails
    // and the switch is turned back. With a subtitle file the toggle refuses before touching the
    // switch.
    const std::vector<Case> cases = {
        {"nothing to read audio from", false, false, noMedia},
        {"an external subtitle in the way", true, true, blocked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each row, with both records emptied after it is made, so that only this
        // row's calls and texts count.
        engine = makeDrivenEngine();
        captions->calls.clear();
        delegate->events.clear();
        if (c.load) open();
        if (c.addSubtitle) {
            ASSERT_EQ(engine->addExternalSubtitle(writeSubtitle()), 0);
        }
        EXPECT_FALSE(engine->toggleLiveCaptions());
        EXPECT_FALSE(LiveCaptionPreferences::isEnabled());
        EXPECT_FALSE(engine->liveCaptionActive());
        EXPECT_EQ(starts(), 0u);
        EXPECT_THAT(delegate->events, Contains(c.status));
        // The starting text must not appear, not even briefly before the refusal.
        EXPECT_THAT(delegate->events, ::testing::Not(Contains(starting)));
    }
}

TEST_F(LiveCaptionsTest, EncryptedMediaIsNeverCaptionedAndSaysNothingOnScreen) {
    engine->load(
        (fs::temp_directory_path() / ("mirl-captions-" + std::to_string(::getpid()) + ".mirl"))
            .string(),
        true, std::nullopt, std::nullopt);
    // The test writes no file at this path, so it waits for the load to end. The next check makes
    // sure that the engine still counts the media as encrypted, which is the reason for refusal
    // tested here.
    ASSERT_TRUE(waitFor("end"));
    ASSERT_TRUE(engine->isEncryptedMediaLoaded());
    // Events of the load itself may come before this mark; only those of the toggle are examined.
    const auto mark = delegate->events.size();
    EXPECT_FALSE(engine->toggleLiveCaptions());
    EXPECT_FALSE(LiveCaptionPreferences::isEnabled());
    EXPECT_EQ(starts(), 0u);
    EXPECT_TRUE(
        logged("sync blocked: encrypted media does not permit plaintext caption extraction"));
    // Not even the text about missing media may appear, because the encryption check comes before
    // the one for a readable asset.
    for (const auto& e : eventsSince(mark)) EXPECT_FALSE(e.starts_with("status ")) << e;
}

TEST_F(LiveCaptionsTest, WithoutATranscriptionServiceTheUserIsToldSo) {
    FakeLiveCaptionEngine::uninstall();
    // The fixture made its engine while the fake was installed, so another one is needed after the
    // removal.
    engine = makeDrivenEngine();
    open();
    // The toggle still succeeds: it reports that a start was requested, and the lack of a service
    // is told through the status text.
    EXPECT_TRUE(engine->toggleLiveCaptions());
    EXPECT_THAT(delegate->events, Contains("status Live captions are not available."));
}

TEST_F(LiveCaptionsTest, CuesReachTheOverlayOnlyWhileCaptionsRun) {
    open();
    ASSERT_TRUE(engine->toggleLiveCaptions());
    FakeLiveCaptionEngine::sendCues(*captions, {{0, 1, "Hello"}, {1, 2, "wörld"}});
    EXPECT_EQ(overlay->calls.back(), "cues live-caption 2");
    // "wörld" is six bytes long but counts as five characters.
    EXPECT_TRUE(logged("overlay load cues=2 latestCharacters=5"));

    const auto mark = delegate->events.size();
    FakeLiveCaptionEngine::sendStatus(*captions, std::string("Transcribing"));
    FakeLiveCaptionEngine::sendStatus(*captions, std::nullopt);
    // The empty status in second place adds no event.
    EXPECT_THAT(eventsSince(mark), ElementsAre("status Transcribing"));

    engine->stopLiveCaptions();
    // Taken after the stop, which itself acts on the overlay, so that only the late cues could
    // change it.
    const auto calls = overlay->calls.size();
    FakeLiveCaptionEngine::sendCues(*captions, {{2, 3, "late"}});
    EXPECT_EQ(overlay->calls.size(), calls);
    EXPECT_TRUE(logged("overlay update ignored liveCaptionActive=false hasExternalSub=false"));
}

TEST_F(LiveCaptionsTest, AnAddedSubtitleFileReplacesCaptionsAndStaysOnScreen) {
    open();
    ASSERT_TRUE(engine->toggleLiveCaptions());
    const auto path = writeSubtitle();
    // Forgets what starting the captions did to the overlay. A "clear" found below can then come
    // only from adding the file.
    overlay->calls.clear();
    ASSERT_EQ(engine->addExternalSubtitle(path), 0);
    EXPECT_FALSE(engine->liveCaptionActive());
    EXPECT_EQ(captions->calls.back(), "reset finish");
    // Stopping the captions did not blank the file now shown.
    EXPECT_THAT(overlay->calls, Contains("load " + path));
    EXPECT_THAT(overlay->calls, ::testing::Not(Contains("clear")));
}

// Each row begins one or two seeks and then completes what is pending. The caption engine must see
// one begin for each seek, but only one ending, for the last.
TEST_F(LiveCaptionsTest, SeeksHandTheirCaptionTokenBackOnlyForTheLatestSeek) {
    open();
    ASSERT_TRUE(engine->toggleLiveCaptions());
    struct Case {
        const char* name;
        int seeks;
        bool finished;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"a seek that lands", 1, true, {"begin-seek", "complete-seek"}},
        {"an interrupted seek", 1, false, {"begin-seek", "abort-seek"}},
        // The overtaken seek's token goes nowhere.
        {"two overlapping seeks", 2, true, {"begin-seek", "begin-seek", "complete-seek"}},
    };
    // Raised before each seek, so no target repeats: the rows seek to 11, then 12, then 13 and 14.
    double target = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        captions->calls.clear();
        const auto restarts = count("restart");
        for (int i = 0; i < c.seeks; ++i) engine->seek(target += 1, true, nullptr);
        drain();
        fakePlayer->completePendingSeek(c.finished);
        drain();
        EXPECT_EQ(captions->calls, c.calls);
        // One restart for each row, even where two seeks overlapped.
        EXPECT_EQ(count("restart"), restarts + 1);
    }

    // Without running captions the caption engine is not asked.
    engine->stopLiveCaptions();
    captions->calls.clear();
    // With captions stopped, a seek that lands must not reach the caption engine at all.
    engine->seek(3, true, nullptr);
    fakePlayer->completePendingSeek(true);
    drain();
    EXPECT_THAT(captions->calls, IsEmpty());
}

// Puts the main queue on a clock moved by hand, so the half-minute wait runs without real delay.
// Captions are switched on before any load, so that loading alone begins the wait.
class LiveCaptionReadinessTest : public LiveCaptionsTest {
  protected:
    void SetUp() override {
        LiveCaptionsTest::SetUp();
        clock = std::make_shared<platform::dispatch::ManualClock>();
        platform::dispatch::MainQueue::setClock(clock);
        // Has to follow the base SetUp, which switches the preference off.
        LiveCaptionPreferences::setEnabled(true);
    }
    // Moves time by one readiness pause per step. Each wake-up is posted by the one before it, so
    // the queue must be drained after every step; a single long jump would not run the checks in
    // between.
    void pause(int times = 1) {
        for (int i = 0; i < times; ++i) {
            clock->advance(std::chrono::milliseconds(500));
            drain();
        }
    }
    // Announces the item as loaded but still buffering.
    std::shared_ptr<platform::media::PlayerItem> openBuffering() {
        auto item = open();
        // With these values the item does not count as keeping up. They are set before the ready
        // status, so the first check cannot find the item ready and start captions at once.
        driver::setItemBufferState(*item, true, false, false);
        driver::setItemStatus(*item, platform::media::PlayerItemStatus::readyToPlay);
        // Loaded once the container's properties are read too, on a worker.
        EXPECT_TRUE(waitUntil([&] { return count("loaded") == 1u; }));
        drain();
        return item;
    }
    std::shared_ptr<platform::dispatch::ManualClock> clock;
};

TEST_F(LiveCaptionReadinessTest, CaptionsStartAtTheFirstCheckAfterTheItemKeepsUp) {
    const auto item = openBuffering();
    // Ten pauses are five seconds, well within the limit, and each check finds the item still
    // buffering.
    pause(10);
    EXPECT_EQ(starts(), 0u);
    driver::setItemBufferState(*item, false, true, false);
    // The queue is drained without moving the clock: the change of buffer state alone starts
    // nothing, only the next timed check does.
    drain();
    EXPECT_EQ(starts(), 0u);
    pause();
    EXPECT_EQ(starts(), 1u);
    // The start ended the wait, so later pauses bring no second one.
    pause(5);
    EXPECT_EQ(starts(), 1u);
}

TEST_F(LiveCaptionReadinessTest, AReplacedItemEndsItsWait) {
    const auto item = openBuffering();
    // The second item becomes the current one but is never announced as ready, so it starts no
    // captions of its own.
    open();
    // The old item now keeps up, yet its next check sees that it is no longer current and ends.
    driver::setItemBufferState(*item, false, true, false);
    pause(3);
    EXPECT_EQ(starts(), 0u);
}

TEST_F(LiveCaptionReadinessTest, TheWaitGivesUpAfterAboutThirtySeconds) {
    const auto item = openBuffering();
    // Sixty pauses of 500 milliseconds make 30 seconds, which reaches the wake-up that gives up.
    pause(60);
    EXPECT_TRUE(logged("live captions deferred: playback still buffering after timeout"));
    // The item recovers too late: no check is pending any more, and the better buffer state does
    // not begin a new wait.
    driver::setItemBufferState(*item, false, true, false);
    pause(3);
    EXPECT_EQ(starts(), 0u);
    // The switch stays on for the next item.
    EXPECT_TRUE(LiveCaptionPreferences::isEnabled());
}

TEST_F(LiveCaptionReadinessTest, WithTheSwitchOffALoadStopsCaptions) {
    // Undoes the fixture's setting before the load, so the item becomes ready with captions off.
    LiveCaptionPreferences::setEnabled(false);
    const auto item = openBuffering();
    // The load stops captions once and begins no wait, which is why the item keeping up later
    // changes nothing.
    EXPECT_THAT(captions->calls, ElementsAre("reset finish"));
    driver::setItemBufferState(*item, false, true, false);
    pause(2);
    EXPECT_EQ(starts(), 0u);
}

}  // namespace
}  // namespace mirl
