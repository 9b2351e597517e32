/*
 * Checks the text that Preference::logSettings() emits against whole expected lines. Each test
 * stores settings through Preference::set, then calls the fixture's listing(), which empties the
 * captured `lines`, runs the log call and returns what it produced. Because the expectations
 * compare complete vectors, they also pin the order of lines and the absence of unexpected ones.
 */
#include <gtest/gtest.h>

#include "preferences/preference.h"
#include "preferences/preferences_test_support.h"

namespace mirl {
namespace {

using Key = Preference::Key;
using Value = Preference::Value;

// The second bracket is the level's letter: d for these debug lines, e for the errors expected
// further down.
const std::string header =
    "[settings][d] Partial list of settings changed from their default values:";

class LogSettingsTest : public PreferencesTest {
  protected:
    // Clearing first drops lines captured earlier in the test, so several calls in one test stay
    // independent.
    std::vector<std::string> listing() {
        lines.clear();
        Preference::logSettings();
        return lines;
    }
};

TEST_F(LogSettingsTest, NothingAtAllWhenDebugLinesAreNotEmitted) {
    enableLog(Logger::Level::warning);
    Preference::set(40.0f, Key::subTextSize);
    EXPECT_TRUE(listing().empty());
    // The changed subTextSize is still stored here, so the empty result comes from the logging
    // setup and not from a lack of changes.
    enableLog(Logger::Level::verbose, false);
    EXPECT_TRUE(listing().empty());
}

TEST_F(LogSettingsTest, TheHeaderStandsAloneWhenNothingChanged) {
    EXPECT_EQ(listing(), (std::vector<std::string>{header}));
    // Storing the default itself is no change.
    Preference::set(true, Key::resumeLastPosition);
    // 55.0 is the registered default of subTextSize, so a stored value equal to it must not count
    // as changed.
    Preference::set(55.0f, Key::subTextSize);
    EXPECT_EQ(listing(), (std::vector<std::string>{header}));
}

TEST_F(LogSettingsTest, ChangedSettingsAreListedSortedWithTheirDefaultsWhereUseful) {
    Preference::set(40.0f, Key::subTextSize);
    Preference::set(true, Key::pauseWhenOpen);
    Preference::set(Value::integerArray({0, 2}), Key::controlBarToolbarButtons);
    // 2 is pause in both the old and the current click numbering, so the expected text holds under
    // either.
    Preference::set(2, Key::singleClickAction);
    Preference::set(
        Value(Value::Array{Value::stringArray({"a", "1"}), Value::stringArray({"b", "2"})}),
        Key::userOptions);
    Preference::set("Mozilla/5.0", Key::userAgent);
    Preference::set(2, Key::themeMaterial);
    // Storing error as the level does not silence this listing: the debug lines are still expected
    // below.
    Preference::set(3, Key::logLevel);
    Preference::set(0.25f, Key::controlBarPositionVertical);  // never listed
    Preference::set(50, Key::softVolume);                     // never listed
    Preference::set(4, Key::resizeWindowOption);
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             header,
                             "[settings][d] controlBarToolbarButtons = [settings, fullScreen] "
                             "(default: [settings])",
                             "[settings][d] logLevel = error (default: debug)",
                             "[settings][d] pauseWhenOpen = true",
                             "[settings][d] resizeWindowOption = 2.0 (default: 1.0)",
                             "[settings][d] singleClickAction = pause (default: none)",
                             "[settings][d] subTextSize = 40.0 (default: 55.0)",
                             "[settings][d] themeMaterial = light (default: dark)",
                             "[settings][d] userAgent = Mozilla/5.0",
                             "[settings][d] userOptions = [a = 1b = 2]",
                         }));
}

TEST_F(LogSettingsTest, UnknownToolbarEntriesAndMistypedListsAreReported) {
    Preference::set(Value::integerArray({0, 7}), Key::controlBarToolbarButtons);
    // Index 0 is the header; at() throws if no entry follows it.
    EXPECT_EQ(
        listing().at(1),
        "[settings][d] controlBarToolbarButtons = [settings, unknown(7)] (default: [settings])");

    // Values of the wrong kind produce an error line in place of the setting's entry. The second
    // list is an array, but its elements are integers and not string lists.
    Preference::set("zero", Key::controlBarToolbarButtons);
    Preference::set(Value(Value::Array{1, 2}), Key::userOptions);
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             header,
                             "[settings][e] Value for Key(rawValue: \"controlBarToolbarButtons\") "
                             "is of type String and cannot be cast to [Int]",
                             "[settings][e] Value for Key(rawValue: \"userOptions\") is of type "
                             "Array and cannot be cast to [[String]]",
                         }));
}

TEST_F(LogSettingsTest, AnOptionStoredAsAnInvalidIntegerListsItsStandIn) {
    // 3 names no theme: it reads as dark, the stand-in, so nothing is listed.
    Preference::set(3, Key::themeMaterial);
    // Comparing raw integers would list this key, since 3 differs from the stored number of dark,
    // 0.
    EXPECT_EQ(listing(), (std::vector<std::string>{header}));
}

}  // namespace
}  // namespace mirl
