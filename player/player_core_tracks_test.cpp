/*
 * Checks how a player turns its playback engine's answers into track lists, selected track
 * numbers, a display size, titles and an audio-or-video verdict, along with notification posting
 * and ticket checks. The fixture plants values in the controller's node, int and string maps, a
 * test calls a player method, and the result is read from PlaybackInfo, the return value or the
 * captured log. Set-up clears the log, so a test that compares it whole sees just the lines its
 * own calls wrote.
 */
#include <gtest/gtest.h>

#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using Status = PlayerCore::CurrentMediaIsAudioStatus;

TrackEntry entry(std::int64_t id, const std::string& type, bool albumart = false) {
    TrackEntry track = trackEntry(id, type);
    // The key is added on request and otherwise not touched, so ordinary tracks keep whatever
    // trackEntry gives them.
    if (albumart) track["albumart"] = true;
    return track;
}

class TrackInfoTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        lines.clear();
    }
    PlaybackInfo& info() { return player->info(); }
    // Replaces the whole list and parses it at once. The vector goes into the node map under its
    // own type, which matters because a std::any can be cast back only to exactly the type stored
    // in it.
    void haveTracks(std::vector<TrackEntry> entries) {
        playback->nodes["track-list"] = std::move(entries);
        player->getTrackInfo();
    }
};

TEST_F(TrackInfoTest, TracksAreSortedByTypeAndSecondSubtitlesDropped) {
    // Track 5 lands in none of the three lists and leaves no log line either, unlike a map that
    // cannot be read as a track. Both subtitles keep their order.
    haveTracks({entry(1, "video"), entry(2, "audio"), entry(3, "sub"), entry(4, "sub"),
                entry(5, "secondSub")});
    EXPECT_EQ(trackIds(info().videoTracks), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(trackIds(info().audioTracks), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(trackIds(info().subTracks.get()), (std::vector<std::int64_t>{3, 4}));
    EXPECT_TRUE(lines.empty());
}

TEST_F(TrackInfoTest, AMissingOrMalformedListEmptiesEveryListWithOneErrorLine) {
    // The cases are a missing node, a node of the wrong type, and a vector whose elements are the
    // wrong kind of map. The last one is empty, yet it still fails, because the cast looks at the
    // type and not at the contents.
    for (const std::any& node : {std::any(), std::any(std::string("track-list")),
                                 std::any(std::vector<std::map<std::string, std::string>>{})}) {
        // The lists are filled first, so finding them empty afterwards proves that a failed cast
        // clears old tracks instead of leaving them.
        haveTracks({entry(1, "video"), entry(2, "audio"), entry(3, "sub")});
        lines.clear();
        // An empty std::any in the loop stands for "no such key", so the node is erased and not
        // put back.
        playback->nodes.erase("track-list");
        if (node.has_value()) playback->nodes["track-list"] = node;
        player->getTrackInfo();
        EXPECT_TRUE(info().videoTracks.empty());
        EXPECT_TRUE(info().audioTracks.empty());
        EXPECT_TRUE(info().subTracks.get().empty());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(
            lines[0].starts_with("[e] Cast of playback node failed while getting track list: "))
            << lines[0];
    }
}

TEST_F(TrackInfoTest, AMapThatIsNoTrackIsSkippedAndLogged) {
    TrackEntry noType = entry(2, "audio");
    noType.erase("type");
    TrackEntry noFlag = entry(3, "sub");
    noFlag.erase("forced");
    // One bad map does not stop the parse: tracks 2 and 3 are skipped with a line each, while 1
    // and 4 on either side of them are kept.
    haveTracks({entry(1, "video"), noType, noFlag, entry(4, "sub")});
    EXPECT_EQ(trackIds(info().videoTracks), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(info().audioTracks.empty());
    EXPECT_EQ(trackIds(info().subTracks.get()), (std::vector<std::int64_t>{4}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "[e] Unable to construct PlaybackTrack from playback node map: [\"default\": false, "
              "\"external\": false, \"forced\": false, \"id\": 2, \"image\": false, "
              "\"selected\": false]");
}

TEST_F(TrackInfoTest, SelectionsAreCopiedAsTheControllerAnswers) {
    playback->ints = {{"aid", 2}, {"vid", 0}, {"sid", 7}};
    player->getSelectedTracks();
    EXPECT_EQ(info().aid.get(), 2);
    EXPECT_EQ(info().vid.get(), 0);
    EXPECT_EQ(info().sid.get(), 7);
    // No second subtitle is planted, and its selection reads as 0.
    EXPECT_EQ(info().secondSid.get(), 0);
}

TEST_F(TrackInfoTest, TheShownSizeFollowsTheNetRotation) {
    struct Case {
        std::optional<std::int64_t> width, height;
        std::int64_t paramsRotate, videoRotate;
        std::pair<std::int64_t, std::int64_t> shown;
    };
    // The net turn is the file's rotation minus the player's. 90-90 is 0 and keeps 1920x1080; 0-90
    // and 0-270 are odd quarter turns and swap the sides; 180 keeps them. In the last two rows a
    // side of zero is replaced on its own, width by 640 and height by 360, while the other side
    // stays.
    for (const auto& c :
         {Case{1920, 1080, 90, 0, {1080, 1920}}, Case{1920, 1080, 90, 90, {1920, 1080}},
          Case{1920, 1080, 0, 90, {1080, 1920}}, Case{1920, 1080, 180, 0, {1920, 1080}},
          Case{1920, 1080, 0, 270, {1080, 1920}}, Case{0, 720, 0, 0, {640, 720}},
          Case{1280, 0, 0, 0, {1280, 360}}}) {
        info().displayWidth = c.width;
        info().displayHeight = c.height;
        playback->ints["video-params/rotate"] = c.paramsRotate;
        playback->ints["video-rotate"] = c.videoRotate;
        EXPECT_EQ(player->videoSizeForDisplay(), c.shown)
            << *c.width << "x" << *c.height << " " << c.paramsRotate << "-" << c.videoRotate;
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(TrackInfoTest, AnUnknownDisplaySizeFallsBackWithAWarning) {
    // One missing side discards the known one too: the pair becomes 640x360, not 1920x360. The
    // rotation of 90 still applies, which gives 360x640.
    info().displayWidth = 1920;
    info().displayHeight.reset();
    playback->ints["video-params/rotate"] = 90;
    EXPECT_EQ(player->videoSizeForDisplay(), (std::pair<std::int64_t, std::int64_t>{360, 640}));
    EXPECT_EQ(lines, (Lines{"[w] videoSizeForDisplay: Cannot get dwidth and dheight"}));
}

TEST_F(TrackInfoTest, TheTitleFallsBackToTheWholePath) {
    // With neither a URL nor a media title the answer is an empty string.
    EXPECT_EQ(player->getMediaTitle(true), "");
    info().setCurrentURL(file("/media/show/episode.01.mkv"));
    // The flag chooses between the full path and the path without its extension. Just the last dot
    // counts, so "episode.01.mkv" loses ".mkv" and keeps ".01".
    EXPECT_EQ(player->getMediaTitle(true), "/media/show/episode.01.mkv");
    EXPECT_EQ(player->getMediaTitle(false), "/media/show/episode.01");
    // A dot that begins the file name starts no extension, so the name is not cut down to nothing.
    info().setCurrentURL(file("/media/.hidden"));
    EXPECT_EQ(player->getMediaTitle(false), "/media/.hidden");
    playback->strings["media-title"] = "Episode One";
    EXPECT_EQ(player->getMediaTitle(false), "Episode One");
}

TEST_F(TrackInfoTest, MusicMetadataMissingPartsAreEmpty) {
    EXPECT_EQ(player->getMusicMetadata(), (PlayerCore::MusicMetadata{"", "", ""}));
    playback->strings["media-title"] = "Song";
    playback->strings["metadata/by-key/artist"] = "Band";
    EXPECT_EQ(player->getMusicMetadata(), (PlayerCore::MusicMetadata{"Song", "", "Band"}));
    // A title tag wins over the media title, which is only the file's name.
    playback->strings["metadata/by-key/title"] = "Harbour Lights";
    EXPECT_EQ(player->getMusicMetadata().title, "Harbour Lights");
    // An empty tag counts as a missing one, so the media title is used again.
    playback->strings["metadata/by-key/title"] = "";
    EXPECT_EQ(player->getMusicMetadata().title, "Song");
}

TEST_F(TrackInfoTest, MediaIsAudioUnlessAVideoTrackIsAPicture) {
    struct Case {
        std::vector<TrackEntry> tracks;
        Status status;
    };
    // An audio track beside album art is audio, as is audio alone. A video track that is not album
    // art makes the media notAudio, even when a picture comes before it. Without audio or video
    // tracks the answer is unknown.
    for (const auto& c :
         {Case{{}, Status::unknown}, Case{{entry(1, "sub")}, Status::unknown},
          Case{{entry(1, "audio"), entry(2, "audio"), entry(3, "video", true)}, Status::isAudio},
          Case{{entry(1, "audio")}, Status::isAudio},
          Case{{entry(1, "video", true), entry(2, "video")}, Status::notAudio},
          Case{{entry(1, "video")}, Status::notAudio}}) {
        haveTracks(c.tracks);
        EXPECT_EQ(player->checkCurrentMediaIsAudio(), c.status) << c.tracks.size();
    }
}

TEST_F(TrackInfoTest, NotificationsCarryThePlayer) {
    std::vector<std::any> objects;
    const auto center = NotificationCenter::defaultCenter();
    const auto observer = center->addObserver(
        notification_names::mirlFileLoaded(),
        [&](const Notification& notification) { objects.push_back(notification.object); });
    player->postNotification(notification_names::mirlFileLoaded());
    // The observer holds a reference to a local vector, so it is removed before the ASSERT below,
    // which would leave the function early on failure.
    center->removeObserver(observer);
    ASSERT_EQ(objects.size(), 1u);
    // The cast must name PlayerCore* exactly, so it also fixes the pointer type that observers can
    // rely on.
    EXPECT_EQ(std::any_cast<PlayerCore*>(objects[0]), player);
}

TEST_F(TrackInfoTest, OnlyTheCurrentTicketPasses) {
    // Each advance hands out a new ticket and thereby expires the one before, which is how work
    // begun for an earlier file can notice that it is out of date.
    const auto older = player->backgroundFileTaskGate.advance();
    const auto current = player->backgroundFileTaskGate.advance();
    EXPECT_NO_THROW(player->checkTicket(current));
    EXPECT_THROW(player->checkTicket(older), PlayerCore::TicketExpiredError);
}

}  // namespace
}  // namespace mirl::testing
