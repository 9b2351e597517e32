// mirl-probe save as a developer runs it: the real tool as a child process,
// saving from a web site on 127.0.0.1 that the test starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cli/cli_test_support.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "network-media/testing/handoff_test_site.h"
#include "network-media/testing/handoff_test_streams.h"
#include "platform/media/testing/test_media.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using cli::testing::ProcessResult;
using cli::testing::runProcess;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test gets a folder of its own, named from the process id and the test name, so tests
// running in parallel processes do not write over each other.
class ProbeSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(MIRL_BINARY_DIR) / "probe-save-test" /
                 (std::to_string(::getpid()) + "-" + info->name());
        // An earlier process may have had the same id and left its folder behind, so it is emptied
        // before use.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Callers pass only what follows the command name; "save" is put in front here. The text in
    // input, when given, is meant for the child's standard input.
    static ProcessResult probe(const std::vector<std::string>& arguments,
                               const std::string* input = nullptr) {
        std::vector<std::string> all{"save"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return runProcess(MIRL_BINARY_DIR "/bin/mirl-probe", all, input);
    }

    fs::path clips = fs::path(platform::media::testing::testMediaPath("long.mp4")).parent_path();
    fs::path folder;
};

// The user name and password of the address log in as the player does, in
// the scheme the server asks for, on every request of the save.
TEST_F(ProbeSaveTest, SavesAStreamBehindALoginGivenInItsAddress) {
    const fs::path streams = handoffTestStreams(MIRL_BINARY_DIR);
    struct Case {
        HandoffTestSite::LoginScheme scheme;
        fs::path root;
        std::string path;
    };
    // The plain file is saved under both login schemes; the playlist adds a save that has to fetch
    // more than one address.
    for (const Case& c : std::vector<Case>{
             {HandoffTestSite::LoginScheme::basic, clips, "/long.mp4"},
             {HandoffTestSite::LoginScheme::digest, clips, "/long.mp4"},
             {HandoffTestSite::LoginScheme::digest, streams, "/aes/index.m3u8"},

         }) {
        const bool basic = c.scheme == HandoffTestSite::LoginScheme::basic;
        SCOPED_TRACE((basic ? "basic " : "digest ") + c.path);
        HandoffTestSite site{c.root};
        site.requireLogin(c.scheme, "alice", "pw:1@x");
        const fs::path output = folder / (basic ? "basic.out" : "digest.out");
        // The password is "pw:1@x". Its colon and at sign separate the parts of an address, so
        // they are written as %3A and %40, and the login only succeeds if the tool decodes them.
        const auto result =
            probe({"http://alice:pw%3A1%40x@" + site.authority() + c.path, "-o", output});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.err, HasSubstr("saved " + output.string()));
        // Only the plain file can be compared byte for byte; the playlist is not itself the media
        // that gets saved.
        if (c.path == "/long.mp4") {
            EXPECT_EQ(readFile(output), readFile(clips / "long.mp4"));
        }
        // A client may send its first request without a login and answer the server's challenge,
        // so requests without the header are skipped, but at least one must carry it.
        std::size_t withLogin = 0;
        for (const auto& request : site.log()) {
            const std::string login = request.header("Authorization");
            if (login.empty()) continue;
            ++withLogin;
            EXPECT_TRUE(login.starts_with(basic ? "Basic " : "Digest ")) << login;
            // Basic sends the name and password in Base64 and Digest sends a hash, so the plain
            // password must not appear in either.
            EXPECT_THAT(login, Not(HasSubstr("pw:1@x")));
        }
        EXPECT_GE(withLogin, 1u);
        // Both digest cases write digest.out, so it is removed to make the second one create its
        // own.
        fs::remove(output);
    }
}

// An encrypted save is a container, which only opens under its own
// extension: a name without it gets it, and the tool says so.
TEST_F(ProbeSaveTest, AnEncryptedSaveEndsInTheContainerExtension) {
    HandoffTestSite site{clips};
    // The newline ends the line on standard input and is not part of the password: the container
    // is opened below without it.
    const std::string password = "correct horse battery\n";
    // One name lacks the extension; the other has it in capitals, which must count as already
    // having it.
    for (const std::string name : {"x.mp4", "y.MIRL"}) {
        SCOPED_TRACE(name);
        const auto result = probe({site.url("/basic.mp4"), "-o", (folder / name).string(),
                                   "--encrypt", "--password-stdin"},
                                  &password);
        EXPECT_EQ(result.status, 0) << result.err;
        const bool named = name.ends_with(".MIRL");
        // "x.mp4" becomes "x.mp4.mirl", while "y.MIRL" stays as it is.
        const fs::path written = named ? folder / name : folder / (name + ".mirl");
        EXPECT_THAT(result.err, ::testing::EndsWith("saved " + written.string() + "\n"));
        // The "writing" notice must appear exactly when the name was changed.
        EXPECT_EQ(result.err.find("writing") != std::string::npos, !named) << result.err;
        EXPECT_FALSE(!named && fs::exists(folder / name));
        const auto reader = EncryptedMediaFormat::open(written, "correct horse battery");
        EXPECT_EQ(reader->originalLength(), fs::file_size(clips / "basic.mp4"));
    }
}

}  // namespace
}  // namespace mirl::testing
