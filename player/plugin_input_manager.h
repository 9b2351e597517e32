#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

namespace mirl {

class PlayerCore;

// The one hook the player window passes its input events through before
// handling them. No plug-in registers with it: it runs the window's own
// handlers in a fixed order.
class PluginInputManager {
  public:
    enum class Event { keyDown };

    // The handler first; when it did not handle the input (returned false),
    // the default handler. Input, event, player and arguments are passed
    // along for the handlers' sake and not looked at here.
    static void handle(const std::string& input, Event event, PlayerCore& player,
                       const std::vector<std::any>& arguments, const std::function<bool()>& handler,
                       const std::function<void()>& defaultHandler);
};

}  // namespace mirl
