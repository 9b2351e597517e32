// The Open dialog's file type choices against the media layer they offer
// files to.
#include "app/open_panel_filters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/media/container_extensions.h"

namespace mirl {
namespace {

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Compares the offered extensions with the media layer's own answer, so a type added to the dialog
// that the layer cannot read fails here.
TEST(OpenPanelFiltersTest, MediaOffersWhatTheLayerPlaysAndSubtitlesStandApart) {
    const auto& filters = OpenPanelFilters::all();
    ASSERT_EQ(filters.size(), 4u);
    const auto& media = filters[0];
    EXPECT_EQ(media.name, "Media");
    for (const char* extension : {"mp4", "mov", "mkv", "webm", "avi", "ts", "ogv", "flac", "opus"})
        EXPECT_TRUE(has(media.extensions, extension)) << extension;
    EXPECT_EQ(media.extensions.back(), "mirl");
    for (const auto& extension : media.extensions) {
        // The encrypted container is not put to readsFileExtension; its place at the end is
        // checked above.
        if (extension != "mirl") {
            EXPECT_TRUE(platform::media::readsFileExtension(extension)) << extension;
        }
        // Several sources feed this list, and "mp4" may come from more than one of them; a count
        // of 1 shows that repeats were dropped.
        EXPECT_EQ(std::count(media.extensions.begin(), media.extensions.end(), extension), 1)
            << extension;
    }
    // The comparison covers name, extensions and their order, so a new subtitle type has to be
    // added here too.
    EXPECT_EQ(filters[1], (OpenPanelFilter{"Subtitles", {"srt", "vtt", "webvtt"}}));
    for (const auto& extension : filters[1].extensions)
        EXPECT_FALSE(has(media.extensions, extension)) << extension;
    EXPECT_EQ(filters[2], (OpenPanelFilter{"MirlPlay encrypted media", {"mirl"}}));
    EXPECT_EQ(filters[3], (OpenPanelFilter{"All files", {}}));
}

TEST(OpenPanelFiltersTest, TheDialogTakesThemAsNamedPatternLists) {
    EXPECT_EQ(OpenPanelFilters::nameFilters(
                  {{"Subtitles", {"srt", "vtt"}}, {"One", {"mirl"}}, {"All files", {}}}),
              "Subtitles (*.srt *.vtt);;One (*.mirl);;All files (*)");
    // An empty list gives an empty string, with no stray separator or parentheses.
    EXPECT_EQ(OpenPanelFilters::nameFilters({}), "");
}

}  // namespace
}  // namespace mirl
