/*
 * Runs the first handler and, when it is empty or returns false, the default handler, if there is
 * one.
 */
#include "player/plugin_input_manager.h"

namespace mirl {

void PluginInputManager::handle(const std::string&, Event, PlayerCore&,
                                const std::vector<std::any>&, const std::function<bool()>& handler,
                                const std::function<void()>& defaultHandler) {
    if (handler && handler()) return;
    if (defaultHandler) defaultHandler();
}

}  // namespace mirl
