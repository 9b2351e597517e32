// The application's own panel, over the desktop's Secret Service, in a
// session that has none: looking a password up says nothing, and a
// password the user asked to remember says why it was not saved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/open_url_window.h"
#include "app/open_url_window_test_support.h"

namespace mirl {
namespace {

class OpenURLWindowWithoutKeyringTest : public testing::OpenURLWindowTestBase {
  protected:
    void TearDown() override {
        OpenURLWindow::destroyShared();
        OpenURLWindowTestBase::TearDown();
    }
};

TEST_F(OpenURLWindowWithoutKeyringTest, RememberingAPasswordSaysWhyItWasNotSaved) {
    const std::string address = "http://media.example.com:8080/live.m3u8";
    OpenURLWindow& window = OpenURLWindow::shared();
    window.showForMenu(false);
    type(window.urlField(), QString::fromStdString(address));
    settle();
    finishKeyringWork(window);
    EXPECT_TRUE(window.usernameField()->text().isEmpty());
    EXPECT_TRUE(alerts.empty()) << "a lookup says nothing";

    QTest::keyClicks(window.usernameField(), "ann");
    QTest::keyClicks(window.passwordField(), "s3cret");
    window.rememberPasswordCheckBox()->setChecked(true);
    QTest::mouseClick(window.openButton(), Qt::LeftButton);
    finishKeyringWork(window);
    runPostedWork();
    EXPECT_TRUE(someoneLoads(address));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_THAT(alerts.front(),
                ::testing::StartsWith("The password could not be saved in the keyring: No Secret "
                                      "Service is available to store passwords. ("));
    EXPECT_THAT(alerts.front(), ::testing::HasSubstr("org.freedesktop.secrets"));
}

}  // namespace
}  // namespace mirl
