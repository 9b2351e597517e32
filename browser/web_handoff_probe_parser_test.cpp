/*
 * Feeds hand-written probes to the parser and compares the addresses, labels and ids that come
 * out. The first tests call the static functions directly and need no queue. The compose tests use
 * a fixture that captures log lines and runs the main queue until it is idle, so that an
 * asynchronous result can be checked like a returned one.
 */
#include "browser/web_handoff_probe_parser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/logger.h"
#include "platform/dispatch/dispatch_test_support.h"

namespace mirl {
namespace {

using Sources = WebHandoffProbeParser::Sources;
using nlohmann::json;

std::vector<std::string> urls(const Sources& sources) {
    std::vector<std::string> out;
    for (const auto& s : sources) out.push_back(s.url);
    return out;
}

WebHandoffProbeSource source(const std::string& url, const std::string& label) {
    WebHandoffProbeSource s;
    s.id = label;
    s.url = url;
    s.label = label;
    return s;
}

// Of nine entries two survive. The others fail on their scheme, their length, a url that is a
// number, an entry that is no object, or an audio address that is not http or https.
TEST(WebHandoffProbeParserTest, KeepsOnlyBoundedWebAddressesFromThePage) {
    const json probe = {
        {"sources",
         json::array({
             {{"url", "https://cdn.example.org/a/master.m3u8"},
              {"referer", "https://example.org/p"}},
             {{"url", "file:///etc/passwd"}},
             {{"url", "javascript:alert(1)"}},
             {{"url", "blob:https://example.org/1234"}},
             {{"url", "https://" + std::string(9000, 'a') + ".org/x.mp4"}},
             {{"url", 42}},
             "https://example.org/not-an-object.mp4",
             {{"url", "https://cdn.example.org/v.mp4"}, {"audioUrl", "ftp://example.org/a.m4a"}},
             {{"url", "  http://cdn.example.org/clip.webm\n"}, {"referer", "data:text/plain,x"}},
         })}};
    const Sources found = WebHandoffProbeParser::sources(probe);
    // The second address arrives with blanks and a newline around it and comes out without them.
    ASSERT_EQ(urls(found), (std::vector<std::string>{"https://cdn.example.org/a/master.m3u8",
                                                     "http://cdn.example.org/clip.webm"}));
    // Neither entry has a label, so the kind of media stands in.
    EXPECT_EQ(found[0].label, "HLS");
    EXPECT_EQ(found[0].referer, "https://example.org/p");
    EXPECT_EQ(found[0].id, "page-1");
    EXPECT_EQ(found[1].label, "WebM");
    // The data: referer is left out while its source stays.
    EXPECT_EQ(found[1].referer, std::nullopt);
}

TEST(WebHandoffProbeParserTest, OrdersByScoreAndListsEachAddressOnce) {
    const json probe = {
        {"sources",
         json::array({
             {{"url", "https://e.org/low.mp4"}, {"score", 1}, {"label", "Low"}},
             {{"url", "https://e.org/high.m3u8"}, {"score", 9}, {"id", "main"}},
             {{"url", "https://e.org/low.mp4"}, {"score", 1}, {"label", "Again"}},
             {{"url", "https://e.org/page"}, {"score", 1}, {"label", std::string(300, 'x')}},
             {{"url", "https://e.org/v.mp4"}, {"audioUrl", "https://e.org/a.m4a"}},
         })}};
    const Sources found = WebHandoffProbeParser::sources(probe);
    // The scores are 1, 9, 1, 1 and none, which counts as 0. That puts high first, then low and
    // page in the page's order, and v last. The address ending in /page stays although it names no
    // media file: the probe's own sources need no known kind, unlike embeds.
    ASSERT_EQ(urls(found),
              (std::vector<std::string>{"https://e.org/high.m3u8", "https://e.org/low.mp4",
                                        "https://e.org/page", "https://e.org/v.mp4"}));
    EXPECT_EQ(found[0].id, "main");
    EXPECT_EQ(found[0].score, 9);
    // Both copies of low.mp4 score 1, so the earlier one and its label stay.
    EXPECT_EQ(found[1].label, "Low");
    // The label of 300 bytes is cut to 120.
    EXPECT_EQ(found[2].label.size(), WebHandoffProbeParser::maximumLabelLength);
    EXPECT_EQ(found[3].audioURL, "https://e.org/a.m4a");
    // A probe that is no object, or whose sources are no array, gives an empty list and does not
    // throw.
    EXPECT_TRUE(WebHandoffProbeParser::sources(json::array()).empty());
    EXPECT_TRUE(WebHandoffProbeParser::sources(json{{"sources", "x"}}).empty());
}

// Untitled elements get the page's title and a count: such labels alone
// do not tell the sources apart, their file names do.
TEST(WebHandoffProbeParserTest, LabelsThatDifferOnlyByANumberCarryTheFileName) {
    // Digits and blanks are removed for the comparison, so the first three labels all become
    // "page(MP)" and count as alike. "Trailer(MP)" stands alone and keeps its label. The last two
    // have no label, both fall back to HLS and so need their names too.
    const json probe = {
        {"sources", json::array({
                        {{"url", "https://e.org/v/intro.mp4?x=1"}, {"label", "page (MP4)"}},
                        {{"url", "https://e.org/v/Main%20Cut.mp4"}, {"label", "page 2 (MP4)"}},
                        {{"url", "https://e.org/v/live/"}, {"label", "page 3 (MP4)"}},
                        {{"url", "https://e.org/trailer.mp4"}, {"label", "Trailer (MP4)"}},
                        {{"url", "https://e.org/a.m3u8"}},
                        {{"url", "https://e.org/b.m3u8"}},
                    })}};
    std::vector<std::string> labels;
    for (const auto& found : WebHandoffProbeParser::sources(probe)) labels.push_back(found.label);
    // The names come without the query, with %20 decoded, and for an address ending in a slash
    // from the last folder.
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "page (MP4) — intro.mp4", "page 2 (MP4) — Main Cut.mp4",
                          "page 3 (MP4) — live", "Trailer (MP4)", "HLS — a.m3u8", "HLS — b.m3u8"}));
}

TEST(WebHandoffProbeParserTest, MergeKeepsTheFirstListAheadAndDropsRepeats) {
    const Sources merged = WebHandoffProbeParser::mergeSources(
        {source("https://e.org/1", "one"), source("https://e.org/2", "two")},
        {source("https://e.org/2", "two again"), source("https://e.org/3", "three")});
    EXPECT_EQ(urls(merged),
              (std::vector<std::string>{"https://e.org/1", "https://e.org/2", "https://e.org/3"}));
    // The repeat in the second list does not replace the entry already there.
    EXPECT_EQ(merged[1].label, "two");
}

// Runs the whole composition on a test queue, with the log redirected into lines and a folder of
// its own.
class WebHandoffComposeTest : public platform::dispatch::DispatchTest {
  protected:
    void SetUp() override {
        DispatchTest::SetUp();
        // The process id keeps test processes running side by side out of each other's folder.
        logs = std::filesystem::temp_directory_path() /
               ("mirl-browser-compose-" + std::to_string(::getpid()));
        Logger::TestConfiguration configuration;
        configuration.standardOutput = [this](std::string_view line) { lines.emplace_back(line); };
        configuration.logsFolder = logs;
        Logger::configureForTesting(configuration);
    }
    void TearDown() override {
        // The logger holds a callback into this fixture, so it is reset before the fixture goes;
        // the folder is removed only after that.
        Logger::resetForTesting();
        std::filesystem::remove_all(logs);
        DispatchTest::TearDown();
    }
    std::optional<Sources> compose(const json& probe) {
        // Stays nullopt unless the completion runs, which tells a missing answer from an empty
        // list.
        std::optional<Sources> result;
        WebHandoffProbeParser::composePlayableSources(
            probe, URL::parse("https://example.org/watch?v=1"), " https://example.org/watch?v=1\n",
            "agent", [&](Sources sources) { result = std::move(sources); });
        // A task may post another one, so the queue is run until a pass finds nothing to do. The
        // completion writes to a local variable and therefore has to run before this function
        // returns.
        while (platform::dispatch::MainQueue::runReady() > 0) {
        }
        return result;
    }
    bool logged(const std::string& text) const {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path logs;
    std::vector<std::string> lines;
};

TEST_F(WebHandoffComposeTest, PageSourcesComeBeforeEmbedsAndTheCountsAreLogged) {
    const json probe = {
        {"sources",
         json::array({{{"url", "https://cdn.example.org/master.m3u8"}, {"label", " Page\tHLS "}},
                      {{"url", "https://cdn.example.org/clip.mp4"}, {"label", "Page MP4"}}})},
        {"embedUrls",
         json::array({"https://player.example.net/embed/9", " https://cdn.example.org/clip.mp4 ",
                      "https://cdn.example.org/x.mp4", "   "})}};
    const auto result = compose(probe);
    ASSERT_TRUE(result);
    // The player page is no media and the blank address is dropped, which leaves two embeds. One
    // of them, clip.mp4, is already among the page's two sources, so 2 + 2 gives 3.
    EXPECT_EQ(urls(*result), (std::vector<std::string>{"https://cdn.example.org/master.m3u8",
                                                       "https://cdn.example.org/clip.mp4",
                                                       "https://cdn.example.org/x.mp4"}));
    EXPECT_EQ((*result)[2].label, "Embedded MP4");
    // The embed takes the page address as its referer, without the blank and newline it was passed
    // with.
    EXPECT_EQ((*result)[2].referer, "https://example.org/watch?v=1");
    // The tab inside the first label has become a blank and the outer blanks are gone.
    EXPECT_TRUE(logged("[web] compose sources: site=0 page=2 embed=2 total=3 top=Page HLS"));
}

TEST_F(WebHandoffComposeTest, APageWithoutMediaComposesNothing) {
    // The 7 discards the whole embed list, including the playable address beside it.
    const auto result = compose(json{{"embedUrls", json::array({"https://e.org/a.mp4", 7})}});
    // The completion runs even when there is nothing to deliver.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->empty());
    EXPECT_TRUE(logged("[web] compose sources: site=0 page=0 embed=0 total=0 top=none"));
}

}  // namespace
}  // namespace mirl
