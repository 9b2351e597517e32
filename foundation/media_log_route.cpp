#include "foundation/media_log_route.h"

#include "foundation/logger.h"
#include "platform/media/media_log.h"

namespace mirl {

namespace {

using platform::media::MediaLogLevel;

Logger::Level loggerLevel(MediaLogLevel level) {
    switch (level) {
        case MediaLogLevel::verbose:
            return Logger::Level::verbose;
        case MediaLogLevel::debug:
            return Logger::Level::debug;
        case MediaLogLevel::warning:
            return Logger::Level::warning;
        case MediaLogLevel::error:
            return Logger::Level::error;
    }
    return Logger::Level::debug;
}

void write(MediaLogLevel level, const std::string& message) {
    static const Logger::Subsystem media = Logger::makeSubsystem("media");
    Logger::log(message, loggerLevel(level), media);
}

}  // namespace

void routeMediaLogIntoLogger() {
    platform::media::setMediaLogHook(
        {&write, [](const std::string& url) { return Logger::privacySafeURL(url); }});
}

}  // namespace mirl
