#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/av_player_engine_delegate.h"
#include "engine/playback_engine.h"
#include "foundation/lock.h"
#include "foundation/logger.h"
#include "platform/dispatch/clock.h"
#include "player/playback_command.h"
#include "player/playback_command_call.h"
#include "player/playback_player_core.h"
#include "player/playback_property_table.h"
#include "player/subtitle_style_options.h"

namespace mirl {

// A hook that may hold a load back: it gets the continuation and calls it to
// let the load proceed.
struct PlaybackHookValue {
    std::optional<std::string> id;
    std::function<void(std::function<void()> next)> block;

    void call(std::function<void()> next) const {
        if (block) block(std::move(next));
    }
};

// The player's command and typed property language over its engine, and
// the engine's delegate. A command is read once, by its row of the command
// table, into a PlaybackCommandCall its handler carries out. One per
// player; lives on the main thread, in a shared_ptr so queued work can hold
// it weakly. Commands and setters answer 0 for success and -1 for failure
// or refusal; nothing here throws.
class PlaybackController final : public AVPlayerEngineDelegate,
                                 public std::enable_shared_from_this<PlaybackController> {
  public:
    using Level = Logger::Level;

    // The player outlives the controller; the controller owns the engine and
    // becomes its delegate.
    static std::shared_ptr<PlaybackController> create(PlaybackPlayerCore& player,
                                                      std::shared_ptr<PlaybackEngine> engine);
    ~PlaybackController() override;
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    PlaybackEngine& engine() const { return *engine_; }
    const std::string& activeRenderBackend() const { return activeRenderBackend_; }
    const Logger::Subsystem& subsystem() const { return subsystem_; }
    bool isShutdown() const { return isShutdown_; }
    bool renderingInitialized() const { return renderingInitialized_; }

    // Lifecycle.
    void playbackInit();
    void playbackInitRendering();
    void playbackUninitRendering();
    void playbackQuit();

    // Commands. The typed entries refuse everything after
    // playbackUninitRendering(); the raw entry (a key binding's line) splits
    // on blanks only.
    std::int32_t command(const PlaybackCommand& command,
                         const std::vector<std::optional<std::string>>& args, bool checkError,
                         Level level, const std::function<void(std::int32_t)>& returnValueCallback);
    std::int32_t command(const std::string& rawString, Level level);
    // Loads the URL as it stands, after the hooks.
    std::int32_t loadFile(const MediaURL& url, Level level);

    // Properties: the stored value wins; otherwise the engine answers.
    void setFlag(const std::string& name, bool value, Level level);
    void setInt(const std::string& name, std::int64_t value, Level level);
    void setDouble(const std::string& name, double value, Level level);
    // Text for a flag, a number or a track id is converted first; -1, with
    // nothing changed, when it is no such value.
    std::int32_t setString(const std::string& name, const std::string& value, Level level);
    std::int64_t getInt(const std::string& name) const;
    double getDouble(const std::string& name) const;
    bool getFlag(const std::string& name) const;
    std::optional<std::string> getString(const std::string& name) const;
    std::any getNode(const std::string& name) const;

    void setPrivacyModeEnabled(bool enabled);
    void removeObservers();

    // Hooks run before every load, in registration order.
    std::uint64_t addHook(PlaybackHookValue hook);

    // Seek timing, switched on by the player for a file.
    bool needRecordSeekTime = false;
    std::function<void(double elapsedSeconds)> recordedSeekTimeListener;

    static std::int64_t nodeValueAsInt(const std::any& value) {
        return mirl::nodeValueAsInt(value);
    }

    // AVPlayerEngineDelegate.
    void engineDidStartFile(const std::string& path) override;
    void engineDidLoadFile() override;
    void engineDidShowFirstPicture() override;
    void engineReadyToPlayAfterLoad() override;
    void engineHandoffAudioComposeFailed() override;
    void engineDidSeek() override;
    void engineSubtitleStatus(const std::string& status) override;
    void engineDidPlaybackRestart() override;
    void engineDidShutdown() override;
    void engineDidEndFile(bool dueToStop) override;
    void enginePropertyChanged(const std::string& name) override;

  private:
    using Call = PlaybackCommandCall;
    using Handler = std::int32_t (PlaybackController::*)(const Call&);
    // What a load opens: a URL, or a path that makes no URL.
    using LoadTarget = std::variant<MediaURL, std::string>;

    // One command the controller knows: its name, the kinds its arguments
    // are read in, and the handler that carries it out.
    struct CommandRow {
        std::string_view name;
        std::vector<Call::Kind> kinds;
        Handler handler;
    };
    static const std::vector<CommandRow>& commandRows();
    static const CommandRow* findCommand(std::string_view name);

    PlaybackController(PlaybackPlayerCore& player, std::shared_ptr<PlaybackEngine> engine);

    // Reads the words by the command's row, logs the command and runs it;
    // an unknown command is logged and refused.
    std::int32_t run(std::string name, std::vector<std::string> words, Level level);
    std::int32_t handleLoadfile(const Call& call);
    std::int32_t handleStop(const Call& call);
    std::int32_t handleQuit(const Call& call);
    std::int32_t handleSeek(const Call& call);
    std::int32_t handleFrameStep(const Call& call);
    std::int32_t handleABLoop(const Call& call);
    std::int32_t handleSet(const Call& call);
    std::int32_t handleCycle(const Call& call);
    std::int32_t handleSubAdd(const Call& call);
    std::int32_t handleSubStep(const Call& call);
    std::int32_t handleSubSeek(const Call& call);
    std::int32_t refuseVideoAdd(const Call& call);
    std::int32_t handleAudioAdd(const Call& call);
    std::int32_t refuseFilter(const Call& call);
    std::int32_t handleWriteWatchLaterConfig(const Call& call);

    // The property commands ("set", "add", "multiply", "cycle",
    // "cycle-values"), by the kinds of PlaybackPropertyTable. A command the
    // player cannot carry out is logged and shown as failed.
    using Row = PlaybackPropertyTable::Row;
    using Kind = PlaybackPropertyTable::Kind;
    std::int32_t handleAdjust(const Call& call);
    std::int32_t handleCycleValues(const Call& call);
    std::int32_t setFromCommand(const std::string& command, const std::string& property,
                                const Row& row, const std::string& text);
    std::int32_t stepTrack(const std::string& command, const std::string& property, const Row& row,
                           int direction);
    std::int32_t setNumber(const Row& row, double value);
    double currentNumber(const Row& row) const;
    double numberMaximum(const Row& row) const;
    bool currentFlag(const Row& row) const;
    // Whether the property holds the value the text gives.
    bool holds(const Row& row, const std::string& text) const;
    std::int32_t refuseCommand(const std::string& command, const std::string& property,
                               const std::string& reason);
    void showCommandFailure(const std::string& property);
    std::int32_t handleTrackIdCommand(const Call& call);
    void runHooks(std::function<void()> continuation);
    void load(LoadTarget target);
    void performLoad(const LoadTarget& target);

    // Properties.
    void seedDefaultProperties();
    void applyUserPreferences();
    void removeOptionObservers();
    // The subtitle look follows the Subtitles pane's settings.
    void followSubtitlePreferences();
    void applySubtitlePreference(const SubtitleStyleOptions::Option& option);
    template <class T>
    void storeAndApply(const std::string& name, T value, const std::string& text, Level level);
    // The row's behaviour for a value just set; a track is chosen by its
    // type.
    void applyProperty(const std::string& name, const PlaybackPropertyValue& value);
    void chooseTrack(const Row& row, std::int64_t id);
    PlaybackPropertyContext propertyContext();
    // The engine's value by the row, when it is of the getter's type.
    template <class T>
    std::optional<T> engineBacked(const Row* row) const;
    static const Row* pauseRow();

    // Events.
    void notifyProperty(const std::string& name);
    void handlePropertyChange(const std::string& name);
    void emitEndFile(bool dueToStop);
    double mediaClockSeconds() const;

    // Resume positions.
    // The resume-file name of the current media; none without one.
    std::optional<std::string> resumeName() const;
    std::int32_t writeWatchLaterConfig();
    std::int32_t deleteWatchLaterConfig(const Call& call);
    // True when a resume seek was started (its completion restarts playback).
    bool applyResumePlaybackIfNeeded();
    // The same for the start a launch option or a command asked for, which
    // comes before a saved position.
    bool applyStartIfNeeded();

    void log(const std::string& message, Level level) const;

    std::string activeRenderBackend_ = "avplayer";
    PlaybackPlayerCore& player_;
    const std::shared_ptr<PlaybackEngine> engine_;
    std::shared_ptr<PlaybackRenderSurface> renderSurface_;
    bool renderingInitialized_ = false;
    bool isShutdown_ = false;
    double recordedSeekStartTime_ = 0;
    Atomic<std::vector<std::pair<std::uint64_t, PlaybackHookValue>>> hooks_;
    std::uint64_t hookCounter_ = 1;
    PlaybackPropertyStore properties_;
    // Whether the current media's tracks are known, and the tracks chosen
    // before they were.
    bool mediaLoaded_ = false;
    std::map<const Row*, std::int64_t> pendingTrackChoices_;
    std::optional<std::pair<bool, bool>> watchLaterSettingsBeforePrivacy_;
    std::vector<platform::defaults::UserDefaults::Observation> subtitlePreferenceObservations_;
    Logger::Subsystem subsystem_;
    std::map<std::string, std::vector<std::string>> optionObservers_;
};

}  // namespace mirl
