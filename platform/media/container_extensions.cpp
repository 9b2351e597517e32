/*
 * Answers whether files with a given name extension can be read. The first call builds a set from
 * the names that FFmpeg's demuxers declare, plus those table entries whose demuxer is present in
 * the FFmpeg in use; later calls only look the name up.
 */
#include "platform/media/container_extensions.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

namespace mirl::platform::media {

namespace {

// Containers whose demuxers name no extension (FFmpeg probes their bytes),
// by the extensions their files carry.
constexpr std::pair<const char*, const char*> kProbedContainers[] = {
    {"ts", "mpegts"}, {"mts", "mpegts"}, {"m2ts", "mpegts"}, {"mpg", "mpeg"}, {"mpeg", "mpeg"},
    {"vob", "mpeg"},  {"wmv", "asf"},    {"asf", "asf"},     {"rm", "rm"},    {"rmvb", "rm"},
    {"qt", "mov"},    {"mxf", "mxf"},    {"gif", "gif"},     {"ogv", "ogg"},  {"ogm", "ogg"},
    {"oga", "ogg"},   {"mogg", "ogg"},   {"opus", "ogg"},    {"wav", "wav"},  {"wv", "wv"},
    {"aiff", "aiff"}, {"aif", "aiff"},   {"caf", "caf"},     {"m3u8", "hls"},
};

std::set<std::string> readableExtensions() {
    std::set<std::string> extensions;
    void* iterator = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&iterator)) {
        if (!format->extensions) continue;
        const std::string list = format->extensions;
        // Splits the comma-separated names: "mov,mp4" yields [0, 3), then [4, 7); start becomes 8,
        // past the size of 7, and the loop ends. Empty items are skipped.
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(',', start), list.size());
            if (end > start) extensions.insert(list.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const auto& [extension, demuxer] : kProbedContainers) {
        if (av_find_input_format(demuxer)) extensions.insert(extension);
    }
    return extensions;
}

}  // namespace

bool readsFileExtension(std::string_view extension) {
    // Built once, even when several threads make the first call together. The names carry no dot,
    // so "mkv" can match and ".mkv" cannot.
    static const std::set<std::string> readable = readableExtensions();
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return readable.count(lower) > 0;
}

}  // namespace mirl::platform::media
