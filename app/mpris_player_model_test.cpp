#include "app/mpris_player_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mirl {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = RemoteCommandAction::Kind;
using namespace std::chrono_literals;

class MprisPlayerModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        NowPlayingCenter::Info info;
        info.title = "Clip";
        info.albumTitle = "Album";
        info.artist = "Band";
        info.assetURL = "https://user:secret@example.net/v/clip.mp4?x=1";
        info.playbackDuration = 60;
        info.elapsedPlaybackTime = 10;
        info.playbackRate = 1;
        center.setNowPlayingInfo(info);
        center.setPlaybackState(NowPlayingCenter::PlaybackState::playing);
    }
    void setPosition(double seconds) {
        NowPlayingCenter::Info info = *center.nowPlayingInfo();
        info.elapsedPlaybackTime = seconds;
        center.setNowPlayingInfo(info);
    }

    NowPlayingCenter center;
    MprisPlayerModel model;
    MprisPlayerModel::Clock::time_point start{};
};

TEST_F(MprisPlayerModelTest, TheEntryBecomesMetadataAndItsChangesAreNamed) {
    EXPECT_THAT(model.update(center, false, start),
                ElementsAre("PlaybackStatus", "CanSeek", "Metadata"));
    const MprisPlayerModel::Properties& shown = model.properties();
    EXPECT_EQ(shown.playbackStatus, "Playing");
    EXPECT_EQ(shown.metadata.trackId, "/org/mpris/MediaPlayer2/MirlPlay/track/1");
    EXPECT_EQ(shown.metadata.lengthMicroseconds, 60'000'000);
    EXPECT_EQ(shown.metadata.title, "Clip");
    EXPECT_EQ(shown.metadata.album, "Album");
    EXPECT_THAT(shown.metadata.artist, ElementsAre("Band"));
    EXPECT_EQ(shown.metadata.url, "https://example.net/v/clip.mp4?x=1");
    EXPECT_THAT(model.update(center, false, start + 1s), IsEmpty());

    center.setPlaybackState(NowPlayingCenter::PlaybackState::paused);
    EXPECT_THAT(model.update(center, false, start + 1s), ElementsAre("PlaybackStatus"));

    NowPlayingCenter::Info next = *center.nowPlayingInfo();
    next.assetURL = "file:///other.mkv";
    next.loopsFile = true;
    next.playbackRate = 2;
    next.speed = 2;
    center.setNowPlayingInfo(next);
    EXPECT_THAT(model.update(center, false, start + 2s),
                ElementsAre("LoopStatus", "Rate", "Metadata"));
    EXPECT_EQ(model.properties().metadata.trackId, "/org/mpris/MediaPlayer2/MirlPlay/track/2");

    center.setNowPlayingInfo(std::nullopt);
    center.setPlaybackState(NowPlayingCenter::PlaybackState::stopped);
    model.update(center, false, start + 3s);
    EXPECT_EQ(model.properties().playbackStatus, "Stopped");
    EXPECT_EQ(model.properties().metadata.trackId, MprisPlayerModel::noTrack);
}

TEST_F(MprisPlayerModelTest, PrivacyModeShowsStateAndTimesButNoTitleOrURL) {
    model.update(center, true, start);
    const MprisPlayerModel::Properties& shown = model.properties();
    EXPECT_EQ(shown.playbackStatus, "Playing");
    EXPECT_EQ(shown.metadata.lengthMicroseconds, 60'000'000);
    EXPECT_FALSE(shown.metadata.title);
    EXPECT_FALSE(shown.metadata.album);
    EXPECT_THAT(shown.metadata.artist, IsEmpty());
    EXPECT_FALSE(shown.metadata.url);
    EXPECT_EQ(model.positionMicroseconds(start + 2s), 12'000'000);
}

TEST_F(MprisPlayerModelTest, PositionRunsOnWhilePlayingAndAJumpIsASeek) {
    model.update(center, false, start);
    EXPECT_FALSE(model.takeSeekedPosition());
    EXPECT_EQ(model.positionMicroseconds(start + 5s), 15'000'000);
    EXPECT_EQ(model.positionMicroseconds(start + 100s), 60'000'000);
    setPosition(15.2);
    model.update(center, false, start + 5s);
    EXPECT_FALSE(model.takeSeekedPosition());
    setPosition(25.2);
    model.update(center, false, start + 5s);
    EXPECT_EQ(model.takeSeekedPosition(), 25'200'000);
    EXPECT_FALSE(model.takeSeekedPosition());
    center.setPlaybackState(NowPlayingCenter::PlaybackState::paused);
    model.update(center, false, start + 5s);
    EXPECT_EQ(model.positionMicroseconds(start + 50s), 25'200'000);
}

TEST_F(MprisPlayerModelTest, RequestsBecomeRemoteCommands) {
    EXPECT_EQ(MprisPlayerModel::seekAction(10'000'000),
              (RemoteCommandAction{Kind::skipForward, 10}));
    EXPECT_EQ(MprisPlayerModel::seekAction(-2'500'000),
              (RemoteCommandAction{Kind::skipBackward, 2.5}));
    EXPECT_FALSE(MprisPlayerModel::seekAction(0));
    EXPECT_EQ(MprisPlayerModel::rateAction(1.5),
              (RemoteCommandAction{Kind::changePlaybackRate, 1.5}));
    EXPECT_EQ(MprisPlayerModel::rateAction(0), (RemoteCommandAction{Kind::pause}));

    model.update(center, false, start);
    const std::string track = model.properties().metadata.trackId;
    EXPECT_EQ(model.setPositionAction(track, 30'000'000),
              (RemoteCommandAction{Kind::changePlaybackPosition, 30}));
    EXPECT_FALSE(model.setPositionAction("/org/mpris/MediaPlayer2/MirlPlay/track/9", 30'000'000));
    EXPECT_FALSE(model.setPositionAction(track, -1));
    EXPECT_FALSE(model.setPositionAction(track, 61'000'000));

    // The mode named is set, also where it equals what was published last:
    // that can lag behind the player.
    EXPECT_EQ(model.loopStatusAction("Track"), (RemoteCommandAction{Kind::setFileLoop, 1}));
    EXPECT_EQ(model.loopStatusAction("None"), (RemoteCommandAction{Kind::setFileLoop, 0}));
    EXPECT_FALSE(model.loopStatusAction("Playlist"));
}

// Paused, the entry's rate is 0, but the player's speed is what Rate says.
TEST_F(MprisPlayerModelTest, RateIsThePlayersSpeedAlsoWhilePaused) {
    NowPlayingCenter::Info paused = *center.nowPlayingInfo();
    paused.playbackRate = 0;
    paused.speed = 1.5;
    center.setNowPlayingInfo(paused);
    center.setPlaybackState(NowPlayingCenter::PlaybackState::paused);
    model.update(center, false, start);
    EXPECT_EQ(model.properties().rate, 1.5);
    EXPECT_EQ(model.positionMicroseconds(start + 5s), 10'000'000) << "paused, yet it moved";
}

}  // namespace
}  // namespace mirl
