// The history window with 10,000 records (about 300 days, 40 folders):
// opening it (the snapshot read and folded off the main thread, grouping by
// day, the outline filled, expanded, laid out and painted, offscreen) and
// one search keystroke (filter, regroup, refill, lay out, paint). Prints each mean against its
// budget (200 ms to open, 30 ms a keystroke) and against a reference measured in the same run:
// copying the list, and a plain substring scan of the names.
// The history file itself: 10,000 and 100,000 records written as
// "history.plist" and decoded from the file (budgets 200 ms and 2 s), and the
// window opened over a store that starts reading that file at the same moment
// (as Ctrl+Y right after launch; budget 500 ms), against reading the file's
// bytes.
//   mirl_bench_history_window [benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/media_url.h"
#include "platform/dispatch/main_queue.h"
#include "welcome-privacy-history/history_archive.h"
#include "welcome-privacy-history/history_controller.h"
#include "welcome-privacy-history/ui/history_outline_model.h"
#include "welcome-privacy-history/ui/history_window_controller.h"

namespace {

using namespace mirl;
using platform::dispatch::MainQueue;

constexpr int recordCount = 10000;

std::vector<PlaybackHistory> makeHistory(int count = recordCount) {
    std::vector<PlaybackHistory> records;
    records.reserve(count);
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < count; ++i) {
        const std::string path = "/home/user/Vidéos/Série " + std::to_string(i % 40) + "/Épisode " +
                                 std::to_string(i) + " — Café.mkv";
        const std::string url = media_url::fileURL(path);
        records.emplace_back(url, path.substr(path.rfind('/') + 1), PlaybackHistory::identity(url),
                             true, now - std::chrono::minutes(43 * i), VideoTime(1500),
                             i % 3 ? std::optional<VideoTime>(VideoTime(600)) : std::nullopt);
    }
    return records;
}

const std::vector<PlaybackHistory>& history() {
    static const std::vector<PlaybackHistory> records = makeHistory();
    return records;
}

HistoryWindowController::Dependencies dependencies() {
    return {.history = [] { return history(); },
            .remove = [](const std::set<std::string>&) {},
            .open = [](const std::string&, HistoryWindowController::OpenTarget) {},
            .reveal = [](const std::vector<std::string>&) {},
            .confirmDelete = [](QWidget*, std::function<void(bool)>) {},
            .center = std::make_shared<NotificationCenter>()};
}

// Until the snapshot is shown and the outline laid out and painted.
void settle(HistoryWindowController& window) {
    while (window.isLoading()) {
        MainQueue::runReady();
        std::this_thread::yield();
    }
    QApplication::processEvents();
}

void openAndGroup(benchmark::State& state) {
    for (auto _ : state) {
        HistoryWindowController window(dependencies());
        window.showWindow();
        settle(window);
        benchmark::DoNotOptimize(window.model().rowCount());
    }
}
BENCHMARK(openAndGroup)->Unit(benchmark::kMillisecond);

void searchKeystroke(benchmark::State& state) {
    HistoryWindowController window(dependencies());
    window.showWindow();
    settle(window);
    const QString queries[] = {"ca", "caf", "cafe", "épisode 1"};
    std::size_t next = 0;
    for (auto _ : state) {
        window.searchField().setText(queries[next++ % std::size(queries)]);
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.model().rowCount());
    }
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

void referenceCopy(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<PlaybackHistory> copy = history();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(referenceCopy)->Unit(benchmark::kMillisecond);

void referenceScan(benchmark::State& state) {
    for (auto _ : state) {
        int kept = 0;
        for (const PlaybackHistory& record : history())
            kept += record.name().find("Café") != std::string::npos;
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(referenceScan)->Unit(benchmark::kMillisecond);

// A history file of `count` records in a folder of its own, written once.
const std::filesystem::path& historyFile(int count) {
    static std::map<int, std::filesystem::path> files;
    auto found = files.find(count);
    if (found != files.end()) return found->second;
    char folder[] = "/tmp/mirl-history-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    const std::filesystem::path file = std::filesystem::path(folder) / "history.plist";
    std::ofstream(file, std::ios::binary) << HistoryArchive::encode(makeHistory(count));
    return files.emplace(count, file).first->second;
}

void removeHistoryFiles() {
    for (int count : {recordCount, 10 * recordCount})
        std::filesystem::remove_all(historyFile(count).parent_path());
}

std::optional<VideoTime> noResumeProgress(const std::string&) { return std::nullopt; }

void decodeFile(benchmark::State& state) {
    const std::filesystem::path& file = historyFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HistoryArchive::Decoded decoded =
            HistoryArchive::decode(HistoryController::readWholeFile(file), noResumeProgress);
        benchmark::DoNotOptimize(decoded.records.data());
    }
}
BENCHMARK(decodeFile)->Arg(recordCount)->Arg(10 * recordCount)->Unit(benchmark::kMillisecond);

void referenceReadFile(benchmark::State& state) {
    const std::filesystem::path& file = historyFile(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(HistoryController::readWholeFile(file).data());
}
BENCHMARK(referenceReadFile)
    ->Arg(recordCount)
    ->Arg(10 * recordCount)
    ->Unit(benchmark::kMillisecond);

// The store and the window start together; done once the outline holds
// the file's records.
void openOverFile(benchmark::State& state) {
    const std::filesystem::path& file = historyFile(recordCount);
    for (auto _ : state) {
        HistoryController::Environment environment{
            .incognitoMode = [] { return false; },
            .recordPlaybackHistory = [] { return true; },
            .resumeProgress = noResumeProgress,
            .logMemoryUsage = {},
            .center = std::make_shared<NotificationCenter>()};
        HistoryController store(file, HistoryController::DataWriter::fileSystem(),
                                HistoryController::readWholeFile, environment);
        HistoryWindowController::Dependencies window = dependencies();
        window.history = [&store] { return store.history(); };
        window.center = environment.center;
        HistoryWindowController controller(window);
        controller.showWindow();
        while (controller.model().rowCount() == 0 || controller.isLoading()) {
            MainQueue::runReady();
            QApplication::processEvents();
            std::this_thread::yield();
        }
        benchmark::DoNotOptimize(controller.model().rowCount());
    }
}
BENCHMARK(openOverFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    history();
    benchmark::Initialize(&argc, argv);
    struct Reporter final : benchmark::ConsoleReporter {
        std::map<std::string, double> means;
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& run : runs) {
                means[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* ours, const char* reference, double budget) {
        if (!reporter.means.count(ours) || !reporter.means.count(reference)) return;
        const double mean = reporter.means[ours];
        std::printf("%s: %.1f ms, %.2f of the %.0f ms budget, %.1fx %s\n", ours, mean,
                    mean / budget, budget, mean / reporter.means[reference], reference);
    };
    ratio("openAndGroup", "referenceCopy", 200);
    ratio("searchKeystroke", "referenceScan", 30);
    ratio("decodeFile/10000", "referenceReadFile/10000", 200);
    ratio("decodeFile/100000", "referenceReadFile/100000", 2000);
    ratio("openOverFile", "referenceReadFile/10000", 500);
    removeHistoryFiles();
    benchmark::Shutdown();
    return 0;
}
