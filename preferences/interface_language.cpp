/*
 * Turns the stored language choice into two environment variables. applyToEnvironment() reads the
 * choice and both variables, lets environmentFor() work out the new pair without side effects, and
 * writes the pair back. An empty optional stands for an unset variable throughout, which differs
 * from one set to "".
 */
#include "preferences/interface_language.h"

#include <cstdlib>

namespace mirl {

namespace {

// The message-catalogue name of a language code: the script codes of
// Chinese name their usual regions, others use "_" where codes use "-".
std::string localeName(const std::string& code) {
    if (code == "zh-Hans") return "zh_CN";
    if (code == "zh-Hant") return "zh_TW";
    std::string name = code;
    // For example, "pt-BR" becomes "pt_BR".
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void setVariable(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

const Preference::Key& InterfaceLanguage::appleLanguagesKey() {
    static const Preference::Key key{"AppleLanguages"};
    return key;
}

std::string InterfaceLanguage::chosen() {
    const std::optional<Preference::Value> stored = Preference::value(appleLanguagesKey());
    const auto codes = stored ? stored->toStringArray() : std::nullopt;
    // A missing value, one that is no list of strings, and an empty list all mean following the
    // system.
    return codes && !codes->empty() ? codes->front() : std::string();
}

InterfaceLanguage::Environment InterfaceLanguage::environmentFor(const std::string& code,
                                                                 const Environment& current) {
    // The kept value wins, since LANGUAGE may already hold our own choice: {"ja", "de_DE:de"}
    // gives "de_DE:de". A kept "" also wins, so {"ja", ""} does not mistake "ja" for the desktop's
    // setting.
    const std::string system = current.inherited.value_or(current.language.value_or(""));
    if (code.empty()) {
        return {system.empty() ? std::nullopt : std::optional(system), std::nullopt};
    }
    // The system value is kept even when empty; "" records that the desktop had set nothing.
    return {localeName(code), system};
}

void InterfaceLanguage::applyToEnvironment() {
    const Environment next =
        environmentFor(chosen(), {variable(languageVariable), variable(inheritedVariable)});
    setVariable(languageVariable, next.language);
    setVariable(inheritedVariable, next.inherited);
}

}  // namespace mirl
