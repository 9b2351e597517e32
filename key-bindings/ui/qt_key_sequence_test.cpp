/*
 * Checks how key bindings become what the user reads and presses: binding strings are normalised
 * and then shown as text, and key-equivalent characters with their modifier flags become Qt key
 * sequences.
 */
#include "key-bindings/ui/qt_key_sequence.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "key-bindings/key_code_helper.h"

namespace mirl {
namespace {

TEST(QtKeySequenceTest, KeysShowInThePlatformsKeyNames) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Ctrl+ENTER", "Ctrl+Return"},
        {"KP_ENTER", "Return"},
        {"HOME", "Home"},
        {"END", "End"},
        {"PGUP", "PgUp"},
        {"PGDWN", "PgDown"},
        {"SPACE", "Space"},
        {"Shift+SPACE", "Shift+Space"},
        {"Ctrl+1", "Ctrl+1"},
        {"a", "A"},
        {"A", "Shift+A"},
        {"Meta+a", "Meta+A"},
        {"Ctrl+Alt+Shift+LEFT", "Ctrl+Alt+Shift+Left"},
        {"ESC", "Esc"},
        {"BS", "Backspace"},
        {"DEL", "Del"},
        {"INS", "Ins"},
        {"TAB", "Tab"},
        {"F1", "F1"},
        {"F12", "F12"},
        {"SHARP", "#"},
        {"Alt+PLUS", "Alt++"},
        {"KP5", "5"},
        // No shortcut can stand for these: the key string is shown.
        {"F13", "F13"},
        {"PLAY", "PLAY"},
        {"POWER", "POWER"},
        {"a-b-c", "a-b-c"},
        {"", ""},
    };
    // Each key passes through normalizePlaybackKey before nativeText, so a row checks both steps
    // together. Case matters: "a" shows as "A", while "A" shows as "Shift+A".
    for (const auto& [key, shown] : cases) {
        EXPECT_EQ(QtKeySequence::nativeText(KeyCodeHelper::normalizePlaybackKey(key)), shown)
            << key;
    }
}

TEST(QtKeySequenceTest, KeyEquivalentsBecomeShortcuts) {
    const KeyModifierFlags none;
    EXPECT_EQ(QtKeySequence::fromKeyEquivalent("\uF702", none), QKeySequence(Qt::Key_Left));
    EXPECT_EQ(
        QtKeySequence::fromKeyEquivalent("\uF70B", KeyModifierFlags(KeyModifierFlags::control)),
        QKeySequence(Qt::CTRL | Qt::Key_F8));
    // An upper-case letter brings Shift with it, though no flag is given.
    EXPECT_EQ(QtKeySequence::fromKeyEquivalent("L", none), QKeySequence(Qt::SHIFT | Qt::Key_L));
    // The command flag turns into Qt::META, and the control flag above into Qt::CTRL.
    EXPECT_EQ(QtKeySequence::fromKeyEquivalent("]", KeyModifierFlags(KeyModifierFlags::command)),
              QKeySequence(Qt::META | Qt::Key_BracketRight));
    // Two characters are no key equivalent: the answer is empty, not a sequence made from the
    // first one.
    EXPECT_EQ(QtKeySequence::fromKeyEquivalent("ab", none), std::nullopt);
}

}  // namespace
}  // namespace mirl
