#pragma once

#include <string>
#include <vector>

namespace mirl {

// One code page a subtitle file may be read in: its menu title and its name.
struct SubtitleEncoding {
    std::string title;
    std::string codePage;
};

// The 44 code pages the menus and settings offer, "auto" (auto detect) first.
const std::vector<SubtitleEncoding>& subtitleEncodings();

}  // namespace mirl
