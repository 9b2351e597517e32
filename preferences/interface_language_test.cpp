// The language chosen in the settings reaches the environment of the next
// launch, and following the system again gives back the desktop's own
// setting even after a relaunch that inherited ours.
#include "preferences/interface_language.h"

#include <gtest/gtest.h>

#include "preferences/preferences_test_support.h"

namespace mirl {
namespace {

using Environment = InterfaceLanguage::Environment;
using InterfaceLanguageTest = PreferencesTest;

TEST_F(InterfaceLanguageTest, TheChoiceIsTheListThePaneWrites) {
    EXPECT_EQ(InterfaceLanguage::chosen(), "");
    Preference::set(Preference::Value::stringArray({"ja"}), InterfaceLanguage::appleLanguagesKey());
    EXPECT_EQ(InterfaceLanguage::chosen(), "ja");
    Preference::remove(InterfaceLanguage::appleLanguagesKey());
    EXPECT_EQ(InterfaceLanguage::chosen(), "");
}

TEST(InterfaceLanguageEnvironmentTest, EnvironmentForEachChoice) {
    struct Case {
        const char* code;
        Environment current;
        Environment next;
    };
    const std::optional<std::string> none;
    for (const Case& c : std::vector<Case>{
             // Following the system leaves the desktop's setting alone.
             {"", {none, none}, {none, none}},
             {"", {"de_DE:de", none}, {"de_DE:de", none}},
             // A choice replaces it and keeps it beside.
             {"ja", {"de_DE:de", none}, {"ja", "de_DE:de"}},
             {"fr", {none, none}, {"fr", ""}},
             {"zh-Hans", {none, none}, {"zh_CN", ""}},
             {"zh-Hant", {none, none}, {"zh_TW", ""}},
             // A relaunch inherits ours: the desktop's comes back from beside
             // it, whether it was set or not.
             {"", {"ja", "de_DE:de"}, {"de_DE:de", none}},
             {"", {"ja", ""}, {none, none}},
             {"ko", {"ja", "de_DE:de"}, {"ko", "de_DE:de"}},
         }) {
        SCOPED_TRACE(std::string(c.code) + " over " + c.current.language.value_or("<unset>"));
        EXPECT_EQ(InterfaceLanguage::environmentFor(c.code, c.current), c.next);
    }
}

}  // namespace
}  // namespace mirl
