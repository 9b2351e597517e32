// Subtitle speed against references measured in the same run:
//  1. reading and parsing a 100,000-cue SubRip file, against the ffmpeg tool
//     reading the same file and writing it out as SubStation text;
//  2. the folder matcher over 200, 2,000 and 20,000 videos with as many
//     subtitles (a series with its subtitles in a sub-folder, and names that
//     contain one another: Ep 1 is in Ep 10.en and Ep 1000.en), each timed as
//     the whole `mirl-probe match` process beside this program, against the
//     one-second budget of the largest folder. Medians of five runs, with the
//     CPU time and the machine's load.
// Usage: mirl_bench_subtitles [WORK_DIR]   (default: a folder under /tmp)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/whole_process.h"
#include "subtitles/subtitle_support.h"

namespace {

namespace fs = std::filesystem;
using mirl::bench::loadAverage;
using mirl::bench::median;
using mirl::bench::runProcess;
using Seconds = std::chrono::duration<double>;

constexpr int kRepetitions = 5;

template <typename F>
double bestOf(F&& work) {
    double best = 1e300;
    for (int i = 0; i < kRepetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::string timestamp(long long millis) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld,%03lld", millis / 3600000,
                  millis / 60000 % 60, millis / 1000 % 60, millis % 1000);
    return buffer;
}

void writeBigSRT(const fs::path& file, int cues) {
    static const char* words[] = {"the",   "night", "train",        "leaves", "at",
                                  "seven", "and",   "nobody",       "knows",  "where",
                                  "it",    "goes",  "<i>quiet</i>", "now"};
    std::mt19937 random(42);
    std::ofstream out(file, std::ios::binary);
    long long at = 1000;
    for (int i = 1; i <= cues; ++i) {
        const long long length = 800 + random() % 3000;
        out << i << "\r\n" << timestamp(at) << " --> " << timestamp(at + length) << "\r\n";
        const int lines = 1 + static_cast<int>(random() % 2);
        for (int line = 0; line < lines; ++line) {
            const int count = 3 + static_cast<int>(random() % 7);
            for (int w = 0; w < count; ++w) out << (w ? " " : "") << words[random() % 14];
            out << "\r\n";
        }
        out << "\r\n";
        at += length + 200;
    }
}

void benchParsing(const fs::path& work) {
    const fs::path file = work / "big.srt";
    writeBigSRT(file, 100000);
    std::size_t cueCount = 0;
    const double ours = bestOf(
        [&] { cueCount = mirl::SubtitleSupport::loadSubtitleFile(file.string(), 0).cues.size(); });
    const std::string command =
        "ffmpeg -nostdin -v error -i '" + file.string() + "' -f ass -y /dev/null";
    int status = 0;
    const double theirs = bestOf([&] { status = std::system(command.c_str()); });
    if (status != 0)
        std::printf("ffmpeg failed (status %d); its time is not a reference\n", status);
    std::printf(
        "parse 100,000-cue SRT (%zu cues, %.1f MB): ours %.3f s, ffmpeg %.3f s, ratio %.2f (target "
        "<= 1.00)\n",
        cueCount, static_cast<double>(fs::file_size(file)) / 1e6, ours, theirs, ours / theirs);
}

// A folder of `pairs` videos and as many subtitles, made once; the video to
// start matching from.
fs::path makeFolder(const fs::path& work, const std::string& shape, int pairs) {
    const fs::path folder = work / (shape + "-" + std::to_string(pairs));
    const bool series = shape == "series";
    const auto name = [&](const char* seriesPattern, const char* cascadePattern, int i) {
        char text[64];
        std::snprintf(text, sizeof text, series ? seriesPattern : cascadePattern, i);
        return std::string(text);
    };
    const fs::path first = folder / name("Show S01E%05d.mkv", "Ep %d.mkv", 1);
    if (fs::exists(folder / ".complete")) return first;
    fs::remove_all(folder);
    fs::create_directories(folder / "Subs");
    for (int i = 1; i <= pairs; ++i) {
        std::ofstream(folder / name("Show S01E%05d.mkv", "Ep %d.mkv", i)).put('\0');
        std::ofstream(folder / name("Subs/Show.S01E%05d.en.srt", "Ep %d.en.srt", i)).put('\0');
    }
    std::ofstream(folder / ".complete").put('\0');
    return first;
}

void benchMatching(const fs::path& work, const std::string& probe) {
    std::printf("folder matcher, whole mirl-probe match process, medians of %d (load %s):\n",
                kRepetitions, loadAverage().c_str());
    for (const std::string shape : {"series", "cascade"}) {
        for (const int pairs : {200, 2000, 20000}) {
            const fs::path video = makeFolder(work, shape, pairs);
            std::vector<double> wall, cpu;
            runProcess({probe, "match", video.string()});  // the folder in the page cache
            for (int i = 0; i < kRepetitions; ++i) {
                const auto run = runProcess({probe, "match", video.string()});
                if (!run.succeeded) std::printf("  (the probe failed)\n");
                wall.push_back(run.wall);
                cpu.push_back(run.cpu());
            }
            std::printf("  %-7s %6d videos + %6d subtitles: %.3f s (CPU %.3f s)", shape.c_str(),
                        pairs, pairs, median(wall), median(cpu));
            if (pairs == 20000) {
                std::printf(", %.2f of the 1 s budget %s", median(wall),
                            median(wall) < 1.0 ? "(met)" : "(MISSED)");
            }
            std::printf("\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path work =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "mirl-bench-subtitles";
    fs::create_directories(work);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    benchParsing(work);
    benchMatching(work, (self.parent_path() / "mirl-probe").string());
    return 0;
}
