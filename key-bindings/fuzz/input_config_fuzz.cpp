// Feeds arbitrary bytes as an input configuration file: every line is a
// binding or skipped, and what was read writes back and reads the same.
#include <cstdint>
#include <string_view>

#include "key-bindings/fuzz/input_conf_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto mappings =
        mirl::fuzz::parseConfText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const mirl::KeyMapping& mapping : mappings) {
        mapping.section();
        mapping.description();
    }
    mirl::fuzz::checkRoundTrip(mappings);
    return 0;
}
