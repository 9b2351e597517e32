#include "key-bindings/key_code_helper.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/testing/log_capture.h"

namespace mirl {
namespace {

constexpr std::uint32_t kShift = KeyModifierFlags::shift;
constexpr std::uint32_t kControl = KeyModifierFlags::control;
constexpr std::uint32_t kOption = KeyModifierFlags::option;
constexpr std::uint32_t kCommand = KeyModifierFlags::command;

TEST(KeyCodeHelperTest, KeyMapHasTheHundredCodesAndNoOthers) {
    const auto& map = KeyCodeHelper::keyMap();
    EXPECT_EQ(map.size(), 100u);
    for (std::uint16_t code : {0x0A, 0x34, 0x36, 0x3F, 0x42, 0x44, 0x46, 0x4A, 0x4D, 0x5D, 0x5F,
                               0x66, 0x68, 0x6C, 0x6E, 0x70, 0x80}) {
        EXPECT_EQ(map.count(code), 0u) << code;
    }
    struct Entry {
        std::uint16_t code;
        const char* name;
        const char* shifted;  // nullptr: none
    } entries[] = {
        {0x00, "a", "A"},
        {0x14, "3", "SHARP"},
        {0x18, "=", "PLUS"},
        {0x1B, "-", "_"},
        {0x1C, "8", "*"},
        {0x27, "'", "\""},
        {0x2A, "\\", "|"},
        {0x32, "`", "~"},
        {0x24, "ENTER", nullptr},
        {0x31, "SPACE", nullptr},
        {0x43, "*", nullptr},
        {0x45, "+", nullptr},
        {0x4C, "KP_ENTER", nullptr},
        {0x51, "=", nullptr},
        {0x5C, "KP9", nullptr},
        {0x63, "F3", nullptr},
        {0x6A, "F16", nullptr},
        {0x7B, "LEFT", nullptr},
        {0x7F, "POWER", nullptr},
    };
    for (const Entry& e : entries) {
        auto found = map.find(e.code);
        ASSERT_NE(found, map.end()) << e.code;
        EXPECT_EQ(found->second.name, e.name) << e.code;
        if (e.shifted) {
            EXPECT_EQ(found->second.shifted, std::optional<std::string>(e.shifted)) << e.code;
        } else {
            EXPECT_FALSE(found->second.shifted.has_value()) << e.code;
        }
    }
}

TEST(KeyCodeHelperTest, DerivedTablesHaveTheirSizes) {
    EXPECT_EQ(KeyCodeHelper::lowerToUpperKeyMap().size(), 47u);
    EXPECT_EQ(KeyCodeHelper::shiftedKeyNames().size(), 47u);
    EXPECT_EQ(KeyCodeHelper::printableKeyNames().size(), 38u);
    EXPECT_EQ(KeyCodeHelper::lowerToUpperKeyMap().at("1"), "!");
    EXPECT_EQ(KeyCodeHelper::lowerToUpperKeyMap().at("="), "PLUS");
    EXPECT_EQ(KeyCodeHelper::playbackSymbolToKeyChar().at("F12"), "\uF70F");
    EXPECT_EQ(KeyCodeHelper::playbackSymbolToKeyChar().at("KP7"), "7");
}

TEST(KeyCodeHelperTest, IsPrintable) {
    EXPECT_TRUE(KeyCodeHelper::isPrintable("!"));
    EXPECT_TRUE(KeyCodeHelper::isPrintable("~"));
    EXPECT_TRUE(KeyCodeHelper::isPrintable("a"));
    EXPECT_FALSE(KeyCodeHelper::isPrintable(" "));
    EXPECT_FALSE(KeyCodeHelper::isPrintable(""));
    EXPECT_FALSE(KeyCodeHelper::isPrintable("ab"));
    EXPECT_FALSE(KeyCodeHelper::isPrintable("\x7F"));
    EXPECT_FALSE(KeyCodeHelper::isPrintable("\u00E9"));
}

TEST(KeyCodeHelperTest, NamesKeyEvents) {
    struct Case {
        std::uint16_t code;
        std::uint32_t flags;
        std::optional<std::string> characters;
        const char* expected;
    } cases[] = {
        {0x00, kShift, "A", "A"},
        {0x00, kControl | kShift, "A", "Ctrl+A"},
        {0x31, kShift, " ", "Shift+SPACE"},
        {0x7B, kOption, std::nullopt, "Alt+LEFT"},
        {0x14, kCommand | kShift, "#", "Meta+SHARP"},
        {0x18, kCommand | kShift, "+", "Meta++"},
        {0x13, kShift, "\u00C9", "Shift+2"},  // a non-ASCII character is named by its position
        {0x00, kControl | kOption | kShift | kCommand | KeyModifierFlags::capsLock, "a",
         "Ctrl+Alt+Meta+a"},
        {0x7E, KeyModifierFlags::function | KeyModifierFlags::numericPad, "\uF700", "UP"},
    };
    for (const Case& c : cases) {
        KeyEvent event{c.code, KeyModifierFlags(c.flags), c.characters};
        EXPECT_EQ(KeyCodeHelper::playbackKeyCode(event), c.expected) << c.expected;
    }
    EXPECT_EQ(KeyCodeHelper::normalizePlaybackKey("Meta++"), "Meta+PLUS");
}

TEST(KeyCodeHelperTest, UnnamedKeyCodeWarnsAndGivesEmptyName) {
    testing::LogCapture log;
    EXPECT_EQ(KeyCodeHelper::playbackKeyCode(KeyEvent{0x0A, {}, std::nullopt}), "");
    EXPECT_EQ(log.lines(),
              (std::vector<testing::LogCapture::Line>{{"mirl", 'w', "Undefined key code?"}}));
}

TEST(KeyCodeHelperTest, NormalizesKeyStrings) {
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"meta+ctrl+x", "Ctrl+Meta+x"},
        {"Ctrl+Ctrl+a", "Ctrl+a"},
        {"ctrl+esc", "Ctrl+ESC"},
        {"Alt+#", "Alt+SHARP"},
        {"#", "SHARP"},
        {"+", "PLUS"},
        {"Ctrl++", "Ctrl+PLUS"},
        {"a-b-c", "a-b-c"},
        {"default-bindings", "default-bindings"},
        {"a-b", "A-B"},
        {"", ""},
        {"Ctrl+", "Ctrl+"},
        {"Shift+a", "A"},
        {"Shift+1", "!"},
        {"Shift+=", "PLUS"},
        {"Shift+A", "A"},
        {"Shift+LEFT", "Shift+LEFT"},
        {"shift+left", "Shift+LEFT"},
        {"Cmd+a", "a"},
        {"kp_enter", "KP_ENTER"},
        {"Meta+Alt+Shift+Ctrl+F1", "Ctrl+Alt+Shift+Meta+F1"},
        {"Shift+Shift+a", "A"},
        {"\u00E9", "\u00E9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCodeHelper::normalizePlaybackKey(c.key), c.expected) << c.key;
    }
}

TEST(KeyCodeHelperTest, MenuKeyEquivalents) {
    using KE = KeyCodeHelper::KeyEquivalent;
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("Ctrl+PLUS", false),
              std::optional<KE>(KE{"+", KeyModifierFlags(kControl)}));
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("Meta+LEFT", false),
              std::optional<KE>(KE{"\uF702", KeyModifierFlags(kCommand)}));
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("Meta+F13", false), std::nullopt);
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("meta+a", false), std::optional<KE>(KE{"a", {}}));
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("Ctrl+Alt+Shift+Meta+x", false),
              std::optional<KE>(KE{"x", KeyModifierFlags(kControl | kOption | kShift | kCommand)}));
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("POWER", false), std::nullopt);
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("PLAY", true), std::nullopt);
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("INS", true), std::nullopt);
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("INS", false), std::optional<KE>(KE{"\uF727", {}}));
    // A symbol with a variation selector is still one character.
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("Shift+ENTER", true),
              std::optional<KE>(KE{"\u21A9\uFE0E", KeyModifierFlags(kShift)}));
    EXPECT_EQ(KeyCodeHelper::macOSKeyEquivalent("SHARP", true), std::optional<KE>(KE{"#", {}}));
}

TEST(KeyCodeHelperTest, ReadableStrings) {
    EXPECT_EQ(KeyCodeHelper::readableString("a", KeyModifierFlags(kCommand)), "\u2318A");
    EXPECT_EQ(KeyCodeHelper::readableString("A", KeyModifierFlags(kCommand)), "\u21E7\u2318A");
    EXPECT_EQ(KeyCodeHelper::readableString("\u2190", KeyModifierFlags(kControl | kOption)),
              "\u2303\u2325\u2190");
    EXPECT_EQ(KeyCodeHelper::readableString("", {}), "");
    EXPECT_EQ(KeyCodeHelper::readableString("\u00E9", {}), "\u00C9");
    EXPECT_EQ(KeyCodeHelper::readableString("\u00C9", {}), "\u21E7\u00C9");
}

TEST(KeyCodeHelperTest, EscapesReservedKeys) {
    EXPECT_EQ(KeyCodeHelper::escapeReservedPlaybackKeys(" "), "SPACE");
    EXPECT_EQ(KeyCodeHelper::escapeReservedPlaybackKeys(" # "), "SHARP");
    EXPECT_EQ(KeyCodeHelper::escapeReservedPlaybackKeys(" x "), "x");
    EXPECT_EQ(KeyCodeHelper::escapeReservedPlaybackKeys("\tCtrl+a\t"), "Ctrl+a");
    EXPECT_EQ(KeyCodeHelper::escapeReservedPlaybackKeys("  "), "");
}

}  // namespace
}  // namespace mirl
