/*
 * Turns a snapshot into groups of indices and answers searches over it with indices too. The calls
 * have an order: setSnapshot first, then prepare, given the result of search when there is a
 * query. Indices are positions in the current snapshot, so those found earlier mean nothing once
 * it is replaced. Grouping by day goes through two caches, one for the last day's bounds and one
 * for formatted dates.
 */
#include "welcome-privacy-history/ui/history_data.h"

#include <QDateTime>
#include <QLocale>
#include <chrono>
#include <filesystem>
#include <unordered_map>

#include "foundation/media_url.h"
#include "platform/text/unicode_text.h"

namespace mirl {
namespace {

qint64 milliseconds(const PlaybackHistory& record) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               record.addedDate().time_since_epoch())
        .count();
}

QDateTime localTime(const PlaybackHistory& record) {
    return QDateTime::fromMSecsSinceEpoch(milliseconds(record));
}

}  // namespace

// The folded texts stand at the same index as their record, which search relies on. The loop reads
// snapshot.records because the parameter has been moved from.
HistoryData::Snapshot HistoryData::Snapshot::of(std::vector<PlaybackHistory> records) {
    Snapshot snapshot{std::move(records), {}, {}};
    snapshot.foldedNames.reserve(snapshot.records.size());
    snapshot.foldedPaths.reserve(snapshot.records.size());
    for (const PlaybackHistory& record : snapshot.records) {
        snapshot.foldedNames.push_back(platform::text::foldedForSearch(record.name()));
        snapshot.foldedPaths.push_back(
            platform::text::foldedForSearch(media_url::path(record.url())));
    }
    return snapshot;
}

void HistoryData::setSnapshot(Snapshot snapshot) {
    snapshot_ = std::move(snapshot);
    // The old groups index the old records; the list stays empty until prepare runs again.
    groups_.clear();
}

std::optional<std::string> HistoryData::filePath(const PlaybackHistory& record) {
    if (!media_url::isFileURL(record.url())) return std::nullopt;
    return media_url::path(record.url());
}

bool HistoryData::isMissingFile(const PlaybackHistory& record) {
    const auto path = filePath(record);
    if (!path) return false;
    // The overload with an error code keeps a failed check from throwing.
    std::error_code error;
    return !std::filesystem::exists(*path, error);
}

// "/a/b.mp4" gives "/a", "/b.mp4" gives "/", and a path without a slash gives an empty text.
std::string HistoryData::folder(const PlaybackHistory& record) {
    const std::string path = media_url::path(record.url());
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The reference is to the one cached day, which the next call may overwrite. At first start and
// end are both 0, a range that holds no time, so the first record is always looked up.
const HistoryData::Day& HistoryData::dayOf(const PlaybackHistory& record) {
    const qint64 when = milliseconds(record);
    if (when >= lastDay_.start && when < lastDay_.end) return lastDay_;
    const QDate date = QDateTime::fromMSecsSinceEpoch(when).date();
    // The end is the next local midnight rather than start plus 24 hours, as a day on which the
    // clocks change is shorter or longer.
    lastDay_ = {date, QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch(),
                QDateTime(date.addDays(1), QTime(0, 0)).toMSecsSinceEpoch()};
    return lastDay_;
}

QString HistoryData::groupKey(const PlaybackHistory& record, SortOption option) {
    if (option == SortOption::fileLocation) return QString::fromStdString(folder(record));
    const QDate day = dayOf(record).date;
    auto found = dayKeys_.find(day);
    if (found == dayKeys_.end()) {
        found = dayKeys_.emplace(day, QLocale().toString(day, QLocale::LongFormat)).first;
    }
    return found->second;
}

// Depends on the grouping last given to prepare: under a day's heading the date would be repeated.
QString HistoryData::timeString(const PlaybackHistory& record) const {
    const QDateTime when = localTime(record);
    const QLocale locale;
    const QString time = locale.toString(when.time(), QLocale::ShortFormat);
    if (groupBy_ == SortOption::lastPlayed) return time;
    return locale.toString(when.date(), QLocale::ShortFormat) + " " + time;
}

// Groups come out in the order in which their first record is met. Folders A, B, A give A with
// records 0 and 2, then B with record 1. A subset must hold indices into the current snapshot, in
// ascending order, to keep the history's order.
void HistoryData::prepare(SortOption groupBy,
                          const std::optional<std::vector<std::size_t>>& subset) {
    groupBy_ = groupBy;
    groups_.clear();
    std::unordered_map<std::string, std::size_t> groupOfKey;
    const auto add = [&](std::size_t index) {
        const QString key = groupKey(snapshot_.records[index], groupBy);
        // For a new key the map stores the position the group is about to take; for a known key
        // emplace changes nothing and finds the earlier position.
        const auto [found, isNew] = groupOfKey.emplace(key.toStdString(), groups_.size());
        if (isNew) groups_.push_back({key, {}});
        groups_[found->second].records.push_back(index);
    };
    if (subset) {
        for (const std::size_t index : *subset) add(index);
    } else {
        for (std::size_t index = 0; index < snapshot_.records.size(); ++index) add(index);
    }
}

std::vector<std::size_t> HistoryData::search(const std::string& text, SearchOption option) {
    std::vector<std::size_t> kept;
    // The query is folded the same way as the stored texts, or the plain byte search below would
    // miss matches.
    const std::string query = platform::text::foldedForSearch(text);
    const auto& texts =
        option == SearchOption::filename ? snapshot_.foldedNames : snapshot_.foldedPaths;
    for (std::size_t index = 0; index < snapshot_.records.size(); ++index) {
        if (query.empty() || texts[index].find(query) != std::string::npos) kept.push_back(index);
    }
    return kept;
}

}  // namespace mirl
