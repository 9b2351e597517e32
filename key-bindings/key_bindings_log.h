#pragma once
// TEMPORARY until the foundation logger lands.
#include <functional>
#include <string>
namespace mirl {
enum class LogLevel { verbose, debug, warning, error };
inline std::function<void(LogLevel, const std::string&)>& keyBindingsLogSink() {
    static std::function<void(LogLevel, const std::string&)> sink;
    return sink;
}
inline void keyBindingsLog(LogLevel level, const std::string& message) {
    if (keyBindingsLogSink()) keyBindingsLogSink()(level, message);
}
}  // namespace mirl
