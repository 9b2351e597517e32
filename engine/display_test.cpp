/*
 * Checks the display diagnostics from the rate text up to the controller's log lines, with a fake
 * windowing system in place of the real one. Tests fill the fake's map with display properties;
 * the fixture's `order` list separately decides which ids a listing returns. The fixture hands the
 * fake to a fresh controller but keeps a raw pointer, so a test can plug in displays or make
 * listings fail between passes. Log output is caught in a string, which tests clear before a pass
 * to see only what that pass wrote.
 */
#include "engine/display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "engine/display_controller.h"
#include "engine/rate_formatter.h"
#include "foundation/logger.h"

namespace mirl {

// Reaches the private constructor as a friend, which std::make_unique could not do. A controller
// per test starts with no records, whereas shared() would carry them from one test to the next.
struct DisplayControllerTestAccess {
    static std::unique_ptr<DisplayController> make() {
        return std::unique_ptr<DisplayController>(new DisplayController());
    }
};

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct FakeDisplay {
    bool builtin = false, main = false, mirrored = false, online = false, asleep = false;
    // 1815 is 0x717, the generic model number, so an untouched fake display is described as
    // "generic" and "unknown".
    std::uint32_t model = 1815, vendor = DisplaySystem::kUnknownVendor;
    DisplayBounds bounds;
    std::optional<DisplayMode> current;
    std::vector<DisplayMode> modes;
};

// Lookups use operator[], so asking about an id that was never set up adds a default display
// rather than failing.
class FakeDisplaySystem : public DisplaySystem {
  public:
    std::map<std::uint32_t, FakeDisplay> displays;
    std::vector<std::uint32_t> order;
    std::int32_t listResult = 0;
    int listCalls = 0;

    std::int32_t onlineDisplayList(std::uint32_t maxDisplays, std::vector<std::uint32_t>* ids,
                                   std::uint32_t* count) override {
        ++listCalls;
        // A failing listing leaves `ids` and `count` as the caller set them.
        if (listResult != 0) return listResult;
        // Without `ids` the limit is ignored and the full number is reported; with it, `count` is
        // the number of ids written. For order {1, 2} and a limit of 1, that gives 2 and then 1.
        if (ids)
            ids->assign(order.begin(),
                        order.begin() + std::min<std::size_t>(maxDisplays, order.size()));
        *count = ids ? static_cast<std::uint32_t>(ids->size())
                     : static_cast<std::uint32_t>(order.size());
        return 0;
    }
    bool isBuiltin(std::uint32_t id) override { return displays[id].builtin; }
    bool isMain(std::uint32_t id) override { return displays[id].main; }
    bool isInMirrorSet(std::uint32_t id) override { return displays[id].mirrored; }
    bool isOnline(std::uint32_t id) override { return displays[id].online; }
    bool isAsleep(std::uint32_t id) override { return displays[id].asleep; }
    std::uint32_t modelNumber(std::uint32_t id) override { return displays[id].model; }
    std::uint32_t vendorNumber(std::uint32_t id) override { return displays[id].vendor; }
    DisplayBounds bounds(std::uint32_t id) override { return displays[id].bounds; }
    std::optional<DisplayMode> currentMode(std::uint32_t id) override {
        return displays[id].current;
    }
    std::vector<DisplayMode> allModes(std::uint32_t id) override { return displays[id].modes; }
};

// The low bits 0x3 are set either way, so isNative() has to test its own bit and not merely find
// the flags non-zero.
DisplayMode mode(int w, int h, double rate, bool native = true) {
    return DisplayMode{w, h, rate, native ? DisplayMode::kNativeFlag | 0x3 : 0x3u};
}

// Digits past the third are cut, not rounded: 59.9999 gives 59.999, not 60. Trailing zeros go too,
// so 59.94005994 is cut to 59.940 and shown as 59.94.
TEST(RateFormatterTest, CutsToThreeFractionDigits) {
    const RateFormatter formatter('.');
    const std::pair<double, const char*> cases[] = {
        {59.94005994, "59.94 Hz"},
        {59.9999, "59.999 Hz"},
        {0, "0 Hz"},
        {60, "60 Hz"},
        {29.97, "29.97 Hz"},
        {119.88, "119.88 Hz"},
        {143.9999999, "143.999 Hz"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(formatter.string(rate), text) << rate;
    EXPECT_EQ(RateFormatter(',').string(59.94005994), "59,94 Hz");
}

TEST(DisplayModeTest, NativeFlagAndShortDescription) {
    EXPECT_TRUE(mode(1920, 1080, 60).isNative());
    EXPECT_FALSE(mode(1920, 1080, 60, false).isNative());
    EXPECT_EQ(mode(1920, 1080, 60).shortDescription(), "1920x1080 @ 60 Hz");
}

TEST(DisplayTest, DescriptionListsAttributesMonitorBoundsAndNativeModes) {
    FakeDisplaySystem system;
    FakeDisplay& one = system.displays[1];
    one.builtin = one.main = one.online = true;
    one.model = 41234;
    one.vendor = 1552;
    one.bounds = {0, 0, 1512, 982};
    one.current = mode(3024, 1964, 120);
    // The middle mode lacks the native flag, so two of the three are kept, in their given order.
    // The last one also shows the rate being cut inside the full text.
    one.modes = {mode(3024, 1964, 120), mode(1512, 982, 60, false), mode(3024, 1964, 59.94005994)};
    const Display display(1, system);
    EXPECT_EQ(display.displayModes.size(), 2u);
    // The constructor fills in no product name, even for a display with known model and vendor
    // numbers.
    EXPECT_FALSE(display.productName);
    EXPECT_EQ(display.description(system),
              "Display 1 (builtin, main, online):\n"
              "  Model: 41234\n"
              "  Vendor: 1552\n"
              "  Bounds: (0.0, 0.0, 1512.0, 982.0)\n"
              "  Mode: 3024x1964 @ 120 Hz\n"
              "  Native modes:\n"
              "    3024x1964 @ 120 Hz\n"
              "    3024x1964 @ 59.94 Hz");
}

// With no attribute set the parentheses vanish, and without a current mode the "Mode" line does
// too, but the "Native modes:" heading stays above an empty list.
TEST(DisplayTest, NoAttributesNoModeAndSpecialMonitorNumbers) {
    FakeDisplaySystem system;
    system.displays[7].bounds = {-1920.5, 0, 1920, 1080};
    EXPECT_EQ(Display(7, system).description(system),
              "Display 7:\n  Model: generic\n  Vendor: unknown\n  Bounds: (-1920.5, 0.0, 1920.0, "
              "1080.0)\n  Native modes:");
    // The no-monitor number is worded the same for model and vendor; the attributes follow a fixed
    // order, joined by commas.
    FakeDisplay& eight = system.displays[8];
    eight.mirrored = eight.asleep = true;
    eight.model = eight.vendor = DisplaySystem::kNoMonitor;
    EXPECT_THAT(Display(8, system).description(system),
                ::testing::StartsWith("Display 8 (in mirror set, asleep):\n  Model: no monitor "
                                      "associated with display\n  Vendor: no monitor associated "
                                      "with display\n"));
}

class DisplayControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Logger::TestConfiguration logging;
        // The callback captures the fixture and writes to its `log_`, so it must not be called
        // once the fixture is gone; TearDown resets the logger while the members still exist.
        logging.standardOutput = [this](std::string_view line) { log_ += line; };
        logging.logsFolder =
            std::filesystem::path(MIRL_BINARY_DIR) / "test-scratch" / "display-logs";
        Logger::configureForTesting(logging);
        auto system = std::make_unique<FakeDisplaySystem>();
        // Taken before the move, which empties `system`. The controller owns the fake from then
        // on, so this pointer is good only while the controller keeps it.
        system_ = system.get();
        controller_ = DisplayControllerTestAccess::make();
        controller_->setDisplaySystem(std::move(system));
    }
    void TearDown() override { Logger::resetForTesting(); }

    void connect(std::uint32_t id) {
        system_->displays[id].online = true;
        system_->order.push_back(id);
    }

    FakeDisplaySystem* system_ = nullptr;
    std::unique_ptr<DisplayController> controller_;
    std::string log_;
};

TEST_F(DisplayControllerTest, DescribesEachDisplayOnce) {
    connect(1);
    system_->displays[1].main = system_->displays[1].builtin = true;
    controller_->addNewDisplays();
    EXPECT_THAT(log_, HasSubstr("[mirl][d] Display 1 (builtin, main, online):"));
    log_.clear();
    // One display online and one record held: the pass ends after the count.
    controller_->addNewDisplays();
    EXPECT_EQ(log_, "");

    // Now two are online against one record, so the ids are fetched; 1 is skipped as known and
    // only 2 is logged.
    connect(2);
    controller_->addNewDisplays();
    EXPECT_THAT(log_, HasSubstr("Display 2 (online):"));
    EXPECT_THAT(log_, Not(HasSubstr("Display 1")));
    EXPECT_EQ(controller_->displays().size(), 2u);
}

TEST_F(DisplayControllerTest, AReplacedDisplayKeepsTheCountAndIsNotDescribed) {
    connect(1);
    controller_->addNewDisplays();
    log_.clear();
    // Display 3 takes the place of 1, so the count is still 1 and equals the single record; the
    // ids are not fetched.
    system_->order = {3};
    controller_->addNewDisplays();
    EXPECT_EQ(log_, "");
}

TEST_F(DisplayControllerTest, AFailedListingIsLoggedAndRetriedLater) {
    connect(1);
    const std::pair<std::int32_t, const char*> codes[] = {
        {1000, "A general failure occurred"},
        {1011,
         "The requested operation could not be completed as the indicated resources were not "
         "found"},
        {1005, "Unrecognized core graphics return code"},
    };
    for (const auto& [code, text] : codes) {
        log_.clear();
        system_->listResult = code;
        controller_->addNewDisplays();
        EXPECT_THAT(log_,
                    HasSubstr(std::string("[mirl][e] Core graphics method CGGetOnlineDisplayList "
                                          "failed: ") +
                              text + " (" + std::to_string(code) + ")"));
        // The failed count query stored nothing, which is what lets a later pass describe the
        // display.
        EXPECT_TRUE(controller_->displays().empty());
    }
    // The count of 1 now differs from the zero records, so the display is logged although it was
    // connected before the failures.
    system_->listResult = 0;
    log_.clear();
    controller_->addNewDisplays();
    EXPECT_THAT(log_, HasSubstr("Display 1 (online):"));
}

TEST(DisplayControllerResultTest, DescribesEveryKnownCode) {
    EXPECT_EQ(DisplayController::describeResult(0),
              "The requested operation was completed successfully");
    EXPECT_EQ(
        DisplayController::describeResult(1001),
        "One or more of the parameters passed to a function are invalid. Check for NULL pointers");
    // The expected text is split at other places than in the source; adjacent literals join, so
    // only the spaces at the seams matter.
    EXPECT_EQ(DisplayController::describeResult(1006),
              "Return value from obsolete function stubs present for binary compatibility, but not "
              "typically called");
    EXPECT_EQ(DisplayController::describeResult(1009), "Unrecognized core graphics return code");
}

}  // namespace
}  // namespace mirl
