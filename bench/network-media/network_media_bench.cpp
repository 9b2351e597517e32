// Saving network streams against reference tools fetching the same loopback
// site. Prints ratios with the targets:
//   HLS, 200 one-second segments, 30 ms added to every request:
//                                 ffmpeg -c copy time / ours >= 4
//                                 ours / yt-dlp -N 8 time <= 1.1 (when installed)
//   HLS against curl --parallel --parallel-max 8 fetching the same segments,
//   runs taken in turn, medians:
//     a site that keeps its connections, listen queue 64:   wall <= 1.0x
//     a simple site (queue of 5, one response per connection, as a
//     scripting language's stock server):                    wall <= 1.2x
//     on both, the save's CPU time <= 1.3x curl's
//   progressive: our throughput / curl -o >= 0.9, encrypted >= 0.8
//   HLS, 300 segments of 240 KB, as whole processes on the site that keeps
//   its connections: `mirl-probe save` against curl --parallel
//   --parallel-max 8, runs taken in turn, medians:
//                                 CPU <= 1.0x curl's, peak resident <= 32 MB
//   beside it the same save in mirl-probe-all (every command's libraries
//   loaded), and both programs' bare start. All three run under GNU time
//   (/usr/bin/time), which reads their peak; its own cost is in each.
// How the HLS rows against curl compare: curl is a whole process (its start
// included; its bare start is printed beside it); our save runs in this
// process and is timed from its start to its end, its CPU time read from
// this process's account, with the sites in processes of their own so that
// none of their work is counted. Both write to the same folder; curl writes
// 200 files, we write one and flush it before naming it. Listen-queue drops
// are the system's count over each run (other programs' included).
// Our saves flush the file to stable storage before naming it, and an
// encrypted one derives its key with PBKDF2 first; curl does neither, so
// curl followed by a flush of its file is printed beside it, and the pace of
// the disk itself: the same bytes copied from the page cache by dd and
// flushed, with no network. Every timed run starts with nothing left to
// write back, so no run pays for the writeback of the one before. The
// progressive saves and the references take turns, several rounds; medians
// are printed. A folder on a memory-backed file system (under /dev/shm)
// takes the disk out of every side.
//   mirl_bench_network_media [--mib N] [--runs N] [--folder DIR]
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
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/whole_process.h"
#include "network-media/hls_download.h"
#include "network-media/stream_download.h"
#include "network-media/testing/handoff_test_site.h"
#include "platform/dispatch/run_loop.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using mirl::MediaSaveTask;
using mirl::bench::loadAverage;
using mirl::bench::median;
using mirl::testing::HandoffTestSite;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int run(const std::string& command) { return std::system(command.c_str()); }

void makeHLS(const fs::path& folder) {
    if (fs::exists(folder / "index.m3u8")) return;
    fs::create_directories(folder);
    std::printf("making a 200-segment HLS (once)...\n");
    std::fflush(stdout);
    run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=320x180:rate=25:duration=200 -c:v libx264 -preset ultrafast -g 25 "
        "-f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename '" +
        (folder / "seg%03d.ts").string() + "' '" + (folder / "index.m3u8").string() + "'");
}

void makeBlob(const fs::path& file, std::uint64_t mib) {
    if (fs::exists(file) && fs::file_size(file) == mib * 1024 * 1024) return;
    std::printf("making a %llu MiB file (once)...\n", static_cast<unsigned long long>(mib));
    std::fflush(stdout);
    run("head -c " + std::to_string(mib) + "M /dev/urandom > '" + file.string() + "'");
}

// Writes back what earlier runs left in the page cache.
void settleDisk() { run("sync"); }

double timeCommand(const std::string& command) {
    settleDisk();
    const auto start = Clock::now();
    if (run(command) != 0) std::printf("  (reference failed: %s)\n", command.c_str());
    return secondsSince(start);
}

double timeSave(MediaSaveTask& task, const std::string& url, const fs::path& output,
                std::optional<std::string> password = std::nullopt) {
    fs::remove(output);
    std::optional<MediaSaveTask::Result> result;
    task.onFinished = [&](MediaSaveTask::Result outcome) { result = std::move(outcome); };
    settleDisk();
    const auto start = Clock::now();
    task.start(url, output, {{"Referer", "https://page.example/"}}, std::move(password));
    mirl::platform::dispatch::RunLoop::runUntil([&] { return result.has_value(); },
                                                std::chrono::hours(1));
    const double seconds = secondsSince(start);
    if (!std::holds_alternative<fs::path>(*result)) std::printf("  (our save failed)\n");
    // The disk is shared: no run keeps a gigabyte it no longer needs.
    fs::remove(output);
    return seconds;
}

// A test site in a process of its own, so that its work never counts as
// ours; it ends when this process closes its end of `life` (or exits).
struct SiteProcess {
    pid_t pid = -1;
    std::string authority;
    int life = -1;

    std::string url(const std::string& path) const { return "http://" + authority + path; }
    void stop() {
        ::close(life);
        ::waitpid(pid, nullptr, 0);
    }
};

// Before this process starts any thread of its own.
SiteProcess startSite(const fs::path& root, HandoffTestSite::Serving serving) {
    int address[2], life[2];
    if (::pipe(address) != 0 || ::pipe(life) != 0) std::exit(1);
    std::fflush(stdout);  // or the child would print it again
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(address[0]);
        ::close(life[1]);
        {
            HandoffTestSite site(root, serving);
            const std::string authority = site.authority() + "\n";
            if (::write(address[1], authority.data(), authority.size()) < 0) ::_exit(1);
            ::close(address[1]);
            char end;
            while (::read(life[0], &end, 1) > 0) {
            }
        }
        ::_exit(0);
    }
    ::close(address[1]);
    ::close(life[0]);
    SiteProcess site{pid, {}, life[1]};
    char c;
    while (::read(address[0], &c, 1) == 1 && c != '\n') site.authority += c;
    ::close(address[0]);
    return site;
}

// The system's count of connections dropped from full listen queues.
long listenOverflows() {
    std::ifstream file("/proc/net/netstat");
    std::string names, values;
    while (std::getline(file, names) && std::getline(file, values)) {
        if (!names.starts_with("TcpExt:")) continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value) {
            if (name == "ListenOverflows") return std::stol(value);
        }
    }
    return 0;
}

double cpuSecondsOfThisProcess() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// 300 segments of some 240 KB that look like a transport stream, each
// different, with their playlist.
void makeManySegments(const fs::path& folder) {
    if (fs::exists(folder / "index.m3u8")) return;
    fs::create_directories(folder);
    std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    for (int i = 0; i < 300; ++i) {
        std::string bytes(240 * 1024 + (i * 7919) % 4096, '\0');
        for (std::size_t at = 0; at < bytes.size(); ++at)
            bytes[at] = at % 188 == 0 ? '\x47' : static_cast<char>((at * 31 + i) >> 3);
        char name[16];
        std::snprintf(name, sizeof name, "seg%03d.ts", i);
        std::ofstream(folder / name, std::ios::binary) << bytes;
        playlist += "#EXTINF:1,\n" + std::string(name) + "\n";
    }
    std::ofstream(folder / "index.m3u8") << playlist + "#EXT-X-ENDLIST\n";
}

// `command` as a whole process, with its peak resident set as GNU time
// reads it: a child spawned from here would start its account with this
// process's own resident set, and time's is a megabyte or two.
mirl::bench::ProcessRun runMeasuringPeak(const std::vector<std::string>& command,
                                         const fs::path& report, double& peakMB) {
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report.string()};
    timed.insert(timed.end(), command.begin(), command.end());
    const auto run = mirl::bench::runProcess(timed);
    // The last word: a failing command's status comes before it.
    std::ifstream file(report);
    std::string word, last;
    while (file >> word) last = word;
    const long kilobytes = std::strtol(last.c_str(), nullptr, 10);
    peakMB = static_cast<double>(kilobytes) / 1024.0;
    return run;
}

void benchProbeSaveAgainstCurl(const SiteProcess& site, const fs::path& out, int runs) {
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string playlist = site.url("/many/index.m3u8");
    const std::vector<std::string> curl = {"curl",
                                           "-s",
                                           "-Z",
                                           "--parallel-max",
                                           "8",
                                           "--noproxy",
                                           "*",
                                           "--output-dir",
                                           (out / "curl").string(),
                                           "--create-dirs",
                                           "-O",
                                           site.url("/many/seg[000-299].ts")};
    const auto save = [&](const char* program) {
        return std::vector<std::string>{(bin / program).string(), "save", playlist, "-o",
                                        (out / "probe.ts").string()};
    };
    struct Side {
        const char* name;
        std::vector<std::string> command;
        std::vector<double> wall, cpu, peak;
    };
    std::vector<Side> sides = {{"curl", curl, {}, {}, {}},
                               {"mirl-probe save", save("mirl-probe"), {}, {}, {}},
                               {"mirl-probe-all save", save("mirl-probe-all"), {}, {}, {}}};
    for (int round = 0; round < runs; ++round) {
        for (Side& side : sides) {
            settleDisk();
            double peak = 0;
            const auto run = runMeasuringPeak(side.command, out / "peak", peak);
            if (!run.succeeded) std::printf("  (%s failed)\n", side.name);
            side.wall.push_back(run.wall);
            side.cpu.push_back(run.cpu());
            side.peak.push_back(peak);
            fs::remove_all(out / "curl");
            fs::remove(out / "probe.ts");
        }
    }
    std::printf("HLS 300 segments of 240 KB, whole processes, medians of %d (load %s):\n", runs,
                loadAverage().c_str());
    const Side& reference = sides.front();
    for (const Side& side : sides) {
        std::printf("  %-20s wall %.3f s (%.2fx), CPU %.3f s (%.2fx), peak %.1f MB (%.2fx)\n",
                    side.name, median(side.wall), median(side.wall) / median(reference.wall),
                    median(side.cpu), median(side.cpu) / median(reference.cpu), median(side.peak),
                    median(side.peak) / median(reference.peak));
    }
    const Side& ours = sides[1];
    const double cpuRatio = median(ours.cpu) / median(reference.cpu);
    std::printf(
        "  mirl-probe save: CPU %.2fx curl's (target <= 1.0) %s, peak %.1f MB (target <= "
        "32) %s\n",
        cpuRatio, cpuRatio <= 1.0 ? "met" : "MISSED", median(ours.peak),
        median(ours.peak) <= 32 ? "met" : "MISSED");
    for (const char* program : {"mirl-probe", "mirl-probe-all"}) {
        // The save's usage: each program's start and exit, with no save.
        std::vector<double> cpu, peak;
        for (int i = 0; i < 3; ++i) {
            double peakMB = 0;
            const auto bare =
                runMeasuringPeak({(bin / program).string(), "save"}, out / "peak", peakMB);
            cpu.push_back(bare.cpu());
            peak.push_back(peakMB);
        }
        std::printf("  bare start of %-15s CPU %.3f s, peak %.1f MB\n", program, median(cpu),
                    median(peak));
    }
    std::fflush(stdout);
}

void benchHLSAgainstCurl(const SiteProcess& site, const char* name, double wallTarget,
                         const fs::path& out, int runs) {
    const std::string playlist = site.url("/hls/index.m3u8");
    const std::vector<std::string> curl = {"curl",
                                           "-s",
                                           "-Z",
                                           "--parallel-max",
                                           "8",
                                           "--noproxy",
                                           "*",
                                           "--output-dir",
                                           (out / "curl").string(),
                                           "--create-dirs",
                                           "-O",
                                           site.url("/hls/seg[000-199].ts")};
    std::vector<double> oursWall, oursCPU, curlWall, curlCPU, oursDrops, curlDrops;
    for (int round = 0; round < runs; ++round) {
        long drops = listenOverflows();
        const auto reference = mirl::bench::runProcess(curl);
        curlDrops.push_back(static_cast<double>(listenOverflows() - drops));
        if (!reference.succeeded) std::printf("  (curl failed)\n");
        curlWall.push_back(reference.wall);
        curlCPU.push_back(reference.cpu());
        fs::remove_all(out / "curl");

        drops = listenOverflows();
        const double cpu = cpuSecondsOfThisProcess();
        mirl::HLSDownload download(mirl::HLSDownload::resolvePlan(playlist, {}));
        oursWall.push_back(timeSave(download, playlist, out / "ours.ts"));
        oursCPU.push_back(cpuSecondsOfThisProcess() - cpu);
        oursDrops.push_back(static_cast<double>(listenOverflows() - drops));
    }
    std::vector<double> bareStart;
    for (int i = 0; i < 3; ++i)
        bareStart.push_back(mirl::bench::runProcess({"curl", "--version"}).cpu());
    const double wallRatio = median(oursWall) / median(curlWall);
    const double cpuRatio = median(oursCPU) / median(curlCPU);
    std::printf("HLS 200 segments, %s, medians of %d (load %s):\n", name, runs,
                loadAverage().c_str());
    std::printf("  wall: ours %.3f s, curl %.3f s, ratio %.2f (target <= %.1f) %s\n",
                median(oursWall), median(curlWall), wallRatio, wallTarget,
                wallRatio <= wallTarget ? "met" : "MISSED");
    std::printf(
        "  CPU:  ours %.3f s, curl %.3f s (its bare start %.3f s), ratio %.2f (target <= 1.3) %s\n",
        median(oursCPU), median(curlCPU), median(bareStart), cpuRatio,
        cpuRatio <= 1.3 ? "met" : "MISSED");
    std::printf("  listen-queue drops per run: ours %.0f, curl %.0f\n", median(oursDrops),
                median(curlDrops));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mib = 1024;
    int runs = 3;
    fs::path folder = fs::temp_directory_path() / "mirl-bench-network-media";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--mib") mib = std::stoull(argv[i + 1]);
        if (option == "--runs") runs = std::max(1, std::stoi(argv[i + 1]));
        if (option == "--folder") folder = argv[i + 1];
    }
    const fs::path site = folder / "site";
    const fs::path out = folder / "out";
    fs::create_directories(site);
    fs::create_directories(out);
    makeHLS(site / "hls");
    makeBlob(site / "blob.bin", mib);
    makeManySegments(site / "many");

    SiteProcess keeping = startSite(site, HandoffTestSite::Serving{});
    SiteProcess simple = startSite(site, HandoffTestSite::smallBacklog());
    benchHLSAgainstCurl(keeping, "a site that keeps its connections", 1.0, out, runs);
    benchHLSAgainstCurl(simple, "a simple site (queue of 5, a connection per response)", 1.2, out,
                        runs);
    benchProbeSaveAgainstCurl(keeping, out, runs);
    // The later site holds a copy of the earlier one's pipe: it goes first.
    simple.stop();
    keeping.stop();

    mirl::testing::HandoffTestSite server(site);
    server.setDelay(std::chrono::milliseconds(30));
    const std::string hls = server.url("/hls/index.m3u8");
    const std::string quiet = "env -u http_proxy ";

    const double ffmpeg =
        timeCommand(quiet + "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + hls +
                    "' -c copy '" + (out / "ffmpeg.ts").string() + "'");
    mirl::HLSDownload download(mirl::HLSDownload::resolvePlan(hls, {}));
    const double ours = timeSave(download, hls, out / "ours.ts");
    std::printf("HLS 200 segments: ffmpeg %.2f s, ours %.2f s, speed-up %.2fx (target >= 4)\n",
                ffmpeg, ours, ffmpeg / ours);
    if (run("command -v yt-dlp >/dev/null") == 0) {
        const double ytdlp =
            timeCommand(quiet + "yt-dlp -q --no-progress -N 8 --no-part -o '" +
                        (out / "ytdlp.ts").string() + "' '" + hls + "' >/dev/null 2>&1");
        std::printf("HLS 200 segments: yt-dlp -N 8 %.2f s, ours / yt-dlp %.2f (target <= 1.1)\n",
                    ytdlp, ours / ytdlp);
    }

    const std::string blob = server.url("/blob.bin");
    const std::string curlCommand =
        quiet + "curl -s -o '" + (out / "curl.bin").string() + "' '" + blob + "'";
    const std::string ddCommand = "dd if='" + (site / "blob.bin").string() + "' of='" +
                                  (out / "dd.bin").string() + "' bs=4M conv=fdatasync status=none";
    std::vector<double> curl, curlFlushed, disk, plain, encrypted;
    for (int round = 0; round < runs; ++round) {
        // Interleaved, so that no side profits from a quieter moment.
        curl.push_back(timeCommand(curlCommand));
        curlFlushed.push_back(
            timeCommand(curlCommand + " && sync '" + (out / "curl.bin").string() + "'"));
        fs::remove(out / "curl.bin");
        disk.push_back(timeCommand(ddCommand));
        fs::remove(out / "dd.bin");
        mirl::StreamDownload plainSave;
        plain.push_back(timeSave(plainSave, blob, out / "plain.bin"));
        mirl::StreamDownload encryptedSave;
        encrypted.push_back(
            timeSave(encryptedSave, blob, out / "sealed.bin.mirl", "benchmark password"));
    }
    const double curlSeconds = median(curl), flushedSeconds = median(curlFlushed);
    const double plainSeconds = median(plain), encryptedSeconds = median(encrypted);
    std::printf("progressive %llu MiB, medians of %d runs (load %s):\n",
                static_cast<unsigned long long>(mib), runs, loadAverage().c_str());
    std::printf(
        "  curl %.2f s, plain %.2f s, encrypted %.2f s; plain %.2fx of curl's throughput "
        "(target >= 0.9), encrypted %.2fx (target >= 0.8)\n",
        curlSeconds, plainSeconds, encryptedSeconds, curlSeconds / plainSeconds,
        curlSeconds / encryptedSeconds);
    std::printf("  curl then a flush of its file %.2f s; plain %.2fx, encrypted %.2fx of that\n",
                flushedSeconds, flushedSeconds / plainSeconds, flushedSeconds / encryptedSeconds);
    std::printf("  the disk alone (dd, flushed) %.2f s: %.2fx of curl's throughput\n", median(disk),
                curlSeconds / median(disk));
    fs::remove_all(out);
    return 0;
}
