/*
 * Stands in for the player behind the controller: commands arriving through the overridden methods
 * become text lines in one shared vector, while queries are answered from public fields that a
 * test presets. Setters append their line and then store the value, so a test can check both the
 * order of the calls and the final state. The nested view, its surface and the bus listeners write
 * to the same vector, which puts rendering steps, bus events and player calls in a single
 * sequence. Nothing is locked, so the recording relies on calls arriving on one thread.
 */
#pragma once
// A player that records what the playback controller asks of it, in order,
// and listens to every property event of its bus.

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/double_extensions.h"
#include "foundation/event_controller.h"
#include "player/playback_player_core.h"

namespace mirl::testing {

class FakePlaybackPlayerCore : public PlaybackPlayerCore {
  public:
    // The view, its surface and the listeners keep references to this vector, so the object must
    // stay at its address while they are in use. It is declared before `bus` and `view` and is
    // therefore destroyed after them. Clearing it between steps is fine, as the references stay
    // valid. Tests compare whole lines, so changing a recorded text breaks expectations.
    std::vector<std::string> calls;

    int number = 0;
    EventController bus;
    PlayerState stateValue = PlayerState::idle;
    bool seeking = false;
    std::optional<MediaURL> url;
    bool networkResource = false;
    // Empty until the matching setter runs, which lets a test tell "never set" from "set to false"
    // or "set to 0".
    std::optional<bool> mutedValue;
    std::optional<double> volumeValue;
    std::optional<double> videoDuration;
    std::optional<std::string> handoffAudio;
    bool browserHandoff = false;
    bool fullScreen = false;
    bool pendingShow = false;
    bool fileLoop = false;

    class VideoView : public PlaybackVideoView {
      public:
        // Handed out by shared pointer, but it only borrows the log: a holder must not attach or
        // detach it after the player is gone.
        class Surface : public PlaybackRenderSurface {
          public:
            explicit Surface(std::vector<std::string>& log) : log_(log) {}
            void attach() override { log_.push_back("surface.attach"); }
            void detach() override { log_.push_back("surface.detach"); }

          private:
            std::vector<std::string>& log_;
        };

        // The surface is built from the parameter, not from `log_`, because `surface` is declared
        // first and so is initialized before `log_`.
        explicit VideoView(std::vector<std::string>& log)
            : surface(std::make_shared<Surface>(log)), log_(log) {}
        std::shared_ptr<PlaybackRenderSurface> playerRenderSurface() override { return surface; }
        void hostSubtitleOverlay() override { log_.push_back("view.hostSubtitleOverlay"); }
        void displayActive() override { log_.push_back("view.displayActive"); }
        void displayIdle() override { log_.push_back("view.displayIdle"); }

        // Null: a surface the engine's player does not draw into.
        std::shared_ptr<PlaybackRenderSurface> surface;

      private:
        std::vector<std::string>& log_;
    };
    // Owned here and handed out as a raw pointer by `videoView()`; a test that resets it makes the
    // player answer null, as one without a view.
    std::unique_ptr<VideoView> view = std::make_unique<VideoView>(calls);

    // Records "event <name>" for every property event of this bus.
    void listenTo(const std::string& property) {
        // Keeps its own copy of the name, since the listener outlives the `listenTo` call, and
        // drops the event's arguments: only the fact and the order of an event are recorded.
        class Recorder : public EventCallable {
          public:
            Recorder(std::vector<std::string>& log, std::string name)
                : log_(log), name_(std::move(name)) {}
            void call(const std::vector<std::any>&) override { log_.push_back("event " + name_); }

          private:
            std::vector<std::string>& log_;
            std::string name_;
        };
        // The recorded text uses the raw value of this built name, not `property` as it was passed
        // in.
        const auto name = EventController::Name::propertyChanged(property);
        bus.addListener(name, "fake", std::make_shared<Recorder>(calls, name.rawValue));
    }

    int playerNumber() const override { return number; }
    EventController& events() override { return bus; }
    PlayerState state() const override { return stateValue; }
    void setState(PlayerState state) override {
        // The state is written as its enumerator's number, so expected lines depend on the order
        // of the enum. No event is posted to the bus.
        calls.push_back("setState(" + std::to_string(static_cast<int>(state)) + ")");
        stateValue = state;
    }
    void setSeeking(bool value) override {
        calls.push_back(std::string("setSeeking(") + (value ? "true" : "false") + ")");
        seeking = value;
    }
    std::optional<MediaURL> currentURL() const override { return url; }
    bool isNetworkResource() const override { return networkResource; }
    void setMuted(bool value) override {
        calls.push_back(std::string("setMuted(") + (value ? "true" : "false") + ")");
        mutedValue = value;
    }
    void setVolume(double percent) override {
        // Numbers go through `doubleDescription`, here and in the other methods taking a double,
        // so expected lines must use its format.
        calls.push_back("setVolume(" + doubleDescription(percent) + ")");
        volumeValue = percent;
    }
    void setVideoDuration(double seconds) override {
        calls.push_back("setVideoDuration(" + doubleDescription(seconds) + ")");
        videoDuration = seconds;
    }
    std::optional<std::string> pendingHandoffAudioURL() const override { return handoffAudio; }
    void clearPendingHandoffAudioURL() override {
        // Recorded even when no URL was pending. Only the audio URL is dropped; `browserHandoff`
        // keeps its value.
        calls.push_back("clearPendingHandoffAudioURL");
        handoffAudio.reset();
    }
    bool hasPendingBrowserHandoff() const override { return browserHandoff; }
    PlaybackVideoView* videoView() override { return view.get(); }
    bool isWindowFullScreen() const override { return fullScreen; }
    bool windowPendingShow() const override { return pendingShow; }

    void fileStarted(const std::string& path) override {
        calls.push_back("fileStarted(" + path + ")");
    }
    void fileLoaded() override { calls.push_back("fileLoaded"); }
    // Counted apart from the calls, so that transcripts of a real engine's
    // loads read the same with or without it.
    void firstPictureShown() override { ++firstPictures; }
    // Clearing `calls` does not reset this count.
    int firstPictures = 0;
    void fileEnded(bool dueToStop) override {
        calls.push_back(std::string("fileEnded(") + (dueToStop ? "true" : "false") + ")");
    }
    void playbackRestarted() override { calls.push_back("playbackRestarted"); }
    void playbackHasShutdown() override { calls.push_back("playbackHasShutdown"); }

    void audioDeviceListChanged() override { calls.push_back("audioDeviceListChanged"); }
    void vidChanged() override { calls.push_back("vidChanged"); }
    void aidChanged() override { calls.push_back("aidChanged"); }
    void sidChanged() override { calls.push_back("sidChanged"); }
    void secondarySidChanged() override { calls.push_back("secondarySidChanged"); }
    void trackListChanged() override { calls.push_back("trackListChanged"); }
    void vfChanged() override { calls.push_back("vfChanged"); }
    void afChanged() override { calls.push_back("afChanged"); }
    void mediaTitleChanged() override { calls.push_back("mediaTitleChanged"); }
    void idleActiveChanged() override { calls.push_back("idleActiveChanged"); }
    void syncAbLoop() override { calls.push_back("syncAbLoop"); }
    void fullscreenChanged() override { calls.push_back("fullscreenChanged"); }
    // Like the other change notices, this only records: after `pauseChanged(true)`, `state()`
    // still returns what `setState` or the test last stored.
    void pauseChanged(bool paused) override {
        calls.push_back(std::string("pauseChanged(") + (paused ? "true" : "false") + ")");
    }
    void speedChanged(double speed) override {
        calls.push_back("speedChanged(" + doubleDescription(speed) + ")");
    }
    void subDelayChanged(double delay) override {
        calls.push_back("subDelayChanged(" + doubleDescription(delay) + ")");
    }
    void secondarySubDelayChanged(double delay) override {
        calls.push_back("secondarySubDelayChanged(" + doubleDescription(delay) + ")");
    }
    void subPosChanged(double position) override {
        calls.push_back("subPosChanged(" + doubleDescription(position) + ")");
    }
    void secondarySubPosChanged(double position) override {
        calls.push_back("secondarySubPosChanged(" + doubleDescription(position) + ")");
    }
    void audioDelayChanged(double seconds) override {
        calls.push_back("audioDelayChanged(" + doubleDescription(seconds) + ")");
    }
    void subScaleChanged(double scale) override {
        calls.push_back("subScaleChanged(" + doubleDescription(scale) + ")");
    }
    void subVisibilityChanged(bool visible, bool primary) override {
        // The secondary subtitle gets a line name that differs from the method's: visible false
        // with primary false gives "secondSubVisibilityChanged(false)".
        calls.push_back(
            std::string(primary ? "subVisibilityChanged(" : "secondSubVisibilityChanged(") +
            (visible ? "true" : "false") + ")");
    }
    void ontopChanged(bool onTop) override {
        calls.push_back(std::string("ontopChanged(") + (onTop ? "true" : "false") + ")");
    }
    void onVideoReconfig() override { calls.push_back("onVideoReconfig"); }
    void videoAspectChanged(const std::string& aspect) override {
        calls.push_back("videoAspectChanged(" + aspect + ")");
    }
    void notifyWindowVideoSizeChanged() override {
        calls.push_back("notifyWindowVideoSizeChanged");
    }
    void needReloadQuickSettingsView() override { calls.push_back("needReloadQuickSettingsView"); }
    bool isFileLoopMode() const override { return fileLoop; }
    // Leaves no line of its own name. It reads `fileLoop`, which the test sets beforehand, and
    // reports through `sendOSD`: true gives "osd fileLoop", false gives "osd noLoop".
    void loopFileChanged() override {
        sendOSD(
            {fileLoop ? PlaybackOSDMessage::Kind::fileLoop : PlaybackOSDMessage::Kind::noLoop, {}});
    }
    void syncUI(PlaybackSyncUIOption option) override {
        // Indexed by the option's numeric value, so the names must follow the enum's order and a
        // new option needs an entry here.
        static const char* const names[] = {"syncUI(time)", "syncUI(volume)"};
        calls.push_back(names[static_cast<int>(option)]);
    }
    void sendOSD(const PlaybackOSDMessage& message) override {
        // Also indexed by enumerator value: a kind inserted in the enum must be inserted at the
        // same place here, or later messages are recorded under the wrong name.
        static const char* const kinds[] = {"fileStart", "custom",   "volume", "mute",
                                            "unMute",    "fileLoop", "noLoop"};
        std::string text = std::string("osd ") + kinds[static_cast<int>(message.kind)];
        // An empty text adds nothing, not even a space: a custom message with "Hi" gives "osd
        // custom Hi", a mute message without text gives "osd mute".
        if (!message.text.empty()) text += " " + message.text;
        // Only this kind has its `volume` recorded, after any text; for other kinds the field is
        // ignored.
        if (message.kind == PlaybackOSDMessage::Kind::volume) {
            text += " " + doubleDescription(message.volume);
        }
        calls.push_back(text);
    }
};

}  // namespace mirl::testing
