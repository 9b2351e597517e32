// mirl-probe frame SRC T -o out.png [--exact]: the picture of SRC at T
// seconds, upright, as a PNG. Without --exact any frame within half a second
// of T will do (a keyframe where there is one). Prints one JSON line with
// the requested and actual times and the size.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/image_codec.h"
#include "platform/media/image_generator.h"
#include "tools/probe/probe_command.h"

namespace {

using namespace mirl::platform::media;

int usage() {
    std::fprintf(stderr, "usage: mirl-probe frame SRC T -o out.png [--exact]\n");
    return 2;
}

int runFrame(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::string output;
    bool exact = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i] == "--exact") {
            exact = true;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2 || output.empty()) return usage();
    double seconds = 0;
    try {
        std::size_t used = 0;
        seconds = std::stod(positional[1], &used);
        // A time with no media-time form would be read as no time at all,
        // that is the first frame.
        if (used != positional[1].size() || !(seconds >= 0) ||
            !MediaTime::fromSeconds(seconds, 90000).isValid()) {
            throw std::invalid_argument("time");
        }
    } catch (const std::exception&) {
        std::fprintf(stderr, "mirl-probe frame: the time '%s' is not a number of seconds\n",
                     positional[1].c_str());
        return 2;
    }

    ImageGenerator generator(Asset::make(positional[0]));
    generator.setAppliesPreferredTrackTransform(true);
    if (!exact) {
        generator.setRequestedTimeToleranceBefore(MediaTime(300, 600));
        generator.setRequestedTimeToleranceAfter(MediaTime(300, 600));
    }
    const auto started = std::chrono::steady_clock::now();
    MediaTime actual;
    Image image;
    try {
        image = generator.copyImage(MediaTime::fromSeconds(seconds, 90000), &actual);
    } catch (const MediaError& error) {
        std::printf("{\"error\":\"%s\"}\n", error.description().c_str());
        return 1;
    }
    const auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    const auto png = ImageCodec::encodePng(image);
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    if (!png || !file.write(reinterpret_cast<const char*>(png->data()),
                            static_cast<std::streamsize>(png->size()))) {
        std::fprintf(stderr, "mirl-probe frame: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf(
        "{\"requested\":%.6f,\"actual\":%.6f,\"width\":%d,\"height\":%d,\"exact\":%s,"
        "\"milliseconds\":%.1f}\n",
        seconds, actual.seconds(), image.width(), image.height(), exact ? "true" : "false",
        elapsed);
    return 0;
}

const mirl::probe::Registration registration{"frame", "frame SRC T -o out.png [--exact]", runFrame};

}  // namespace
