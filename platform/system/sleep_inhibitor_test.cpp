/*
 * Checks SleepInhibitor against fake services that answer real D-Bus calls on the bus named by
 * DBUS_SESSION_BUS_ADDRESS. FakeServices claims the service names from its own thread and records
 * calls under a mutex, while the test's thread drives the inhibitor and compares the records. The
 * inhibitor waits for its replies, so a call that was answered is already recorded when inhibit()
 * or release() returns. Giving up a logind lock sends no method call, so that is detected through
 * a pipe instead.
 */
#include "platform/system/sleep_inhibitor.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace mirl::platform::system {
namespace {

// The order of the interfaces matters: serve() takes the screen saver as interfaces[0] and logind
// as interfaces[1]. The "h" result is an index into the descriptors sent along with the reply.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="UnInhibit"><arg type="u" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="h" direction="out"/>
    </method>
  </interface>
</node>)";

// Fake screen-saver and logind services on the private session bus of the
// test run, served from their own thread.
class FakeServices {
  public:
    // Each flag decides whether that service appears on the bus at all. The wait keeps the local
    // `ready` alive for the thread and ensures that the names have been requested before a test
    // makes its first call.
    FakeServices(bool screenSaver, bool logind) : screenSaver_(screenSaver), logind_(logind) {
        std::promise<void> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, &ready] { serve(ready); });
        started.get();
    }
    ~FakeServices() {
        g_main_loop_quit(loop_);
        thread_.join();
        // The service thread has ended by now, so the list can be read without the lock.
        for (int descriptor : logindReadEnds_) close(descriptor);
    }

    struct Inhibit {
        std::string application, reason;
    };
    // Returns a copy made under the lock, since onCall may append from the service thread; the
    // other two getters do the same.
    std::vector<Inhibit> screenSaverInhibits() {
        std::lock_guard lock(mutex_);
        return inhibits_;
    }
    std::vector<guint32> unInhibits() {
        std::lock_guard lock(mutex_);
        return unInhibits_;
    }
    // One entry per call, in the order of logind's arguments: what, who, why, mode.
    std::vector<std::array<std::string, 4>> logindInhibits() {
        std::lock_guard lock(mutex_);
        return logindCalls_;
    }
    // True once every copy of the descriptor handed out last is closed.
    bool lastLogindDescriptorClosed() {
        int descriptor;
        {
            std::lock_guard lock(mutex_);
            // No lock was ever handed out, so there is none that could have been closed.
            if (logindReadEnds_.empty()) return false;
            descriptor = logindReadEnds_.back();
        }
        // Polls outside the lock, so that onCall is not held up for the length of the wait.
        pollfd entry{descriptor, POLLIN, 0};
        // Nothing writes to the pipe, so what wakes the poll is the hang-up after the last write
        // end closes. A descriptor still open after 5 seconds gives false.
        if (poll(&entry, 1, 5000) != 1) return false;
        char byte;
        // Zero bytes means end of file: no write end is left.
        return read(descriptor, &byte, 1) == 0;
    }

  private:
    void serve(std::promise<void>& ready) {
        GMainContext* context = g_main_context_new();
        // Has to precede the registrations below, as GDBus runs an object's method calls in the
        // context that was the thread's default when it was registered.
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        GError* error = nullptr;
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_assert_no_error(error);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
        g_assert_no_error(error);
        // Only method calls are handled; the introspection data declares no properties, so there
        // is no getter or setter.
        static const GDBusInterfaceVTable table = {&FakeServices::onCall, nullptr, nullptr, {}};
        std::vector<const char*> names;
        if (screenSaver_) {
            g_dbus_connection_register_object(connection, "/org/freedesktop/ScreenSaver",
                                              node->interfaces[0], &table, this, nullptr, &error);
            names.push_back("org.freedesktop.ScreenSaver");
        }
        if (logind_) {
            g_dbus_connection_register_object(connection, "/org/freedesktop/login1",
                                              node->interfaces[1], &table, this, nullptr, &error);
            names.push_back("org.freedesktop.login1");
        }
        // The names are requested after the objects are registered, so a client that can reach a
        // name also finds its object.
        for (const char* name : names)
            callBus(connection, "RequestName", g_variant_new("(su)", name, 4u));
        // A call that arrives before the loop runs waits in the context and is served once it
        // does.
        ready.set_value();
        g_main_loop_run(loop_);
        // Give the names back in order, so the next fixture can take them.
        for (const char* name : names)
            callBus(connection, "ReleaseName", g_variant_new("(s)", name));
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        g_dbus_node_info_unref(node);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    // Failures are ignored: the reply is null then and there is nothing to release.
    static void callBus(GDBusConnection* connection, const char* method, GVariant* arguments) {
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            method, arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply != nullptr) g_variant_unref(reply);
    }

    // Serves both interfaces; `data` is the FakeServices given at registration. Both have an
    // Inhibit method, so the first test needs the interface name too, while UnInhibit exists on
    // one only. What remains is logind's Inhibit.
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                       const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                       gpointer data) {
        auto* self = static_cast<FakeServices*>(data);
        std::lock_guard lock(self->mutex_);
        if (g_str_equal(interface, "org.freedesktop.ScreenSaver") &&
            g_str_equal(method, "Inhibit")) {
            const gchar *application, *reason;
            // "&s" borrows the strings from `parameters`, so they are copied into the record
            // before the call ends.
            g_variant_get(parameters, "(&s&s)", &application, &reason);
            self->inhibits_.push_back({application, reason});
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(u)", self->nextCookie_++));
        } else if (g_str_equal(method, "UnInhibit")) {
            guint32 cookie;
            g_variant_get(parameters, "(u)", &cookie);
            self->unInhibits_.push_back(cookie);
            // A null value stands for an empty result, which still completes the caller's wait.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else {
            const gchar *what, *who, *why, *mode;
            g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
            self->logindCalls_.push_back({what, who, why, mode});
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
            GUnixFDList* list = g_unix_fd_list_new();
            // The list stores a duplicate of the write end, so the original is closed next. If it
            // stayed open here, lastLogindDescriptorClosed() would never see the hang-up.
            gint index = g_unix_fd_list_append(list, ends[1], nullptr);
            close(ends[1]);
            // The read end stays with the fixture until its destructor, as the probe for whether
            // the client still holds the lock.
            self->logindReadEnds_.push_back(ends[0]);
            g_dbus_method_invocation_return_value_with_unix_fd_list(
                invocation, g_variant_new("(h)", index), list);
            g_object_unref(list);
        }
    }

    bool screenSaver_, logind_;
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::vector<Inhibit> inhibits_;
    std::vector<guint32> unInhibits_;
    std::vector<std::array<std::string, 4>> logindCalls_;
    std::vector<int> logindReadEnds_;
    // The first cookie is 41 and the next 42. Starting away from 0, the default of Held::cookie,
    // lets the tests see that the number from the reply is what comes back in UnInhibit.
    guint32 nextCookie_ = 41;
};

// The test bus stands in for the system bus too.
SleepInhibitor::Buses testBuses() {
    // sessionAddress stays absent, so these tests also go through the usual lookup of the session
    // bus.
    SleepInhibitor::Buses buses;
    buses.systemAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The X screen saver is held in the app's test under a virtual display.
    buses.holdXScreenSaver = false;
    return buses;
}

constexpr const char* kReason = "Mirl playback is in progress";

TEST(SleepInhibitorTest, DisplayAndSystemAsksTheScreenSaver) {
    FakeServices fake(true, true);
    SleepInhibitor inhibitor("MirlPlay", testBuses());
    inhibitor.inhibit(SleepInhibitor::Kind::displayAndSystem, kReason);
    EXPECT_EQ(inhibitor.heldKind(), SleepInhibitor::Kind::displayAndSystem);
    EXPECT_EQ(inhibitor.heldThrough(), std::vector<std::string>{"org.freedesktop.ScreenSaver"});
    auto inhibits = fake.screenSaverInhibits();
    ASSERT_EQ(inhibits.size(), 1u);
    EXPECT_EQ(inhibits[0].application, "MirlPlay");
    EXPECT_EQ(inhibits[0].reason, kReason);
    // With the screen saver accepting, logind must not be asked as well.
    EXPECT_TRUE(fake.logindInhibits().empty());

    inhibitor.release();
    EXPECT_EQ(fake.unInhibits(), std::vector<guint32>{41});
    EXPECT_EQ(inhibitor.heldKind(), std::nullopt);
    inhibitor.release();  // nothing held: nothing happens
    EXPECT_EQ(fake.unInhibits().size(), 1u);
}

TEST(SleepInhibitorTest, SystemOnlyTakesALogindSleepLockAndChangingKindReplacesIt) {
    FakeServices fake(true, true);
    SleepInhibitor inhibitor("MirlPlay", testBuses());
    inhibitor.inhibit(SleepInhibitor::Kind::displayAndSystem, kReason);
    // The second call first releases the screen saver inhibition, hence cookie 41 in unInhibits(),
    // and then takes the logind lock.
    inhibitor.inhibit(SleepInhibitor::Kind::systemOnly, kReason);
    EXPECT_EQ(fake.unInhibits(), std::vector<guint32>{41});
    EXPECT_EQ(inhibitor.heldThrough(), std::vector<std::string>{"org.freedesktop.login1"});
    auto calls = fake.logindInhibits();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::array<std::string, 4>{"sleep", "MirlPlay", kReason, "block"}));
    inhibitor.release();
    EXPECT_TRUE(fake.lastLogindDescriptorClosed());
}

TEST(SleepInhibitorTest, FallsBackToLogindWithoutAScreenSaver) {
    // Only the logind name is claimed, so the screen saver call fails and inhibit() moves on to
    // its second choice.
    FakeServices fake(false, true);
    SleepInhibitor inhibitor("MirlPlay", testBuses());
    inhibitor.inhibit(SleepInhibitor::Kind::displayAndSystem, kReason);
    EXPECT_EQ(inhibitor.heldThrough(), std::vector<std::string>{"org.freedesktop.login1"});
    auto calls = fake.logindInhibits();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][0], "idle:sleep");
}

// Covers both ways of releasing in turn: UnInhibit for the screen saver, then the closed
// descriptor for logind.
TEST(SleepInhibitorTest, DestroyingTheInhibitorReleases) {
    FakeServices fake(true, true);
    {
        SleepInhibitor inhibitor("MirlPlay", testBuses());
        inhibitor.inhibit(SleepInhibitor::Kind::displayAndSystem, kReason);
    }
    EXPECT_EQ(fake.unInhibits(), std::vector<guint32>{41});
    {
        SleepInhibitor inhibitor("MirlPlay", testBuses());
        inhibitor.inhibit(SleepInhibitor::Kind::systemOnly, kReason);
    }
    EXPECT_TRUE(fake.lastLogindDescriptorClosed());
}

TEST(SleepInhibitorTest, NoServiceIsReportedNotFatal) {
    // No FakeServices here: the bus can be reached, but the calls to both services fail. The
    // addresses further down fail earlier, at the connection itself.
    SleepInhibitor inhibitor("MirlPlay", testBuses());
    try {
        inhibitor.inhibit(SleepInhibitor::Kind::displayAndSystem, kReason);
        FAIL() << "inhibited without a service";
    } catch (const SleepInhibitError& error) {
        std::string text = error.what();
        EXPECT_NE(text.find("screen saver"), std::string::npos) << text;
        EXPECT_NE(text.find("logind"), std::string::npos) << text;
    }
    EXPECT_EQ(inhibitor.heldKind(), std::nullopt);

    SleepInhibitor::Buses nowhere;
    nowhere.sessionAddress = "unix:path=/nonexistent/mirl-session";
    nowhere.systemAddress = "unix:path=/nonexistent/mirl-system";
    SleepInhibitor unreachable("MirlPlay", nowhere);
    EXPECT_THROW(unreachable.inhibit(SleepInhibitor::Kind::systemOnly, kReason), SleepInhibitError);
}

}  // namespace
}  // namespace mirl::platform::system
