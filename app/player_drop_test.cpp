// Drops onto a real player window over a real player and engine, with the
// application's own listing of dropped folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/playable_file_listing.h"
#include "foundation/media_url.h"
#include "window/main_window_controller.h"
#include "window/player_drop_handler.h"
#include "window/player_drop_target.h"
#include "window/window_test_support.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;

// Dropped folders listed as the application lists them.
class DropShell final : public WindowTestShell {
  public:
    std::vector<MediaURL> getPlayableFiles(const std::vector<MediaURL>& urls) override {
        return PlayableFileListing::getPlayableFiles(urls);
    }
    bool isBDFolder(const MediaURL& url) override { return PlayableFileListing::isBDFolder(url); }
};

class PlayerDropTest : public PlayerWindowTest {
  protected:
    // The tests below depend on this shell, because its listing reads the disk and so decides
    // which dropped folders hold something to play.
    std::shared_ptr<WindowTestShell> makeShell() override { return std::make_shared<DropShell>(); }

    // An empty file is enough where only names and extensions are judged; tests that really play
    // something copy the clip instead.
    fs::path touch(const fs::path& relative) {
        const fs::path file = folder / relative;
        fs::create_directories(file.parent_path());
        std::ofstream{file};
        return file;
    }

    static DropContent files(std::vector<fs::path> paths) {
        DropContent content;
        // The optional list must exist before names are pushed into it, and its presence is what
        // marks the content as files.
        content.fileNames.emplace();
        for (const auto& path : paths) content.fileNames->push_back(path.string());
        return content;
    }
};

TEST_F(PlayerDropTest, ADroppedFolderOpensItsEpisodesInNumberOrderAndSkipsHiddenFiles) {
    MainWindowController& window = open(clip);
    const fs::path season = folder / "season";
    fs::create_directories(season);
    // Real copies of the clip, since the players open them. They are created out of order, and
    // plain text order would put "Episode 10" before "Episode 2".
    for (const char* name : {"Episode 10.mp4", "Episode 2.mp4", "Episode 1.mp4", ".hidden.mp4"})
        fs::copy_file(clip, season / name);
    ASSERT_TRUE(window.dropTarget().open(files({season})));
    std::vector<PlayerCore*> players = PlayerCore::playerCores();
    // Sorting by player number makes the check independent of the order in which playerCores lists
    // them.
    std::sort(players.begin(), players.end(),
              [](PlayerCore* a, PlayerCore* b) { return a->playerNumber() < b->playerNumber(); });
    std::vector<std::string> opened;
    for (PlayerCore* player : players) {
        if (const auto url = player->info().currentURL())
            opened.push_back(media_url::lastPathComponent(url->absoluteString()));
    }
    // The clip opened at the start is absent, so its player must have taken one of the episodes
    // instead of staying on the clip.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"Episode 1.mp4", "Episode 2.mp4", "Episode 10.mp4"}));
}

TEST_F(PlayerDropTest, WhatADragOffersIsAcceptedOrRefusedByItsContent) {
    MainWindowController& window = open(clip);
    // The disc gets its two marker files and no media, so its rows can pass only through the disc
    // check.
    touch("disc/BDMV/MovieObject.bdmv");
    touch("disc/BDMV/index.bdmv");
    touch("notes/readme.txt");
    touch("nested/deeper/movie.mp4");
    touch("hidden/.clip.mp4");
    touch("List.M3U");
    touch("movie.srt");
    const auto text = [](std::string t) {
        DropContent content;
        content.text = std::move(t);
        return content;
    };
    struct Row {
        const char* what;
        DropContent content;
        bool accepted;
    };
    // The nested folder passes because the search is recursive, and the hidden one fails because
    // its single clip begins with a dot. The test creates no file at the absolute path, so that
    // text is accepted by its form, while a bare name or a relative path is refused.
    const Row rows[] = {
        {"a disc's BDMV folder", files({folder / "disc/BDMV"}), true},
        {"a disc's root folder", files({folder / "disc"}), true},
        {"a folder without media", files({folder / "notes"}), false},
        {"media in a sub-folder", files({folder / "nested"}), true},
        {"only a hidden clip", files({folder / "hidden"}), false},
        {"a playlist in capitals", files({folder / "List.M3U"}), true},
        {"a subtitle", files({folder / "movie.srt"}), true},
        {"a web address", text("https://media.example/clip.mp4"), true},
        {"an absolute path", text("/Volumes/Media/movie.mp4"), true},
        {"a bare name", text("movie.mp4"), false},
        {"a relative path", text("media/movie.mp4"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(window.dropTarget().accept(row.content, false), row.accepted);
    }
    // The same file is offered twice and only the second argument differs, so that argument alone
    // turns acceptance into refusal.
    EXPECT_FALSE(window.dropTarget().accept(files({clip}), true));
    EXPECT_TRUE(window.dropTarget().accept(files({clip}), false));
}

TEST_F(PlayerDropTest, ASubtitleDroppedAloneOnAPlayingWindowLoadsAsASubtitle) {
    MainWindowController& window = open(clip);
    const fs::path subtitle = folder / "clip.srt";
    // A complete subtitle entry rather than an empty file, because the engine has to load it as a
    // track.
    std::ofstream(subtitle) << "1\n00:00:00,500 --> 00:00:02,000\nHello\n\n";
    ASSERT_TRUE(window.dropTarget().open(files({subtitle})));
    // The track may appear only some time after open has returned, so each try asks for the track
    // list again before searching it.
    ASSERT_TRUE(waitFor([&] {
        window.player().getTrackInfo();
        // Kept in a local so that begin and end belong to the same list.
        const auto subs = window.player().info().subTracks.get();
        return std::any_of(subs.begin(), subs.end(), [&](const PlaybackTrack& track) {
            return track.externalFilename() == subtitle.string();
        });
    }));
    // Still one player: the subtitle joined the playing window and opened no other.
    EXPECT_EQ(PlayerCore::playerCores().size(), 1u);
}

TEST_F(PlayerDropTest, QtDragDataBecomesFilesThenAURLThenText) {
    QMimeData local;
    // One local file and one web address together: only the local path is kept, and the text is
    // ignored.
    local.setUrls({QUrl::fromLocalFile("/media/a.mp4"), QUrl("https://example.org/b.mp4")});
    local.setText("ignored when files come too");
    DropContent content = PlayerDropHandler::contentOf(local);
    ASSERT_TRUE(content.fileNames);
    EXPECT_EQ(*content.fileNames, std::vector<std::string>{"/media/a.mp4"});

    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/b.mp4")});
    content = PlayerDropHandler::contentOf(remote);
    // With no local file the list stays unset rather than empty, and the address goes into url
    // instead.
    EXPECT_FALSE(content.fileNames);
    EXPECT_EQ(content.url, "https://example.org/b.mp4");

    QMimeData plain;
    // The spaces in front and the line break at the end must be gone from the result.
    plain.setText("  /media/c.mp4\n");
    content = PlayerDropHandler::contentOf(plain);
    EXPECT_EQ(content.text, "/media/c.mp4");
}

}  // namespace
}  // namespace mirl::testing

namespace mirl::testing {
namespace {

TEST(PlayableFileListingDrop, AFolderThatCannotBeReadCostsOnlyItsOwnFiles) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    const fs::path root =
        fs::temp_directory_path() / ("mirl-drop-locked-" + std::to_string(::getpid()));
    fs::create_directories(root / "open");
    fs::create_directories(root / "locked");
    std::ofstream{root / "open/a.mp4"};
    std::ofstream{root / "locked/b.mp4"};
    // Locked only after its file was created, since nothing can be added to the folder afterwards.
    fs::permissions(root / "locked", fs::perms::none);
    // The locked folder is given first, so the test also shows that the listing carries on to the
    // folders after it.
    const auto files = PlayableFileListing::getPlayableFiles(
        {MediaURL{media_url::fileURL((root / "locked").string())},
         MediaURL{media_url::fileURL((root / "open").string())}});
    // Access is restored so that remove_all can enter the folder. Both steps come before the
    // assertions, because a failed ASSERT returns at once and would leave the tree behind.
    fs::permissions(root / "locked", fs::perms::owner_all);
    fs::remove_all(root);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(media_url::lastPathComponent(files.front().absoluteString()), "a.mp4");
}

}  // namespace
}  // namespace mirl::testing
