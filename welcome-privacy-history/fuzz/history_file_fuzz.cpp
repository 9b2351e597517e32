// Feeds arbitrary bytes to the history file reader: it must only ever
// decode records or throw its own errors.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "welcome-privacy-history/history_archive.h"
#include "welcome-privacy-history/keyed_archive_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        auto decoded =
            mirl::HistoryArchive::decode(bytes, [](const std::string&) { return std::nullopt; });
        for (const auto& record : decoded.records) {
            volatile std::size_t sink = record.url().size() + record.name().size();
            (void)sink;
        }
    } catch (const mirl::KeyedArchiveError&) {
    } catch (const mirl::HistoryArchiveError&) {
    }
    return 0;
}
