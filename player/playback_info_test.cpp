/*
 * Tests the state model on its own, with an owner that records log lines and counts Now Playing
 * refreshes in place of a real player. The state tests drive setState and read the effect from the
 * model and from that owner. The others set members directly and check what the lookups, the
 * clamping and the caches make of them. A sleep backend that does nothing is installed before each
 * test, because changes to playing, paused or idle reach SleepPreventer.
 */
#include "player/playback_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/sleep_preventer.h"
#include "foundation/utility_resume_positions.h"

namespace mirl {
namespace {

struct RecordingOwner : PlaybackInfo::Owner {
    // Mutable because log() is const in the interface and still has to record its line.
    mutable std::vector<std::string> lines;
    bool lastActive = false;
    int nowPlayingRefreshes = 0;

    void log(const std::string& message, Logger::Level level) const override {
        lines.push_back("[" + std::string(Logger::shortForm(level)) + "] " + message);
    }
    bool isLastActive() const override { return lastActive; }
    void refreshNowPlaying() override { ++nowPlayingRefreshes; }
};

struct QuietSleepBackend : SleepPreventer::Backend {
    void inhibit(bool, std::string_view) override {}
    void release() override {}
};

class PlaybackInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The backend is set through a static call and so is not tied to one model; installing it
        // here covers the models that tests create themselves.
        SleepPreventer::setBackendForTesting(std::make_unique<QuietSleepBackend>());
    }

    // Walks the guard from idle into the wanted state along allowed steps.
    void bringTo(PlaybackInfo& model, PlayerState state) {
        // One step from idle is enough for most states. shutDown needs two, since idle to shutDown
        // is blocked, and idle needs none, being the initial state. A state without an entry makes
        // at() throw.
        static const std::map<PlayerState, std::vector<PlayerState>> paths = {
            {PlayerState::loading, {PlayerState::loading}},
            {PlayerState::starting, {PlayerState::starting}},
            {PlayerState::loaded, {PlayerState::loaded}},
            {PlayerState::playing, {PlayerState::playing}},
            {PlayerState::paused, {PlayerState::paused}},
            {PlayerState::stopping, {PlayerState::stopping}},
            {PlayerState::idle, {}},
            {PlayerState::shuttingDown, {PlayerState::shuttingDown}},
            {PlayerState::shutDown, {PlayerState::shuttingDown, PlayerState::shutDown}},
        };
        for (auto step : paths.at(state)) model.setState(step);
        // A failed ASSERT leaves only this helper and not the calling test, which would go on with
        // a model in the wrong state.
        ASSERT_EQ(model.state(), state);
    }

    RecordingOwner owner;
};

// The order fixes the meaning of the columns in the table below: column 0 is loading, column 6
// idle, column 8 shutDown. Reordering the list without rewriting the rows would check the wrong
// pairs.
constexpr PlayerState allStates[] = {
    PlayerState::loading, PlayerState::starting,     PlayerState::loaded,
    PlayerState::playing, PlayerState::paused,       PlayerState::stopping,
    PlayerState::idle,    PlayerState::shuttingDown, PlayerState::shutDown,
};

TEST_F(PlaybackInfoTest, StateGuardFollowsTheWholeTable) {
    // Row: from; columns in case order; 1 = the change sticks.
    const std::map<PlayerState, std::string> allowed = {
        {PlayerState::loading, "-11111011"},  {PlayerState::starting, "1-1111111"},
        {PlayerState::loaded, "11-111111"},   {PlayerState::playing, "111-11111"},
        {PlayerState::paused, "1111-1111"},   {PlayerState::stopping, "000000100"},
        {PlayerState::idle, "111111-11"},     {PlayerState::shuttingDown, "000000001"},
        {PlayerState::shutDown, "00000000-"},
    };
    for (auto from : allStates) {
        for (std::size_t column = 0; column < 9; ++column) {
            const PlayerState to = allStates[column];
            // The dash in each row. A change to the same state logs nothing, so it would fail the
            // check for exactly one line.
            if (from == to) continue;
            // Every pair gets its own owner and model, since a model that has reached shutDown
            // cannot be brought anywhere else.
            RecordingOwner fresh;
            PlaybackInfo model(fresh);
            bringTo(model, from);
            // Removes the lines that bringTo caused, leaving only the one for the change under
            // test.
            fresh.lines.clear();
            model.setState(to);
            // For example, the row for stopping is "000000100": only column 6, idle, sticks, and
            // the other changes must be logged as blocked and leave the state alone.
            const bool sticks = allowed.at(from)[column] == '1';
            const std::string change =
                "from " + std::string(name(from)) + " to " + std::string(name(to));
            SCOPED_TRACE(change);
            // Has to be an ASSERT, because lines[0] is read next and an empty list would make that
            // access invalid.
            ASSERT_EQ(fresh.lines.size(), 1u);
            if (sticks) {
                EXPECT_EQ(model.state(), to);
                EXPECT_EQ(fresh.lines[0], "[d] State changed " + change);
            } else {
                EXPECT_EQ(model.state(), from);
                EXPECT_EQ(fresh.lines[0], "[e] Blocked attempt to change state " + change);
            }
        }
    }
}

TEST_F(PlaybackInfoTest, SameStateAgainLogsAndRefreshesNothing) {
    PlaybackInfo model(owner);
    // A new model is already idle, so this is a change to the same state. Going idle from
    // elsewhere would refresh Now Playing.
    model.setState(PlayerState::idle);
    EXPECT_TRUE(owner.lines.empty());
    EXPECT_EQ(owner.nowPlayingRefreshes, 0);
}

TEST_F(PlaybackInfoTest, NowPlayingFollowsIdleForAnyPlayerAndPlayingForTheLastActiveOnly) {
    PlaybackInfo model(owner);
    model.setState(PlayerState::playing);
    EXPECT_EQ(owner.nowPlayingRefreshes, 0);
    // Going idle refreshes although this player is not the last active one, whereas playing just
    // before did not.
    model.setState(PlayerState::idle);
    EXPECT_EQ(owner.nowPlayingRefreshes, 1);
    owner.lastActive = true;
    model.setState(PlayerState::paused);
    EXPECT_EQ(owner.nowPlayingRefreshes, 2);
    // Loaded is neither playing, paused nor idle, so the count stays at 2 even for the last active
    // player.
    model.setState(PlayerState::loaded);
    EXPECT_EQ(owner.nowPlayingRefreshes, 2);
}

TEST_F(PlaybackInfoTest, CurrentURLGivesTheResumeNameOfItsPath) {
    PlaybackInfo model(owner);
    model.setCurrentURL(MediaURL{"file:///videos/a%20b.mkv"});
    // The expected name is made from the decoded path, with a blank where the URL has %20.
    // Clearing the URL must clear the name too, or a position could be kept under the previous
    // file's name.
    EXPECT_EQ(model.resumeStateMd5(), Utility::mirlResumeMd5("/videos/a b.mkv"));
    model.setCurrentURL(std::nullopt);
    EXPECT_FALSE(model.resumeStateMd5().has_value());
}

TEST_F(PlaybackInfoTest, PositionIsClampedIntoTheDuration) {
    PlaybackInfo model(owner);
    // Starts out of range on purpose of the check: -3 stays while the duration is unknown, becomes
    // 0 once it is 60, and 75 is then cut to 60.
    model.videoPosition = VideoTime(-3);
    model.constrainVideoPosition();  // no duration yet: unchanged
    EXPECT_EQ(model.videoPosition->second, -3);
    model.videoDuration = VideoTime(60);
    model.constrainVideoPosition();
    EXPECT_EQ(model.videoPosition->second, 0);
    model.videoPosition = VideoTime(75);
    model.constrainVideoPosition();
    EXPECT_EQ(model.videoPosition->second, 60);
}

PlaybackTrack track(std::int64_t id, PlaybackTrack::TrackType type, bool albumArt = false) {
    PlaybackTrack::Fields fields;
    fields.id = id;
    fields.type = type;
    fields.isAlbumart = albumArt;
    return PlaybackTrack(fields);
}

TEST_F(PlaybackInfoTest, AudioOnlyDecision) {
    using Status = PlaybackInfo::MediaIsAudioStatus;
    using Type = PlaybackTrack::TrackType;
    PlaybackInfo model(owner);
    EXPECT_EQ(model.isAudio(), Status::unknown);
    model.isNetworkResource = true;
    // There are still no tracks here, so this shows that the network flag is looked at before the
    // tracks: the answer changes from unknown to notAudio.
    EXPECT_EQ(model.isAudio(), Status::notAudio);
    model.isNetworkResource = false;
    model.audioTracks = {track(1, Type::audio)};
    EXPECT_EQ(model.isAudio(), Status::isAudio);
    // Album art is stored as a video track but does not make the file a video. The track added
    // next is a real one and tips the result, even with the album art still in the list.
    model.videoTracks = {track(1, Type::video, true)};
    EXPECT_EQ(model.isAudio(), Status::isAudio);
    model.videoTracks.push_back(track(2, Type::video));
    EXPECT_EQ(model.isAudio(), Status::notAudio);
}

TEST_F(PlaybackInfoTest, SecondSubtitleIsLookedUpInTheSharedList) {
    using Type = PlaybackTrack::TrackType;
    PlaybackInfo model(owner);
    model.subTracks.set({track(1, Type::sub), track(2, Type::sub)});
    model.sid.set(1);
    model.secondSid.set(2);
    EXPECT_EQ(model.currentTrack(Type::secondSub)->id(), 2);
    EXPECT_EQ(model.currentTrack(Type::sub)->id(), 1);
    // Nothing is selected yet at this point; after aid is set to 7 there is a selection but no
    // such track. Both must come back empty.
    EXPECT_FALSE(model.currentTrack(Type::audio).has_value());
    model.aid.set(7);
    EXPECT_FALSE(model.currentTrack(Type::audio).has_value());
}

TEST_F(PlaybackInfoTest, DurationCacheReplacesOnlyExistingEntries) {
    PlaybackInfo model(owner);
    // The first call finds no entry and must not create one, since the progress would be unknown.
    // After {5, 2} is stored, the same call changes only the duration.
    model.setCachedVideoDuration("/a.mp4", 10);
    EXPECT_FALSE(model.getCachedVideoDurationAndProgress("/a.mp4").has_value());
    model.setCachedVideoDurationAndProgress("/a.mp4", {5, 2});
    model.setCachedVideoDuration("/a.mp4", 10);
    EXPECT_EQ(model.getCachedVideoDurationAndProgress("/a.mp4"),
              (PlaybackInfo::DurationAndProgress{10, 2}));
}

TEST_F(PlaybackInfoTest, ThumbnailForASecond) {
    PlaybackInfo model(owner);
    EXPECT_FALSE(model.getThumbnail(3).has_value());
    std::vector<Thumbnail> strip(3);
    strip[0].realTime = 0;
    strip[1].realTime = 10;
    strip[2].realTime = 20;
    model.thumbnails.set(strip);
    // Pairs of the second asked for and the expected thumbnail time. An exact hit gives the one
    // before, so 10 gives 0; before the second thumbnail and at 0 it is the first, and past the
    // end it is the last.
    const std::pair<double, double> cases[] = {{5, 0}, {10, 0}, {15, 10}, {25, 20}, {0, 0}};
    for (const auto& [second, expected] : cases) {
        SCOPED_TRACE(second);
        EXPECT_EQ(model.getThumbnail(second)->realTime, expected);
    }
}

}  // namespace
}  // namespace mirl
