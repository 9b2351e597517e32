/*
 * Checks the image, menu, colour and screen helpers against real Qt objects. The fixture makes
 * sure the shared application exists before a test body runs. The screen test also puts its own
 * sink into the logger and has to take it out again at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QMenu>
#include <QPainter>

#include "foundation/ui/color_extensions.h"
#include "foundation/ui/foundation_ui_test_support.h"
#include "foundation/ui/image_extensions.h"
#include "foundation/ui/menu_extensions.h"
#include "foundation/ui/screen_extensions.h"

namespace mirl {
namespace {

class UiExtensionsTest : public ::testing::Test {
  protected:
    // Widgets such as QMenu need a QApplication; the first call creates it and later calls return
    // the same one.
    void SetUp() override { testing::application(); }
};

TEST_F(UiExtensionsTest, RotationByWholeQuarterTurns) {
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.setPixelColor(0, 0, Qt::blue);
    EXPECT_EQ(ImageExtensions::rotate(image, 90).size(), QSize(100, 200));
    // Both angles normalise to 270, so the images are equal pixel by pixel.
    EXPECT_EQ(ImageExtensions::rotate(image, -90), ImageExtensions::rotate(image, 270));
    EXPECT_EQ(ImageExtensions::rotate(image, 45), image);
    EXPECT_EQ(ImageExtensions::rotate(image, 360), image);
    // Clockwise: the top-left corner moves to the top right.
    EXPECT_EQ(ImageExtensions::rotate(image, 90).pixelColor(99, 0), QColor(Qt::blue));
}

TEST_F(UiExtensionsTest, ResizingAndTinting) {
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Equal pixel addresses show that no copy was made, even though a radius of 4 was asked for.
    EXPECT_EQ(ImageExtensions::resized(image, 10, 10, 4).constBits(), image.constBits());
    QImage rounded = ImageExtensions::resized(image, 40, 20, 8);
    EXPECT_EQ(rounded.size(), QSize(40, 20));
    // Pixel (0, 0) lies about 10.6 from the arc's centre at (8, 8), beyond the radius of 8, so it
    // stays transparent.
    EXPECT_EQ(rounded.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(rounded.pixelColor(20, 10), QColor(Qt::white));
    // The call ends the process, so it runs in a child whose exit code and error output are
    // matched.
    EXPECT_EXIT(ImageExtensions::resized(image, 0, 5, 0), ::testing::ExitedWithCode(1),
                "invalid width \\(0\\)");
}

TEST_F(UiExtensionsTest, SymbolLookupFindsNothingForAnUnknownName) {
    EXPECT_EQ(ImageExtensions::findSFSymbol({"no.such.symbol"}), std::nullopt);
}

TEST_F(UiExtensionsTest, MenuItemsCarryTagStateAndObject) {
    QMenu menu;
    QAction* plain = MenuExtensions::addItem(&menu, "Plain");
    EXPECT_EQ(MenuExtensions::tag(plain), -1);
    EXPECT_FALSE(plain->isChecked());
    int runs = 0;
    // After the action come tag 2, object 7, checked and disabled.
    QAction* item = MenuExtensions::addItem(
        &menu, "Track 2", std::nullopt, [&] { ++runs; }, 2, QVariant(7), true, false);
    EXPECT_EQ(MenuExtensions::tag(item), 2);
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->data().toInt(), 7);
    // A disabled action ignores trigger. The checked state was tested earlier because triggering a
    // checkable item also toggles it.
    item->setEnabled(true);
    item->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(menu.actions().size(), 2);
}

TEST_F(UiExtensionsTest, ColourStringsRoundTripThroughQColor) {
    EXPECT_EQ(ColorExtensions::playbackColorString(QColor(Qt::white)), "1.0/1.0/1.0/1.0");
    // Three components without an alpha are accepted, and the alpha is then 1.0.
    auto grey = ColorExtensions::colorFromPlaybackColorString("0.5/0.5/0.5");
    ASSERT_TRUE(grey);
    // QColor keeps 16 bits a channel.
    EXPECT_NEAR(grey->redF(), 0.5, 1e-4);
    EXPECT_EQ(grey->alphaF(), 1.0);
    EXPECT_EQ(ColorExtensions::contrastingLabelColor(Qt::yellow), QColor(Qt::black));
    EXPECT_EQ(ColorExtensions::contrastingLabelColor(Qt::blue), QColor(Qt::white));
    EXPECT_TRUE(
        ColorExtensions::isDark(*ColorExtensions::appearance(ColorExtensions::Theme::dark)));
    EXPECT_FALSE(
        ColorExtensions::isDark(*ColorExtensions::appearance(ColorExtensions::Theme::light)));
    EXPECT_EQ(ColorExtensions::appearance(ColorExtensions::Theme::system), std::nullopt);
}

TEST_F(UiExtensionsTest, ScreenLinesAndDefaultScreen) {
    std::vector<std::string> lines;
    Logger::TestConfiguration logging;
    logging.standardOutput = [&](std::string_view line) { lines.emplace_back(line); };
    // The process id keeps the folder apart from that of another test process running at the same
    // time.
    logging.logsFolder = std::filesystem::temp_directory_path() /
                         ("mirl-ui-test-logs-" + std::to_string(::getpid()));
    Logger::configureForTesting(logging);
    ScreenExtensions::log("Launch", nullptr, Logger::Subsystem::general());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[w] Launch: nil"), std::string::npos);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ScreenExtensions::log("Launch", screen, Logger::Subsystem::general());
    // The screen's description arrives as one entry with line breaks inside it, so the count rises
    // by one only.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("(main screen)"), std::string::npos);
    EXPECT_NE(lines[1].find("\n  Frame: ("), std::string::npos);
    EXPECT_NE(lines[1].find("\n  EDR: Not supported, max potential 1.0, max current 1.0"),
              std::string::npos);
    // The sink refers to the local `lines`, so the logger must let go of it before the test
    // returns.
    Logger::resetForTesting();
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                ("mirl-ui-test-logs-" + std::to_string(::getpid())));
}

}  // namespace
}  // namespace mirl
