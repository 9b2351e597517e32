// Feeds arbitrary text as what a user types into the key-binding editor: the
// first line as the key, the rest as the action. Every reading of the
// binding (readable command, display forms, section, file line) must hold
// up, and a binding that says it can be written reads back the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "key-bindings/fuzz/input_conf_checks.h"
#include "key-bindings/key_code_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = text.find('\n');
    const std::string key(text.substr(0, lineEnd));
    const std::string action(lineEnd == std::string_view::npos ? "" : text.substr(lineEnd + 1));

    mirl::KeyMapping mapping("a", "ignore", false, std::nullopt);
    mapping.setKeyForDisplay(key);
    mapping.setActionForDisplay(action);
    mapping.keyForDisplay([](const std::string& normalized) {
        const auto equivalent = mirl::KeyCodeHelper::macOSKeyEquivalent(normalized, true);
        return equivalent
                   ? mirl::KeyCodeHelper::readableString(equivalent->key, equivalent->modifiers)
                   : normalized;
    });
    mapping.actionForDisplay();
    mapping.prettyCommand();
    mapping.readableAction();
    mapping.section();
    mapping.confFileFormat();
    mirl::KeyCodeHelper::escapeReservedPlaybackKeys(key);
    mirl::fuzz::checkRoundTrip({mapping});
    return 0;
}
