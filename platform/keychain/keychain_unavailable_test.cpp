/*
 * Checks how a keychain lookup fails when the session bus is absent or silent, and how
 * KeychainError compares and prints. The two bus tests point DBUS_SESSION_BUS_ADDRESS, which is
 * process-wide, at an address of their own before making a Keychain, then read the error code
 * through one shared helper.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/dispatch/thread_reaper.h"
#include "platform/keychain/keychain.h"

namespace mirl::platform::keychain {
namespace {

KeychainError::Code failureOf(const Keychain& keychain) {
    try {
        keychain.find(
            {"Mirl Saved HTTP Password", std::nullopt, "media.example", 443, std::nullopt});
    } catch (const KeychainError& error) {
        EXPECT_FALSE(error.description().empty());
        return error.code();
    }
    ADD_FAILURE() << "the lookup did not fail";
    // Neither bus test expects this code, so a lookup that succeeds also fails the caller's
    // comparison.
    return KeychainError::Code::failed;
}

TEST(KeychainUnavailableTest, NoSessionBusIsAClearError) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mirl-test-bus", 1);
    unsetenv("DISPLAY");
    // The limit is long so that an immediate refusal cannot be mistaken for a timeout.
    EXPECT_EQ(failureOf(Keychain(std::chrono::seconds(20))),
              KeychainError::Code::serviceUnavailable);
}

TEST(KeychainUnavailableTest, ABusThatNeverAnswersTimesOut) {
    // A socket that accepts connections into its backlog and never speaks.
    std::string folder = (std::filesystem::temp_directory_path() / "mirl-bus-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on folder holds the real name.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    std::string path = folder + "/bus";
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address and the one byte held back keep the path terminated.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

    EXPECT_EQ(failureOf(Keychain(std::chrono::milliseconds(300))), KeychainError::Code::timedOut);
    // The call that gave up is not left behind: it is joined once the
    // bus goes.
    EXPECT_EQ(dispatch::ThreadReaper::pending(), 1u);
    // Closing the socket must come before joinAll(): it drops the queued connection, which lets
    // the stuck call end.
    close(listener);
    EXPECT_EQ(dispatch::ThreadReaper::joinAll(), 0u);
    std::filesystem::remove_all(folder);
}

TEST(KeychainErrorTest, EqualityAndText) {
    KeychainError a(KeychainError::Code::failed, "locked");
    EXPECT_EQ(a, KeychainError(KeychainError::Code::failed, "locked"));
    EXPECT_FALSE(a == KeychainError(KeychainError::Code::failed, "other"));
    EXPECT_FALSE(a == KeychainError(KeychainError::Code::timedOut, "locked"));
    EXPECT_EQ(a.description(), "The keychain refused the operation. (locked)");
    EXPECT_EQ(std::string(a.what()), a.description());
}

}  // namespace
}  // namespace mirl::platform::keychain
