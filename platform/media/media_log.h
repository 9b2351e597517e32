#pragma once
// Internal: the layer's log lines, through the application's Logger under
// the subsystem "media". URLs go through its privacy-safe form.
#include <string>

namespace mirl::platform::media {

enum class MediaLogLevel { verbose, debug, warning, error };

void logMedia(MediaLogLevel level, const std::string& message);
// The URL as it may appear in a log line.
std::string loggableURL(const std::string& url);
// Routes FFmpeg's own warnings into the log when logging is on; silences
// them otherwise. Idempotent.
void routeFFmpegLog();

}  // namespace mirl::platform::media
