/*
 * Turns key equivalents into Qt shortcuts, and canonical key strings into the text Qt shows for
 * them. nativeText gets the equivalent from KeyCodeHelper, passes it to fromKeyEquivalent and
 * prints the sequence; if either step gives none, it returns its input unchanged.
 */
#include "key-bindings/ui/qt_key_sequence.h"

#include <map>

#include "key-bindings/key_code_helper.h"

namespace mirl {

namespace {

// The numericPad flag is not carried over.
int qtModifiers(KeyModifierFlags modifiers) {
    int result = 0;
    if (modifiers.contains(KeyModifierFlags::command)) result |= Qt::META;
    if (modifiers.contains(KeyModifierFlags::control)) result |= Qt::CTRL;
    if (modifiers.contains(KeyModifierFlags::option)) result |= Qt::ALT;
    if (modifiers.contains(KeyModifierFlags::shift)) result |= Qt::SHIFT;
    return result;
}

// The characters that key naming gives the keys which type none.
std::optional<int> specialKey(const std::string& key) {
    static const std::map<std::string, int> special = {
        {"\uF700", Qt::Key_Up},    {"\uF701", Qt::Key_Down},    {"\uF702", Qt::Key_Left},
        {"\uF703", Qt::Key_Right}, {"\uF727", Qt::Key_Insert},  {"\uF729", Qt::Key_Home},
        {"\uF72B", Qt::Key_End},   {"\uF72C", Qt::Key_PageUp},  {"\uF72D", Qt::Key_PageDown},
        {"\uF738", Qt::Key_Print}, {"\x08", Qt::Key_Backspace}, {"\t", Qt::Key_Tab},
        {"\x7F", Qt::Key_Delete},  {" ", Qt::Key_Space},        {"\r", Qt::Key_Return},
        {"\x1B", Qt::Key_Escape},
    };
    const auto found = special.find(key);
    if (found == special.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::optional<QKeySequence> QtKeySequence::fromKeyEquivalent(const std::string& key,
                                                             KeyModifierFlags modifiers) {
    int modifierBits = qtModifiers(modifiers);
    // This comes first because tab, space and the control characters are single characters too: a
    // tab would otherwise become key 9 instead of Key_Tab.
    if (const auto special = specialKey(key)) return QKeySequence(modifierBits | *special);
    const QString character = QString::fromStdString(key);
    // Refuses an empty key, several characters, and a character beyond U+FFFF, which takes two
    // UTF-16 units.
    if (character.size() != 1) return std::nullopt;
    const QChar c = character.front();
    // F1 to F12 are U+F704 to U+F70F.
    if (c.unicode() >= 0xF704 && c.unicode() <= 0xF70F)
        return QKeySequence(modifierBits | (Qt::Key_F1 + (c.unicode() - 0xF704)));
    // Qt names a letter key by its capital, so the case has to move into Shift: "A" gives SHIFT
    // with 0x41, "a" gives 0x41 alone.
    if (c.isLetter() && c.isUpper()) modifierBits |= Qt::SHIFT;
    return QKeySequence(modifierBits | static_cast<int>(c.toUpper().unicode()));
}

std::string QtKeySequence::nativeText(const std::string& normalizedKey) {
    const auto equivalent = KeyCodeHelper::macOSKeyEquivalent(normalizedKey, false);
    if (!equivalent) return normalizedKey;
    const auto sequence = fromKeyEquivalent(equivalent->key, equivalent->modifiers);
    if (!sequence) return normalizedKey;
    return sequence->toString(QKeySequence::NativeText).toStdString();
}

}  // namespace mirl
