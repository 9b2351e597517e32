// mirl-probe play SRC [--seconds S] [--rate R] [--seek T[,exact]]… [--audio null|auto]
//                     [--video bgra|null]
// Plays headless and prints JSON lines: item status, observer ticks, seek
// completions, end, errors, and a summary with frames presented and dropped.
// With --video bgra (the default) every shown frame is converted to a BGRA
// picture of the video's size, as a window of that size would take it; with
// --video null no picture is made at all (frames are decoded, paced and
// counted), like a player's null video output. The summary counts both the
// frames shown and the pictures made of them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "platform/media/player.h"
#include "tools/probe/probe_command.h"
#include "tools/probe/probe_json.h"

namespace {

using namespace mirl::platform::media;
using mirl::probe::jsonNumber;
using mirl::probe::jsonString;
using Clock = std::chrono::steady_clock;

// Held for one whole line, so that lines from player callbacks and from runPlay don't mix.
std::mutex outputMutex;

void emit(const std::string& line) {
    std::lock_guard lock(outputMutex);
    std::printf("%s\n", line.c_str());
    // Flushed after each line, so a program reading through a pipe sees events as they happen.
    std::fflush(stdout);
}

// Stands in for a window: it keeps no picture, only counts those delivered and wakes whoever waits
// for the first. The count is atomic because runPlay reads it while present may be adding to it.
class CountingSink : public VideoSink {
  public:
    Size pixelSize() const override { return {}; }
    void present(std::shared_ptr<const VideoImage>) override {
        ++frames;
        changed.notify_all();
    }
    std::atomic<int> frames{0};
    std::condition_variable changed;
};

// The defaults give five seconds at normal rate, with automatic audio and pictures made.
struct Options {
    std::string source;
    double seconds = 5;
    float rate = 1;
    // Target in seconds and whether the seek is exact, carried out in command-line order.
    std::vector<std::pair<double, bool>> seeks;
    PlayerAudio audio = PlayerAudio::automatic;
    bool pictures = true;
};

// The first argument is the source; after it each flag takes the next argument as its value, so a
// flag at the end without one is refused, as is an unknown flag. For "--seek 12.5,exact" atof
// stops at the comma and gives 12.5, while the search for ",exact" sets the flag.
bool parse(const std::vector<std::string>& args, Options& options) {
    if (args.empty()) return false;
    options.source = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) return false;
        const std::string& v = args[++i];
        if (a == "--seconds")
            options.seconds = std::atof(v.c_str());
        else if (a == "--rate")
            options.rate = static_cast<float>(std::atof(v.c_str()));
        else if (a == "--seek")
            options.seeks.push_back({std::atof(v.c_str()), v.find(",exact") != std::string::npos});
        else if (a == "--audio" && (v == "null" || v == "auto"))
            options.audio = v == "null" ? PlayerAudio::null : PlayerAudio::automatic;
        else if (a == "--video" && (v == "null" || v == "bgra"))
            options.pictures = v == "bgra";
        else
            return false;
    }
    return true;
}

int runPlay(const std::vector<std::string>& args) {
    Options options;
    if (!parse(args, options)) {
        std::fprintf(stderr,
                     "usage: mirl-probe play SRC [--seconds S] [--rate R] [--seek T[,exact]]… "
                     "[--audio null|auto] [--video bgra|null]\n");
        return 2;
    }
    // Taken before the player is built, so the "wall" values include its setup and the loading of
    // the item.
    const auto start = Clock::now();
    auto wall = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    Player player(options.audio);
    auto sink = std::make_shared<CountingSink>();
    // Without pictures the sink is never attached but still exists, so the summary reads a
    // picturesMade of 0 from it.
    if (options.pictures) player.addVideoSink(sink);
    auto item = PlayerItem::make(Asset::make(options.source));

    // Guards the three flags below, which callbacks set and runPlay waits on. The observer tokens
    // are declared later and are therefore destroyed before the mutex, the condition and the flags
    // that their callbacks use.
    std::mutex m;
    std::condition_variable cv;
    bool ready = false, failed = false, ended = false;
    auto statusToken = item->observe(PlayerItemProperty::status, [&] {
        const auto status = item->status();
        if (status == PlayerItemStatus::readyToPlay) {
            emit("{\"event\":\"status\",\"status\":\"readyToPlay\",\"wall\":" + jsonNumber(wall()) +
                 "}");
        } else if (status == PlayerItemStatus::failed) {
            const auto error = item->error();
            emit("{\"event\":\"status\",\"status\":\"failed\",\"error\":{\"description\":" +
                 jsonString(error ? error->description() : "unknown") +
                 ",\"domain\":" + jsonString(error ? error->domain() : "") +
                 ",\"code\":" + std::to_string(error ? error->code() : 0) + "}}");
        }
        // The line is printed before this lock is taken, so no callback asks for the output mutex
        // while holding m. Both flags are set anew from the current status, so they can't both be
        // true.
        std::lock_guard lock(m);
        ready = status == PlayerItemStatus::readyToPlay;
        failed = status == PlayerItemStatus::failed;
        cv.notify_all();
    });
    // An end reached during playback cuts the final wait short, while the error callback below
    // only prints and leaves that wait running.
    auto endToken = item->onDidPlayToEnd([&] {
        emit("{\"event\":\"end\",\"time\":" + jsonNumber(player.currentTime().seconds()) +
             ",\"wall\":" + jsonNumber(wall()) + "}");
        std::lock_guard lock(m);
        ended = true;
        cv.notify_all();
    });
    auto failToken = item->onFailedToPlayToEnd([&](const MediaError& error) {
        emit("{\"event\":\"error\",\"description\":" + jsonString(error.description()) + "}");
    });
    // One quarter of a second of media time, so the ticks follow the playback position and not the
    // wall clock.
    auto tickToken = player.addPeriodicTimeObserver(MediaTime(1, 4), [&](MediaTime t) {
        emit("{\"event\":\"tick\",\"time\":" + jsonNumber(t.seconds()) +
             ",\"wall\":" + jsonNumber(wall()) + "}");
    });
    // The item goes in only after the observers are registered, so that an early status change
    // isn't missed.
    player.replaceCurrentItem(item);
    {
        std::unique_lock lock(m);
        // The predicate is tested before sleeping, so a status that arrived earlier ends the wait
        // at once. After 30 seconds with neither flag set, a timeout is printed in place of a
        // status; a failure has already been printed by the observer.
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return ready || failed; });
        if (!ready) {
            if (!failed) emit("{\"event\":\"status\",\"status\":\"timeout\"}");
            player.replaceCurrentItem(nullptr);
            return 1;
        }
    }
    // Seeks run strictly one after another: the future blocks until the completion handler
    // reports, so a later seek can't cut off an earlier one. An interrupted seek is printed with
    // finished false and doesn't stop the run.
    for (const auto& [target, exact] : options.seeks) {
        std::promise<bool> done;
        // A seek that isn't exact may land up to 150/600, a quarter of a second, on either side of
        // its target.
        const MediaTime tolerance = exact ? MediaTime::zero() : MediaTime(150, 600);
        player.seek(MediaTime::fromSeconds(target), tolerance, tolerance,
                    [&](bool finished) { done.set_value(finished); });
        const bool finished = done.get_future().get();
        emit("{\"event\":\"seek\",\"target\":" + jsonNumber(target) + ",\"exact\":" +
             (exact ? "true" : "false") + ",\"finished\":" + (finished ? "true" : "false") +
             ",\"time\":" + jsonNumber(player.currentTime().seconds()) + "}");
    }
    // Zero or negative seconds choose a different measurement: setRate isn't called and the run
    // ends at the first frame shown. If none comes within 10 seconds, the summary is still printed
    // and the exit code is 0.
    if (options.seconds <= 0) {
        // Time to first picture: stop as soon as one is shown.
        if (options.pictures) {
            std::unique_lock lock(m);
            sink->changed.wait_for(lock, std::chrono::seconds(10),
                                   [&] { return sink->frames.load() > 0; });
        } else {
            // No sink to tell: the player's own count of frames shown.
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            // Polled every millisecond, as no callback here announces a frame when no sink is
            // attached.
            while (player.statistics().framesPresented == 0 && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else {
        // The rate is set only after the seeks, so the time they take isn't part of the playing
        // time.
        player.setRate(options.rate);
        std::unique_lock lock(m);
        // The limit is wall time: five seconds at rate 2 cover about ten seconds of media, unless
        // the end comes first.
        cv.wait_for(lock, std::chrono::duration<double>(options.seconds), [&] { return ended; });
    }
    // Statistics, access log and position are read while the item is still in the player, because
    // the next step takes it out.
    const auto stats = player.statistics();
    const auto log = item->accessLog();
    const double position = player.currentTime().seconds();
    player.replaceCurrentItem(nullptr);
    // framesPresented is the player's own count and picturesMade the sink's, so the two can
    // differ; with --video null only the first grows.
    emit("{\"event\":\"summary\",\"time\":" + jsonNumber(position) +
         ",\"framesPresented\":" + std::to_string(stats.framesPresented) +
         ",\"picturesMade\":" + std::to_string(sink->frames.load()) + ",\"framesDropped\":" +
         std::to_string(stats.framesDropped) + ",\"audioOutput\":" + jsonString(stats.audioOutput) +
         ",\"bytes\":" + std::to_string(log.numberOfBytesTransferred) + "}");
    return 0;
}

// Binds the command name and its usage line to runPlay; the flags listed here should be kept in
// step with parse and the usage text in runPlay.
const mirl::probe::Registration registration{
    "play",
    "play SRC [--seconds S] [--rate R] [--seek T[,exact]]… [--audio null|auto] [--video bgra|null]",
    runPlay};

}  // namespace
