/*
 * Drives the dispatch against a fake window that records each call and answers with values the
 * test sets. Each test builds its own window and dispatch, sends bindings through
 * handleKeyBinding, then checks the result together with what the window was asked to do. Checking
 * the lists that must stay empty proves that a command took one route and not the other as well.
 */
#include "window/key_binding_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirl {
namespace {

class RecordingWindow final : public KeyBindingDispatch::Window {
  public:
    bool runWindowCommand(const WindowCommand& command) override {
        // Only the word is kept, which is enough to tell which table row was found.
        commands.emplace_back(command.word);
        return commandSucceeds;
    }
    void abLoop() override { ++abLoops; }
    void quitLater() override { ++quits; }
    std::optional<std::int32_t> runPlaybackCommand(const std::string& rawAction) override {
        playbackCommands.push_back(rawAction);
        return status;
    }
    void log(const std::string& message, Logger::Level level) override {
        logs.emplace_back(level, message);
    }

    std::vector<std::string> commands;
    // Returned as it stands, so a test can play a window that refuses a command.
    bool commandSucceeds = true;
    int abLoops = 0;
    int quits = 0;
    std::vector<std::string> playbackCommands;
    // Zero is success; a test sets another number for a failure, or none for a missing controller.
    std::optional<std::int32_t> status = 0;
    std::vector<std::pair<Logger::Level, std::string>> logs;
};

// The two helpers differ only in the third argument, which picks the route. The key "a" plays no
// part, as the dispatch never reads it.
KeyMapping mirlBinding(const std::string& action) { return KeyMapping("a", action, true, {}); }
KeyMapping playbackBinding(const std::string& action) { return KeyMapping("a", action, false, {}); }

TEST(KeyBindingDispatchTest, ApplicationCommandsRunInTheWindow) {
    RecordingWindow window;
    KeyBindingDispatch dispatch(window);
    EXPECT_TRUE(dispatch.handleKeyBinding(mirlBinding("open-url")));
    EXPECT_EQ(window.commands, std::vector<std::string>{"open-url"});
    // A command the window cannot perform now answers false.
    window.commandSucceeds = false;
    // The command is known and reaches the window, so false here is the window's own answer handed
    // back.
    EXPECT_FALSE(dispatch.handleKeyBinding(mirlBinding("audio-panel")));
    EXPECT_TRUE(window.playbackCommands.empty());
}

TEST(KeyBindingDispatchTest, RemovedAndUnknownCommandsAreRefusedWithTheirLogLine) {
    RecordingWindow window;
    KeyBindingDispatch dispatch(window);
    // A removed command is a warning and an unknown one an error, so the levels are compared along
    // with the texts and their order.
    EXPECT_FALSE(dispatch.handleKeyBinding(mirlBinding("toggle-music-mode")));
    EXPECT_FALSE(dispatch.handleKeyBinding(mirlBinding("Open-file")));
    using Level = Logger::Level;
    const std::vector<std::pair<Level, std::string>> expected = {
        {Level::warning, "Ignoring removed Mirl command toggle-music-mode"},
        {Level::error, "Unknown mirl command Open-file"},
    };
    EXPECT_EQ(window.logs, expected);
    EXPECT_TRUE(window.commands.empty());
}

TEST(KeyBindingDispatchTest, RemovedPlaybackCommandsNeverReachTheController) {
    RecordingWindow window;
    KeyBindingDispatch dispatch(window);
    // The cases cover an exact word, a prefix with an argument, the "playlist-" prefix and the
    // whole word "loadlist".
    for (const char* action :
         {"screenshot", "screenshot-to-file a.png", "playlist-next", "loadlist list.txt"}) {
        EXPECT_FALSE(dispatch.handleKeyBinding(playbackBinding(action))) << action;
    }
    EXPECT_TRUE(window.playbackCommands.empty());
    // Stops the test here on a wrong count, so that logs[1] below cannot read past the end.
    ASSERT_EQ(window.logs.size(), 4u);
    // The line names the first word only, without the argument "a.png".
    EXPECT_EQ(window.logs[1].second, "Ignoring removed playback command screenshot-to-file");
    // Shares its first four letters with "loadlist" and must still get through, argument and all.
    EXPECT_TRUE(dispatch.handleKeyBinding(playbackBinding("loadfile a.mp4")));
    EXPECT_EQ(window.playbackCommands, std::vector<std::string>{"loadfile a.mp4"});
}

TEST(KeyBindingDispatchTest, LoopAndQuitRunInTheWindow) {
    RecordingWindow window;
    KeyBindingDispatch dispatch(window);
    EXPECT_TRUE(dispatch.handleKeyBinding(playbackBinding("ab-loop")));
    EXPECT_TRUE(dispatch.handleKeyBinding(playbackBinding("quit")));
    EXPECT_EQ(window.abLoops, 1);
    EXPECT_EQ(window.quits, 1);
    // Neither word may be passed on to the controller as well.
    EXPECT_TRUE(window.playbackCommands.empty());
}

TEST(KeyBindingDispatchTest, TheControllersStatusDecides) {
    RecordingWindow window;
    KeyBindingDispatch dispatch(window);
    EXPECT_TRUE(dispatch.handleKeyBinding(playbackBinding("seek 5")));
    window.status = -4;
    EXPECT_FALSE(dispatch.handleKeyBinding(playbackBinding("seek x")));
    // The failure line carries the status and the whole command, since the argument is often what
    // went wrong.
    EXPECT_EQ(window.logs.back().second, "Return value -4 when executing key command seek x");
    window.status = std::nullopt;
    EXPECT_FALSE(dispatch.handleKeyBinding(playbackBinding("seek 5")));
    EXPECT_FALSE(dispatch.handleKeyBinding(playbackBinding("")));
}

}  // namespace
}  // namespace mirl
