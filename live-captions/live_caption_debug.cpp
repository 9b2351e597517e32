/*
 * Forwards each message to the shared Logger under one subsystem, built on the first call.
 */
#include "live-captions/live_caption_debug.h"

namespace mirl {

void LiveCaptionDebug::log(std::string_view message, Logger::Level level) {
    static const auto subsystem = Logger::makeSubsystem("live-caption", {"captions.bubble.fill"});
    Logger::log(message, level, subsystem);
}

}  // namespace mirl
