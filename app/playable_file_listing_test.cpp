/*
 * Checks the listing against real files on disk. Each test builds a small tree under its own
 * temporary root with touch, passes file URLs made by url, and compares what comes back after
 * names has cut the root off. NameOrder alone needs no files, since it calls the comparison
 * directly.
 */
#include "app/playable_file_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/media_url.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

class PlayableFileListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side out of each other's
        // folders; a leftover from an earlier run under the same name is cleared before the tree
        // is built.
        root_ = fs::temp_directory_path() /
                ("mirl-playable-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Makes the missing parent folders too, so a test can name a nested file such as
    // "disc/BDMV/index.bdmv" in one call.
    fs::path touch(const fs::path& relative) {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path;
    }
    static MediaURL url(const fs::path& path) {
        return MediaURL{media_url::fileURL(path.string())};
    }
    std::vector<std::string> names(const std::vector<MediaURL>& urls) const {
        std::vector<std::string> result;
        const std::string prefix = media_url::fileURL(root_.string()) + "/";
        for (const auto& found : urls) {
            const auto& text = found.absoluteString();
            // A URL outside the root stays whole, which lets the web stream appear in an expected
            // list.
            result.push_back(text.starts_with(prefix) ? text.substr(prefix.size()) : text);
        }
        return result;
    }

    fs::path root_;
};

TEST_F(PlayableFileListingTest, AFolderBecomesItsMediaInNumberAwareOrder) {
    for (const char* name : {"ep10.mp4", "ep2.mp4", "Ep1.MOV", "notes.txt", "cover.jpg",
                             ".hidden.mp4", ".cache/inside.mp4", "extras/b.m4v", "extras/a.mp3",
                             "ep3.mkv", "extras/c.FLAC", "ep.srt"}) {
        touch(name);
    }
    // "Ep1.MOV" leads because case is ignored, and "ep10.mp4" follows "ep3.mkv" by value. The
    // extras come last as a group, because their parent's text extends the root's.
    EXPECT_EQ(names(PlayableFileListing::getPlayableFiles({url(root_)})),
              (std::vector<std::string>{"Ep1.MOV", "ep2.mp4", "ep3.mkv", "ep10.mp4", "extras/a.mp3",
                                        "extras/b.m4v", "extras/c.FLAC"}));
}

TEST_F(PlayableFileListingTest, FilesAreKeptByKindAndDuplicatesDropped) {
    const auto clip = touch("clip.mp4");
    const auto list = touch("list.M3U");
    const auto text = touch("readme.txt");
    const auto movie = touch("movie.webm");
    const auto subtitle = touch("movie.srt");
    const MediaURL stream{"https://example.org/live"};
    // The clip is given twice and comes back once. The stream was second in the request but ends
    // last, as its "https" parent sorts after the "file" ones.
    EXPECT_EQ(names(PlayableFileListing::getPlayableFiles(
                  {url(clip), stream, url(text), url(list), url(clip), url(movie), url(subtitle)})),
              (std::vector<std::string>{"clip.mp4", "list.M3U", "movie.webm",
                                        "https://example.org/live"}));
}

TEST_F(PlayableFileListingTest, NameOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool inOrder;
    };
    // "x 9 y" precedes "x 10" because 9 against 10 decides before the remaining length counts. A
    // name is not before itself, which std::sort requires of its comparison.
    for (const auto& c :
         {Case{"a2", "a10", true}, Case{"a10", "a2", false}, Case{"a2", "a010", true},
          Case{"a010", "a2", false}, Case{"B", "a", false}, Case{"a", "B", true},
          Case{"x", "x1", true}, Case{"x 9 y", "x 10", true}, Case{"same", "same", false}}) {
        EXPECT_EQ(PlayableFileListing::namesInOrder(c.a, c.b), c.inOrder) << c.a << " " << c.b;
    }
}

TEST_F(PlayableFileListingTest, BluRayFolders) {
    touch("disc/BDMV/MovieObject.bdmv");
    touch("disc/BDMV/index.bdmv");
    touch("flat/MovieObject.bdmv");
    touch("flat/index.bdmv");
    // Only one of the two required files, so this folder must not pass as a disc.
    touch("half/BDMV/index.bdmv");
    EXPECT_TRUE(PlayableFileListing::isBDFolder(url(root_ / "disc")));
    EXPECT_TRUE(PlayableFileListing::isBDFolder(url(root_ / "disc/BDMV")));
    EXPECT_TRUE(PlayableFileListing::isBDFolder(url(root_ / "flat")));
    EXPECT_FALSE(PlayableFileListing::isBDFolder(url(root_ / "half")));
    EXPECT_FALSE(PlayableFileListing::isBDFolder(url(root_ / "flat/index.bdmv")));
    EXPECT_FALSE(PlayableFileListing::isBDFolder(MediaURL{"https://example.org/disc"}));
    // A disc plays whole instead of as the stream files inside it.
    touch("disc/BDMV/STREAM/00001.m2ts");
    EXPECT_EQ(names(PlayableFileListing::getPlayableFiles({url(root_ / "disc")})),
              std::vector<std::string>{"disc"});
}

}  // namespace
}  // namespace mirl
