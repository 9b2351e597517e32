#pragma once
// The layer's log lines. The layer keeps no log of its own: a program that
// keeps one installs a hook, and each line goes to it with its level (the
// application routes them into its Logger under "media"). Without a hook
// the lines are dropped and FFmpeg prints nothing, as with logging off.
#include <functional>
#include <string>

namespace mirl::platform::media {

enum class MediaLogLevel { verbose, debug, warning, error };

struct MediaLogHook {
    // Takes one line. Called on whichever of the layer's threads wrote it;
    // FFmpeg's own warnings come as verbose lines starting "ffmpeg: ".
    std::function<void(MediaLogLevel level, const std::string& message)> write;
    // The form in which a URL may appear in a line, never its path, query
    // or credentials. Without one a URL shows as "<redacted-url>".
    std::function<std::string(const std::string& url)> loggableURL;
};

// Replaces the hook for every later line; one without `write` drops them.
void setMediaLogHook(MediaLogHook hook);

// The layer's side.
void logMedia(MediaLogLevel level, const std::string& message);
// The URL as it may appear in a log line.
std::string loggableURL(const std::string& url);
// Sends FFmpeg's own warnings to the hook. Idempotent.
void routeFFmpegLog();

}  // namespace mirl::platform::media
