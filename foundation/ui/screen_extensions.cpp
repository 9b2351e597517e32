/*
 * Describes screens for the log, works out where a slider's knob lies and starts timers that
 * belong to an object. Both log functions turn a missing screen into a warning and take their EDR
 * line from formEDRMessage.
 */
#include "foundation/ui/screen_extensions.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWidget>

#include "foundation/cg_rect.h"
#include "foundation/double_extensions.h"

namespace mirl::ScreenExtensions {

namespace {
std::string rect(const QRect& r) {
    return CGRect(r.x(), r.y(), r.width(), r.height()).description();
}
std::string name(const QScreen* screen) { return screen->name().toStdString(); }
}  // namespace

std::optional<double> cameraHousingHeight(const QScreen*) { return std::nullopt; }

std::string formEDRMessage(const QScreen*) {
    // Neither value exceeds 1.0, so the text is the same for all screens and the pointer is not
    // read.
    double potential = 1.0, current = 1.0;
    return std::string("EDR: ") + (potential > 1.0 ? "Supported" : "Not supported") +
           ", max potential " + doubleDescription(potential) + ", max current " +
           doubleDescription(current);
}

void log(const std::string& label, const QScreen* screen, const Logger::Subsystem& subsystem) {
    if (!screen) {
        Logger::log(label + ": nil", Logger::Level::warning, subsystem);
        return;
    }
    // The lambda captures by reference, so it may run only while this call lasts.
    Logger::log(
        [&] {
            std::string text = label + ", " + name(screen);
            if (screen == QGuiApplication::primaryScreen()) text += " (main screen)";
            int number =
                static_cast<int>(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen)));
            // indexOf gives -1 for a screen that is not in the list; the number is then left out.
            if (number >= 0) text += ", on display " + std::to_string(number);
            text += ":\n  Frame: " + rect(screen->geometry()) + ", visible " +
                    rect(screen->availableGeometry()) + "\n  " + formEDRMessage(screen);
            return text;
        },
        Logger::Level::debug, subsystem);
}

void logEDR(const std::string& label, const QScreen* screen, const Logger::Subsystem& subsystem) {
    if (!screen) {
        Logger::log(label + ": nil", Logger::Level::warning, subsystem);
        return;
    }
    Logger::log(label + ", " + name(screen) + ":\n  " + formEDRMessage(screen),
                Logger::Level::debug, subsystem);
}

double knobPointPosition(const QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    double thickness = slider->style()->pixelMetric(QStyle::PM_SliderLength, &option, slider);
    double range = slider->maximum() - slider->minimum();
    // The range is a double, so the division keeps its fraction; equal ends give 0 instead of a
    // division by zero.
    double fraction = range == 0 ? 0 : (slider->value() - slider->minimum()) / range;
    // The knob's centre travels the width less one knob. At x 0, width 110, knob 10 and a quarter
    // of the range it is 5 + 100 * 0.25 = 30.
    return slider->x() + thickness * 0.5 + (slider->width() - thickness) * fraction;
}

QTimer* scheduledTimerInCommonMode(int intervalMilliseconds, QObject* target,
                                   std::function<void()> action, bool repeats) {
    auto* timer = new QTimer(target);
    timer->setInterval(intervalMilliseconds);
    timer->setSingleShot(!repeats);
    // The target is both parent and context: when it is destroyed the timer goes too and the
    // action no longer runs. A timer that does not repeat stays allocated until then.
    QObject::connect(timer, &QTimer::timeout, target, std::move(action));
    timer->start();
    return timer;
}

}  // namespace mirl::ScreenExtensions
