/*
 * Checks the lookups against a temporary folder with known contents, then against the real
 * /proc/cpuinfo.
 */
#include "platform/system/machine_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace mirl::platform::system {
namespace {

TEST(MachineInfoTest, ModelAndProcessorFromFixedFiles) {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirl-dmi-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string.
    std::filesystem::path root = mkdtemp(pattern.data());
    std::ofstream(root / "sys_vendor") << "LENOVO\n";
    std::ofstream(root / "product_name") << "20XW0055GE \n";
    // The second processor's brand differs, so the comparison below also proves that the first one
    // found wins.
    std::ofstream(root / "cpuinfo") << "processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                       "model name\t: Intel(R) Core(TM) i7-1165G7 @ 2.80GHz\n\n"
                                       "processor\t: 1\nmodel name\t: ignored\n";
    EXPECT_EQ(MachineInfo::model(root), "LENOVO 20XW0055GE");
    EXPECT_EQ(MachineInfo::processorBrand(root / "cpuinfo"),
              "Intel(R) Core(TM) i7-1165G7 @ 2.80GHz");
    // With one of the two names gone, the other must stand alone without a joining space.
    std::filesystem::remove(root / "sys_vendor");
    EXPECT_EQ(MachineInfo::model(root), "20XW0055GE");
    EXPECT_EQ(MachineInfo::model(root / "missing"), std::nullopt);
    EXPECT_EQ(MachineInfo::processorBrand(root / "missing"), std::nullopt);
    std::filesystem::remove_all(root);
}

TEST(MachineInfoTest, LiveProcessorIsNamed) {
    auto brand = MachineInfo::processorBrand();
    // Not every processor architecture lists a model name, so its absence skips the test.
    if (!brand) GTEST_SKIP() << "this processor reports no model name";
    EXPECT_FALSE(brand->empty());
}

}  // namespace
}  // namespace mirl::platform::system
