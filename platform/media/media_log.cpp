#include "platform/media/media_log.h"

#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace mirl::platform::media {

namespace {

// Lines come from the layer's threads while a program may swap the hook: a
// line keeps the hook it started with.
struct HookSlot {
    std::mutex mutex;
    std::shared_ptr<const MediaLogHook> hook;
};

HookSlot& slot() {
    static HookSlot instance;
    return instance;
}

std::shared_ptr<const MediaLogHook> currentHook() {
    std::lock_guard lock(slot().mutex);
    return slot().hook;
}

void ffmpegCallback(void* object, int level, const char* format, va_list args) {
    if (level > av_log_get_level()) return;
    const auto hook = currentHook();
    if (!hook) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) hook->write(MediaLogLevel::verbose, "ffmpeg: " + text);
}

}  // namespace

void setMediaLogHook(MediaLogHook hook) {
    std::shared_ptr<const MediaLogHook> installed;
    if (hook.write) installed = std::make_shared<const MediaLogHook>(std::move(hook));
    std::lock_guard lock(slot().mutex);
    slot().hook.swap(installed);
}

void logMedia(MediaLogLevel level, const std::string& message) {
    if (const auto hook = currentHook()) hook->write(level, message);
}

std::string loggableURL(const std::string& url) {
    const auto hook = currentHook();
    return hook && hook->loggableURL ? hook->loggableURL(url) : "<redacted-url>";
}

void routeFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("MIRL_MEDIA_FFMPEG_LOG"))
            return;  // FFmpeg's own console output, for debugging
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(&ffmpegCallback);
    });
}

}  // namespace mirl::platform::media
