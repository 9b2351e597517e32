/*
 * Runs the player's operations against a fake engine, shell and window and compares the calls that
 * reach them as lines of text. Those calls share one transcript, which keeps their order; sent()
 * takes it and empties it, so an expectation covers just what happened since the last one. Log
 * lines gather separately in lines, and on-screen messages in window->ui. Engine answers, such as
 * property values and command results, are planted before the operation runs. Posted work waits
 * for nextTurn(), and delayed work also needs the clock moved forward.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using TrackType = PlaybackTrack::TrackType;

// Builds a track-list node for a subtitle. Without a file the "external-filename" key is left out
// altogether, so the player sees a track that has no file.
TrackEntry subtitleEntry(std::int64_t id, std::optional<std::string> file) {
    TrackEntry entry = trackEntry(id, "sub");
    entry["external"] = file.has_value();
    if (file) entry["external-filename"] = *file;
    return entry;
}

// Starts each test with one player, in the idle state and with empty records. Tests that need an
// open file set the state themselves.
class OperationsTest : public FirstPlayerTest {
  protected:
    // The base set-up may already have recorded calls and log lines; they are dropped here, or the
    // first exact comparison in a test would fail on them.
    void SetUp() override {
        FirstPlayerTest::SetUp();
        shell->transcript.clear();
        lines.clear();
    }
    // Returns the transcript and clears it, so calling it and ignoring the result discards what
    // has been recorded so far.
    Lines sent() {
        Lines result = shell->transcript;
        shell->transcript.clear();
        for (auto& line : result) {
            // "player 0: " is ten characters long. Lines from the shell and the window have other
            // prefixes and keep them.
            if (line.starts_with("player 0: ")) line.erase(0, 10);
        }
        return result;
    }
    // The engine's list holds these subtitle tracks, and so does the player.
    void haveSubtitles(const std::vector<TrackEntry>& entries) {
        // The engine's node is set first because getTrackInfo fills the player's list from it.
        playback->nodes["track-list"] = entries;
        player->getTrackInfo();
    }
    // Filters the log by prefix, for instance "[e]" for errors. Unlike sent() it clears nothing,
    // so counts add up over a whole test.
    Lines linesStartingWith(const std::string& prefix) const {
        Lines result;
        for (const auto& line : lines) {
            if (line.starts_with(prefix)) result.push_back(line);
        }
        return result;
    }
};

// Each case expects exactly one line, so an operation that wrote a second property would fail too.
// The scale of -2 arrives as 2.0, while the negative audio delay keeps its sign.
TEST_F(OperationsTest, EachSetterWritesItsPropertyAsGiven) {
    struct Case {
        std::function<void(PlayerCore&)> operation;
        Lines expected;
    };
    const std::vector<Case> cases{
        {[](PlayerCore& p) { p.setAudioDelay(-1.25); }, {"setDouble audio-delay -1.25"}},
        {[](PlayerCore& p) { p.setSubDelay(0.5, true); }, {"setDouble sub-delay 0.5"}},
        {[](PlayerCore& p) { p.setSubDelay(2, false); }, {"setDouble secondary-sub-delay 2.0"}},
        {[](PlayerCore& p) { p.setSubPos(90, true); }, {"setInt sub-pos 90"}},
        {[](PlayerCore& p) { p.setSubPos(10, false); }, {"setInt secondary-sub-pos 10"}},
        {[](PlayerCore& p) { p.setSubScale(-2); }, {"setDouble sub-scale 2.0"}},
        {[](PlayerCore& p) { p.setSubScale(0.5); }, {"setDouble sub-scale 0.5"}},
        {[](PlayerCore& p) { p.setSubScale(0); }, {"setDouble sub-scale 0.0"}},
        {[](PlayerCore& p) { p.setSubTextColor("1/1/1/1"); },
         {"setString options/sub-color \"1/1/1/1\""}},
        {[](PlayerCore& p) { p.setSubTextBorderColor("0/0/0/1"); },
         {"setString options/sub-border-color \"0/0/0/1\""}},
        {[](PlayerCore& p) { p.setSubTextBgColor("0/0/0/0.5"); },
         {"setString options/sub-back-color \"0/0/0/0.5\""}},
        {[](PlayerCore& p) { p.setSubTextSize(55); }, {"setDouble options/sub-font-size 55.0"}},
        {[](PlayerCore& p) { p.setSubTextBorderSize(3.5); },
         {"setDouble options/sub-border-size 3.5"}},
        {[](PlayerCore& p) { p.setSubFont("DejaVu Sans"); },
         {"setString sub-font \"DejaVu Sans\""}},
        {[](PlayerCore& p) { p.setSubEncoding("WINDOWS-1251"); },
         {"setString sub-codepage \"WINDOWS-1251\""}},
        {[](PlayerCore& p) { p.setAudioDevice("pulse/speakers"); },
         {"setString audio-device \"pulse/speakers\""}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].operation(*player);
        EXPECT_EQ(sent(), cases[i].expected) << "case " << i;
    }
    // The encoding is also stored in the state model. The idle state shows that these setters work
    // with no file open and do not change the state.
    EXPECT_EQ(player->info().subEncoding, "WINDOWS-1251");
    EXPECT_EQ(player->info().state(), PlayerState::idle);
}

TEST_F(OperationsTest, TrackChoicesWriteTheirIdAndCopyEverySelectionBack) {
    // Values the engine reports when the selections are read back. Only aid is chosen in the first
    // step, so finding vid 1 and sid 4 in the model proves that setTrack copies the other
    // selections as well.
    playback->ints = {{"aid", 2}, {"vid", 1}, {"sid", 4}, {"secondary-sid", 0}};
    player->setTrack(2, TrackType::audio);
    EXPECT_EQ(sent(), (Lines{"setInt aid 2"}));
    EXPECT_EQ(player->info().aid.get(), 2);
    EXPECT_EQ(player->info().vid.get(), 1);
    EXPECT_EQ(player->info().sid.get(), 4);
    EXPECT_EQ(player->info().secondSid.get(), 0);

    player->setTrack(4, TrackType::sub);
    player->setTrack(5, TrackType::secondSub);
    EXPECT_EQ(sent(), (Lines{"setInt sid 4", "setInt secondary-sid 5"}));
    // The secondary id was 0 before; the model now holds 5 because the write reached the engine's
    // value and was read back.
    EXPECT_EQ(player->info().secondSid.get(), 5);
}

TEST_F(OperationsTest, AVideoTrackChoiceOnlyLogs) {
    // Emptied first, and still empty at the end: the video case returns before any selection is
    // copied back.
    player->info().vid.set(std::nullopt);
    player->setTrack(2, TrackType::video);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(player->info().vid.get().has_value());
    EXPECT_EQ(lines, (Lines{"[v] Video track switching is not supported with AVPlayer"}));
}

// Both flags begin as true. The first call without a value therefore writes false and the second
// true; the call with false then sets it directly. The secondary flag goes to false and back to
// true without affecting the primary one.
TEST_F(OperationsTest, VisibilityTogglesFlipOrSetAndFollowTheState) {
    player->toggleSubVisibility();
    player->toggleSubVisibility();
    player->toggleSubVisibility(false);
    player->toggleSecondSubVisibility();
    player->toggleSecondSubVisibility(true);
    EXPECT_EQ(sent(),
              (Lines{"setFlag sub-visibility false", "setFlag sub-visibility true",
                     "setFlag sub-visibility false", "setFlag secondary-sub-visibility false",
                     "setFlag secondary-sub-visibility true"}));
    EXPECT_FALSE(player->info().isSubVisible);
    EXPECT_TRUE(player->info().isSecondSubVisible);
}

TEST_F(OperationsTest, OnlyAspectRatiosOverrideTheAspect) {
    struct Case {
        std::string aspect;
        std::string written;
        std::string stored;
    };
    // Decimals are accepted on both sides of the colon. The trailing space in "16:9 " is enough to
    // refuse it, so the pattern has to cover the whole text and not just a part.
    for (const auto& c :
         {Case{"16:9", "16:9", "16:9"}, Case{"2.35:1", "2.35:1", "2.35:1"},
          Case{"1.5:1.25", "1.5:1.25", "1.5:1.25"}, Case{"Default", "-1", "Default"},
          Case{"16/9", "-1", "Default"}, Case{":9", "-1", "Default"},
          Case{"16:9 ", "-1", "Default"}, Case{"", "-1", "Default"}}) {
        // A marker no case expects; it shows that the field is written every time, also when the
        // aspect is refused.
        player->info().unsureAspect = "unchanged";
        player->setVideoAspect(c.aspect);
        EXPECT_EQ(sent(), (Lines{"setString video-aspect-override \"" + c.written + "\""}))
            << c.aspect;
        EXPECT_EQ(player->info().unsureAspect, c.stored) << c.aspect;
    }
}

TEST_F(OperationsTest, GeometryIsParsedFromTheProperty) {
    // The property has not been set yet, which counts as no geometry and not as an error.
    EXPECT_FALSE(player->getGeometry().has_value());
    playback->strings["geometry"] = "not a geometry";
    EXPECT_FALSE(player->getGeometry().has_value());
    playback->strings["geometry"] = "1280x720+10-20";
    const auto geometry = player->getGeometry();
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->w, "1280");
    EXPECT_EQ(geometry->h, "720");
    EXPECT_EQ(geometry->ySign, "-");
}

TEST_F(OperationsTest, ExternalAudioIsAddedByPathAndARefusalAlertsOnALaterTurn) {
    player->loadExternalAudioFile(file("/media/dub track.m4a"));
    // Gives an alert the chance to appear, so the exact comparison below also proves that an
    // accepted file causes none.
    nextTurn();
    EXPECT_EQ(sent(), (Lines{"command audio-add /media/dub track.m4a"}));
    EXPECT_TRUE(linesStartingWith("[e]").empty());

    playback->commandResults["audio-add"] = -1;
    player->loadExternalAudioFile(file("/media/broken.m4a"));
    // The error is logged while the command runs, but the transcript holds no alert yet. It turns
    // up only after nextTurn().
    EXPECT_EQ(sent(), (Lines{"command audio-add /media/broken.m4a"}));
    EXPECT_EQ(linesStartingWith("[e] Unsupported audio: ").size(), 1u);
    nextTurn();
    EXPECT_EQ(sent(), (Lines{"shell: alert unsupported_audio"}));
    EXPECT_EQ(player->info().state(), PlayerState::idle);
}

TEST_F(OperationsTest, ANewSubtitleFileIsAddedAfterTurningSubtitlesOn) {
    player->info().isSubVisible = false;
    player->loadExternalSubFile(file("/media/movie.srt"), false);
    EXPECT_EQ(sent(), (Lines{"setFlag sub-visibility true", "command sub-add /media/movie.srt"}));
    // Subtitles are visible by now, so no flag is written this time. The address reaches the
    // engine whole, query included.
    player->loadExternalSubFile(MediaURL{"https://example.org/subs/a.vtt?x=1"}, false);
    EXPECT_EQ(sent(), (Lines{"command sub-add https://example.org/subs/a.vtt?x=1"}));
}

TEST_F(OperationsTest, ASubtitleFileAlreadyLoadedIsReloadedAndSelected) {
    haveSubtitles({subtitleEntry(3, std::nullopt), subtitleEntry(5, "/media/movie.srt")});
    player->info().isSubVisible = false;
    // Track 3 has no file and is passed over; track 5 matches. On this path the visibility is
    // written last, after the reload and the selection, whereas a new file has it written first.
    player->loadExternalSubFile(file("/media/movie.srt"), false);
    EXPECT_EQ(sent(),
              (Lines{"command sub-reload 5", "setInt sid 5", "setFlag sub-visibility true"}));

    // Written with a tilde, the same file is recognised.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // Without a home folder the expanded path could not be built, and the comparison would mean
    // nothing.
    ASSERT_FALSE(home.empty());
    haveSubtitles({subtitleEntry(7, home + "/subs/x.srt")});
    // The list holds the expanded path while the URL carries the tilde. Subtitles were switched on
    // by the first half of the test, so no flag line is expected.
    player->loadExternalSubFile(MediaURL{"file:~/subs/x.srt"}, false);
    EXPECT_EQ(sent(), (Lines{"command sub-reload 7", "setInt sid 7"}));
}

TEST_F(OperationsTest, ARefusedSubtitleAlertsOnTheNextTurnOrHalfASecondLater) {
    playback->commandResults["sub-add"] = -1;
    player->info().isSubVisible = false;
    player->loadExternalSubFile(file("/media/bad.srt"), false);
    EXPECT_EQ(sent(), (Lines{"setFlag sub-visibility true", "command sub-add /media/bad.srt"}));
    EXPECT_EQ(linesStartingWith("[e] Unsupported sub: ").size(), 1u);
    nextTurn();
    EXPECT_EQ(sent(), (Lines{"shell: alert unsupported_sub"}));
    // The visibility switched on before the refusal stays on.
    EXPECT_TRUE(player->info().isSubVisible);

    player->loadExternalSubFile(file("/media/bad.srt"), true);
    // Discards the sub-add line, leaving the transcript empty for the alert.
    sent();
    nextTurn();
    // 499 ms is one short of the delay and must bring nothing; the single millisecond added
    // afterwards makes 500 and releases the alert.
    clock->advance(std::chrono::milliseconds(499));
    nextTurn();
    EXPECT_TRUE(sent().empty());
    clock->advance(std::chrono::milliseconds(1));
    nextTurn();
    EXPECT_EQ(sent(), (Lines{"shell: alert unsupported_sub"}));
}

TEST_F(OperationsTest, ReloadingAllSubtitlesKeepsTheSelectedFile) {
    haveSubtitles({subtitleEntry(3, std::nullopt), subtitleEntry(5, "/media/a.srt"),
                   subtitleEntry(6, "/media/b.srt")});
    struct Case {
        std::optional<std::int64_t> selected;
        std::string reselect;
    };
    // An embedded, or no, selection goes to the first track without a file.
    for (const auto& c :
         {Case{6, "setInt sid 6"}, Case{3, "setInt sid 3"}, Case{std::nullopt, "setInt sid 3"}}) {
        // Changes the model directly, without a call to the engine, so the transcript holds only
        // what reloadAllSubs does.
        player->info().sid.set(c.selected);
        player->reloadAllSubs();
        // The reloads come in list order and the selection last. With 6 selected the name
        // "/media/b.srt" leads back to 6; with 3 or nothing selected there is no name, and track 3
        // is the first without one.
        EXPECT_EQ(sent(), (Lines{"command sub-reload 3", "command sub-reload 5",
                                 "command sub-reload 6", c.reselect}));
        EXPECT_EQ(player->info().subTracks.get().size(), 3u);
    }
}

TEST_F(OperationsTest, ReloadingAllSubtitlesGoesOnAfterAFailureAndRefreshesTheWindow) {
    haveSubtitles({subtitleEntry(5, "/media/a.srt"), subtitleEntry(6, "/media/b.srt")});
    player->info().sid.set(5);
    playback->commandResults["sub-reload"] = -2;
    // The quick settings are reloaded only for a loaded window; without this the last expected
    // line would not come.
    window->isLoaded = true;
    player->reloadAllSubs();
    EXPECT_EQ(sent(), (Lines{"command sub-reload 5", "command sub-reload 6", "setInt sid 5",
                             "window reload quick settings"}));
    // One error for each of the two tracks: the first failure did not stop the second reload, nor
    // the selection of track 5.
    EXPECT_EQ(linesStartingWith("[e] Failed reloading subtitles: error code -2").size(), 2u);
}

TEST_F(OperationsTest, ReloadingWithoutAMatchingTrackSelectsNothing) {
    haveSubtitles({subtitleEntry(5, "/media/a.srt")});
    // With nothing selected the search is for a track without a file. The only track has one, so
    // no sid is written.
    player->info().sid.set(std::nullopt);
    player->reloadAllSubs();
    EXPECT_EQ(sent(), (Lines{"command sub-reload 5"}));
}

TEST_F(OperationsTest, TheFontPickerOpensOnALaterTurnOnlyWhileAFileIsOpen) {
    // The player is idle, so the request is dropped and nothing waits for the next turn.
    player->chooseSubFont();
    nextTurn();
    EXPECT_TRUE(sent().empty());

    player->info().setState(PlayerState::playing);
    // Drops anything the change of state may have recorded.
    sent();
    playback->strings["sub-font"] = "Noto Sans";
    player->chooseSubFont();
    // The picker has been requested but not opened yet.
    EXPECT_TRUE(sent().empty());
    nextTurn();
    EXPECT_EQ(sent(), (Lines{"shell: font picker Noto Sans"}));
    // Closing the picker without a choice writes nothing; the callback can then be called again
    // with a font to test the other branch.
    shell->fontPickerCallback(std::nullopt);
    EXPECT_TRUE(sent().empty());
    shell->fontPickerCallback("DejaVu Serif");
    EXPECT_EQ(sent(), (Lines{"setString sub-font \"DejaVu Serif\""}));
}

TEST_F(OperationsTest, LiveCaptionsAreToggledByTheEngine) {
    // The fake engine refuses here, so the second log line is a warning and not a debug line. With
    // no file open, the address is logged as "none".
    player->toggleLiveCaptions();
    EXPECT_EQ(playback->fakeEngine.calls.back(), "toggleLiveCaptions");
    EXPECT_EQ(lines, (Lines{"[d] PlayerCore.toggleLiveCaptions before pref=false state=idle "
                            "active=false url=none network=false",
                            "[w] PlayerCore.toggleLiveCaptions after toggled=false pref=false"}));
    lines.clear();

    // Stands for an engine that accepts: it flips the preference before answering true, which is
    // why the player must read the preference after the toggle.
    playback->fakeEngine.toggleLiveCaptionsAnswer = [this] {
        shell->liveCaptions = !shell->liveCaptions;
        return true;
    };
    window->isLoaded = true;
    player->info().setState(PlayerState::playing);
    player->toggleLiveCaptions();
    EXPECT_EQ(lines.back(), "[d] PlayerCore.toggleLiveCaptions after toggled=true pref=true");
    player->toggleLiveCaptions();
    EXPECT_EQ(lines.back(), "[d] PlayerCore.toggleLiveCaptions after toggled=true pref=false");
    // The window records a message's kind as a number, so the expected text is built from the enum
    // and not from a fixed value.
    const auto custom = std::to_string(static_cast<int>(OSDMessage::Kind::custom));
    EXPECT_EQ(window->ui, (Lines{"osd " + custom + " \"Live captions on\"",
                                 "osd " + custom + " \"Live captions off\""}));

    // Refused: no message.
    playback->fakeEngine.toggleLiveCaptionsAnswer = nullptr;
    player->toggleLiveCaptions();
    // Still the two messages from the accepted toggles.
    EXPECT_EQ(window->ui.size(), 2u);
}

}  // namespace
}  // namespace mirl::testing
