#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/av_player_engine_delegate.h"
#include "engine/playback_seek_mode.h"
#include "foundation/cg_rect.h"
#include "foundation/media_url.h"
#include "subtitles/subtitle_style.h"

namespace mirl {

class EncryptedMediaReader;
class SubtitleOverlay;

// What the engine is asked to play: the file path or URL text, and the URL
// when the media was given as one.
struct AVMediaSource {
    std::string path;
    std::optional<MediaURL> url;
    bool operator==(const AVMediaSource&) const = default;
};

// One element of the engine's track list: "id", "type", "selected",
// "external-filename", ... with string, integer, Bool or double values.
using TrackEntry = std::map<std::string, std::any>;

// An integer node value (64-bit or platform int) as it is; anything else,
// also an empty value, gives 0.
inline std::int64_t nodeValueAsInt(const std::any& value) {
    if (const auto* wide = std::any_cast<std::int64_t>(&value)) return *wide;
    if (const auto* narrow = std::any_cast<int>(&value)) return *narrow;
    return 0;
}

// The playback engine as its owner (the playback controller) and the callers
// that reach it through the controller (player core, window, settings) use
// it. Main thread only, every member. The real engine plays through the media
// layer; tests use a recording fake.
class PlaybackEngine {
  public:
    // A swap of the playing encrypted file for its restored plain copy,
    // prepared but not yet committed.
    struct CurrentEncryptedMediaRestorationToken {
        MediaURL encryptedURL;
        MediaURL restoredURL;
        AVMediaSource originalMedia;
        bool operator==(const CurrentEncryptedMediaRestorationToken&) const = default;
    };

    virtual ~PlaybackEngine() = default;

    // Held weakly; set by the owner right after creating the engine.
    virtual void setDelegate(std::weak_ptr<AVPlayerEngineDelegate> delegate) = 0;

    // Loading. `wantsPlayback` defaults to `autoPlay` when absent;
    // `handoffAudioURL` is the separate audio stream of a web hand-off.
    virtual void load(const std::string& path, bool autoPlay, std::optional<bool> wantsPlayback,
                      std::optional<std::string> handoffAudioURL) = 0;
    virtual void load(const MediaURL& url, bool autoPlay, std::optional<bool> wantsPlayback,
                      std::optional<std::string> handoffAudioURL) = 0;
    // Rebuilds the current item with this separate audio, keeping the
    // position.
    virtual void attachExternalAudio(const std::string& url) = 0;
    virtual std::optional<std::string> attachedAudioURL() const = 0;
    // Unloads; announces "idle-active". Sends no end-of-file report.
    virtual void stop() = 0;
    // stop(), forgets the media and reports engineDidShutdown().
    virtual void shutdown() = 0;
    // The file path of a local file, the URL text of a network resource.
    virtual std::optional<std::string> currentPath() const = 0;
    // A tag of the current media's container ("title", "album", "artist" …;
    // keys compare without case); none when it has no such tag.
    virtual std::optional<std::string> metadataValue(const std::string& key) const {
        (void)key;
        return std::nullopt;
    }
    virtual bool isIdle() const = 0;
    virtual bool eofReached() const = 0;
    // Why the latest load failed, in words for the user ("The file is
    // damaged or is not a format that can be played."); none while it has
    // not failed or when the media layer gave no reason.
    virtual std::optional<std::string> loadFailureReason() const = 0;

    // Transport. A negative target seeks to 0; only the latest of
    // overlapping seeks reports its end and runs its completion.
    virtual void seek(double time, bool exact, std::function<void()> completion) = 0;
    // By the mode: a percentage of the duration, a time from the start or
    // seconds from the current time.
    virtual void seek(double value, PlaybackSeekMode mode) = 0;
    // Moves exactly one frame (an exact seek) forward or back.
    virtual void frameStep(bool backward) = 0;
    virtual void setPaused(bool paused) = 0;
    // A choice made before the media is in (a launch option, a link's):
    // the item being loaded, or the next, starts paused or playing, whatever
    // its load asked for. Once an item is in, this does nothing.
    virtual void setNextItemPaused(bool paused) = 0;
    virtual bool isPausedFlag() const = 0;
    // False while the user does not want the item to play.
    virtual bool userWantsPlayback() const = 0;
    // The rate the engine plays at (at least 0.01).
    virtual float playbackRate() const = 0;
    virtual float rate() const = 0;
    // 0 pauses, keeping the previous rate for the next resume.
    virtual void setRate(float rate) = 0;
    // Starts the current item when the user wants playback and it is ready.
    virtual void ensurePlaybackIfNeeded() = 0;
    // Seconds; 0 when unknown.
    virtual double currentTime() const = 0;
    virtual double duration() const = 0;
    // "no" or "inf".
    virtual std::string loopFile() const = 0;
    virtual void setLoopFile(const std::string& value) = 0;

    // The engine's player.
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;
    // 0...1 (1 is full volume).
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    // Seconds the sound is heard after its picture (negative: before).
    virtual double audioDelay() const = 0;
    virtual void setAudioDelay(double seconds) = 0;

    // A-B loop; abLoopState() is 2 while both points are set.
    virtual void toggleABLoop() = 0;
    virtual void setABLoopA(double seconds) = 0;
    virtual void setABLoopB(double seconds) = 0;
    virtual double abLoopA() const = 0;
    virtual double abLoopB() const = 0;
    virtual std::int64_t abLoopState() const = 0;

    // Tracks. Types for selection: "vid", "aid", "sid", "secondSub"; for
    // cycling: "sub", "audio" with +1 or -1.
    virtual std::vector<TrackEntry> trackList() const = 0;
    virtual void selectTrack(std::int64_t id, const std::string& type) = 0;
    virtual void cycleTrack(const std::string& type, int direction) = 0;
    virtual std::int64_t selectedVid() const = 0;
    virtual std::int64_t selectedAid() const = 0;
    virtual std::int64_t selectedSid() const = 0;
    virtual std::int64_t selectedSecondSid() const = 0;
    virtual std::int64_t videoWidth() const = 0;
    virtual std::int64_t videoHeight() const = 0;
    // Width over height the picture is drawn at in place of the video's
    // own; 0 or less for the video's own. Kept from one media to the next;
    // a change is announced as "dwidth".
    virtual void setVideoAspectOverride(double aspect) = 0;
    virtual double videoAspectOverride() const = 0;
    // The width the picture is drawn at: the video's, or, while the aspect
    // is overridden, its height times that aspect.
    virtual std::int64_t videoDisplayWidth() const = 0;
    // Frames of the video that never reached the screen since the engine
    // started: dropped by the media layer because a later one was already
    // due, or replaced in the view before it was painted.
    virtual std::int64_t droppedFrameCount() const = 0;
    // "name"/"description" text maps: "auto" (the sound server's default)
    // first, then the server's devices as "pulse/<device>".
    virtual std::vector<std::map<std::string, std::any>> audioDevices() const = 0;
    // Moves the audio to a listed device; "auto" or an unknown name plays
    // on the server's default.
    virtual void setAudioDevice(const std::string& name) = 0;

    // External subtitles. addExternalSubtitle answers 0 when the file was
    // added and activated, -1 when it was refused.
    virtual std::int32_t addExternalSubtitle(const std::string& path) = 0;
    virtual void removeExternalSubtitle(const std::string& path) = 0;
    // Reads an added file again. Its track keeps its id, its place in the
    // list and whether it is chosen. 0 when the file is one of the added,
    // -1 when it is not.
    virtual std::int32_t reloadExternalSubtitle(const std::string& path) = 0;
    virtual bool stepSubtitle(std::int64_t by) = 0;
    virtual bool seekToCurrentSubtitle() = 0;
    virtual void setSubVisibility(bool visible) = 0;
    virtual bool subVisible() const = 0;
    virtual bool secondSubVisible() const = 0;
    virtual void setSecondSubVisible(bool visible) = 0;
    virtual void setSubDelay(double seconds, bool forPrimary) = 0;
    virtual void setSubPos(double position, bool forPrimary) = 0;
    virtual double subDelay() const = 0;
    virtual double secondarySubDelay() const = 0;
    virtual double subPos() const = 0;
    virtual double secondarySubPos() const = 0;
    virtual double subScale() const = 0;
    virtual void setSubScale(double scale) = 0;
    // The look of subtitle text, for every subtitle the engine draws.
    virtual SubtitleStyle subtitleStyle() const = 0;
    virtual void setSubtitleStyle(const SubtitleStyle& style) = 0;
    // The text encoding subtitle files are read in from their next reading
    // on ("auto" or empty: found from the bytes).
    virtual void setSubtitleEncoding(const std::string& encoding) = 0;
    // The overlay external subtitles are drawn on: the host with a video
    // view puts its own in, and null (an overlay that draws nothing) before
    // the view goes.
    virtual void setExternalSubtitleOverlay(std::shared_ptr<SubtitleOverlay> overlay) = 0;
    // Lays the subtitles out again, in `bounds` or the overlay's own area.
    virtual void refreshExternalSubtitleOverlay(std::optional<CGRect> bounds) = 0;

    // Buffering figures.
    virtual std::int64_t cacheBufferingState() const = 0;
    virtual std::int64_t cacheTimeSeconds() const = 0;
    virtual bool pausedForCache() const = 0;
    virtual std::map<std::string, std::any> demuxerCacheState() const = 0;

    // Request details of network media.
    virtual std::optional<std::string> referrer() const = 0;
    virtual void setReferrer(std::optional<std::string> referrer) = 0;
    virtual std::optional<std::string> userAgent() const = 0;
    virtual void setUserAgent(std::optional<std::string> userAgent) = 0;
    virtual std::map<std::string, std::string> httpHeaders() const = 0;
    virtual void setHTTPHeader(const std::string& name, const std::string& value) = 0;
    virtual void setForcedTitle(std::optional<std::string> title) = 0;
    virtual void applyWebHandoff(std::optional<std::string> referer,
                                 std::optional<std::string> userAgent) = 0;
    virtual void clearWebHandoffContext() = 0;
    // Whether requests for the media must go through the hand-off proxy to
    // carry the page's headers (so a copy fetched elsewhere lacks them).
    virtual bool needsHandoffResourceLoader() const = 0;

    // Encrypted media.
    virtual void prepareEncryptedMedia(std::shared_ptr<EncryptedMediaReader> reader,
                                       const MediaURL& url) = 0;
    virtual bool hasPreparedEncryptedMedia(const MediaURL& url) = 0;
    virtual void clearPreparedEncryptedMediaReaders() = 0;
    virtual std::shared_ptr<EncryptedMediaReader> authenticatedReaderForCurrentEncryptedMedia(
        const MediaURL& expectedURL) const = 0;
    virtual bool canAdoptCurrentLocalMedia(const MediaURL& expectedSourceURL) const = 0;
    virtual bool adoptCurrentLocalMediaAsEncrypted(
        const MediaURL& expectedSourceURL, const MediaURL& encryptedURL,
        std::shared_ptr<EncryptedMediaReader> reader) = 0;
    virtual std::optional<CurrentEncryptedMediaRestorationToken>
    stageCurrentEncryptedMediaRestoration(const MediaURL& expectedEncryptedURL,
                                          const MediaURL& restoredURL) = 0;
    virtual bool rollbackCurrentEncryptedMediaRestoration(
        const CurrentEncryptedMediaRestorationToken& token) = 0;
    virtual bool commitCurrentEncryptedMediaRestoration(
        const CurrentEncryptedMediaRestorationToken& token) = 0;
    virtual bool isEncryptedMediaLoaded() const = 0;

    // Live captions. Each answers whether the requested state was reached.
    virtual bool syncLiveCaptionsAfterLoad() = 0;
    virtual void stopLiveCaptions() = 0;
    virtual bool toggleLiveCaptions() = 0;
};

}  // namespace mirl
