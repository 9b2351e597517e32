#include "subtitles/subtitle_log.h"

namespace mirl {

SubtitleLog::SubtitleLog(const std::string& subsystemName) : name_(subsystemName) {}

void SubtitleLog::verbose(const std::function<std::string()>&) const {}
void SubtitleLog::debug(const std::function<std::string()>&) const {}
void SubtitleLog::warning(const std::function<std::string()>&) const {}
void SubtitleLog::error(const std::function<std::string()>&) const {}

}  // namespace mirl
