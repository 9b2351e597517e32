/*
 * Checks the figures by plausible relations on the live process and by exact values on fixed
 * files, then watches the allocator's count across known allocations.
 */
#include "platform/system/memory_figures.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <vector>

namespace mirl::platform::system {
namespace {

TEST(MemoryFiguresTest, ReadsTheLiveProcess) {
    MemoryFigures figures = MemoryFigures::read();
    ASSERT_TRUE(figures.residentBytes.has_value());
    ASSERT_TRUE(figures.physicalBytes.has_value());
    EXPECT_GT(*figures.residentBytes, 0u);
    EXPECT_LT(*figures.residentBytes, *figures.physicalBytes);
    // A missing peak counts as 0 and fails here, since the resident size is above 0.
    EXPECT_GE(figures.peakResidentBytes.value_or(0), *figures.residentBytes);
}

TEST(MemoryFiguresTest, ParsesFixedFilesAndToleratesMissingFields) {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirl-proc-XXXXXX").string();
    std::filesystem::path root = mkdtemp(pattern.data());
    std::filesystem::create_directories(root / "self");
    std::ofstream(root / "self/status")
        << "Name:\tMirlPlay\nVmHWM:\t  2048 kB\nVmRSS:\t  1024 kB\n";
    // There is no MemAvailable line here, so that one figure must be absent while the others still
    // parse.
    std::ofstream(root / "meminfo") << "MemTotal:       16384 kB\nMemFree:  1 kB\n";
    MemoryFigures figures = MemoryFigures::read(root);
    EXPECT_EQ(figures.residentBytes, 1024u * 1024u);
    EXPECT_EQ(figures.peakResidentBytes, 2048u * 1024u);
    EXPECT_EQ(figures.physicalBytes, 16384u * 1024u);
    EXPECT_EQ(figures.availableBytes, std::nullopt);
    EXPECT_EQ(MemoryFigures::read(root / "missing").residentBytes, std::nullopt);
    std::filesystem::remove_all(root);
}

TEST(MemoryFiguresTest, HeapGrowsWithAllocations) {
#ifdef MIRL_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer replaces malloc; mallinfo2 does not see its heap";
#endif
    std::uint64_t before = MemoryFigures::heapInUseBytes();
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 64; ++i) blocks.emplace_back(new char[64 * 1024]);
    // The 64 blocks of 64 KiB come to 4 MiB and are still owned by the vector, so none has been
    // given back yet; the vector's own storage can add more, hence "at least".
    EXPECT_GE(MemoryFigures::heapInUseBytes(), before + 64u * 64u * 1024u);
}

}  // namespace
}  // namespace mirl::platform::system
