#pragma once
// A 45-second clip (160x120 at 10 fps, no sound) for resume positions far
// into a file, made once with ffmpeg into the build tree.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace mirl::testing {

inline std::string fortyFiveSecondClip() {
    namespace fs = std::filesystem;
    static const std::string made = [] {
        const fs::path folder = fs::path(MIRL_BINARY_DIR) / "player-test-media";
        const fs::path clip = folder / "forty-five.mp4";
        if (fs::exists(clip)) return clip.string();
        fs::create_directories(folder);
        // Under a name of its own first: other test processes may be making
        // it at the same time.
        const fs::path partial = folder / ("forty-five-" + std::to_string(::getpid()) + ".mp4");
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=160x120:rate=10:duration=45 -c:v libx264 -preset ultrafast -g 10 "
            "-pix_fmt yuv420p '" +
            partial.string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
        fs::rename(partial, clip);
        return clip.string();
    }();
    return made;
}

}  // namespace mirl::testing
