#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirl {

// A window geometry such as "1280x720", "50%x50%+10+10" or "+0-0". Numbers
// keep a trailing "%"; signs are "+" or "-"; parts not given are absent.
struct GeometryDef {
    std::optional<std::string> x;
    std::optional<std::string> y;
    std::optional<std::string> w;
    std::optional<std::string> h;
    std::optional<std::string> xSign;
    std::optional<std::string> ySign;

    bool operator==(const GeometryDef&) const = default;

    // None for an empty text or one that is not a geometry.
    static std::optional<GeometryDef> parse(std::string_view text);
};

}  // namespace mirl
