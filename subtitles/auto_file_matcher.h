#pragma once
// The folder matcher: for the file a player has just started, lists the
// videos and subtitle files around it, groups both into series, pairs the
// series, finds every video's subtitles and publishes the result to the
// player. One matcher serves one file start and runs once, on a worker
// thread; it is abandoned as soon as its ticket is no longer current.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/track_type.h"
#include "platform/dispatch/cancel_token.h"
#include "subtitles/file_info.h"
#include "subtitles/local_subtitle_matcher.h"
#include "subtitles/subtitle_log.h"
#include "subtitles/subtitle_lookup.h"
#include "subtitles/subtitle_player_core.h"

namespace mirl {

class AutoFileMatcher {
  public:
    // The settings of a run: the loading option, the priority words and the
    // search path (the user defaults unless a test hands its own).
    using SettingsSource = std::function<LocalSubtitleMatcher::Settings()>;

    // Made on the main thread by the player at a file start. The player is
    // held weakly: it is touched only in main-thread hops, and a matcher
    // that ends on a worker must not be the one to destroy it.
    AutoFileMatcher(const std::shared_ptr<SubtitlePlayerCore>& player, std::int64_t ticket,
                    std::shared_ptr<const FileTaskTicketGate> ticketGate,
                    platform::dispatch::CancelToken cancelToken = {},
                    SettingsSource settings = &LocalSubtitleMatcher::currentSettings);
    ~AutoFileMatcher();
    AutoFileMatcher(const AutoFileMatcher&) = delete;
    AutoFileMatcher& operator=(const AutoFileMatcher&) = delete;

    // Runs the whole pipeline on the calling thread, which must not be the
    // main thread (each player access waits for a hop to it). Returns when
    // the run finished, had nothing to match or logged a failure; throws
    // TicketExpiredError when the run became stale and
    // platform::dispatch::CancellationError when its task was cancelled.
    void startMatching();

    // What the run found, in pipeline order; meaningful once it has ended.
    const std::optional<std::string>& currentFolder() const { return currentFolder_; }
    const std::vector<FileInfoPtr>& videos() const { return files_.at(TrackType::video); }
    const std::vector<FileInfoPtr>& audios() const { return files_.at(TrackType::audio); }
    const std::vector<FileInfoPtr>& subtitles() const { return subtitles_; }
    const std::vector<FileInfoPtr>& unmatchedVideos() const { return unmatchedVideos_; }
    const std::map<std::string, std::vector<FileInfoPtr>>& videosGroupedBySeries() const {
        return videosGroupedBySeries_;
    }
    const std::map<std::string, std::vector<FileInfoPtr>>& subsGroupedBySeries() const {
        return subsGroupedBySeries_;
    }

    // More pairs than this are not compared by forced matching.
    static constexpr std::size_t kMaxForcedPairs = 9999;

  private:
    // One video's changes to the player's matched-subtitles table: the URLs
    // to record, in order, then those to move to the front.
    struct TableChange {
        std::string videoPath;
        std::vector<std::string> recorded;
        std::vector<std::string> toFront;
    };
    // What series matching and name containment found for one video: the
    // subtitles, each once (by path), and the URLs to record for it, in
    // order.
    struct VideoMatches {
        std::vector<FileInfoPtr> files;
        std::unordered_set<std::string_view> paths;
        std::vector<std::string> recordedURLs;
        void record(const FileInfoPtr& sub) {
            recordedURLs.push_back(sub->url);
            if (paths.insert(sub->path).second) files.push_back(sub);
        }
    };

    void runPipeline();
    void checkTicket() const;
    template <typename Body>
    auto onMain(Body body) -> std::invoke_result_t<Body&, SubtitlePlayerCore&>;
    template <typename Producer>
    void log(Producer&& message, Logger::Level level) const {
        log_.log(std::forward<Producer>(message), level);
    }

    // A file or series name as the log may show it: in privacy mode only
    // its kind.
    std::string nameForLog(const std::string& name) const;
    void getAllMediaFiles();
    std::vector<FileInfoPtr> getAllPossibleSubs();
    std::vector<std::string> searchFolders(const LocalSubtitleMatcher::Settings& settings) const;
    std::map<std::string, std::string> matchVideoAndSubSeries();
    void matchSubs(const std::map<std::string, std::string>& matchedSeries);
    void matchBySeries(const FileInfoPtr& video, const std::string& subtitleSeries,
                       const SubtitleLookup& lookup, VideoMatches& matched);
    void matchByName(const FileInfoPtr& video, const SubtitleLookup& lookup, VideoMatches& matched);
    TableChange changeWithPriority(const FileInfoPtr& video, VideoMatches& matched);
    void applyTableChanges(std::vector<TableChange>& changes);
    void forceMatchUnmatchedVideos();
    void record(const std::string& videoPath, const std::string& subtitleURL);

    std::weak_ptr<SubtitlePlayerCore> player_;
    const std::int64_t ticket_;
    const std::shared_ptr<const FileTaskTicketGate> ticketGate_;
    const platform::dispatch::CancelToken cancelToken_;
    const SettingsSource settings_;
    bool privacyMode_ = false;
    std::optional<std::string> currentFolder_;
    std::map<TrackType, std::vector<FileInfoPtr>> files_;
    std::map<std::string, std::vector<FileInfoPtr>> videosGroupedBySeries_;
    std::vector<FileInfoPtr> subtitles_;
    std::map<std::string, std::vector<FileInfoPtr>> subsGroupedBySeries_;
    std::vector<FileInfoPtr> unmatchedVideos_;
    SubtitleLog log_;
};

}  // namespace mirl
