/*
 * Checks the screen listing before and during the life of a Qt application. The first test needs a
 * process in which no application exists yet; the second makes one on its stack, so it is gone
 * again when the test ends.
 */
#include "engine/ui/qt_display_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "engine/display.h"

namespace mirl {
namespace {

TEST(QtDisplaySystemTest, WithoutAnApplicationTheListingFails) {
    QtDisplaySystem system;
    std::uint32_t count = 7;
    EXPECT_EQ(system.onlineDisplayList(0, nullptr, &count), 1002);
}

TEST(QtDisplaySystemTest, DescribesTheScreensOfTheApplication) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);  // offscreen in tests
    QtDisplaySystem system;
    std::uint32_t count = 0;
    // Null ids only count the screens; the count then serves as the limit of the second call.
    ASSERT_EQ(system.onlineDisplayList(0, nullptr, &count), 0);
    ASSERT_GE(count, 1u);
    std::vector<std::uint32_t> ids;
    ASSERT_EQ(system.onlineDisplayList(count, &ids, &count), 0);
    ASSERT_EQ(ids.size(), count);
    // Ids are numbered per system object, so a new one starts at 1.
    EXPECT_EQ(ids.front(), 1u);
    EXPECT_TRUE(system.isMain(ids.front()));
    EXPECT_TRUE(system.isOnline(ids.front()));
    const Display display(ids.front(), system);
    ASSERT_EQ(display.displayModes.size(), 1u);
    EXPECT_GT(display.displayModes.front().width, 0);
    EXPECT_THAT(display.description(system), ::testing::StartsWith("Display 1 (main, online):"));
    // The same screen keeps its id.
    std::vector<std::uint32_t> again;
    system.onlineDisplayList(count, &again, &count);
    EXPECT_EQ(again, ids);
    // Ids are handed out from 1 upwards, so 99 would need that many screen names.
    EXPECT_FALSE(system.isOnline(99));
}

}  // namespace
}  // namespace mirl
