/*
 * Drives a player through the life of a file by calling its event handlers directly: fileStarted,
 * fileLoaded, fileEnded and idleActiveChanged. Tests open a URL, set the properties the fake
 * playback will report, fire the next event and call nextTurn to run what the player has queued.
 * Results are read from the shell's transcript, the window's ui lines, the fake engine's calls and
 * the log, which are cleared where only the following step counts. Table tests build a new shell
 * and player for every row, because state left by one ending would colour the next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

class FileEventsTest : public FirstPlayerTest {
  protected:
    void SetUp() override { FirstPlayerTest::SetUp(); }
    void TearDown() override {
        // The callback holds this fixture, while the default center outlives it, so the observer
        // must go before the fixture does. It is unset in tests that record no announcements.
        if (observer) NotificationCenter::defaultCenter()->removeObserver(*observer);
        FirstPlayerTest::TearDown();
    }

    // Announcements go into the transcript, so their place among the
    // player's calls shows.
    void recordAnnouncements() {
        observer = NotificationCenter::defaultCenter()->addObserver(
            notification_names::mirlFileLoaded(), [this](const Notification&) {
                shell->transcript.push_back("notification file loaded");
            });
        // Writes the player's own event into the same transcript as the notification, which makes
        // the order of the two visible.
        struct Recorder : EventCallable {
            Transcript* transcript = nullptr;
            void call(const std::vector<std::any>& data) override {
                // Both at() and any_cast throw when they do not fit, so the event must carry the
                // file's path or URL first, as a std::string.
                transcript->push_back("event file-loaded " +
                                      std::any_cast<std::string>(data.at(0)));
            }
        };
        auto recorder = std::make_shared<Recorder>();
        // A plain pointer into the current shell: a test that records announcements must keep that
        // shell and not swap it for another.
        recorder->transcript = &shell->transcript;
        player->events().addListener(EventController::Name::fileLoaded(), "test", recorder);
    }

    // Counts lines equal to the whole text; a longer line that merely contains it does not count.
    std::size_t count(const Lines& lines, const std::string& line) const {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // Counts log lines that contain the text anywhere, since they begin with a level mark such as
    // "[v]".
    std::size_t countLogged(const std::string& text) const {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const auto& l) { return l.find(text) != std::string::npos; }));
    }

    std::optional<NotificationCenter::ObserverId> observer;
};

TEST_F(FileEventsTest, AHandedOverStreamLoadsInItsOrder) {
    shell->browserHandoff = true;
    // The separate sound and the subtitle are only remembered here. They can be attached once the
    // video itself has loaded.
    player->openNetworkMedia(MediaURL{"https://cdn.example/v.mp4"}, "https://cdn.example/a.m4a",
                             "https://page.example/", std::nullopt, "/subs/v.srt", "Clip");
    nextTurn();
    player->fileStarted("https://cdn.example/v.mp4");
    player->firstPictureShown();
    // Runs what the start and the first picture have queued, so that the transcript cleared below
    // holds the load alone.
    nextTurn();
    window->videoLoaded = true;
    // The video reports no sound of its own (aid 0), as its sound comes from the second URL.
    playback->ints = {
        {"width", 1280}, {"height", 720}, {"dwidth", 1280}, {"dheight", 720}, {"aid", 0}};
    // The duration of 30 comes back in the history line as 30.000000.
    playback->doubles = {{"duration", 30}, {"time-pos", 0}, {"time-remaining/full", 30}};
    recordAnnouncements();
    shell->transcript.clear();
    window->ui.clear();
    lines.clear();

    player->fileLoaded();
    // All of this happens inside fileLoaded, before the queue turns. The list is compared whole,
    // so an extra or moved call fails as well as a missing one. Sound and subtitle are attached
    // first, and the announcements come only after the window is shown and the history written.
    EXPECT_EQ(shell->transcript, (Lines{
                                     "player 0: command audio-add https://cdn.example/a.m4a",
                                     "player 0: command sub-add /subs/v.srt",
                                     "player 0: window mute and volume hidden true",
                                     // The engine's display size first, then the shown window.
                                     "player 0: window video size change",
                                     "player 0: window pendingShow false",
                                     "player 0: window show",
                                     "player 0: window video size change",
                                     "shell: history https://cdn.example/v.mp4 30.000000",
                                     "notification file loaded",
                                     "event file-loaded https://cdn.example/v.mp4",
                                     "shell: pause handoff browser",
                                 }));
    EXPECT_EQ(window->ui.front(), "forceDraw file loaded always");
    // Both are used up by the load, so that a later file cannot be given the sound or subtitle of
    // this one.
    EXPECT_FALSE(player->pendingHandoffAudioURL().has_value());
    EXPECT_FALSE(player->pendingHandoffSubtitlePath.has_value());
    EXPECT_EQ(countLogged("Attaching handoff subtitle: "), 1u);
    // A stream gets no strip.
    EXPECT_EQ(countLogged("...stopped because cannot get file path"), 1u);

    shell->transcript.clear();
    nextTurn();
    // These steps are put off to the next turn and must not show up in the list above.
    EXPECT_EQ(shell->transcript, (Lines{"shell: close open URL window", "shell: now playing false",
                                        "shell: recent https://cdn.example/v.mp4",
                                        "player 0: window refresh controls core-file-loaded"}));
    EXPECT_EQ(player->info().state(), PlayerState::playing);
    EXPECT_EQ(count(playback->fakeEngine.calls, "ensurePlaybackIfNeeded"), 1u);
}

TEST_F(FileEventsTest, TheResumeDecisionIsTakenOnce) {
    player->openURLs({file("/v/a.mp4")}, false);
    nextTurn();
    window->addVideoView();
    playback->ints["aid"] = 1;
    player->fileStarted("/v/a.mp4");
    player->fileLoaded();
    // Size reports of the same turn queue further decisions.
    player->notifyWindowVideoSizeChanged();
    nextTurn();
    // A second turn, for work that was queued during the first.
    nextTurn();
    EXPECT_EQ(player->info().state(), PlayerState::playing);

    // The user pauses; a size change afterwards must not start playback.
    player->pause();
    // The engine's report that follows the user's pause; the player gets both the request and its
    // confirmation.
    player->pauseChanged(true);
    player->notifyWindowVideoSizeChanged();
    nextTurn();
    nextTurn();
    EXPECT_EQ(player->info().state(), PlayerState::paused);
    EXPECT_TRUE(playback->flags["pause"]);

    // The transcript was never cleared, so these counts cover the whole test. One "pause false"
    // means it was sent at the load and not again after the user's pause.
    const auto sent = shell->linesOf(0);
    EXPECT_EQ(count(sent, "setFlag pause false"), 1u);
    EXPECT_EQ(count(sent, "window video active"), 1u);
    EXPECT_EQ(count(playback->fakeEngine.calls, "ensurePlaybackIfNeeded"), 1u);
    EXPECT_EQ(countLogged("Resuming playback now that file has been loaded"), 1u);
    EXPECT_EQ(count(window->ui, "updatePlayButtonState playing"), 1u);
}

TEST_F(FileEventsTest, AFailedOpenIsReportedOnceWhateverTheEngineRepeats) {
    // A hidden window would not be closed, and the close line expected below would be missing.
    window->visible = true;
    player->openURLs({file("/v/broken.mp4")}, false);
    nextTurn();
    // The open is under way but the file has not loaded, which is what makes the coming end a
    // failed open.
    player->info().setState(PlayerState::starting);
    shell->transcript.clear();

    // Each event arrives twice before the queue turns. The failure must be remembered once and
    // used up by the first report.
    player->fileEnded(false);
    player->fileEnded(false);
    player->idleActiveChanged();
    player->idleActiveChanged();
    nextTurn();
    nextTurn();
    EXPECT_EQ(count(shell->transcript, "shell: alert error_open"), 1u);
    EXPECT_EQ(count(shell->transcript, "player 0: window close"), 1u);
    EXPECT_EQ(player->info().state(), PlayerState::idle);

    // The next file plays and ends normally: nothing more is reported.
    shell->transcript.clear();
    // Opened on the same player, so a failure mark left over from the broken file would show here
    // as an alert at a normal end.
    player->openURLs({file("/v/good.mp4")}, false);
    nextTurn();
    player->fileStarted("/v/good.mp4");
    player->fileLoaded();
    nextTurn();
    player->fileEnded(false);
    player->idleActiveChanged();
    nextTurn();
    for (const auto& line : shell->transcript) {
        EXPECT_EQ(line.find("alert"), std::string::npos) << line;
    }
}

// The alert keeps its text and says which file failed and why, so that a
// damaged file, an empty one and one of an unknown kind can be told apart.
TEST_F(FileEventsTest, TheOpenErrorAlertNamesTheFileAndTheEnginesReason) {
    // The reason is what the fake engine gives for the failure, if anything; the detail is the
    // exact text the alert must show.
    struct Case {
        std::string url;
        std::optional<std::string> reason;
        std::string detail;
    };
    const Case cases[] = {
        {"file:///v/My%20Clip.mp4", "The file is damaged or is not a format that can be played.",
         "My Clip.mp4\n\nThe file is damaged or is not a format that can be played."},
        {"https://cdn.example/a/empty.mkv?token=1",
         "The media has no audio or video that can be played.",
         "empty.mkv\n\nThe media has no audio or video that can be played."},
        {"file:///v/notes.xyz", std::nullopt, "notes.xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The old players go before the shell is replaced, and firstPlayer() then creates one over
        // the new shell. The fixture's player, window and playback pointers belong to the earlier
        // setup, so the loop uses a reference of its own and shell->playbacks[0].
        PlayerCore::resetForTesting();
        shell = std::make_shared<RecordingPlayerShell>();
        PlayerCore::setShell(shell);
        PlayerCore& failing = PlayerCore::firstPlayer();
        failing.openURLs({MediaURL{c.url}}, false);
        nextTurn();
        // Has to be set before the end is reported, so that the player finds it when it builds the
        // alert.
        shell->playbacks[0]->fakeEngine.failureReason = c.reason;
        failing.fileEnded(false);
        failing.idleActiveChanged();
        nextTurn();
        EXPECT_EQ(count(shell->transcript, "shell: alert error_open"), 1u);
        // The name is the last part of the path, decoded and without the query: "My%20Clip.mp4"
        // becomes "My Clip.mp4" and "empty.mkv?token=1" becomes "empty.mkv". A blank line and the
        // reason follow. With no reason the name stands alone, with no trailing blank line.
        EXPECT_EQ(shell->alertDetails, std::vector<std::string>{c.detail});
    }
}

// After a failed open the report goes to one place; the window closes
// unless something still needs it.
TEST_F(FileEventsTest, AFailedOpenClosesItsWindowOnlyWhenNothingKeepsIt) {
    struct Case {
        std::string name;
        bool browser, liveCaptions, visible, networkStartedMeanwhile;
        bool closes;
    };
    // The first row is the one that closes; every other row differs from it in a single flag, so
    // each flag is shown to be enough to prevent the close.
    const Case cases[] = {
        {"nothing keeps it", false, false, true, false, true},
        {"already hidden", false, false, false, false, false},
        {"hand-off browser", true, false, true, false, false},
        {"live captions", false, true, true, false, false},
        {"a stream started meanwhile", false, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerCore::resetForTesting();
        shell = std::make_shared<RecordingPlayerShell>();
        PlayerCore::setShell(shell);
        PlayerCore& failing = PlayerCore::firstPlayer();
        failing.openURLs({file("/v/broken.mp4")}, false);
        nextTurn();
        shell->browserHandoff = c.browser;
        shell->liveCaptions = c.liveCaptions;
        shell->windows[0]->visible = c.visible;
        // Drops what the open itself recorded, so only calls made after the failure are counted.
        shell->transcript.clear();
        failing.fileEnded(false);
        failing.idleActiveChanged();
        // Set after the events but before the queue turns: the decision to close must look at the
        // player as it is when the queued work runs, not as it was when the work was queued.
        if (c.networkStartedMeanwhile) failing.info().isNetworkResource = true;
        nextTurn();
        const auto sent = shell->linesOf(0);
        EXPECT_EQ(count(sent, "window close"), c.closes ? 1u : 0u);
        // The failure goes either to the alert or to the browser hand-off. The sum must be 1 in
        // every row, which rules out both silence and a double report.
        const std::size_t reports = count(shell->transcript, "shell: alert error_open") +
                                    count(shell->transcript, "shell: browser handoff failed");
        EXPECT_EQ(reports, 1u);
    }
}

TEST_F(FileEventsTest, TheEndOfAFileClosesTheWindowOnlyForLocalFilesWhenAsked) {
    struct Case {
        std::string name;
        std::string url;
        bool keepOpen, liveCaptions;
        bool closes;
    };
    // Only the second row closes: a local file, not kept open, without live captions. The others
    // each change one of these conditions.
    const Case cases[] = {
        {"local, kept open", "file:///v/a.mp4", true, false, false},
        {"local", "file:///v/a.mp4", false, false, true},
        {"stream", "https://host/live.m3u8", false, false, false},
        {"local with live captions", "file:///v/a.mp4", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerCore::resetForTesting();
        shell = std::make_shared<RecordingPlayerShell>();
        PlayerCore::setShell(shell);
        // Written in every row, whether true or false, so that no row depends on the value an
        // earlier one set.
        setPreference(Preference::Key::keepOpenOnFileEnd, c.keepOpen);
        shell->liveCaptions = c.liveCaptions;
        PlayerCore& ending = PlayerCore::firstPlayer();
        ending.openURLs({MediaURL{c.url}}, false);
        nextTurn();
        shell->playbacks[0]->ints["aid"] = 1;
        ending.fileStarted(c.url.starts_with("file://") ? c.url.substr(7) : c.url);
        ending.fileLoaded();
        nextTurn();
        shell->transcript.clear();
        ending.fileEnded(false);
        ending.idleActiveChanged();
        nextTurn();
        EXPECT_EQ(count(shell->linesOf(0), "window close"), c.closes ? 1u : 0u);
        // The player becomes idle in every row, whether its window closes or stays.
        EXPECT_EQ(ending.info().state(), PlayerState::idle);
    }
}

TEST_F(FileEventsTest, TheRemainingTimeFollowsTheScalingPreference) {
    player->openURLs({file("/v/a.mp4")}, false);
    nextTurn();
    // The two remaining times differ, so the result tells which property was read: 40 is the plain
    // one, 20 the scaled one.
    playback->doubles = {
        {"duration", 100}, {"time-remaining/full", 40}, {"playtime-remaining/full", 20}};
    player->fileLoaded();
    EXPECT_EQ(player->info().videoRemaining->second, 40);
    setPreference(Preference::Key::scaleRemainingTime, true);
    // Put back to loading so that the second fileLoaded is again the load of a file. The
    // preference is read anew there, without a restart.
    player->info().setState(PlayerState::loading);
    player->fileLoaded();
    EXPECT_EQ(player->info().videoRemaining->second, 20);
}

TEST_F(FileEventsTest, AStaleBackgroundCompletionChangesNothing) {
    player->openURLs({file("/v/a.mp4")}, false);
    nextTurn();
    // Every start takes a new ticket, here 1, 2 and 3. The queue does not turn between them, so by
    // the time the completions arrive the current ticket is 3.
    player->fileStarted("/v/a.mp4");
    player->fileStarted("/v/b.mp4");
    player->fileStarted("/v/c.mp4");
    nextTurn();
    Lines stale;
    for (const auto& line : lines) {
        if (line.find("stale background task") != std::string::npos) stale.push_back(line);
    }
    // Tickets 1 and 2 are outdated and are only logged, in the order they were given out.
    EXPECT_EQ(stale, (Lines{"[v] Ignoring stale background task completion for ticket 1",
                            "[v] Ignoring stale background task completion for ticket 2"}));
    // Only ticket 3 may end the task. Were an outdated completion accepted, the stop would be
    // logged more than once or the task marked free too early.
    EXPECT_EQ(countLogged("Background task has stopped"), 1u);
    EXPECT_FALSE(player->backgroundTaskInUse());
}

}  // namespace
}  // namespace mirl::testing
