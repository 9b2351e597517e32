#pragma once

#include <charconv>
#include <string>

namespace mirl {

// The shortest text that reads back to the same number, always with a
// fraction or exponent ("0.0", "10.0", "12.5"), as the log lines print it.
inline std::string shortestDecimal(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

}  // namespace mirl
