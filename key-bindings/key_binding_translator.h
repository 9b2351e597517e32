#pragma once

// Readable descriptions of binding actions ("seek 5" -> "Seek forward 5
// seconds") through localized templates, and the action text of a rule
// editor row.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "key-bindings/criterion.h"

namespace mirl {

using StringTable = std::map<std::string, std::string>;

class KeyBindingTranslator {
  public:
    KeyBindingTranslator() = delete;

    // The application's "KeyBinding" and "CommandFormat" tables, each read
    // once on first use; a missing or unreadable table is empty.
    static const StringTable& l10nDic();
    static const StringTable& playbackCmdFormat();

    static std::string readableCommand(const std::vector<std::string>& action, bool isMirlCommand);
    // The same over the given tables.
    static std::string readableCommand(const std::vector<std::string>& action, bool isMirlCommand,
                                       const StringTable& l10n, const StringTable& formats);

    // The action text of one editor row, from its first criterion (the
    // command) to its last.
    static std::string string(const std::vector<std::shared_ptr<Criterion>>& criteria);

    // True when two action texts say the same: the same words in order,
    // where words that read as numbers compare by value ("seek 5" and
    // "seek 5.0").
    static bool sameAction(const std::string& a, const std::string& b);

    // The shortest text that reads back as `value`, with ".0" for integral
    // values (5 -> "5.0", -2.5 -> "-2.5").
    static std::string numberText(double value);
};

}  // namespace mirl
