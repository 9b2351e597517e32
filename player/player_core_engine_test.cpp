// The player's side of its window's rendering: the display link follows
// rendering and stops, the video view is torn down when the engine goes
// away, and a temporary fast-forward ends with the file.
#include <gtest/gtest.h>

#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

// Replaces the link and teardown calls of the recording view with lines in the shared transcript,
// so that their place among the controller's commands can be compared. The lines carry the
// player's prefix, which linesOf(0) takes off again: "player 0: video stop link" is read back as
// "video stop link".
class RenderingVideoView final : public RecordingVideoView {
  public:
    explicit RenderingVideoView(Transcript& transcript)
        : RecordingVideoView(transcript, "player 0: video "), transcript_(transcript) {}
    void startDisplayLink() override { transcript_.push_back("player 0: video start link"); }
    void stopDisplayLink() override { transcript_.push_back("player 0: video stop link"); }
    void uninit() override { transcript_.push_back("player 0: video uninit"); }

  private:
    // Refers to the shell's own transcript, so the shell has to outlive the view.
    Transcript& transcript_;
};

class EngineLifecycleTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        player = &PlayerCore::firstPlayer();
        window = shell->windows[0];
        window->view = std::make_unique<RenderingVideoView>(shell->transcript);
        shell->transcript.clear();
    }
    // Hands out the lines since the last call and empties the transcript, so a second call in one
    // test sees only what came after the first.
    Lines sent() {
        Lines result = shell->linesOf(0);
        shell->transcript.clear();
        return result;
    }

    PlayerCore* player = nullptr;
    RecordingWindow* window = nullptr;
};

TEST_F(EngineLifecycleTest, RenderingStartsTheDisplayLinkAfterAttaching) {
    player->initVideo();
    // Nothing may reach the controller or the view within the call itself; the work waits for the
    // next turn of the main queue.
    EXPECT_TRUE(sent().empty());
    nextTurn();
    EXPECT_EQ(sent(), (Lines{"playbackInitRendering", "video start link"}));
}

TEST_F(EngineLifecycleTest, StoppingStopsTheDisplayLinkBeforeTheStopCommand) {
    player->info().setState(PlayerState::playing);
    shell->playbacks[0]->flags["pause"] = true;
    shell->transcript.clear();
    player->stop();
    const Lines lines = sent();
    const auto link = std::find(lines.begin(), lines.end(), "video stop link");
    const auto stop = std::find(lines.begin(), lines.end(), "command stop");
    // Both lines must be found before their places are compared: a missing stop command would be
    // end(), and any link line would count as earlier than that.
    ASSERT_NE(link, lines.end());
    ASSERT_NE(stop, lines.end());
    EXPECT_LT(link, stop);
}

// The view is torn down after every engine shutdown, asked for or not, but
// only once the window has loaded it.
TEST_F(EngineLifecycleTest, AnEngineShutdownTearsTheLoadedViewDown) {
    // All four combinations run, each on a new player, because a shutdown leaves the player in a
    // state the next case must not inherit.
    for (const bool askedFor : {true, false}) {
        for (const bool loaded : {true, false}) {
            PlayerCore::resetForTesting();
            PlayerCore::setShell(shell);
            // With the old windows gone, index 0 is the window of the player created next. The
            // fixture's player and window pointers are then taken anew.
            shell->windows.clear();
            player = &PlayerCore::firstPlayer();
            window = shell->windows[0];
            window->view = std::make_unique<RenderingVideoView>(shell->transcript);
            window->isLoaded = loaded;
            player->info().setState(askedFor ? PlayerState::shuttingDown : PlayerState::playing);
            shell->transcript.clear();
            player->playbackHasShutdown();
            const Lines lines = sent();
            const bool tornDown =
                std::find(lines.begin(), lines.end(), "video uninit") != lines.end();
            // The outcome depends on the loaded window alone. The state before the shutdown only
            // shows in the failure message.
            EXPECT_EQ(tornDown, loaded) << askedFor << loaded;
            // Lets work queued by the shutdown run while its player still exists, before the next
            // case resets everything.
            nextTurn();
        }
    }
}

TEST_F(EngineLifecycleTest, StoppingEndsATemporaryFastForward) {
    player->info().setState(PlayerState::playing);
    window->fastforwarding = true;
    player->stop();
    const Lines lines = sent();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "setDouble speed 1.0"), lines.end());
    EXPECT_FALSE(window->fastforwarding);
    // The first stop has moved the state on, so it is set back to playing. Now that the flag is
    // cleared, a second stop must not send the speed again.
    player->info().setState(PlayerState::playing);
    player->stop();
    const Lines again = sent();
    EXPECT_EQ(std::find(again.begin(), again.end(), "setDouble speed 1.0"), again.end());
}

// The seek slider's knobs follow the loop points while a file is open in a
// loaded window.
TEST_F(EngineLifecycleTest, LoopPointsMoveTheSliderKnobsOfALoadedWindow) {
    struct Case {
        bool loaded;
        PlayerState state;
        int calls;
    };
    for (const auto& c : {Case{true, PlayerState::playing, 1}, Case{false, PlayerState::playing, 0},
                          Case{true, PlayerState::stopping, 0}}) {
        window->isLoaded = c.loaded;
        // The cases share one window, so the counter starts from zero in each.
        window->syncSliderCalls = 0;
        player->info().setState(c.state);
        // Makes sure the state was really taken over; otherwise a count of 0 could come from the
        // wrong state.
        ASSERT_EQ(player->info().state(), c.state);
        player->syncAbLoop();
        EXPECT_EQ(window->syncSliderCalls, c.calls) << c.loaded << name(c.state);
    }
}

TEST_F(EngineLifecycleTest, TheABLoopShowsItsNewState) {
    window->isLoaded = true;
    player->info().setState(PlayerState::playing);
    player->info().disableOSDForFileLoading = false;
    player->abLoop();
    // The whole list is compared, so a second message would fail too. The kind appears as its enum
    // number, followed by an empty quoted text.
    EXPECT_EQ(
        window->ui,
        (Lines{"osd " + std::to_string(static_cast<int>(OSDMessage::Kind::abLoop)) + " \"\""}));
}

}  // namespace
}  // namespace mirl::testing
