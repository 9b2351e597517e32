#include "key-bindings/ui/qt_key_event.h"

#include <QKeyEvent>
#include <array>
#include <utility>

namespace mirl {

namespace {

// Keys that type no character, by the virtual key code the key tables use.
constexpr std::array<std::pair<int, std::uint16_t>, 33> kNamedKeys = {{
    {Qt::Key_Return, 0x24},   {Qt::Key_Enter, 0x4C},     {Qt::Key_Tab, 0x30},
    {Qt::Key_Space, 0x31},    {Qt::Key_Backspace, 0x33}, {Qt::Key_Escape, 0x35},
    {Qt::Key_Left, 0x7B},     {Qt::Key_Right, 0x7C},     {Qt::Key_Down, 0x7D},
    {Qt::Key_Up, 0x7E},       {Qt::Key_Insert, 0x72},    {Qt::Key_Home, 0x73},
    {Qt::Key_PageUp, 0x74},   {Qt::Key_Delete, 0x75},    {Qt::Key_End, 0x77},
    {Qt::Key_PageDown, 0x79}, {Qt::Key_PowerOff, 0x7F},  {Qt::Key_F1, 0x7A},
    {Qt::Key_F2, 0x78},       {Qt::Key_F3, 0x63},        {Qt::Key_F4, 0x76},
    {Qt::Key_F5, 0x60},       {Qt::Key_F6, 0x61},        {Qt::Key_F7, 0x62},
    {Qt::Key_F8, 0x64},       {Qt::Key_F9, 0x65},        {Qt::Key_F10, 0x6D},
    {Qt::Key_F11, 0x67},      {Qt::Key_F12, 0x6F},       {Qt::Key_F13, 0x69},
    {Qt::Key_F14, 0x6B},      {Qt::Key_F15, 0x71},       {Qt::Key_F16, 0x6A},
}};

KeyModifierFlags flags(unsigned modifiers) {
    KeyModifierFlags result;
    if (modifiers & Qt::ShiftModifier) result.insert(KeyModifierFlags::shift);
    if (modifiers & Qt::ControlModifier) result.insert(KeyModifierFlags::control);
    if (modifiers & Qt::AltModifier) result.insert(KeyModifierFlags::option);
    if (modifiers & Qt::MetaModifier) result.insert(KeyModifierFlags::command);
    if (modifiers & Qt::KeypadModifier) result.insert(KeyModifierFlags::numericPad);
    return result;
}

}  // namespace

KeyEvent QtKeyEvent::keyEvent(const QKeyEvent& event) {
    return keyEvent(event.key(), static_cast<unsigned>(event.modifiers().toInt()));
}

KeyEvent QtKeyEvent::keyEvent(int qtKey, unsigned qtModifiers) {
    KeyEvent event;
    // No key of the tables: a key without a name gives no key string.
    event.keyCode = 0xFFFF;
    event.modifierFlags = flags(qtModifiers);
    for (const auto& [key, code] : kNamedKeys) {
        if (key == qtKey) {
            event.keyCode = code;
            if (qtKey == Qt::Key_Space) event.charactersIgnoringModifiers = " ";
            return event;
        }
    }
    // Qt names a printable key by the character it types with Shift
    // applied, and a letter by its capital.
    if (qtKey >= 0x21 && qtKey <= 0x7E) {
        char character = static_cast<char>(qtKey);
        if (character >= 'A' && character <= 'Z' && !(qtModifiers & Qt::ShiftModifier)) {
            character = static_cast<char>(character - 'A' + 'a');
        }
        event.charactersIgnoringModifiers = std::string(1, character);
    }
    return event;
}

}  // namespace mirl
