#include <gtest/gtest.h>

#include <functional>

#include "foundation/notification_names.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

// A player whose window has loaded and has a video view, with the
// transcript emptied.
class PropertyHandlersTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        window->isLoaded = true;
        window->addVideoView();
        enter(PlayerState::playing);
    }

    // Any state, through one the guard lets every change out of.
    void enter(PlayerState state) {
        player->info().setState(PlayerState::starting);
        player->info().setState(state);
        shell->transcript.clear();
        discardQueuedWork();
    }
    static void discardQueuedWork() { platform::dispatch::MainQueue::discardPending(); }

    // The names of the notifications the block posts.
    static Lines postedBy(const std::function<void()>& block) {
        static const std::vector<const NotificationName*> watched = {
            &notification_names::mirlAfChanged(),         &notification_names::mirlVfChanged(),
            &notification_names::mirlMediaTitleChanged(), &notification_names::mirlVIDChanged(),
            &notification_names::mirlSIDChanged(),        &notification_names::mirlAIDChanged(),
            &notification_names::mirlTracklistChanged()};
        Lines posted;
        std::vector<NotificationCenter::ObserverId> observers;
        for (const auto* name : watched) {
            observers.push_back(NotificationCenter::defaultCenter()->addObserver(
                *name, [&posted, name](const Notification&) { posted.push_back(name->rawValue); }));
        }
        block();
        for (auto observer : observers)
            NotificationCenter::defaultCenter()->removeObserver(observer);
        return posted;
    }
};

TEST_F(PropertyHandlersTest, APauseChangeMovesTheStateAndFloatsTheWindowOnlyWhilePlaying) {
    struct Case {
        std::string name;
        PlayerState state;
        bool paused;
        bool alwaysFloatOnTop;
        bool pinned;
        PlayerState after;
        Lines sent;
    };
    const Case cases[] = {
        {"pause",
         PlayerState::playing,
         true,
         false,
         false,
         PlayerState::paused,
         {"window video idle"}},
        {"resume, floating",
         PlayerState::paused,
         false,
         true,
         false,
         PlayerState::playing,
         {"window video active", "window float on top true update"}},
        {"pause, floating",
         PlayerState::loaded,
         true,
         true,
         false,
         PlayerState::paused,
         {"window video idle", "window float on top false update"}},
        {"repeated pause",
         PlayerState::paused,
         true,
         true,
         false,
         PlayerState::paused,
         {"window float on top false update"}},
        {"pinned window",
         PlayerState::playing,
         true,
         true,
         true,
         PlayerState::paused,
         {"window video idle"}},
        {"still loading", PlayerState::loading, true, true, false, PlayerState::loading, {}},
    };
    for (const auto& c : cases) {
        setPreference(Preference::Key::alwaysFloatOnTop, c.alwaysFloatOnTop);
        window->enhancedPinned = c.pinned;
        enter(c.state);
        player->pauseChanged(c.paused);
        EXPECT_EQ(player->info().state(), c.after) << c.name;
        EXPECT_EQ(shell->linesOf(0), c.sent) << c.name;
    }
    window->isLoaded = false;
    enter(PlayerState::playing);
    player->pauseChanged(true);
    EXPECT_EQ(player->info().state(), PlayerState::playing) << "no window, no change";
}

TEST_F(PropertyHandlersTest, TheDisplaySizeFollowsRotationAndIgnoresAnIdleZeroSize) {
    struct Case {
        std::string name;
        std::int64_t width, height, rotate;
        bool coreIdle;
        std::int64_t shownWidth, shownHeight;
        bool resized;
    };
    const Case cases[] = {
        {"plain", 1920, 1080, 0, false, 1920, 1080, true},
        {"rotated 90", 1920, 1080, 90, false, 1080, 1920, true},
        {"rotated 270", 1920, 1080, 270, false, 1080, 1920, true},
        {"rotated 180", 1920, 1080, 180, false, 1920, 1080, true},
        {"unchanged", 640, 360, 0, false, 640, 360, false},
        {"zero while idle", 0, 0, 0, true, 640, 360, false},
        {"zero while playing", 0, 0, 0, false, 0, 0, true},
    };
    for (const auto& c : cases) {
        player->info().displayWidth = 640;
        player->info().displayHeight = 360;
        playback->ints = {
            {"dwidth", c.width}, {"dheight", c.height}, {"video-params/rotate", c.rotate}};
        playback->flags["core-idle"] = c.coreIdle;
        shell->transcript.clear();
        player->onVideoReconfig();
        EXPECT_EQ(player->info().displayWidth, c.shownWidth) << c.name;
        EXPECT_EQ(player->info().displayHeight, c.shownHeight) << c.name;
        const auto sent = shell->linesOf(0);
        EXPECT_EQ(!sent.empty() && sent.front() == "window video size change", c.resized) << c.name;
    }
    enter(PlayerState::starting);
    playback->ints = {{"dwidth", 320}, {"dheight", 240}};
    player->onVideoReconfig();
    EXPECT_EQ(player->info().displayWidth, 0) << "only a loaded file has a display size";
}

TEST_F(PropertyHandlersTest, ANewVideoSizeShowsAWaitingWindowAndMayEnterFullScreen) {
    setPreference(Preference::Key::fullScreenWhenOpen, true);
    window->pending = true;
    player->notifyWindowVideoSizeChanged();
    EXPECT_EQ(shell->linesOf(0), (Lines{"window video size change", "window pendingShow false",
                                        "window show", "window toggle full screen"}));
    nextTurn();
    EXPECT_EQ(shell->transcript.back(), "shell: close open URL window");

    shell->transcript.clear();
    player->notifyWindowVideoSizeChanged();
    EXPECT_EQ(shell->linesOf(0), (Lines{"window video size change"})) << "already in full screen";

    window->fullScreen = false;
    enter(PlayerState::paused);
    player->notifyWindowVideoSizeChanged();
    EXPECT_EQ(shell->linesOf(0), (Lines{"window video size change"})) << "only while playing";
}

TEST_F(PropertyHandlersTest, TheAudioTrackDecidesWhetherTheMuteControlsShow) {
    for (const auto& [aid, hidden] : {std::pair{0, "true"}, std::pair{2, "false"}}) {
        playback->ints["aid"] = aid;
        shell->transcript.clear();
        const auto posted = postedBy([&] { player->aidChanged(); });
        EXPECT_EQ(player->info().aid.get(), aid);
        EXPECT_EQ(shell->linesOf(0), (Lines{std::string("window mute and volume hidden ") + hidden,
                                            "window refresh controls audio-track-changed"}));
        EXPECT_EQ(posted, (Lines{"mirlAIDChanged"}));
    }
    window->isLoaded = false;
    playback->ints["aid"] = 0;
    shell->transcript.clear();
    EXPECT_TRUE(postedBy([&] { player->aidChanged(); }).empty());
    EXPECT_EQ(player->info().aid.get(), 0) << "the id is kept even without a window";
    EXPECT_TRUE(shell->transcript.empty());
}

TEST_F(PropertyHandlersTest, NotificationsArePostedOnlyWhileAFileIsOpen) {
    playback->ints = {{"vid", 1}, {"sid", 2}, {"secondary-sid", 3}};
    struct Case {
        std::string name;
        std::function<void(PlayerCore&)> handler;
        Lines posted;
    };
    const Case cases[] = {
        {"af", [](PlayerCore& p) { p.afChanged(); }, {"MirlAfChanged"}},
        {"vf", [](PlayerCore& p) { p.vfChanged(); }, {"MirlVfChanged"}},
        {"media-title", [](PlayerCore& p) { p.mediaTitleChanged(); }, {"MirlMediaTitleChanged"}},
        {"vid", [](PlayerCore& p) { p.vidChanged(); }, {"mirlVIDChanged"}},
        {"sid", [](PlayerCore& p) { p.sidChanged(); }, {"mirlSIDChanged"}},
        {"secondary-sid", [](PlayerCore& p) { p.secondarySidChanged(); }, {"mirlSIDChanged"}},
        {"track-list", [](PlayerCore& p) { p.trackListChanged(); }, {"MirlTracklistChanged"}},
    };
    for (const auto& c : cases) {
        enter(PlayerState::loading);
        EXPECT_EQ(postedBy([&] { c.handler(*player); }), c.posted) << c.name;
        enter(PlayerState::idle);
        EXPECT_TRUE(postedBy([&] { c.handler(*player); }).empty()) << c.name;
    }
    // Only the changes seen while open were stored.
    EXPECT_EQ(player->info().vid.get(), 1);
    EXPECT_EQ(player->info().sid.get(), 2);
    EXPECT_EQ(player->info().secondSid.get(), 3);
    playback->ints = {{"vid", 7}};
    player->vidChanged();
    EXPECT_EQ(player->info().vid.get(), 1);
}

TEST_F(PropertyHandlersTest, ATrackListChangeRebuildsTheTracksAndTheAudioDecision) {
    playback->nodes["track-list"] = std::vector<TrackEntry>{{{"id", std::int64_t{1}},
                                                             {"type", std::string("audio")},
                                                             {"selected", true},
                                                             {"default", true},
                                                             {"forced", false},
                                                             {"external", false},
                                                             {"image", false}}};
    playback->ints["aid"] = 1;
    player->trackListChanged();
    EXPECT_TRUE(logged("[d] Track list changed"));
    EXPECT_EQ(player->info().audioTracks.size(), 1u);
    EXPECT_EQ(player->currentMediaIsAudio, PlayerCore::CurrentMediaIsAudioStatus::isAudio);
    // The media controls learn that it is music, once.
    const auto titled = [&] {
        return std::count(shell->transcript.begin(), shell->transcript.end(),
                          "shell: now playing true");
    };
    EXPECT_EQ(titled(), 1);
    player->trackListChanged();
    EXPECT_EQ(titled(), 1);
}

TEST_F(PropertyHandlersTest, SpeedAndSubtitleChangesReachTheWindowAndQuickSettings) {
    player->speedChanged(1.5);
    EXPECT_EQ(player->info().playSpeed, 1.5);
    EXPECT_EQ(shell->transcript,
              (Lines{"player 0: window speed label 1.5", "player 0: window reload quick settings",
                     "shell: now playing false"}));

    // A subtitle delay and the speed are stored even with nothing open (the
    // next file plays with them); positions and the second subtitle's
    // values are only shown.
    enter(PlayerState::idle);
    player->subDelayChanged(0.25);
    player->subPosChanged(90);
    player->secondarySubDelayChanged(1);
    player->secondarySubPosChanged(80);
    player->speedChanged(2);
    EXPECT_EQ(player->info().subDelay, 0.25);
    EXPECT_EQ(player->info().playSpeed, 2);
    EXPECT_TRUE(shell->transcript.empty()) << "quick settings reload only while open";

    enter(PlayerState::paused);
    player->secondarySubPosChanged(80);
    EXPECT_EQ(shell->linesOf(0), (Lines{"window reload quick settings"}));
}

TEST_F(PropertyHandlersTest, FullScreenAndEdrFollowTheWindowOnlyWhileOpen) {
    playback->flags["fullscreen"] = true;
    player->fullscreenChanged();
    player->fullscreenChanged();
    player->refreshEdrMode();
    EXPECT_EQ(shell->linesOf(0), (Lines{"window toggle full screen", "window refresh EDR"}));

    enter(PlayerState::idle);
    playback->flags["fullscreen"] = false;
    player->fullscreenChanged();
    player->refreshEdrMode();
    EXPECT_TRUE(shell->transcript.empty());
}

TEST_F(PropertyHandlersTest, AnUnpluggedOutputFallsBackToAutomatic) {
    playback->nodes["audio-device-list"] =
        DeviceList{{{"name", std::string("auto")}, {"description", std::string("Auto")}},
                   {{"name", std::string("pulse/usb")}, {"description", std::string("USB")}}};
    struct Case {
        std::optional<std::string> selected;
        Lines sent;
    };
    const Case cases[] = {
        {"pulse/usb", {}},
        {"pulse/hdmi", {"setString audio-device \"auto\""}},
        {std::nullopt, {"setString audio-device \"auto\""}},
    };
    for (const auto& c : cases) {
        playback->strings.erase("audio-device");
        if (c.selected) playback->strings["audio-device"] = *c.selected;
        shell->transcript.clear();
        player->audioDeviceListChanged();
        EXPECT_EQ(shell->linesOf(0), c.sent) << c.selected.value_or("none");
    }
    EXPECT_TRUE(
        logged("[d] Selected audio device is no longer present, setting selected device to auto"));
}

TEST_F(PropertyHandlersTest, ALoadedFileBringsTheWindowInLineWithTheEngine) {
    enter(PlayerState::starting);
    playback->ints = {{"aid", 0}, {"vid", 1}, {"dwidth", 640}, {"dheight", 360}};
    playback->flags = {{"fullscreen", true}, {"ontop", true}};
    player->fileLoaded();
    nextTurn();
    Lines windowLines;
    for (const auto& line : shell->linesOf(0)) {
        if (line.starts_with("window ")) windowLines.push_back(line);
    }
    // Full screen and floating are queued; the size and mute controls follow at once.
    EXPECT_EQ(windowLines, (Lines{"window mute and volume hidden true", "window video size change",
                                  "window toggle full screen", "window float on top true",
                                  "window refresh controls core-file-loaded"}));
    EXPECT_EQ(player->info().displayWidth, 640);

    window->enhancedPinned = true;
    window->onTop = false;
    enter(PlayerState::starting);
    player->fileLoaded();
    nextTurn();
    for (const auto& line : shell->linesOf(0)) {
        EXPECT_FALSE(line.starts_with("window float")) << "a pinned window keeps its level";
    }
}

TEST_F(PropertyHandlersTest, EachChangeShowsItsOnScreenMessage) {
    PlaybackTrack::Fields subtitle;
    subtitle.id = 2;
    subtitle.type = PlaybackTrack::TrackType::sub;
    subtitle.title = "English";
    player->info().subTracks.set({PlaybackTrack(subtitle)});
    playback->ints = {{"sid", 2}, {"vid", 0}, {"aid", 0}};
    const std::string english = PlaybackTrack(subtitle).readableTitle();
    struct Case {
        std::string name;
        std::function<void(PlayerCore&)> handler;
        OSDMessage::Kind kind;
        double value;
        std::string text;
    };
    using Kind = OSDMessage::Kind;
    using Type = PlaybackTrack::TrackType;
    const Case cases[] = {
        {"speed", [](PlayerCore& p) { p.speedChanged(1.5); }, Kind::speed, 1.5, ""},
        {"sub-delay", [](PlayerCore& p) { p.subDelayChanged(0.25); }, Kind::subDelay, 0.25, ""},
        {"sub-pos", [](PlayerCore& p) { p.subPosChanged(90); }, Kind::subPos, 90, ""},
        {"secondary-sub-delay", [](PlayerCore& p) { p.secondarySubDelayChanged(-1); },
         Kind::secondSubDelay, -1, ""},
        {"secondary-sub-pos", [](PlayerCore& p) { p.secondarySubPosChanged(80); },
         Kind::secondSubPos, 80, ""},
        {"sid", [](PlayerCore& p) { p.sidChanged(); }, Kind::track, 0, english},
        {"vid", [](PlayerCore& p) { p.vidChanged(); }, Kind::track, 0,
         PlaybackTrack::emptyTrack(Type::video).readableTitle()},
        {"aid", [](PlayerCore& p) { p.aidChanged(); }, Kind::track, 0,
         PlaybackTrack::emptyTrack(Type::audio).readableTitle()},
        {"secondary-sid", [](PlayerCore& p) { p.secondarySidChanged(); }, Kind::track, 0,
         PlaybackTrack::emptyTrack(Type::secondSub).readableTitle()},
    };
    for (const auto& c : cases) {
        window->osdMessages.clear();
        c.handler(*player);
        ASSERT_EQ(window->osdMessages.size(), 1u) << c.name;
        EXPECT_EQ(window->osdMessages[0].kind, c.kind) << c.name;
        EXPECT_EQ(window->osdMessages[0].value, c.value) << c.name;
        const auto& shown = window->osdMessages[0];
        EXPECT_EQ(shown.trackInfo ? shown.trackInfo->readableTitle() : shown.text, c.text)
            << c.name;
    }
}

TEST_F(PropertyHandlersTest, OnlyARealPauseChangeShowsAMessageButThePlayButtonAlwaysFollows) {
    player->pauseChanged(true);
    player->pauseChanged(true);
    nextTurn();
    ASSERT_EQ(window->osdMessages.size(), 1u);
    EXPECT_EQ(window->osdMessages[0].kind, OSDMessage::Kind::pause);
    Lines buttons;
    for (const auto& line : window->ui) {
        if (line.starts_with("updatePlayButtonState")) buttons.push_back(line);
    }
    EXPECT_EQ(buttons, (Lines{"updatePlayButtonState paused", "updatePlayButtonState paused"}));
    player->pauseChanged(false);
    EXPECT_EQ(window->osdMessages.back().kind, OSDMessage::Kind::resume);
}

}  // namespace
}  // namespace mirl::testing
