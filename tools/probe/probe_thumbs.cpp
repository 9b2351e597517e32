// mirl-probe thumbs SRC WIDTH [-o DIR]: the seek-bar strip of SRC, one JSON
// line per image (index, time, size) and a closing summary; with -o each
// image is also written as DIR/thumb_NNN.png.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/thumbnail_strip_generator.h"
#include "platform/media/image_codec.h"
#include "tools/probe/probe_command.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: mirl-probe thumbs SRC WIDTH [-o DIR]\n");
    return 2;
}

bool writePng(const std::filesystem::path& path, const mirl::platform::media::Image& image) {
    const auto png = mirl::platform::media::ImageCodec::encodePng(image);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // A failed encode stops here before png is dereferenced, and a failed write leaves the stream
    // false, so one result covers both.
    return png && file.write(reinterpret_cast<const char*>(png->data()),
                             static_cast<std::streamsize>(png->size()));
}

int runThumbs(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::string directory;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing -o with no directory falls through to the positional arguments, so SRC WIDTH
        // -o counts three of them and ends in the usage message.
        if (args[i] == "-o" && i + 1 < args.size()) {
            directory = args[++i];
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) return usage();
    int width = 0;
    try {
        std::size_t used = 0;
        width = std::stoi(positional[1], &used);
        // std::stoi stops at the first character it cannot use: for 320px it returns 320 with used
        // at 3 of 5. The throw shares the handler that catches stoi's own exceptions for text
        // without digits or outside int's range.
        if (used != positional[1].size() || width <= 0) throw std::invalid_argument("width");
    } catch (const std::exception&) {
        std::fprintf(stderr, "mirl-probe thumbs: the width '%s' is not a positive number\n",
                     positional[1].c_str());
        return 2;
    }

    const auto started = std::chrono::steady_clock::now();
    const auto strip = mirl::ThumbnailStripGenerator::generate(positional[0], width, {});
    const auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    if (!strip) {
        std::printf(
            "{\"error\":\"no strip: the duration could not be loaded or is not usable\"}\n");
        return 1;
    }
    // Made after the strip is known to exist, so a failed generation leaves no empty directory
    // behind.
    if (!directory.empty()) std::filesystem::create_directories(directory);
    for (std::size_t i = 0; i < strip->size(); ++i) {
        const auto& thumbnail = (*strip)[i];
        // Goes out before the image is written: when a write fails, its line is already printed
        // and the closing summary does not follow.
        std::printf("{\"index\":%zu,\"time\":%.6f,\"width\":%d,\"height\":%d}\n", i,
                    thumbnail.realTime, thumbnail.cgImage.width(), thumbnail.cgImage.height());
        if (!directory.empty()) {
            char name[32];
            // The longest name fits: 6 characters, up to 20 digits, 4 for the suffix and the
            // terminator make 31. Index 7 gives thumb_007.png.
            std::snprintf(name, sizeof name, "thumb_%03zu.png", i);
            if (!writePng(std::filesystem::path(directory) / name, thumbnail.cgImage)) {
                std::fprintf(stderr, "mirl-probe thumbs: cannot write %s\n", name);
                return 1;
            }
        }
    }
    std::printf("{\"count\":%zu,\"milliseconds\":%.1f}\n", strip->size(), elapsed);
    return 0;
}

const mirl::probe::Registration registration{"thumbs", "thumbs SRC WIDTH [-o DIR]", runThumbs};

}  // namespace
