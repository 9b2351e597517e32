#pragma once
// A Qt key press in the terms key naming works with: the key's virtual key
// code, the modifier flags and the characters it types without modifiers
// other than Shift.

#include "key-bindings/key_event.h"

class QKeyEvent;

namespace mirl {

class QtKeyEvent {
  public:
    QtKeyEvent() = delete;

    static KeyEvent keyEvent(const QKeyEvent& event);
    // The same from the parts of an event, for callers without one.
    static KeyEvent keyEvent(int qtKey, unsigned qtModifiers);
};

}  // namespace mirl
