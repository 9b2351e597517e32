#pragma once

#include <string>
#include <vector>

namespace mirl {

// One file type choice of the Open dialog.
struct OpenPanelFilter {
    std::string name;
    // Lower-case extensions; none stands for every file.
    std::vector<std::string> extensions;
    bool operator==(const OpenPanelFilter&) const = default;
};

namespace OpenPanelFilters {

// In order: "Media", everything the player plays (the Open panel's types,
// then every video and audio type the media layer reads, the encrypted
// container last); "Subtitles"; the encrypted container alone; "All files".
const std::vector<OpenPanelFilter>& all();
// The filters as a file dialog takes them: "Media (*.mp4 *.mov …);;…;;All
// files (*)".
std::string nameFilters(const std::vector<OpenPanelFilter>& filters);

}  // namespace OpenPanelFilters

}  // namespace mirl
