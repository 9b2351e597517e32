#include "app/debug_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "app/debug_listing.h"
#include "foundation/media_url.h"
#include "foundation/string_extensions.h"
#include "foundation/url_user_info.h"
#include "player/player_core.h"

namespace mirl {

namespace {

using TrackType = PlaybackTrack::TrackType;

constexpr const char* redacted = "<redacted>";
// 2001-01-01 00:00:00 UTC in seconds of the Unix epoch.
constexpr double referenceDateOffset = 978307200;

bool namesCredential(const std::string& itemName) {
    static const char* const words[] = {"token", "key", "secret",  "pass",       "pwd",
                                        "auth",  "sig", "session", "credential", "cookie"};
    const std::string name = lowercased(itemName);
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* word) { return name.find(word) != std::string::npos; });
}

std::string withoutCredentialsInQuery(const std::string& url) {
    const std::size_t question = url.find('?');
    if (question == std::string::npos) return url;
    const std::size_t end = std::min(url.find('#', question), url.size());
    std::string result = url.substr(0, question + 1);
    std::size_t start = question + 1;
    while (start <= end) {
        const std::size_t next = std::min(url.find_first_of("&;", start), end);
        const std::string item = url.substr(start, next - start);
        const std::size_t equals = item.find('=');
        const std::string name = item.substr(0, equals);
        result +=
            equals != std::string::npos && namesCredential(name) ? name + "=" + redacted : item;
        if (next < end) result += url[next];
        start = next + 1;
    }
    return result + url.substr(end);
}

// The fixed-point form of the shortest text that reads back as the value.
std::string fixedDecimal(double value) {
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string loopStatusName(PlaybackInfo::LoopStatus status) {
    switch (status) {
        case PlaybackInfo::LoopStatus::cleared:
            return "cleared";
        case PlaybackInfo::LoopStatus::aSet:
            return "aSet";
        case PlaybackInfo::LoopStatus::bSet:
            return "bSet";
    }
    return "unknown";
}

std::optional<double> seconds(const std::optional<VideoTime>& time) {
    if (!time) return std::nullopt;
    return time->second;
}

std::optional<std::string> size(const std::optional<std::int64_t>& width,
                                const std::optional<std::int64_t>& height) {
    if (!width || !height) return std::nullopt;
    return std::to_string(*width) + "x" + std::to_string(*height);
}

void listTrack(DebugListing& listing, const PlaybackTrack& track) {
    listing.begin("track " + std::to_string(track.id()));
    listing.field("title", track.title());
    listing.field("language", track.lang());
    listing.field("codec", track.codec());
    listing.field("selected", track.isSelected());
    listing.field("external", track.isExternal());
    if (track.externalFilename())
        listing.field("externalFile", DebugDump::redactedURL(*track.externalFilename()));
    listing.field("albumArt", track.isAlbumart());
    listing.end();
}

void listTracks(DebugListing& listing, const std::string& name,
                const std::vector<PlaybackTrack>& tracks) {
    listing.begin(name);
    for (std::size_t i = 0; i < tracks.size() && listing.listsItem(i); ++i)
        listTrack(listing, tracks[i]);
    listing.endList("more", tracks.size());
    listing.end();
}

void listPlayback(DebugListing& listing, const PlaybackInfo& info, PlayerCore& player) {
    listing.begin("playback");
    listing.field("position", seconds(info.videoPosition));
    listing.field("duration", seconds(info.videoDuration));
    listing.field("remaining", seconds(info.videoRemaining));
    listing.field("paused", info.state() == PlayerState::paused);
    listing.field("seeking", info.isSeeking);
    listing.field("speed", info.playSpeed);
    listing.field("volume", info.volume);
    listing.field("muted", info.isMuted);
    listing.field("audioDelay", info.audioDelay);
    listing.field("subDelay", info.subDelay);
    listing.field("fileLoop", player.getLoopMode() == PlayerCore::LoopMode::file);
    listing.field("abLoop", loopStatusName(info.abLoopStatus));
    listing.field("pausedForCache", info.pausedForCache);
    listing.field("cacheUsed", info.cacheUsed);
    listing.field("cacheSpeed", info.cacheSpeed);
    listing.field("cacheTime", info.cacheTime);
    listing.field("bufferingState", info.bufferingState);
    listing.end();
}

void listVideo(DebugListing& listing, const PlaybackInfo& info) {
    listing.begin("video");
    listing.field("videoSize", size(info.videoWidth, info.videoHeight));
    listing.field("displaySize", size(info.displayWidth, info.displayHeight));
    listing.field("aspect", info.unsureAspect);
    listing.field("hdrAvailable", info.hdrAvailable);
    listing.field("hdrEnabled", info.hdrEnabled);
    listing.field("thumbnailsReady", info.thumbnailsReady.get());
    listing.field("thumbnailsProgress", info.thumbnailsProgress.get());
    listing.end();
}

void listTrackState(DebugListing& listing, const PlaybackInfo& info) {
    listing.begin("tracks");
    listing.field("vid", info.vid.get());
    listing.field("aid", info.aid.get());
    listing.field("sid", info.sid.get());
    listing.field("secondSid", info.secondSid.get());
    listing.field("subVisible", info.isSubVisible);
    listing.field("secondSubVisible", info.isSecondSubVisible);
    listing.field("subEncoding", info.subEncoding);
    listTracks(listing, "video", info.trackList(TrackType::video));
    listTracks(listing, "audio", info.trackList(TrackType::audio));
    listTracks(listing, "sub", info.trackList(TrackType::sub));
    listing.field("matchedVideos", info.currentVideosInfo.size());
    listing.field("matchedSubtitles", info.currentSubsInfo.size());
    listing.end();
}

void listWindow(DebugListing& listing, PlayerCore& player) {
    PlayerWindow& window = player.mainWindow();
    listing.begin("window");
    listing.field("loaded", window.loaded());
    if (window.loaded()) {
        listing.field("visible", window.isVisible());
        listing.field("fullScreen", window.isFullScreen());
        listing.field("onTop", window.isOntop());
    }
    listing.end();
}

void listHandoff(DebugListing& listing, const PlayerCore& player) {
    listing.begin("pendingHandoff");
    // Header values may carry session cookies or tokens; only whether one
    // is set is listed.
    listing.field("referer", player.pendingHandoffReferer ? redacted : "none");
    listing.field("userAgent", player.pendingHandoffUserAgent ? redacted : "none");
    if (player.pendingHandoffAudioURL_)
        listing.field("audioURL", DebugDump::redactedURL(*player.pendingHandoffAudioURL_));
    listing.field("subtitlePath", player.pendingHandoffSubtitlePath);
    listing.field("title", player.pendingHandoffTitle);
    listing.end();
}

// Writes everything or fails with errno set.
bool writeAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// A regular file of the user's own, truncated; a link, a pipe or a device
// in its place is refused.
int openDumpFile(const std::filesystem::path& path) {
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
               S_IRUSR | S_IWUSR);
    if (descriptor < 0) return -1;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fchmod(descriptor, S_IRUSR | S_IWUSR) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

DebugDump::DebugDump(std::function<double()> now) : now_(std::move(now)) {}

double DebugDump::secondsSinceReferenceDate() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count() - referenceDateOffset;
}

std::string DebugDump::fileName(double seconds) {
    return "mirl-debug-dump-" + fixedDecimal(seconds) + ".txt";
}

std::string DebugDump::redactedURL(const std::string& url) {
    return withoutCredentialsInQuery(withoutAuthorityUserInfo(url));
}

std::string DebugDump::listing(PlayerCore& player) {
    DebugListing listing;
    const PlaybackInfo& info = player.info();
    listing.begin("Player " + std::to_string(player.playerNumber()));
    listing.field("label", player.label());
    listing.field("state", std::string(name(info.state())));
    listing.field("networkResource", info.isNetworkResource);
    if (const auto& url = info.currentURL()) {
        listing.field("url", redactedURL(url->absoluteString()));
        listing.field("fileName", url->lastPathComponent());
    } else {
        listing.field("url", "none");
    }
    listPlayback(listing, info, player);
    listVideo(listing, info);
    listTrackState(listing, info);
    listWindow(listing, player);
    listHandoff(listing, player);
    listing.end();
    return listing.text();
}

DebugDump::Outcome DebugDump::write(const std::filesystem::path& folder,
                                    const std::vector<PlayerCore*>& players) {
    double time = now_();
    if (lastTime_ && time <= *lastTime_) time = std::nextafter(*lastTime_, HUGE_VAL);
    lastTime_ = time;
    const std::filesystem::path path = folder / fileName(time);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    const int descriptor = openDumpFile(path);
    if (descriptor < 0)
        return {true, "Error", "Cannot get file handle at " + path.string() + ".", path};
    std::size_t total = 0;
    bool written = true;
    for (PlayerCore* player : players) {
        std::string text = listing(*player) + "\n\n";
        if (total + text.size() > maxFileBytes) {
            text = "… further players not listed: the dump is limited to " +
                   std::to_string(maxFileBytes) + " bytes\n";
            written = writeAll(descriptor, text);
            break;
        }
        total += text.size();
        if (!(written = writeAll(descriptor, text))) break;
    }
    const int writeError = written ? 0 : errno;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed) {
        return {true, "Error",
                "Cannot write debug info to " + path.string() + ": " +
                    std::strerror(written ? errno : writeError) + ".",
                path};
    }
    return {false, "Complete",
            "Dumped debug info to " + path.string() +
                ".\n\nThe file contains media filenames and URLs! For your privacy, please "
                "consider removing them before sharing.",
            path};
}

}  // namespace mirl
