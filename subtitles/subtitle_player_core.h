#pragma once
// What the subtitle subsystem needs of a player. The player core implements
// it; the automatic loader and the folder matcher reach it on the main
// thread only (matchedSubs() excepted: the table has its own lock).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "subtitles/matched_file_info.h"
#include "subtitles/matched_subs.h"

namespace mirl {

class SubtitlePlayerCore {
  public:
    virtual ~SubtitlePlayerCore() = default;

    // Part of the folder matcher's log subsystem name ("fmatcher2").
    virtual int playerNumber() const = 0;

    // The player state is one of loading, starting, loaded, playing or
    // paused: anything before stopping.
    virtual bool isActive() const = 0;
    // The file being played, as a path or URL.
    virtual std::optional<std::string> currentURL() const = 0;
    // The video track id: 0 means no video; absent when not known.
    virtual std::optional<std::int64_t> videoTrackID() const = 0;
    // The external file name of every subtitle track, read under the track
    // list's lock.
    virtual std::vector<std::optional<std::string>> subtitleTrackExternalFilenames() const = 0;

    virtual void setMatchingSubtitles(bool matching) = 0;
    virtual void setCurrentVideosInfo(std::vector<MatchedFileInfo> videos) = 0;
    virtual void setCurrentSubsInfo(std::vector<MatchedFileInfo> subs) = 0;
    virtual MatchedSubs& matchedSubs() = 0;

    // The media title, or the file name with or without its extension.
    virtual std::string mediaTitle(bool withExtension) const = 0;
    // Adds the file as an external subtitle track (or selects the track that
    // has it) and turns subtitle display on.
    virtual void loadExternalSubFile(const std::string& url, bool delay) = 0;
    virtual void needReloadQuickSettingsView() = 0;
};

// The player's counter of background file tasks; a ticket is current while
// it equals the counter. Read from the matcher's thread too.
class FileTaskTicketGate {
  public:
    virtual ~FileTaskTicketGate() = default;
    virtual bool isCurrent(std::int64_t ticket) const = 0;
};

}  // namespace mirl
