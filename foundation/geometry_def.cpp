/*
 * Splits a window geometry text into its optional parts with a shared regular expression.
 */
#include "foundation/geometry_def.h"

#include "foundation/regex.h"

namespace mirl {

std::optional<GeometryDef> GeometryDef::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::vector<std::string> groups = Regex::geometry().captures(text);
    // The group numbers below are tied to the pattern, so a change to its groups must be matched
    // here.
    if (groups.size() != 10) return std::nullopt;
    auto part = [&](size_t index) -> std::optional<std::string> {
        // An empty group means the part was not given.
        if (groups[index].empty()) return std::nullopt;
        return groups[index];
    };
    GeometryDef geometry;
    geometry.w = part(2);
    geometry.h = part(4);
    geometry.xSign = part(6);
    geometry.x = part(7);
    geometry.ySign = part(8);
    geometry.y = part(9);
    return geometry;
}

}  // namespace mirl
