/*
 * Builds the clips by running a shell script the first time a path is asked for, then hands out
 * paths in the build tree. Both directories are fixed at compile time.
 */
#include "platform/media/testing/test_media.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#ifndef MIRL_MEDIA_SOURCE_DIR
#error "MIRL_MEDIA_SOURCE_DIR must name platform/media in the source tree"
#endif
#ifndef MIRL_MEDIA_CLIP_DIR
#error "MIRL_MEDIA_CLIP_DIR must name the clip cache in the build tree"
#endif

namespace mirl::platform::media::testing {

std::string testMediaDirectory() {
    static std::once_flag once;
    // Concurrent callers wait for the one that runs the script. If it throws, the flag stays
    // unset, so the next call runs the script again.
    std::call_once(once, [] {
        const std::string command = std::string("'") + MIRL_MEDIA_SOURCE_DIR +
                                    "/testdata/make_clips.sh' '" + MIRL_MEDIA_CLIP_DIR + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("making the test clips failed: " + command);
    });
    return MIRL_MEDIA_CLIP_DIR;
}

std::string testMediaPath(const std::string& name) { return testMediaDirectory() + "/" + name; }

}  // namespace mirl::platform::media::testing
