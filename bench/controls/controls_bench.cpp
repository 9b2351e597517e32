// Speed of the control bar's hot paths: the seek bar's paint and the model
// update of one UI tick. Prints each against the 0.3 ms budget and against a
// plain QSlider of the same size painted in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "controls/player_controls_model.h"
#include "controls/player_controls_view.h"
#include "controls/player_title_bar_view.h"
#include "controls/seek_slider_view.h"
#include "platform/defaults/user_defaults.h"
#include "preferences/preference.h"

namespace {

// In nanoseconds, the unit the collector stores, so a result of 150,000 ns gives a budget ratio of
// 0.50.
constexpr double budgetNanoseconds = 300'000;

// Renders without a window having to be shown. Passing DrawChildren alone leaves out the default
// DrawWindowBackground flag, so filling the background is not part of the measured cost. The image
// is not cleared between calls, and each iteration paints over the last.
void paintInto(QWidget& widget, QImage& image) {
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

void BM_PlainSliderPaint1000(benchmark::State& state) {
    QSlider slider(Qt::Horizontal);
    slider.resize(1000, 22);
    slider.setValue(50);
    QImage image(1000, 22, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) paintInto(slider, image);
}

void BM_SeekBarPaint1000(benchmark::State& state) {
    mirl::SeekSliderView view;
    view.resize(1000, 22);
    view.setSeekEnabled(true);
    view.setValue(0.5);
    QImage image(1000, 22, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) paintInto(view, image);
}

// Both views are attached to one model before timing starts, so work they do synchronously on its
// changes counts. The loop processes no events itself, so repaints merely scheduled with update()
// do not.
void BM_ModelUpdatePerUITick(benchmark::State& state) {
    auto model = std::make_shared<mirl::PlayerControlsModel>(nullptr);
    model->setHasMedia(true);
    model->setHasAudio(true);
    mirl::PlayerControlsView bar(model, 1000);
    mirl::PlayerTitleBarView title(model, 1000);
    bar.resize(1000, bar.height());
    double position = 0;
    for (auto _ : state) {
        // The position differs on every pass, while the setters below repeat the same values, as
        // in steady playback.
        position += 0.1;
        model->setDuration(3600);
        model->synchronizePlaybackPosition(position, mirl::PlayerControlsModel::uptime());
        model->setSpeedValue(1);
        model->setPaused(false);
        model->setVolumeValue(80);
    }
}

BENCHMARK(BM_PlainSliderPaint1000);
BENCHMARK(BM_SeekBarPaint1000);
BENCHMARK(BM_ModelUpdatePerUITick);

// Keeps each benchmark's real time per iteration for the summary.
class Collector : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // The adjusted time comes in the run's own unit: 2.5 µs is stored as 2500. The
            // registrations above set no unit, so they report nanoseconds by default and take the
            // factor 1.
            nanoseconds[run.benchmark_name()] =
                run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1000 : 1);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    mirl::platform::defaults::UserDefaults::replaceStandardForTesting(
        std::make_shared<mirl::platform::defaults::UserDefaults>(std::nullopt));
    mirl::Preference::registerDefaults();
    // Must exist before the benchmarks construct their widgets. It also removes the Qt options it
    // recognises from argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    // A benchmark left out by a filter has no entry, and operator[] then yields 0. The check on
    // reference below avoids dividing by it. With 60,000 ns against 40,000 ns for the slider, the
    // line shows 0.0600 ms, 0.20 and 1.50x.
    const double reference = collector.nanoseconds["BM_PlainSliderPaint1000"];
    for (const char* name : {"BM_SeekBarPaint1000", "BM_ModelUpdatePerUITick"}) {
        const double ns = collector.nanoseconds[name];
        std::printf(
            "%-26s %8.4f ms  budget ratio %.2f (<= 1 meets 0.3 ms)  vs plain slider %.2fx\n", name,
            ns / 1e6, ns / budgetNanoseconds, reference > 0 ? ns / reference : 0);
    }
    mirl::platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    return 0;
}
