// The read side of the current media: track lists and selections, the
// size as shown, titles and music metadata.
#include <algorithm>
#include <sstream>

#include "foundation/media_url.h"
#include "foundation/notification_center.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"

namespace mirl {

namespace {

using Level = Logger::Level;

// The text of a node value for log lines: lists and maps spelled out,
// absent values as "nil".
std::string nodeDescription(const std::any& value) {
    // Handled first, because an empty value matches none of the casts below and would end up as a
    // type name.
    if (!value.has_value()) return "nil";
    // These casts return null on a mismatch instead of throwing, and they match the exact type.
    // That is why the two integer widths are tested separately.
    if (const auto* text = std::any_cast<std::string>(&value)) return "\"" + *text + "\"";
    if (const auto* flag = std::any_cast<bool>(&value)) return *flag ? "true" : "false";
    if (const auto* wide = std::any_cast<std::int64_t>(&value)) return std::to_string(*wide);
    if (const auto* narrow = std::any_cast<int>(&value)) return std::to_string(*narrow);
    if (const auto* number = std::any_cast<double>(&value)) {
        std::ostringstream out;
        out << *number;
        return out.str();
    }
    // Values are described by calling nodeDescription again, so nested lists and maps work. Keys
    // come out in sorted order: an id of 1 and a type of sub give ["id": 1, "type": "sub"].
    const auto describeMap = [](const std::map<std::string, std::any>& map) {
        std::string result = "[";
        for (const auto& [key, entry] : map) {
            // A size above 1 means that an entry already follows the opening bracket.
            if (result.size() > 1) result += ", ";
            result += "\"" + key + "\": " + nodeDescription(entry);
        }
        return result + "]";
    };
    if (const auto* map = std::any_cast<std::map<std::string, std::any>>(&value)) {
        return describeMap(*map);
    }
    // A list of maps is a different type from a list of arbitrary values, so it needs its own
    // branch; the track list arrives in this form.
    if (const auto* list = std::any_cast<std::vector<std::map<std::string, std::any>>>(&value)) {
        std::string result = "[";
        for (const auto& map : *list) {
            if (result.size() > 1) result += ", ";
            result += describeMap(map);
        }
        return result + "]";
    }
    if (const auto* list = std::any_cast<std::vector<std::any>>(&value)) {
        std::string result = "[";
        for (const auto& entry : *list) {
            if (result.size() > 1) result += ", ";
            result += nodeDescription(entry);
        }
        return result + "]";
    }
    // The type name depends on the compiler, so this text suits log lines but not comparisons.
    return std::string("<") + value.type().name() + ">";
}

// The path without the last component's extension; a leading dot names a
// file, not an extension.
std::string deletingPathExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.find_last_of('.');
    // A dot before nameStart belongs to a folder, as in /v.d/clip, and a dot at nameStart leads
    // the name, as in /v/.hidden. A trailing dot has no extension after it. All of these leave the
    // path unchanged.
    if (dot == std::string::npos || dot <= nameStart || dot + 1 == path.size()) return path;
    // Just the last extension goes: /v/a.tar.gz becomes /v/a.tar.
    return path.substr(0, dot);
}

}  // namespace

// Rebuilds the three track lists from the engine's track-list node. They are cleared before the
// node is read, so a failed cast leaves them empty instead of showing the tracks of the previous
// file. The subtitle list is changed under its lock for the whole rebuild, so code that takes the
// lock does not see it half filled.
void PlayerCore::getTrackInfo() {
    info_.audioTracks.clear();
    info_.videoTracks.clear();
    info_.subTracks.withLock([&](std::vector<PlaybackTrack>& subTracks) {
        subTracks.clear();
        const std::any node = playback_->getNode("track-list");
        // The result points into node, which must therefore outlive the loop. An empty list of the
        // right type is not a failure and simply yields no tracks.
        const auto* maps = std::any_cast<std::vector<TrackEntry>>(&node);
        if (!maps) {
            log("Cast of playback node failed while getting track list: " + nodeDescription(node),
                Level::error);
            return;
        }
        for (const auto& map : *maps) {
            const auto track = PlaybackTrack::fromNode(map);
            if (!track) {
                log("Unable to construct PlaybackTrack from playback node map: " +
                        nodeDescription(std::any(map)),
                    Level::error);
                // One unreadable entry is logged and skipped; the remaining tracks are still
                // listed.
                continue;
            }
            switch (track->type()) {
                case PlaybackTrack::TrackType::audio:
                    info_.audioTracks.push_back(*track);
                    break;
                case PlaybackTrack::TrackType::video:
                    info_.videoTracks.push_back(*track);
                    break;
                case PlaybackTrack::TrackType::sub:
                    subTracks.push_back(*track);
                    break;
                // Goes into no list; the second subtitle is kept as a selected id by
                // getSelectedTracks.
                case PlaybackTrack::TrackType::secondSub:
                    break;
            }
        }
    });
}

// Copies the engine's current selections one at a time. It does not consult the track lists, so an
// id stored here is not checked against them.
void PlayerCore::getSelectedTracks() {
    info_.aid.set(playback_->getInt("aid"));
    info_.vid.set(playback_->getInt("vid"));
    info_.sid.set(playback_->getInt("sid"));
    info_.secondSid.set(playback_->getInt("secondary-sid"));
}

// Gives the size after rotation, starting from 640 by 360 for values that are not known.
std::pair<std::int64_t, std::int64_t> PlayerCore::videoSizeForDisplay() const {
    std::int64_t width = 640, height = 360;
    // If either side is absent, both defaults are used, so a known width is not paired with a
    // guessed height.
    if (!info_.displayWidth || !info_.displayHeight) {
        log("videoSizeForDisplay: Cannot get dwidth and dheight", Level::warning);
    } else {
        // A reported 0 keeps the default for that side.
        if (*info_.displayWidth != 0) width = *info_.displayWidth;
        if (*info_.displayHeight != 0) height = *info_.displayHeight;
    }
    // The difference can be negative: 90 minus 180 is -90, which becomes 270 and swaps the sides,
    // so 1920 by 1080 is returned as 1080 by 1920. One addition of 360 is enough while both values
    // lie between 0 and 359.
    auto rotation = playback_->getInt("video-params/rotate") - playback_->getInt("video-rotate");
    if (rotation < 0) rotation += 360;
    if (rotation == 90 || rotation == 270) return {height, width};
    return {width, height};
}

// The engine's title is returned as it is, whatever withExtension says. The flag matters for the
// fallback, which uses the whole path: /v/a.mp4 gives /v/a without the extension. With no title
// and no URL the result is empty.
std::string PlayerCore::getMediaTitle(bool withExtension) const {
    if (auto title = playback_->getString("media-title")) return *title;
    const auto& url = info_.currentURL();
    if (!url) return "";
    const std::string path = url->path();
    return withExtension ? path : deletingPathExtension(path);
}

PlayerCore::MusicMetadata PlayerCore::getMusicMetadata() const {
    // The title tag when the file has one; the media title is the file's
    // name, which would hide the song's own title from the media controls.
    const auto tagged = playback_->getString("metadata/by-key/title");
    // An empty title tag is treated like an absent one. Missing values become empty strings, so
    // callers need no check for absence.
    return {tagged && !tagged->empty() ? *tagged : playback_->getString("media-title").value_or(""),
            playback_->getString("metadata/by-key/album").value_or(""),
            playback_->getString("metadata/by-key/artist").value_or("")};
}

PlayerCore::CurrentMediaIsAudioStatus PlayerCore::checkCurrentMediaIsAudio() const {
    platform::dispatch::MainQueue::assertMainThread("PlayerCore.checkCurrentMediaIsAudio");
    // No tracks at all means that the kind cannot be told yet, which differs from a file known to
    // have no picture.
    if (info_.videoTracks.empty() && info_.audioTracks.empty()) {
        return CurrentMediaIsAudioStatus::unknown;
    }
    // Album art does not count as a picture: a song with a cover image has a video track and is
    // still reported as audio.
    const bool hasPicture =
        std::any_of(info_.videoTracks.begin(), info_.videoTracks.end(),
                    [](const PlaybackTrack& track) { return !track.isAlbumart(); });
    return hasPicture ? CurrentMediaIsAudioStatus::notAudio : CurrentMediaIsAudioStatus::isAudio;
}

// Passes this player as the sender, which lets observers tell the players apart.
void PlayerCore::postNotification(const NotificationName& name) {
    NotificationCenter::defaultCenter()->post(name, this);
}

}  // namespace mirl
