#pragma once
// Small helpers shared by the engine's source files.

#include <string>

#include "engine/media_url_text.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"

namespace mirl::engine_support {

inline void engineLog(const std::string& message, Logger::Level level) {
    Logger::log("AVPlayerEngine: " + message, level);
}

// The file-system path of a file URL, the URL text of any other.
inline std::string pathOf(const MediaURL& url) {
    return isFileURL(url) ? url.path() : url.absoluteString();
}

}  // namespace mirl::engine_support
