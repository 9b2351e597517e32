// Seeking a paused 10-minute 1080p clip, against mpv on the same file: the
// time from asking for a position to the new picture, over the same 20
// targets, as keyframe seeks and as exact seeks.
//   ours: the engine in this process (null audio) with a sink that takes
//     each picture at the video's size, as a window would; from seek() to
//     the engine's report that playback restarted, which comes once the
//     landing picture was handed to the sink;
//   mpv: `mpv --pause --vo=null --ao=null` driven over its JSON IPC socket;
//     from writing the seek command to its "playback-restart" event.
// Rounds alternate (ours, mpv, ours, …); prints the medians and the ratios
// (lower is better) with their target, <= 1.0x. mpv's null output converts
// no picture for a screen; --no-sink leaves ours without one too (the seek
// then ends with the decoded picture), for a like-for-like figure.
//   mirl_bench_engine_seek [--rounds N] [--seed S] [--no-sink]
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/whole_process.h"
#include "engine/av_player_engine.h"
#include "engine/playback_seek_mode.h"
#include "engine/testing/quiet_engine_delegate.h"
#include "foundation/media_log_route.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/media/video_sink.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using mirl::platform::dispatch::MainQueue;
using mirl::platform::dispatch::RunLoop;

constexpr int kSeeks = 20;
constexpr int kClipSeconds = 600;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Low motion and a keyframe every 4 s keep the clip quick to make; it is made
// once and kept.
fs::path makeClip(const fs::path& folder) {
    const fs::path clip = folder / "600s-1080p-gop4s.mp4";
    if (fs::exists(clip)) return clip;
    std::printf("making %s (once)...\n", clip.c_str());
    std::fflush(stdout);
    const std::string partial = clip.string() + ".part";
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc=size=1920x1080:rate=25:duration=" +
        std::to_string(kClipSeconds) +
        " -c:v libx264 -threads 4 -preset ultrafast -tune zerolatency -g 100 -keyint_min 100 "
        "-sc_threshold 0 -pix_fmt yuv420p -f mp4 '" +
        partial + "' && mv '" + partial + "' '" + clip.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cannot make %s\n", clip.c_str());
        std::exit(1);
    }
    return clip;
}

// Spread over the clip and away from its ends; the same for both players.
std::vector<double> targetsFor(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> within(5.0, kClipSeconds - 5.0);
    std::vector<double> targets;
    for (int i = 0; i < kSeeks; ++i) targets.push_back(std::round(within(random) * 1000) / 1000);
    return targets;
}

// Notes the reports a seek and a load end with, and counts the pictures.
class SeekWatcher final : public mirl::testing::QuietEngineDelegate {
  public:
    void engineDidLoadFile() override { loaded = true; }
    void engineDidShowFirstPicture() override { shown = true; }
    void engineDidPlaybackRestart() override { restarts += 1; }
    void engineDidEndFile(bool) override { ended = true; }

    bool loaded = false, shown = false, ended = false;
    int restarts = 0;
};

class CountingSink final : public mirl::platform::media::VideoSink {
  public:
    mirl::platform::media::Size pixelSize() const override { return {0, 0}; }
    void present(std::shared_ptr<const mirl::platform::media::VideoImage>) override {
        pictures += 1;
    }
    std::atomic<int> pictures{0};
};

// Milliseconds per seek; empty when the engine failed.
std::vector<double> oursRound(const fs::path& clip, const std::vector<double>& targets,
                              const std::string& mode, bool withSink) {
    auto engine = mirl::AVPlayerEngine::create(mirl::platform::media::PlayerAudio::null);
    auto watcher = std::make_shared<SeekWatcher>();
    auto sink = std::make_shared<CountingSink>();
    engine->setDelegate(watcher);
    if (withSink) engine->avPlayer().addVideoSink(sink);
    engine->load(clip.string(), false, false, std::nullopt);
    RunLoop::runUntil([&] { return (watcher->loaded && watcher->shown) || watcher->ended; },
                      std::chrono::seconds(30));
    engine->setPaused(true);
    RunLoop::runUntilIdle();
    std::vector<double> times;
    if (watcher->loaded && !watcher->ended) {
        for (const double target : targets) {
            const int restarts = watcher->restarts;
            const int pictures = sink->pictures.load();
            const auto start = Clock::now();
            engine->seek(target, mirl::PlaybackSeekMode::parse(mode));
            const bool restarted = RunLoop::runUntil([&] { return watcher->restarts > restarts; },
                                                     std::chrono::seconds(30));
            const double elapsed = millisecondsSince(start);
            if (!restarted || (withSink && sink->pictures.load() == pictures)) {
                std::fprintf(stderr, "the engine showed no picture after seeking to %.3f\n",
                             target);
                times.clear();
                break;
            }
            times.push_back(elapsed);
        }
    }
    engine->stop();
    RunLoop::runUntilIdle();
    engine.reset();
    MainQueue::discardPending();
    return times;
}

// One line-oriented JSON IPC connection to a running mpv.
class MpvConnection {
  public:
    explicit MpvConnection(const std::string& socketPath) {
        for (int attempt = 0; attempt < 800 && fd_ < 0; ++attempt) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                // A reply that never comes ends the round instead of the bench.
                const timeval bound{10, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
                fd_ = fd;
            } else {
                ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
    }
    ~MpvConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            std::fprintf(stderr, "cannot write to mpv\n");
    }
    // Reads lines until one holds `text`; false when the connection ended.
    bool waitFor(const std::string& text) {
        for (;;) {
            const auto end = buffer_.find('\n');
            if (end != std::string::npos) {
                const std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (line.find(text) != std::string::npos) return true;
                continue;
            }
            char chunk[4096];
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

  private:
    int fd_ = -1;
    std::string buffer_;
};

std::vector<double> mpvRound(const fs::path& clip, const std::vector<double>& targets,
                             const std::string& mode, const fs::path& folder) {
    const std::string socketPath = (folder / "mpv.socket").string();
    fs::remove(socketPath);
    // The child would otherwise write what is buffered here once more.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::freopen("/dev/null", "w", stdout);
        ::freopen("/dev/null", "w", stderr);
        const std::string ipc = "--input-ipc-server=" + socketPath;
        ::execlp("mpv", "mpv", "--no-config", "--pause", "--vo=null", "--ao=null", "--no-osc",
                 "--keep-open=yes", ipc.c_str(), clip.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::vector<double> times;
    {
        MpvConnection mpv(socketPath);
        if (mpv.connected()) {
            // The first picture of the file, before any seek.
            mpv.send(R"({"command":["observe_property",1,"playback-time"]})");
            if (!mpv.waitFor(R"("name":"playback-time","data":)")) {
                std::fprintf(stderr, "mpv showed no first picture\n");
            } else {
                for (const double target : targets) {
                    char command[160];
                    std::snprintf(command, sizeof command, R"({"command":["seek",%.3f,"%s"]})",
                                  target, mode.c_str());
                    const auto start = Clock::now();
                    mpv.send(command);
                    if (!mpv.waitFor(R"("event":"playback-restart")")) {
                        std::fprintf(stderr, "mpv did not restart after seeking to %.3f\n", target);
                        times.clear();
                        break;
                    }
                    times.push_back(millisecondsSince(start));
                }
            }
            mpv.send(R"({"command":["quit"]})");
        } else {
            std::fprintf(stderr, "cannot reach mpv's IPC socket\n");
        }
    }
    // Asked to quit or not, it ends now.
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return times;
}

void report(const char* what, const std::vector<double>& ours,
            const std::vector<double>& reference) {
    using mirl::bench::median;
    const double ratio = median(ours) / std::max(median(reference), 0.1);
    std::printf("%-9s seek to the new picture: ours %7.1f ms   mpv %7.1f ms   ratio %.2f  %s\n",
                what, median(ours), median(reference), ratio,
                ratio <= 1.0 ? "(target <= 1.00 met)" : "(target <= 1.00 MISSED)");
}

}  // namespace

int main(int argc, char** argv) {
    mirl::routeMediaLogIntoLogger();
    int rounds = 3;
    unsigned seed = 20;
    bool withSink = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--no-sink") {
            withSink = false;
        } else {
            std::fprintf(stderr,
                         "usage: mirl_bench_engine_seek [--rounds N] [--seed S] [--no-sink]\n");
            return 2;
        }
    }
    const fs::path folder = fs::temp_directory_path() / "mirl-bench-engine-seek";
    fs::create_directories(folder);
    const fs::path clip = makeClip(folder);
    const auto targets = targetsFor(seed);
    std::printf(
        "%d seeks (seed %u) on a paused %d s 1080p clip, %d rounds in turn, ours %s "
        "(load %s)\n",
        kSeeks, seed, kClipSeconds, rounds,
        withSink ? "with a sink at the video's size" : "without a sink",
        mirl::bench::loadAverage().c_str());
    const struct {
        const char* name;
        std::string ours, reference;
    } modes[] = {{"keyframe", "absolute", "absolute+keyframes"},
                 {"exact", "absolute+exact", "absolute+exact"}};
    for (const auto& mode : modes) {
        std::vector<double> ours, reference;
        // One of each first, so that both read a file already in the page cache.
        oursRound(clip, {targets.front()}, mode.ours, withSink);
        mpvRound(clip, {targets.front()}, mode.reference, folder);
        for (int round = 0; round < rounds; ++round) {
            const auto mine = oursRound(clip, targets, mode.ours, withSink);
            const auto theirs = mpvRound(clip, targets, mode.reference, folder);
            if (mine.empty() || theirs.empty()) {
                std::printf("%s: %s failed\n", mode.name, mine.empty() ? "the engine" : "mpv");
                return 1;
            }
            ours.insert(ours.end(), mine.begin(), mine.end());
            reference.insert(reference.end(), theirs.begin(), theirs.end());
        }
        report(mode.name, ours, reference);
    }
    std::printf("load after: %s\n", mirl::bench::loadAverage().c_str());
    return 0;
}
