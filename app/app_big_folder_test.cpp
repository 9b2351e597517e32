// A launch on a folder of many files, through the real session, its
// players and their engines on the offscreen platform: past a handful of
// files the user is asked before a player per file is made, the answer
// bounds what is made, and a quit during the question or the paced opening
// makes no more players.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_session.h"
#include "foundation/utility_directories.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/player_core.h"
#include "preferences/first_run_manager.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLimit = PlayerCore::separatePlayersWithoutAsking;

class AppBigFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch_ = fs::temp_directory_path() /
                   ("mirl-app-big-folder-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            ::setenv(name, (scratch_ / name).c_str(), 1);
        }
        static int argc = 1;
        static char name[] = "app_big_folder_test";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        Preference::registerDefaults();
        mainQueue_ = std::make_unique<platform::qt::QtMainQueueDriver>();
        // Past the privacy onboarding: the command line opens at once.
        FirstRunManager::markCompleted(FirstRunManager::Key::privacyOnboarding);
    }

    void TearDown() override {
        session_.reset();
        PlayerCore::resetForTesting();
        mainQueue_.reset();
        application_.reset();
        std::error_code error;
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::remove_all(scratch_, error);
            if (!error) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // One short clip, made once per case.
    fs::path clip() {
        const fs::path made = scratch_ / "source.mp4";
        if (fs::exists(made)) return made;
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=64x48:rate=10:duration=4 -f lavfi -i "
            "sine=frequency=440:sample_rate=8000:duration=4 -c:v libx264 -preset ultrafast "
            "-pix_fmt yuv420p -c:a aac -ac 1 -shortest '" +
            made.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return made;
    }

    // A folder of `count` names for the same clip.
    fs::path folderOf(std::size_t count) {
        const fs::path folder = scratch_ / ("folder of " + std::to_string(count));
        fs::create_directories(folder);
        const fs::path source = clip();
        for (std::size_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "clip %04zu.mp4", i);
            fs::create_hard_link(source, folder / name);
        }
        return folder;
    }

    AppSession& newSession() {
        if (session_) {
            session_.reset();
            PlayerCore::resetForTesting();
        }
        // On a screen, so the question shows in a window a click answers.
        session_ = std::make_unique<AppSession>(
            AppSession::Options{.quitWhenPlaybackEnds = false, .alertsToStandardError = false});
        session_->onQuit = [this](int) {
            quitDone_ = true;
            if (loop_) loop_->exit();
        };
        quitDone_ = false;
        session_->start();
        return *session_;
    }

    // Turns the event loop, `step` on every poll, until the session has
    // quit or `step` returns true. False when that takes unreasonably long
    // (a hung run, not a timing expectation).
    bool runUntil(const std::function<bool()>& step) {
        QEventLoop loop;
        loop_ = &loop;
        bool hung = false;
        QTimer poll;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (clock.elapsed() > 90000) {
                hung = true;
                loop.exit();
            } else if (!quitDone_ && step()) {
                loop.exit();
            }
        });
        poll.start(20);
        if (!quitDone_) loop.exec();
        loop_ = nullptr;
        return !hung;
    }

    // The question up now, if any.
    static QMessageBox* question() {
        return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    }

    static void click(QMessageBox& box, const std::string& text) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text().toStdString() == text) return button->click();
        }
        ADD_FAILURE() << "no button " << text;
    }

    static std::size_t playersGivenAFile() {
        std::size_t count = 0;
        for (const PlayerCore* player : PlayerCore::playerCores()) {
            if (player->info().currentURL()) ++count;
        }
        return count;
    }

    void quitAndWait() {
        session_->quit(0);
        ASSERT_TRUE(runUntil([] { return false; }));
    }

    fs::path scratch_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<platform::qt::QtMainQueueDriver> mainQueue_;
    std::unique_ptr<AppSession> session_;
    QEventLoop* loop_ = nullptr;
    bool quitDone_ = false;
};

// A handful of files opens a player each without a question; past the
// limit the question comes once, with the count, before any file is handed
// to a player, and the answer bounds the players made.
TEST_F(AppBigFolderTest, PastAHandfulOfFilesTheAnswerBoundsThePlayersMade) {
    struct Case {
        std::size_t files;
        // None: no question is expected.
        std::optional<std::string> answer;
        std::size_t playersWithAFile;
    };
    const Case cases[] = {
        {kLimit, std::nullopt, kLimit},         {kLimit + 1, "Open All", kLimit + 1},
        {kLimit + 1, "Open Only the First", 1}, {kLimit + 1, "Cancel", 0},
        {1200, "Open Only the First", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files, " + c.answer.value_or("no question"));
        const fs::path folder = folderOf(c.files);
        newSession().openArguments({folder.string()});
        std::vector<std::string> asked;
        std::size_t quietPolls = 0;
        ASSERT_TRUE(runUntil([&] {
            if (QMessageBox* box = question()) {
                asked.push_back(box->text().toStdString());
                // Nothing is made for the files before the answer: only the
                // player the command line opens in exists, still empty.
                EXPECT_EQ(playersGivenAFile(), 0u);
                EXPECT_LE(PlayerCore::playerCores().size(), 1u);
                if (c.answer) click(*box, *c.answer);
                return !c.answer;
            }
            // Settled: the expected players have their files and a while
            // later no more have come.
            if (playersGivenAFile() < c.playersWithAFile) return false;
            return ++quietPolls > 25;
        }));
        ASSERT_EQ(asked.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            char count[32];
            std::snprintf(count, sizeof count, c.files >= 1000 ? "%zu,%03zu" : "%zu",
                          c.files >= 1000 ? c.files / 1000 : c.files, c.files % 1000);
            EXPECT_EQ(asked[0], "Open " + std::string(count) + " files in separate windows?");
        }
        EXPECT_EQ(playersGivenAFile(), c.playersWithAFile);
        EXPECT_EQ(PlayerCore::playerCores().size(), std::max<std::size_t>(c.playersWithAFile, 1));
        quitAndWait();
        fs::remove_all(folder);
    }
}

// A quit while the question is up, or while the confirmed files are still
// being opened a few at a time, ends the run and makes no more players.
TEST_F(AppBigFolderTest, AQuitDuringTheQuestionOrThePacedOpeningMakesNoMorePlayers) {
    const fs::path folder = folderOf(60);
    for (const bool answerFirst : {false, true}) {
        SCOPED_TRACE(answerFirst ? "while opening" : "while asking");
        newSession().openArguments({folder.string()});
        bool answered = false;
        ASSERT_TRUE(runUntil([&] {
            QMessageBox* box = question();
            if (!answerFirst) return box != nullptr;
            if (box && !answered) {
                answered = true;
                click(*box, "Open All");
                return false;
            }
            // The first players have come and the rest are on their way.
            return answered && PlayerCore::playerCores().size() > 1;
        }));
        const std::size_t made = PlayerCore::playerCores().size();
        EXPECT_LT(made, 60u);
        session_->quit(0);
        ASSERT_TRUE(runUntil([] { return false; }));
        EXPECT_TRUE(quitDone_);
        EXPECT_EQ(PlayerCore::playerCores().size(), made);
        EXPECT_EQ(question(), nullptr);
    }
}

// The same file asked for twice opens in one player; asked for again while
// it plays, its window comes to the front and no player is added.
TEST_F(AppBigFolderTest, AFileAlreadyAskedForOrShowingOpensOnce) {
    const fs::path folder = folderOf(2);
    const fs::path first = folder / "clip 0000.mp4";
    const fs::path second = folder / "clip 0001.mp4";
    AppSession& session = newSession();
    session.openFileRequest(first.string());
    session.openFileRequest(first.string());
    ASSERT_TRUE(runUntil([] { return playersGivenAFile() > 0; }));
    EXPECT_EQ(PlayerCore::playerCores().size(), 1u);
    session.openFileRequest(first.string());
    session.openFileRequest(second.string());
    ASSERT_TRUE(runUntil([] { return playersGivenAFile() == 2; }));
    EXPECT_EQ(PlayerCore::playerCores().size(), 2u);
    std::vector<std::string> shown;
    for (const PlayerCore* player : PlayerCore::playerCores()) {
        shown.push_back(player->info().currentURL()->path());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{first.string(), second.string()}));
    quitAndWait();
}

}  // namespace
}  // namespace mirl
