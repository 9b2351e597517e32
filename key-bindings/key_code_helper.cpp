#include "key-bindings/key_code_helper.h"

#include <algorithm>

#include "foundation/logger.h"
#include "foundation/string_extensions.h"
#include "key-bindings/key_text.h"
#include "platform/text/unicode_case.h"
#include "platform/text/unicode_properties.h"

namespace mirl {
namespace {

const std::string kSharp = "SHARP";
const std::string kPlus = "PLUS";

std::map<std::uint16_t, KeyCodeHelper::KeyName> makeKeyMap() {
    using K = KeyCodeHelper::KeyName;
    return {
        {0x00, K{"a", "A"}},       {0x01, K{"s", "S"}},     {0x02, K{"d", "D"}},
        {0x03, K{"f", "F"}},       {0x04, K{"h", "H"}},     {0x05, K{"g", "G"}},
        {0x06, K{"z", "Z"}},       {0x07, K{"x", "X"}},     {0x08, K{"c", "C"}},
        {0x09, K{"v", "V"}},       {0x0B, K{"b", "B"}},     {0x0C, K{"q", "Q"}},
        {0x0D, K{"w", "W"}},       {0x0E, K{"e", "E"}},     {0x0F, K{"r", "R"}},
        {0x10, K{"y", "Y"}},       {0x11, K{"t", "T"}},     {0x12, K{"1", "!"}},
        {0x13, K{"2", "@"}},       {0x14, K{"3", "SHARP"}}, {0x15, K{"4", "$"}},
        {0x16, K{"6", "^"}},       {0x17, K{"5", "%"}},     {0x18, K{"=", "PLUS"}},
        {0x19, K{"9", "("}},       {0x1A, K{"7", "&"}},     {0x1B, K{"-", "_"}},
        {0x1C, K{"8", "*"}},       {0x1D, K{"0", ")"}},     {0x1E, K{"]", "}"}},
        {0x1F, K{"o", "O"}},       {0x20, K{"u", "U"}},     {0x21, K{"[", "{"}},
        {0x22, K{"i", "I"}},       {0x23, K{"p", "P"}},     {0x24, K{"ENTER", {}}},
        {0x25, K{"l", "L"}},       {0x26, K{"j", "J"}},     {0x27, K{"'", "\""}},
        {0x28, K{"k", "K"}},       {0x29, K{";", ":"}},     {0x2A, K{"\\", "|"}},
        {0x2B, K{",", "<"}},       {0x2C, K{"/", "?"}},     {0x2D, K{"n", "N"}},
        {0x2E, K{"m", "M"}},       {0x2F, K{".", ">"}},     {0x30, K{"TAB", {}}},
        {0x31, K{"SPACE", {}}},    {0x32, K{"`", "~"}},     {0x33, K{"BS", {}}},
        {0x35, K{"ESC", {}}},      {0x40, K{"F17", {}}},    {0x41, K{"KP_DEC", {}}},
        {0x43, K{"*", {}}},        {0x45, K{"+", {}}},      {0x4B, K{"/", {}}},
        {0x4C, K{"KP_ENTER", {}}}, {0x4E, K{"-", {}}},      {0x4F, K{"F18", {}}},
        {0x50, K{"F19", {}}},      {0x51, K{"=", {}}},      {0x52, K{"KP0", {}}},
        {0x53, K{"KP1", {}}},      {0x54, K{"KP2", {}}},    {0x55, K{"KP3", {}}},
        {0x56, K{"KP4", {}}},      {0x57, K{"KP5", {}}},    {0x58, K{"KP6", {}}},
        {0x59, K{"KP7", {}}},      {0x5A, K{"F20", {}}},    {0x5B, K{"KP8", {}}},
        {0x5C, K{"KP9", {}}},      {0x60, K{"F5", {}}},     {0x61, K{"F6", {}}},
        {0x62, K{"F7", {}}},       {0x63, K{"F3", {}}},     {0x64, K{"F8", {}}},
        {0x65, K{"F9", {}}},       {0x67, K{"F11", {}}},    {0x69, K{"F13", {}}},
        {0x6A, K{"F16", {}}},      {0x6B, K{"F14", {}}},    {0x6D, K{"F10", {}}},
        {0x6F, K{"F12", {}}},      {0x71, K{"F15", {}}},    {0x72, K{"INS", {}}},
        {0x73, K{"HOME", {}}},     {0x74, K{"PGUP", {}}},   {0x75, K{"DEL", {}}},
        {0x76, K{"F4", {}}},       {0x77, K{"END", {}}},    {0x78, K{"F2", {}}},
        {0x79, K{"PGDWN", {}}},    {0x7A, K{"F1", {}}},     {0x7B, K{"LEFT", {}}},
        {0x7C, K{"RIGHT", {}}},    {0x7D, K{"DOWN", {}}},   {0x7E, K{"UP", {}}},
        {0x7F, K{"POWER", {}}},
    };
}

std::map<std::string, std::string> makePlaybackSymbolToKeyChar() {
    std::map<std::string, std::string> table = {
        {"UP", "\uF700"},
        {"DOWN", "\uF701"},
        {"LEFT", "\uF702"},
        {"RIGHT", "\uF703"},
        {"INS", "\uF727"},
        {"KP_INS", "\uF727"},
        {"HOME", "\uF729"},
        {"END", "\uF72B"},
        {"PGUP", "\uF72C"},
        {"PGDWN", "\uF72D"},
        {"PRINT", "\uF738"},
        {"BS", "\x08"},
        {"TAB", "\t"},
        {"DEL", "\x7F"},
        {"KP_DEL", "\x7F"},
        {"SPACE", " "},
        {"IDEOGRAPHIC_SPACE", "\u3000"},
        {"SHARP", "#"},
        {"ENTER", "\r"},
        {"KP_ENTER", "\r"},
        {"ESC", "\x1B"},
        {"KP_DEC", "."},
        {"PLUS", "+"},
    };
    // F1 ... F12 are the function-key characters U+F704 ... U+F70F in order.
    static const char* const functionKeys[] = {"\uF704", "\uF705", "\uF706", "\uF707",
                                               "\uF708", "\uF709", "\uF70A", "\uF70B",
                                               "\uF70C", "\uF70D", "\uF70E", "\uF70F"};
    for (int i = 0; i < 12; ++i) table["F" + std::to_string(i + 1)] = functionKeys[i];
    for (int i = 0; i < 10; ++i) table["KP" + std::to_string(i)] = std::string(1, char('0' + i));
    return table;
}

std::map<std::string, std::string> makePrintableKeyNames() {
    std::map<std::string, std::string> table = {
        {"Meta", "\u2318"},
        {"Shift", "\u21E7"},
        {"Alt", "\u2325"},
        {"Ctrl", "\u2303"},
        {"SHARP", "#"},
        {"PLUS", "+"},
        {"ENTER", "\u21A9\uFE0E"},
        {"KP_ENTER", "\u21A9\uFE0E"},
        {"SPACE", "\u2423"},
        {"IDEOGRAPHIC_SPACE", "\u2423"},
        {"BS", "\u232B"},
        {"DEL", "\u2326"},
        {"KP_DEL", "\u2326"},
        {"INS", "Ins"},
        {"KP_INS", "Ins"},
        {"TAB", "\u21E5"},
        {"ESC", "\u238B"},
        {"UP", "\u2191"},
        {"DOWN", "\u2193"},
        {"LEFT", "\u2190"},
        {"RIGHT", "\u2192"},
        {"PGUP", "\u21DE"},
        {"PGDWN", "\u21DF"},
        {"HOME", "\u2196\uFE0E"},
        {"END", "\u2198\uFE0E"},
        {"PLAY", "\u25B6\uFE0E\u2006\u2759\u200A\u2759"},
        {"PREV", "\u25C0\uFE0E\u25C0\uFE0E"},
        {"NEXT", "\u25B6\uFE0E\u25B6\uFE0E"},
    };
    for (int i = 0; i < 10; ++i) table["KP" + std::to_string(i)] = std::string(1, char('0' + i));
    return table;
}

}  // namespace

const std::map<std::uint16_t, KeyCodeHelper::KeyName>& KeyCodeHelper::keyMap() {
    static const auto table = makeKeyMap();
    return table;
}

const std::map<std::string, std::string>& KeyCodeHelper::lowerToUpperKeyMap() {
    static const auto table = [] {
        std::map<std::string, std::string> result;
        for (const auto& [code, key] : keyMap()) {
            if (key.shifted) result[key.name] = *key.shifted;
        }
        return result;
    }();
    return table;
}

const std::set<std::string>& KeyCodeHelper::shiftedKeyNames() {
    static const auto names = [] {
        std::set<std::string> result;
        for (const auto& [name, shifted] : lowerToUpperKeyMap()) result.insert(shifted);
        return result;
    }();
    return names;
}

const std::map<std::string, std::string>& KeyCodeHelper::playbackSymbolToKeyChar() {
    static const auto table = makePlaybackSymbolToKeyChar();
    return table;
}

const std::map<std::string, std::string>& KeyCodeHelper::printableKeyNames() {
    static const auto table = makePrintableKeyNames();
    return table;
}

const std::vector<std::pair<std::uint32_t, std::string>>& KeyCodeHelper::modifierSymbols() {
    static const std::vector<std::pair<std::uint32_t, std::string>> symbols = {
        {KeyModifierFlags::control, "\u2303"},
        {KeyModifierFlags::option, "\u2325"},
        {KeyModifierFlags::shift, "\u21E7"},
        {KeyModifierFlags::command, "\u2318"},
    };
    return symbols;
}

const std::vector<std::string>& KeyCodeHelper::modifierOrder() {
    static const std::vector<std::string> order = {"Ctrl", "Alt", "Shift", "Meta"};
    return order;
}

bool KeyCodeHelper::isPrintable(const std::string& s) {
    return s.size() == 1 && s[0] >= 0x21 && s[0] <= 0x7E;
}

std::string KeyCodeHelper::escapeReservedPlaybackKeys(const std::string& key) {
    if (key == " ") return "SPACE";
    std::size_t begin = key.find_first_not_of(" \t");
    std::string result = begin == std::string::npos
                             ? std::string()
                             : key.substr(begin, key.find_last_not_of(" \t") - begin + 1);
    if (result == "#") return kSharp;
    return result;
}

std::string KeyCodeHelper::playbackKeyCode(const KeyEvent& event) {
    KeyModifierFlags flags = event.modifierFlags;
    std::string keyName;
    if (event.charactersIgnoringModifiers && isPrintable(*event.charactersIgnoringModifiers)) {
        keyName = *event.charactersIgnoringModifiers;
        flags.remove(KeyModifierFlags::shift);
    } else {
        auto found = keyMap().find(event.keyCode);
        if (found == keyMap().end()) {
            Logger::log("Undefined key code?", Logger::Level::warning);
            return {};
        }
        keyName = found->second.name;
    }
    if (keyName == "#") keyName = kSharp;

    std::string result;
    if (flags.contains(KeyModifierFlags::control)) result += "Ctrl+";
    if (flags.contains(KeyModifierFlags::option)) result += "Alt+";
    if (flags.contains(KeyModifierFlags::shift)) result += "Shift+";
    if (flags.contains(KeyModifierFlags::command)) result += "Meta+";
    return result + keyName;
}

std::string KeyCodeHelper::normalizePlaybackKey(const std::string& key) {
    if (key == "default-bindings") return key;
    if (std::count(key.begin(), key.end(), '-') >= 2) return key;
    return normalizeSinglePlaybackKeystroke(key);
}

std::string KeyCodeHelper::normalizeSinglePlaybackKeystroke(const std::string& keystroke) {
    if (keystroke == "+") return kPlus;

    std::string escaped;
    for (std::size_t i = 0; i < keystroke.size();) {
        if (keystroke.compare(i, 2, "++") == 0) {
            escaped += "+PLUS";
            i += 2;
        } else {
            escaped += keystroke[i++];
        }
    }
    std::vector<std::string> pieces = key_text::split(escaped, "+");
    std::string key = pieces.back();
    pieces.pop_back();

    if (key == "#") {
        key = kSharp;
    } else if (platform::text::graphemeCount(key) > 1) {
        key = platform::text::toUppercase(key);
    }

    std::set<std::string> collected;
    for (const std::string& word : pieces) {
        std::string lower = lowercased(word);
        if (lower == "shift") {
            auto shifted = lowerToUpperKeyMap().find(key);
            if (shifted != lowerToUpperKeyMap().end()) {
                key = shifted->second;
            } else if (!shiftedKeyNames().count(key)) {
                collected.insert("Shift");
            }
        } else if (lower == "meta") {
            collected.insert("Meta");
        } else if (lower == "ctrl") {
            collected.insert("Ctrl");
        } else if (lower == "alt") {
            collected.insert("Alt");
        } else {
            collected.insert(platform::text::toUppercase(word));
        }
    }

    std::string result;
    for (const std::string& modifier : modifierOrder()) {
        if (collected.count(modifier)) result += modifier + "+";
    }
    return result + key;
}

std::optional<KeyCodeHelper::KeyEquivalent> KeyCodeHelper::macOSKeyEquivalent(
    const std::string& key, bool usePrintableKeyName) {
    std::vector<std::string> pieces = key_text::split(key, "+");
    std::string name = pieces.back();
    pieces.pop_back();
    KeyModifierFlags flags;
    for (const std::string& piece : pieces) {
        if (piece == "Meta") flags.insert(KeyModifierFlags::command);
        if (piece == "Ctrl") flags.insert(KeyModifierFlags::control);
        if (piece == "Alt") flags.insert(KeyModifierFlags::option);
        if (piece == "Shift") flags.insert(KeyModifierFlags::shift);
    }
    const auto& table = usePrintableKeyName ? printableKeyNames() : playbackSymbolToKeyChar();
    auto found = table.find(name);
    std::string text = found == table.end() ? name : found->second;
    if (platform::text::graphemeCount(text) != 1) return std::nullopt;
    return KeyEquivalent{text, flags};
}

std::string KeyCodeHelper::readableString(const std::string& key, KeyModifierFlags modifiers) {
    if (platform::text::beginsWithUppercaseLetter(key)) modifiers.insert(KeyModifierFlags::shift);
    std::string result;
    for (const auto& [flag, symbol] : modifierSymbols()) {
        if (modifiers.contains(flag)) result += symbol;
    }
    return result + platform::text::toUppercase(key);
}

}  // namespace mirl
