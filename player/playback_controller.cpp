/*
 * Carries out text commands and property changes against a playback engine, and hands the engine's
 * events to the player. A command becomes a name and words, is matched to a row of a static table,
 * has its words read by that row's kinds, and goes to a handler. Handlers call the engine directly
 * or use the property setters, which meet in one step: store the value, apply it through its table
 * row, queue a change notice. Getters choose between the stored value and what the engine reports.
 * Track choices made before a load has finished are kept and repeated afterwards, and the starting
 * seek waits for the same event.
 */
#include "player/playback_controller.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "engine/media_url_text.h"
#include "foundation/double_extensions.h"
#include "foundation/event_controller.h"
#include "foundation/localization.h"
#include "foundation/media_url.h"
#include "foundation/utility_resume_positions.h"
#include "platform/dispatch/continuation.h"
#include "platform/dispatch/main_queue.h"
#include "player/subtitle_style_options.h"
#include "preferences/preference.h"
#include "subtitles/subtitle_support.h"

namespace mirl {

using platform::dispatch::MainQueue;
using platform::dispatch::whileAlive;

namespace {

// What follows the prefix is the tag asked of the engine: getString("metadata/by-key/artist")
// looks up "artist".
constexpr std::string_view metadataByKeyPrefix = "metadata/by-key/";

// ---- argument parsing

std::optional<double> parseDouble(const std::string& text) {
    // setString() and holds() both read numbers through here, so a text accepted when it is set is
    // read the same way when it is compared.
    return PlaybackPropertyTable::parseNumber(text);
}

// ---- URLs

std::string expandingTildeInPath(const std::string& path) {
    // Only the plain home form is expanded. With HOME set to "/home/u", "~/a.mkv" becomes
    // "/home/u/a.mkv", because substr(1) keeps the slash, while "~bob/a.mkv" comes back unchanged.
    if (path != "~" && !path.starts_with("~/")) return path;
    // With HOME unset or empty the path stays as written; putting an empty home in front would
    // turn "~/a.mkv" into "/a.mkv" at the root.
    const char* home = std::getenv("HOME");
    if (!home || !*home) return path;
    return std::string(home) + path.substr(1);
}

MediaURL fileURL(const std::string& path) {
    // The error_code form of absolute() reports a failure here instead of throwing, and the path
    // is then used as it was given. A relative path is resolved against the process's working
    // directory.
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return MediaURL{media_url::fileURL(error ? path : absolute.string())};
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string text;
    for (const auto& piece : pieces) {
        // The blank goes in only once there is text before it, so the result never starts with a
        // separator that this function added.
        if (!text.empty()) text += ' ';
        text += piece;
    }
    return text;
}

// Only the space character separates, and quotes have no meaning here: a quoted name with one
// blank in it comes out as two pieces, each with one of the quotes. Runs of blanks give no empty
// pieces.
std::vector<std::string> splitOnBlanks(const std::string& line) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // For "a " the second round starts at 2, the size of the line: find() returns npos, the empty
    // piece is skipped and the loop ends.
    while (start <= line.size()) {
        const auto blank = line.find(' ', start);
        const auto end = blank == std::string::npos ? line.size() : blank;
        if (end > start) pieces.push_back(line.substr(start, end - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    return pieces;
}

// A resume file is named by an MD5: 32 lower-case hexadecimal digits.
bool isResumeFileName(const std::string& name) {
    return name.size() == 32 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// These texts go into log lines only; the store gets the typed value. Callers must pass exactly
// one of the three types, since a plain int would be ambiguous between the overloads.
std::string propertyText(bool value) { return value ? "true" : "false"; }
std::string propertyText(std::int64_t value) { return std::to_string(value); }
std::string propertyText(double value) { return doubleDescription(value); }

}  // namespace

// ---- creation and lifecycle

std::shared_ptr<PlaybackController> PlaybackController::create(
    PlaybackPlayerCore& player, std::shared_ptr<PlaybackEngine> engine) {
    // The resume store reads a file's position with the subtitle layer's
    // reader, which the foundation cannot depend on: whoever keeps resume
    // positions installs it, once per process.
    static std::once_flag readerInstalled;
    std::call_once(readerInstalled, [] {
        Utility::setResumeStartParser(
            [](std::string_view text) { return SubtitleSupport::parseResumeStartSeconds(text); });
    });
    std::shared_ptr<PlaybackController> controller(
        new PlaybackController(player, std::move(engine)));
    // This cannot move into the constructor: the engine is given a shared pointer to the
    // controller, and weak_from_this() has nothing to refer to until one exists.
    controller->engine_->setDelegate(controller);
    controller->seedDefaultProperties();
    return controller;
}

// The player is used by reference, also from work queued on the main queue, so it has to outlive
// the controller. The engine is shared. Player number 2 logs under "avp2".
PlaybackController::PlaybackController(PlaybackPlayerCore& player,
                                       std::shared_ptr<PlaybackEngine> engine)
    : player_(player),
      engine_(std::move(engine)),
      subsystem_(Logger::makeSubsystem("avp" + std::to_string(player.playerNumber()),
                                       {"building.columns"})) {}

PlaybackController::~PlaybackController() { removeOptionObservers(); }

void PlaybackController::playbackInit() {
    log("Initializing AVPlayerEngine", Level::debug);
    // The setters used here do not look at isShutdown_, so preferences can go in before it is
    // cleared. Clearing it lets loadFile() and command() with an argument list work again after a
    // shutdown.
    applyUserPreferences();
    isShutdown_ = false;
}

void PlaybackController::playbackInitRendering() {
    // Safe to repeat: once a surface is attached, later calls return here. With no view or no
    // surface the flag stays false, so a later call tries again.
    if (renderingInitialized_) return;
    if (PlaybackVideoView* view = player_.videoView()) {
        if (auto surface = view->playerRenderSurface()) {
            renderSurface_ = std::move(surface);
            renderSurface_->attach();
            view->hostSubtitleOverlay();
            renderingInitialized_ = true;
        }
    }
    log("AVPlayerLayer rendering ready", Level::debug);
}

void PlaybackController::playbackUninitRendering() {
    if (renderSurface_) renderSurface_->detach();
    renderSurface_.reset();
    // Cleared so that playbackInitRendering() can attach a new surface. The shutdown flag set
    // below stays until playbackInit() clears it.
    renderingInitialized_ = false;
    engine_->shutdown();
    isShutdown_ = true;
}

void PlaybackController::playbackQuit() {
    removeOptionObservers();
    // The shutdown is queued with a weak reference, so nothing runs if the controller is gone by
    // then. handleQuit() instead shuts the engine down at once.
    MainQueue::post(
        whileAlive(weak_from_this(), [](PlaybackController& self) { self.engine_->shutdown(); }));
}

// ---- commands

const std::vector<PlaybackController::CommandRow>& PlaybackController::commandRows() {
    using K = Call::Kind;
    using C = PlaybackController;
    // Kinds go by position, and words beyond them stay plain text, so "cycle-values" types only
    // its property. Where several commands share a handler that must tell them apart, it does so
    // by call.name(). A new command needs a row here and nothing in run().
    static const std::vector<CommandRow> rows = {
        {"loadfile", {K::location}, &C::handleLoadfile},
        {"stop", {}, &C::handleStop},
        {"quit", {}, &C::handleQuit},
        {"seek", {K::number, K::seekMode}, &C::handleSeek},
        {"frame-step", {}, &C::handleFrameStep},
        {"frame-back-step", {}, &C::handleFrameStep},
        {"ab-loop", {}, &C::handleABLoop},
        {"set", {K::property, K::word}, &C::handleSet},
        {"add", {K::property, K::number}, &C::handleAdjust},
        {"multiply", {K::property, K::number}, &C::handleAdjust},
        {"cycle", {K::property, K::word}, &C::handleCycle},
        {"cycle-values", {K::property}, &C::handleCycleValues},
        {"sub-add", {K::location}, &C::handleSubAdd},
        {"sub-reload", {K::integer}, &C::handleTrackIdCommand},
        {"sub-remove", {K::integer}, &C::handleTrackIdCommand},
        {"sub-step", {K::integer}, &C::handleSubStep},
        {"sub-seek", {K::integer}, &C::handleSubSeek},
        {"video-add", {K::location}, &C::refuseVideoAdd},
        {"audio-add", {K::location}, &C::handleAudioAdd},
        {"vf", {}, &C::refuseFilter},
        {"af", {}, &C::refuseFilter},
        {"write-watch-later-config", {}, &C::handleWriteWatchLaterConfig},
        {"delete-watch-later-config", {K::word}, &C::deleteWatchLaterConfig},
    };
    return rows;
}

const PlaybackController::CommandRow* PlaybackController::findCommand(std::string_view name) {
    const auto& rows = commandRows();
    // The match is exact, including case. The pointer returned stays good for the life of the
    // process, because the table is static and const.
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const CommandRow& row) { return row.name == name; });
    return found == rows.end() ? nullptr : &*found;
}

std::int32_t PlaybackController::command(
    const PlaybackCommand& command, const std::vector<std::optional<std::string>>& args,
    bool checkError, Level level, const std::function<void(std::int32_t)>& returnValueCallback) {
    // After a shutdown the call ends here, without a log line and without running the callback.
    if (isShutdown_) return -1;
    std::vector<std::string> words;
    for (const auto& arg : args) {
        // An absent argument is dropped rather than passed on as an empty word, so later ones move
        // up: "a", none, "b" arrives as "a", "b".
        if (arg) words.push_back(*arg);
    }
    const std::int32_t result = run(command.rawValue, std::move(words), level);
    // A caller that gives a callback gets the result there and answers for it; the warning is only
    // for calls without one.
    if (returnValueCallback) {
        returnValueCallback(result);
    } else if (checkError && result < 0) {
        log("Command " + command.rawValue + " failed: " + std::to_string(result), Level::warning);
    }
    return result;
}

std::int32_t PlaybackController::command(const std::string& rawString, Level level) {
    auto pieces = splitOnBlanks(rawString);
    // Reached by an empty line and by one that holds nothing but blanks, neither of which has a
    // name to look up.
    if (pieces.empty()) {
        log("Run command: " + rawString, level);
        return -1;
    }
    // "seek 10 absolute" becomes the name "seek" and the words "10" and "absolute", so argument 0
    // is the first word after the name.
    std::string name = std::move(pieces.front());
    pieces.erase(pieces.begin());
    return run(std::move(name), std::move(pieces), level);
}

std::int32_t PlaybackController::run(std::string name, std::vector<std::string> words,
                                     Level level) {
    // The lookup has to come before the next statement, which moves the name into the call. The
    // call is built even when there is no row, then with no kinds, so that the log line can still
    // be written.
    const CommandRow* row = findCommand(name);
    const Call call(std::move(name), std::move(words),
                    row ? std::span<const Call::Kind>(row->kinds) : std::span<const Call::Kind>());
    // Logged before anything is carried out, so a command that is refused, or not known at all,
    // still leaves a trace.
    Logger::log([&] { return "Run command: " + call.name() + " " + joined(call.loggableTexts()); },
                level, subsystem_);
    if (!row) {
        log("Unsupported legacy command: " + call.name(), Level::warning);
        return -1;
    }
    return (this->*row->handler)(call);
}

// Takes a URL that is already parsed and so skips the path-or-URL decision of handleLoadfile().
// The 0 means the load was handed on, not that the media opened: a hook may still be holding it
// back.
std::int32_t PlaybackController::loadFile(const MediaURL& url, Level level) {
    if (isShutdown_) return -1;
    Logger::log(
        [&] { return "Run command: loadfile " + Logger::privacySafeURL(url.absoluteString()); },
        level, subsystem_);
    load(url);
    return 0;
}

std::int32_t PlaybackController::handleStop(const Call&) {
    engine_->stop();
    // Reported as a stop, so emitEndFile() leaves the pause property alone whatever the preference
    // says.
    emitEndFile(true);
    return 0;
}

std::int32_t PlaybackController::handleQuit(const Call&) {
    engine_->shutdown();
    // Queued so that the player is not called from inside the command. The strong reference keeps
    // the controller alive until the player has been told.
    MainQueue::post([self = shared_from_this()] { self->player_.playbackHasShutdown(); });
    return 0;
}

std::int32_t PlaybackController::handleFrameStep(const Call& call) {
    // One handler serves both directions: the argument is true for "frame-back-step" and false for
    // "frame-step".
    engine_->frameStep(call.name() == "frame-back-step");
    return 0;
}

std::int32_t PlaybackController::handleABLoop(const Call&) {
    engine_->toggleABLoop();
    return 0;
}

std::int32_t PlaybackController::handleSubAdd(const Call& call) {
    const auto* file = call.at(0);
    if (!file) return -1;
    // The engine's own code is the command's result here, not a fixed 0 or -1.
    return engine_->addExternalSubtitle(file->text);
}

std::int32_t PlaybackController::handleSubStep(const Call& call) {
    const auto* steps = call.at(0);
    // A step count is required: "sub-step" alone and "sub-step x" both fail before the engine is
    // asked.
    if (!steps || !steps->integer) return -1;
    return engine_->stepSubtitle(*steps->integer) ? 0 : -1;
}

std::int32_t PlaybackController::handleSubSeek(const Call& call) {
    const auto* steps = call.at(0);
    // Unlike sub-step, a missing or unreadable count is not an error: "sub-seek" goes to the
    // current subtitle, "sub-seek 1" steps by one.
    const bool moved = steps && steps->integer ? engine_->stepSubtitle(*steps->integer)
                                               : engine_->seekToCurrentSubtitle();
    return moved ? 0 : -1;
}

// The command has a row of its own so that the log gives the reason, rather than calling the
// command unsupported in general.
std::int32_t PlaybackController::refuseVideoAdd(const Call&) {
    log("video-add not supported with AVPlayer", Level::warning);
    return -1;
}

std::int32_t PlaybackController::handleAudioAdd(const Call& call) {
    const auto* audio = call.at(0);
    if (!audio) return -1;
    engine_->attachExternalAudio(audio->text);
    return 0;
}

std::int32_t PlaybackController::refuseFilter(const Call& call) {
    log(call.name() + " filter commands not supported with AVPlayer", Level::warning);
    return -1;
}

std::int32_t PlaybackController::handleWriteWatchLaterConfig(const Call&) {
    return writeWatchLaterConfig();
}

std::int32_t PlaybackController::handleSet(const Call& call) {
    // Fewer than two words counts as nothing to do. The test also keeps at(0) and at(1) from being
    // null below.
    if (call.size() < 2) return 0;
    const auto& property = *call.at(0);
    if (!property.property) {
        return refuseCommand("set", property.text, "the player has no such property");
    }
    return setFromCommand("set", property.text, *property.property, call.at(1)->text);
}

// Shared by set, cycle and cycle-values, so all three get the conversion and checks of setString()
// and the same message on failure. "property" is the name as typed and is used in messages; the
// value is stored under row.name.
std::int32_t PlaybackController::setFromCommand(const std::string& command,
                                                const std::string& property, const Row& row,
                                                const std::string& text) {
    if (row.kind == Kind::trackId && !row.switchable) {
        const auto id = PlaybackPropertyTable::parseTrackId(text);
        // Naming the track already playing is let through because it changes nothing: with track 1
        // in use, "1" passes and "2" is refused. Text that is no track id also passes, and
        // setString() then refuses it with its own reason.
        if (id && *id != getInt(row.name)) {
            return refuseCommand(command, property, "the player cannot switch video tracks");
        }
    }
    if (setString(row.name, text, Level::debug) == 0) return 0;
    // setString() has already logged why, so only the on-screen message is added.
    showCommandFailure(property);
    return -1;
}

std::int32_t PlaybackController::handleAdjust(const Call& call) {
    if (call.size() < 2) return 0;
    const std::string& command = call.name();
    const std::string& name = call.at(0)->text;
    const Row* row = call.at(0)->property;
    if (!row) return refuseCommand(command, name, "the player has no such property");
    const auto amount = call.at(1)->number;
    // Infinity and NaN are kept out here because NaN passes through std::clamp unchanged and would
    // end up stored.
    if (!amount || !std::isfinite(*amount)) {
        return refuseCommand(command, name, "\"" + call.at(1)->text + "\" is not a number");
    }
    const bool add = command == "add";
    // For a track only the sign of the amount counts: adding 5 moves one track on, just as adding
    // 1 does, and 0 leaves the choice alone. "multiply" on a track falls through to the refusal
    // below.
    if (row->kind == Kind::trackId && add) {
        if (*amount == 0) return 0;
        return stepTrack(command, name, *row, *amount > 0 ? 1 : -1);
    }
    if (row->kind != Kind::number) {
        return refuseCommand(command, name, "it is not a number");
    }
    // With a maximum of 100 and a value of 98, "add 5" makes 103 and setNumber() stores 100.
    const double current = currentNumber(*row);
    return setNumber(*row, add ? current + *amount : current * *amount);
}

double PlaybackController::currentNumber(const Row& row) const {
    // The value is brought into range before it is stepped. If 130 is stored and the maximum is
    // now 100, "add -5" gives 95; from the raw 130 it would give 125, which is cut back to 100.
    // The minimum must not exceed the maximum, as std::clamp requires.
    return std::clamp(getDouble(row.name), row.minimum, numberMaximum(row));
}

double PlaybackController::numberMaximum(const Row& row) const {
    // A dynamic maximum is asked for on each use, so the upper end of a range can change while a
    // value is stored.
    return row.dynamicMaximum ? row.dynamicMaximum() : row.maximum;
}

std::int32_t PlaybackController::setNumber(const Row& row, double value) {
    // Going through setDouble() keeps its zero rule: for a row with zeroPauses a result of 0
    // pauses and is not stored.
    setDouble(row.name, std::clamp(value, row.minimum, numberMaximum(row)), Level::debug);
    return 0;
}

void PlaybackController::showCommandFailure(const std::string& property) {
    player_.sendOSD(
        {PlaybackOSDMessage::Kind::custom,
         Localization::format(Localization::string("osd.cannot_change", "Cannot change %@"),
                              {property})});
}

std::int32_t PlaybackController::refuseCommand(const std::string& command,
                                               const std::string& property,
                                               const std::string& reason) {
    // The reason goes to the log only; the screen names just the property. The fixed -1 lets a
    // handler refuse and return in one statement.
    log(command + " " + property + " refused: " + reason, Level::warning);
    showCommandFailure(property);
    return -1;
}

std::int32_t PlaybackController::handleTrackIdCommand(const Call& call) {
    const bool reload = call.name() == "sub-reload";
    // The two commands differ when no external file matches: sub-reload has nothing to do and
    // answers 0, sub-remove answers -1.
    const int notFound = reload ? 0 : -1;
    const auto id = call.at(0) ? call.at(0)->integer : std::nullopt;
    if (!id) return notFound;
    std::optional<std::string> fileName;
    for (const auto& entry : engine_->trackList()) {
        const auto found = entry.find("id");
        // Entries without an id are passed over. The first entry with the id ends the search even
        // if it names no external file, so a track inside the media counts as not found.
        if (found == entry.end() || nodeValueAsInt(found->second) != *id) continue;
        const auto external = entry.find("external-filename");
        if (external != entry.end()) {
            // The pointer form of any_cast gives null for a value of another type, where the
            // reference form would throw.
            if (const auto* text = std::any_cast<std::string>(&external->second)) fileName = *text;
        }
        break;
    }
    if (!fileName) return notFound;
    if (reload) return engine_->reloadExternalSubtitle(*fileName);
    engine_->removeExternalSubtitle(*fileName);
    return 0;
}

std::int32_t PlaybackController::handleLoadfile(const Call& call) {
    const auto* target = call.at(0);
    if (!target) return -1;
    const std::string& text = target->text;
    // "://" alone decides. Text without it is a path, expanded and made absolute. Text with it is
    // parsed as a URL, and if that fails it goes on to the engine unparsed, as a string.
    if (text.find("://") == std::string::npos) {
        load(fileURL(expandingTildeInPath(text)));
    } else if (auto url = urlFromString(text)) {
        load(std::move(*url));
    } else {
        load(text);
    }
    return 0;
}

void PlaybackController::load(LoadTarget target) {
    // The hook may run this much later, so the target is held by value and the controller only
    // weakly. Whoever calls the continuation has to do so on the main thread.
    runHooks(whileAlive(weak_from_this(), [target = std::move(target)](PlaybackController& self) {
        MainQueue::assertMainThread("PlaybackController load");
        self.performLoad(target);
    }));
}

void PlaybackController::performLoad(const LoadTarget& target) {
    bool autoPlay = true;
    bool wantsPlayback = true;
    // A hand-off starts playing whatever the pause property says. Otherwise, with pause set,
    // autoPlay is false and wantsPlayback depends on the pauseWhenOpen preference: off gives false
    // and true, on gives false and false.
    const bool handoff = player_.hasPendingBrowserHandoff() ||
                         player_.pendingHandoffAudioURL().has_value() ||
                         engine_->referrer().has_value();
    if (!handoff && getFlag("pause")) {
        autoPlay = false;
        wantsPlayback = !Preference::boolValue(Preference::Key::pauseWhenOpen);
    }
    // Read here rather than in load(), because a hook may have run in between.
    const auto handoffAudio = player_.pendingHandoffAudioURL();
    if (const auto* url = std::get_if<MediaURL>(&target)) {
        engine_->load(*url, autoPlay, wantsPlayback, handoffAudio);
    } else {
        engine_->load(std::get<std::string>(target), autoPlay, wantsPlayback, handoffAudio);
    }
}

void PlaybackController::runHooks(std::function<void()> continuation) {
    // A copy is taken, so the hook runs without the list being locked and may itself call
    // addHook().
    const auto snapshot = hooks_.get();
    if (snapshot.empty()) {
        continuation();
        return;
    }
    // Loading goes on only when the hook calls the continuation; a hook that never does holds the
    // file back for good.
    snapshot.front().second.call(std::move(continuation));
}

std::uint64_t PlaybackController::addHook(PlaybackHookValue hook) {
    // The key is a running number and not a place in the list, so it does not shift when the list
    // changes.
    const std::uint64_t key = hookCounter_++;
    hooks_.withLock([&](auto& hooks) { hooks.emplace_back(key, std::move(hook)); });
    return key;
}

std::int32_t PlaybackController::handleSeek(const Call& call) {
    if (call.size() == 0) return -1;
    const PlaybackSeekMode mode = call.at(1) ? call.at(1)->seekMode : PlaybackSeekMode{};
    const auto value = call.at(0)->number;
    // A value that is no number is ignored with 0, whereas a call with no value at all fails with
    // -1.
    if (!value) return 0;
    // Only a plain position in seconds takes the first form. Relative seeks and percentages need
    // the whole mode, as the engine has to work out the target from the current time or the
    // duration.
    if (mode.absolute && !mode.percent) {
        engine_->seek(*value, mode.exact, nullptr);
    } else {
        engine_->seek(*value, mode);
    }
    return 0;
}

std::int32_t PlaybackController::handleCycle(const Call& call) {
    if (call.size() == 0) return -1;
    // Only the exact word "down" turns the direction round; another word, or none, steps up.
    const int direction = call.at(1) && call.at(1)->text == "down" ? -1 : 1;
    const std::string& name = call.at(0)->text;
    const Row* row = call.at(0)->property;
    // For these rows the flag is turned over from the player's own state, not from the stored
    // value, which may lag behind it. The test comes before the switch so that it wins over the
    // row's kind.
    if (row && row->playerState) {
        setFlag(row->name, !row->playerState(player_), Level::debug);
        return 0;
    }
    if (!row) {
        log("cycle " + name + " not supported with AVPlayer", Level::warning);
        showCommandFailure(name);
        return -1;
    }
    switch (row->kind) {
        case Kind::flag:
            setFlag(row->name, !currentFlag(*row), Level::debug);
            return 0;
        case Kind::trackId:
            return stepTrack("cycle", name, *row, direction);
        case Kind::number: {
            // One step, round from one end of a bounded range to the other.
            double value = currentNumber(*row) + direction;
            const double maximum = numberMaximum(*row);
            // In a range of 0 to 100, up from 100 makes 101 and wraps to 0; down from 0 makes -1
            // and wraps to 100. If either end is infinite nothing wraps, and setNumber() stops the
            // value at the finite end.
            if (std::isfinite(row->minimum) && std::isfinite(maximum)) {
                if (value > maximum) value = row->minimum;
                if (value < row->minimum) value = maximum;
            }
            return setNumber(*row, value);
        }
        case Kind::text: {
            if (row->cycle.empty())
                return refuseCommand("cycle", name, "it has no values to go through");
            const auto current = getString(row->name).value_or("");
            const auto at = std::find(row->cycle.begin(), row->cycle.end(), current);
            const auto n = static_cast<std::ptrdiff_t>(row->cycle.size());
            // A current value outside the list gets -direction, so that the sum is 0 and the first
            // value is taken either way. Adding n after % keeps the index from being negative:
            // with three values, down from the first gives (-1 % 3 + 3) % 3 = 2, the last.
            const std::ptrdiff_t i = at == row->cycle.end() ? -direction : at - row->cycle.begin();
            return setFromCommand(
                "cycle", name, *row,
                row->cycle[static_cast<std::size_t>(((i + direction) % n + n) % n)]);
        }
    }
    return -1;
}

bool PlaybackController::currentFlag(const Row& row) const {
    // Some flags are known best by the engine, so toggling starts from what is in force rather
    // than from the last value set. When the engine has no answer the flag counts as false.
    if (row.engineIsCurrent) return engineBacked<bool>(&row).value_or(false);
    return getFlag(row.name);
}

std::int32_t PlaybackController::stepTrack(const std::string& command, const std::string& property,
                                           const Row& row, int direction) {
    if (!row.switchable) {
        return refuseCommand(command, property, "the player cannot switch video tracks");
    }
    std::vector<std::int64_t> ids;
    for (const auto& entry : engine_->trackList()) {
        const auto found = entry.find("type");
        const auto* type =
            found == entry.end() ? nullptr : std::any_cast<std::string>(&found->second);
        // Ids are kept in the engine's list order, which is the order of the round. at() throws
        // when the key is absent, so a track of the wanted type has to carry an id.
        if (type && *type == row.trackType) ids.push_back(nodeValueAsInt(entry.at("id")));
    }
    // Cycling needs something to cycle through; an empty list is refused
    // rather than handed to the engine.
    if (ids.empty()) {
        log(command + " " + property + " ignored: no such tracks", Level::warning);
        showCommandFailure(property);
        return -1;
    }
    // Here the engine finds the next track itself; the ids served only to make sure there is one.
    if (row.engineCycles) {
        engine_->cycleTrack(row.trackType, direction);
        return 0;
    }
    // The second subtitle goes round the same list, from its own choice.
    const auto at = std::find(ids.begin(), ids.end(), getInt(row.name));
    // With ids 3, 5 and 7 and 7 chosen, a step up gives (2 + 1) % 3 = 0, so 3. From 3 a step down
    // gives (-1 % 3 + 3) % 3 = 2, so 7.
    const auto n = static_cast<std::ptrdiff_t>(ids.size());
    const std::ptrdiff_t i = at == ids.end() ? 0 : at - ids.begin();
    setInt(row.name, ids[static_cast<std::size_t>(((i + direction) % n + n) % n)], Level::debug);
    return 0;
}

std::int32_t PlaybackController::handleCycleValues(const Call& call) {
    // At least one word after the property is required, which is what makes values.front() valid
    // below.
    if (call.size() < 2) return -1;
    const std::string& name = call.at(0)->text;
    const Row* row = call.at(0)->property;
    if (!row) return refuseCommand("cycle-values", name, "the player has no such property");
    std::vector<std::string> values;
    // Splitting a line on blanks leaves quotes on the words, and holds() has to compare the bare
    // values.
    for (const auto& text : call.texts(1)) values.push_back(PlaybackPropertyTable::unquoted(text));
    // The marker counts only in first place and is not a value itself: "!reverse 1 2 3" is gone
    // through as 3, 2, 1, so 2 is followed by 1.
    if (values.front() == "!reverse") {
        values.erase(values.begin());
        std::reverse(values.begin(), values.end());
    }
    // "!reverse" with nothing after it leaves an empty list, and *next below would then point at
    // no element.
    if (values.empty()) return -1;
    // The value after the one in force; the first when none of them is.
    const auto at = std::find_if(values.begin(), values.end(),
                                 [&](const std::string& value) { return holds(*row, value); });
    // For the values 0.5, 1 and 2: from 1 comes 2, from 2 the round starts again at 0.5, and from
    // 1.3, which is not listed, it also starts at 0.5.
    const auto next =
        at == values.end() || std::next(at) == values.end() ? values.begin() : std::next(at);
    return setFromCommand("cycle-values", name, *row, *next);
}

// Compares by meaning and not by spelling, so "1" and "1.0" both hold for the number 1. Text that
// does not read as the row's kind never holds.
bool PlaybackController::holds(const Row& row, const std::string& text) const {
    switch (row.kind) {
        case Kind::flag: {
            const auto value = PlaybackPropertyTable::parseFlag(text);
            return value && *value == currentFlag(row);
        }
        case Kind::number: {
            const auto value = parseDouble(text);
            // The tolerance takes in the rounding left by steps such as 0.1 + 0.2. The current
            // number is already clamped, so a listed value outside the range is never seen as in
            // force.
            return value && std::abs(*value - currentNumber(row)) < 1e-9;
        }
        case Kind::trackId: {
            const auto value = PlaybackPropertyTable::parseTrackId(text);
            return value && *value == getInt(row.name);
        }
        case Kind::text:
            // A property with no value compares unequal to every text, the empty one included.
            return getString(row.name) == text;
    }
    return false;
}

// ---- properties

void PlaybackController::seedDefaultProperties() {
    // Written straight into the store, so no setter runs, the engine is not called and no change
    // notice goes out. The type of each value matters: getDouble() would not find a volume stored
    // as an integer.
    properties_["pause"] = false;
    properties_["volume"] = 100.0;
    properties_["speed"] = 1.0;
    // Kept as text, which getFlag() understands: "yes" reads as true.
    properties_["save-position-on-quit"] = std::string("yes");
    properties_["resume-playback"] = std::string("yes");
    properties_["fullscreen"] = false;
    properties_["ontop"] = false;
}

void PlaybackController::applyUserPreferences() {
    const auto volume = Preference::boolValue(Preference::Key::enableInitialVolume)
                            ? Preference::integer(Preference::Key::initialVolume)
                            : Preference::integer(Preference::Key::softVolume);
    setDouble("volume", static_cast<double>(volume), Level::verbose);
    setString("keep-open", Preference::boolValue(Preference::Key::keepOpenOnFileEnd) ? "yes" : "no",
              Level::verbose);
    setString("resume-playback",
              Preference::boolValue(Preference::Key::resumeLastPosition) ? "yes" : "no",
              Level::verbose);
    // Has to come after resume-playback is set. Privacy mode remembers the setting in force and
    // then puts "no" over it; in the other order the preference would overwrite that "no".
    setPrivacyModeEnabled(Preference::boolValue(Preference::Key::incognitoMode));
    followSubtitlePreferences();
    if (const auto userAgent = Preference::string(Preference::Key::userAgent);
        userAgent && !userAgent->empty()) {
        engine_->setUserAgent(*userAgent);
    }
    log("Applied user preferences to AVPlayerEngine", Level::verbose);
}

void PlaybackController::followSubtitlePreferences() {
    // playbackInit() can run again, and without this each preference would then be observed twice.
    subtitlePreferenceObservations_.clear();
    // The pane's position is where the text stands, not part of its look.
    static const SubtitleStyleOptions::Option position{&Preference::Key::subPos, "sub-pos",
                                                       SubtitleStyleOptions::Kind::number};
    // A copy, so the position can be added to it. The list ends with this function, which is why
    // each observer captures its option by value.
    auto followed = SubtitleStyleOptions::options();
    followed.push_back(position);
    for (const auto& option : followed) {
        applySubtitlePreference(option);
        // A change in the settings window reaches every player at once; the
        // store may call from the thread that changed it.
        subtitlePreferenceObservations_.push_back(
            Preference::observe(*option.key, [weak = weak_from_this(), option](const auto&) {
                MainQueue::post(whileAlive(weak, [option](PlaybackController& self) {
                    self.applySubtitlePreference(option);
                }));
            }));
    }
}

void PlaybackController::applySubtitlePreference(const SubtitleStyleOptions::Option& option) {
    switch (option.kind) {
        case SubtitleStyleOptions::Kind::text:
            setString(option.property, Preference::string(*option.key).value_or(""),
                      Level::verbose);
            return;
        case SubtitleStyleOptions::Kind::number:
            setDouble(option.property, Preference::doubleValue(*option.key), Level::verbose);
            return;
        case SubtitleStyleOptions::Kind::flag:
            setFlag(option.property, Preference::boolValue(*option.key), Level::verbose);
            return;
    }
}

void PlaybackController::removeOptionObservers() {
    // Preferences otherwise reach the controller at playbackInit() and
    // through setPrivacyModeEnabled().
    subtitlePreferenceObservations_.clear();
}

void PlaybackController::removeObservers() { removeOptionObservers(); }

// The common end of the typed setters. The value is stored before it is applied, since a row's
// apply function is handed the whole store and must find the new value there.
template <class T>
void PlaybackController::storeAndApply(const std::string& name, T value, const std::string& text,
                                       Level level) {
    Logger::log(
        [&] {
            // The property's name decides whether its text may be shown as it is, so a new
            // property with private contents has to be known to carriesPrivateValue().
            const std::string shown = PlaybackPropertyTable::carriesPrivateValue(name)
                                          ? Logger::privacySafeURL(text)
                                          : text;
            return "Set property: " + name + "=" + shown;
        },
        level, subsystem_);
    // "options/x" names the same property as "x".
    static constexpr std::string_view optionPrefix = "options/";
    // "options/volume" is stored as "volume". Without this the two names would hold separate
    // values.
    const std::string key =
        name.starts_with(optionPrefix) ? name.substr(optionPrefix.size()) : name;
    // The old value is replaced together with its type: an integer set over a number leaves an
    // integer, which getDouble() does not read.
    properties_[key] = PlaybackPropertyValue(std::move(value));
    applyProperty(key, properties_[key]);
}

void PlaybackController::setFlag(const std::string& name, bool value, Level level) {
    storeAndApply(name, value, propertyText(value), level);
}

void PlaybackController::setInt(const std::string& name, std::int64_t value, Level level) {
    storeAndApply(name, value, propertyText(value), level);
}

void PlaybackController::setDouble(const std::string& name, double value, Level level) {
    // Zero is turned into a pause and never stored, so the earlier value survives: a row holding
    // 1.5 still holds 1.5 once playback goes on.
    if (const Row* row = PlaybackPropertyTable::lookup(name);
        row && row->zeroPauses && value == 0) {
        log("Set property: " + name + "=0.0 (pausing)", level);
        setFlag("pause", true, level);
        return;
    }
    storeAndApply(name, value, propertyText(value), level);
}

std::int32_t PlaybackController::setString(const std::string& name, const std::string& value,
                                           Level level) {
    // A name the table does not know is no error: its text is stored under that name. For a known
    // row the row's own name is used, so an alias and the main name share one value.
    const Row* row = PlaybackPropertyTable::find(name);
    if (!row || row->kind == Kind::text) {
        storeAndApply(row ? row->name : name, value, value, level);
        return 0;
    }
    // The text of a flag or a number (a launch option, a link's, a command)
    // is converted; what is no such value changes nothing.
    const auto refuse = [&](const std::string& why) {
        log("Refused to set " + name + ": \"" + value + "\" " + why, Level::warning);
        return -1;
    };
    switch (row->kind) {
        case Kind::flag: {
            const auto flag = PlaybackPropertyTable::parseFlag(value);
            if (!flag) return refuse("is not yes or no");
            // Given as text before the media is in, a pause is how the
            // media is to start.
            if (row->nextItem) row->nextItem(*engine_, *flag);
            setFlag(row->name, *flag, level);
            return 0;
        }
        case Kind::number: {
            const auto number = parseDouble(value);
            // The finite test has to come before the clamp below, which would turn infinity into
            // the range's end and let NaN through. A finite number out of range is accepted and
            // cut: "150" with a maximum of 100 sets 100.
            if (!number || !std::isfinite(*number)) return refuse("is not a number");
            // The engine plays forwards only: a negative speed would be
            // stored and read back while the engine went on at its slowest.
            if (row->refusesNegative && *number < 0) return refuse("is negative");
            setDouble(row->name, std::clamp(*number, row->minimum, numberMaximum(*row)), level);
            return 0;
        }
        case Kind::trackId: {
            const auto id = PlaybackPropertyTable::parseTrackId(value);
            if (!id) return refuse("is not a track id");
            setInt(row->name, *id, level);
            return 0;
        }
        // Text rows have already returned above; the case only keeps the switch complete.
        case Kind::text:
            break;
    }
    return 0;
}

void PlaybackController::applyProperty(const std::string& name,
                                       const PlaybackPropertyValue& value) {
    if (const Row* row = PlaybackPropertyTable::lookup(name)) {
        // A track id takes its own path, since it may have to be remembered until the tracks are
        // known. A row with no apply function is just stored.
        if (row->kind == Kind::trackId) {
            if (const auto* id = std::get_if<std::int64_t>(&value)) chooseTrack(*row, *id);
        } else if (row->apply) {
            auto context = propertyContext();
            row->apply(context, value);
        }
    }
    // Sent for names without a row too, and also when the new value equals the old one.
    notifyProperty(name);
}

void PlaybackController::chooseTrack(const Row& row, std::int64_t id) {
    // Before the media's tracks are known the engine would settle on its
    // own choice; the wish is made again once they are.
    if (!mediaLoaded_) pendingTrackChoices_[&row] = id;
    engine_->selectTrack(id, row.engineTrackType);
}

PlaybackPropertyContext PlaybackController::propertyContext() {
    return {
        *engine_, player_, properties_,
        [weak = weak_from_this()](std::function<void(PlaybackPlayerCore&)> work) {
            // The work is queued and not run inside the call, and is dropped if the controller is
            // gone by then.
            MainQueue::post(whileAlive(
                weak, [work = std::move(work)](PlaybackController& self) { work(self.player_); }));
        }};
}

std::int64_t PlaybackController::getInt(const std::string& name) const {
    // The tracks are those the engine plays: it changes them by itself (a
    // new media, a subtitle file found for it), so a stored id goes stale.
    const Row* row = PlaybackPropertyTable::lookup(name);
    if (row && row->kind == Kind::trackId) return engineBacked<std::int64_t>(row).value_or(0);
    if (const auto found = properties_.find(name); found != properties_.end()) {
        if (const auto* whole = std::get_if<std::int64_t>(&found->second)) return *whole;
        // A stored number is rounded to the nearest integer, halves away from zero: 2.5 gives 3
        // and -2.5 gives -3.
        if (const auto* number = std::get_if<double>(&found->second))
            return static_cast<std::int64_t>(std::llround(*number));
    }
    return engineBacked<std::int64_t>(row).value_or(0);
}

double PlaybackController::getDouble(const std::string& name) const {
    if (const auto found = properties_.find(name); found != properties_.end()) {
        // A value stored as another type is not converted. The engine is asked next, and 0 stands
        // for no answer.
        if (const auto* value = std::get_if<double>(&found->second)) return *value;
    }
    return engineBacked<double>(PlaybackPropertyTable::lookup(name)).value_or(0);
}

bool PlaybackController::getFlag(const std::string& name) const {
    const Row* row = PlaybackPropertyTable::lookup(name);
    // While media is loaded its pause is the engine's, which also pauses at
    // the end by itself; the stored value is the wish for the next file.
    if (row == pauseRow() && !engine_->isIdle()) return engine_->isPausedFlag();
    if (const auto found = properties_.find(name); found != properties_.end()) {
        if (const auto* value = std::get_if<bool>(&found->second)) return *value;
        // Of the stored texts only "yes" is true; "true" or "on" kept as text would read as false.
        if (const auto* text = std::get_if<std::string>(&found->second)) return *text == "yes";
    }
    return engineBacked<bool>(row).value_or(false);
}

std::optional<std::string> PlaybackController::getString(const std::string& name) const {
    if (const auto found = properties_.find(name); found != properties_.end()) {
        // Only values stored as text are returned. A stored number or flag is not spelled out; the
        // lookup goes on to the engine.
        if (const auto* value = std::get_if<std::string>(&found->second)) return *value;
    }
    // The container's own tags, for the music fields of the media controls.
    if (name.starts_with(metadataByKeyPrefix)) {
        return engine_->metadataValue(name.substr(metadataByKeyPrefix.size()));
    }
    return engineBacked<std::string>(PlaybackPropertyTable::lookup(name));
}

std::any PlaybackController::getNode(const std::string& name) const {
    // The engine's lists, whatever the store holds.
    const Row* row = PlaybackPropertyTable::lookup(name);
    if (row && row->node) return row->node(*engine_);
    if (const auto found = properties_.find(name); found != properties_.end()) {
        // The result holds the stored type itself, so the caller has to any_cast to exactly that
        // type.
        return std::visit([](const auto& value) { return std::any(value); }, found->second);
    }
    return {};
}

template <class T>
std::optional<T> PlaybackController::engineBacked(const Row* row) const {
    if (!row || !row->read) return std::nullopt;
    // The last field, which queues work for the player, is left empty: a row's read function has
    // to do without it.
    const PlaybackPropertyContext context{*engine_, player_, properties_, {}};
    auto value = row->read(context);
    if (!value) return std::nullopt;
    // The type must match exactly. A row that reads a double gives nothing when asked for an
    // integer, and the caller's default applies.
    if (auto* typed = std::get_if<T>(&*value)) return std::move(*typed);
    return std::nullopt;
}

const PlaybackPropertyTable::Row* PlaybackController::pauseRow() {
    // Looked up once and kept, so getFlag() can tell the pause property by comparing rows instead
    // of names.
    static const Row* const row = PlaybackPropertyTable::lookup("pause");
    return row;
}

void PlaybackController::setPrivacyModeEnabled(bool enabled) {
    if (enabled) {
        // Remembered only the first time. Turning the mode on twice would otherwise save the "no"
        // values it had set itself, and the earlier settings would be lost.
        if (!watchLaterSettingsBeforePrivacy_) {
            watchLaterSettingsBeforePrivacy_ =
                std::pair(getFlag("save-position-on-quit"), getFlag("resume-playback"));
        }
        setString("save-position-on-quit", "no", Level::verbose);
        setString("resume-playback", "no", Level::verbose);
        return;
    }
    // Turning the mode off when it was never turned on changes nothing, so the call can be made
    // with the plain preference value.
    if (!watchLaterSettingsBeforePrivacy_) return;
    // The pair is copied out, so it outlives the reset on the next line. After the reset a later
    // switch to privacy mode saves the settings afresh.
    const auto [savePositionOnQuit, resumePlayback] = *watchLaterSettingsBeforePrivacy_;
    watchLaterSettingsBeforePrivacy_.reset();
    setString("save-position-on-quit", savePositionOnQuit ? "yes" : "no", Level::verbose);
    setString("resume-playback", resumePlayback ? "yes" : "no", Level::verbose);
}

// ---- engine events

void PlaybackController::engineDidStartFile(const std::string& path) {
    // From here until the load has finished, chooseTrack() keeps each choice so that it can be
    // made again.
    mediaLoaded_ = false;
    player_.setState(PlayerState::starting);
    player_.fileStarted(path);
    // Shown when the player has no current URL. A local file is shown by its last path component
    // only, without its folders.
    std::string text = "-";
    if (const auto url = player_.currentURL()) {
        text = player_.isNetworkResource() ? media_url::shownURL(url->absoluteString())
                                           : url->lastPathComponent();
    }
    player_.sendOSD({PlaybackOSDMessage::Kind::fileStart, text});
}

void PlaybackController::engineDidLoadFile() {
    mediaLoaded_ = true;
    // The exchange empties the map before the choices are made, so they hold for this file only
    // and are not repeated for the next.
    for (const auto& [row, id] : std::exchange(pendingTrackChoices_, {})) {
        engine_->selectTrack(id, row->engineTrackType);
    }
    // An explicit start goes first: when it begins a seek, || skips the resume position. At most
    // one of the two seeks is made.
    const bool resumeSeekStarted = applyStartIfNeeded() || applyResumePlaybackIfNeeded();
    player_.fileLoaded();
    // The engine reports a restart only when a seek completes. Without a resume
    // seek nothing would ever end the player's start-up phase, and every
    // on-screen message but the start message would stay suppressed until the
    // user first seeks; a load counts as a restart of playback.
    if (!resumeSeekStarted) engineDidPlaybackRestart();
}

void PlaybackController::engineDidShowFirstPicture() { player_.firstPictureShown(); }

void PlaybackController::engineReadyToPlayAfterLoad() {
    player_.onVideoReconfig();
    if (player_.windowPendingShow() || player_.isNetworkResource()) {
        player_.notifyWindowVideoSizeChanged();
    }
    engine_->ensurePlaybackIfNeeded();
}

void PlaybackController::engineHandoffAudioComposeFailed() {
    // performLoad() treats a pending audio URL as a hand-off and passes it to the engine, so
    // leaving it would affect the next load as well.
    player_.clearPendingHandoffAudioURL();
}

void PlaybackController::engineDidSeek() {
    MainQueue::post(whileAlive(weak_from_this(), [](PlaybackController& self) {
        self.player_.setSeeking(true);
        if (auto* view = self.player_.videoView()) view->displayActive();
        // The time is taken when the queued work runs, as it is at the end of the seek, so both
        // ends are measured the same way.
        if (self.needRecordSeekTime) self.recordedSeekStartTime_ = self.mediaClockSeconds();
        self.player_.syncUI(PlaybackSyncUIOption::time);
    }));
}

void PlaybackController::engineSubtitleStatus(const std::string& status) {
    player_.sendOSD({PlaybackOSDMessage::Kind::custom, status});
}

void PlaybackController::engineDidPlaybackRestart() {
    MainQueue::post(whileAlive(weak_from_this(), [](PlaybackController& self) {
        self.player_.setSeeking(false);
        // Undoes the displayActive() of engineDidSeek() when playback is paused; otherwise the
        // display is left active.
        if (self.player_.state() == PlayerState::paused) {
            if (auto* view = self.player_.videoView()) view->displayIdle();
        }
        if (self.needRecordSeekTime) {
            // One measurement per listener: it is cleared before it runs.
            auto listener = std::exchange(self.recordedSeekTimeListener, nullptr);
            // Gives the length of the seek in seconds: started at 12.0 and restarted at 12.4, the
            // listener gets 0.4.
            if (listener) listener(self.mediaClockSeconds() - self.recordedSeekStartTime_);
        }
        self.player_.playbackRestarted();
        self.player_.syncUI(PlaybackSyncUIOption::time);
    }));
}

void PlaybackController::engineDidShutdown() {
    MainQueue::post([self = shared_from_this()] { self->player_.playbackHasShutdown(); });
}

void PlaybackController::engineDidEndFile(bool dueToStop) { emitEndFile(dueToStop); }

void PlaybackController::enginePropertyChanged(const std::string& name) { notifyProperty(name); }

void PlaybackController::emitEndFile(bool dueToStop) {
    // Only a file that ends by itself sets pause, which performLoad() then reads for the next one.
    // After a stop the property keeps its value.
    if (!dueToStop && Preference::boolValue(Preference::Key::pauseWhenOpen)) {
        setFlag("pause", true, Level::verbose);
    }
    // The strong reference makes sure the player hears of the end even if the controller is
    // released meanwhile.
    MainQueue::post([self = shared_from_this(), dueToStop] { self->player_.fileEnded(dueToStop); });
}

void PlaybackController::notifyProperty(const std::string& name) {
    // Queued, so what follows reads the value in force by then: two quick changes give two notices
    // that may both see the second value.
    MainQueue::post(whileAlive(
        weak_from_this(), [name](PlaybackController& self) { self.handlePropertyChange(name); }));
}

void PlaybackController::handlePropertyChange(const std::string& name) {
    // The row's report comes before the event, so what it passes to the player is done when
    // listeners are called.
    if (const Row* row = PlaybackPropertyTable::lookup(name); row && row->report) {
        auto context = propertyContext();
        row->report(context);
    }
    player_.events().emit(EventController::Name::propertyChanged(name));
}

double PlaybackController::mediaClockSeconds() const {
    // Counted from the clock's own epoch, so only the difference of two readings means anything.
    return std::chrono::duration<double>(MainQueue::now().time_since_epoch()).count();
}

// ---- resume positions

std::optional<std::string> PlaybackController::resumeName() const {
    const auto path = engine_->currentPath();
    if (!path) return std::nullopt;
    // A local path is hashed whole. For a URL the host and the query play no part, so a query that
    // changes between visits still leads to the same position.
    if (path->starts_with('/')) return Utility::mirlResumeMd5(*path);
    // A stream's position goes by its URL's path, the key its history
    // record and the player's info carry, so the history finds it.
    return Utility::mirlResumeMd5(MediaURL(*path).path());
}

std::int32_t PlaybackController::writeWatchLaterConfig() {
    const auto resume = resumeName();
    if (!resume) return -1;
    const std::string& name = *resume;
    const double time = engine_->currentTime();
    try {
        // A false result means nothing was written because of privacy mode. That is expected and
        // still returns 0.
        if (Utility::writeWatchLaterConfig(SubtitleSupport::resumeConfigContent(time), name)) {
            log("Wrote resume config: " + name + " start=" + doubleDescription(time),
                Level::verbose);
        } else {
            log("Skipped resume config write (privacy mode)", Level::verbose);
        }
        return 0;
    } catch (const std::system_error& error) {
        const auto& category = error.code().category();
        const bool posix =
            category == std::generic_category() || category == std::system_category();
        // The line carries the domain and number and not what(), which for a file system error can
        // spell out the paths.
        log("Failed to write watch later config domain=" +
                (posix ? std::string("POSIX") : std::string(category.name())) +
                " code=" + std::to_string(error.code().value()),
            Level::warning);
        return -1;
    } catch (const std::exception& error) {
        log(std::string("Failed to write watch later config: ") + error.what(), Level::warning);
        return -1;
    }
}

std::int32_t PlaybackController::deleteWatchLaterConfig(const Call& call) {
    std::string name;
    if (const auto* given = call.at(0)) {
        // Only a resume file's own name is accepted, so the command can never
        // reach a file outside the resume folder.
        if (!isResumeFileName(given->text)) {
            // Only the length of the refused text is logged, not the text.
            log("Refused to delete resume config: not a resume file name (" +
                    std::to_string(given->text.size()) + " characters)",
                Level::warning);
            return -1;
        }
        name = given->text;
    } else {
        // Without an argument the command means the current media, and fails when there is none.
        const auto resume = resumeName();
        if (!resume) return -1;
        name = *resume;
    }
    try {
        Utility::deleteWatchLaterConfig(name);
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

bool PlaybackController::applyStartIfNeeded() {
    const double start = getDouble("start");
    // Written as a negation so that NaN is turned away along with zero and negative numbers. An
    // unset start reads as 0 unless the engine supplies one.
    if (!(start > 0)) return false;
    engine_->seek(start, true, nullptr);
    return true;
}

bool PlaybackController::applyResumePlaybackIfNeeded() {
    // Tested apart from the property, because a command can set resume-playback back to "yes"
    // while the preference is on.
    if (Preference::boolValue(Preference::Key::incognitoMode)) return false;
    if (!getFlag("resume-playback")) return false;
    const auto resume = resumeName();
    if (!resume) return false;
    const auto position = Utility::playbackProgressFromWatchLater(*resume);
    // A saved position of one second or less is not worth a seek: 0.8 starts from the beginning,
    // 1.5 resumes. The false result matters, as engineDidLoadFile() then reports the restart
    // itself.
    if (!position || position->second <= 1.0) return false;
    engine_->seek(position->second, true, nullptr);
    return true;
}

void PlaybackController::log(const std::string& message, Level level) const {
    Logger::log(message, level, subsystem_);
}

}  // namespace mirl
