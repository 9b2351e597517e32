/*
 * Converts playback records to keyed-archive bytes and back, handling the outer array itself and
 * leaving the fields of a record to PlaybackHistory.
 */
#include "welcome-privacy-history/history_archive.h"

namespace mirl {

std::string HistoryArchiveError::description() const {
    switch (code_) {
        case Code::rootIsNotAList:
            return "The history file does not hold a list of history entries.";
    }
    return {};
}

std::string HistoryArchive::encode(const std::vector<PlaybackHistory>& records) {
    KeyedArchiver archiver;
    std::vector<KeyedArchiver::Ref> elements;
    elements.reserve(records.size());
    // Records go in before the array, which is built from their references.
    for (const PlaybackHistory& record : records) elements.push_back(record.encode(archiver));
    KeyedArchiver::Ref root = archiver.encodeArray({"NSArray", "NSObject"}, elements);
    return archiver.finish(root);
}

HistoryArchive::Decoded HistoryArchive::decode(
    std::string_view bytes, const PlaybackHistory::ResumeProgressLookup& lookup) {
    KeyedUnarchiver archive(bytes);
    std::optional<std::vector<KeyedUnarchiver::Ref>> elements =
        archive.arrayElements(archive.root());
    // An empty array passes this test and gives no records; a root of another kind throws.
    if (!elements) throw HistoryArchiveError(HistoryArchiveError::Code::rootIsNotAList);
    Decoded decoded;
    decoded.records.reserve(elements->size());
    for (std::size_t i = 0; i < elements->size(); ++i) {
        if (auto record = PlaybackHistory::decode(archive, (*elements)[i], lookup)) {
            decoded.records.push_back(std::move(*record));
        } else {
            // i counts stored elements, not decoded ones: if the second of three fails, records
            // holds two entries and skippedPositions holds 1.
            decoded.skippedPositions.push_back(i);
        }
    }
    return decoded;
}

}  // namespace mirl
