// mirl-probe controls: builds the control bar alone, over a dark stand-in for
// the video, so its layout and drawing can be checked from a terminal.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>

#include "controls/liquid_icon_button.h"
#include "controls/native_time_label.h"
#include "controls/player_controls_model.h"
#include "controls/player_controls_view.h"
#include "controls/seek_slider_view.h"
#include "platform/defaults/user_defaults.h"
#include "preferences/preference.h"
#include "tools/probe/probe_command.h"

namespace {

// A width of 0 means none was given, which parse refuses. The fraction is the share of the clip's
// duration at which the position stands.
struct Options {
    double width = 0;
    double fraction = 0.25;
    std::string screenshot;
    bool dumpTree = false;
};

// Prints its own message before returning false, so the caller only has to return a status. An
// option that lacks its value, such as a final "--width", falls through to the "unexpected
// argument" message.
bool parse(const std::vector<std::string>& args, Options& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        try {
            if (arg == "--width" && hasValue) {
                options.width = std::stod(args[++i]);
            } else if (arg == "--fraction" && hasValue) {
                options.fraction = std::stod(args[++i]);
            } else if (arg == "--screenshot" && hasValue) {
                options.screenshot = args[++i];
            } else if (arg == "--dump-tree") {
                options.dumpTree = true;
            } else {
                std::fprintf(stderr, "mirl-probe controls: unexpected argument '%s'\n",
                             arg.c_str());
                return false;
            }
        } catch (const std::exception&) {
            // std::stod throws both for text that is no number and for one out of range. The
            // reference arg was bound before the index moved on, so the message names the option
            // and not its value.
            std::fprintf(stderr, "mirl-probe controls: '%s' needs a number\n", arg.c_str());
            return false;
        }
    }
    // Written as a negation so that NaN, for which every comparison is false, is refused too.
    if (!(options.width > 0)) {
        std::fprintf(stderr, "mirl-probe controls: --width W (points, above 0) is required\n");
        return false;
    }
    return true;
}

// The controls the dump cares about are named by their C++ type; other widgets get the name Qt's
// meta-object holds, which for a class without Q_OBJECT is that of its nearest base that has it.
std::string kindOf(const QWidget* widget) {
    if (dynamic_cast<const mirl::LiquidIconButton*>(widget)) return "LiquidIconButton";
    if (dynamic_cast<const mirl::SeekSliderView*>(widget)) return "SeekSliderView";
    if (dynamic_cast<const mirl::NativeTimeLabel*>(widget)) return "NativeTimeLabel";
    if (dynamic_cast<const mirl::PlayerControlsView*>(widget)) return "PlayerControlsView";
    return widget->metaObject()->className();
}

// Prints the widget and then its children, two spaces deeper at each level, and adds each
// LiquidIconButton to the running count. Positions are relative to the parent: "10,4 300x20" is 10
// right of and 4 below the parent's corner.
void dump(const QWidget* widget, int depth, int& buttons) {
    const QRect g = widget->geometry();
    const std::string kind = kindOf(widget);
    std::string line = std::string(depth * 2, ' ') + kind;
    if (!widget->objectName().isEmpty()) line += " \"" + widget->objectName().toStdString() + "\"";
    line += " " + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
            std::to_string(g.width()) + "x" + std::to_string(g.height());
    if (!widget->isEnabled()) line += " disabled";
    // isHidden tells whether this widget itself is hidden; one that is unseen only because its
    // parent is hidden does not get the word.
    if (widget->isHidden()) line += " hidden";
    if (const auto* button = dynamic_cast<const mirl::LiquidIconButton*>(widget)) {
        ++buttons;
        line +=
            " symbol=" + button->symbol() + " label=\"" + button->toolTip().toStdString() + "\"";
    }
    if (const auto* seek = dynamic_cast<const mirl::SeekSliderView*>(widget)) {
        line += " value=" + std::to_string(seek->value());
    }
    if (const auto* label = dynamic_cast<const QLabel*>(widget)) {
        line += " text=\"" + label->text().toStdString() + "\"";
    }
    std::printf("%s\n", line.c_str());
    // The children of a QObject can include layouts and other objects that are not widgets; the
    // cast skips them.
    for (const QObject* child : widget->children()) {
        if (const auto* w = qobject_cast<const QWidget*>(child)) dump(w, depth + 1, buttons);
    }
}

// The stand-in for the video: a dark gradient the bar floats over.
class Backdrop : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(40, 60, 90));
        gradient.setColorAt(1, QColor(10, 10, 14));
        painter.fillRect(rect(), gradient);
    }
};

// Returns 2 for bad arguments, 1 when the screenshot cannot be written and 0 otherwise.
int runControls(const std::vector<std::string>& args) {
    Options options;
    if (!parse(args, options)) return 2;

    // The bar is built on settings of this process's own, so the user's stored ones do not affect
    // the result. The swap comes before the defaults are registered and before the model exists.
    mirl::platform::defaults::UserDefaults::replaceStandardForTesting(
        std::make_shared<mirl::platform::defaults::UserDefaults>(std::nullopt));
    mirl::Preference::registerDefaults();
    // QApplication keeps references to argc and argv, so both are declared before it and outlive
    // it.
    int argc = 1;
    char name[] = "mirl-probe";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    // The block below destroys the window, the bar and the model while the application still
    // exists and before the settings are put back.
    int status = 0;
    {
        auto model = std::make_shared<mirl::PlayerControlsModel>(nullptr);
        model->setHasMedia(true);
        model->setHasAudio(true);
        model->setIsPlayable(true);
        model->setTitle("Probe clip");
        // 3725 seconds is 1:02:05, long enough to need hours in the time labels. The default
        // fraction of 0.25 puts the position at 931.25 seconds.
        model->setDuration(3725);
        model->setPosition(options.fraction * 3725);

        Backdrop window;
        const int width = static_cast<int>(options.width);
        // The window is the bar's parent and deletes it.
        auto* bar = new mirl::PlayerControlsView(model, options.width, &window);
        // Leaves 40 points of backdrop above the bar, which sits at the bottom edge: a bar 60 high
        // gives a window of 100 with the bar at y 40.
        const int height = bar->height() + 40;
        window.resize(width, height);
        bar->setGeometry(0, height - bar->height(), width, bar->height());
        window.show();
        // Handles the events that showing the window has queued, so the dump and the screenshot
        // see it after them.
        QApplication::processEvents();

        if (options.dumpTree) {
            int buttons = 0;
            std::printf("tier %s\n", mirl::LiquidBarTiers::name(bar->tier()).data());
            dump(bar, 0, buttons);
            std::printf("buttons %d\n", buttons);
        }
        if (!options.screenshot.empty()) {
            // grab paints the window and its children into an image. The size printed is in
            // points; on a scaled display the image can have more pixels.
            if (window.grab().save(QString::fromStdString(options.screenshot), "PNG")) {
                std::printf("screenshot %s %dx%d\n", options.screenshot.c_str(), width, height);
            } else {
                std::fprintf(stderr, "mirl-probe controls: cannot write %s\n",
                             options.screenshot.c_str());
                // Only records the failure, so the clean-up below still runs.
                status = 1;
            }
        }
    }
    mirl::platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
    return status;
}

const mirl::probe::Registration registration{
    "controls", "controls --width W [--fraction F] [--screenshot PNG] [--dump-tree]", runControls};

}  // namespace
