// Fuzz entry for the message a later launch sends the running instance: any
// user's process that can reach the socket can send any bytes. A message
// the decoder takes is one it takes again from its own encoding; a
// complete message never reads as malformed while only part of it arrived,
// and bytes after it make it malformed.
#include <cstdint>
#include <string>

#include "app/single_instance.h"
#include "platform/testing/fuzz_require.h"

namespace {

using mirl::SingleInstance;
using mirl::fuzz::require;

void requireIncompleteWhileArriving(const std::string& message) {
    // The first bytes, the cut inside every field head and the last byte
    // missing: enough to cover each way a read can end early.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{5},
                                   message.size() / 2, message.size() - 1}) {
        if (size >= message.size()) continue;
        bool malformed = true;
        require(!SingleInstance::decode(message.substr(0, size), &malformed), "not yet complete");
        require(!malformed, "a part of a good message is not malformed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string message(reinterpret_cast<const char*>(data), size);
    bool malformed = false;
    const auto request = SingleInstance::decode(message, &malformed);
    if (!request) return 0;
    require(!malformed, "a decoded request is not malformed");
    const std::string encoded = SingleInstance::encode(*request);
    bool again = true;
    require(SingleInstance::decode(encoded, &again) == request && !again,
            "the request's own encoding decodes to it");
    requireIncompleteWhileArriving(encoded);
    bool trailing = false;
    require(!SingleInstance::decode(encoded + '\0', &trailing) && trailing,
            "bytes after a message are malformed");
    return 0;
}
