/*
 * Plays the engine's part by calling the controller's delegate, then checks the exact, ordered
 * list of calls recorded by the player and the engine. Some reports reach the player at once,
 * while others wait in a queue until drain() runs them, so where a test places drain() is part of
 * what it checks. An "event" entry appears for names passed to listenTo. The later tests release
 * the controller with steps still queued and follow rendering setup, teardown and quit.
 */
#include <gmock/gmock.h>

#include <chrono>

#include "player/testing/playback_controller_test_support.h"

namespace mirl::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One announced property: what the player hears, event last.
struct PropertyCase {
    std::string name;
    // Leaves out the event entry, which the test body appends itself. An empty list, as for
    // "path", therefore still expects one call.
    std::vector<std::string> playerCalls;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// PropertyCase. Failure messages then show the property name rather than the raw bytes of the row.
void PrintTo(const PropertyCase& row, std::ostream* out) {
    *out << ::testing::PrintToString(row.name);
}

class PropertyEventTest : public PlaybackControllerTest,
                          public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(PropertyEventTest, ReachesThePlayerAndTheBus) {
    const auto& row = GetParam();
    // The rows below spell out these values, so changing one here means changing its row. The
    // engine's volume runs from 0 to 1 and the player's to 100: 0.5 is expected as
    // "setVolume(50.0)".
    engine->paused = true;
    engine->playbackRateValue = 1.25f;
    engine->muted = true;
    engine->volumeValue = 0.5f;
    engine->durationValue = 90;
    engine->idle = true;
    engine->subDelayValue = 0.5;
    engine->secondarySubDelayValue = -0.5;
    engine->subPosValue = 95;
    engine->secondarySubPosValue = 5;
    player.fileLoop = true;
    // Without this the player records no event entry for the name, and the last expected call
    // would be absent.
    player.listenTo(row.name);
    auto delegate = engine->delegate();
    ASSERT_TRUE(delegate);
    delegate->enginePropertyChanged(row.name);
    EXPECT_THAT(player.calls, IsEmpty()) << "handled only after the current work";
    drain();
    // A copy, because GetParam() returns a const row and the event entry has to be added.
    auto expected = row.playerCalls;
    expected.push_back("event playback." + row.name + ".changed");
    EXPECT_THAT(player.calls, ElementsAreArray(expected)) << row.name;
}

// Test names may hold just letters, digits and underscores, so hyphenated property names go
// through caseName. Order inside a row matters: "mute" must refresh the volume UI before it sets
// the player's flag, while "volume" sets the value first.
INSTANTIATE_TEST_SUITE_P(
    Names, PropertyEventTest,
    ::testing::Values(
        PropertyCase{"audio-device-list", {"audioDeviceListChanged"}},
        PropertyCase{"video-params", {"needReloadQuickSettingsView", "onVideoReconfig"}},
        PropertyCase{"dwidth", {"needReloadQuickSettingsView", "onVideoReconfig"}},
        PropertyCase{"vid", {"vidChanged"}}, PropertyCase{"aid", {"aidChanged"}},
        PropertyCase{"sid", {"sidChanged"}}, PropertyCase{"secondary-sid", {"secondarySidChanged"}},
        PropertyCase{"pause", {"pauseChanged(true)"}},
        PropertyCase{"speed", {"speedChanged(1.25)"}}, PropertyCase{"loop-file", {"osd fileLoop"}},
        PropertyCase{"mute", {"syncUI(volume)", "setMuted(true)", "osd mute"}},
        PropertyCase{"volume", {"setVolume(50.0)", "syncUI(volume)", "osd volume 50.0"}},
        PropertyCase{"track-list", {"trackListChanged"}},
        PropertyCase{"vf", {"vfChanged", "needReloadQuickSettingsView"}},
        PropertyCase{"af", {"afChanged"}}, PropertyCase{"media-title", {"mediaTitleChanged"}},
        PropertyCase{"idle-active", {"idleActiveChanged"}},
        PropertyCase{"duration", {"setVideoDuration(90.0)", "syncUI(time)"}},
        PropertyCase{"time-pos", {"syncUI(time)"}},
        PropertyCase{"sub-delay", {"subDelayChanged(0.5)"}},
        PropertyCase{"secondary-sub-delay", {"secondarySubDelayChanged(-0.5)"}},
        PropertyCase{"sub-pos", {"subPosChanged(95.0)"}},
        PropertyCase{"secondary-sub-pos", {"secondarySubPosChanged(5.0)"}},
        PropertyCase{"ab-loop-b", {"syncAbLoop"}},
        PropertyCase{"demuxer-cache-state", {"syncUI(time)"}},
        PropertyCase{"paused-for-cache", {"syncUI(time)"}}, PropertyCase{"path", {}},
        PropertyCase{"keep-open", {}}),
    [](const auto& info) { return caseName(info.index, info.param.name); });

// Counterpart of the "duration" and "idle-active" rows, which use 90 and true. A zero duration
// skips setVideoDuration, so the player's duration stays unset, and a busy engine skips
// idleActiveChanged. The events go out regardless.
TEST_F(PlaybackControllerTest, ZeroDurationAndBusyEngineStillEmitTheEvent) {
    engine->durationValue = 0;
    engine->idle = false;
    player.listenTo("duration");
    player.listenTo("idle-active");
    engine->delegate()->enginePropertyChanged("duration");
    engine->delegate()->enginePropertyChanged("idle-active");
    drain();
    EXPECT_THAT(player.calls, ElementsAre("syncUI(time)", "event playback.duration.changed",
                                          "event playback.idle-active.changed"));
    EXPECT_EQ(player.videoDuration, std::nullopt);
}

// The queued step carries the name and not the value. The first change is announced while paused
// is false, yet both report true, because the engine is read during drain(). Two announcements
// also stay two calls; they are not merged.
TEST_F(PlaybackControllerTest, ValuesAreReadWhenTheChangeIsHandled) {
    engine->paused = false;
    engine->delegate()->enginePropertyChanged("pause");
    engine->paused = true;
    engine->delegate()->enginePropertyChanged("pause");
    drain();
    EXPECT_THAT(player.calls, ElementsAre("pauseChanged(true)", "pauseChanged(true)"));
}

// Setting a property emits its event without a report from the engine, and that event keeps its
// place ahead of the pause change announced afterwards.
TEST_F(PlaybackControllerTest, EverySetEmitsItsEventInOrder) {
    player.listenTo("keep-open");
    player.listenTo("pause");
    controller->setString("keep-open", "yes", Level::debug);
    engine->delegate()->enginePropertyChanged("pause");
    drain();
    EXPECT_THAT(player.calls, ElementsAre("event playback.keep-open.changed", "pauseChanged(false)",
                                          "event playback.pause.changed"));
}

TEST_F(PlaybackControllerTest, AFileRoadReachesThePlayerInOrder) {
    // The address has %20 where the engine's path has a space; the start message is expected to
    // show the readable name.
    player.url = MediaURL{"file:///media/My%20Clip.mp4"};
    engine->currentPathValue = "/media/My Clip.mp4";
    auto delegate = engine->delegate();
    delegate->engineDidStartFile("/media/My Clip.mp4");
    delegate->engineDidLoadFile();
    delegate->engineReadyToPlayAfterLoad();
    delegate->engineDidSeek();
    delegate->engineDidPlaybackRestart();
    delegate->engineDidEndFile(false);
    drain();
    // The group setSeeking(false), playbackRestarted, syncUI(time) occurs twice although the
    // restart is reported once. The first group belongs to the steps before the seek, so a loaded
    // file counts as restarted without a seek.
    EXPECT_THAT(
        player.calls,
        ElementsAre("setState(1)", "fileStarted(/media/My Clip.mp4)", "osd fileStart My Clip.mp4",
                    "fileLoaded", "onVideoReconfig", "setSeeking(false)", "playbackRestarted",
                    "syncUI(time)", "setSeeking(true)", "view.displayActive", "syncUI(time)",
                    "setSeeking(false)", "playbackRestarted", "syncUI(time)", "fileEnded(false)"));
    EXPECT_THAT(engine->calls, ElementsAre("ensurePlaybackIfNeeded"));
}

// There is no drain() here: the start report reaches the player within the call. With no URL set
// the message falls back to "-".
TEST_F(PlaybackControllerTest, StartMessageNamesTheMedia) {
    auto delegate = engine->delegate();
    delegate->engineDidStartFile("x");
    // A stream by its address, without the login or query it may carry.
    player.url = MediaURL{"https://me:pw@media.example/show/ep1.m3u8?token=1"};
    // Set together with the stream address. The local file in the test above is named by its last
    // path part, whereas here scheme, host and path are kept.
    player.networkResource = true;
    delegate->engineDidStartFile("x");
    EXPECT_THAT(player.calls,
                ElementsAre("setState(1)", "fileStarted(x)", "osd fileStart -", "setState(1)",
                            "fileStarted(x)", "osd fileStart https://media.example/show/ep1.m3u8"));
}

// A pending window adds notifyWindowVideoSizeChanged after onVideoReconfig; the local file test
// above, which sets no pendingShow, has no such call. Both arrive without drain().
TEST_F(PlaybackControllerTest, ReadinessResizesAWindowThatWaitsOrANetworkStream) {
    player.pendingShow = true;
    engine->delegate()->engineReadyToPlayAfterLoad();
    EXPECT_THAT(player.calls, ElementsAre("onVideoReconfig", "notifyWindowVideoSizeChanged"));
}

TEST_F(PlaybackControllerTest, StatusTextsAndComposeFailuresReachThePlayer) {
    player.handoffAudio = "https://cdn.example/a.m4a";
    engine->delegate()->engineSubtitleStatus("Starting live captions…");
    engine->delegate()->engineHandoffAudioComposeFailed();
    EXPECT_THAT(player.calls,
                ElementsAre("osd custom Starting live captions…", "clearPendingHandoffAudioURL"));
    EXPECT_EQ(player.handoffAudio, std::nullopt);
}

// Compared with a restart during playback, the paused state adds view.displayIdle, placed after
// seeking ends and before the player hears of the restart.
TEST_F(PlaybackControllerTest, RestartWhilePausedLetsTheDisplayIdle) {
    player.stateValue = PlayerState::paused;
    engine->delegate()->engineDidPlaybackRestart();
    drain();
    EXPECT_THAT(player.calls, ElementsAre("setSeeking(false)", "view.displayIdle",
                                          "playbackRestarted", "syncUI(time)"));
}

TEST_F(PlaybackControllerTest, NaturalEndWithPauseWhenOpenPausesBeforeThePlayerHears) {
    setPreference(Preference::Key::pauseWhenOpen, true);
    player.listenTo("pause");
    engine->delegate()->engineDidEndFile(false);
    // The engine is paused inside the call, before drain(). The player learns of it from the
    // queue, and pauseChanged must come ahead of fileEnded.
    EXPECT_THAT(engine->calls, ElementsAre("setPaused(true)"));
    drain();
    EXPECT_THAT(player.calls, ElementsAre("pauseChanged(true)", "event playback.pause.changed",
                                          "fileEnded(false)"));
    EXPECT_TRUE(controller->getFlag("pause"));
}

// The second seek replaces the first start time: seeks at 0 ms and 500 ms with a restart at 750 ms
// give 0.25 s, not 0.75 s. The second restart has no open seek to measure, and needRecordSeekTime
// stays true throughout.
TEST_F(PlaybackControllerTest, SeekTimingMeasuresFromTheLastSeekOnce) {
    std::vector<double> measured;
    controller->needRecordSeekTime = true;
    controller->recordedSeekTimeListener = [&](double seconds) { measured.push_back(seconds); };
    auto delegate = engine->delegate();
    delegate->engineDidSeek();
    // Draining before the clock moves makes the queued step run at the time it belongs to.
    drain();
    clock->advance(std::chrono::milliseconds(500));
    delegate->engineDidSeek();
    drain();
    clock->advance(std::chrono::milliseconds(250));
    delegate->engineDidPlaybackRestart();
    drain();
    delegate->engineDidPlaybackRestart();
    drain();
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_NEAR(measured[0], 0.25, 1e-6);
    EXPECT_TRUE(controller->needRecordSeekTime);
}

TEST_F(PlaybackControllerTest, QueuedStepsOfAGoneControllerAreDropped) {
    auto delegate = engine->delegate();
    delegate->engineDidSeek();
    delegate->enginePropertyChanged("pause");
    delegate->engineDidPlaybackRestart();
    // Both references must go before drain(), otherwise the controller would still be there to run
    // the steps.
    delegate.reset();
    controller.reset();
    drain();
    EXPECT_THAT(player.calls, IsEmpty());
}

// Unlike the seek and property steps above, these two hold the controller until they have run. The
// delegate is still available after both local references are dropped, and gone once drain() has
// released the queue's hold.
TEST_F(PlaybackControllerTest, ShutdownAndEndReportsKeepTheControllerUntilTheyRan) {
    auto delegate = engine->delegate();
    delegate->engineDidShutdown();
    delegate->engineDidEndFile(false);
    delegate.reset();
    controller.reset();
    EXPECT_TRUE(engine->delegate()) << "kept alive by the queue";
    drain();
    EXPECT_THAT(player.calls, ElementsAre("playbackHasShutdown", "fileEnded(false)"));
    EXPECT_FALSE(engine->delegate());
}

TEST_F(PlaybackControllerTest, RenderingAttachesOnceAndTearsDown) {
    controller->playbackInitRendering();
    controller->playbackInitRendering();
    EXPECT_TRUE(controller->renderingInitialized());
    EXPECT_THAT(player.calls, ElementsAre("surface.attach", "view.hostSubtitleOverlay"));
    // The repeated init must not log readiness again, so the lines are counted rather than just
    // searched.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("AVPlayerLayer rendering ready") !=
                                       std::string::npos;
                            }),
              1);
    controller->playbackUninitRendering();
    EXPECT_FALSE(controller->renderingInitialized());
    EXPECT_TRUE(controller->isShutdown());
    EXPECT_THAT(engine->calls, ElementsAre("shutdown"));
    // The engine is shut down and isShutdown() is true before this point; playbackHasShutdown is
    // checked once the queue has run.
    drain();
    EXPECT_THAT(player.calls, ElementsAre("surface.attach", "view.hostSubtitleOverlay",
                                          "surface.detach", "playbackHasShutdown"));
}

// The ready line is logged even with no surface to attach to, so renderingInitialized() is the
// value that tells whether one was attached.
TEST_F(PlaybackControllerTest, ASurfaceOfAnotherKindIsNotAttached) {
    player.view->surface.reset();
    controller->playbackInitRendering();
    EXPECT_FALSE(controller->renderingInitialized());
    EXPECT_TRUE(logged("AVPlayerLayer rendering ready"));
}

TEST_F(PlaybackControllerTest, QuitShutsTheEngineDownLater) {
    controller->playbackQuit();
    EXPECT_THAT(engine->calls, IsEmpty());
    drain();
    EXPECT_THAT(engine->calls, ElementsAre("shutdown"));
    EXPECT_THAT(player.calls, ElementsAre("playbackHasShutdown"));

    // A quit still queued when the controller is released must not reach the engine.
    engine->calls.clear();
    controller->playbackQuit();
    controller.reset();
    drain();
    EXPECT_THAT(engine->calls, IsEmpty());
}

}  // namespace
}  // namespace mirl::testing
