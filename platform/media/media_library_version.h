#pragma once

#include <string>

namespace mirl::platform::media {

// The FFmpeg this process runs on, as the libraries report it at run time
// (for the About window): "FFmpeg 5.1.6 (libavformat 59.27.100,
// libavcodec 59.37.100)".
std::string mediaLibraryVersion();

}  // namespace mirl::platform::media
