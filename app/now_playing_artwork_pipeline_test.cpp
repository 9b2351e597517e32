// The artwork of the media-controls entry: which picture wins, when the
// searches run, and how late answers are dropped. The searches are answered
// by hand, so every order of events can be played out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <deque>

#include "app/now_playing_artwork_renderer.h"
#include "app/now_playing_info_manager.h"
#include "app/recording_now_playing_target.h"
#include "app/remote_command_controller.h"
#include "foundation/notification_names.h"
#include "foundation/testing/log_capture.h"
#include "platform/dispatch/dispatch_test_support.h"

namespace mirl {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using Kind = NowPlayingInfoManager::ArtworkKind;

// The colour does not matter to these tests; they tell pictures apart by their size.
QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    return image;
}

// Searches that wait for the test to answer them, oldest first.
struct PendingSearches {
    // Holds one front-cover request with all that came with it, so a test can look at the tracks
    // and the flag before it answers, or after the manager has moved on.
    struct FrontCover {
        std::string url;
        std::vector<NowPlayingArtworkTrack> tracks;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::function<void(NowPlayingArtworkLoadResult)> done;
    };
    // Answers are taken from the front of the queue, so a request overtaken by a newer one is
    // still answered first. That is how the tests produce late answers.
    std::deque<FrontCover> frontCovers;
    std::deque<std::pair<std::string, std::function<void(std::optional<QImage>)>>> thumbnails;
    using Rendered = std::function<void(std::shared_ptr<const NowPlayingArtwork>)>;
    struct Render {
        QImage image;
        std::shared_ptr<std::atomic<bool>> cancelled;
        Rendered done;
    };
    // Pictures wait for answerRender while held, else are rendered at once.
    bool holdRenders = false;
    std::deque<Render> renders;
    // These count requests made, and unlike the queue lengths they do not fall when a request is
    // answered.
    int frontCoverRequests = 0, thumbnailRequests = 0;

    // The functions capture this object by pointer, so it must outlive their use by the manager.
    // The fixture sees to that by resetting the manager in TearDown.
    NowPlayingInfoManager::ArtworkSearches searches() {
        NowPlayingInfoManager::ArtworkSearches searches;
        searches.frontCover = [this](const std::string& url, auto tracks, auto cancelled,
                                     auto done) {
            ++frontCoverRequests;
            frontCovers.push_back({url, std::move(tracks), std::move(cancelled), std::move(done)});
        };
        searches.desktopThumbnail = [this](const std::string& url, auto done) {
            ++thumbnailRequests;
            thumbnails.emplace_back(url, std::move(done));
        };
        searches.render = [this](QImage image, auto cancelled, Rendered done) {
            // Calling done at once means that the picture is handed over before the answering call
            // returns, so a test can check the entry on the next line.
            if (!holdRenders) return done(NowPlayingArtworkRenderer::makeItem(image));
            renders.push_back({std::move(image), std::move(cancelled), std::move(done)});
        };
        return searches;
    }
    // Renders the picture waiting at `index`, the oldest first.
    void answerRender(std::size_t index = 0) {
        // Checked by hand because indexing an empty deque is undefined; the test then fails with a
        // message instead of crashing.
        if (index >= renders.size()) {
            ADD_FAILURE() << "no picture is waiting to be rendered at " << index;
            return;
        }
        // The render is taken out of the queue before its callback runs, because the callback may
        // lead to new requests that change the same queue.
        Render render = std::move(renders[index]);
        renders.erase(renders.begin() + static_cast<std::ptrdiff_t>(index));
        render.done(NowPlayingArtworkRenderer::makeItem(render.image));
    }
    void answerFrontCover(std::optional<QImage> image) {
        if (frontCovers.empty()) {
            ADD_FAILURE() << "no front-cover search is waiting";
            return;
        }
        auto search = std::move(frontCovers.front());
        frontCovers.pop_front();
        NowPlayingArtworkLoadResult result;
        result.image = std::move(image);
        // The same message goes with each answer, even one with a picture. It works as a marker:
        // if it shows up in the log, the manager treated the answer as current.
        result.messages.push_back({"Did not find front cover artwork", search.url,
                                   NowPlayingArtworkLoadResult::Message::Level::verbose});
        search.done(std::move(result));
    }
    void answerThumbnail(std::optional<QImage> image) {
        if (thumbnails.empty()) {
            ADD_FAILURE() << "no desktop thumbnail request is waiting";
            return;
        }
        // As with the other queues, the request is removed first, so that a new one started from
        // the callback finds the queue in order.
        auto done = std::move(thumbnails.front().second);
        thumbnails.pop_front();
        done(std::move(image));
    }
};

class NowPlayingArtworkPipelineTest : public platform::dispatch::DispatchTest {
  protected:
    // The manager is a shared object, so it is reset with the hand-answered searches before it
    // gets the provider and the centre. The player is then set up as playing a local file of 600
    // seconds.
    void SetUp() override {
        DispatchTest::SetUp();
        useFreshPreferences();
        RemoteCommandController::resetForTesting();
        manager().resetForTesting(pending.searches());
        manager().setTargetProvider([this]() -> NowPlayingTarget& { return player; });
        manager().setCenter(&center);
        player.current.state = PlayerState::playing;
        player.current.currentURL = "file:///media/first.mp4";
        player.current.mediaTitle = "first";
        player.current.duration = 600;
    }
    // The manager holds functions that point into this fixture, so it is reset here while the
    // fields are still alive.
    void TearDown() override {
        manager().resetForTesting();
        RemoteCommandController::resetForTesting();
        DispatchTest::TearDown();
    }
    static NowPlayingInfoManager& manager() { return NowPlayingInfoManager::shared(); }
    // An entry without a picture and no entry at all both give null, so tests that care about the
    // difference ask the centre directly.
    std::shared_ptr<const NowPlayingArtwork> artwork() {
        return center.nowPlayingInfo() ? center.nowPlayingInfo()->artwork : nullptr;
    }
    // One update that finds no front cover and no desktop thumbnail.
    void updateFindingNothing() {
        manager().updateInfo(true);
        pending.answerFrontCover(std::nullopt);
        // After the third attempt no desktop thumbnail is requested any more, and answering an
        // empty queue would count as a failure.
        if (!pending.thumbnails.empty()) pending.answerThumbnail(std::nullopt);
    }

    testing::LogCapture logs;
    PendingSearches pending;
    RecordingNowPlayingTarget player;
    NowPlayingCenter center;
};

TEST_F(NowPlayingArtworkPipelineTest, AFrontCoverIsInstalledAndEndsTheSearchesForThatFile) {
    manager().updateInfo(true);
    ASSERT_EQ(pending.frontCovers.size(), 1u);
    EXPECT_EQ(pending.frontCovers.front().url, "file:///media/first.mp4");
    // The picture is already above 768 on its shorter side, so its bounds stay at 3000 x 2000.
    pending.answerFrontCover(picture(3000, 2000));

    ASSERT_TRUE(artwork());
    EXPECT_EQ(artwork()->boundsSize(), QSizeF(3000, 2000));
    EXPECT_EQ(manager().artworkKind(), Kind::frontCover);
    EXPECT_THAT(logs.messages('d'), Contains(HasSubstr("Found front cover artwork")));
    // The search's own messages were current, so they were logged.
    EXPECT_THAT(logs.messages('v'), Contains(HasSubstr("Did not find front cover artwork")));

    // Two more updates for the same file must not start another search, since no other source
    // outranks a front cover.
    manager().updateInfo(false);
    manager().updateInfo(true);
    EXPECT_EQ(pending.frontCoverRequests, 1);
    EXPECT_TRUE(artwork()) << "updates keep the picture";
}

TEST_F(NowPlayingArtworkPipelineTest,
       ThreeDesktopThumbnailAttemptsThenTheSeekBarThumbnailDirectly) {
    // With a seek-bar thumbnail ready, each round that finds nothing else still ends with a
    // picture, so the kind can be checked in every round.
    player.thumbnail = picture(320, 180);
    for (int update = 1; update <= 3; ++update) {
        updateFindingNothing();
        EXPECT_EQ(pending.thumbnailRequests, update);
        EXPECT_EQ(manager().artworkKind(), Kind::oscThumbnail);
    }
    // Counts the matching lines instead of looking for one, because the point is that the message
    // is logged a single time.
    const auto maximum = [&] {
        int count = 0;
        for (const auto& line : logs.messages('v')) {
            count += line.find("Maximum number of desktop thumbnail attempts") != std::string::npos;
        }
        return count;
    };
    EXPECT_EQ(maximum(), 0);
    // The fourth round asks for a front cover again but skips the desktop thumbnail, so the
    // request count stays at 3.
    updateFindingNothing();
    EXPECT_EQ(pending.thumbnailRequests, 3) << "the fourth goes to the seek bar at once";
    EXPECT_EQ(maximum(), 1);
    updateFindingNothing();
    EXPECT_EQ(maximum(), 1) << "logged once, on the fourth";
    EXPECT_THAT(player.calls, Contains("seekBarThumbnail 60"));
    ASSERT_TRUE(artwork());
    // A small picture is raised to 768 on its shorter side.
    EXPECT_EQ(artwork()->boundsSize(), QSizeF(320.0 / 180 * 768, 768));
}

TEST_F(NowPlayingArtworkPipelineTest,
       ADesktopThumbnailOutranksTheSeekBarAndAFrontCoverOutranksBoth) {
    player.thumbnail = picture(320, 180);
    // Starts from the lowest rank. The rounds that follow each find something better, and each
    // time the better picture has to replace the one in place.
    updateFindingNothing();
    ASSERT_EQ(manager().artworkKind(), Kind::oscThumbnail);

    manager().updateInfo(true);
    // The front-cover search is answered first because the desktop thumbnail is asked for once
    // that has found nothing.
    pending.answerFrontCover(std::nullopt);
    pending.answerThumbnail(picture(256, 256));
    EXPECT_EQ(manager().artworkKind(), Kind::qlThumbnail);

    // A desktop thumbnail does not end the search for a front cover: the next update looks for one
    // again, and leaves out the step that has already succeeded.
    manager().updateInfo(false);
    pending.answerFrontCover(std::nullopt);
    EXPECT_TRUE(pending.thumbnails.empty()) << "a desktop thumbnail is not asked for again";
    EXPECT_THAT(logs.messages('v'),
                Contains(HasSubstr("Already using a desktop thumbnail for artwork")));

    manager().updateInfo(false);
    pending.answerFrontCover(picture(1000, 1000));
    EXPECT_EQ(manager().artworkKind(), Kind::frontCover);
}

TEST_F(NowPlayingArtworkPipelineTest, SeekBarThumbnailsNotReadyLeaveTheEntryWithoutAPicture) {
    // The player's thumbnail is left unset here, so the last source in line has nothing to give
    // either.
    updateFindingNothing();
    EXPECT_EQ(manager().artworkKind(), Kind::none);
    EXPECT_FALSE(artwork());
    EXPECT_THAT(logs.messages('v'), Contains(HasSubstr("OSC thumbnail not available")));
}

TEST_F(NowPlayingArtworkPipelineTest, UpdatesDuringASearchCollapseIntoOnePendingRun) {
    manager().updateInfo(true);
    // The first update has a search under way, so these three are remembered as one request to run
    // again, with one line in the log.
    manager().updateInfo(false);
    manager().updateInfo(false);
    manager().updateInfo(false);
    EXPECT_EQ(pending.frontCoverRequests, 1);
    int pendingLines = 0;
    for (const auto& line : logs.messages('v')) pendingLines += line == "Artwork update pending";
    EXPECT_EQ(pendingLines, 1);

    // Both steps of the first run are answered, since a run without a front cover goes on to the
    // desktop thumbnail before it is over.
    pending.answerFrontCover(std::nullopt);
    pending.answerThumbnail(std::nullopt);
    EXPECT_EQ(pending.frontCoverRequests, 2) << "one extra run once the search ended";
    EXPECT_THAT(logs.messages('v'), Contains("Processing pending artwork update"));
}

TEST_F(NowPlayingArtworkPipelineTest, AnswersForTheFileLeftBehindAreDropped) {
    manager().updateInfo(true);
    // This moves the first file's run on to its second step, so the switch of files happens while
    // a desktop thumbnail is awaited.
    pending.answerFrontCover(std::nullopt);
    ASSERT_EQ(pending.thumbnails.size(), 1u);

    player.current.currentURL = "file:///media/second.mp4";
    manager().updateInfo(true);
    // The old search was told to stop, and its late answer changes nothing.
    pending.answerThumbnail(picture(400, 400));
    // The late picture was good and would have been installed for the first file, so an empty
    // entry shows that it was dropped for belonging to another one.
    EXPECT_EQ(manager().artworkKind(), Kind::none);
    EXPECT_FALSE(artwork());
    EXPECT_THAT(logs.messages('v'),
                Contains(HasSubstr("Discarded stale desktop thumbnail results")));

    // The new file starts from nothing with a fresh count of attempts.
    ASSERT_EQ(pending.frontCovers.size(), 1u);
    EXPECT_EQ(pending.frontCovers.front().url, "file:///media/second.mp4");
    pending.answerFrontCover(std::nullopt);
    // One request was made for each file. The second file gets its own attempt although the first
    // one's was never used.
    EXPECT_EQ(pending.thumbnailRequests, 2);
}

TEST_F(NowPlayingArtworkPipelineTest, ASwitchCancelsTheRunningFrontCoverSearch) {
    manager().updateInfo(true);
    // Keeps a share of the flag, so it can be read whatever happens to the request after the
    // switch.
    const auto cancelled = pending.frontCovers.front().cancelled;
    player.current.currentURL = "file:///media/second.mp4";
    manager().updateInfo(true);
    EXPECT_TRUE(cancelled->load());
    // The oldest request is answered first, and that is the one for the first file; the one for
    // the second file still waits behind it.
    pending.answerFrontCover(picture(800, 800));
    EXPECT_FALSE(artwork());
    EXPECT_THAT(logs.messages('v'),
                Contains(HasSubstr("Discarded stale front cover artwork load")));
    // The stale answer's own messages are not logged.
    for (const auto& line : logs.messages('v')) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr("Did not find front cover artwork")));
    }
}

TEST_F(NowPlayingArtworkPipelineTest, OnlyTheLatestRenderedPictureOfTheCurrentFileIsShown) {
    pending.holdRenders = true;
    player.thumbnail = picture(320, 180);
    // The seek-bar picture is chosen and its render waits at index 0. The kind is recorded at that
    // point, before there is anything to show.
    updateFindingNothing();
    EXPECT_EQ(manager().artworkKind(), Kind::oscThumbnail);
    EXPECT_FALSE(artwork()) << "shown once rendered, not before";

    // A front cover found while the seek-bar picture renders takes its place,
    // whichever render ends first.
    manager().updateInfo(false);
    pending.answerFrontCover(picture(1000, 1000));
    ASSERT_EQ(pending.renders.size(), 2u);
    EXPECT_TRUE(pending.renders[0].cancelled->load()) << "the older render is stopped";
    EXPECT_FALSE(pending.renders[1].cancelled->load());
    // The newer render is answered first on purpose, which leaves the stopped one at index 0 to
    // arrive late.
    pending.answerRender(1);
    ASSERT_TRUE(artwork());
    EXPECT_EQ(artwork()->boundsSize(), QSizeF(1000, 1000));
    pending.answerRender();
    EXPECT_EQ(artwork()->boundsSize(), QSizeF(1000, 1000)) << "the older render came too late";

    // A render still running when the player moves on is dropped.
    player.current.currentURL = "file:///media/second.mp4";
    manager().updateInfo(true);
    pending.answerFrontCover(picture(600, 600));
    ASSERT_EQ(pending.renders.size(), 1u);
    // Taken before the switch, because the flag must be seen to change on the very render that was
    // started for the second file.
    const auto running = pending.renders.front().cancelled;
    player.current.currentURL = "file:///media/third.mp4";
    manager().updateInfo(true);
    EXPECT_TRUE(running->load()) << "its result is not wanted any more";
    // The render still delivers a picture in spite of its flag, so the manager has to turn it down
    // by itself.
    pending.answerRender();
    EXPECT_FALSE(artwork());
}

TEST_F(NowPlayingArtworkPipelineTest, TheRenderStopsWhenThePlayerStopsOrTheProviderGoes) {
    pending.holdRenders = true;
    manager().updateInfo(true);
    pending.answerFrontCover(picture(1000, 1000));
    ASSERT_EQ(pending.renders.size(), 1u);
    // An idle player withdraws the entry, and with it goes the use for a picture that is still
    // being rendered.
    player.current.state = PlayerState::idle;
    manager().updateInfo(false);
    EXPECT_TRUE(pending.renders.front().cancelled->load()) << "the entry was withdrawn";

    // The stopped render is removed unanswered, so that the front of the queue below is the one
    // started after playback resumed.
    pending.renders.clear();
    player.current.state = PlayerState::playing;
    manager().updateInfo(true);
    pending.answerFrontCover(picture(1000, 1000));
    ASSERT_EQ(pending.renders.size(), 1u);
    // As the application quits: nothing publishes the picture any more.
    manager().setTargetProvider(nullptr);
    EXPECT_TRUE(pending.renders.front().cancelled->load());
}

TEST_F(NowPlayingArtworkPipelineTest, StreamsNeverCarryAPicture) {
    // A picture is installed for a local file first, so the test also shows that moving to a
    // stream takes it away.
    manager().updateInfo(true);
    pending.answerFrontCover(picture(800, 800));
    ASSERT_TRUE(artwork());

    player.current.currentURL = "https://example.com/live.m3u8";
    player.current.isNetworkResource = true;
    manager().updateInfo(true);
    manager().updateInfo(false);
    EXPECT_FALSE(artwork());
    // The count still stands at the one search made for the local file, so neither update started
    // one for the stream.
    EXPECT_EQ(pending.frontCoverRequests, 1);
    EXPECT_EQ(manager().artworkKind(), Kind::none);
}

TEST_F(NowPlayingArtworkPipelineTest, WithArtworkSwitchedOffNoSearchStartsAndThePictureStays) {
    manager().updateInfo(true);
    pending.answerFrontCover(std::nullopt);
    // A desktop thumbnail is used and not a front cover, because a front cover would end the
    // searches by itself and the setting would prove nothing.
    pending.answerThumbnail(picture(300, 300));
    ASSERT_TRUE(artwork());

    Preference::set(platform::defaults::Value(false), Preference::Key::enableNowPlayingArtwork);
    manager().updateInfo(false);
    EXPECT_EQ(pending.frontCoverRequests, 1);
    EXPECT_THAT(logs.messages('v'), Contains("Showing cover artwork is disabled"));
    EXPECT_TRUE(artwork());
}

TEST_F(NowPlayingArtworkPipelineTest, APictureArrivingAfterTheEntryEndedIsNotInstalled) {
    manager().updateInfo(true);
    // The entry disappears from under the search without a new ticket.
    center.setNowPlayingInfo(std::nullopt);
    pending.answerFrontCover(picture(800, 800));
    EXPECT_FALSE(center.nowPlayingInfo());
    // The kind must stay at none as well, or the manager would take the file as already having its
    // front cover.
    EXPECT_EQ(manager().artworkKind(), Kind::none);
    EXPECT_THAT(
        logs.messages('e'),
        Contains(HasSubstr("No active Now Playing session, discarded front cover artwork")));
}

TEST_F(NowPlayingArtworkPipelineTest, MoreTrackPicturesStartANewAttempt) {
    manager().updateInfo(true);
    pending.answerFrontCover(std::nullopt);
    pending.answerThumbnail(std::nullopt);

    // The list goes from no album-art tracks to one. The track is not external, yet it still
    // counts as a new picture and is passed on to the search.
    player.current.videoTracks = {{true, false, std::nullopt}};
    NotificationCenter::defaultCenter()->post(notification_names::mirlTracklistChanged());
    EXPECT_EQ(pending.frontCoverRequests, 2);
    // The newest request is at the back of the queue, and its tracks show that the list was read
    // again when the notification came.
    ASSERT_EQ(pending.frontCovers.back().tracks.size(), 1u);
    EXPECT_TRUE(pending.frontCovers.back().tracks.front().isAlbumArt);

    pending.answerFrontCover(std::nullopt);
    pending.answerThumbnail(std::nullopt);
    // The same count again is no change.
    NotificationCenter::defaultCenter()->post(notification_names::mirlTracklistChanged());
    // The list was not changed between the two posts, so the notification alone does not start a
    // run, even with no picture found so far.
    EXPECT_EQ(pending.frontCoverRequests, 2);
}

}  // namespace
}  // namespace mirl
