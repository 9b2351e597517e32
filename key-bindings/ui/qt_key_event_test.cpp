/*
 * Checks that a Qt key press ends as the key string that bindings use. keyString takes a press
 * through the whole chain: QKeyEvent, QtKeyEvent::keyEvent, playbackKeyCode and
 * normalizePlaybackKey. The fixture creates one application object before the first test and
 * deletes it after the last.
 */
#include "key-bindings/ui/qt_key_event.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>

#include "key-bindings/key_code_helper.h"

namespace mirl {
namespace {

// A key event looks up Qt's primary keyboard device; without an application
// object to own it, nothing ever frees that device.
class QtKeyEventTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { application_ = new QGuiApplication(argc_, argv_); }
    static void TearDownTestSuite() {
        delete application_;
        application_ = nullptr;
    }

  private:
    // QGuiApplication keeps referring to argc and argv, so both must outlive it and are static.
    static inline int argc_ = 1;
    static inline char name_[] = "qt_key_event_test";
    static inline char* argv_[] = {name_, nullptr};
    static inline QGuiApplication* application_ = nullptr;
};

std::string keyString(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QKeyEvent event(QEvent::KeyPress, key, modifiers);
    return KeyCodeHelper::normalizePlaybackKey(
        KeyCodeHelper::playbackKeyCode(QtKeyEvent::keyEvent(event)));
}

TEST_F(QtKeyEventTest, KeysGetTheNamesTheBindingsUse) {
    EXPECT_EQ(keyString(Qt::Key_Space), "SPACE");
    EXPECT_EQ(keyString(Qt::Key_Left), "LEFT");
    EXPECT_EQ(keyString(Qt::Key_Right), "RIGHT");
    EXPECT_EQ(keyString(Qt::Key_Up), "UP");
    EXPECT_EQ(keyString(Qt::Key_Down), "DOWN");
    EXPECT_EQ(keyString(Qt::Key_Escape), "ESC");
    EXPECT_EQ(keyString(Qt::Key_F, Qt::ControlModifier), "Ctrl+f");
    EXPECT_EQ(keyString(Qt::Key_F), "f");
    // Shift shows in the capital itself and is not named; for LEFT, which types no character, it
    // is.
    EXPECT_EQ(keyString(Qt::Key_F, Qt::ShiftModifier), "F");
    EXPECT_EQ(keyString(Qt::Key_Exclam, Qt::ShiftModifier), "!");
    EXPECT_EQ(keyString(Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier), "Alt+Shift+LEFT");
    EXPECT_EQ(keyString(Qt::Key_F11), "F11");
}

TEST_F(QtKeyEventTest, AKeyWithoutANameGivesNoKeyString) {
    // This key is neither in the table of named keys nor a printable character, so the event
    // carries no text and the code 0xFFFF.
    EXPECT_EQ(keyString(Qt::Key_VolumeUp), "");
}

}  // namespace
}  // namespace mirl
