/*
 * Checks the path from a file name to its series: how FileInfo cuts up a name and applies a
 * prefix, how FileGroup splits lists of names, what it logs, and how a record is copied into
 * MatchedFileInfo. FileInfo and FileGroup work on the path text alone, so the paths used here need
 * no files behind them. Small helpers build records from bare names and turn a flattened tree back
 * into names, which lets whole results be compared by value.
 */
#include "subtitles/file_group.h"

#include <gtest/gtest.h>

#include "subtitles/matched_file_info.h"
#include "subtitles/testing/subtitle_test_environment.h"

namespace mirl {
namespace {

// Names are given without folder or extension: "A 01" becomes "/v/A 01.mkv", whose filename is "A
// 01" again, so the tables can use the same text for input and expectation.
std::vector<FileInfoPtr> files(std::initializer_list<const char*> names, const char* ext = ".mkv") {
    std::vector<FileInfoPtr> result;
    for (const char* name : names) {
        result.push_back(std::make_shared<FileInfo>(std::string("/v/") + name + ext));
    }
    return result;
}

// The flattened map as prefix -> file names, for comparing whole results.
std::map<std::string, std::vector<std::string>> names(
    const std::map<std::string, std::vector<FileInfoPtr>>& flat) {
    std::map<std::string, std::vector<std::string>> result;
    for (const auto& [prefix, list] : flat) {
        // The order of names within a prefix is kept and compared too. A prefix without files
        // would get no entry here.
        for (const FileInfoPtr& file : list) result[prefix].push_back(file->filename);
    }
    return result;
}

TEST(FileInfoTest, NamePartsAndIdentity) {
    const FileInfo info("/m/Show.S01E02.mkv");
    EXPECT_EQ(info.filename, "Show.S01E02");
    EXPECT_EQ(info.ext, "mkv");
    // Until a prefix is assigned, the suffix is the whole name.
    EXPECT_EQ(info.suffix(), "Show.S01E02");
    EXPECT_EQ(info.prefix(), "");
    EXPECT_EQ(FileInfo("/m/noext").ext, "");
    EXPECT_EQ(FileInfo("/m/.hidden").filename, ".hidden");
    EXPECT_EQ(FileInfo("/m/e\xCC\x81t\xC3\xA9.srt").characters.size(), 3u);  // é as e + accent
    auto a = std::make_shared<FileInfo>("/m/x.srt");
    auto b = std::make_shared<FileInfo>("/m/x.srt");
    // Changes the mutable state of one record only. Equality and hash must not notice, or a record
    // used as a map key would be lost once it is matched or given a prefix.
    b->isMatched = true;
    b->setPrefix("x");
    EXPECT_TRUE(*a == *b);
    EXPECT_TRUE(FileInfoPtrEqual()(a, b));
    EXPECT_EQ(FileInfoPtrHash()(a), FileInfoPtrHash()(b));
}

TEST(FileInfoTest, EpisodePart) {
    struct Case {
        const char* text;
        const char* part;
    } cases[] = {
        {"01 Pilot", "01"},   {"E05v2", "E05"},
        {"Finale", "Finale"}, {"", ""},
        {"1.en", "1"},        {"x\xD9\xA3\xD9\xA4y", "x\xD9\xA3\xD9\xA4"}};  // Arabic-Indic 34
    // The last case has two-byte digits, so it also checks that the cut falls after a whole
    // character: five of the six bytes are kept.
    for (const Case& c : cases) EXPECT_EQ(FileInfo::episodePart(c.text), c.part) << c.text;
}

TEST(FileInfoTest, PrefixRule) {
    FileInfo info("/m/Show 01 Pilot.mkv");
    // The prefix covers 6 of the 13 characters. The suffix is "1 Pilot", and its episode part ends
    // after the first digit run, giving "1".
    info.setPrefix("Show 0");
    EXPECT_EQ(info.suffix(), "1 Pilot");
    EXPECT_EQ(info.nameInSeries, "1");
    info.setPrefix("Show 01 Pilot");  // covers the whole name
    EXPECT_EQ(info.prefix(), "");
    EXPECT_EQ(info.suffix(), "Show 01 Pilot");
    EXPECT_EQ(info.nameInSeries, "1");  // kept from before
}

TEST(FileGroupTest, SeriesTables) {
    using Names = std::map<std::string, std::vector<std::string>>;
    // In the second table A and B hold three files each and are no digits, so the root splits;
    // each child then grows to "A 0" or "B 0" and stops at the digits. With two Chinese numerals,
    // 一 has three files and is split off, growing to "第一集", where A, B and C hold one file each.
    // With three numerals the root stops at "第", although 一 alone would have been large enough.
    struct Case {
        const char* name;
        std::vector<FileInfoPtr> input;
        Names expected;
    } cases[] = {
        {"one series stops at the differing digit",
         files({"Show 01", "Show 02", "Show 03"}),
         {{"Show 0", {"Show 01", "Show 02", "Show 03"}}}},
        {"two series split on their first letter",
         files({"A 01", "A 02", "A 03", "B 01", "B 02", "B 03"}),
         {{"A 0", {"A 01", "A 02", "A 03"}}, {"B 0", {"B 01", "B 02", "B 03"}}}},
        {"a single other file stays a skipped leaf",
         files({"A 01", "A 02", "A 03", "B 01"}),
         {{"A 0", {"A 01", "A 02", "A 03"}}, {"B", {"B 01"}}}},
        {"two files are not grouped", files({"X 1", "Y 2"}), {{"", {"X 1", "Y 2"}}}},
        {"three different Chinese numerals stop the split",
         files({"第一集A", "第一集B", "第一集C", "第二集", "第三集"}),
         {{"第", {"第一集A", "第一集B", "第一集C", "第二集", "第三集"}}}},
        {"two Chinese numerals do not",
         files({"第一集A", "第一集B", "第一集C", "第二集"}),
         {{"第一集", {"第一集A", "第一集B", "第一集C"}}, {"第二", {"第二集"}}}},
        {"a name ending where others go on",
         files({"Show", "Show1", "Show2", "Show3"}),
         {{"Show", {"Show", "Show1", "Show2", "Show3"}}}},
        {"names that differ only by extension end the scan",
         {std::make_shared<FileInfo>("/v/Same.mkv"), std::make_shared<FileInfo>("/v/Same.mp4"),
          std::make_shared<FileInfo>("/v/Same.avi")},
         {{"Same", {"Same", "Same", "Same"}}}},
    };
    for (const Case& c : cases) {
        // flatten() returns its own map, so the result does not depend on the temporary tree,
        // which lives until the end of this statement.
        EXPECT_EQ(names(FileGroup::group(c.input)->flatten()), c.expected) << c.name;
    }
}

TEST(FileGroupTest, PrefixesGivenToFiles) {
    auto show = files({"Show 01", "Show 02", "Show 03"});
    // The returned tree is discarded at once; the vector passed in holds the same shared records,
    // so the assigned prefixes remain visible through it.
    FileGroup::group(show);
    for (const FileInfoPtr& file : show) EXPECT_EQ(file->prefix(), "Show 0");
    EXPECT_EQ(show[1]->nameInSeries, "2");

    auto mixed = files({"A 01", "A 02", "A 03", "B 01"});
    FileGroup::group(mixed);
    EXPECT_EQ(mixed[0]->prefix(), "A 0");
    EXPECT_EQ(mixed[3]->prefix(), "");
    // The "B" node has one file and returns before assigning anything, so the record keeps its
    // initial state.
    EXPECT_FALSE(mixed[3]->nameInSeries.has_value());

    // The names part at position 4, where one has ended and the others continue with digits, so
    // all four are given "Show". Only the name that is exactly "Show" resets it.
    auto ending = files({"Show", "Show1", "Show2", "Show3"});
    FileGroup::group(ending);
    EXPECT_EQ(ending[0]->prefix(), "");  // the prefix covered the whole name
    EXPECT_EQ(ending[1]->prefix(), "Show");
    EXPECT_EQ(ending[1]->nameInSeries, "1");

    auto same = std::vector<FileInfoPtr>{std::make_shared<FileInfo>("/v/Same.mkv"),
                                         std::make_shared<FileInfo>("/v/Same.mp4"),
                                         std::make_shared<FileInfo>("/v/Same.avi")};
    // The shared prefix grows to "Same", the full name of each file, so setPrefix() falls back to
    // the empty prefix.
    FileGroup::group(same);
    EXPECT_EQ(same[0]->prefix(), "");
}

TEST(FileGroupTest, StopGroupingRule) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_FALSE(FileGroup::stopGrouping({}));
    EXPECT_TRUE(FileGroup::stopGrouping(Pairs{{"a", "a"}, {"7", "7"}}));
    // Ended names may repeat any number of times without counting as numbering.
    EXPECT_FALSE(FileGroup::stopGrouping(Pairs{{"/", ""}, {"/", ""}, {"/", ""}}));
    EXPECT_FALSE(FileGroup::stopGrouping(Pairs{{"一", ""}, {"二", ""}}));
    // The numerals need not be adjacent: the "x" between them does not restart the count.
    EXPECT_TRUE(FileGroup::stopGrouping(Pairs{{"一", ""}, {"x", ""}, {"二", ""}, {"十", ""}}));
    EXPECT_EQ(FileGroup::chineseNumbers().size(), 11u);
}

using FileGroupLogTest = testing::SubtitleTestEnvironment;

TEST_F(FileGroupLogTest, GroupingIsLoggedUnderItsSubsystem) {
    // One call reaches three outcomes: the root splits into A and B, A stops at "A 0" with one
    // file per digit, and B is skipped for its size. Hence one line of each kind.
    FileGroup::group(files({"A 01", "A 02", "A 03", "B 01"}));
    EXPECT_EQ(logLinesContaining("[fgroup][d] Start grouping 4 files").size(), 1u);
    EXPECT_EQ(logLinesContaining("[fgroup][v] Try group files, prefix=, count=4").size(), 1u);
    EXPECT_EQ(logLinesContaining("[fgroup][v] Continue grouping, groups=2, chars=").size(), 1u);
    EXPECT_EQ(logLinesContaining("[fgroup][v] Stop grouping, maxSubGroup=1").size(), 1u);
    EXPECT_EQ(logLinesContaining("[fgroup][v] Contents count < 3, skipped").size(), 1u);
}

TEST(MatchedFileInfoTest, RelatedSubsNestOneLevel) {
    auto video = std::make_shared<FileInfo>("/v/Show 01.mkv");
    auto sub1 = std::make_shared<FileInfo>("/v/Show 01.en.srt");
    auto sub2 = std::make_shared<FileInfo>("/v/Show 01.de.srt");
    // The back link makes a loop between video and subtitle. The copy must therefore end after one
    // level, which the empty inner list below confirms.
    sub1->relatedSubs.push_back(video);
    video->relatedSubs = {sub1, sub2};
    const MatchedFileInfo with(*video, true);
    ASSERT_EQ(with.relatedSubs.size(), 2u);
    EXPECT_EQ(with.relatedSubs[0].path, "/v/Show 01.en.srt");
    EXPECT_TRUE(with.relatedSubs[0].relatedSubs.empty());
    EXPECT_TRUE(MatchedFileInfo(*video, false).relatedSubs.empty());
    EXPECT_EQ(with.ext, "mkv");
    EXPECT_EQ(with.filename, "Show 01");
    // The subtitle links back to its video, a cycle of owners: break it, as
    // the matcher breaks its own, or both records leak.
    video->relatedSubs.clear();
}

}  // namespace
}  // namespace mirl
