#pragma once
// Runs a key binding for a player window: application-level commands in the
// window, "ab-loop" and "quit" in the window, every other command line in
// the player's playback controller. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/logger.h"
#include "key-bindings/key_mapping.h"
#include "key-bindings/window_commands.h"

namespace mirl {

class KeyBindingDispatch {
  public:
    // What the window does for the dispatch.
    class Window {
      public:
        virtual ~Window() = default;
        // A row of the window commands' table. False when the window
        // cannot perform the command now (logged).
        virtual bool runWindowCommand(const WindowCommand& command) = 0;
        virtual void abLoop() = 0;
        // Asks the application to quit on a later main-queue turn.
        virtual void quitLater() = 0;
        // The controller's status for the command line; none without a
        // playback controller.
        virtual std::optional<std::int32_t> runPlaybackCommand(const std::string& rawAction) = 0;
        virtual void log(const std::string& message, Logger::Level level) = 0;
    };

    explicit KeyBindingDispatch(Window& window) : window_(window) {}

    // True when the binding was executed; false when refused, unknown,
    // empty or failed.
    bool handleKeyBinding(const KeyMapping& keyBinding);

  private:
    bool handleMirlBinding(const std::string& rawAction);
    bool handlePlaybackBinding(const KeyMapping& keyBinding);
    static bool isRemovedPlaybackCommand(const std::string& word);

    Window& window_;
};

}  // namespace mirl
