#include "platform/net/loopback_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace mirl::platform::net {
namespace {

int connectTo(std::uint16_t port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return descriptor;
}

std::string readAll(int descriptor) {
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    return text;
}

TEST(LoopbackListenerTest, ServesEachConnectionWithItsHeadAndWhatFollows) {
    LoopbackListener listener([](SocketConnection& connection) {
        std::string head, rest;
        if (connection.readHead(head, rest, 1024)) connection.writeAll(head + "|" + rest);
    });
    ASSERT_NE(listener.port(), 0);
    // Two clients at once, answered in the opposite order they connected.
    const int first = connectTo(listener.port());
    const int second = connectTo(listener.port());
    ASSERT_GT(::write(second, "B\r\n\r\nafter", 10), 0);
    EXPECT_EQ(readAll(second), "B\r\n\r\n|after");
    ASSERT_GT(::write(first, "A\r\n\r\n", 5), 0);
    EXPECT_EQ(readAll(first), "A\r\n\r\n|");
    ::close(first);
    ::close(second);
}

TEST(LoopbackListenerTest, StopWakesAHandlerWaitingOnItsClientAndRefusesAHeadTooLong) {
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    std::atomic<bool> tooLong{false};
    LoopbackListener listener([&](SocketConnection& connection) {
        ++started;
        std::string head, rest;
        if (!connection.readHead(head, rest, 8)) tooLong = true;
        ++ended;
    });
    const int flooding = connectTo(listener.port());
    ASSERT_GT(::write(flooding, "0123456789abcdef", 16), 0);
    EXPECT_EQ(readAll(flooding), "");
    EXPECT_TRUE(tooLong);
    const int waiting = connectTo(listener.port());
    for (int turn = 0; started < 2 && turn < 3000; ++turn) ::usleep(10 * 1000);
    ASSERT_EQ(started, 2);
    listener.stop();
    EXPECT_EQ(ended, 2);
    ::close(flooding);
    ::close(waiting);
}

}  // namespace
}  // namespace mirl::platform::net
