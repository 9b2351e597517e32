#include "foundation/utility_file_types.h"

#include <algorithm>
#include <cctype>

#include "foundation/string_extensions.h"

namespace mirl::Utility {

const std::map<TrackType, std::vector<std::string>>& fileExtensionsByType() {
    static const auto& table = *new std::map<TrackType, std::vector<std::string>>{
        {TrackType::video, {"mkv", "mp4",  "avi", "m4v", "mov",  "3gp", "ts",   "mts", "m2ts",
                            "wmv", "flv",  "f4v", "asf", "webm", "rm",  "rmvb", "qt",  "dv",
                            "mpg", "mpeg", "mxf", "vob", "gif",  "ogv", "ogm"}},
        {TrackType::audio,
         {"mp3", "aac", "mka", "dts", "flac", "ogg", "oga", "mogg", "m4a", "ac3", "opus", "wav",
          "wv", "aiff", "aif", "ape", "tta", "tak"}},
        {TrackType::sub, {"srt", "vtt", "webvtt"}},
    };
    return table;
}

const std::vector<std::string>& playableFileExtensions() {
    static const auto& list = *new std::vector<std::string>{
        "mp4", "m4v", "mov", "m4a", "mp3", "wav", "aiff", "aif", "caf", "aac", "m3u8", "mirl"};
    return list;
}

const std::vector<std::string>& externalSubtitlePanelExtensions() {
    static const auto& list = *new std::vector<std::string>([] {
        std::vector<std::string> extensions = fileExtensionsByType().at(TrackType::sub);
        extensions.insert(extensions.end(), playableFileExtensions().begin(),
                          playableFileExtensions().end());
        return extensions;
    }());
    return list;
}

std::string lowerCasedExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return lowercased(extension);
}

bool isPlayableFileExtension(const std::string& extension) {
    const auto& playable = playableFileExtensions();
    if (std::find(playable.begin(), playable.end(), extension) != playable.end()) return true;
    const auto type = mediaType(extension);
    return type == TrackType::video || type == TrackType::audio;
}

bool isPlaylistFileExtension(const std::string& extension) {
    return extension == "m3u" || extension == "m3u8";
}

std::optional<TrackType> mediaType(std::string_view forExtension) {
    std::string extension(forExtension);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (TrackType type : {TrackType::video, TrackType::audio, TrackType::sub}) {
        const auto& list = fileExtensionsByType().at(type);
        if (std::find(list.begin(), list.end(), extension) != list.end()) return type;
    }
    return std::nullopt;
}

std::vector<std::string> resolvePaths(const std::vector<std::string>& paths) { return paths; }

double toDisplaySubScale(double fromRealSubScale) {
    return fromRealSubScale >= 1 ? fromRealSubScale : -1 / fromRealSubScale;
}

}  // namespace mirl::Utility
