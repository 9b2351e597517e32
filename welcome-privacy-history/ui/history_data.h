#pragma once

// What the history window shows, built from one snapshot of the history:
// the records grouped by the day they were last played or by their folder
// (groups in the order of their newest record, records in history order),
// the text of the Time column, and the search that keeps the records whose
// name or full path contains the text, ignoring case and diacritics.
// Main thread only; nothing here touches the history store.

#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "welcome-privacy-history/playback_history.h"

namespace mirl {

class HistoryData {
  public:
    enum class SortOption { lastPlayed = 0, fileLocation = 1 };
    enum class SearchOption { filename, fullPath };

    struct Group {
        QString key;
        // Indices into the snapshot, in history order.
        std::vector<std::size_t> records;
    };

    // The grouping of a pop-up tag: 1 is the file location, anything else
    // the day last played.
    static SortOption sortOption(int tag) {
        return tag == 1 ? SortOption::fileLocation : SortOption::lastPlayed;
    }
    // The minimum width of the Time column, in points.
    static int timeColumnMinWidth(SortOption option) {
        return option == SortOption::fileLocation ? 145 : 80;
    }

    // The list newest first, with the texts the search compares folded
    // (slow for a long list, so made off the main thread).
    struct Snapshot {
        std::vector<PlaybackHistory> records;
        std::vector<std::string> foldedNames;
        std::vector<std::string> foldedPaths;
        static Snapshot of(std::vector<PlaybackHistory> records);
    };

    void setSnapshot(Snapshot snapshot);
    const std::vector<PlaybackHistory>& snapshot() const { return snapshot_.records; }

    // Groups every record, or only those the search keeps.
    void prepare(SortOption groupBy, const std::optional<std::vector<std::size_t>>& subset);
    const std::vector<Group>& groups() const { return groups_; }
    SortOption groupBy() const { return groupBy_; }

    // The indices of the records whose name (filename) or path (full path)
    // contains the text; every record for an empty text.
    std::vector<std::size_t> search(const std::string& text, SearchOption option);

    // The day last played (medium date) or the folder.
    QString groupKey(const PlaybackHistory& record, SortOption option);
    // The time of day, with the short date when grouped by folder.
    QString timeString(const PlaybackHistory& record) const;
    // The folder of the record's URL path: the path without its last part.
    static std::string folder(const PlaybackHistory& record);
    // A file URL whose file is missing; other URLs always count as there.
    static bool isMissingFile(const PlaybackHistory& record);
    // The record's file path, for file URLs only.
    static std::optional<std::string> filePath(const PlaybackHistory& record);

  private:
    // The local day of a record and its bounds, in milliseconds since the
    // epoch.
    struct Day {
        QDate date;
        qint64 start = 0;
        qint64 end = 0;
    };
    const Day& dayOf(const PlaybackHistory& record);

    Snapshot snapshot_;
    std::vector<Group> groups_;
    SortOption groupBy_ = SortOption::lastPlayed;
    // Converting a time to the local day and formatting a date are slow
    // next to grouping, and records come newest first: the last day found
    // answers most records, and each day is formatted once.
    Day lastDay_;
    std::map<QDate, QString> dayKeys_;
};

}  // namespace mirl
