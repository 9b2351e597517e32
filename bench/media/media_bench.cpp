// The media layer against reference tools, all as whole processes on the
// same input on /dev/shm (a 1080p30 H.264 clip with a keyframe every 2 s).
// Prints each measurement beside its reference and the ratio with its
// target. Each row compares the same work:
//   time to first picture (<= 1.2x): mirl-probe play --seconds 0 --video
//     null against ffmpeg -frames:v 1 -f null (both decode one frame and
//     convert nothing);
//   playback CPU, 20 s at 1x, every frame made a BGRA picture (<= 1.2x, 0
//     dropped): mirl-probe play --video bgra against ffmpeg -t 20 -pix_fmt
//     bgra -f null (both convert every frame to BGRA at the video's size;
//     ffmpeg as fast as it can, ours paced in real time);
//   playback CPU, 20 s at 1x, no picture output (<= 1.2x): mirl-probe play
//     --video null against mpv --vo=null --ao=null (both decode and pace in
//     real time and make no picture);
//   exact seek (<= 1.2x): mirl-probe play --seek T,exact --video null
//     against ffmpeg -ss T -frames:v 1 -f null;
//   resident memory: peak and growth over a long play (< 300 MB, no growth).
//   mirl_bench_media [--runs N] [--memory-seconds S] [--keep]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    long peakRssKB = 0;
    std::vector<long> rssSamplesKB;
    std::string output;
};

long residentKB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Runs the command line (through sh) and measures it.
Run measure(const std::string& command, bool sampleMemory = false) {
    Run run;
    const fs::path out =
        fs::temp_directory_path() / ("mirl-bench-" + std::to_string(getpid()) + ".out");
    const std::string shell = "exec " + command + " > '" + out.string() + "' 2>/dev/null";
    const char* argv[] = {"/bin/sh", "-c", shell.c_str(), nullptr};
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    auto lastSample = Clock::now();
    for (;;) {
        const pid_t done = wait4(pid, &status, sampleMemory ? WNOHANG : 0, &usage);
        if (done == pid) break;
        const long rss = residentKB(pid);
        run.peakRssKB = std::max(run.peakRssKB, rss);
        if (Clock::now() - lastSample > std::chrono::seconds(1)) {
            run.rssSamplesKB.push_back(rss);
            lastSample = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    if (!sampleMemory) run.peakRssKB = usage.ru_maxrss;
    std::ifstream in(out);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(out);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template <typename F>
double medianOf(int runs, F value) {
    std::vector<double> values;
    for (int i = 0; i < runs; ++i) values.push_back(value());
    return median(values);
}

void report(const char* what, double ours, double reference, double target, const char* unit,
            const char* tool = "ffmpeg") {
    const double ratio = reference > 0 ? ours / reference : 0;
    std::printf("%-30s ours %9.1f %s   %-6s %9.1f %s   ratio %5.2fx   target <= %.2fx  %s\n", what,
                ours, unit, tool, reference, unit, ratio, target,
                ratio <= target ? "ok" : "MISSED");
}

fs::path makeClip(const fs::path& folder, int seconds) {
    const fs::path clip = folder / ("mirl-bench-1080p-" + std::to_string(seconds) + "s.mp4");
    if (fs::exists(clip)) return clip;
    std::printf("making %s (once)...\n", clip.c_str());
    std::fflush(stdout);
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1920x1080:rate=30:duration=" +
        std::to_string(seconds) +
        " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds) +
        " -c:v libx264 -preset veryfast -g 60 -keyint_min 60 -sc_threshold 0 -pix_fmt yuv420p -c:a "
        "aac -b:a 128k '" +
        clip.string() + ".part.mp4' && mv '" + clip.string() + ".part.mp4' '" + clip.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cannot make %s\n", clip.c_str());
        std::exit(1);
    }
    return clip;
}

long jsonInteger(const std::string& text, const std::string& key) {
    const auto at = text.rfind("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + key.size() + 3);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    int memorySeconds = 120;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--memory-seconds") && i + 1 < argc)
            memorySeconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string probe = "'" + (self.parent_path() / "mirl-probe").string() + "'";
    const fs::path folder =
        fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const int clipSeconds = std::max(30, memorySeconds + 5);
    const fs::path clip = makeClip(folder, clipSeconds);
    const std::string f = "'" + clip.string() + "'";

    const double ttffOurs = medianOf(runs, [&] {
        return measure(probe + " play " + f + " --seconds 0 --audio null --video null").wallMs;
    });
    const double ttffRef = medianOf(runs, [&] {
        return measure("ffmpeg -nostdin -v error -i " + f + " -frames:v 1 -f null -").wallMs;
    });
    report("time to first picture", ttffOurs, ttffRef, 1.2, "ms");

    Run ours = measure(probe + " play " + f + " --seconds 20 --audio null --video bgra");
    Run ref = measure("ffmpeg -nostdin -v error -i " + f + " -t 20 -pix_fmt bgra -f null -");
    report("playback CPU 20 s, BGRA", ours.cpuMs, ref.cpuMs, 1.2, "ms");
    if (std::system("command -v mpv >/dev/null") == 0) {
        const Run bare = measure(probe + " play " + f + " --seconds 20 --audio null --video null");
        const Run mpv =
            measure("mpv --no-config --really-quiet --vo=null --ao=null --length=20 " + f);
        report("playback CPU 20 s, no pictures", bare.cpuMs, mpv.cpuMs, 1.2, "ms", "mpv");
    }
    std::printf("%-28s presented %ld, dropped %ld (target 0 dropped)\n", "frames",
                jsonInteger(ours.output, "framesPresented"),
                jsonInteger(ours.output, "framesDropped"));

    const double seekOurs = medianOf(runs, [&] {
        return measure(probe + " play " + f +
                       " --seconds 0 --seek 17.3,exact --audio null --video null")
            .wallMs;
    });
    const double seekRef = medianOf(runs, [&] {
        return measure("ffmpeg -nostdin -v error -ss 17.3 -i " + f + " -frames:v 1 -f null -")
            .wallMs;
    });
    report("exact seek (whole process)", seekOurs, seekRef, 1.2, "ms");

    Run memory = measure(
        probe + " play " + f + " --seconds " + std::to_string(memorySeconds) + " --audio null",
        true);
    long early = memory.rssSamplesKB.size() > 5 ? memory.rssSamplesKB[5] : 0;
    long late = memory.rssSamplesKB.empty() ? 0 : memory.rssSamplesKB.back();
    std::printf(
        "%-28s peak %.1f MB (target < 300 MB)   at 5 s %.1f MB, at end %.1f MB (growth %+.1f MB "
        "over %d s)\n",
        "resident memory, 1080p", memory.peakRssKB / 1024.0, early / 1024.0, late / 1024.0,
        (late - early) / 1024.0, memorySeconds);
    if (!keep) fs::remove(clip);
    return 0;
}
