// The controller over the real engine, playing generated clips with the
// null audio output.
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "foundation/utility_directories.h"
#include "platform/media/testing/test_media.h"
#include "player/testing/real_engine_controller_test.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;
using platform::media::testing::testMediaPath;
using ::testing::Contains;
using ::testing::HasSubstr;

using EngineIntegrationTest = RealEngineControllerTest;

// waitFor shows only that an event came, so the counts afterwards are what prove that a load
// reports its start and its completion once. The duration is waited for separately because it
// reaches the player as a call of its own.
TEST_F(EngineIntegrationTest, AClipLoadsOnceWithItsDurationAndSize) {
    const auto path = testMediaPath("basic.mp4");
    open(path, false);
    ASSERT_TRUE(waitFor("fileLoaded"));
    ASSERT_TRUE(waitForPrefix("setVideoDuration("));
    drain();
    EXPECT_EQ(count("fileStarted(" + path + ")"), 1u);
    EXPECT_EQ(count("fileLoaded"), 1u);
    EXPECT_EQ(realEngine->videoWidth(), 320);
    EXPECT_EQ(realEngine->videoHeight(), 240);
    EXPECT_NEAR(realEngine->duration(), 4.0, 0.1);
    EXPECT_EQ(controller->getString("path"), path);
    EXPECT_FALSE(realEngine->isIdle());
}

// The second load is issued before the first is waited for, so the first is overtaken. The 300 ms
// of run loop give a late result of the older clip time to appear before anything is counted; the
// duration of 4 s instead of 10 s shows which clip won.
TEST_F(EngineIntegrationTest, OnlyTheNewestOfTwoQuickLoadsIsApplied) {
    open(testMediaPath("long.mp4"), true);
    open(testMediaPath("basic.mp4"), true);
    ASSERT_TRUE(waitFor("fileLoaded"));
    RunLoop::runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(count("fileLoaded"), 1u);
    ASSERT_TRUE(realEngine->currentItem());
    EXPECT_NEAR(realEngine->duration(), 4.0, 0.1);
    EXPECT_EQ(realEngine->currentPath(), testMediaPath("basic.mp4"));
    // Nothing of the older, 10-second clip reached the player.
    EXPECT_THAT(player.calls, ::testing::Not(Contains(HasSubstr("setVideoDuration(10"))));
    // The overtaken load still reports its start, so a fileStarted is not always followed by a
    // fileLoaded for the same path.
    EXPECT_EQ(count("fileStarted(" + testMediaPath("long.mp4") + ")"), 1u);
}

TEST_F(EngineIntegrationTest, StopRightAfterALoadLeavesNothingBehind) {
    player.listenTo("idle-active");
    open(testMediaPath("basic.mp4"), false);
    ASSERT_EQ(run("stop"), 0);
    RunLoop::runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(count("fileLoaded"), 0u);
    // The file ends once although it never finished loading. The flag is true for a stop; the
    // tests below expect false when the file runs out or cannot be opened.
    EXPECT_EQ(count("fileEnded(true)"), 1u);
    EXPECT_EQ(count("event playback.idle-active.changed"), 1u);
    EXPECT_TRUE(realEngine->isIdle());
}

TEST_F(EngineIntegrationTest, OnlyTheLastOfQuickSeeksRestartsPlayback) {
    open(testMediaPath("long.mp4"), true);
    ASSERT_TRUE(waitFor("fileLoaded"));
    drain();
    // Drops the restart that the load itself reports, which waitFor would otherwise take for the
    // one that belongs to the seeks.
    player.calls.clear();
    run("seek", {"2", "absolute"});
    run("seek", {"5", "absolute"});
    run("seek", {"7.5", "absolute+exact"});
    ASSERT_TRUE(waitFor("playbackRestarted"));
    RunLoop::runFor(std::chrono::milliseconds(300));
    // Each request announces seeking at once, but only the last one completes: three
    // setSeeking(true) against one playbackRestarted. Code that pairs the two one to one would
    // wait for restarts that do not come.
    EXPECT_EQ(count("setSeeking(true)"), 3u);
    EXPECT_EQ(count("playbackRestarted"), 1u);
    EXPECT_NEAR(realEngine->currentTime(), 7.5, 0.05);
}

TEST_F(EngineIntegrationTest, FrameStepMovesOneFrameExactly) {
    open(testMediaPath("long.mp4"), true);
    ASSERT_TRUE(waitFor("fileLoaded"));
    run("seek", {"2", "absolute+exact"});
    // The load itself counted as the first restart.
    ASSERT_TRUE(waitFor("playbackRestarted", 2));
    // The calls are not cleared in this test, so the expected numbers of restarts add up: load,
    // seek, step forward, step back. Each wait must finish before the time is read, or the time
    // would still be that of the earlier frame.
    const double before = realEngine->currentTime();
    run("frame-step");
    ASSERT_TRUE(waitFor("playbackRestarted", 3));
    // 25 frames a second: one frame is 0.04 s, forward and back.
    EXPECT_NEAR(realEngine->currentTime() - before, 0.04, 0.005);
    run("frame-back-step");
    ASSERT_TRUE(waitFor("playbackRestarted", 4));
    EXPECT_NEAR(realEngine->currentTime(), before, 0.005);
}

TEST_F(EngineIntegrationTest, StoppingAtAPositionWritesItAndReopeningResumes) {
    // This suite does not share the resume fixture's set-up, so both privacy switches are turned
    // off here; with either one on, nothing would be written or resumed.
    setPreference(Preference::Key::incognitoMode, false);
    controller->setPrivacyModeEnabled(false);
    const auto path = testMediaPath("long.mp4");
    open(path, true);
    ASSERT_TRUE(waitFor("fileLoaded"));
    // The file's text is compared without tolerance, so the seek has to be exact: landing on a
    // nearby key frame would store another number than 4.5.
    run("seek", {"4.5", "absolute+exact"});
    ASSERT_TRUE(waitFor("playbackRestarted", 2));
    ASSERT_EQ(run("write-watch-later-config"), 0);
    std::ifstream file(Utility::watchLaterURL() / Utility::mirlResumeMd5(path));
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "start=4.5\n");

    run("stop");
    open(path, true);
    ASSERT_TRUE(waitFor("fileLoaded", 2));
    // The resume seek's completion is the only restart of the second load.
    ASSERT_TRUE(waitFor("playbackRestarted", 3));
    // Leaves time for a fourth restart to show up. The three expected ones are the first load, the
    // seek to 4.5 and the resume seek of the second load.
    RunLoop::runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(count("playbackRestarted"), 3u);
    EXPECT_NEAR(realEngine->currentTime(), 4.5, 0.05);
}

TEST_F(EngineIntegrationTest, ADamagedFileIsReportedAndEndsTheLoad) {
    open(testMediaPath("garbage.bin"), false);
    ASSERT_TRUE(waitFor("fileEnded(false)"));
    // Only the fixed beginning of the message is matched here; the reason after it is left open.
    // The load ends with fileEnded(false) and without any fileLoaded before it.
    EXPECT_THAT(player.calls, Contains(HasSubstr("osd custom Playback failed: ")));
    EXPECT_EQ(count("fileLoaded"), 0u);
    drain();
    EXPECT_TRUE(realEngine->isIdle());
}

TEST_F(EngineIntegrationTest, AnEncryptedFileWithoutItsPasswordIsReported) {
    // Plain text under a name ending in .mirl, opened with no password given. Unlike the damaged
    // clip above, the whole message is compared, and it names neither the file nor its path.
    const fs::path locked = scratch / "movie.mp4.mirl";
    std::ofstream(locked) << "not a container the engine may read as media";
    open(locked.string(), false);
    ASSERT_TRUE(waitFor("fileEnded(false)"));
    EXPECT_THAT(player.calls,
                Contains("osd custom Playback failed: the media could not be opened."));
    EXPECT_EQ(count("fileLoaded"), 0u);
}

TEST_F(EngineIntegrationTest, SpeedZeroPausesAndResumesAtTheEarlierRate) {
    open(testMediaPath("long.mp4"), false);
    ASSERT_TRUE(waitFor("fileLoaded"));
    controller->setDouble("speed", 1.5, Level::debug);
    // Speed 0 acts as a pause and does not overwrite the stored rate, which stays 1.5. Clearing
    // the pause flag then hands 1.5 back to the AVPlayer, so no caller has to remember the earlier
    // speed.
    controller->setDouble("speed", 0, Level::debug);
    EXPECT_TRUE(realEngine->isPausedFlag());
    EXPECT_FLOAT_EQ(realEngine->playbackRate(), 1.5f);
    controller->setFlag("pause", false, Level::debug);
    EXPECT_FALSE(realEngine->isPausedFlag());
    EXPECT_FLOAT_EQ(realEngine->avPlayer().rate(), 1.5f);
}

TEST_F(EngineIntegrationTest, AMediaPathWithoutAURLEndsTheFileBeforeGoingIdle) {
    player.listenTo("idle-active");
    // No scheme before "://": no URL, escaped or not.
    ASSERT_EQ(run("loadfile", {"://not a url"}), 0);
    drain();
    const auto ended = std::find(player.calls.begin(), player.calls.end(), "fileEnded(false)");
    const auto idle =
        std::find(player.calls.begin(), player.calls.end(), "event playback.idle-active.changed");
    // Both events must be found before their order is compared. If the idle event were missing,
    // its iterator would be end(), and any found fileEnded would pass as coming earlier.
    ASSERT_NE(ended, player.calls.end());
    ASSERT_NE(idle, player.calls.end());
    EXPECT_LT(ended, idle);
    // The log gives the length of the input and not the input: "://not a url" has 12 characters,
    // and its text must not appear.
    EXPECT_TRUE(logged("AVPlayerEngine: invalid URL input characters=12"));
    EXPECT_FALSE(logged("not a url"));
}

TEST_F(EngineIntegrationTest, ShutdownGoesIdleBeforeItReports) {
    player.listenTo("idle-active");
    open(testMediaPath("basic.mp4"), true);
    ASSERT_TRUE(waitFor("fileLoaded"));
    drain();
    // The list is compared as a whole, so the load's calls are removed first. Idle has to be
    // announced before the shutdown report, so a listener that stops at the report has already
    // seen the idle change.
    player.calls.clear();
    controller->playbackQuit();
    ASSERT_TRUE(waitFor("playbackHasShutdown"));
    drain();
    EXPECT_THAT(player.calls,
                ::testing::ElementsAre("idleActiveChanged", "event playback.idle-active.changed",
                                       "playbackHasShutdown"));
    EXPECT_EQ(realEngine->currentPath(), std::nullopt);
}

TEST_F(EngineIntegrationTest, TheEndOfTheFileIsReportedUnlessItLoops) {
    open(testMediaPath("basic.mp4"), false);
    ASSERT_TRUE(waitFor("fileLoaded"));
    run("set", {"loop-file", "inf"});
    // The clip lasts 4 s, so it runs out about 0.3 s after this seek. The restarts are then the
    // load, this seek and the loop's own seek to the start, which makes three.
    run("seek", {"3.7", "absolute+exact"});
    ASSERT_TRUE(waitFor("playbackRestarted", 3)) << "the loop seeks back to the start";
    EXPECT_EQ(count("fileEnded(false)"), 0u);
    // Back at the start, the file is no longer at its end.
    EXPECT_FALSE(realEngine->eofReached());

    // The same seek with looping off now lets the clip run out, and only this time does the file
    // end.
    run("set", {"loop-file", "no"});
    run("seek", {"3.7", "absolute+exact"});
    ASSERT_TRUE(waitFor("fileEnded(false)"));
}

TEST_F(EngineIntegrationTest, ARotatedClipShowsUprightAndAudioHasNoSize) {
    open(testMediaPath("rotated.mp4"), true);
    ASSERT_TRUE(waitFor("fileLoaded"));
    // The size can arrive after fileLoaded, so the test waits for a width above 0, for at most 10
    // s. The result is taller than wide, 240 by 320, because the rotation is already applied.
    ASSERT_TRUE(
        RunLoop::runUntil([&] { return realEngine->videoWidth() > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(realEngine->videoWidth(), 240);
    EXPECT_EQ(realEngine->videoHeight(), 320);

    run("stop");
    open(testMediaPath("audio.m4a"), true);
    ASSERT_TRUE(waitFor("fileLoaded", 2));
    // Gives a late size time to appear. Both values must be 0 again and not keep the 240 by 320 of
    // the clip before.
    RunLoop::runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(realEngine->videoWidth(), 0);
    EXPECT_EQ(realEngine->videoHeight(), 0);
}

}  // namespace
}  // namespace mirl::testing
