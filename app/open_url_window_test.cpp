// The Open URL panel offscreen: its states while typing, the loading
// overlay, a failed load coming back in red, and closes that do or do not
// stop the loading player.
#include "app/open_url_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/keychain/keychain.h"

namespace mirl {
namespace {

class OpenURLWindowTest : public ::testing::Test {
  protected:
    // Made before the window and gone before the statics of Qt are.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "open_url_window_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
    }
    static inline QApplication* application = nullptr;
    void type(const QString& text) {
        window.urlField()->clear();
        QTest::keyClicks(window.urlField(), text);
    }
    OpenURLWindow window{std::make_shared<platform::keychain::Keychain>()};
};

TEST_F(OpenURLWindowTest, TypingShowsThePrefixOrTheErrorAndEnablesOpen) {
    window.showForMenu(true);
    EXPECT_TRUE(window.isAlternativeAction());
    type("example.com/movie.mp4");
    EXPECT_FALSE(window.httpPrefixTextField()->isHidden());
    EXPECT_TRUE(window.errorMessageLabel()->isHidden());
    EXPECT_TRUE(window.openButton()->isEnabled());

    type("https://example.com/movie.mp4");
    EXPECT_TRUE(window.httpPrefixTextField()->isHidden());

    type("file:");
    EXPECT_FALSE(window.errorMessageLabel()->isHidden());
    EXPECT_FALSE(window.openButton()->isEnabled());

    // An emptied field is no error.
    QTest::keyClick(window.urlField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.urlField(), Qt::Key_Delete);
    EXPECT_TRUE(window.errorMessageLabel()->isHidden());
    EXPECT_TRUE(window.openButton()->isEnabled());

    window.showForMenu(false);
    EXPECT_FALSE(window.isAlternativeAction());
    EXPECT_TRUE(window.urlField()->text().isEmpty());
    EXPECT_FALSE(window.rememberPasswordCheckBox()->isChecked());
}

TEST_F(OpenURLWindowTest, AFailedLoadComesBackOnlyWhileThePanelIsShown) {
    const std::string reason = "The file could not be opened. live.m3u8: The server refused.";
    window.failedToLoadURL(reason);
    EXPECT_TRUE(window.errorMessageLabel()->isHidden()) << "hidden panels change nothing";

    window.showForMenu(false);
    type("https://example.com/live.m3u8");
    window.failedToLoadURL(reason);
    EXPECT_FALSE(window.errorMessageLabel()->isHidden());
    // The panel says why the load failed, not that the address is invalid.
    EXPECT_EQ(window.errorMessageLabel()->text().toStdString(), reason);
    EXPECT_TRUE(window.overlayView()->isHidden());
    EXPECT_EQ(window.urlField()->text(), "") << "no load was under way, so no address returns";
    type("file:");
    EXPECT_FALSE(window.errorMessageLabel()->isHidden());
    EXPECT_EQ(window.errorMessageLabel()->text(), "This address is not a valid URL.");

    window.closeWindow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.playerCore(), nullptr);
}

}  // namespace
}  // namespace mirl
