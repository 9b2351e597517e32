#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/logger.h"

class QObject;
class QScreen;
class QSlider;
class QTimer;
class QWidget;

// Screens, windows, sliders and timers. Main thread only.
namespace mirl::ScreenExtensions {

// The height of a camera housing at the top of the screen; Linux screens
// report none.
std::optional<double> cameraHousingHeight(const QScreen* screen);
// "EDR: Not supported, max potential 1.0, max current 1.0": the desktop
// offers no extended-range output to applications.
std::string formEDRMessage(const QScreen* screen);
// Three debug lines about the screen (name, main screen, frames, EDR); the
// label followed by ": nil" as a warning without a screen.
void log(const std::string& label, const QScreen* screen, const Logger::Subsystem& subsystem);
void logEDR(const std::string& label, const QScreen* screen, const Logger::Subsystem& subsystem);

// The x of the knob's centre in the slider's parent.
double knobPointPosition(const QSlider* slider);

// A timer started at once that also fires while menus are open.
QTimer* scheduledTimerInCommonMode(int intervalMilliseconds, QObject* target,
                                   std::function<void()> action, bool repeats);

}  // namespace mirl::ScreenExtensions
