#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirl::testing {

// A log output that keeps each line as "[l] message": the time and the
// subsystem change from run to run, what was said does not.
inline std::function<void(std::string_view)> logLineCollector(std::vector<std::string>& lines) {
    return [&lines](std::string_view text) {
        std::string line(text);
        while (!line.empty() && line.back() == '\n') line.pop_back();
        // "HH:MM:SS.mmm [subsystem][l] message" -> "[l] message"
        const auto bracket = line.find("][");
        lines.push_back(bracket == std::string::npos ? line : line.substr(bracket + 1));
    };
}

}  // namespace mirl::testing
