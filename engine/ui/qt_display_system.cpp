/*
 * Answers display queries from the running QGuiApplication's screens. Ids are handed out per
 * screen name as names are first met, and the query methods turn an id back into a screen by
 * walking the current screens and comparing ids, so an id whose screen has gone stops resolving.
 * The methods then fall back to false, empty bounds, no mode or the no-monitor number. Model and
 * vendor numbers take one more step, from the screen's name to the EDID of the DRM connector with
 * that name.
 */
#include "engine/ui/qt_display_system.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace mirl {
namespace {

// The result code for "no connection to the window server".
constexpr std::int32_t kInvalidConnection = 1002;

// Both numbers come from the EDID's base block and are kept as plain integers, not as the
// three-letter manufacturer code.
struct EdidNumbers {
    std::uint32_t vendor;
    std::uint32_t model;
};

// The manufacturer and product codes of the monitor on a DRM connector such
// as "card0-HDMI-A-1", found by the connector's name ("HDMI-A-1").
std::optional<EdidNumbers> edidNumbers(const std::string& connector) {
    // With an error code the iterator starts out as the end iterator when the directory can't be
    // opened, so a system without it simply yields no numbers.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/drm", error)) {
        const std::string name = entry.path().filename().string();
        // Only the first dash splits card from connector: "card0-HDMI-A-1" is cut at index 5 and
        // leaves "HDMI-A-1". Entries without a dash, such as "card0", are no connectors.
        const auto dash = name.find('-');
        if (dash == std::string::npos || name.substr(dash + 1) != connector) continue;
        std::ifstream file(entry.path() / "edid", std::ios::binary);
        std::vector<unsigned char> edid((std::istreambuf_iterator<char>(file)), {});
        // An EDID base block is 128 bytes. An unreadable or empty file gives a shorter vector,
        // which must not be indexed below.
        if (edid.size() < 128) return std::nullopt;
        // The manufacturer is stored high byte first, the product low byte first: bytes 8 to 11 of
        // 12 34 78 56 (hex) give vendor 0x1234 and model 0x5678.
        return EdidNumbers{static_cast<std::uint32_t>(edid[8] << 8 | edid[9]),
                           static_cast<std::uint32_t>(edid[10] | edid[11] << 8)};
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t QtDisplaySystem::idFor(const std::string& name) {
    const auto found = ids_.find(name);
    if (found != ids_.end()) return found->second;
    // Names are never removed from the map, so size plus one is always a fresh id; the first is 1.
    const auto id = static_cast<std::uint32_t>(ids_.size() + 1);
    ids_.emplace(name, id);
    return id;
}

QScreen* QtDisplaySystem::screen(std::uint32_t id) {
    if (!qGuiApp) return nullptr;
    for (QScreen* candidate : QGuiApplication::screens()) {
        // The lookup may itself hand out ids to screens not met before, so it changes the map even
        // when it finds nothing.
        if (idFor(candidate->name().toStdString()) == id) return candidate;
    }
    return nullptr;
}

std::int32_t QtDisplaySystem::onlineDisplayList(std::uint32_t maxDisplays,
                                                std::vector<std::uint32_t>* ids,
                                                std::uint32_t* count) {
    // The outputs are left untouched on this path.
    if (!qGuiApp) return kInvalidConnection;
    const auto screens = QGuiApplication::screens();
    std::uint32_t listed = 0;
    if (ids) ids->clear();
    for (QScreen* candidate : screens) {
        const std::uint32_t id = idFor(candidate->name().toStdString());
        if (ids) {
            // The limit applies only when ids are collected. With three screens and a limit of 2
            // the caller gets two ids and a count of 2; with null ids the limit is ignored and the
            // count is 3, which lets a caller ask for the size first.
            if (listed == maxDisplays) break;
            ids->push_back(id);
        }
        ++listed;
    }
    *count = listed;
    return 0;
}

bool QtDisplaySystem::isBuiltin(std::uint32_t id) {
    const QScreen* s = screen(id);
    if (!s) return false;
    const QString name = s->name();
    // Internal panels are told by the connector type at the start of the screen's name.
    return name.startsWith("eDP") || name.startsWith("LVDS") || name.startsWith("DSI");
}

bool QtDisplaySystem::isMain(std::uint32_t id) {
    QScreen* s = screen(id);
    return s && s == QGuiApplication::primaryScreen();
}

bool QtDisplaySystem::isInMirrorSet(std::uint32_t id) {
    QScreen* s = screen(id);
    if (!s) return false;
    for (QScreen* other : QGuiApplication::screens()) {
        // Mirrored screens show the same part of the virtual desktop, so equal position and size
        // mark them.
        if (other != s && other->geometry() == s->geometry()) return true;
    }
    return false;
}

bool QtDisplaySystem::isOnline(std::uint32_t id) { return screen(id) != nullptr; }

bool QtDisplaySystem::isAsleep(std::uint32_t) { return false; }

std::uint32_t QtDisplaySystem::modelNumber(std::uint32_t id) {
    const QScreen* s = screen(id);
    if (!s) return kNoMonitor;
    const auto edid = edidNumbers(s->name().toStdString());
    // A screen that is there but has no usable EDID gets the generic model, distinct from the
    // number for an unknown id.
    return edid ? edid->model : kGenericModel;
}

std::uint32_t QtDisplaySystem::vendorNumber(std::uint32_t id) {
    const QScreen* s = screen(id);
    if (!s) return kNoMonitor;
    const auto edid = edidNumbers(s->name().toStdString());
    return edid ? edid->vendor : kUnknownVendor;
}

DisplayBounds QtDisplaySystem::bounds(std::uint32_t id) {
    const QScreen* s = screen(id);
    if (!s) return {};
    const QRect geometry = s->geometry();
    return {double(geometry.x()), double(geometry.y()), double(geometry.width()),
            double(geometry.height())};
}

std::optional<DisplayMode> QtDisplaySystem::currentMode(std::uint32_t id) {
    const QScreen* s = screen(id);
    if (!s) return std::nullopt;
    const double ratio = s->devicePixelRatio();
    // Qt's geometry is in device-independent pixels, so the ratio brings it back to device pixels:
    // 1280 by 720 at 1.5 gives 1920 by 1080. Rounding avoids losing a pixel to a fractional
    // product.
    return DisplayMode{static_cast<int>(std::lround(s->geometry().width() * ratio)),
                       static_cast<int>(std::lround(s->geometry().height() * ratio)),
                       s->refreshRate(), DisplayMode::kNativeFlag};
}

std::vector<DisplayMode> QtDisplaySystem::allModes(std::uint32_t id) {
    if (auto mode = currentMode(id)) return {*mode};
    return {};
}

}  // namespace mirl
