/*
 * Counts the online displays, fetches their ids and logs a text for an id that has no record yet.
 * The records are never removed, so the map doubles as the memory of what was logged. Both listing
 * calls go through checkResult, which turns a non-zero code into an error line and ends the pass
 * with the map untouched. Without an installed system a pass does nothing.
 */
#include "engine/display_controller.h"

#include <vector>

#include "foundation/logger.h"

namespace mirl {

DisplayController::DisplayController() = default;

DisplayController& DisplayController::shared() {
    static DisplayController controller;
    return controller;
}

// Records outlive a change of system, so ids logged through the old one are not logged again.
void DisplayController::setDisplaySystem(std::unique_ptr<DisplaySystem> system) {
    system_ = std::move(system);
}

void DisplayController::addNewDisplays() {
    if (!system_) return;
    std::uint32_t count = 0;
    if (!checkResult(system_->onlineDisplayList(0, nullptr, &count), "CGGetOnlineDisplayList")) {
        return;
    }
    // An unchanged number ends the pass before the ids are fetched; the ids themselves are not
    // compared.
    if (count == displays_.size()) return;
    std::vector<std::uint32_t> ids;
    std::uint32_t listed = 0;
    if (!checkResult(system_->onlineDisplayList(count, &ids, &listed), "CGGetOnlineDisplayList")) {
        return;
    }
    // The second call can report fewer displays than the first, say after an unplug in between;
    // entries past `listed` are dropped.
    if (ids.size() > listed) ids.resize(listed);
    for (std::uint32_t id : ids) {
        if (displays_.count(id)) continue;
        // The reference points into the map's own record, which stays put when later ids are
        // inserted.
        const Display& display = displays_.emplace(id, Display(id, *system_)).first->second;
        Logger::log(display.description(*system_), Logger::Level::debug);
    }
}

bool DisplayController::checkResult(std::int32_t code, const char* call) {
    if (code == 0) return true;
    Logger::log(std::string("Core graphics method ") + call + " failed: " + describeResult(code) +
                    " (" + std::to_string(code) + ")",
                Logger::Level::error);
    return false;
}

std::string DisplayController::describeResult(std::int32_t code) {
    switch (code) {
        case 0:
            return "The requested operation was completed successfully";
        case 1000:
            return "A general failure occurred";
        case 1001:
            return "One or more of the parameters passed to a function are invalid. Check for "
                   "NULL pointers";
        case 1002:
            return "The parameter representing a connection to the window server is invalid";
        case 1003:
            return "The CPSProcessSerNum or context identifier parameter is not valid";
        case 1004:
            return "The requested operation is inappropriate for the parameters passed in, or the "
                   "current system state";
        case 1006:
            return "Return value from obsolete function stubs present for binary compatibility, "
                   "but "
                   "not typically called";
        case 1007:
            return "A parameter passed in has a value that is inappropriate, or which does not map "
                   "to a useful operation or value";
        case 1008:
            return "A data type or token was encountered that did not match the expected type or "
                   "token";
        case 1010:
            return "The requested operation is not valid for the parameters passed in, or the "
                   "current system state";
        case 1011:
            return "The requested operation could not be completed as the indicated resources were "
                   "not found";
        // Codes in the gaps, such as 1005, end here; checkResult still logs the number beside this
        // text.
        default:
            return "Unrecognized core graphics return code";
    }
}

}  // namespace mirl
