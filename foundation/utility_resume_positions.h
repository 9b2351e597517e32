#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/video_time.h"

// The resume-position store: one small text file per media file in
// watchLaterURL(), named by the MD5 of the media path. Every operation holds
// one process-wide lock for its whole duration.
namespace mirl::Utility {

// The MD5 of the path's UTF-8 bytes as 32 lower-case hexadecimal digits.
std::string mirlResumeMd5(std::string_view path);

// Writes nothing and answers false while the privacy mode ("incognitoMode",
// on by default) is on. Otherwise prunes the folder, writes the content
// atomically and answers true; a failed write throws std::system_error.
bool writeWatchLaterConfig(std::string_view content, const std::string& named);
// Removes the file when it exists; a failed removal throws.
void deleteWatchLaterConfig(const std::string& named);
// Removes the folder with every file and makes it again, empty. A failure is
// logged, never thrown.
void clearWatchLaterConfigs();
// The stored start position when it is above 0; none for a missing,
// unreadable or malformed file (a malformed one is logged).
std::optional<VideoTime> playbackProgressFromWatchLater(const std::string& name);

// How a resume file's start position is read: the subtitle layer's reader,
// installed at launch (this layer may not depend on it).
using ResumeStartParser = std::function<std::optional<double>(std::string_view text)>;
void setResumeStartParser(ResumeStartParser parser);

// Seconds since 1970, for the age limit; tests fix it.
void setWatchLaterClockForTesting(std::function<double()> now);

}  // namespace mirl::Utility
