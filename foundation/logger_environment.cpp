#include "foundation/logger_environment.h"

#include <cstdlib>

namespace mirl::logger_environment {

Settings readSettings() { return Settings{}; }

std::filesystem::path logsFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::filesystem::path base;
    if (state && *state == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : "/") / ".local" / "state";
    }
    return base / "com.quorvant.mirl" / "Logs";
}

}  // namespace mirl::logger_environment
