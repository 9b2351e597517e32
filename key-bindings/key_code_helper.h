#pragma once

// Key strings: the one vocabulary that bindings, key presses and menu
// shortcuts share ("a", "Ctrl+Shift+LEFT", "Meta+PLUS"). Turns key events
// into key strings, brings hand-written key strings into the canonical form
// that presses are compared in, derives menu key equivalents and renders
// keys for display with modifier symbols.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "key-bindings/key_event.h"

namespace mirl {

class KeyCodeHelper {
  public:
    struct KeyName {
        std::string name;
        std::optional<std::string> shifted;
    };
    struct KeyEquivalent {
        std::string key;
        KeyModifierFlags modifiers;
        bool operator==(const KeyEquivalent&) const = default;
    };

    KeyCodeHelper() = delete;

    // Virtual key code -> key name and shifted name (100 entries).
    static const std::map<std::uint16_t, KeyName>& keyMap();
    // Key name -> shifted name for every key that has one.
    static const std::map<std::string, std::string>& lowerToUpperKeyMap();
    static const std::set<std::string>& shiftedKeyNames();
    // Key name -> the character the key types, for menu key equivalents.
    static const std::map<std::string, std::string>& playbackSymbolToKeyChar();
    // Key or modifier name -> display symbol.
    static const std::map<std::string, std::string>& printableKeyNames();
    // (flag, symbol) in display order: control, option, shift, command.
    static const std::vector<std::pair<std::uint32_t, std::string>>& modifierSymbols();
    // "Ctrl", "Alt", "Shift", "Meta".
    static const std::vector<std::string>& modifierOrder();

    // True when `s` is exactly one byte in 0x21...0x7E.
    static bool isPrintable(const std::string& s);
    // " " -> "SPACE"; otherwise trimmed of spaces and tabs, "#" -> "SHARP".
    static std::string escapeReservedPlaybackKeys(const std::string& key);
    // The key string of a key event; empty for a key without a name.
    static std::string playbackKeyCode(const KeyEvent& event);
    // The canonical form of a key string.
    static std::string normalizePlaybackKey(const std::string& key);
    // The one-character key equivalent and flags of a key string, or none.
    static std::optional<KeyEquivalent> macOSKeyEquivalent(const std::string& key,
                                                           bool usePrintableKeyName);
    // Display text of a key and modifiers, such as "⇧⌘A".
    static std::string readableString(const std::string& key, KeyModifierFlags modifiers);

  private:
    static std::string normalizeSinglePlaybackKeystroke(const std::string& key);
};

}  // namespace mirl
