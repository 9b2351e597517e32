#pragma once
// What the fuzz targets of the key bindings hold the reader and writer of
// input configuration files to: a binding that says it can be written reads
// back with the same key, action words, kind and comment. A violation
// aborts, so the fuzzer keeps the input.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "key-bindings/key_mapping.h"
#include "platform/testing/fuzz_require.h"

namespace mirl::fuzz {

// The bindings of a configuration file holding `bytes`, read through the
// product's own file reader from an anonymous in-memory file.
inline std::vector<KeyMapping> parseConfText(std::string_view bytes) {
    const int fd = ::memfd_create("input.conf", MFD_CLOEXEC);
    require(fd >= 0, "memfd_create");
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        require(written > 0, "write to the in-memory file");
        done += static_cast<std::size_t>(written);
    }
    auto mappings = KeyMapping::parseInputConf("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    require(mappings.has_value(), "an in-memory file opens");
    return std::move(*mappings);
}

inline void checkRoundTrip(const std::vector<KeyMapping>& mappings) {
    std::vector<KeyMapping> writable;
    for (const KeyMapping& mapping : mappings) {
        if (!mapping.confFileProblem()) writable.push_back(mapping);
    }
    const std::vector<KeyMapping> again = parseConfText(KeyMapping::generateInputConf(writable));
    require(again.size() == writable.size(), "every writable binding reads back");
    for (std::size_t i = 0; i < again.size(); ++i) {
        require(again[i].rawKey() == writable[i].rawKey(), "the key reads back");
        require(again[i].action() == writable[i].action(), "the action words read back");
        require(again[i].isMirlCommand() == writable[i].isMirlCommand(), "the kind reads back");
        require(again[i].comment().value_or("") == writable[i].comment().value_or(""),
                "the comment reads back");
    }
}

}  // namespace mirl::fuzz
