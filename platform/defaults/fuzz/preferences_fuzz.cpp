// Feeds arbitrary text to the reader of preferences.json. It must give
// contents or nothing, and what it gives must be written back and read
// again unchanged: every value and every entry kept aside as unreadable.
#include <cstdint>
#include <string>

#include "platform/defaults/defaults_file.h"
#include "platform/testing/fuzz_require.h"

using mirl::platform::defaults::DefaultsFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto contents = DefaultsFile::decode(text);
    if (!contents) return 0;
    const auto again =
        DefaultsFile::decode(DefaultsFile::encode(contents->values, contents->unreadable));
    mirl::fuzz::require(
        again && again->values == contents->values && again->unreadable == contents->unreadable,
        "what was read reads back the same");
    return 0;
}
