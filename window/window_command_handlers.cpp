/*
 * Keeps one handler per command word, checking each word against the window command table as it is
 * added.
 */
#include "window/window_command_handlers.h"

#include <stdexcept>

#include "key-bindings/window_commands.h"

namespace mirl {

void WindowCommandHandlers::add(std::string_view word, Handler handler) {
    if (!findWindowCommand(word)) {
        throw std::logic_error("A handler for " + std::string(word) +
                               ", which is not a window command");
    }
    // emplace() leaves an existing entry untouched, so a duplicate throws and the first handler
    // stays.
    if (!handlers_.emplace(std::string(word), std::move(handler)).second) {
        throw std::logic_error("A second handler for the window command " + std::string(word));
    }
}

// The pointer leads into the map, so it must not outlive this object.
const WindowCommandHandlers::Handler* WindowCommandHandlers::find(std::string_view word) const {
    const auto found = handlers_.find(word);
    return found == handlers_.end() ? nullptr : &found->second;
}

}  // namespace mirl
