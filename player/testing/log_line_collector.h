#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace mirl::testing {

// A log output that keeps each line as "[l] message": the time and the
// subsystem change from run to run, what was said does not. The media
// layer's threads and background tasks log too, so appends are taken one at
// a time under `guard`, which a test holds to read the lines while those
// may still come.
inline std::function<void(std::string_view)> logLineCollector(std::vector<std::string>& lines,
                                                              std::mutex& guard) {
    return [&lines, &guard](std::string_view text) {
        std::string line(text);
        while (!line.empty() && line.back() == '\n') line.pop_back();
        // "HH:MM:SS.mmm [subsystem][l] message" -> "[l] message"
        const auto bracket = line.find("][");
        std::lock_guard lock(guard);
        lines.push_back(bracket == std::string::npos ? line : line.substr(bracket + 1));
    };
}

}  // namespace mirl::testing
