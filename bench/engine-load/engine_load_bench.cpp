// Opening a local file and reading its streams, against the ffprobe tool on
// the same file, two ways that each compare like with like:
//   whole processes: `mirl-probe engine CLIP` (start, load the file in a real
//     engine and controller until the engine reports it loaded, stop, exit)
//     against `ffprobe -show_format -show_streams CLIP` (start, open, print,
//     exit), taken in turn;
//   inside a running program: the engine's load to ready (load() until the
//     engine reports the file loaded, null audio) in this process against
//     ffprobe's open less its bare start and exit (`ffprobe -version`),
//     which an engine already running never pays.
// Clips: 1080p H.264 with AAC, as MP4 with its index at the end, as MP4
// with the index first, and as Matroska. Prints the medians and the ratios
// (lower is better) with their target, <= 1.2x.
//   mirl_bench_engine_load [--runs N] [--seconds S] [--no-keep]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/whole_process.h"
#include "engine/av_player_engine.h"
#include "engine/testing/quiet_engine_delegate.h"
#include "foundation/media_log_route.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using mirl::platform::dispatch::MainQueue;
using mirl::platform::dispatch::RunLoop;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int run(const std::string& command) { return std::system(command.c_str()); }

// Notes only the two reports a load ends with.
class LoadWatcher final : public mirl::testing::QuietEngineDelegate {
  public:
    void engineDidLoadFile() override { loaded = true; }
    void engineDidEndFile(bool) override { ended = true; }

    bool loaded = false;
    bool ended = false;
};

// Makes the clip once; later runs reuse it.
fs::path makeClip(const fs::path& folder, const std::string& name, const std::string& muxing,
                  int seconds) {
    const fs::path clip = folder / (std::to_string(seconds) + "s-" + name);
    if (fs::exists(clip)) return clip;
    std::printf("making %s (once)...\n", clip.c_str());
    std::fflush(stdout);
    const std::string duration = std::to_string(seconds);
    const std::string partial = clip.string() + ".part";
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1920x1080:rate=30:duration=" +
        duration + " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + duration +
        " -c:v libx264 -preset veryfast -g 60 -pix_fmt yuv420p -c:a aac -ac 2 " + muxing + " '" +
        partial + "' && mv '" + partial + "' '" + clip.string() + "'";
    if (run(command) != 0) {
        std::fprintf(stderr, "cannot make %s\n", clip.c_str());
        std::exit(1);
    }
    return clip;
}

// The tool starting and exiting without opening anything.
double ffprobeStart() {
    const auto start = Clock::now();
    if (run("ffprobe -version > /dev/null") != 0) std::fprintf(stderr, "ffprobe failed\n");
    return millisecondsSince(start);
}

double ffprobeOpen(const fs::path& clip) {
    const std::string command =
        "ffprobe -v error -show_format -show_streams '" + clip.string() + "' > /dev/null";
    const auto start = Clock::now();
    if (run(command) != 0) std::fprintf(stderr, "ffprobe failed on %s\n", clip.c_str());
    return millisecondsSince(start);
}

// -1 when the engine never reported the file loaded.
double engineLoad(const fs::path& clip) {
    auto engine = mirl::AVPlayerEngine::create(mirl::platform::media::PlayerAudio::null);
    auto watcher = std::make_shared<LoadWatcher>();
    engine->setDelegate(watcher);
    const auto start = Clock::now();
    engine->load(clip.string(), false, std::nullopt, std::nullopt);
    RunLoop::runUntil([&] { return watcher->loaded || watcher->ended; }, std::chrono::seconds(30));
    const double elapsed = millisecondsSince(start);
    const bool loaded = watcher->loaded;
    engine->stop();
    RunLoop::runUntilIdle();
    engine.reset();
    MainQueue::discardPending();
    return loaded ? elapsed : -1;
}

const char* verdict(double ratio) {
    return ratio <= 1.2 ? "(target <= 1.20 met)" : "(target <= 1.20 MISSED)";
}

void benchmark(const fs::path& clip, const std::string& probe, int runs) {
    std::vector<double> reference, startup, ours, oursWhole, referenceWhole;
    // One of each first, so that both read a file already in the page cache.
    ffprobeOpen(clip);
    if (engineLoad(clip) < 0) {
        std::printf("%s: the engine did not load it\n", clip.filename().c_str());
        return;
    }
    const std::vector<std::string> probeCommand = {probe, "engine", clip.string()};
    const std::vector<std::string> ffprobeCommand = {
        "ffprobe", "-v", "error", "-show_format", "-show_streams", clip.string()};
    for (int i = 0; i < runs; ++i) {
        reference.push_back(ffprobeOpen(clip));
        startup.push_back(ffprobeStart());
        const double load = engineLoad(clip);
        if (load < 0) {
            std::printf("%s: the engine did not load it\n", clip.filename().c_str());
            return;
        }
        ours.push_back(load);
        const auto whole = mirl::bench::runProcess(probeCommand);
        if (!whole.succeeded)
            std::printf("%s: mirl-probe engine failed\n", clip.filename().c_str());
        oursWhole.push_back(1000 * whole.wall);
        referenceWhole.push_back(1000 * mirl::bench::runProcess(ffprobeCommand).wall);
    }
    using mirl::bench::median;
    const double wholeRatio = median(oursWhole) / median(referenceWhole);
    std::printf(
        "%-22s whole process: mirl-probe engine %7.1f ms   ffprobe %7.1f ms   ratio %.2f  %s\n",
        clip.filename().c_str(), median(oursWhole), median(referenceWhole), wholeRatio,
        verdict(wholeRatio));
    const double opening = std::max(median(reference) - median(startup), 0.1);
    const double ratio = median(ours) / opening;
    std::printf(
        "%-22s in a running program: engine load %7.1f ms   ffprobe less its start "
        "(%.1f of %.1f ms) %7.1f ms   ratio %.2f  %s\n",
        "", median(ours), median(startup), median(reference), opening, ratio, verdict(ratio));
}

}  // namespace

int main(int argc, char** argv) {
    mirl::routeMediaLogIntoLogger();
    int runs = 7, seconds = 120;
    bool keep = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--no-keep") {
            keep = false;
        } else {
            std::fprintf(stderr,
                         "usage: mirl_bench_engine_load [--runs N] [--seconds S] [--no-keep]\n");
            return 2;
        }
    }
    const fs::path folder = fs::temp_directory_path() / "mirl-bench-engine-load";
    fs::create_directories(folder);
    const std::vector<fs::path> clips = {
        makeClip(folder, "index-last.mp4", "-f mp4", seconds),
        makeClip(folder, "index-first.mp4", "-movflags +faststart -f mp4", seconds),
        makeClip(folder, "clip.mkv", "-f matroska", seconds),
    };
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string probe = (self.parent_path() / "mirl-probe").string();
    std::printf("medians of %d runs in turn (load %s)\n", runs, mirl::bench::loadAverage().c_str());
    for (const auto& clip : clips) benchmark(clip, probe, runs);
    if (!keep) fs::remove_all(folder);
    return 0;
}
