/*
 * Runs the matcher on files touched in a scratch folder and checks what reaches a fake player: its
 * matched-subtitles table, the published videos and subtitles, and the log. Most tests create
 * files, adjust settings_ and the player's url, then call runFor, or makeMatcher and run where
 * they need the matcher itself. The matcher runs on a worker thread while the test's own thread
 * serves the main queue, because each player access hops there and waits. player_, gate_ and
 * settings_ are shared between a test and the matchers it makes, so they must be set before the
 * run starts. The last test needs neither files nor a player and checks only how episode parts
 * compare.
 */
#include "subtitles/auto_file_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/dispatch/cancellation_error.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "subtitles/subtitle_lookup.h"
#include "subtitles/testing/fake_subtitle_player_core.h"
#include "subtitles/testing/subtitle_test_environment.h"
#include "subtitles/ticket_expired_error.h"

namespace mirl {
namespace {

using namespace std::chrono_literals;
using platform::dispatch::CancellationError;
using platform::dispatch::CancelToken;
using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;
using SubtitlePreferences::AutoLoadAction;
using testing::FakeSubtitlePlayerCore;
using testing::FakeTicketGate;

// A player whose publishing step fails, to see the run log the failure.
class FailingPlayer : public FakeSubtitlePlayerCore {
  public:
    void setCurrentVideosInfo(std::vector<MatchedFileInfo>) override {
        throw std::runtime_error("cannot publish");
    }
};

// A player that starts another file (a new ticket) as soon as matching
// begins, as the player core does on the main thread.
class RestartingPlayer : public FakeSubtitlePlayerCore {
  public:
    // Must be the gate the matcher was given, otherwise the new ticket would go unnoticed by the
    // run.
    std::shared_ptr<FakeTicketGate> gate;
    void setMatchingSubtitles(bool value) override {
        FakeSubtitlePlayerCore::setMatchingSubtitles(value);
        // Only the true at the start of a run moves the ticket on, so the run becomes stale after
        // it has begun and not before.
        if (value) ++gate->current;
    }
};

// The fixture: a fake player, a ticket gate and the settings, made anew for each test. A test may
// put another player in player_, but only before makeMatcher, which hands the current one over.
class AutoFileMatcherTest : public testing::SubtitleTestEnvironment {
  protected:
    void SetUp() override {
        SubtitleTestEnvironment::SetUp();
        player_ = std::make_shared<FakeSubtitlePlayerCore>();
        gate_ = std::make_shared<FakeTicketGate>();
        // Makes "~" in a search path lead into the scratch folder instead of the real home of
        // whoever runs the tests.
        settings_.homeFolder = path("home");
    }

    // The ticket is read here, so raising gate_->current afterwards makes this matcher stale. The
    // settings are copied only when the matcher asks for them, and the lambda holds the fixture,
    // which must therefore outlive the matcher.
    std::unique_ptr<AutoFileMatcher> makeMatcher(CancelToken token = {}) {
        return std::make_unique<AutoFileMatcher>(player_, gate_->current.load(), gate_, token,
                                                 [this] { return settings_; });
    }

    // Runs a matcher on a worker thread while this (main) thread turns the
    // main queue; returns what the run threw.
    std::exception_ptr run(AutoFileMatcher& matcher) {
        // Only the flag is atomic. The exception pointer needs no lock: the worker writes it
        // before it ends, and it is read after join.
        std::atomic<bool> done{false};
        std::exception_ptr error;
        std::thread worker([&] {
            try {
                matcher.startMatching();
            } catch (...) {
                error = std::current_exception();
            }
            // Set before the wake-up, so that the loop finds the condition true when it looks
            // again.
            done = true;
            MainQueue::wake();
        });
        // The main queue has to turn before the join: the worker waits for its hops to this
        // thread, and joining first would leave both waiting for each other.
        RunLoop::runUntil([&] { return done.load(); }, 30s);
        worker.join();
        // Lets work still queued for the main thread finish, so the checks see the player's final
        // state.
        RunLoop::runUntilIdle();
        return error;
    }
    // The matcher takes no file name; it learns the started file from the player's url, which is
    // why that is set first.
    std::exception_ptr runFor(const std::string& video) {
        player_->url = path(video);
        auto matcher = makeMatcher();
        return run(*matcher);
    }

    // A video without an entry and one with an empty list both come back as an empty vector, so
    // these tests do not tell them apart.
    std::vector<std::string> tableEntry(const std::string& video) {
        return player_->table.get(path(video)).value_or(std::vector<std::string>{});
    }
    // Keeps the order given, because most table checks compare the order of the subtitles as well.
    std::vector<std::string> paths(std::initializer_list<const char*> names) {
        std::vector<std::string> result;
        for (const char* name : names) result.push_back(path(name));
        return result;
    }

    std::shared_ptr<FakeSubtitlePlayerCore> player_;
    std::shared_ptr<FakeTicketGate> gate_;
    LocalSubtitleMatcher::Settings settings_;
};

TEST_F(AutoFileMatcherTest, EachEpisodeGetsExactlyItsOwnSubtitle) {
    for (const char* name :
         {"S/Show 01.mkv", "S/Show 02.mkv", "S/Show 03.mkv", "S/Subs/Show.01.en.srt",
          "S/Subs/Show.02.en.srt", "S/Subs/Show.03.en.srt", "S/Subs/Another Film.en.srt",
          "S/notes.txt"}) {
        touch(name);
    }
    ASSERT_EQ(runFor("S/Show 02.mkv"), nullptr);
    EXPECT_EQ(tableEntry("S/Show 01.mkv"), paths({"S/Subs/Show.01.en.srt"}));
    EXPECT_EQ(tableEntry("S/Show 02.mkv"), paths({"S/Subs/Show.02.en.srt"}));
    EXPECT_EQ(tableEntry("S/Show 03.mkv"), paths({"S/Subs/Show.03.en.srt"}));
    // Walks the whole table and not just the three videos, so the stray film would be noticed
    // under any key.
    for (const auto& [video, subs] : player_->table.snapshot()) {
        for (const std::string& sub : subs) EXPECT_EQ(sub.find("Another Film"), std::string::npos);
    }
    ASSERT_EQ(player_->videos.size(), 3u);
    EXPECT_EQ(player_->videos[0].filename, "Show 01");
    ASSERT_EQ(player_->videos[0].relatedSubs.size(), 1u);
    EXPECT_EQ(player_->videos[0].relatedSubs[0].filename, "Show.01.en");
    // The prefix is what the names share up to the digit that differs: "Show 01", "Show 02" and
    // "Show 03" give "Show 0", with the zero included.
    EXPECT_EQ(player_->videos[0].prefix, "Show 0");
    // The list holds every subtitle gathered, matched or not: three episodes and "Another
    // Film.en", but not notes.txt.
    EXPECT_EQ(player_->subs.size(), 4u);
    // The flag goes up once at the start and comes down once at the finish.
    EXPECT_EQ(player_->matchingHistory, (std::vector<bool>{true, false}));
    EXPECT_FALSE(player_->calledOffMain);
    EXPECT_FALSE(logLinesContaining("[fmatcher1][d] **Finished matching").empty());
    EXPECT_FALSE(logLinesContaining("[fmatcher1][d] Matched Show 0 with Show.0").empty());
    EXPECT_TRUE(logLinesContaining(root_.string()).empty()) << "paths must not reach the log";
}

// In privacy mode the log names none of the files beside the video.
TEST_F(AutoFileMatcherTest, PrivacyModeKeepsFileNamesOutOfTheLog) {
    for (const char* name : {"S/Show 01.mkv", "S/Show 02.mkv", "S/Subs/Show.01.en.srt",
                             "S/Subs/Show.02.en.srt", "S/Other Film.mkv", "S/Unrelated.srt"}) {
        touch(name);
    }
    settings_.privacyMode = true;
    ASSERT_EQ(runFor("S/Show 02.mkv"), nullptr);
    EXPECT_EQ(tableEntry("S/Show 01.mkv"), paths({"S/Subs/Show.01.en.srt"}));  // still matched
    EXPECT_FALSE(logLinesContaining("Matching for <local-file>").empty());
    // Looking for "Show" catches a series name such as "Show 0" as well as the file names.
    for (const char* name : {"Show", "Other Film", "Unrelated"}) {
        EXPECT_TRUE(logLinesContaining(name).empty()) << name << " reached the log";
    }
}

TEST_F(AutoFileMatcherTest, NetworkStreamOrNoFileTouchesNothing) {
    player_->url = "https://host/video.mkv";
    // An entry from earlier shows whether the run empties the lists. For a stream it must stop
    // before that step, so the entry stays and nothing is published.
    player_->videos = {MatchedFileInfo(FileInfo("/kept.mkv"), false)};
    auto matcher = makeMatcher();
    EXPECT_EQ(run(*matcher), nullptr);
    player_->url = std::nullopt;
    // A second matcher is needed since each one runs only once.
    auto second = makeMatcher();
    EXPECT_EQ(run(*second), nullptr);
    EXPECT_TRUE(player_->matchingHistory.empty());
    EXPECT_EQ(player_->videos.size(), 1u);
    EXPECT_EQ(player_->publishCount, 0);
}

TEST_F(AutoFileMatcherTest, GatheringRules) {
    for (const char* name :
         {"F/Show 10.mkv", "F/Show 2.mkv", "F/Show 1.mkv", "F/Movie.MKV", "F/movie.SRT",
          "F/.hidden.mkv", "F/.hid/x.srt", "F/Subs/a.vtt", "F/Subs/English/b.srt", "F/Subs/c.ass",
          "F/track.flac", "F/Clip.mp4/inner.txt"}) {
        touch(name);
    }
    player_->url = path("F/Show 1.mkv");
    auto matcher = makeMatcher();
    ASSERT_EQ(run(*matcher), nullptr);
    std::vector<std::string> videos;
    // The names sort with numbers taken by value, so "Show 2" comes before "Show 10". "Movie.MKV"
    // is found whatever the case of its extension, and the hidden file is left out.
    for (const FileInfoPtr& video : matcher->videos()) videos.push_back(video->filename);
    // A folder whose name ends in a video extension counts as a video.
    EXPECT_EQ(videos, (std::vector<std::string>{"Clip", "Movie", "Show 1", "Show 2", "Show 10"}));
    EXPECT_EQ(matcher->audios().size(), 1u);
    std::vector<std::string> subs;
    for (const FileInfoPtr& sub : matcher->subtitles()) subs.push_back(sub->path);
    // The video's own folder comes first, then its sub-folder. Subs/English lies one level too
    // deep for the default search path, .hid is hidden, and c.ass is not taken although it sits
    // beside a.vtt.
    EXPECT_EQ(subs, paths({"F/movie.SRT", "F/Subs/a.vtt"}));
    EXPECT_EQ(matcher->currentFolder(), path("F"));
}

TEST_F(AutoFileMatcherTest, SearchPathPieces) {
    touch("V/Film.mkv");
    touch("V/Subs/Film.a.srt");
    touch("V/Other/Film.b.srt");
    touch("abs/Film.c.srt");
    touch("home/Subtitles/Film.d.srt");
    touch("home/Subtitles/en/Film.e.srt");
    touch("alice/Subs/Film.f.srt");
    touch("alice/Subs/fr/Film.g.srt");
    touch("V/~nobody/Subs/Film.h.srt");
    // Replaces the system's user lookup, so the result does not depend on the accounts of the
    // machine running the test.
    settings_.userHomeFolder = [this](const std::string& user) -> std::optional<std::string> {
        if (user == "alice") return path("alice");
        return std::nullopt;
    };
    struct Case {
        std::string searchPath;
        std::vector<std::string> found;
    } cases[] = {
        {"./*", paths({"V/Subs/Film.a.srt", "V/Other/Film.b.srt"})},
        {"Subs/", paths({"V/Subs/Film.a.srt"})},
        {"Subs", paths({"V/Subs/Film.a.srt"})},
        {":", {}},
        {"", {}},
        {"Missing:" + path("abs"), paths({"abs/Film.c.srt"})},
        {"~/Subtitles", paths({"home/Subtitles/Film.d.srt"})},
        {"~/Subtitles/*", paths({"home/Subtitles/en/Film.e.srt"})},
        {"~alice/Subs", paths({"alice/Subs/Film.f.srt"})},
        {"~alice/Subs/*", paths({"alice/Subs/fr/Film.g.srt"})},
        {"~nobody/Subs", paths({"V/~nobody/Subs/Film.h.srt"})},  // no such user: relative
    };
    for (const Case& c : cases) {
        settings_.searchPath = c.searchPath;
        player_->url = path("V/Film.mkv");
        auto matcher = makeMatcher();
        ASSERT_EQ(run(*matcher), nullptr);
        std::vector<std::string> found;
        for (const FileInfoPtr& sub : matcher->subtitles()) found.push_back(sub->path);
        // The file system may list a folder in any order, so both sides are sorted before they are
        // compared.
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << "search path '" << c.searchPath << "'";
    }
}

TEST_F(AutoFileMatcherTest, AnotherFileStartingEndsTheRunWithoutTouchingTheNewLists) {
    for (const char* name : {"S/Show 01.mkv", "S/Show 02.mkv", "S/Show 03.mkv", "S/Show 01.srt"}) {
        touch(name);
    }
    auto restarting = std::make_shared<RestartingPlayer>();
    restarting->gate = gate_;
    restarting->url = path("S/Show 01.mkv");
    // Has to come before makeMatcher, which takes both the player and the ticket that is current
    // at that moment.
    player_ = restarting;
    auto matcher = makeMatcher();
    const std::exception_ptr error = run(*matcher);
    ASSERT_NE(error, nullptr);
    EXPECT_THROW(std::rethrow_exception(error), TicketExpiredError);
    EXPECT_EQ(player_->matchingHistory, std::vector<bool>{true});  // the finishing step clears it
    EXPECT_EQ(player_->publishCount, 1);                           // only the emptying at the start
    // The stale ticket is noticed before any match is recorded, so the file started next does not
    // inherit entries from this run.
    EXPECT_TRUE(player_->table.snapshot().empty());
}

TEST_F(AutoFileMatcherTest, StaleOrCancelledBeforeStart) {
    touch("S/Film.mkv");
    player_->url = path("S/Film.mkv");
    auto stale = makeMatcher();
    // The matcher already holds the old number, so it is one behind when it starts.
    ++gate_->current;
    EXPECT_THROW(std::rethrow_exception(run(*stale)), TicketExpiredError);
    CancelToken token;
    // Made after the ticket moved on, so its ticket is current and only the token can end the run.
    // The matcher's copy of the token shares its state with this one, which is why cancelling
    // afterwards still reaches it.
    auto cancelled = makeMatcher(token);
    token.cancel();
    EXPECT_THROW(std::rethrow_exception(run(*cancelled)), CancellationError);
    EXPECT_TRUE(player_->matchingHistory.empty());
}

TEST_F(AutoFileMatcherTest, OtherFailuresAreLoggedAndNotPublished) {
    touch("S/Film.mkv");
    player_ = std::make_shared<FailingPlayer>();
    player_->url = path("S/Film.mkv");
    auto matcher = makeMatcher();
    // Only staleness and cancellation are thrown to the caller; any other failure ends up in the
    // log and startMatching returns normally.
    EXPECT_EQ(run(*matcher), nullptr);
    EXPECT_EQ(logLinesContaining("[fmatcher1][e] Subtitle matching failed domain=").size(), 1u);
    EXPECT_TRUE(logLinesContaining("**Finished matching").empty());
    EXPECT_EQ(player_->matchingHistory, std::vector<bool>{true});
}

TEST_F(AutoFileMatcherTest, LoadingOptions) {
    for (const char* name : {"S/Show 01.mkv", "S/Show 02.mkv", "S/Show 03.mkv", "S/Show.01.en.srt",
                             "S/Show.02.en.srt", "S/Show.03.en.srt", "S/extra Show 01.srt"}) {
        touch(name);
    }
    settings_.action = AutoLoadAction::disabled;
    // With loading disabled the series are still paired, as the logged prefix count shows, but
    // nothing is recorded and no video is handed on to forced matching.
    ASSERT_EQ(runFor("S/Show 01.mkv"), nullptr);
    EXPECT_TRUE(player_->table.snapshot().empty());
    EXPECT_FALSE(logLinesContaining("Matching subs with matched series, prefixes=1...").empty());
    EXPECT_TRUE(logLinesContaining("Force matching unmatched videos, video=0").size() == 1);

    settings_.action = AutoLoadAction::playbackFuzzy;  // by name only
    // By name alone, "extra Show 01" contains "Show 01" and matches. "Show.01.en" does not,
    // because of the dot, and would need the series step that this option leaves out.
    ASSERT_EQ(runFor("S/Show 01.mkv"), nullptr);
    EXPECT_TRUE(logLinesContaining("Matching by Mirl...").empty());
    EXPECT_EQ(tableEntry("S/Show 01.mkv"), paths({"S/extra Show 01.srt"}));

    // The table outlives a run, so the entry from the run before would otherwise still be there.
    player_->table.clear();
    settings_.action = AutoLoadAction::mirl;
    ASSERT_EQ(runFor("S/Show 01.mkv"), nullptr);
    // Series matches are recorded before name matches, which fixes this order.
    EXPECT_EQ(tableEntry("S/Show 01.mkv"), paths({"S/Show.01.en.srt", "S/extra Show 01.srt"}));
    // A second run of the same player appends after the first run's entries.
    ASSERT_EQ(runFor("S/Show 01.mkv"), nullptr);
    // Each run adds its two subtitles, 2 + 2 = 4; the table does not drop repeats.
    EXPECT_EQ(tableEntry("S/Show 01.mkv").size(), 4u);
}

TEST_F(AutoFileMatcherTest, NameContainmentGoesToTheFirstVideoOnly) {
    touch("M/Movie.mkv");
    touch("M/Movie Extended.mkv");
    touch("M/Movie Extended.en.srt");
    ASSERT_EQ(runFor("M/Movie.mkv"), nullptr);
    // "Movie Extended.en" contains both video names. Videos are taken in sorted order, so "Movie"
    // comes first and claims it.
    EXPECT_EQ(tableEntry("M/Movie.mkv"), paths({"M/Movie Extended.en.srt"}));
    // Checked after the whole run, so no later step hands the claimed subtitle out again.
    EXPECT_TRUE(tableEntry("M/Movie Extended.mkv").empty());
}

TEST_F(AutoFileMatcherTest, PriorityWordsMoveSubtitlesToTheFront) {
    touch("P/Show 01.mkv");
    touch("P/Show 01.srt");
    touch("P/Show 01.chs.srt");
    // No subtitle here contains "eng", so only "chs" has an effect. The blank after the comma is
    // not part of the word, or "Show 01.chs" would not match it.
    settings_.priorityString = "eng, chs";
    ASSERT_EQ(runFor("P/Show 01.mkv"), nullptr);
    EXPECT_EQ(tableEntry("P/Show 01.mkv"), paths({"P/Show 01.chs.srt", "P/Show 01.srt"}));
    // One line for the one subtitle that was moved.
    EXPECT_EQ(logLinesContaining("[v] Move <local-").size(), 1u);
}

TEST_F(AutoFileMatcherTest, ForcedMatchingPairsNearestNames) {
    // "Trp.en" contains neither video's name, so the pair is left to forced matching.
    touch("T/Trip.mkv");
    touch("T/Holiday.mkv");
    touch("T/Trp.en.vtt");
    ASSERT_EQ(runFor("T/Trip.mkv"), nullptr);
    // Trip → Trp.en: 1 + 3 = 4 < 0.6 × (4 + 6); Holiday is too far from it.
    EXPECT_EQ(tableEntry("T/Trip.mkv"), paths({"T/Trp.en.vtt"}));
    EXPECT_TRUE(tableEntry("T/Holiday.mkv").empty());
    // Forced matches are not published as related subtitles.
    for (const MatchedFileInfo& video : player_->videos) EXPECT_TRUE(video.relatedSubs.empty());
}

TEST_F(AutoFileMatcherTest, ForcedMatchingStopsAtTenThousandPairs) {
    // Fills a folder with names that neither contain one another nor pair as series, so every file
    // is still unmatched when forced matching begins. Counting from 1000 gives all the numbers
    // four digits.
    auto makeFolder = [&](const std::string& folder, int videos, int subs) {
        for (int i = 0; i < videos; ++i)
            touch(folder + "/video" + std::to_string(1000 + i) + ".mkv");
        for (int i = 0; i < subs; ++i) touch(folder + "/s" + std::to_string(1000 + i) + ".srt");
    };
    // 100 × 100 = 10000 pairs, one more than kMaxForcedPairs, so the comparison is called off.
    makeFolder("A", 100, 100);
    ASSERT_EQ(runFor("A/video1000.mkv"), nullptr);
    EXPECT_EQ(logLinesContaining("[w] Stopped force matching subs - too many files").size(), 1u);
    // 99 × 101 = 9999 pairs, exactly the limit, which is still allowed.
    makeFolder("B", 99, 101);
    ASSERT_EQ(runFor("B/video1000.mkv"), nullptr);
    EXPECT_EQ(logLinesContaining("Force matching unmatched videos, video=99, sub=101...").size(),
              1u);
}

TEST_F(AutoFileMatcherTest, ForcedMatchingRecordsEveryTiedSubtitle) {
    touch("X/Alpha.mkv");
    touch("X/Alpha.a.srt");  // contained: taken by name
    // Changing the last letter of "Zulu" gives "Zul1" or "Zul2", so both subtitles are equally
    // near and neither may be dropped.
    touch("X/Zulu.mkv");
    touch("X/Zul1.srt");
    touch("X/Zul2.srt");
    ASSERT_EQ(runFor("X/Zulu.mkv"), nullptr);
    EXPECT_EQ(tableEntry("X/Alpha.mkv"), paths({"X/Alpha.a.srt"}));
    std::vector<std::string> zulu = tableEntry("X/Zulu.mkv");
    std::sort(zulu.begin(), zulu.end());  // recorded in listing order
    EXPECT_EQ(zulu, paths({"X/Zul1.srt", "X/Zul2.srt"}));
}

// What a run found, in a form that does not depend on the order in which
// the file system lists a folder: for every published video its table
// entry and its related subtitles, each sorted, paths relative to the
// scratch folder.
std::string matchingOutcome(FakeSubtitlePlayerCore& player, const std::string& root) {
    const MatchedSubs::Table table = player.table.snapshot();
    // Cuts off the root and the slash after it, so every path passed in must lie below the root:
    // with root "/t/x", "/t/x/L/a.mkv" becomes "L/a.mkv".
    const auto relative = [&](const std::string& path) { return path.substr(root.size() + 1); };
    std::string text;
    // Videos stay in published order, so a change in their sorting changes the text too. A video
    // without matches still adds its own line.
    for (const MatchedFileInfo& video : player.videos) {
        text += relative(video.path) + "\n";
        std::vector<std::string> lines;
        if (const auto entry = table.find(video.path); entry != table.end()) {
            for (const std::string& sub : entry->second) lines.push_back("  = " + relative(sub));
        }
        for (const MatchedFileInfo& sub : video.relatedSubs) {
            lines.push_back("  ~ " + relative(sub.path));
        }
        // Sorting removes the listing order but keeps repeats, so a subtitle recorded twice still
        // counts twice. The "=" lines of the table sort ahead of the "~" lines of the related
        // subtitles.
        std::sort(lines.begin(), lines.end());
        for (const std::string& line : lines) text += line + "\n";
    }
    return text;
}

std::string fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    // The bytes are read as unsigned, so those above 127 are not sign-extended, and the product
    // wraps at 64 bits as the hash requires.
    for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    // Sixteen digits and the closing zero. The format pads with leading zeros, so a small hash
    // still has the same length as the expected digest.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// The pattern is used as a printf format and must hold exactly one int conversion: "/Ep %d.mkv"
// with 7 gives "/Ep 7.mkv". A name longer than 127 bytes would be cut short.
std::string numbered(const char* pattern, int i) {
    char name[128];
    std::snprintf(name, sizeof name, pattern, i);
    return name;
}

// Folders of many videos and subtitles, each in a shape that exercises one
// way of matching at a size where comparing every video with every
// subtitle would show: series in a sub-folder, names that contain one
// another (Ep 1 is in Ep 10.en and Ep 1000.en), subtitle records listed
// twice, several series side by side with numerals, near names for forced
// matching and priority words. The digests are of what the matcher found
// before it was indexed: a faster matcher must find exactly the same.
TEST_F(AutoFileMatcherTest, LargeFoldersMatchAsTheyAlwaysDid) {
    using Maker = std::function<void(const std::string& folder)>;
    const Maker series = [&](const std::string& folder) {
        for (int i = 1; i <= 400; ++i) {
            touch(folder + numbered("/Show S01E%04d.mkv", i));
            touch(folder + numbered("/Subs/Show.S01E%04d.en.srt", i));
        }
    };
    // The expected 2391 pairs are 1200 from the series and 1200 by name, less 9. "Ep 1" to "Ep 9"
    // come first and between them claim every subtitle starting with their digit, but each already
    // had its own from the series.
    const Maker cascade = [&](const std::string& folder) {
        for (int i = 1; i <= 1200; ++i) {
            touch(folder + numbered("/Ep %d.mkv", i));
            touch(folder + numbered("/Ep %d.en.srt", i));
        }
    };
    const Maker sameFolder = [&](const std::string& folder) {
        for (int i = 1; i <= 300; ++i) {
            touch(folder + numbered("/Show %04d.mkv", i));
            touch(folder + numbered("/Show %04d.srt", i));
        }
    };
    const Maker mixed = [&](const std::string& folder) {
        for (int i = 1; i <= 120; ++i) {
            touch(folder + numbered("/Alpha Show - %03d [720p].mkv", i));
            touch(folder + numbered("/Subs/Alpha.Show.%03d.chs.srt", i));
            touch(folder + numbered("/Beta %d.mp4", i));
            touch(folder + numbered("/Beta %d.eng.vtt", i));
            // Every third episode has only the "eng" subtitle, so 80 of the 120 have two for the
            // priority words to order.
            if (i % 3) touch(folder + numbered("/Beta %d.chs.srt", i));
            touch(folder + numbered("/\u7b2c%d\u96c6.mkv", i));
            touch(folder + numbered("/Subs/\u7b2c%d\u96c6.\u7b80\u4f53.srt", i));
        }
        std::mt19937 random(7);  // fixed: the same names on every run
        for (int i = 1; i <= 60; ++i) {
            std::string word;
            // The raw generator output is used with a modulo because the standard fixes that
            // sequence, whereas the results of its distributions may differ between libraries. The
            // string has 12 letters, so the index stays within it.
            for (int c = 0; c < 6; ++c) word += "abcdeholiday"[random() % 12];
            touch(folder + "/" + word + numbered(" trip %d.avi", i));
            // With "trip5" here and "trip 5" in the video, the one name does not contain the
            // other, so containment cannot pair them.
            touch(folder + "/Other/" + word + numbered(" trip%d notes.srt", i));
        }
        // The "x" names try the episode rule inside a full run: "+1" and "01" both mean episode 1,
        // while "1a" is compared as text.
        for (const char* name : {"Movie.mkv", "Movie Extended.mkv", "Movie Extended.en.srt",
                                 "x +1.mkv", "x 01.mkv", "x 1a.mkv", "x 1.srt", "x 1a.srt"}) {
            touch(folder + "/" + name);
        }
    };
    struct Shape {
        const char* name;
        Maker make;
        const char* start;
        std::string searchPath;
        AutoLoadAction action;
        std::string priority;
        // Counts all table entries, repeats included.
        std::size_t pairs;
        const char* digest;
    };
    // In the "listed twice" shape the search path names the video's own folder again, so each of
    // the 300 subtitles is gathered and recorded twice, which makes 600.
    const Shape shapes[] = {
        {"series", series, "Show S01E0001.mkv", "./*", AutoLoadAction::mirl, "", 400,
         "bc741fc3474bea11"},
        {"cascade", cascade, "Ep 1.mkv", "./*", AutoLoadAction::mirl, "", 2391, "2da512c44fecaf87"},
        {"listed twice", sameFolder, "Show 0001.mkv", ".:./*", AutoLoadAction::mirl, "", 600,
         "28755f8a25be85f8"},
        {"mixed", mixed, "Movie.mkv", "./*:Other", AutoLoadAction::mirl, "eng, chs", 745,
         "79150325a24ba966"},
        {"mixed, names only", mixed, "Movie.mkv", "./*:Other", AutoLoadAction::playbackFuzzy, "",
         322, "b2e13fa1b95109e4"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::string folder = std::string("L ") + shape.name;
        // The folder is named after the shape and filled only if it is not there yet.
        if (!std::filesystem::exists(path(folder))) shape.make(folder);
        settings_.searchPath = shape.searchPath;
        settings_.action = shape.action;
        settings_.priorityString = shape.priority;
        // A fresh player starts with an empty table, so entries of the shape before do not add to
        // the count.
        player_ = std::make_shared<FakeSubtitlePlayerCore>();
        ASSERT_EQ(runFor(folder + "/" + shape.start), nullptr);
        const std::string outcome = matchingOutcome(*player_, root_.string());
        std::size_t pairs = 0;
        for (const auto& [video, subs] : player_->table.snapshot()) pairs += subs.size();
        EXPECT_EQ(pairs, shape.pairs);
        // The digest shows only that something differs, so the start of the outcome is printed to
        // show what.
        EXPECT_EQ(fnv1a(outcome), shape.digest) << outcome.substr(0, 2000);
    }
}

// Episode parts name the same episode as whole numbers when both are (so
// "01" is "1"), else as texts.
TEST(AutoFileMatcherEpisodeTest, SameEpisode) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {{"01", "1", true},
                 {"1a", "1a", true},
                 {"1", "1a", false},
                 {"+1", "1", true},
                 {"-0", "0", true},
                 {"E05", "E5", false},
                 {"99999999999999999999", "99999999999999999999", true},
                 {"99999999999999999999", "099999999999999999999", false},
                 {"\xD9\xA1", "1", false}};
    // A sign or leading zeros do not matter as long as both parts are whole numbers. Twenty nines
    // exceed a 64-bit integer, so those parts compare as text and an extra leading zero makes them
    // differ. "E05" is not a number at all, so it is not "E5".
    for (const Case& c : cases) {
        EXPECT_EQ(SubtitleLookup::episodeKey(c.a) == SubtitleLookup::episodeKey(c.b), c.same)
            << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace mirl
