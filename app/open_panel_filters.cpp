/*
 * Builds the Open dialog's file type choices from the platform's openable types and the media
 * layer's extension table, and turns such a list into the single string a Qt file dialog expects.
 * The list is put together on the first call of all() and shared from then on.
 */
#include "app/open_panel_filters.h"

#include <algorithm>

#include "foundation/platform_files.h"
#include "foundation/utility_file_types.h"

namespace mirl {

namespace {

void addOnce(std::vector<std::string>& list, const std::string& extension) {
    if (std::find(list.begin(), list.end(), extension) == list.end()) list.push_back(extension);
}

// addOnce keeps the first place of an extension that several sources name, so the order of the
// three steps is the order in the dialog.
std::vector<std::string> mediaExtensions() {
    std::vector<std::string> extensions;
    const auto& encrypted = PlatformFiles::encryptedMediaType().extensions;
    for (const auto& type : PlatformFiles::openableMediaTypes()) {
        // Held back here so that the last loop can append its extensions at the end.
        if (type == PlatformFiles::encryptedMediaType()) continue;
        for (const auto& extension : type.extensions) addOnce(extensions, extension);
    }
    for (TrackType kind : {TrackType::video, TrackType::audio}) {
        for (const auto& extension : Utility::fileExtensionsByType().at(kind))
            addOnce(extensions, extension);
    }
    for (const auto& extension : encrypted) addOnce(extensions, extension);
    return extensions;
}

}  // namespace

const std::vector<OpenPanelFilter>& OpenPanelFilters::all() {
    // Allocated once and not deleted, so the reference stays valid even while other statics are
    // destroyed at exit.
    static const auto& filters = *new std::vector<OpenPanelFilter>{
        {"Media", mediaExtensions()},
        {"Subtitles", Utility::fileExtensionsByType().at(TrackType::sub)},
        {"MirlPlay encrypted media", PlatformFiles::encryptedMediaType().extensions},
        {"All files", {}},
    };
    return filters;
}

std::string OpenPanelFilters::nameFilters(const std::vector<OpenPanelFilter>& filters) {
    std::string text;
    for (const auto& filter : filters) {
        // Qt separates filters with two semicolons and the patterns inside the parentheses with
        // spaces, as in "Subtitles (*.srt *.vtt);;All files (*)".
        if (!text.empty()) text += ";;";
        text += filter.name + " (";
        if (filter.extensions.empty()) text += "*";
        for (std::size_t i = 0; i < filter.extensions.size(); ++i)
            text += (i ? " *." : "*.") + filter.extensions[i];
        text += ")";
    }
    return text;
}

}  // namespace mirl
