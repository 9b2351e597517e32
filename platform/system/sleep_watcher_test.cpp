#include "platform/system/sleep_watcher.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace mirl::platform::system {
namespace {

// A connection of its own to the private session bus of the test run,
// which stands in for the system bus; `name` is a well-known name it owns.
class BusPeer {
  public:
    explicit BusPeer(const char* name = nullptr) {
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_assert_no_error(error);
        if (name != nullptr) {
            GVariant* reply = g_dbus_connection_call_sync(
                connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u), nullptr,
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
            g_assert_no_error(error);
            g_variant_unref(reply);
        }
    }
    ~BusPeer() {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }

    void prepareForSleep(bool start, const char* member = "PrepareForSleep") {
        GError* error = nullptr;
        g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/login1",
                                      "org.freedesktop.login1.Manager", member,
                                      g_variant_new("(b)", start ? TRUE : FALSE), &error);
        g_assert_no_error(error);
        g_dbus_connection_flush_sync(connection_, nullptr, &error);
        g_assert_no_error(error);
    }

  private:
    GDBusConnection* connection_ = nullptr;
};

bool eventually(const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 1000 && !condition(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

// Only logind's announcement of the way down counts: not the wake-up that
// follows (false), not another signal of its, not the same signal sent by
// someone else. Each line is sent before the last, which counts, so once
// that arrives everything before it has.
TEST(SleepWatcherTest, OnlyLogindsAnnouncementOfSleepIsReported) {
    BusPeer logind("org.freedesktop.login1");
    BusPeer stranger;
    std::atomic<int> reports{0};
    SleepWatcher watcher([&] { ++reports; }, std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_TRUE(watcher.isWatching()) << watcher.failure();
    EXPECT_TRUE(watcher.failure().empty());

    stranger.prepareForSleep(true);
    logind.prepareForSleep(false);
    logind.prepareForSleep(true, "PrepareForShutdown");
    logind.prepareForSleep(true);
    ASSERT_TRUE(eventually([&] { return reports.load() >= 1; }));
    EXPECT_EQ(reports.load(), 1);

    // A second sleep of the same run is reported again.
    logind.prepareForSleep(false);
    logind.prepareForSleep(true);
    ASSERT_TRUE(eventually([&] { return reports.load() >= 2; }));
    EXPECT_EQ(reports.load(), 2);
}

TEST(SleepWatcherTest, WithoutABusNothingIsWatchedAndItSaysWhy) {
    SleepWatcher watcher([] { FAIL() << "no bus, no report"; },
                         std::string("unix:path=/nonexistent/mirl-no-bus"));
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_FALSE(watcher.failure().empty());
}

}  // namespace
}  // namespace mirl::platform::system
