#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace mirl {
namespace {

namespace fs = std::filesystem;
using Request = SingleInstance::Request;

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        runtime = fs::temp_directory_path() /
                  ("mirl-instance-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(runtime);
        fs::create_directories(runtime);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("DISPLAY", ":77", 1);
        static int argc = 1;
        static char name[] = "single_instance_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void TearDown() override { fs::remove_all(runtime); }

    // Forwards from another thread while this one runs the event loop.
    static bool forwardAndServe(const Request& request, std::optional<Request>& received) {
        auto delivered =
            std::async(std::launch::async, [&] { return SingleInstance::forward(request); });
        QElapsedTimer clock;
        clock.start();
        while (delivered.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::processEvents();
        return delivered.get() && received.has_value();
    }

    fs::path runtime;
};

int connectTo(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(SingleInstanceTest, MessagesRoundTripAndMalformedOnesAreRefused) {
    const Request request{"/home/user/videos", {"", "a b.mp4", "--playback-volume=5", "é"}};
    const std::string message = SingleInstance::encode(request);
    bool malformed = true;
    EXPECT_EQ(SingleInstance::decode(message, &malformed), request);
    EXPECT_FALSE(malformed);
    // Incomplete: wait for more.
    EXPECT_FALSE(SingleInstance::decode(message.substr(0, message.size() - 1), &malformed));
    EXPECT_FALSE(malformed);
    EXPECT_FALSE(SingleInstance::decode("\x05\0\0\0hello", &malformed));
    EXPECT_FALSE(SingleInstance::decode(std::string("\x05\0\0\0hello", 9), &malformed));
    EXPECT_TRUE(malformed);
    EXPECT_FALSE(SingleInstance::decode(message + "x", &malformed));
    EXPECT_TRUE(malformed);
}

TEST_F(SingleInstanceTest, ASecondLaunchHandsItsArgumentsToTheFirst) {
    EXPECT_EQ(SingleInstance::socketPath(), runtime / "com.quorvant.mirl" / "instance-_77.socket");
    EXPECT_FALSE(SingleInstance::forward({"/", {"a.mp4"}})) << "nobody listens yet";
    std::optional<Request> received;
    SingleInstance first([&](Request request) { received = std::move(request); });
    ASSERT_TRUE(first.listen());
    struct stat info {};
    ASSERT_EQ(::stat(SingleInstance::socketPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(SingleInstance::socketPath().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const Request request{"/tmp", {"second.mp4", "mirl://open?url=x"}};
    ASSERT_TRUE(forwardAndServe(request, received));
    EXPECT_EQ(*received, request);
}

// What another launch hands over decides the first window, so a launch
// that has connected counts as on its way, from before the event loop has
// taken its connection until its whole request is read.
TEST_F(SingleInstanceTest, AHandOverIsOnItsWayUntilItsRequestIsRead) {
    std::optional<Request> received;
    SingleInstance first([&](Request request) { received = std::move(request); });
    EXPECT_FALSE(first.receiving()) << "not listening";
    ASSERT_TRUE(first.listen());
    EXPECT_FALSE(first.receiving());

    const int fd = connectTo(SingleInstance::socketPath());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(first.receiving()) << "connected, not yet taken";
    const std::string message = SingleInstance::encode({"/tmp", {"second.mp4"}});
    const std::size_t half = message.size() / 2;
    ASSERT_EQ(::write(fd, message.data(), half), static_cast<ssize_t>(half));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_FALSE(received);
    EXPECT_TRUE(first.receiving()) << "half of its request read";

    const std::size_t rest = message.size() - half;
    ASSERT_EQ(::write(fd, message.data() + half, rest), static_cast<ssize_t>(rest));
    QElapsedTimer clock;
    clock.start();
    while (!received && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(received);
    EXPECT_FALSE(first.receiving());
    ::close(fd);
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplaced) {
    // A socket file nobody answers on, as a crashed instance leaves it.
    const auto path = SingleInstance::socketPath();
    fs::create_directories(path.parent_path());
    fs::permissions(path.parent_path(), fs::perms::owner_all);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path));
    std::optional<Request> received;
    SingleInstance next([&](Request request) { received = std::move(request); });
    ASSERT_TRUE(next.listen());
    ASSERT_TRUE(forwardAndServe({"/", {"x.mp4"}}, received));
}

// Any process of the user can connect: connections that never send a
// request are let go, so they hold neither the instance's descriptors nor
// the way in for a real second launch.
TEST_F(SingleInstanceTest, IdleClientsAreLetGo) {
    std::optional<Request> received;
    SingleInstance first([&](Request request) { received = std::move(request); },
                         SingleInstance::socketPath(), std::chrono::milliseconds(300));
    ASSERT_TRUE(first.listen());
    const std::size_t before = openDescriptors();

    constexpr std::size_t idleCount = 3000;
    auto connecting = std::async(std::launch::async, [] {
        std::vector<int> idle;
        for (std::size_t i = 0; i < idleCount; ++i) {
            const int fd = connectTo(SingleInstance::socketPath());
            if (fd < 0) break;
            idle.push_back(fd);
        }
        return idle;
    });
    while (connecting.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const std::vector<int> idle = connecting.get();
    ASSERT_EQ(idle.size(), idleCount);

    const Request request{"/tmp", {"second.mp4"}};
    ASSERT_TRUE(forwardAndServe(request, received));
    EXPECT_EQ(*received, request);
    EXPECT_LT(openDescriptors(), before + idleCount + 40);

    // The last ones, never crowded out, go once their time is up.
    pollfd last{idle.back(), POLLIN, 0};
    QElapsedTimer clock;
    clock.start();
    while (::poll(&last, 1, 0) == 0 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    char byte = 0;
    EXPECT_EQ(::recv(idle.back(), &byte, 1, MSG_DONTWAIT), 0) << "closed by the instance";
    for (const int fd : idle) ::close(fd);
}

// A listener on `path` in a process of its own, running as `uid`: it takes
// every connection and, once told the test is done, reports how many bytes
// all of them carried.
class ForeignListener {
  public:
    ForeignListener(const fs::path& path, uid_t uid) {
        int report[2], done[2];
        if (::pipe(report) != 0 || ::pipe(done) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, path.c_str());
            // Bound as root where only root may write; listening as `uid`
            // makes that the user the connecting side sees.
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::setuid(uid) != 0 || ::listen(fd, 8) != 0)
                ::_exit(1);
            char byte = 0;
            if (::write(report[1], &byte, 1) != 1) ::_exit(1);
            if (::read(done[0], &byte, 1) != 1) ::_exit(1);
            long received = 0;
            for (int client; (client = ::accept(fd, nullptr, nullptr)) >= 0; ::close(client)) {
                char buffer[4096];
                for (ssize_t got; (got = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
                    received += got;
            }
            if (::write(report[1], &received, sizeof received) != sizeof received) ::_exit(1);
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(done[0]);
        report_ = report[0];
        done_ = done[1];
        char byte = 0;
        listening_ = ::read(report_, &byte, 1) == 1;
    }
    ~ForeignListener() {
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    bool listening() const { return listening_; }
    // The bytes every connection sent, or -1 when the listener failed.
    long bytesReceived() {
        long received = -1;
        const char byte = 1;
        if (::write(done_, &byte, 1) != 1 ||
            ::read(report_, &received, sizeof received) != sizeof received)
            received = -1;
        ::close(done_);
        ::close(report_);
        return received;
    }

  private:
    pid_t child_ = -1;
    int report_ = -1;
    int done_ = -1;
    bool listening_ = false;
};

// Without a runtime folder the socket lives under the shared temporary
// folder, where another user may have made the socket's folder, or listen
// in one of ours, first. Nothing of the launch (its folder, its arguments,
// a password in a URL) may reach them: the launch starts an instance of its
// own instead.
TEST_F(SingleInstanceTest, ASocketOfAnotherUserReceivesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t nobody = 65534;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", runtime.c_str(), 1);
    const fs::path path = SingleInstance::socketPath();
    const fs::path folder = path.parent_path();
    EXPECT_EQ(folder, runtime / ("com.quorvant.mirl-" + std::to_string(::getuid())));
    struct Row {
        const char* name;
        uid_t folderOwner;
        mode_t folderMode;
        uid_t listener;
    };
    const Row rows[] = {
        {"a folder another user made", nobody, 0700, ::getuid()},
        {"a folder of ours others may write in", ::getuid(), 0777, ::getuid()},
        {"another user listening in a folder of ours", ::getuid(), 0700, nobody},
    };
    const Request request{"/home/user", {"https://user:secret@example.com/a.mp4"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(folder);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ForeignListener listener(path, row.listener);
        ASSERT_TRUE(listener.listening());
        ASSERT_EQ(::chown(folder.c_str(), row.folderOwner, row.folderOwner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), row.folderMode), 0);
        EXPECT_FALSE(SingleInstance::forward(request));
        EXPECT_EQ(listener.bytesReceived(), 0);
        // This launch runs as an instance of its own; it listens wherever
        // the folder is ours to make private.
        SingleInstance own([](Request) {});
        EXPECT_EQ(own.listen(), row.folderOwner == ::getuid());
    }
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace mirl
