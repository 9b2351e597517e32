/*
 * Checks how the setting and the system options combine, using a fake provider that counts its
 * reads, and that the real desktop reader returns at all.
 */
#include "preferences/accessibility_preferences.h"

#include <gtest/gtest.h>

#include "preferences/preference.h"
#include "preferences/preferences_test_support.h"

namespace mirl {
namespace {

class AccessibilityPreferencesTest : public PreferencesTest {
  protected:
    // The installed provider captures this fixture, so it must be removed before the fixture is
    // destroyed. A null provider brings the desktop reader back.
    void TearDown() override {
        AccessibilityPreferences::setSystemOptionsProviderForTesting(nullptr);
        PreferencesTest::TearDown();
    }
    // The three flags are copied into the lambda, while the counter is reached through this and
    // grows at each query.
    void systemOptions(bool reduceMotion, bool contrast, bool transparency) {
        AccessibilityPreferences::setSystemOptionsProviderForTesting([=, this] {
            ++systemReads;
            return AccessibilityPreferences::SystemOptions{reduceMotion, contrast, transparency};
        });
    }
    int systemReads = 0;
};

TEST_F(AccessibilityPreferencesTest, TheSettingOrTheSystemDisablesAnimations) {
    systemOptions(false, false, false);
    EXPECT_FALSE(AccessibilityPreferences::animationsDisabled());
    EXPECT_EQ(AccessibilityPreferences::adjustedDuration(0.25), 0.25);

    systemOptions(true, false, false);
    EXPECT_TRUE(AccessibilityPreferences::animationsDisabled());
    EXPECT_EQ(AccessibilityPreferences::adjustedDuration(0.25), 0.0);

    // Contrast and transparency are on and motion is off, so only the setting can disable
    // animations here.
    systemOptions(false, true, true);
    Preference::set(true, Preference::Key::disableAnimations);
    // Clears the reads made by the earlier checks, so the count below covers a single call.
    systemReads = 0;
    EXPECT_TRUE(AccessibilityPreferences::animationsDisabled());
    EXPECT_EQ(systemReads, 0);  // the setting alone decides
    EXPECT_TRUE(AccessibilityPreferences::increasedContrastEnabled());
    EXPECT_TRUE(AccessibilityPreferences::transparencyReductionEnabled());
    EXPECT_FALSE(AccessibilityPreferences::motionReductionEnabled());
}

TEST_F(AccessibilityPreferencesTest, TheDesktopReaderAnswersWithoutADesktop) {
    // No schema installed or no session: it must answer, not abort.
    const auto options = AccessibilityPreferences::desktopOptions();
    // Only transparency is checked, because the other two options depend on the desktop the test
    // runs on.
    EXPECT_FALSE(options.reduceTransparency);
}

}  // namespace
}  // namespace mirl
