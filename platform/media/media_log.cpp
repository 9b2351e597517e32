#include "platform/media/media_log.h"

#include <cstdarg>
#include <cstdlib>
#include <mutex>

#include "foundation/logger.h"

extern "C" {
#include <libavutil/log.h>
}

namespace mirl::platform::media {

namespace {

const Logger::Subsystem& subsystem() {
    static const Logger::Subsystem media = Logger::makeSubsystem("media");
    return media;
}

Logger::Level toLogger(MediaLogLevel level) {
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

void ffmpegCallback(void* object, int level, const char* format, va_list args) {
    if (level > av_log_get_level() || !Logger::isEmitting(Logger::Level::verbose)) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) Logger::log("ffmpeg: " + text, Logger::Level::verbose, subsystem());
}

}  // namespace

void logMedia(MediaLogLevel level, const std::string& message) {
    Logger::log(message, toLogger(level), subsystem());
}

std::string loggableURL(const std::string& url) { return Logger::privacySafeURL(url); }

void routeFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("MIRL_MEDIA_FFMPEG_LOG"))
            return;  // FFmpeg's own console output, for debugging
        if (Logger::enabled()) {
            av_log_set_level(AV_LOG_WARNING);
            av_log_set_callback(&ffmpegCallback);
        } else {
            av_log_set_level(AV_LOG_QUIET);
        }
    });
}

}  // namespace mirl::platform::media
