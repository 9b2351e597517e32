/*
 * Stands in for a real engine so that a test can check what a player asks of it. Most commands
 * append one line to a shared call log, and many also store their argument in the public field
 * that the matching getter returns, so a value written is read back. Other commands are logged and
 * change nothing, which leaves the test to set the resulting state itself. Nothing plays, no time
 * passes and no work is deferred. Shutting down is the one operation that calls the delegate by
 * itself.
 */
#pragma once
// A playback engine that records every operation as a line of text and
// answers reads from plain fields the test sets. Delegate calls are made by
// the test through delegate() (the engine's own timing is not simulated).

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/playback_engine.h"
#include "foundation/double_extensions.h"
#include "foundation/media_url.h"

namespace mirl::testing {

class FakePlaybackEngine : public PlaybackEngine {
  public:
    // One line per recorded operation, in call order. Nothing here empties it, so a test that
    // looks at one step clears it first or compares from a remembered position. The exact texts
    // are what tests match, so changing a format changes their expectations.
    std::vector<std::string> calls;

    // Readable state.
    std::optional<std::string> currentPathValue;
    // Starts true, as nothing is loaded; either load clears it, and stop and shutdown set it
    // again.
    bool idle = true;
    bool eof = false;
    std::optional<std::string> failureReason;
    bool paused = false;
    float playbackRateValue = 1.0f;
    double currentTimeValue = 0;
    double durationValue = 0;
    std::string loopFileValue = "no";
    bool muted = false;
    float volumeValue = 1.0f;
    // The setters for the two loop points write these, but abState stays as the test left it.
    double abA = 0, abB = 0;
    std::int64_t abState = 0;
    std::vector<TrackEntry> tracks;
    // Selecting or cycling a track does not touch these; a test that needs the new selection to be
    // readable assigns it.
    std::int64_t vid = 1, aid = 1, sid = 0, secondSid = 0;
    std::int64_t width = 0, height = 0;
    double aspect = 0;
    // Handed back by reloadExternalSubtitle whatever the path, so a test picks the outcome before
    // the call.
    std::int32_t reloadSubtitleResult = 0;
    std::int64_t droppedFrames = 0;
    std::vector<std::map<std::string, std::any>> devices{
        {{"name", std::string("auto")}, {"description", std::string("Auto")}}};
    std::int32_t addSubtitleResult = 0;
    bool stepSubtitleResult = true;
    bool seekToSubtitleResult = true;
    bool subVisibleValue = true, secondSubVisibleValue = true;
    double subDelayValue = 0, secondarySubDelayValue = 0;
    double subPosValue = 100, secondarySubPosValue = 100;
    double subScaleValue = 1;
    SubtitleStyle subtitleStyleValue;
    std::string subtitleEncodingValue;
    std::int64_t bufferingState = 0, cacheTime = 0;
    bool pausedForCacheValue = false;
    std::map<std::string, std::any> cacheState;
    std::optional<std::string> referrerValue, userAgentValue, forcedTitle, attachedAudio;
    std::map<std::string, std::string> headers;
    // Loads set currentPathValue the way the engine does.
    bool loadSetsCurrentPath = true;

    // Null when no delegate was set or its owner has released it, so check before calling through
    // it. The returned pointer keeps the delegate alive for the length of the call.
    std::shared_ptr<AVPlayerEngineDelegate> delegate() const { return delegate_.lock(); }

    void setDelegate(std::weak_ptr<AVPlayerEngineDelegate> delegate) override {
        delegate_ = std::move(delegate);
        calls.push_back("setDelegate");
    }

    // With autoplay on and both optionals empty, path "/a.mp4" is logged as
    // "load(path=/a.mp4,autoPlay=true,wantsPlayback=none,handoffAudio=none)". The paused flag,
    // time and duration keep their values, and no delegate call follows; the test reports the
    // outcome of the load.
    void load(const std::string& path, bool autoPlay, std::optional<bool> wantsPlayback,
              std::optional<std::string> handoffAudioURL) override {
        calls.push_back("load(path=" + path +
                        describeLoad(autoPlay, wantsPlayback, handoffAudioURL));
        if (loadSetsCurrentPath) currentPathValue = path;
        idle = false;
    }
    // Logged with "url=" instead of "path=", so a test can tell which overload the player chose.
    void load(const MediaURL& url, bool autoPlay, std::optional<bool> wantsPlayback,
              std::optional<std::string> handoffAudioURL) override {
        calls.push_back("load(url=" + url.absoluteString() +
                        describeLoad(autoPlay, wantsPlayback, handoffAudioURL));
        if (loadSetsCurrentPath) {
            // A file URL is kept as its plain path and any other as its full text, so currentPath
            // reads the same for a local file whichever load opened it. The log line has the full
            // URL in both cases.
            currentPathValue =
                url.absoluteString().starts_with("file:") ? url.path() : url.absoluteString();
        }
        idle = false;
    }
    void attachExternalAudio(const std::string& url) override {
        calls.push_back("attachExternalAudio(" + url + ")");
    }
    // Returns what the test put in the field; attachExternalAudio above is logged without changing
    // it.
    std::optional<std::string> attachedAudioURL() const override { return attachedAudio; }
    // Keeps the current path, unlike shutdown, and tells the delegate nothing.
    void stop() override {
        calls.push_back("stop");
        idle = true;
    }
    void shutdown() override {
        calls.push_back("shutdown");
        idle = true;
        currentPathValue.reset();
        // Runs inside shutdown, after the state has changed, so a delegate that reads the engine
        // back finds it idle and without a path. The local pointer holds the delegate until its
        // method returns.
        if (auto d = delegate()) d->engineDidShutdown();
    }
    std::optional<std::string> currentPath() const override { return currentPathValue; }
    bool isIdle() const override { return idle; }
    bool eofReached() const override { return eof; }
    std::optional<std::string> loadFailureReason() const override { return failureReason; }

    // The completion is neither run nor kept; the log line ends in ",completion)" to show that one
    // was passed. The current time does not move either, so a test that expects a new position
    // sets currentTimeValue.
    void seek(double time, bool exact, std::function<void()> completion) override {
        calls.push_back("seek(to=" + doubleDescription(time) + ",exact=" +
                        (exact ? "true" : "false") + (completion ? ",completion)" : ")"));
    }
    // The relative form is logged with "by=" and the mode's text, against "to=" for the absolute
    // one.
    void seek(double value, PlaybackSeekMode mode) override {
        calls.push_back("seek(by=" + doubleDescription(value) + ",mode=" + mode.text() + ")");
    }
    using PlaybackEngine::seek;
    void frameStep(bool backward) override {
        calls.push_back(std::string("frameStep(backward=") + (backward ? "true" : "false") + ")");
    }
    // Changes the paused flag alone: the playback rate and the wish to play stay as they were.
    void setPaused(bool value) override {
        calls.push_back(std::string("setPaused(") + (value ? "true" : "false") + ")");
        paused = value;
    }
    // Logged without touching the paused flag, which describes the current item.
    void setNextItemPaused(bool value) override {
        calls.push_back(std::string("setNextItemPaused(") + (value ? "true" : "false") + ")");
    }
    // Comes from its own field, which neither setPaused nor load updates; a test that needs false
    // sets it.
    bool userWantsPlayback() const override { return wantsPlayback; }
    bool wantsPlayback = true;
    bool isPausedFlag() const override { return paused; }
    float playbackRate() const override { return playbackRateValue; }
    // Shares its field with playbackRate, so it does not drop to zero while paused.
    float rate() const override { return playbackRateValue; }
    // The text goes through floatText, so a rate of 2 is logged as "setRate(2.0)".
    void setRate(float value) override {
        calls.push_back("setRate(" + floatText(value) + ")");
        playbackRateValue = value;
    }
    void ensurePlaybackIfNeeded() override { calls.push_back("ensurePlaybackIfNeeded"); }
    double currentTime() const override { return currentTimeValue; }
    double duration() const override { return durationValue; }
    std::string loopFile() const override { return loopFileValue; }
    void setLoopFile(const std::string& value) override {
        calls.push_back("setLoopFile(" + value + ")");
        loopFileValue = value;
    }

    bool isMuted() const override { return muted; }
    void setMuted(bool value) override {
        calls.push_back(std::string("setMuted(") + (value ? "true" : "false") + ")");
        muted = value;
    }
    void setAudioDevice(const std::string& name) override {
        calls.push_back("setAudioDevice(" + name + ")");
    }
    double audioDelay() const override { return audioDelayValue; }
    void setAudioDelay(double seconds) override {
        calls.push_back("setAudioDelay(" + doubleDescription(seconds) + ")");
        audioDelayValue = seconds;
    }
    double audioDelayValue = 0;
    float volume() const override { return volumeValue; }
    // Stores the value without clamping, so a test sees exactly what the player sent.
    void setVolume(float value) override {
        calls.push_back("setVolume(" + floatText(value) + ")");
        volumeValue = value;
    }

    // Leaves the loop points and the loop state alone; a test moves abState on by hand before the
    // player reads it.
    void toggleABLoop() override { calls.push_back("toggleABLoop"); }
    void setABLoopA(double seconds) override {
        calls.push_back("setABLoopA(" + doubleDescription(seconds) + ")");
        abA = seconds;
    }
    void setABLoopB(double seconds) override {
        calls.push_back("setABLoopB(" + doubleDescription(seconds) + ")");
        abB = seconds;
    }
    double abLoopA() const override { return abA; }
    double abLoopB() const override { return abB; }
    std::int64_t abLoopState() const override { return abState; }

    std::vector<TrackEntry> trackList() const override { return tracks; }
    // The id comes first and the type second, as in "selectTrack(2,audio)".
    void selectTrack(std::int64_t id, const std::string& type) override {
        calls.push_back("selectTrack(" + std::to_string(id) + "," + type + ")");
    }
    void cycleTrack(const std::string& type, int direction) override {
        calls.push_back("cycleTrack(" + type + "," + std::to_string(direction) + ")");
    }
    std::int64_t selectedVid() const override { return vid; }
    std::int64_t selectedAid() const override { return aid; }
    std::int64_t selectedSid() const override { return sid; }
    std::int64_t selectedSecondSid() const override { return secondSid; }
    std::int64_t videoWidth() const override { return width; }
    std::int64_t videoHeight() const override { return height; }
    void setVideoAspectOverride(double value) override {
        // std::to_string writes six decimals, so 1.5 is logged as
        // "setVideoAspectOverride(1.500000)", unlike the other numbers in the log.
        calls.push_back("setVideoAspectOverride(" + std::to_string(value) + ")");
        aspect = value;
    }
    double videoAspectOverride() const override { return aspect; }
    std::int64_t videoDisplayWidth() const override {
        // An override widens or narrows the picture at the same height: height 1080 with aspect
        // 1.5 gives 1620. Zero or a negative aspect means no override and returns the plain width.
        return aspect > 0 ? static_cast<std::int64_t>(std::llround(height * aspect)) : width;
    }
    std::int64_t droppedFrameCount() const override { return droppedFrames; }
    std::vector<std::map<std::string, std::any>> audioDevices() const override { return devices; }

    // Does not add to the track list; a test that expects the new subtitle there appends the entry
    // to tracks itself.
    std::int32_t addExternalSubtitle(const std::string& path) override {
        calls.push_back("addExternalSubtitle(" + path + ")");
        return addSubtitleResult;
    }
    std::int32_t reloadExternalSubtitle(const std::string& path) override {
        calls.push_back("reloadExternalSubtitle(" + path + ")");
        return reloadSubtitleResult;
    }
    void removeExternalSubtitle(const std::string& path) override {
        calls.push_back("removeExternalSubtitle(" + path + ")");
    }
    // The sign of the step is kept, so going back one is logged as "stepSubtitle(-1)".
    bool stepSubtitle(std::int64_t by) override {
        calls.push_back("stepSubtitle(" + std::to_string(by) + ")");
        return stepSubtitleResult;
    }
    bool seekToCurrentSubtitle() override {
        calls.push_back("seekToCurrentSubtitle");
        return seekToSubtitleResult;
    }
    void setSubVisibility(bool visible) override {
        calls.push_back(std::string("setSubVisibility(") + (visible ? "true" : "false") + ")");
        subVisibleValue = visible;
    }
    bool subVisible() const override { return subVisibleValue; }
    bool secondSubVisible() const override { return secondSubVisibleValue; }
    void setSecondSubVisible(bool visible) override {
        calls.push_back(std::string("setSecondSubVisible(") + (visible ? "true" : "false") + ")");
        secondSubVisibleValue = visible;
    }
    // Writes one of two fields: primary goes to subDelayValue, otherwise secondarySubDelayValue.
    // The log line names the choice, and the other delay is left alone.
    void setSubDelay(double seconds, bool forPrimary) override {
        calls.push_back("setSubDelay(" + doubleDescription(seconds) + "," +
                        (forPrimary ? "primary" : "secondary") + ")");
        (forPrimary ? subDelayValue : secondarySubDelayValue) = seconds;
    }
    void setSubPos(double position, bool forPrimary) override {
        calls.push_back("setSubPos(" + doubleDescription(position) + "," +
                        (forPrimary ? "primary" : "secondary") + ")");
        (forPrimary ? subPosValue : secondarySubPosValue) = position;
    }
    double subDelay() const override { return subDelayValue; }
    double secondarySubDelay() const override { return secondarySubDelayValue; }
    double subPos() const override { return subPosValue; }
    double secondarySubPos() const override { return secondarySubPosValue; }
    double subScale() const override { return subScaleValue; }
    SubtitleStyle subtitleStyle() const override { return subtitleStyleValue; }
    // Leaves no log line, like the encoding setter after it; tests look at the stored value
    // instead.
    void setSubtitleStyle(const SubtitleStyle& style) override { subtitleStyleValue = style; }
    void setSubtitleEncoding(const std::string& encoding) override {
        subtitleEncodingValue = encoding;
    }
    void setSubScale(double scale) override {
        calls.push_back("setSubScale(" + doubleDescription(scale) + ")");
        subScaleValue = scale;
    }
    // The overlay last put in; null while none is.
    std::shared_ptr<SubtitleOverlay> externalSubtitleOverlay;
    void setExternalSubtitleOverlay(std::shared_ptr<SubtitleOverlay> overlay) override {
        // The pointer is tested before it is moved into the field; after the move it would be null
        // and each call would be logged as "(none)".
        calls.push_back(overlay ? "setExternalSubtitleOverlay"
                                : "setExternalSubtitleOverlay(none)");
        externalSubtitleOverlay = std::move(overlay);
    }
    // Logs whether bounds were given but not their numbers.
    void refreshExternalSubtitleOverlay(std::optional<CGRect> bounds) override {
        calls.push_back(bounds ? "refreshExternalSubtitleOverlay(bounds)"
                               : "refreshExternalSubtitleOverlay");
    }

    std::int64_t cacheBufferingState() const override { return bufferingState; }
    std::int64_t cacheTimeSeconds() const override { return cacheTime; }
    bool pausedForCache() const override { return pausedForCacheValue; }
    std::map<std::string, std::any> demuxerCacheState() const override { return cacheState; }

    std::optional<std::string> referrer() const override { return referrerValue; }
    void setReferrer(std::optional<std::string> value) override {
        // Clearing the value is logged as "none", the same text that a literal "none" would give;
        // the stored field tells the two apart. The text is built before the move empties the
        // value.
        calls.push_back("setReferrer(" + value.value_or("none") + ")");
        referrerValue = std::move(value);
    }
    std::optional<std::string> userAgent() const override { return userAgentValue; }
    void setUserAgent(std::optional<std::string> value) override {
        calls.push_back("setUserAgent(" + value.value_or("none") + ")");
        userAgentValue = std::move(value);
    }
    std::map<std::string, std::string> httpHeaders() const override { return headers; }
    void setHTTPHeader(const std::string& name, const std::string& value) override {
        calls.push_back("setHTTPHeader(" + name + "," + value + ")");
        // A later value for the same name replaces the earlier one, and names differing in case
        // are separate entries.
        headers[name] = value;
    }
    void setForcedTitle(std::optional<std::string> title) override {
        calls.push_back("setForcedTitle(" + title.value_or("none") + ")");
        forcedTitle = std::move(title);
    }
    // Logged without changing the referrer or user agent fields, so their getters do not reflect
    // the hand-off. Clearing the context leaves them alone too.
    void applyWebHandoff(std::optional<std::string> referer,
                         std::optional<std::string> agent) override {
        calls.push_back("applyWebHandoff(" + referer.value_or("none") + "," +
                        agent.value_or("none") + ")");
    }
    void clearWebHandoffContext() override { calls.push_back("clearWebHandoffContext"); }
    bool needsHandoffProxy = false;
    bool needsHandoffResourceLoader() const override { return needsHandoffProxy; }

    // Encrypted media: prepared readers by URL text, and the answers of the
    // current-media checks and swaps.
    std::map<std::string, std::shared_ptr<EncryptedMediaReader>> preparedReaders;
    std::shared_ptr<EncryptedMediaReader> currentReader;
    bool canAdopt = false, adoptResult = false, rollbackResult = false;
    std::optional<CurrentEncryptedMediaRestorationToken> stagedToken;

    void prepareEncryptedMedia(std::shared_ptr<EncryptedMediaReader> reader,
                               const MediaURL& url) override {
        calls.push_back("prepareEncryptedMedia(" + url.absoluteString() + ")");
        // Keyed by the URL's full text, so a lookup must use the same spelling. Preparing the same
        // URL again replaces its reader, and loading it does not remove the entry.
        preparedReaders[url.absoluteString()] = std::move(reader);
    }
    bool hasPreparedEncryptedMedia(const MediaURL& url) override {
        // Tests for the entry, not the reader, so a URL prepared with a null reader counts as
        // well.
        return preparedReaders.contains(url.absoluteString());
    }
    void clearPreparedEncryptedMediaReaders() override {
        calls.push_back("clearPreparedEncryptedMediaReaders");
        preparedReaders.clear();
    }
    // Ignores the URL and leaves no log line: the same reader answers for any media the test asks
    // about.
    std::shared_ptr<EncryptedMediaReader> authenticatedReaderForCurrentEncryptedMedia(
        const MediaURL&) const override {
        return currentReader;
    }
    bool canAdoptCurrentLocalMedia(const MediaURL&) const override { return canAdopt; }
    // Logs both URLs but neither keeps the reader nor changes the current path, even when the
    // answer is true.
    bool adoptCurrentLocalMediaAsEncrypted(const MediaURL& source, const MediaURL& encrypted,
                                           std::shared_ptr<EncryptedMediaReader>) override {
        calls.push_back("adoptCurrentLocalMediaAsEncrypted(" + source.absoluteString() + "," +
                        encrypted.absoluteString() + ")");
        return adoptResult;
    }
    // Returns the test's token without clearing it, so repeated calls get the same one; while none
    // is set, staging fails with an empty result.
    std::optional<CurrentEncryptedMediaRestorationToken> stageCurrentEncryptedMediaRestoration(
        const MediaURL& encrypted, const MediaURL& restored) override {
        calls.push_back("stageCurrentEncryptedMediaRestoration(" + encrypted.absoluteString() +
                        "," + restored.absoluteString() + ")");
        return stagedToken;
    }
    bool rollbackCurrentEncryptedMediaRestoration(
        const CurrentEncryptedMediaRestorationToken& token) override {
        calls.push_back("rollbackCurrentEncryptedMediaRestoration(" +
                        token.restoredURL.absoluteString() + ")");
        return rollbackResult;
    }
    // Succeeds for any token and has no field to make it fail, unlike the rollback.
    bool commitCurrentEncryptedMediaRestoration(
        const CurrentEncryptedMediaRestorationToken& token) override {
        calls.push_back("commitCurrentEncryptedMediaRestoration(" +
                        token.restoredURL.absoluteString() + ")");
        return true;
    }
    // Fixed at false, whatever readers were prepared or adopted.
    bool isEncryptedMediaLoaded() const override { return false; }

    bool syncLiveCaptionsAfterLoad() override {
        calls.push_back("syncLiveCaptionsAfterLoad");
        return false;
    }
    void stopLiveCaptions() override { calls.push_back("stopLiveCaptions"); }
    // Answers whether the captions were toggled; refuses when unset.
    std::function<bool()> toggleLiveCaptionsAnswer;
    bool toggleLiveCaptions() override {
        calls.push_back("toggleLiveCaptions");
        // An empty function is checked first because calling it would throw
        // std::bad_function_call. The request is already logged by then, so a refused toggle shows
        // up too.
        return toggleLiveCaptionsAnswer && toggleLiveCaptionsAnswer();
    }

  private:
    // The shortest text of the float itself ("0.7", not the double's digits).
    static std::string floatText(float value) {
        char buffer[32];
        // std::to_chars writes no terminating zero, so the string is cut at the returned end.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        std::string text(buffer, end);
        // Whole numbers get a decimal part, 1 becoming "1.0", while text with a point or an
        // exponent, such as "1e+10", stays as it is.
        if (text.find_first_of(".e") == std::string::npos) text += ".0";
        return text;
    }

    static std::string describeLoad(bool autoPlay, std::optional<bool> wantsPlayback,
                                    const std::optional<std::string>& handoffAudioURL) {
        const auto flag = [](bool value) {
            return value ? std::string("true") : std::string("false");
        };
        // Starts with a comma and ends with the closing bracket because both loads have already
        // written "load(" and their first argument. An unset wantsPlayback reads "none", which
        // keeps it apart from an explicit false.
        return ",autoPlay=" + flag(autoPlay) +
               ",wantsPlayback=" + (wantsPlayback ? flag(*wantsPlayback) : std::string("none")) +
               ",handoffAudio=" + handoffAudioURL.value_or("none") + ")";
    }

    // Weak, so the fake does not keep the delegate alive and two objects that refer to each other
    // can still be freed.
    std::weak_ptr<AVPlayerEngineDelegate> delegate_;
};

}  // namespace mirl::testing
