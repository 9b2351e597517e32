#pragma once
// The interface language chosen in the General settings. The choice takes
// effect at the next launch: before the toolkit starts, its code goes into
// LANGUAGE, the list of message languages that gettext and Qt's lookup of
// translations (the locale's UI languages) read. An empty choice follows
// the desktop's own setting.

#include <optional>
#include <string>

#include "preferences/preference.h"

namespace mirl {

class InterfaceLanguage {
  public:
    InterfaceLanguage() = delete;

    // The launch-time language list: the General pane writes it (one code)
    // with every choice, and removes it to follow the system.
    static const Preference::Key& appleLanguagesKey();
    // The chosen language code; empty to follow the system.
    static std::string chosen();

    // LANGUAGE, and what it was before MirlPlay set it, as a process finds
    // them; none where unset.
    struct Environment {
        std::optional<std::string> language;
        std::optional<std::string> inherited;
        bool operator==(const Environment&) const = default;
    };
    static constexpr const char* languageVariable = "LANGUAGE";
    static constexpr const char* inheritedVariable = "MIRL_INHERITED_LANGUAGE";

    // What the environment becomes for the code. The desktop's own value is
    // kept beside it: the relaunch after a change inherits this process's
    // environment, and must still find the system's choice.
    static Environment environmentFor(const std::string& code, const Environment& current);
    // Reads the choice and the environment and sets both variables; before
    // any thread or the toolkit starts.
    static void applyToEnvironment();
};

}  // namespace mirl
