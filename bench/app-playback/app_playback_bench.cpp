// MirlPlay against mpv on the same files, on the same display, in one run:
//   - playback in the window (mpv --vo=x11): CPU over the whole run, CPU of
//     the first 12 s against the settled rate, peak resident memory, frames
//     dropped (ours from the engine's statistics in our debug log, mpv's from
//     its frame-drop counters through a script), medians of alternating runs,
//     optionally with busy loops pinned to some processors;
//   - launch on a one-frame clip (ours offscreen, mpv --vo=null), run to
//     its end: wall time and CPU, medians of alternating runs;
//   - quit (SIGTERM) 2 s after opening the 4K clip: time until the process
//     is gone, on an idle machine and with a busy loop pinned to every
//     processor (as while a build runs), medians of alternating runs;
//   - the seek-bar strip of a 10-minute 1080p file against one ffmpeg
//     keyframe sweep, both while mpv plays a 1080p clip.
// Every line prints ours, mpv's (or ffmpeg's) and the ratio with its target.
// Needs a display (DISPLAY, for example Xvfb with a window manager) and the
// mpv and ffmpeg tools; clips are made once under /dev/shm.
//   mirl_bench_app_playback [--seconds S] [--mirlplay PATH] [--only ROW]
//                           [--runs R] [--load N]
// where ROW is one of playback, launch, quit, strip (every row by default),
// R the playback runs of each player (1) and N the processors the playback
// runs share with a busy loop each (none).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_profile.h"
#include "bench/support/process_cpu_seconds.h"
#include "bench/support/whole_process.h"
#include "engine/thumbnail_strip_generator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using mirl::bench::cpuSecondsOf;
using mirl::bench::loadAverage;
using mirl::bench::median;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int run(const std::string& command) { return std::system(command.c_str()); }

fs::path makeClip(const fs::path& folder, const std::string& name, const std::string& source,
                  const std::string& codec) {
    const fs::path clip = folder / name;
    if (fs::exists(clip)) return clip;
    std::printf("making %s (once)...\n", clip.c_str());
    std::fflush(stdout);
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i '" +
                                source + "' " + codec + " -pix_fmt yuv420p '" + clip.string() +
                                ".part.mp4' && mv '" + clip.string() + ".part.mp4' '" +
                                clip.string() + "'";
    if (run(command) != 0) {
        std::fprintf(stderr, "cannot make %s\n", clip.c_str());
        std::exit(1);
    }
    return clip;
}

struct Finished {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    int status = 0;
};

class Child {
  public:
    // Standard output and error go to `output` when given, else nowhere.
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          const fs::path& output = {}) {
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> argv, envp;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string target = output.empty() ? "/dev/null" : output.string();
        posix_spawn_file_actions_addopen(&actions, 1, target.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        started_ = Clock::now();
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            std::fprintf(stderr, "cannot start %s\n", argv[0]);
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    pid_t pid() const { return pid_; }
    double elapsed() const { return secondsSince(started_); }
    bool running() const { return ::kill(pid_, 0) == 0 && !exited_; }

    Finished wait() {
        int status = 0;
        rusage usage{};
        ::wait4(pid_, &status, 0, &usage);
        exited_ = true;
        Finished finished;
        finished.wallSeconds = elapsed();
        finished.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        finished.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
        finished.status = status;
        return finished;
    }

  private:
    pid_t pid_ = -1;
    Clock::time_point started_;
    bool exited_ = false;
};

// A profile past the privacy onboarding, as every launch but the first one
// is: a fresh profile holds the command line's file behind the welcome
// window (or opens it in privacy mode without a screen).
void makeOnboardedProfile(const fs::path& profile) {
    fs::remove_all(profile);
    mirl::bench::markOnboarded(profile);
}

std::vector<std::string> ourEnvironment(const fs::path& profile) {
    return mirl::bench::profileEnvironment(profile);
}

std::vector<std::string> mpvPlaying(const fs::path& clip, const std::string& vo) {
    return {"mpv",       "--no-config", "--really-quiet",  "--vo=" + vo,
            "--ao=null", "--hwdec=no",  "--keep-open=yes", clip.string()};
}

// Our debug log on standard output, where the engine reports its frame
// counts as it stops.
void enableOurLog(const fs::path& profile) {
    fs::create_directories(profile / "config" / "com.quorvant.mirl");
    std::ofstream(profile / "config" / "com.quorvant.mirl" / "preferences.json")
        << R"({"format":"com.quorvant.mirl.defaults","version":1,"values":{)"
        << R"("enableAdvancedSettings":{"bool":true},"enableLogging":{"bool":true},)"
        << R"("logLevel":{"int":1}}})"
        << "\n";
}

// mpv's frames dropped by its output and by its decoder, written to standard
// error as it quits.
fs::path mpvDropScript(const fs::path& folder) {
    const fs::path script = folder / "count-drops.lua";
    std::ofstream(script) << R"(local vo, dec = 0, 0
mp.observe_property("frame-drop-count", "number", function(_, v) if v then vo = v end end)
mp.observe_property("decoder-frame-drop-count", "number", function(_, v) if v then dec = v end end)
mp.register_event("shutdown", function() io.stderr:write("dropped frames: " .. (vo + dec) .. "\n") end)
)";
    return script;
}

// The number after `marker` in the file, or -1 when the marker is missing.
long long numberAfter(const fs::path& file, const std::string& marker) {
    std::ifstream in(file);
    std::string line;
    long long found = -1;
    while (std::getline(in, line)) {
        const auto at = line.find(marker);
        if (at != std::string::npos) found = std::atoll(line.c_str() + at + marker.size());
    }
    return found;
}

struct Dropped {
    long long late = -1;   // skipped by the presenter, a later frame being due; -1: not reported
    long long unseen = 0;  // handed to the window and replaced before it was painted
    long long total() const { return late < 0 ? -1 : late + unseen; }
};

// "Frames since start: P presented, D dropped, R replaced before they were
// shown". Both kinds never reached the screen. mpv's output draws each frame
// itself before it takes the next, so a slow paint there makes the next
// frames late, and it counts them among those it dropped: D + R is the like
// of mpv's count.
Dropped ourDroppedFrames(const fs::path& log) {
    std::ifstream in(log);
    std::string line;
    Dropped found;
    const std::string marker = "Frames since start: ";
    while (std::getline(in, line)) {
        const auto at = line.find(marker);
        if (at == std::string::npos) continue;
        long long presented = 0, dropped = 0, replaced = 0;
        if (std::sscanf(line.c_str() + at + marker.size(),
                        "%lld presented, %lld dropped, %lld replaced", &presented, &dropped,
                        &replaced) == 3)
            found = {dropped, replaced};
    }
    return found;
}

// One busy loop pinned to each of the first `count` processors (every one by
// default) for as long as it lives.
class ProcessorHog {
  public:
    explicit ProcessorHog(unsigned count = std::thread::hardware_concurrency()) {
        const unsigned processors =
            std::clamp(count, 1u, std::max(1u, std::thread::hardware_concurrency()));
        for (unsigned cpu = 0; cpu < processors; ++cpu) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Gone with the bench, however it ends.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(cpu, &set);
                ::sched_setaffinity(0, sizeof set, &set);
                volatile unsigned long spins = 0;
                while (true) spins = spins + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~ProcessorHog() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    ProcessorHog(const ProcessorHog&) = delete;
    ProcessorHog& operator=(const ProcessorHog&) = delete;

  private:
    std::vector<pid_t> pids_;
};

struct Playback {
    double totalCpu = 0;
    double firstCpu = 0;  // the first 12 s
    double settledRate = 0;
    double peakMiB = 0;
    Dropped dropped;
};

constexpr double kFirstSeconds = 12;

Playback play(const std::vector<std::string>& command, const std::vector<std::string>& environment,
              double seconds, const fs::path& output, unsigned loadedProcessors) {
    std::optional<ProcessorHog> hog;
    if (loadedProcessors > 0) hog.emplace(loadedProcessors);
    Child child(command, environment, output);
    Playback result;
    while (child.elapsed() < kFirstSeconds) std::this_thread::sleep_for(10ms);
    result.firstCpu = cpuSecondsOf(child.pid());
    while (child.elapsed() < seconds) std::this_thread::sleep_for(10ms);
    const double beforeQuit = cpuSecondsOf(child.pid());
    ::kill(child.pid(), SIGTERM);
    const Finished finished = child.wait();
    result.totalCpu = beforeQuit;
    result.settledRate = (beforeQuit - result.firstCpu) / (seconds - kFirstSeconds);
    result.peakMiB = finished.peakMiB;
    return result;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// The median of one figure over the runs.
template <class Figure>
double medianOf(const std::vector<Playback>& runs, Figure figure) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back(figure(run));
    return median(values);
}

// Each run's dropped frames, "3 1 0"; ours also as late+unseen.
std::string droppedList(const std::vector<Playback>& runs, bool split) {
    std::string list;
    for (const auto& run : runs) {
        if (!list.empty()) list += " ";
        list += std::to_string(run.dropped.total());
        if (split && run.dropped.late >= 0)
            list += "(" + std::to_string(run.dropped.late) + "+" +
                    std::to_string(run.dropped.unseen) + ")";
    }
    return list;
}

struct PlaybackSetup {
    double seconds = 60;
    int runs = 1;
    unsigned loadedProcessors = 0;
};

void comparePlayback(const std::string& label, const fs::path& clip, const std::string& app,
                     const fs::path& profile, const PlaybackSetup& setup) {
    std::vector<Playback> ours, mpv;
    for (int run = 0; run < setup.runs; ++run) {
        makeOnboardedProfile(profile);
        enableOurLog(profile);
        auto mpvCommand = mpvPlaying(clip, "x11");
        mpvCommand.insert(mpvCommand.begin() + 1, "--script=" + mpvDropScript(profile).string());
        const fs::path ourLog = profile / "run.log";
        ours.push_back(play({app, clip.string()}, ourEnvironment(profile), setup.seconds, ourLog,
                            setup.loadedProcessors));
        ours.back().dropped = ourDroppedFrames(ourLog);
        const fs::path mpvLog = profile / "mpv.log";
        mpv.push_back(play(mpvCommand, {}, setup.seconds, mpvLog, setup.loadedProcessors));
        mpv.back().dropped.late = numberAfter(mpvLog, "dropped frames: ");
    }
    const auto total = [](const Playback& p) { return p.totalCpu; };
    const auto start = [](const Playback& p) {
        return (p.firstCpu / kFirstSeconds) / p.settledRate;
    };
    const auto peak = [](const Playback& p) { return p.peakMiB; };
    const auto dropped = [](const Playback& p) { return static_cast<double>(p.dropped.total()); };
    const double oursCpu = medianOf(ours, total), mpvCpu = medianOf(mpv, total);
    const double oursStart = medianOf(ours, start), mpvStart = medianOf(mpv, start);
    const double oursPeak = medianOf(ours, peak), mpvPeak = medianOf(mpv, peak);
    const double oursDropped = medianOf(ours, dropped), mpvDropped = medianOf(mpv, dropped);
    const bool reported = std::all_of(ours.begin(), ours.end(),
                                      [](const Playback& p) { return p.dropped.total() >= 0; }) &&
                          std::all_of(mpv.begin(), mpv.end(),
                                      [](const Playback& p) { return p.dropped.total() >= 0; });
    const double cpuRatio = oursCpu / mpvCpu;
    const double memoryRatio = oursPeak / mpvPeak;
    std::printf("%s, %.0f s in the window", label.c_str(), setup.seconds);
    if (setup.loadedProcessors > 0)
        std::printf(", a busy loop on each of %u processors", setup.loadedProcessors);
    if (setup.runs > 1) std::printf(" (medians of %d alternating runs each)", setup.runs);
    std::printf(":\n");
    std::printf("  CPU           ours %6.2f s   mpv %6.2f s   ratio %.2f (target <= 1.00 %s)\n",
                oursCpu, mpvCpu, cpuRatio, verdict(cpuRatio <= 1.0));
    std::printf(
        "  first 12 s    ours %.2fx settled  mpv %.2fx settled   (target ours <= 1.30 %s)\n",
        oursStart, mpvStart, verdict(oursStart <= 1.3));
    std::printf("  peak RSS      ours %6.0f MiB  mpv %6.0f MiB  ratio %.2f (target <= 1.00 %s)\n",
                oursPeak, mpvPeak, memoryRatio, verdict(memoryRatio <= 1.0));
    std::printf("  dropped       ours %6.0f        mpv %6.0f        (target ours <= mpv %s)\n",
                oursDropped, mpvDropped,
                reported ? verdict(oursDropped <= mpvDropped) : "NOT REPORTED");
    if (setup.runs > 1 || setup.loadedProcessors > 0)
        std::printf("  dropped/run   ours %s (late+unseen)   mpv %s\n",
                    droppedList(ours, true).c_str(), droppedList(mpv, false).c_str());
    std::fflush(stdout);
}

// A launch lasts a fraction of a second, so one run says little on a shared
// machine: ours and mpv's alternate, and the medians are compared.
constexpr int kLaunchRuns = 7;

void compareLaunch(const fs::path& clip, const std::string& app, const fs::path& profile) {
    std::vector<double> oursWall, oursCpu, mpvWall, mpvCpu;
    for (int run = 0; run < kLaunchRuns; ++run) {
        makeOnboardedProfile(profile);
        auto environment = ourEnvironment(profile);
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        Child ours(std::vector<std::string>{app, clip.string()}, environment);
        const Finished oursDone = ours.wait();
        oursWall.push_back(oursDone.wallSeconds);
        oursCpu.push_back(oursDone.cpuSeconds);
        Child mpv(std::vector<std::string>{"mpv", "--no-config", "--really-quiet", "--vo=null",
                                           "--ao=null", "--hwdec=no", clip.string()},
                  {});
        const Finished mpvDone = mpv.wait();
        mpvWall.push_back(mpvDone.wallSeconds);
        mpvCpu.push_back(mpvDone.cpuSeconds);
    }
    const double ourWallMedian = median(oursWall), mpvWallMedian = median(mpvWall);
    const double ourCpuMedian = median(oursCpu), mpvCpuMedian = median(mpvCpu);
    const double wall = ourWallMedian / mpvWallMedian;
    const double cpu = ourCpuMedian / mpvCpuMedian;
    std::printf("launch on a one-frame clip, run to its end (medians of %d runs each):\n",
                kLaunchRuns);
    std::printf("  wall          ours %6.2f s   mpv %6.2f s   ratio %.2f (target <= 1.00 %s)\n",
                ourWallMedian, mpvWallMedian, wall, verdict(wall <= 1.0));
    std::printf("  CPU           ours %6.2f s   mpv %6.2f s   ratio %.2f (target <= 1.50 %s)\n",
                ourCpuMedian, mpvCpuMedian, cpu, verdict(cpu <= 1.5));
    std::fflush(stdout);
}

double quitSeconds(const std::vector<std::string>& command,
                   const std::vector<std::string>& environment) {
    Child child(command, environment);
    std::this_thread::sleep_for(2s);
    ::kill(child.pid(), SIGTERM);
    const auto asked = Clock::now();
    child.wait();
    return secondsSince(asked);
}

constexpr int kQuitRuns = 5;

void compareQuit(const fs::path& clip, const std::string& app, const fs::path& profile,
                 bool underLoad) {
    std::vector<double> ours, mpv;
    for (int run = 0; run < kQuitRuns; ++run) {
        makeOnboardedProfile(profile);
        {
            std::optional<ProcessorHog> hog;
            if (underLoad) hog.emplace();
            ours.push_back(quitSeconds({app, clip.string()}, ourEnvironment(profile)));
        }
        {
            std::optional<ProcessorHog> hog;
            if (underLoad) hog.emplace();
            mpv.push_back(quitSeconds(mpvPlaying(clip, "x11"), {}));
        }
    }
    const double oursMedian = median(ours), mpvMedian = median(mpv);
    const double ratio = oursMedian / mpvMedian;
    const double limit = underLoad ? 0.3 : 1.0;
    std::printf("quit 2 s after opening the 4K clip%s (medians of %d runs each):\n",
                underLoad ? ", a busy loop on every processor" : "", kQuitRuns);
    std::printf(
        "  gone after    ours %6.3f s   mpv %6.3f s   ratio %.2f (target ours <= %.1f s %s, "
        "<= mpv %s)\n",
        oursMedian, mpvMedian, ratio, limit, verdict(oursMedian <= limit), verdict(ratio <= 1.0));
    std::fflush(stdout);
}

void compareStrip(const fs::path& tenMinutes, const fs::path& playing) {
    Child player(mpvPlaying(playing, "x11"), {});
    std::this_thread::sleep_for(1s);
    auto start = Clock::now();
    run("ffmpeg -nostdin -hide_banner -loglevel error -skip_frame nokey -i '" +
        tenMinutes.string() +
        "' -an -vf scale=160:-2 -fps_mode passthrough -f image2pipe -c:v mjpeg - > /dev/null");
    const double sweep = secondsSince(start);
    start = Clock::now();
    const auto strip = mirl::ThumbnailStripGenerator::generate(tenMinutes.string(), 240, {});
    const double ours = secondsSince(start);
    ::kill(player.pid(), SIGTERM);
    player.wait();
    const double ratio = ours / sweep;
    std::printf("seek-bar strip of a 10-minute 1080p file while mpv plays 1080p:\n");
    std::printf(
        "  strip         ours %6.2f s (%zu images)   ffmpeg keyframe sweep %6.2f s   ratio %.2f "
        "(target <= 0.50 %s)\n",
        ours, strip ? strip->size() : 0, sweep, ratio, verdict(ratio <= 0.5));
    std::fflush(stdout);
}

constexpr const char* kUsage =
    "usage: mirl_bench_app_playback [--seconds S] [--mirlplay PATH] "
    "[--only playback|launch|quit|strip] [--runs R] [--load N]\n";

bool isRow(const std::string& name) {
    return name == "playback" || name == "launch" || name == "quit" || name == "strip";
}

}  // namespace

int main(int argc, char** argv) {
    PlaybackSetup playback;
    std::string app = (fs::path(argv[0]).parent_path() / "MirlPlay").string();
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            playback.seconds = std::max(kFirstSeconds + 5, std::atof(argv[++i]));
        } else if (arg == "--runs" && i + 1 < argc) {
            playback.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--load" && i + 1 < argc) {
            playback.loadedProcessors = static_cast<unsigned>(std::max(0, std::atoi(argv[++i])));
        } else if (arg == "--mirlplay" && i + 1 < argc) {
            app = argv[++i];
        } else if (arg == "--only" && i + 1 < argc && isRow(argv[i + 1])) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    const auto runs = [&only](const char* row) { return only.empty() || only == row; };
    // Our launch runs offscreen and mpv's with --vo=null: only the other
    // rows show a window.
    if (!std::getenv("DISPLAY") && only != "launch") {
        std::fprintf(stderr, "needs a display: run it under Xvfb with a window manager\n");
        return 2;
    }
    const fs::path folder = fs::exists("/dev/shm") ? fs::path("/dev/shm/mirl-bench-app-playback")
                                                   : fs::temp_directory_path() / "mirl-bench-app";
    fs::create_directories(folder);
    const std::string length = std::to_string(static_cast<int>(playback.seconds) + 5);
    const auto hd60 = [&] {
        return makeClip(folder, "1080p60-h264-" + length + "s.mp4",
                        "testsrc2=size=1920x1080:rate=60:duration=" + length,
                        "-c:v libx264 -preset veryfast -g 120");
    };
    const auto uhd = [&] {
        return makeClip(folder, "2160p30-hevc-" + length + "s.mp4",
                        "testsrc2=size=3840x2160:rate=30:duration=" + length,
                        "-c:v libx265 -preset ultrafast -x265-params log-level=error");
    };

    std::printf("machine: %u threads, load average before the runs %s\n",
                std::thread::hardware_concurrency(), loadAverage().c_str());
    // The clips are shared between runs; the profile is this run's own, so
    // two runs at once do not clear each other's.
    const fs::path profile = folder / ("profile-" + std::to_string(::getpid()));
    if (runs("playback")) {
        comparePlayback("1080p60 H.264", hd60(), app, profile, playback);
        comparePlayback("2160p30 HEVC", uhd(), app, profile, playback);
    }
    if (runs("launch")) {
        const fs::path oneFrame = makeClip(folder, "1080p-one-frame.mp4",
                                           "testsrc2=size=1920x1080:rate=30:duration=0.034",
                                           "-c:v libx264 -preset veryfast");
        compareLaunch(oneFrame, app, profile);
    }
    if (runs("quit")) {
        compareQuit(uhd(), app, profile, false);
        std::printf("load average before the busy loops %s\n", loadAverage().c_str());
        compareQuit(uhd(), app, profile, true);
    }
    if (runs("strip")) {
        const fs::path tenMinutes =
            makeClip(folder, "1080p30-h264-10m.mp4", "testsrc2=size=1920x1080:rate=30:duration=600",
                     "-c:v libx264 -preset veryfast -g 60 -keyint_min 60 -sc_threshold 0");
        compareStrip(tenMinutes, hd60());
    }
    fs::remove_all(profile);
    std::printf("load average after the runs %s\n", loadAverage().c_str());
    return 0;
}
