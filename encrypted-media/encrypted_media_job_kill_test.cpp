// Kills the protect and restore jobs with SIGKILL at random moments, each in
// a process of its own, and checks what a crash leaves: the original or a
// whole, decryptable container always survives, a file under the name the
// user chose is always complete, and the next launch (or the next protect
// or restore) finishes or undoes a protection killed mid-commit, so no
// plain copy stays under a hidden name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "encrypted-media/encrypted_media_commit_journal.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_test_support.h"
#include "platform/media/testing/test_media.h"

extern char** environ;

namespace mirl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int runsPerFlow = 50;

bool isQuarantineName(const std::string& name) {
    return name.rfind(".mirl-quarantine-", 0) == 0 && name.size() > 4 &&
           name.compare(name.size() - 4, 4, ".tmp") == 0;
}

bool decryptsTo(const fs::path& container, const std::vector<std::uint8_t>& original) {
    try {
        EncryptedMediaReader reader(container, testing::password);
        if (reader.originalLength() != original.size()) return false;
        return reader.readPlaintext(0, static_cast<std::int64_t>(original.size())) == original;
    } catch (const std::exception&) {
        return false;
    }
}

bool holds(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    return fs::exists(file) && testing::readFile(file) == bytes;
}

// The commit records left to settle.
std::vector<std::string> pendingCommits() {
    if (!fs::exists(EncryptedMediaCommitJournal::folder())) return {};
    return testing::folderEntries(EncryptedMediaCommitJournal::folder());
}

std::uint32_t seedForThisRun() {
    if (const char* fixed = std::getenv("MIRL_KILL_SEED")) return std::stoul(fixed);
    return std::random_device{}();
}

class JobKillTest : public testing::TemporaryFolderTest {
  protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        // The jobs' commit records go here, for this test and its children.
        ::setenv("XDG_DATA_HOME", path("data").c_str(), 1);
        original_ = testing::readFile(platform::media::testing::testMediaPath("long.mp4"));
        const std::uint32_t seed = seedForThisRun();
        std::printf("kill seed %u (MIRL_KILL_SEED=%u repeats it)\n", seed, seed);
        random_.seed(seed);
    }

    // Starts the job process; returns its id.
    pid_t spawn(const std::string& flow, const fs::path& input, const fs::path& output) {
        std::vector<std::string> args = {MIRL_JOB_CHILD, flow, input.string(), output.string()};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(failed, 0);
        return pid;
    }

    // Exit status, or -SIGKILL when the kill landed first.
    int runAndKillAfter(const std::string& flow, const fs::path& input, const fs::path& output,
                        std::optional<Clock::duration> delay) {
        const pid_t pid = spawn(flow, input, output);
        if (delay) {
            std::this_thread::sleep_for(*delay);
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) return -WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // How long one whole run takes here, so the kills spread over all of it.
    Clock::duration measureWholeRun(const std::string& flow, const fs::path& input,
                                    const fs::path& output) {
        const auto start = Clock::now();
        EXPECT_EQ(runAndKillAfter(flow, input, output, std::nullopt), 0);
        return Clock::now() - start;
    }

    static std::string describeRun(int run, Clock::duration delay, int status) {
        const auto microseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(delay).count();
        return "run " + std::to_string(run) + ", killed after " + std::to_string(microseconds) +
               " us, status " + std::to_string(status);
    }

    Clock::duration randomDelay(Clock::duration whole) {
        std::uniform_int_distribution<std::int64_t> pick(
            0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 11 / 10);
        return std::chrono::microseconds(pick(random_));
    }

    fs::path freshRunFolder(int run) {
        const fs::path folder = path("run-" + std::to_string(run));
        fs::create_directories(folder);
        return folder;
    }

    std::vector<std::uint8_t> original_;
    std::mt19937 random_;
};

TEST_F(JobKillTest, AKilledProtectionAlwaysLeavesTheOriginalOrAWholeContainer) {
    const fs::path probe = freshRunFolder(-1);
    testing::writeFile(probe / "clip.mp4", original_);
    const auto whole = measureWholeRun("protect", probe / "clip.mp4", probe / "clip.mirl");
    ASSERT_TRUE(decryptsTo(probe / "clip.mirl", original_));

    int killedBeforeTheEnd = 0;
    for (int run = 0; run < runsPerFlow; ++run) {
        const fs::path folder = freshRunFolder(run);
        const fs::path source = folder / "clip.mp4";
        const fs::path output = folder / "clip.mirl";
        testing::writeFile(source, original_);
        const auto delay = randomDelay(whole);
        const int status = runAndKillAfter("protect", source, output, delay);
        SCOPED_TRACE(describeRun(run, delay, status));
        if (status == -SIGKILL) ++killedBeforeTheEnd;

        // What the next launch does first.
        EncryptedMediaCommitJournal::recoverInterruptedCommits();
        const bool sourceSurvives = holds(source, original_);
        const bool containerSurvives = fs::exists(output) && decryptsTo(output, original_);
        EXPECT_TRUE(sourceSurvives || containerSurvives);
        // A file under the chosen name is a whole container, never a part.
        if (fs::exists(output)) {
            EXPECT_TRUE(containerSurvives);
        }
        // Nothing under a hidden name: a plain original moved aside was
        // deleted (its container proven) or put back.
        for (const auto& name : testing::folderEntries(folder)) {
            EXPECT_TRUE(name == "clip.mp4" || name == "clip.mirl") << name;
        }
        EXPECT_TRUE(pendingCommits().empty());
        if (status == 0) {
            EXPECT_FALSE(fs::exists(source));
            EXPECT_TRUE(containerSurvives);
        }
        fs::remove_all(folder);
    }
    EXPECT_GT(killedBeforeTheEnd, 0);
}

// A protection killed after its source was moved aside and its container
// adopted, before the hidden source was deleted. How the next protection,
// restoration or launch settles it depends on the container: still the
// proven file, the protection is finished; changed or gone, the original
// comes back under its name (or beside it, when the name was taken since).
TEST_F(JobKillTest, TheNextJobOrLaunchSettlesAProtectionKilledMidCommit) {
    const fs::path plain = path("other.mp4");
    testing::writeFile(plain, original_);
    const fs::path sealed = path("other.mp4.mirl");
    testing::seal(plain, sealed);
    struct Row {
        const char* name;
        const char* next;  // "protect", "restore" or "launch"
        bool containerChanged;
        bool nameTaken;
        std::vector<std::string> after;
    };
    const Row rows[] = {
        {"next protect, container proven", "protect", false, false, {"clip.mirl", "more.mp4.mirl"}},
        {"next restore, container proven", "restore", false, false, {"back.mp4", "clip.mirl"}},
        {"next launch, container proven", "launch", false, false, {"clip.mirl"}},
        {"next launch, container gone", "launch", true, false, {"clip.mp4"}},
        {"next launch, container gone, name taken",
         "launch",
         true,
         true,
         {"clip (recovered).mp4", "clip.mp4"}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = freshRunFolder(run++);
        const fs::path source = folder / "clip.mp4";
        const fs::path output = folder / "clip.mirl";
        testing::writeFile(source, original_);
        ASSERT_EQ(runAndKillAfter("protect-dies-before-unlink", source, output, std::nullopt),
                  -SIGKILL);
        ASSERT_TRUE(decryptsTo(output, original_));
        ASSERT_EQ(testing::folderEntries(folder).size(), 2u) << "the source stands hidden";
        if (row.containerChanged) fs::remove(output);
        const std::vector<std::uint8_t> newer = {1, 2, 3};
        if (row.nameTaken) testing::writeFile(source, newer);

        if (std::string(row.next) == "protect") {
            testing::writeFile(folder / "more.mp4", original_);
            ASSERT_EQ(runAndKillAfter("protect", folder / "more.mp4", folder / "more.mp4.mirl",
                                      std::nullopt),
                      0);
        } else if (std::string(row.next) == "restore") {
            fs::copy_file(sealed, folder / "other.mp4.mirl");
            ASSERT_EQ(runAndKillAfter("restore", folder / "other.mp4.mirl", folder / "back.mp4",
                                      std::nullopt),
                      0);
        } else {
            EncryptedMediaCommitJournal::recoverInterruptedCommits();
        }
        EXPECT_EQ(testing::folderEntries(folder), row.after);
        if (row.containerChanged) {
            const fs::path back =
                row.nameTaken ? folder / "clip (recovered).mp4" : folder / "clip.mp4";
            EXPECT_TRUE(holds(back, original_));
        } else {
            EXPECT_TRUE(decryptsTo(output, original_));
        }
        if (row.nameTaken) {
            EXPECT_TRUE(holds(source, newer));
        }
        EXPECT_TRUE(pendingCommits().empty());
        fs::remove_all(folder);
    }
}

TEST_F(JobKillTest, AKilledRestorationAlwaysLeavesTheContainerOrTheWholePlainFile) {
    const fs::path plain = path("plain.mp4");
    testing::writeFile(plain, original_);
    const fs::path sealed = path("sealed.mirl");
    testing::seal(plain, sealed);

    const fs::path probe = freshRunFolder(-1);
    fs::copy_file(sealed, probe / "clip.mp4.mirl");
    const auto whole = measureWholeRun("restore", probe / "clip.mp4.mirl", probe / "back.mp4");
    ASSERT_TRUE(holds(probe / "back.mp4", original_));

    int killedBeforeTheEnd = 0;
    for (int run = 0; run < runsPerFlow; ++run) {
        const fs::path folder = freshRunFolder(run);
        const fs::path container = folder / "clip.mp4.mirl";
        const fs::path output = folder / "back.mp4";
        fs::copy_file(sealed, container);
        const auto delay = randomDelay(whole);
        const int status = runAndKillAfter("restore", container, output, delay);
        SCOPED_TRACE(describeRun(run, delay, status));
        if (status == -SIGKILL) ++killedBeforeTheEnd;

        bool containerSurvives = decryptsTo(container, original_);
        const bool plainSurvives = holds(output, original_);
        if (fs::exists(output)) {
            EXPECT_TRUE(plainSurvives);
        }
        for (const auto& name : testing::folderEntries(folder)) {
            if (name == "clip.mp4.mirl" || name == "back.mp4") continue;
            // The container moved aside for its removal; no plain
            // temporary is ever named.
            EXPECT_TRUE(isQuarantineName(name)) << name;
            const bool whole = decryptsTo(folder / name, original_);
            EXPECT_TRUE(whole) << name;
            containerSurvives = containerSurvives || whole;
        }
        EXPECT_TRUE(containerSurvives || plainSurvives);
        if (status == 0) {
            EXPECT_FALSE(fs::exists(container));
            EXPECT_TRUE(plainSurvives);
        }
        fs::remove_all(folder);
    }
    EXPECT_GT(killedBeforeTheEnd, 0);
}

}  // namespace
}  // namespace mirl
