#pragma once

// One entry of the playback history: a media URL with its display name, the
// name of its resume-position file, whether it was played, when it was
// recorded and how long it is. The archive form belongs to the history file.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "foundation/video_time.h"
#include "welcome-privacy-history/keyed_archiver.h"
#include "welcome-privacy-history/keyed_unarchiver.h"

namespace mirl {

class PlaybackHistory {
  public:
    using Date = std::chrono::system_clock::time_point;
    // The stored resume position of a resume-state identity, if any.
    using ResumeProgressLookup =
        std::function<std::optional<VideoTime>(const std::string& resumeStateMd5)>;

    // The class name records are archived under.
    static constexpr const char* archivedClassName = "MirlPlay.PlaybackHistory";

    // A record of `url` (URL text, or an absolute path standing for a file)
    // played now: named `name` or else after the URL's last path component,
    // identified by the MD5 of the URL's path, played, no resume position.
    PlaybackHistory(const std::string& url, double durationSeconds,
                    std::optional<std::string> name = std::nullopt);
    PlaybackHistory(std::string url, std::string name, std::string resumeStateMd5, bool played,
                    Date addedDate, VideoTime duration, std::optional<VideoTime> resumeProgress);

    const std::string& url() const { return url_; }
    const std::string& name() const { return name_; }
    const std::string& resumeStateMd5() const { return resumeStateMd5_; }
    bool played() const { return played_; }
    Date addedDate() const { return addedDate_; }
    VideoTime duration() const { return duration_; }
    const std::optional<VideoTime>& resumeProgress() const { return resumeProgress_; }

    // The identity of a URL: the MD5 of its path, as the resume-position
    // file of that media is named.
    static std::string identity(const std::string& url);

    KeyedArchiver::Ref encode(KeyedArchiver& archiver) const;
    // None when a required object is missing or of another kind. The resume
    // position comes from `lookup`, not from the archive.
    static std::optional<PlaybackHistory> decode(const KeyedUnarchiver& archive,
                                                 KeyedUnarchiver::Ref object,
                                                 const ResumeProgressLookup& lookup);

    bool operator==(const PlaybackHistory&) const = default;

  private:
    std::string url_;
    std::string name_;
    std::string resumeStateMd5_;
    bool played_;
    Date addedDate_;
    VideoTime duration_;
    std::optional<VideoTime> resumeProgress_;
};

}  // namespace mirl
