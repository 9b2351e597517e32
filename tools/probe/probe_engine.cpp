// mirl-probe engine SRC [--cmd "TEXT"]… [--set NAME=VALUE]… [--dump track-list] [--seconds S]
//                       [--password-stdin]
// Drives a real playback controller over a real engine (null audio, no
// video view) and prints, as JSON lines in the order they happen, every call
// of the engine to its delegate and every property event of the player's
// bus, then the results of the given commands and settings. Log lines go to
// standard error so that standard output stays JSON. Privacy mode is on and
// the settings live in memory: probing a file leaves no resume position and
// no changed setting behind. With --password-stdin a ".mirl" SRC is unlocked
// with one line of standard input and handed to the engine the way the
// player hands it over, so it plays through the encrypted-media loader.
#include <unistd.h>

#include <any>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "cli/password_prompt.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "engine/av_player_engine.h"
#include "foundation/event_controller.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/url.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/asset.h"
#include "player/playback_controller.h"
#include "player/windowless_player_core.h"
#include "preferences/preference.h"
#include "tools/probe/probe_command.h"
#include "tools/probe/probe_json.h"

namespace {

using mirl::platform::dispatch::RunLoop;
using mirl::probe::jsonNumber;
using mirl::probe::jsonString;
using Level = mirl::Logger::Level;

// Shared by all kinds of line, so the numbers give one order across delegate calls, property
// events and results. It is raised before printing, so the first line is 1.
int sequence = 0;

// One output line: {"seq":N,"kind":KIND,"name":NAME[,FIELDS]}.
void emitLine(const std::string& kind, const std::string& name, const std::string& fields = {}) {
    // The fields must already be JSON members without a leading comma, such as "result":0; the
    // comma is added here only when there are any.
    std::printf("{\"seq\":%d,\"kind\":%s,\"name\":%s%s%s}\n", ++sequence, jsonString(kind).c_str(),
                jsonString(name).c_str(), fields.empty() ? "" : ",", fields.c_str());
    // Flushed line by line, so a reader on a pipe sees each event as it happens and a crash does
    // not lose the lines before it.
    std::fflush(stdout);
}

std::string jsonBool(bool value) { return value ? "true" : "false"; }

// any_cast matches the exact stored type and converts nothing, so each width of integer and float
// is tried by itself. An empty value or one of another type becomes null.
std::string jsonValue(const std::any& value) {
    if (const auto* text = std::any_cast<std::string>(&value)) return jsonString(*text);
    if (const auto* flag = std::any_cast<bool>(&value)) return jsonBool(*flag);
    if (const auto* wide = std::any_cast<std::int64_t>(&value)) return std::to_string(*wide);
    if (const auto* narrow = std::any_cast<int>(&value)) return std::to_string(*narrow);
    if (const auto* number = std::any_cast<double>(&value)) return jsonNumber(*number);
    if (const auto* single = std::any_cast<float>(&value)) return jsonNumber(*single);
    return "null";
}

// Every property the controller or the engine announces.
const char* const announcedProperties[] = {"audio-device-list",
                                           "video-params",
                                           "width",
                                           "dwidth",
                                           "vid",
                                           "aid",
                                           "sid",
                                           "secondary-sid",
                                           "pause",
                                           "speed",
                                           "loop-file",
                                           "mute",
                                           "volume",
                                           "track-list",
                                           "vf",
                                           "af",
                                           "media-title",
                                           "idle-active",
                                           "duration",
                                           "duration/full",
                                           "time-pos",
                                           "sub-delay",
                                           "secondary-sub-delay",
                                           "sub-pos",
                                           "secondary-sub-pos",
                                           "ab-loop-a",
                                           "ab-loop-b",
                                           "paused-for-cache",
                                           "cache-buffering-state",
                                           "demuxer-cache-time",
                                           "demuxer-cache-state"};

// Prints one property event of the bus.
class PropertyEventPrinter final : public mirl::EventCallable {
  public:
    explicit PropertyEventPrinter(std::string property) : property_(std::move(property)) {}
    // Prints only the property's name; the arguments of the event are ignored.
    void call(const std::vector<std::any>&) override { emitLine("property", property_); }

  private:
    std::string property_;
};

// Sits between the engine and the controller: prints each delegate call,
// then hands it on.
class PrintingDelegate final : public mirl::AVPlayerEngineDelegate {
  public:
    // Shares ownership of the controller, so it stays alive as long as the engine can call through
    // this delegate.
    explicit PrintingDelegate(std::shared_ptr<mirl::PlaybackController> controller)
        : controller_(std::move(controller)) {}

    // Polled by runEngine while it waits for the load; a count still at 0 after the wait makes the
    // probe fail.
    int loads = 0;
    bool ended = false;

    // Like the other calls, it prints before handing on, so whatever the controller prints or
    // posts in answer comes after its cause in the output.
    void engineDidStartFile(const std::string& path) override {
        emitLine("delegate", "engineDidStartFile", "\"path\":" + jsonString(path));
        controller_->engineDidStartFile(path);
    }
    void engineDidLoadFile() override {
        ++loads;
        emitLine("delegate", "engineDidLoadFile");
        controller_->engineDidLoadFile();
    }
    void engineDidShowFirstPicture() override {
        emitLine("delegate", "engineDidShowFirstPicture");
        controller_->engineDidShowFirstPicture();
    }
    void engineReadyToPlayAfterLoad() override {
        emitLine("delegate", "engineReadyToPlayAfterLoad");
        controller_->engineReadyToPlayAfterLoad();
    }
    void engineHandoffAudioComposeFailed() override {
        emitLine("delegate", "engineHandoffAudioComposeFailed");
        controller_->engineHandoffAudioComposeFailed();
    }
    void engineDidSeek() override {
        emitLine("delegate", "engineDidSeek");
        controller_->engineDidSeek();
    }
    void engineSubtitleStatus(const std::string& status) override {
        emitLine("delegate", "engineSubtitleStatus", "\"status\":" + jsonString(status));
        controller_->engineSubtitleStatus(status);
    }
    void engineDidPlaybackRestart() override {
        emitLine("delegate", "engineDidPlaybackRestart");
        controller_->engineDidPlaybackRestart();
    }
    void engineDidShutdown() override {
        emitLine("delegate", "engineDidShutdown");
        controller_->engineDidShutdown();
    }
    void engineDidEndFile(bool dueToStop) override {
        // Set whatever the reason for the end, so a file that fails to open ends the wait for the
        // load as well.
        ended = true;
        emitLine("delegate", "engineDidEndFile", "\"dueToStop\":" + jsonBool(dueToStop));
        controller_->engineDidEndFile(dueToStop);
    }
    // One change can give two lines: this one for the engine's call, and a "property" line if the
    // controller then posts it on the bus.
    void enginePropertyChanged(const std::string& name) override {
        emitLine("delegate", "enginePropertyChanged", "\"property\":" + jsonString(name));
        controller_->enginePropertyChanged(name);
    }

  private:
    std::shared_ptr<mirl::PlaybackController> controller_;
};

// A player without a window: it keeps the state the controller sets and
// otherwise only listens.
class ProbePlayerCore final : public mirl::WindowlessPlayerCore {
  public:
    // Only messages of the custom kind are printed; the others are dropped without a line.
    void sendOSD(const mirl::PlaybackOSDMessage& message) override {
        if (message.kind == mirl::PlaybackOSDMessage::Kind::custom) {
            emitLine("osd", "custom", "\"text\":" + jsonString(message.text));
        }
    }
};

// Settings and commands keep the order in which they were given. Zero seconds means no extra
// playing time.
struct Options {
    std::string source;
    std::vector<std::string> commands;
    std::vector<std::pair<std::string, std::string>> settings;
    bool dumpTrackList = false;
    double seconds = 0;
    bool passwordFromStandardInput = false;
};

// The first argument is taken as the source, whatever it looks like. Nothing is printed here: the
// caller shows the usage text for every false result.
bool parse(const std::vector<std::string>& args, Options& options) {
    if (args.empty()) return false;
    options.source = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The one option without a value, so it is handled before the check that a value follows.
        if (a == "--password-stdin") {
            options.passwordFromStandardInput = true;
            continue;
        }
        if (i + 1 >= args.size()) return false;
        const std::string& v = args[++i];
        if (a == "--cmd") {
            options.commands.push_back(v);
        } else if (a == "--set") {
            // Split at the first equals sign, so a value may contain others: "vf=scale=640" gives
            // "vf" and "scale=640". An empty name is refused, an empty value is not.
            const auto equals = v.find('=');
            if (equals == std::string::npos || equals == 0) return false;
            options.settings.emplace_back(v.substr(0, equals), v.substr(equals + 1));
        } else if (a == "--dump" && v == "track-list") {
            options.dumpTrackList = true;
        } else if (a == "--seconds") {
            char* end = nullptr;
            options.seconds = std::strtod(v.c_str(), &end);
            // The whole text must be a number: "2s" stops at the "s" and an empty text converts
            // nothing, so both are refused.
            if (end == v.c_str() || *end != '\0' || options.seconds < 0) return false;
        } else {
            return false;
        }
    }
    // Checked last, since the password option may come after others. It only makes sense for an
    // encrypted source.
    return !options.passwordFromStandardInput ||
           mirl::EncryptedMediaFormat::isEncryptedFileURL(options.source);
}

// Unlocks the container with the password and hands the reader to the
// engine, as the player does once the user typed the password. A failure is
// printed; the load then shows how the engine answers a container it has no
// reader for.
void prepareEncryptedSource(mirl::PlaybackEngine& engine, const std::string& source,
                            std::string_view password) {
    namespace fs = std::filesystem;
    // The overload with an error code does not throw, which matters because this line stands
    // outside the try block.
    std::error_code ignored;
    const fs::path path = fs::absolute(source, ignored);
    try {
        // Must run before the "loadfile" command, so the engine has the reader when it meets the
        // source. The engine owns the reader from here on and gets it together with the file URL
        // of the absolute path.
        auto reader = mirl::EncryptedMediaFormat::open(path, password);
        engine.prepareEncryptedMedia(std::move(reader),
                                     mirl::MediaURL{mirl::media_url::fileURL(path.string())});
        emitLine("unlock", "prepared");
    } catch (const std::exception& error) {
        // The error goes no further than this line of output, so the caller goes on to the load
        // either way.
        emitLine("unlock", "failed", "\"message\":" + jsonString(error.what()));
    }
}

// Through the controller's "set" command, as a key binding sets it: the
// value is read as the property's type, and one it refuses answers -1.
std::int32_t applySetting(mirl::PlaybackController& controller, const std::string& name,
                          const std::string& value) {
    return controller.command(mirl::PlaybackCommand("set"), {name, value}, false, Level::debug,
                              nullptr);
}

// Prints all tracks in one line, each as an object of the properties the engine reports for it. An
// engine without tracks gives an empty array.
void dumpTrackList(const mirl::PlaybackEngine& engine) {
    std::string tracks = "[";
    for (const auto& entry : engine.trackList()) {
        // The text starts as "[", so a length above 1 means a track has already been added and
        // needs a comma after it.
        if (tracks.size() > 1) tracks += ",";
        std::string fields;
        for (const auto& [key, value] : entry) {
            if (!fields.empty()) fields += ",";
            fields += jsonString(key) + ":" + jsonValue(value);
        }
        tracks += "{" + fields + "}";
    }
    // The closing bracket is added only here.
    emitLine("dump", "track-list", "\"tracks\":" + tracks + "]");
}

// How the current item reads its bytes: "file" for a plain local file, or
// the private scheme of the resource loader serving it.
std::string assetScheme(mirl::AVPlayerEngine& engine) {
    const auto item = engine.currentItem();
    // Empty when nothing is loaded, which can be told apart from "file" in the summary.
    if (!item || !item->asset()) return "";
    const auto url = mirl::URL::parse(item->asset()->url());
    // An address that does not parse as a URL is taken for a plain path.
    return url ? url->scheme() : "file";
}

// Sets up a process-wide log and settings, plays the source through the printing delegate, then
// takes everything down in reverse. Returns 2 for bad arguments or an unreadable password, 1 if no
// file loaded and 0 otherwise. Settings and commands that fail show in their own result lines and
// leave the status alone.
int runEngine(const std::vector<std::string>& args) {
    Options options;
    if (!parse(args, options)) {
        std::fprintf(stderr,
                     "usage: mirl-probe engine SRC [--cmd \"TEXT\"]… [--set NAME=VALUE]… "
                     "[--dump track-list] [--seconds S] [--password-stdin]\n"
                     "  --password-stdin needs a .mirl SRC and redirected standard input\n");
        return 2;
    }
    mirl::cli::Password password;
    if (options.passwordFromStandardInput) {
        // Read before anything is set up, so a failure can return at once with nothing to undo.
        try {
            password = mirl::cli::readPasswordFromStandardInput();
        } catch (const mirl::cli::CLIError& error) {
            std::fprintf(stderr, "mirl-probe: %s\n", error.what());
            return 2;
        }
    }
    namespace fs = std::filesystem;
    // Named after the process id, so probes running side by side keep their logs apart. It is
    // removed again at the end.
    const fs::path scratch =
        fs::temp_directory_path() / ("mirl-probe-engine-" + std::to_string(::getpid()));
    fs::create_directories(scratch);

    mirl::Logger::TestConfiguration logging;
    logging.level = Level::debug;
    logging.logsFolder = scratch / "logs";
    logging.standardOutput = [](std::string_view text) {
        // Written by length, because a string_view need not end in a zero byte.
        std::fwrite(text.data(), 1, text.size(), stderr);
    };
    mirl::Logger::configureForTesting(std::move(logging));
    // Swapped before the defaults are registered and before the player is built, so neither works
    // on the user's own settings.
    mirl::platform::defaults::UserDefaults::replaceStandardForTesting(
        std::make_shared<mirl::platform::defaults::UserDefaults>(std::nullopt));
    mirl::Preference::registerDefaults();

    // The player, engine, controller and delegate live in the block below, so they are gone before
    // the logger and the settings are reset.
    int status = 0;
    {
        ProbePlayerCore player;
        // The listeners are added before the controller exists, so events posted while it starts
        // up are printed too.
        for (const char* property : announcedProperties) {
            player.events().addListener(mirl::EventController::Name::propertyChanged(property),
                                        "probe", std::make_shared<PropertyEventPrinter>(property));
        }
        auto engine = mirl::AVPlayerEngine::create(mirl::platform::media::PlayerAudio::null);
        auto controller = mirl::PlaybackController::create(player, engine);
        // Stays in scope until after the shutdown below, which keeps the load count and the end
        // flag readable throughout.
        auto delegate = std::make_shared<PrintingDelegate>(controller);
        controller->playbackInit();
        // Turned on before the source is loaded, so no part of the playback runs without it.
        controller->setPrivacyModeEnabled(true);
        // Engine calls are printed from here on, which is early enough for the whole load.
        engine->setDelegate(delegate);
        if (options.passwordFromStandardInput) {
            prepareEncryptedSource(*engine, options.source, password.text());
            // The password is needed only to open the container, so it is wiped before playback
            // starts, whether or not the unlock worked.
            password.wipe();
        }

        // The result is only the command's own answer; whether the file loaded is told by the
        // delegate calls awaited next.
        const auto load = controller->command(mirl::PlaybackCommand("loadfile"), {options.source},
                                              false, Level::debug, nullptr);
        emitLine("command", "loadfile", "\"result\":" + std::to_string(load));
        // Runs the loop until the file has loaded or ended, for at most 30 seconds. Watching for
        // the end as well keeps a broken file from using up the whole time.
        const bool settled = RunLoop::runUntil(
            [&] { return delegate->loads > 0 || delegate->ended; }, std::chrono::seconds(30));
        // A timeout is reported but does not stop the run: settings, commands and the summary
        // still follow.
        if (!settled) emitLine("timeout", "load");
        if (delegate->loads == 0) status = 1;

        // All settings are applied before the first command, whatever their order on the command
        // line. Given --cmd A --set speed=2 --cmd B, the speed is set first, then A and B run.
        for (const auto& [name, value] : options.settings) {
            const auto result = applySetting(*controller, name, value);
            emitLine("set", name,
                     "\"value\":" + jsonString(value) + ",\"result\":" + std::to_string(result));
            // Lets the work this setting queued run out, so its events are printed before the next
            // setting starts. The commands below do the same.
            RunLoop::runUntilIdle();
        }
        for (const auto& text : options.commands) {
            const auto result = controller->command(text, Level::debug);
            emitLine("command", text, "\"result\":" + std::to_string(result));
            RunLoop::runUntilIdle();
        }
        // Extra playing time, counted from after the last command and not from the start of the
        // file.
        if (options.seconds > 0) {
            RunLoop::runFor(std::chrono::duration_cast<RunLoop::Duration>(
                std::chrono::duration<double>(options.seconds)));
        }
        // Work still queued is run first, so the dump and the summary show the state it leaves.
        RunLoop::runUntilIdle();
        if (options.dumpTrackList) dumpTrackList(*engine);

        // Taken before the engine is stopped, so time, duration and scheme describe the item as it
        // was playing.
        emitLine("summary", "engine",
                 "\"time\":" + jsonNumber(engine->currentTime()) +
                     ",\"duration\":" + jsonNumber(engine->duration()) + ",\"loads\":" +
                     std::to_string(delegate->loads) + ",\"idle\":" + jsonBool(engine->isIdle()) +
                     ",\"scheme\":" + jsonString(assetScheme(*engine)) +
                     ",\"droppedFrames\":" + std::to_string(engine->droppedFrameCount()));
        // Stopping comes before quitting, and the loop is drained after each, so the delegate can
        // still hear and print what they cause. Lines may therefore follow the summary.
        engine->stop();
        RunLoop::runUntilIdle();
        controller->playbackQuit();
        RunLoop::runUntilIdle();
        // Drops whatever is still queued, so no later run of the queue calls into the objects
        // destroyed at the end of this block.
        mirl::platform::dispatch::MainQueue::discardPending();
    }
    // The log folder lies inside the scratch folder, so the logger lets go of its test set-up
    // before that folder is deleted.
    mirl::Logger::resetForTesting();
    mirl::platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    std::error_code ignored;
    // A folder that cannot be removed neither throws nor changes the status of the probe.
    fs::remove_all(scratch, ignored);
    return status;
}

// Built before main runs, which is all it takes to make the command known; the second text is the
// line shown in the tool's help.
const mirl::probe::Registration registration{
    "engine",
    "engine SRC [--cmd \"TEXT\"]… [--set NAME=VALUE]… [--dump track-list] [--seconds S] "
    "[--password-stdin]",
    runEngine};

}  // namespace
