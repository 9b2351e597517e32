#pragma once

#include <string_view>

#include "foundation/logger.h"

namespace mirl {

// The log entry of all live-caption code: the channel "live-caption".
class LiveCaptionDebug {
  public:
    static void log(std::string_view message, Logger::Level level);
};

}  // namespace mirl
