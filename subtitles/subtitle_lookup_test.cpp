#include "subtitles/subtitle_lookup.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

std::vector<FileInfoPtr> files(std::initializer_list<const char*> paths) {
    std::vector<FileInfoPtr> list;
    for (const char* path : paths) list.push_back(std::make_shared<FileInfo>(path));
    return list;
}

// Every query gives what a search of every name would, in list order and
// once per subtitle, whether or not the query is one of the indexed names.
TEST(SubtitleLookupTest, ContainingFindsWhatASearchOfEveryNameFinds) {
    const auto subs =
        files({"/s/Ep 1.en.srt", "/s/Ep 10.en.srt", "/s/abab.srt", "/s/Ep 1.en.srt", "/s/x.srt",
               "/s/\xe7\xac\xac\xe4\xb8\x80\xe9\x9b\x86.srt", "/s/en Ep 1.srt"});
    const auto videos = files({"/v/Ep 1.mkv", "/v/ab.mkv", "/v/\xe7\xac\xac.mkv"});
    const SubtitleLookup lookup(subs, videos);
    for (const std::string text : {"Ep 1", "Ep 10", "ab", "abab", "ababa", "\xe7\xac\xac",
                                   "\xac\xe4", "en", "1", "", "x", "zzz", "Ep 1.en"}) {
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < subs.size(); ++i) {
            if (subs[i]->filename.find(text) != std::string::npos) expected.push_back(i);
        }
        EXPECT_EQ(lookup.containing(text), expected) << '"' << text << '"';
    }
}

TEST(SubtitleLookupTest, WithEpisodeTakesNumbersByValue) {
    auto subs = files({"/s/a.srt", "/s/b.srt", "/s/c.srt", "/s/d.srt", "/s/e.srt"});
    subs[0]->nameInSeries = "01";
    subs[1]->nameInSeries = "1a";
    subs[2]->nameInSeries = "+1";
    subs[4]->nameInSeries = "1";  // subs[3] has no episode part
    const SubtitleLookup lookup(subs, {});
    EXPECT_EQ(lookup.withEpisode("1"), (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_EQ(lookup.withEpisode("1a"), (std::vector<std::size_t>{1}));
    EXPECT_TRUE(lookup.withEpisode("2").empty());
    EXPECT_TRUE(lookup.withEpisode("").empty());
}

}  // namespace
}  // namespace mirl
