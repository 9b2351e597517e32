/*
 * Writes made-up supply folders to a temporary directory and checks what PowerSupplies::list()
 * makes of them. Tests add folders through supply(), then read them back through supplies();
 * because the list is sorted by name, they can address entries by index.
 */
#include "platform/system/power_supplies.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>

namespace mirl::platform::system {
namespace {

// A fake /sys/class/power_supply: one folder per supply with its files.
class FakeSysfs : public ::testing::Test {
  protected:
    // gtest builds a new fixture for each test, so each gets its own directory and sees no
    // supplies of another.
    FakeSysfs() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirl-power-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
    }
    ~FakeSysfs() override { std::filesystem::remove_all(root_); }

    void supply(const std::string& name, const std::map<std::string, std::string>& files) {
        std::filesystem::create_directories(root_ / name);
        for (const auto& [file, value] : files) {
            std::ofstream(root_ / name / file) << value << "\n";
        }
    }
    PowerSupplies supplies() const { return PowerSupplies(root_); }

    std::filesystem::path root_;
};

TEST_F(FakeSysfs, LaptopOnBattery) {
    supply("AC", {{"type", "Mains"}, {"online", "0"}});
    supply("BAT0", {{"type", "Battery"},
                    {"status", "Discharging"},
                    {"capacity", "57"},
                    {"energy_now", "30000000"},
                    {"energy_full", "52000000"},
                    {"power_now", "10000000"}});
    auto list = supplies().list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "AC");
    EXPECT_EQ(list[0].type, PowerSupply::Type::mains);
    EXPECT_EQ(list[0].online, false);
    const PowerSupply& battery = list[1];
    EXPECT_EQ(battery.type, PowerSupply::Type::battery);
    EXPECT_EQ(battery.typeName, "Battery");
    // The status is known, so both flags are false rather than absent.
    EXPECT_EQ(battery.isCharging, false);
    EXPECT_EQ(battery.isCharged, false);
    EXPECT_EQ(battery.capacityPercent, 57);
    EXPECT_EQ(battery.minutesToEmpty, 180);  // 30 Wh at 10 W
    // Time to full is derived only while charging.
    EXPECT_EQ(battery.minutesToFull, std::nullopt);
}

TEST_F(FakeSysfs, ChargingOnMainsWithChargeFigures) {
    supply("ADP1", {{"type", "Mains"}, {"online", "1"}});
    // Without energy files the amounts come from charge, and without a capacity file the
    // percentage must be worked out.
    supply("BAT1", {{"type", "Battery"},
                    {"status", "Charging"},
                    {"charge_now", "2000000"},
                    {"charge_full", "4000000"},
                    {"current_now", "1000000"}});
    auto list = supplies().list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].isCharging, true);
    EXPECT_EQ(list[1].capacityPercent, 50);  // derived from the charge
    // The 2000000 µAh still missing take 2 hours at 1000000 µA.
    EXPECT_EQ(list[1].minutesToFull, 120);
    EXPECT_EQ(list[1].minutesToEmpty, std::nullopt);
}

TEST_F(FakeSysfs, KernelEstimatesAndFullBattery) {
    supply("BAT0", {{"type", "Battery"},
                    {"status", "Full"},
                    {"capacity", "100"},
                    {"time_to_empty_now", "5400"}});
    auto list = supplies().list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].isCharged, true);
    // 5400 seconds, taken from the kernel's file whatever the status says.
    EXPECT_EQ(list[0].minutesToEmpty, 90);
}

TEST_F(FakeSysfs, DeviceBatteriesAndOddFilesAreLeftOut) {
    supply(
        "hidpp_battery_0",
        {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}, {"status", "Discharging"}});
    // "garbage" is no number, so the percentage stays absent; there are no amounts to derive it
    // from either.
    supply("BAT0", {{"type", "Battery"}, {"capacity", "garbage"}, {"status", "Discharging"}});
    supply("BAT1", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Discharging"}});
    supply("ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "0"}});
    auto list = supplies().list();
    // The device battery is gone. Uppercase sorts before lowercase, so BAT0 and BAT1 precede the
    // USB source.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].capacityPercent, std::nullopt);
    EXPECT_EQ(list[2].type, PowerSupply::Type::usb);
}

TEST_F(FakeSysfs, DesktopWithoutBatteries) {
    // Here the root exists but is empty; on the next line it does not exist at all.
    EXPECT_TRUE(supplies().list().empty());
    EXPECT_TRUE(PowerSupplies(root_ / "missing").list().empty());
}

}  // namespace
}  // namespace mirl::platform::system
