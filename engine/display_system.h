#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirl {

// One mode of a display: pixel size, refresh rate (Hz, 0 when unknown) and
// the mode flags of the display server.
struct DisplayMode {
    static constexpr std::uint32_t kNativeFlag = 0x2000000;

    int width = 0;
    int height = 0;
    double refreshRate = 0;
    std::uint32_t ioFlags = 0;

    bool isNative() const { return (ioFlags & kNativeFlag) != 0; }
    // "1920x1080 @ 60 Hz"
    std::string shortDescription() const;
};

struct DisplayBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// What the display diagnostics ask of the windowing system. Listing calls
// return a result code: 0 for success, otherwise one of the codes that
// DisplayController knows how to describe.
class DisplaySystem {
  public:
    static constexpr std::uint32_t kNoMonitor = 0xFFFFFFFF;
    static constexpr std::uint32_t kGenericModel = 0x717;
    static constexpr std::uint32_t kUnknownVendor = 0x756E6B6E;

    virtual ~DisplaySystem() = default;

    // Up to `maxDisplays` ids when `ids` is given, and the number of online
    // displays in `count`.
    virtual std::int32_t onlineDisplayList(std::uint32_t maxDisplays,
                                           std::vector<std::uint32_t>* ids,
                                           std::uint32_t* count) = 0;
    virtual bool isBuiltin(std::uint32_t id) = 0;
    virtual bool isMain(std::uint32_t id) = 0;
    virtual bool isInMirrorSet(std::uint32_t id) = 0;
    virtual bool isOnline(std::uint32_t id) = 0;
    virtual bool isAsleep(std::uint32_t id) = 0;
    virtual std::uint32_t modelNumber(std::uint32_t id) = 0;
    virtual std::uint32_t vendorNumber(std::uint32_t id) = 0;
    virtual DisplayBounds bounds(std::uint32_t id) = 0;
    virtual std::optional<DisplayMode> currentMode(std::uint32_t id) = 0;
    // Every mode the display offers, in the system's order; empty when the
    // display has gone.
    virtual std::vector<DisplayMode> allModes(std::uint32_t id) = 0;
};

}  // namespace mirl
