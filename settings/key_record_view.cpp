/*
 * Turns a frame into a key catcher. Each press that arrives while it has focus is converted from
 * Qt's event to a KeyEvent, remembered and passed to the callback, and the border shows whether it
 * is listening.
 */
#include "settings/key_record_view.h"

#include <QKeyEvent>

#include "foundation/localization.h"
#include "key-bindings/key_code_helper.h"
#include "key-bindings/ui/qt_key_event.h"

namespace mirl {

KeyRecordView::KeyRecordView(QWidget* parent) : QFrame(parent) {
    setObjectName("KeyRecordView");
    // Accepts focus by Tab as well as by click.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(220, 34);
    setAccessibleName(QString::fromStdString(
        Localization::string("keymapping.shortcut_input", "Keyboard shortcut")));
    setAccessibleDescription(QString::fromStdString(Localization::string(
        "keymapping.shortcut_input.help", "Press a key combination to record it.")));
    applyFocusAppearance(false);
}

void KeyRecordView::keyPressEvent(QKeyEvent* event) {
    const KeyEvent key = QtKeyEvent::keyEvent(*event);
    // A key without characters is stored as an empty string. The member is set before the callback
    // runs, so the callback can already read currentKey().
    currentKey_ = key.charactersIgnoringModifiers.value_or("");
    if (recordedKeyDown) recordedKeyDown(key);
    event->accept();
}

void KeyRecordView::mousePressEvent(QMouseEvent*) { setFocus(Qt::MouseFocusReason); }

void KeyRecordView::focusInEvent(QFocusEvent* event) {
    applyFocusAppearance(true);
    QFrame::focusInEvent(event);
}

void KeyRecordView::focusOutEvent(QFocusEvent* event) {
    applyFocusAppearance(false);
    QFrame::focusOutEvent(event);
}

void KeyRecordView::applyFocusAppearance(bool focused) {
    // The selector matches the object name set in the constructor, so child widgets keep their own
    // look; renaming the object would drop the border.
    setStyleSheet(focused ? "QFrame#KeyRecordView { border: 2px solid palette(highlight); "
                            "border-radius: 4px; background: palette(base); }"
                          : "QFrame#KeyRecordView { border: 1px solid palette(mid); "
                            "border-radius: 4px; background: palette(window); }");
}

}  // namespace mirl
