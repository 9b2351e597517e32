#pragma once
// Key strings as Qt names keys: the shortcut a menu item gets from a key
// equivalent, and the text the settings window shows for a key, which is the
// text Qt's menus show for the same shortcut ("Ctrl+Return", "Home", "PgUp",
// "Space").

#include <QKeySequence>
#include <optional>
#include <string>

#include "key-bindings/key_event.h"

namespace mirl {

class QtKeySequence {
  public:
    QtKeySequence() = delete;

    // The shortcut of a one-character key equivalent and its modifier flags
    // (an upper-case letter is typed with Shift); none for a character no
    // Qt key stands for.
    static std::optional<QKeySequence> fromKeyEquivalent(const std::string& key,
                                                         KeyModifierFlags modifiers);
    // A canonical key string in the platform's own key names; the key string
    // itself where it cannot be a shortcut (media keys, "F13", sequences of
    // several keys).
    static std::string nativeText(const std::string& normalizedKey);
};

}  // namespace mirl
