/*
 * Takes a snapshot of one display and turns it into multi-line text. The constructor reads the
 * built-in flag, the model and vendor numbers and the native modes once; description() combines
 * these with state it queries afresh by display id, such as bounds and current mode. The system is
 * not kept, so callers pass it in again for each description.
 */
#include "engine/display.h"

#include <charconv>

#include "engine/rate_formatter.h"

namespace mirl {
namespace {

// Doubles the way the log has always shown them: shortest round-trip form,
// with ".0" on whole numbers.
std::string formatDouble(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // The "e" and "n" leave exponents, "inf" and "nan" alone: 1920 becomes "1920.0", while 59.94
    // and 1e+30 stay as they are.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// The no-monitor value is tested first, then the caller's own special value, since model and
// vendor each have a different one; other numbers are printed in decimal.
std::string monitorNumber(std::uint32_t number, std::uint32_t special, const char* specialName) {
    if (number == DisplaySystem::kNoMonitor) return "no monitor associated with display";
    if (number == special) return specialName;
    return std::to_string(number);
}

}  // namespace

std::string DisplayMode::shortDescription() const {
    return std::to_string(width) + "x" + std::to_string(height) + " @ " +
           RateFormatter::shared().string(refreshRate);
}

Display::Display(std::uint32_t id, DisplaySystem& system)
    : displayId(id),
      isBuiltin(system.isBuiltin(id)),
      modelNumber(system.modelNumber(id)),
      vendorNumber(system.vendorNumber(id)) {
    // Non-native modes are dropped here, and the rest keep the system's order, which the
    // description repeats.
    for (const DisplayMode& mode : system.allModes(id)) {
        if (mode.isNative()) displayModes.push_back(mode);
    }
}

std::string Display::description(DisplaySystem& system) const {
    std::string text = "Display " + std::to_string(displayId);
    std::vector<const char*> attributes;
    if (isBuiltin) attributes.push_back("builtin");
    if (system.isMain(displayId)) attributes.push_back("main");
    if (system.isInMirrorSet(displayId)) attributes.push_back("in mirror set");
    if (system.isOnline(displayId)) attributes.push_back("online");
    if (system.isAsleep(displayId)) attributes.push_back("asleep");
    // With no attribute set the parentheses are left out too, giving "Display 1:" rather than
    // "Display 1 ():".
    if (!attributes.empty()) {
        text += " (";
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            if (i > 0) text += ", ";
            text += attributes[i];
        }
        text += ")";
    }
    text += ":";
    text += "\n  Model: " + monitorNumber(modelNumber, DisplaySystem::kGenericModel, "generic");
    text += "\n  Vendor: " + monitorNumber(vendorNumber, DisplaySystem::kUnknownVendor, "unknown");
    const DisplayBounds bounds = system.bounds(displayId);
    text += "\n  Bounds: (" + formatDouble(bounds.x) + ", " + formatDouble(bounds.y) + ", " +
            formatDouble(bounds.width) + ", " + formatDouble(bounds.height) + ")";
    // A display without a current mode gets no "Mode" line.
    if (const auto mode = system.currentMode(displayId)) {
        text += "\n  Mode: " + mode->shortDescription();
    }
    text += "\n  Native modes:";
    for (const DisplayMode& mode : displayModes) text += "\n    " + mode.shortDescription();
    return text;
}

}  // namespace mirl
