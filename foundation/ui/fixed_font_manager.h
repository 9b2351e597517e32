#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mirl {

// The typefaces of a font family for the font picker.
class FixedFontManager {
  public:
    struct Member {
        std::string postScriptName;
        std::string faceName;
        int weight = 400;
        bool italic = false;
    };
    // The available members of the family; none for a family the system
    // does not know.
    static std::optional<std::vector<Member>> typefacesForFontFamily(const std::string& family);
};

}  // namespace mirl
