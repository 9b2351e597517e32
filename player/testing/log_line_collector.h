#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace mirl::testing {

// A log output that keeps each line as "[l] message": the time and the
// subsystem change from run to run, what was said does not. The media
// layer's threads log too, so appends are taken one at a time.
inline std::function<void(std::string_view)> logLineCollector(std::vector<std::string>& lines) {
    auto appending = std::make_shared<std::mutex>();
    return [&lines, appending](std::string_view text) {
        std::string line(text);
        while (!line.empty() && line.back() == '\n') line.pop_back();
        // "HH:MM:SS.mmm [subsystem][l] message" -> "[l] message"
        const auto bracket = line.find("][");
        std::lock_guard lock(*appending);
        lines.push_back(bracket == std::string::npos ? line : line.substr(bracket + 1));
    };
}

}  // namespace mirl::testing
