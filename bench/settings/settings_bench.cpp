// How long the settings window takes to show its first pane, and how long
// the font picker takes to find that a typed name is no installed typeface,
// each against its reference of the same run.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/defaults/user_defaults.h"
#include "preferences/preference.h"
#include "settings/font_picker_model.h"
#include "settings/settings_window_factory.h"

namespace {

// Only a divisor for the printed ratio: an opening over 300 ms shows as a ratio above 1 and leaves
// the exit code at 0.
constexpr double budgetMilliseconds = 300;

// Sorts its own copy, so the caller's vector keeps run order. Needs at least one value; five give
// index 2, the third smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Counts the paints of a widget.
class PaintWatch : public QObject {
  public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        // False passes the event on, so the view still paints as it would without the watch.
        return false;
    }
};

// The clock starts before the controller is made, so construction, showing and the first paint all
// count. Each call builds a new controller.
double openWindowMilliseconds() {
    QElapsedTimer timer;
    timer.start();
    auto settings = mirl::makeSettingsWindowController();
    settings->showWindow();
    PaintWatch watch;
    settings->currentVC()->view()->installEventFilter(&watch);
    // Paint events arrive only while events are processed, so the loop pumps them in slices of at
    // most 5 ms. After 10 s it gives up and returns the time waited.
    while (!watch.painted && timer.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    settings->currentVC()->view()->removeEventFilter(&watch);
    return elapsed;
}

double fcListMilliseconds() {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // The pattern ":" matches every font, and the two names limit what is listed for each.
    process.start("fc-list", {":", "family", "postscriptname"});
    process.waitForFinished(30000);
    process.readAllStandardOutput();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // The process id in the name keeps runs at the same time apart.
    const fs::path scratch =
        fs::temp_directory_path() / ("mirl-settings-bench-" + std::to_string(::getpid()));
    // The folders and variables are in place before the application and the defaults exist, so
    // lookups made from then on land in the scratch folder.
    for (const char* name : {"data", "cache", "config"}) fs::create_directories(scratch / name);
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    QApplication application(argc, argv);
    auto store = std::make_shared<mirl::platform::defaults::UserDefaults>(std::nullopt);
    mirl::platform::defaults::UserDefaults::replaceStandardForTesting(store);
    mirl::Preference::registerDefaults();

    std::vector<double> opens;
    for (int run = 0; run < 5; ++run) opens.push_back(openWindowMilliseconds());
    const double open = median(opens);
    // The first opening is printed beside the median because it alone bears one-time loading
    // costs.
    std::printf(
        "settings window to first painted pane: %.1f ms (first %.1f ms); budget %.0f ms; "
        "ratio %.2f\n",
        open, opens.front(), budgetMilliseconds, open / budgetMilliseconds);

    std::vector<double> lists;
    for (int run = 0; run < 5; ++run) lists.push_back(fcListMilliseconds());
    const double fcList = median(lists);

    QElapsedTimer timer;
    timer.start();
    // Timed apart from the searches, since one index serves all of them.
    const auto model = mirl::FontPickerModel::installed();
    const double index = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    constexpr int searches = 1000;
    timer.restart();
    int found = 0;
    for (int run = 0; run < searches; ++run)
        found += model.find("No Such Typeface-Regular") ? 1 : 0;
    // Nanoseconds to milliseconds, then per search: 5,000,000 ns over 1,000 searches is 0.005 ms.
    const double search = static_cast<double>(timer.nsecsElapsed()) / 1e6 / searches;
    std::printf(
        "font picker: %zu families; failed search %.4f ms, fc-list %.1f ms; ratio %.5f "
        "(index built once per launch in %.1f ms, ratio %.2f)%s\n",
        model.fontNames().size(), search, fcList, search / fcList, index, index / fcList,
        found ? " UNEXPECTED MATCH" : "");
    fs::remove_all(scratch);
    return 0;
}
