/*
 * Finds the subtitles that belong to the videos in the playing file's folder and records the pairs
 * in the player's table. The run lists files, groups them into series, pairs whole series, matches
 * each video by episode and by name, and finally pairs leftovers by edit distance. The file
 * records are shared between the steps, which leave marks such as isMatched on them for later
 * steps, so the order of the steps matters. Player state is touched only through onMain, and a
 * cancelled run or stale ticket ends the work by exception.
 */
#include "subtitles/auto_file_matcher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <typeinfo>
#include <unordered_set>
#include <variant>

#include "foundation/runtime_utils.h"
#include "foundation/string_extensions.h"
#include "foundation/utility_file_types.h"
#include "platform/dispatch/cancellation_error.h"
#include "platform/dispatch/main_queue.h"
#include "platform/text/unicode_properties.h"
#include "subtitles/directory_listing.h"
#include "subtitles/file_group.h"
#include "subtitles/finder_name_order.h"
#include "subtitles/matched_file_info.h"
#include "subtitles/ticket_expired_error.h"

namespace mirl {

namespace {

using platform::dispatch::CancellationError;
using platform::dispatch::MainQueue;
using Level = Logger::Level;

// Stands for "no acceptable distance". Being the largest value, it loses every minimum search to a
// real distance, so a search that still holds it at the end has found nothing.
constexpr std::uint64_t kNoMatch = std::numeric_limits<std::uint64_t>::max();
// Videos whose table changes share one main-thread hop.
constexpr std::size_t kVideosPerHop = 256;

// "/m/a.mkv" gives "/m" and "/a.mkv" gives "/". A name without a slash gives an empty text, which
// runPipeline takes as having no folder to search.
std::string parentFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Empty pieces vanish wherever they stand: "a::b:" split at the colon gives "a" and "b", and an
// empty text gives no pieces. The loop ends because begin moves past each separator, or past the
// end of the text after the last piece.
std::vector<std::string> splitDroppingEmpty(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(separator, begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return pieces;
}

// Counts what a reader sees as characters, not bytes. A byte count would raise the distance limit
// for names in scripts that take several bytes a character.
std::uint64_t characterCount(const std::string& text) {
    return platform::text::graphemeCount(text);
}

std::uint64_t distance(const std::string& a, const std::string& b) {
    return RuntimeUtils::levDistance(a, b);
}

// The acceptance limit of a name distance: 60 % of the two lengths together.
std::uint64_t distanceLimit(const std::string& a, const std::string& b) {
    // The product is cut to a whole number: lengths 10 and 12 give 13.2, so 13. Both users of the
    // limit demand a distance strictly below it, so here 12 passes and 13 does not.
    return static_cast<std::uint64_t>(static_cast<double>(characterCount(a) + characterCount(b)) *
                                      0.6);
}

// Compares paths rather than pointers, so two records of the same file count as one.
bool containsFile(const std::vector<FileInfoPtr>& files, const FileInfoPtr& file) {
    return std::any_of(files.begin(), files.end(),
                       [&](const FileInfoPtr& other) { return other->path == file->path; });
}

std::string listText(const std::vector<std::string>& folders) {
    std::string text = "[";
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (i > 0) text += ", ";
        text += SubtitleLog::safeURL(folders[i]);
    }
    return text + "]";
}

// The domain and code a failure is logged with.
std::pair<std::string, std::int64_t> domainAndCode(const std::exception& error) {
    // A system_error carries its own category and number. Other exceptions have no code, so the
    // type name, in whatever form the compiler gives it, stands in as the domain with code 0.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return {system->code().category().name(), system->code().value()};
    }
    return {typeid(error).name(), 0};
}

}  // namespace

// The player is kept as a weak reference and has to be locked for each use, so a running match
// does not keep it alive. Its number is read here once for the log name, with 0 for a null player.
AutoFileMatcher::AutoFileMatcher(const std::shared_ptr<SubtitlePlayerCore>& player,
                                 std::int64_t ticket,
                                 std::shared_ptr<const FileTaskTicketGate> ticketGate,
                                 platform::dispatch::CancelToken cancelToken,
                                 SettingsSource settings)
    : player_(player),
      ticket_(ticket),
      ticketGate_(std::move(ticketGate)),
      cancelToken_(std::move(cancelToken)),
      settings_(std::move(settings)),
      files_{{TrackType::video, {}}, {TrackType::audio, {}}, {TrackType::sub, {}}},
      log_("fmatcher" + std::to_string(player ? player->playerNumber() : 0)) {}

// Depends on privacyMode_, which startMatching sets before the first step that logs a name.
std::string AutoFileMatcher::nameForLog(const std::string& name) const {
    return privacyMode_ ? SubtitleLog::safeURL(name) : name;
}

AutoFileMatcher::~AutoFileMatcher() {
    // Distances point both ways between videos and subtitles; clearing them
    // frees the records.
    for (auto& [type, files] : files_) {
        for (const FileInfoPtr& file : files) {
            file->dist.clear();
            file->minDist.clear();
        }
    }
    for (const FileInfoPtr& file : subtitles_) {
        file->dist.clear();
        file->minDist.clear();
    }
}

// Throws instead of returning a flag, so a loop deep in the matching can end the whole run.
// Cancellation is tested first and is the one reported when both conditions hold. The long loops
// call this between items, which bounds how much work a stale run still does.
void AutoFileMatcher::checkTicket() const {
    if (cancelToken_.isCancelled()) throw CancellationError();
    if (!ticketGate_->isCurrent(ticket_)) throw TicketExpiredError();
}

// Runs the body on the main thread while the ticket is current there, and
// waits for it. The wait gives up on a cancellation or a stale ticket as
// long as the body has not started, so a main queue that no longer turns
// cannot hold the worker; an abandoned body never runs.
template <typename Body>
auto AutoFileMatcher::onMain(Body body) -> std::invoke_result_t<Body&, SubtitlePlayerCore&> {
    using Result = std::invoke_result_t<Body&, SubtitlePlayerCore&>;
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    // A run that is already stale stops here, before anything is queued.
    checkTicket();
    struct Hop {
        enum class State { pending, running, done, abandoned };
        std::mutex mutex;
        std::condition_variable finished;
        State state = State::pending;
        std::optional<Stored> result;
        std::exception_ptr error;
    };
    // Shared between the waiter and the queued closure. After an abandoned wait the waiter's stack
    // is gone, but the closure may still run later and must find a valid state to look at.
    auto hop = std::make_shared<Hop>();
    auto runBody = [hop, body = std::move(body), player = player_, gate = ticketGate_,
                    ticket = ticket_]() mutable {
        {
            // Moving from pending to running under the lock settles the race with the waiter:
            // either the body starts and the waiter stays until it is done, or the waiter abandons
            // it and the body is skipped.
            std::lock_guard lock(hop->mutex);
            if (hop->state == Hop::State::abandoned) return;
            hop->state = Hop::State::running;
        }
        try {
            const std::shared_ptr<SubtitlePlayerCore> strong = player.lock();
            // The ticket can expire while the closure sits in the queue, so it is tested again
            // here, right before the body touches the player. A player that has gone away is
            // reported in the same way.
            if (!strong || !gate->isCurrent(ticket)) throw TicketExpiredError();
            if constexpr (std::is_void_v<Result>) {
                body(*strong);
                hop->result.emplace();
            } else {
                hop->result.emplace(body(*strong));
            }
        } catch (...) {
            // The exception is carried over to the waiting thread and rethrown there, so it does
            // not escape into the main queue.
            hop->error = std::current_exception();
        }
        {
            // The result and the error are written before this lock. The waiter reads them only
            // after seeing done under the same mutex, so it sees them complete.
            std::lock_guard lock(hop->mutex);
            hop->state = Hop::State::done;
        }
        hop->finished.notify_all();
    };
    // On the main thread the body runs at once. Posting it and then waiting would block the very
    // thread that has to run it.
    if (MainQueue::isMainThread()) {
        runBody();
    } else {
        MainQueue::post(std::move(runBody));
        std::unique_lock lock(hop->mutex);
        while (hop->state != Hop::State::done) {
            // Neither a cancellation nor an expired ticket signals this condition, so the wait
            // wakes every 20 ms to look for them. Once the body is running those checks are
            // skipped, and only done ends the loop.
            hop->finished.wait_for(lock, std::chrono::milliseconds(20));
            if (hop->state != Hop::State::pending) continue;
            if (cancelToken_.isCancelled()) {
                hop->state = Hop::State::abandoned;
                throw CancellationError();
            }
            if (!ticketGate_->isCurrent(ticket_)) {
                hop->state = Hop::State::abandoned;
                throw TicketExpiredError();
            }
        }
    }
    if (hop->error) std::rethrow_exception(hop->error);
    if constexpr (!std::is_void_v<Result>) return std::move(*hop->result);
}

void AutoFileMatcher::startMatching() {
    // Read once, so names are logged in the same way for the whole run even if the setting changes
    // meanwhile.
    privacyMode_ = settings_().privacyMode;
    log([] { return std::string("**Start matching"); }, Level::debug);
    try {
        runPipeline();
    } catch (const TicketExpiredError&) {
        throw TicketExpiredError();
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const std::exception& error) {
        const auto [domain, code] = domainAndCode(error);
        // Structured bindings go into lambdas by init-capture: clang before
        // 16 cannot capture them directly.
        log(
            [&domain = domain, code = code] {
                return "Subtitle matching failed domain=" + domain +
                       " code=" + std::to_string(code);
            },
            Level::error);
    }
}

void AutoFileMatcher::runPipeline() {
    // The URL belongs to the player, so it is read on the main thread, and only the folder comes
    // back. Without a local file the run ends before the matching flag is raised or the old lists
    // are cleared.
    const std::optional<std::string> folder =
        onMain([](SubtitlePlayerCore& player) -> std::optional<std::string> {
            const std::optional<std::string> url = player.currentURL();
            if (!url) return std::nullopt;
            const std::optional<std::string> path = DirectoryListing::localPath(*url);
            if (!path || path->empty()) return std::nullopt;
            return parentFolder(*path);
        });
    if (!folder || folder->empty()) return;
    currentFolder_ = folder;
    onMain([](SubtitlePlayerCore& player) {
        player.setMatchingSubtitles(true);
        player.setCurrentSubsInfo({});
        player.setCurrentVideosInfo({});
    });
    // The order is fixed: getAllPossibleSubs starts from the subtitles that getAllMediaFiles found
    // beside the video, and the grouping needs both lists complete.
    getAllMediaFiles();
    subtitles_ = getAllPossibleSubs();

    log([] { return std::string("Grouping video files..."); }, Level::debug);
    videosGroupedBySeries_ = FileGroup::group(files_[TrackType::video])->flatten();
    log(
        [&] {
            return "Finished with " + std::to_string(videosGroupedBySeries_.size()) + " groups";
        },
        Level::debug);
    log([] { return std::string("Grouping sub files..."); }, Level::debug);
    subsGroupedBySeries_ = FileGroup::group(subtitles_)->flatten();
    log([&] { return "Finished with " + std::to_string(subsGroupedBySeries_.size()) + " groups"; },
        Level::debug);

    // matchSubs has to run first, since it collects unmatchedVideos_ and marks the subtitles
    // already taken. When the load action makes it return early, unmatchedVideos_ stays empty and
    // the forced step has nothing to do.
    matchSubs(matchVideoAndSubSeries());
    forceMatchUnmatchedVideos();

    std::vector<MatchedFileInfo> videos;
    for (const FileInfoPtr& video : files_[TrackType::video]) videos.emplace_back(*video, true);
    std::vector<MatchedFileInfo> subs;
    for (const FileInfoPtr& sub : subtitles_) subs.emplace_back(*sub, true);
    // The lists are built on the calling thread and handed over in one hop with the end of the
    // matching flag, so other main-thread code cannot run between the three changes.
    onMain([videos = std::move(videos), subs = std::move(subs)](SubtitlePlayerCore& player) {
        player.setCurrentVideosInfo(videos);
        player.setCurrentSubsInfo(subs);
        player.setMatchingSubtitles(false);
    });
    log([] { return std::string("**Finished matching"); }, Level::debug);
}

void AutoFileMatcher::getAllMediaFiles() {
    const auto entries = DirectoryListing::visibleEntries(*currentFolder_, false);
    if (!entries) return;
    log([] { return std::string("Getting all media files..."); }, Level::debug);
    for (const DirectoryListing::Entry& entry : *entries) {
        checkTicket();
        auto info = std::make_shared<FileInfo>(entry.path);
        // Files of no known media type are left out. Subtitles found here go into files_ too and
        // later become the start of the subtitle list.
        if (const std::optional<TrackType> type = Utility::mediaType(info->ext)) {
            files_[*type].push_back(std::move(info));
        }
    }
    log(
        [&] {
            return "Got all media files, video=" + std::to_string(files_[TrackType::video].size()) +
                   ", audio=" + std::to_string(files_[TrackType::audio].size());
        },
        Level::debug);
    // The order of the videos decides the result: matchSubs walks them in turn, and a subtitle
    // taken by an earlier one is no longer offered to later ones by name. The stable sort keeps
    // equal names in listing order.
    const auto byName = [](const FileInfoPtr& a, const FileInfoPtr& b) {
        return FinderNameOrder::less(a->filename, b->filename);
    };
    std::stable_sort(files_[TrackType::video].begin(), files_[TrackType::video].end(), byName);
    std::stable_sort(files_[TrackType::audio].begin(), files_[TrackType::audio].end(), byName);
}

std::vector<std::string> AutoFileMatcher::searchFolders(
    const LocalSubtitleMatcher::Settings& settings) const {
    std::vector<std::string> folders;
    for (const std::string& piece : splitDroppingEmpty(settings.searchPath, ':')) {
        std::string working =
            DirectoryListing::expandTilde(piece, settings.homeFolder, settings.userHomeFolder);
        // A "~name" of no known user stays as written, relative like any name.
        const bool absolute = working.starts_with('/');
        if (piece.ends_with('/') && !working.empty()) working.pop_back();
        const bool wildcard = piece.ends_with("/*");
        if (wildcard) working.resize(working.size() >= 2 ? working.size() - 2 : 0);
        std::string folder =
            absolute ? (working.empty() ? "/" : working) : *currentFolder_ + "/" + working;
        folder = DirectoryListing::normalFolder(folder);
        if (!wildcard) {
            folders.push_back(std::move(folder));
            continue;
        }
        const auto entries = DirectoryListing::visibleEntries(folder, true);
        if (!entries) continue;
        for (const DirectoryListing::Entry& entry : *entries) {
            // An entry whose kind could not be determined counts as no folder and is skipped.
            if (entry.isDirectory.value_or(false)) folders.push_back(entry.path);
        }
    }
    return folders;
}

std::vector<FileInfoPtr> AutoFileMatcher::getAllPossibleSubs() {
    checkTicket();
    log([] { return std::string("Getting all sub files..."); }, Level::debug);
    const std::vector<std::string>& subExtensions =
        Utility::fileExtensionsByType().at(TrackType::sub);
    const LocalSubtitleMatcher::Settings settings = settings_();
    const std::vector<std::string> folders = searchFolders(settings);
    log(
        [&] {
            return "Searching subtitles from " + std::to_string(folders.size()) + " directories...";
        },
        Level::debug);
    log([&] { return listText(folders); }, Level::verbose);
    // Subtitles beside the video come first, then those of the search folders in path order. Later
    // steps keep this order when they walk the list.
    std::vector<FileInfoPtr> result = files_[TrackType::sub];
    for (const std::string& folder : folders) {
        checkTicket();
        const auto entries = DirectoryListing::visibleEntries(folder, false);
        // A search folder that cannot be listed, for instance because it does not exist, is passed
        // over without ending the run.
        if (!entries) continue;
        for (const DirectoryListing::Entry& entry : *entries) {
            auto info = std::make_shared<FileInfo>(entry.path);
            // Lowercased before the comparison, so a file ending in "SRT" is looked up as "srt".
            const std::string extension = lowercased(info->ext);
            if (std::find(subExtensions.begin(), subExtensions.end(), extension) !=
                subExtensions.end()) {
                result.push_back(std::move(info));
            }
        }
    }
    log([&] { return "Got " + std::to_string(result.size()) + " subtitles"; }, Level::debug);
    return result;
}

// Pairs a video series with a subtitle series only when each is the other's nearest and the
// distance is below the limit. With videos "Dark" and "Lost" and subtitles "Dart", the distances
// are 1 and 3. Both video series find "Dart" nearest, but "Dart" is nearest to "Dark", so only
// that pair is kept, as 1 is below the limit of 4.
std::map<std::string, std::string> AutoFileMatcher::matchVideoAndSubSeries() {
    log([] { return std::string("Matching video and sub series..."); }, Level::debug);
    std::map<std::string, std::map<std::string, std::uint64_t>> distances;
    std::map<std::string, std::string> closestVideo;
    for (const auto& [subSeries, subs] : subsGroupedBySeries_) {
        checkTicket();
        auto& row = distances[subSeries];
        std::uint64_t best = kNoMatch;
        std::string bestName;
        for (const auto& [videoSeries, videos] : videosGroupedBySeries_) {
            // Has to agree with the size test of the second pass, which reads the distances with
            // operator[]. A pair left out here but read there would appear as 0, a perfect match.
            if (videos.size() <= 2) continue;
            const std::uint64_t d = distance(videoSeries, subSeries);
            row[videoSeries] = d;
            if (d < best) {
                best = d;
                bestName = videoSeries;
            }
        }
        closestVideo[subSeries] = bestName;
    }
    log([] { return std::string("Calculated editing distance"); }, Level::debug);
    std::map<std::string, std::string> result;
    for (const auto& [videoSeries, videos] : videosGroupedBySeries_) {
        checkTicket();
        if (videos.size() < 3) continue;
        std::uint64_t best = kNoMatch;
        std::string bestSub;
        for (const auto& [subSeries, subs] : subsGroupedBySeries_) {
            const std::uint64_t d = distances[subSeries][videoSeries];
            // The strict comparison lets the first of several equally near series win, here and in
            // the pass above.
            if (d < best) {
                best = d;
                bestSub = subSeries;
            }
        }
        // With no subtitle series at all, bestSub stays empty, the search finds no entry and no
        // pair is made.
        const auto closest = closestVideo.find(bestSub);
        if (closest != closestVideo.end() && closest->second == videoSeries &&
            best < distanceLimit(videoSeries, bestSub)) {
            result[videoSeries] = bestSub;
            log(
                [&, &series = videoSeries] {
                    return "Matched " + nameForLog(series) + " with " + nameForLog(bestSub);
                },
                Level::debug);
        }
    }
    log([] { return std::string("Finished matching"); }, Level::debug);
    return result;
}

// Takes one main-thread hop for each pair. The forced matching uses it, while matchSubs collects
// its changes and sends them in batches.
void AutoFileMatcher::record(const std::string& videoPath, const std::string& subtitleURL) {
    onMain([videoPath, subtitleURL](SubtitlePlayerCore& player) {
        player.matchedSubs().record(videoPath, subtitleURL);
    });
}

void AutoFileMatcher::matchSubs(const std::map<std::string, std::string>& matchedSeries) {
    log(
        [&] {
            return "Matching subs with matched series, prefixes=" +
                   std::to_string(matchedSeries.size()) + "...";
        },
        Level::debug);
    const SubtitlePreferences::AutoLoadAction action = settings_().action;
    if (!SubtitlePreferences::shouldLoadSubsContainingVideoName(action)) return;
    // The lookup answers with indexes into subtitles_, so that list must not be reordered or
    // changed while the lookup is in use.
    const SubtitleLookup lookup(subtitles_, files_[TrackType::video]);
    std::vector<TableChange> pending;
    for (const FileInfoPtr& video : files_[TrackType::video]) {
        VideoMatches matched;
        log([&] { return "Matching for " + nameForLog(video->filename); }, Level::debug);
        if (SubtitlePreferences::shouldLoadSubsMatchedByMirl(action)) {
            log([] { return std::string("Matching by Mirl..."); }, Level::verbose);
            const auto series = matchedSeries.find(video->prefix());
            // A video without a prefix belongs to no series, so it must not take part even if an
            // empty series name was paired.
            if (!video->prefix().empty() && series != matchedSeries.end()) {
                matchBySeries(video, series->second, lookup, matched);
            }
            log([] { return std::string("Finished"); }, Level::verbose);
        }
        // Runs after the series step on purpose: it skips subtitles already marked as matched, so
        // a subtitle the series step took for this video is not recorded a second time.
        matchByName(video, lookup, matched);
        if (matched.files.empty()) {
            log([] { return std::string("No matched sub for this file"); }, Level::debug);
            unmatchedVideos_.push_back(video);
            continue;
        }
        log([&] { return "Matched " + std::to_string(matched.files.size()) + " subtitles"; },
            Level::debug);
        pending.push_back(changeWithPriority(video, matched));
        if (pending.size() >= kVideosPerHop) applyTableChanges(pending);
    }
    // Sends what is left after the last full batch of 256. With 600 videos matched, the loop sends
    // two batches and this call the remaining 88.
    applyTableChanges(pending);
    // An empty batch returns without looking at the ticket, so a run that matched nothing is still
    // tested here before the forced step.
    checkTicket();
}

// The table changes of many videos go to the main thread together, in the
// order they were found: one hop per video made the hops themselves, two
// thread switches each, the larger part of matching a big folder. Nothing
// reads the table before the run ends, and a stale run still changes
// nothing, since each hop checks the ticket on the main thread first.
void AutoFileMatcher::applyTableChanges(std::vector<TableChange>& changes) {
    if (changes.empty()) return;
    // The batch is moved into the closure, which may outlive this call if the wait is abandoned.
    // It therefore must not refer to the caller's vector.
    onMain([changes = std::move(changes)](SubtitlePlayerCore& player) {
        for (const TableChange& change : changes) {
            for (const std::string& url : change.recorded) {
                player.matchedSubs().record(change.videoPath, url);
            }
            // The URLs are recorded first, so those to be moved are already in the video's entry.
            player.matchedSubs().moveToFront(change.videoPath, change.toFront);
        }
    });
    // A moved-from vector has no promised content. Clearing it gives the caller an empty one to
    // fill with the next batch.
    changes.clear();
}

void AutoFileMatcher::matchBySeries(const FileInfoPtr& video, const std::string& subtitleSeries,
                                    const SubtitleLookup& lookup, VideoMatches& matched) {
    // Without an episode name there is nothing to compare, and the video is left to the match by
    // name.
    if (!video->nameInSeries) return;
    const std::string& videoEpisode = *video->nameInSeries;
    for (const std::size_t index : lookup.withEpisode(videoEpisode)) {
        const FileInfoPtr& sub = subtitles_[index];
        // Dereferenced without a test, which relies on the lookup returning only subtitles that
        // have an episode name.
        const std::string& subEpisode = *sub->nameInSeries;
        log(
            [&] {
                return "Matched " + nameForLog(video->filename) + "(" + nameForLog(videoEpisode) +
                       ") and " + nameForLog(sub->filename) + "(" + nameForLog(subEpisode) +
                       ") ...";
            },
            Level::verbose);
        // Each subtitle of the same episode becomes related, whatever its series. Only those whose
        // prefix is the paired series go on to be recorded: for episode "03", a "03" of another
        // series is related but not matched.
        video->relatedSubs.push_back(sub);
        if (sub->prefix() != subtitleSeries) continue;
        checkTicket();
        matched.record(sub);
        sub->isMatched = true;
    }
}

void AutoFileMatcher::matchByName(const FileInfoPtr& video, const SubtitleLookup& lookup,
                                  VideoMatches& matched) {
    log([] { return std::string("Matching subtitles containing video name..."); }, Level::verbose);
    std::vector<FileInfoPtr> candidates;
    // Candidates are picked before any of them is marked, so the marks set in the second loop do
    // not affect which subtitles this video gets.
    for (const std::size_t index : lookup.containing(video->filename)) {
        if (!subtitles_[index]->isMatched) candidates.push_back(subtitles_[index]);
    }
    for (const FileInfoPtr& sub : candidates) {
        checkTicket();
        log(
            [&] {
                return "Matched " + nameForLog(sub->filename) + " and " +
                       nameForLog(video->filename);
            },
            Level::verbose);
        matched.record(sub);
        sub->isMatched = true;
    }
    log([] { return std::string("Finished"); }, Level::verbose);
}

// Counts the priority words in each matched name and moves forward those with more than the lowest
// count. Counts of 2, 0 and 1 move the first and third, in list order and not by count. Equal
// counts move nothing, which also covers an empty word list, where each count is 0.
AutoFileMatcher::TableChange AutoFileMatcher::changeWithPriority(const FileInfoPtr& video,
                                                                 VideoMatches& matches) {
    const std::vector<FileInfoPtr>& matched = matches.files;
    const std::string priority = settings_().priorityString;
    log([] { return std::string("Moving sub containing priority strings..."); }, Level::verbose);
    const std::vector<std::string> words = LocalSubtitleMatcher::priorityWords(priority);
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    for (const FileInfoPtr& sub : matched) {
        std::int64_t count = 0;
        for (const std::string& word : words) {
            count += static_cast<std::int64_t>(countOccurrences(sub->filename, word));
        }
        sub->priorityStringOccurrences = count;
        lowest = std::min(lowest, count);
    }
    std::vector<std::string> toFront;
    for (const FileInfoPtr& sub : matched) {
        if (sub->priorityStringOccurrences > lowest) toFront.push_back(sub->url);
    }
    for (const std::string& url : toFront) {
        log([&] { return "Move " + SubtitleLog::safeURL(url) + " to front"; }, Level::verbose);
    }
    log([] { return std::string("Finished"); }, Level::verbose);
    // Moves the recorded URLs out of matches, so the caller must not use them afterwards.
    return {video->path, std::move(matches.recordedURLs), std::move(toFront)};
}

void AutoFileMatcher::forceMatchUnmatchedVideos() {
    std::vector<FileInfoPtr> unmatchedSubs;
    for (const FileInfoPtr& sub : subtitles_) {
        if (!sub->isMatched) unmatchedSubs.push_back(sub);
    }
    // The next step computes distances for each pair of leftovers, so its cost grows with this
    // product. Above the limit the step is skipped as a whole, and the matches already made stay
    // in place.
    if (unmatchedVideos_.size() * unmatchedSubs.size() > kMaxForcedPairs) {
        log([] { return std::string("Stopped force matching subs - too many files"); },
            Level::warning);
        return;
    }
    log(
        [&] {
            return "Force matching unmatched videos, video=" +
                   std::to_string(unmatchedVideos_.size()) +
                   ", sub=" + std::to_string(unmatchedSubs.size()) + "...";
        },
        Level::debug);
    if (unmatchedSubs.empty() || unmatchedVideos_.empty()) return;
    log([] { return std::string("Calculating edit distance..."); }, Level::debug);
    for (const FileInfoPtr& sub : unmatchedSubs) {
        log([&] { return "Calculating edit distance for " + nameForLog(sub->filename); },
            Level::verbose);
        std::uint64_t best = kNoMatch;
        for (const FileInfoPtr& video : unmatchedVideos_) {
            checkTicket();
            const std::uint64_t limit = distanceLimit(video->filename, sub->filename);
            // The prefix and suffix are compared separately and their distances added, while the
            // limit comes from the whole names. A sum at or over the limit is stored as kNoMatch,
            // so the pair keeps an entry but can never be chosen.
            std::uint64_t d =
                distance(video->prefix(), sub->prefix()) + distance(video->suffix(), sub->suffix());
            if (d >= limit) d = kNoMatch;
            // Stored on both records, because the choice below needs the nearest video of each
            // subtitle as well as the nearest subtitle of each video. These links form reference
            // cycles, which the destructor breaks.
            sub->dist[video] = d;
            video->dist[sub] = d;
            best = std::min(best, d);
        }
        // No video was close enough. Going on would put all of them into minDist, since their
        // entries equal kNoMatch too.
        if (best == kNoMatch) continue;
        // The videos with a distance are the unmatched ones, which keep the
        // order of the video list.
        for (const FileInfoPtr& video : unmatchedVideos_) {
            const auto entry = sub->dist.find(video);
            if (entry != sub->dist.end() && entry->second == best) sub->minDist.push_back(video);
        }
    }
    log([] { return std::string("Force matching..."); }, Level::debug);
    // A pair is recorded only when each side is nearest to the other, with ties kept. If a video
    // is 4 away from two subtitles and is the nearest video of both, both are recorded for it.
    for (const FileInfoPtr& video : unmatchedVideos_) {
        if (video->dist.empty()) continue;
        std::uint64_t nearest = kNoMatch;
        for (const auto& [sub, d] : video->dist) nearest = std::min(nearest, d);
        if (nearest == kNoMatch) continue;
        checkTicket();
        // Walks the subtitle list instead of the video's distance table, so tied subtitles are
        // recorded in list order.
        for (const FileInfoPtr& sub : unmatchedSubs) {
            const auto entry = video->dist.find(sub);
            if (entry == video->dist.end() || entry->second != nearest) continue;
            if (!containsFile(sub->minDist, video)) continue;
            record(video->path, sub->url);
        }
    }
}

}  // namespace mirl
