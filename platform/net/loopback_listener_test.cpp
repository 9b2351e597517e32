#include "platform/net/loopback_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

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

// True once the listener has closed the connection: what is left to read
// is nothing, or whatever was answered before the end.
bool closedByListener(int descriptor) {
    pollfd ended{descriptor, POLLIN, 0};
    return ::poll(&ended, 1, 10 * 1000) == 1 && readAll(descriptor).empty();
}

TEST(LoopbackListenerTest, StopWakesAHandlerWaitingOnItsClientAndClosesConnectionsWithoutAHead) {
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    LoopbackListener listener([&](SocketConnection& connection) {
        ++started;
        std::string head, rest;
        // The head came first; now it waits for more from its client.
        if (connection.readHead(head, rest, 1024)) connection.readSome(rest);
        ++ended;
    });
    const int answered = connectTo(listener.port());
    ASSERT_GT(::write(answered, "A\r\n\r\n", 5), 0);
    const int silent = connectTo(listener.port());
    for (int turn = 0; started < 1 && turn < 3000; ++turn) ::usleep(10 * 1000);
    ASSERT_EQ(started, 1);
    listener.stop();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(closedByListener(silent));
    EXPECT_TRUE(closedByListener(answered));
    ::close(answered);
    ::close(silent);
}

// What a client can hold is bounded: a head that never completes, is too
// long or arrives with every handler busy reaches no handler, and a crowd
// of idle connections does not keep out one that sends its head at once.
TEST(LoopbackListenerTest, BoundsWhatClientsCanHold) {
    std::atomic<int> handled{0};
    std::atomic<bool> release{false};
    LoopbackListener::Limits limits;
    limits.waiting = 4;
    limits.serving = 1;
    limits.headTimeout = std::chrono::milliseconds(200);
    limits.headBytes = 64;
    LoopbackListener listener(
        [&](SocketConnection& connection) {
            ++handled;
            std::string head, rest;
            if (!connection.readHead(head, rest, 64)) return;
            if (head.starts_with("HOLD")) {
                while (!release) ::usleep(1000);
            }
            connection.writeAll("served " + head);
        },
        limits);

    // A slow client's head, a byte at a time, is cut off at the timeout.
    const int slow = connectTo(listener.port());
    for (const char c : std::string("GET / HTTP/1.1\r\nX: ")) {
        if (::send(slow, &c, 1, MSG_NOSIGNAL) != 1) break;
        ::usleep(5 * 1000);
    }
    EXPECT_TRUE(closedByListener(slow));
    ::close(slow);

    const int tooLong = connectTo(listener.port());
    ASSERT_GT(::write(tooLong, std::string(100, 'x').c_str(), 100), 0);
    EXPECT_TRUE(closedByListener(tooLong));
    ::close(tooLong);

    // Ten idle connections against four places: the oldest six are let go.
    std::vector<int> idle;
    for (int i = 0; i < 10; ++i) idle.push_back(connectTo(listener.port()));
    const int prompt = connectTo(listener.port());
    ASSERT_GT(::write(prompt, "A\r\n\r\n", 5), 0);
    EXPECT_EQ(readAll(prompt), "served A\r\n\r\n");
    ::close(prompt);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(closedByListener(idle[i])) << i;
    for (const int descriptor : idle) ::close(descriptor);
    EXPECT_EQ(handled, 1);

    // With the one handler busy, the next head is answered by closing.
    const int holding = connectTo(listener.port());
    ASSERT_GT(::write(holding, "HOLD\r\n\r\n", 8), 0);
    for (int turn = 0; handled < 2 && turn < 3000; ++turn) ::usleep(10 * 1000);
    ASSERT_EQ(handled, 2);
    const int refused = connectTo(listener.port());
    ASSERT_GT(::write(refused, "B\r\n\r\n", 5), 0);
    EXPECT_TRUE(closedByListener(refused));
    ::close(refused);
    release = true;
    EXPECT_EQ(readAll(holding), "served HOLD\r\n\r\n");
    ::close(holding);
    EXPECT_EQ(handled, 2);
}

}  // namespace
}  // namespace mirl::platform::net
