/*
 * Drives the process-wide manager with a fake player and a private center, then compares what was
 * published. A test edits player.current, calls updateInfo and reads the result back through
 * info(), center.playbackState() and the remote command controller. The flag passed to updateInfo
 * matters: true may start the entry or move it to another file, false refreshes or withdraws the
 * one that exists. The states list keeps the order in which the center changed, for tests where
 * the path counts as much as the end.
 */
#include "app/now_playing_info_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/recording_now_playing_target.h"
#include "app/remote_command_controller.h"
#include "platform/dispatch/dispatch_test_support.h"

namespace mirl {
namespace {

using ::testing::ElementsAre;
using State = NowPlayingCenter::PlaybackState;

// The manager and the command controller outlive a test, while player, center and states are made
// anew for it. SetUp therefore points both at this fixture, and TearDown resets both before those
// members are destroyed.
class NowPlayingInfoManagerTest : public platform::dispatch::DispatchTest {
  protected:
    void SetUp() override {
        DispatchTest::SetUp();
        useFreshPreferences();
        RemoteCommandController::resetForTesting();
        RemoteCommandController::shared().setTargetProvider(
            [this]() -> NowPlayingTarget& { return player; });
        // Artwork searches are never answered here (their own tests answer them).
        manager().resetForTesting({[](auto&&...) {}, [](auto&&...) {}, {}});
        manager().setTargetProvider([this]() -> NowPlayingTarget& { return player; });
        manager().setCenter(&center);
        // Notes the playback state at the time of a change, whatever changed. Writing the info
        // therefore adds an entry too, and the same state can appear twice in a row.
        center.onChange = [this] { states.push_back(center.playbackState()); };
        player.current.state = PlayerState::playing;
        player.current.currentURL = "file:///media/first.mp4";
        player.current.mediaKind = NowPlayingTarget::MediaKind::notAudio;
        player.current.mediaTitle = "first";
        player.current.position = 12.5;
        player.current.duration = 60;
        player.current.playSpeed = 1;
    }
    void TearDown() override {
        manager().resetForTesting();
        RemoteCommandController::resetForTesting();
        DispatchTest::TearDown();
    }
    static NowPlayingInfoManager& manager() { return NowPlayingInfoManager::shared(); }
    // Throws when nothing is published, so a test that expects no entry has to ask
    // center.nowPlayingInfo() itself.
    const NowPlayingCenter::Info& info() { return center.nowPlayingInfo().value(); }

    RecordingNowPlayingTarget player;
    NowPlayingCenter center;
    std::vector<State> states;
};

TEST_F(NowPlayingInfoManagerTest, AFileStartPublishesItsTitleTimesAndEnablesCommands) {
    manager().updateInfo(true);
    EXPECT_TRUE(manager().isActive());
    EXPECT_EQ(info().title, "first");
    EXPECT_EQ(info().mediaType, NowPlayingCenter::MediaType::video);
    EXPECT_EQ(info().assetURL, "file:///media/first.mp4");
    EXPECT_EQ(info().elapsedPlaybackTime, 12.5);
    EXPECT_EQ(info().playbackDuration, 60);
    EXPECT_EQ(info().playbackRate, 1);
    EXPECT_EQ(center.playbackState(), State::playing);
    EXPECT_TRUE(RemoteCommandController::shared().isEnabled());
}

// The first state is still unknown because the info is written before any state is set; playing
// and then paused follow. The untitled update writes info and state once each, both seen as
// paused. The rate is 0 although playSpeed stays 1.
TEST_F(NowPlayingInfoManagerTest, ATitledUpdateWhilePausedPassesThroughPlaying) {
    player.current.state = PlayerState::paused;
    manager().updateInfo(true);
    EXPECT_EQ(info().playbackRate, 0);
    EXPECT_THAT(states, ElementsAre(State::unknown, State::playing, State::paused));
    states.clear();
    manager().updateInfo(false);
    EXPECT_THAT(states, ElementsAre(State::paused, State::paused));
}

// With no entry yet, an untitled update publishes nothing even though the player is playing. Once
// first.mp4 is published, the same call leaves both its URL and title in place after the player
// has moved on to second.mp4.
TEST_F(NowPlayingInfoManagerTest, AnUntitledUpdateCannotStartOrMoveTheEntry) {
    manager().updateInfo(false);
    EXPECT_FALSE(manager().isActive());
    EXPECT_FALSE(center.nowPlayingInfo());
    manager().updateInfo(true);
    player.current.currentURL = "file:///media/second.mp4";
    player.current.mediaTitle = "second";
    manager().updateInfo(false);
    EXPECT_EQ(info().assetURL, "file:///media/first.mp4");
    EXPECT_EQ(info().title, "first");
    manager().updateInfo(true);
    EXPECT_EQ(info().assetURL, "file:///media/second.mp4");
    EXPECT_EQ(info().title, "second");
}

// The snapshot still carries "Album" and "Band" when the second file starts, so their absence from
// the entry shows that the media kind decides, not whether the strings are empty.
TEST_F(NowPlayingInfoManagerTest, AudioPublishesMusicFieldsAndVideoDropsThem) {
    player.current.mediaKind = NowPlayingTarget::MediaKind::audio;
    player.current.musicTitle = "Song";
    player.current.musicAlbum = "Album";
    player.current.musicArtist = "Band";
    manager().updateInfo(true);
    EXPECT_EQ(info().mediaType, NowPlayingCenter::MediaType::audio);
    EXPECT_EQ(info().title, "Song");
    EXPECT_EQ(info().albumTitle, "Album");
    EXPECT_EQ(info().artist, "Band");
    player.current.mediaKind = NowPlayingTarget::MediaKind::notAudio;
    player.current.currentURL = "file:///media/video.mkv";
    player.current.mediaTitle = "video";
    manager().updateInfo(true);
    EXPECT_EQ(info().mediaType, NowPlayingCenter::MediaType::video);
    EXPECT_EQ(info().title, "video");
    EXPECT_FALSE(info().albumTitle);
    EXPECT_FALSE(info().artist);
}

TEST_F(NowPlayingInfoManagerTest, TheMusicFieldsFollowWhenTheKindIsKnownOnlyLater) {
    // At the file's start nobody knows yet that it is music.
    player.current.mediaKind = NowPlayingTarget::MediaKind::unknown;
    player.current.mediaTitle = "song.flac";
    manager().updateInfo(true);
    EXPECT_EQ(info().title, "song.flac");
    player.current.mediaKind = NowPlayingTarget::MediaKind::audio;
    player.current.musicTitle = "Song";
    player.current.musicArtist = "Band";
    // The change from unknown to audio makes even an untitled update write the title fields. The
    // next one finds the kind unchanged, so "Other" is not published.
    manager().updateInfo(false);
    EXPECT_EQ(info().mediaType, NowPlayingCenter::MediaType::audio);
    EXPECT_EQ(info().title, "Song");
    EXPECT_EQ(info().artist, "Band");
    // Later untitled updates leave the fields alone.
    player.current.musicTitle = "Other";
    manager().updateInfo(false);
    EXPECT_EQ(info().title, "Song");
}

// Position and duration are optional in the snapshot; unknown ones are published as 0 and not left
// out.
TEST_F(NowPlayingInfoManagerTest, MissingTimesPublishZero) {
    player.current.position.reset();
    player.current.duration.reset();
    manager().updateInfo(true);
    EXPECT_EQ(info().elapsedPlaybackTime, 0);
    EXPECT_EQ(info().playbackDuration, 0);
}

TEST_F(NowPlayingInfoManagerTest, StoppingWithdrawsTheEntryOnce) {
    manager().updateInfo(true);
    player.current.state = PlayerState::idle;
    manager().updateInfo(false);
    EXPECT_FALSE(center.nowPlayingInfo());
    EXPECT_EQ(center.playbackState(), State::stopped);
    EXPECT_FALSE(manager().isActive());
    EXPECT_FALSE(RemoteCommandController::shared().isEnabled());
    states.clear();
    // With the entry already withdrawn, a further update while idle must not touch the center at
    // all, or onChange would have added a state.
    manager().updateInfo(false);
    EXPECT_TRUE(states.empty());
}

// The player still counts as playing here, so a missing URL means skipping the refresh: the old
// position 12.5 stays and 30 is not published.
TEST_F(NowPlayingInfoManagerTest, NoCurrentURLChangesNothing) {
    manager().updateInfo(true);
    player.current.currentURL.reset();
    player.current.position = 30;
    manager().updateInfo(false);
    EXPECT_EQ(info().elapsedPlaybackTime, 12.5);
}

// The next file of the player fails to open: the player is left loading
// without a file, and the entry of the file before goes.
TEST_F(NowPlayingInfoManagerTest, AFailedOpenWithdrawsTheEntry) {
    manager().updateInfo(true);
    // Unlike a playing player without a URL, which leaves the entry alone, a loading one without a
    // URL has it withdrawn.
    player.current.state = PlayerState::loading;
    player.current.currentURL.reset();
    manager().updateInfo(false);
    EXPECT_FALSE(center.nowPlayingInfo());
    EXPECT_EQ(center.playbackState(), State::stopped);
    EXPECT_FALSE(RemoteCommandController::shared().isEnabled());
}

TEST_F(NowPlayingInfoManagerTest, WithMediaKeysOffNothingIsPublished) {
    // SetUp has already prepared preferences and controller with the media keys on, so both are
    // prepared again before the first update.
    useFreshPreferences(false);
    RemoteCommandController::resetForTesting();
    manager().updateInfo(true);
    EXPECT_FALSE(center.nowPlayingInfo());
    EXPECT_FALSE(RemoteCommandController::shared().isEnabled());
}

}  // namespace
}  // namespace mirl
