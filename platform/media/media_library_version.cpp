#include "platform/media/media_library_version.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace mirl::platform::media {

namespace {

std::string dotted(unsigned version) {
    return std::to_string(AV_VERSION_MAJOR(version)) + "." +
           std::to_string(AV_VERSION_MINOR(version)) + "." +
           std::to_string(AV_VERSION_MICRO(version));
}

}  // namespace

std::string mediaLibraryVersion() {
    return std::string("FFmpeg ") + av_version_info() + " (libavformat " +
           dotted(avformat_version()) + ", libavcodec " + dotted(avcodec_version()) + ")";
}

}  // namespace mirl::platform::media
