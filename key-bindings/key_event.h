#pragma once

// A key press as the window layer hands it to key naming: the virtual key
// code of the key's position, the modifier flags held, and the characters
// the key produced without modifiers other than Shift.

#include <cstdint>
#include <optional>
#include <string>

namespace mirl {

// Modifier flags of a key event. The bit values are those the key-code
// tables were laid out with; the window layer maps its toolkit's flags to
// them.
struct KeyModifierFlags {
    static constexpr std::uint32_t capsLock = 0x10000;
    static constexpr std::uint32_t shift = 0x20000;
    static constexpr std::uint32_t control = 0x40000;
    static constexpr std::uint32_t option = 0x80000;
    static constexpr std::uint32_t command = 0x100000;
    static constexpr std::uint32_t numericPad = 0x200000;
    static constexpr std::uint32_t function = 0x800000;

    std::uint32_t rawValue = 0;

    constexpr KeyModifierFlags() = default;
    constexpr explicit KeyModifierFlags(std::uint32_t raw) : rawValue(raw) {}

    constexpr bool contains(std::uint32_t flags) const { return (rawValue & flags) == flags; }
    constexpr void insert(std::uint32_t flags) { rawValue |= flags; }
    constexpr void remove(std::uint32_t flags) { rawValue &= ~flags; }
    constexpr bool operator==(const KeyModifierFlags&) const = default;
};

struct KeyEvent {
    std::uint16_t keyCode = 0;
    KeyModifierFlags modifierFlags;
    // Absent when the key produced no characters at all.
    std::optional<std::string> charactersIgnoringModifiers;
};

}  // namespace mirl
