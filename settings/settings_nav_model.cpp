/*
 * Stores the sidebar's selected index before calling the listener, which can therefore read the
 * new one, and splits the pane count into headed ranges.
 */
#include "settings/settings_nav_model.h"

namespace mirl {

void SettingsNavModel::setSelected(std::size_t index) {
    selected_ = index;
    if (selectionChanged) selectionChanged();
}

std::vector<SettingsNavModel::Section> SettingsNavModel::sections(std::size_t paneCount) {
    if (paneCount < 8) return {{"", 0, paneCount}};
    return {{"mirl.settings.playback", 0, 4},
            {"mirl.settings.interface", 4, 7},
            {"mirl.settings.utilities", 7, paneCount}};
}

}  // namespace mirl
