// Subtitle speed against references measured in the same run:
//  1. reading and parsing a 100,000-cue SubRip file, against the ffmpeg tool
//     reading the same file and writing it out as SubStation text;
//  2. the folder matcher over 2,000 videos and 2,000 subtitles, against its
//     one-second budget.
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

#include "subtitles/folder_match_run.h"
#include "subtitles/subtitle_support.h"

namespace {

namespace fs = std::filesystem;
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

void benchMatching(const fs::path& work) {
    const fs::path folder = work / "season";
    fs::remove_all(folder);
    fs::create_directories(folder / "Subs");
    for (int i = 1; i <= 2000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Show S01E%04d.mkv", i);
        std::ofstream(folder / name).put('\0');
        std::snprintf(name, sizeof name, "Show.S01E%04d.en.srt", i);
        std::ofstream(folder / "Subs" / name).put('\0');
    }
    std::size_t matched = 0;
    const double seconds = bestOf([&] {
        const mirl::FolderMatchResult result =
            mirl::runFolderMatch((folder / "Show S01E0001.mkv").string(),
                                 [] { return mirl::LocalSubtitleMatcher::Settings(); });
        matched = result.table.size();
    });
    std::printf(
        "match a folder of 2,000 videos and 2,000 subtitles (%zu videos matched): %.3f s, ratio "
        "%.2f of the 1 s budget\n",
        matched, seconds, seconds / 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path work =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "mirl-bench-subtitles";
    fs::create_directories(work);
    benchParsing(work);
    benchMatching(work);
    return 0;
}
