/*
 * Runs a GLib main loop on a thread of its own and calls back when logind says that sleep is
 * coming. Listener's constructor starts run() and waits until it has subscribed or failed to
 * connect; the destructor makes the loop quit and joins the thread. `watching`, `failure`,
 * `context_` and `loop_` are written on that thread before the promise is set and only read
 * afterwards, so they need no lock.
 */
#include "platform/system/sleep_watcher.h"

#include <gio/gio.h>

#include <future>
#include <thread>
#include <utility>

#include "platform/system/private_bus_connection.h"

namespace mirl::platform::system {

namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

}  // namespace

class SleepWatcher::Listener {
  public:
    Listener(std::function<void()> aboutToSleep, std::optional<std::string> address)
        : aboutToSleep_(std::move(aboutToSleep)), address_(std::move(address)) {
        // Lives on this stack frame; the wait below keeps it there until run() has set it.
        std::promise<void> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, &ready] { run(ready); });
        started.get();
    }

    // Without a connection the loop never ran and run() returns by itself, so the join is enough.
    // Must not be reached from inside aboutToSleep, as the listener thread would then be joining
    // itself.
    ~Listener() {
        if (watching) {
            // Quit from inside the loop: a quit before it runs would be lost.
            GSource* source = g_idle_source_new();
            g_source_set_callback(
                source,
                [](gpointer loop) -> gboolean {
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return G_SOURCE_REMOVE;
                },
                loop_, nullptr);
            // Attaching gives the context its own reference, so the source outlives the unref
            // below.
            g_source_attach(source, context_);
            g_source_unref(source);
        }
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    bool watching = false;
    std::string failure;

  private:
    void run(std::promise<void>& ready) {
        GMainContext* context = context_ = g_main_context_new();
        // Has to precede the subscription: GDBus delivers signals to the context that is the
        // thread's default at the time of subscribing.
        g_main_context_push_thread_default(context);
        GDBusConnection* connection = connect();
        guint subscription = 0;
        if (connection != nullptr) {
            subscription = g_dbus_connection_signal_subscribe(
                connection, kLogindName, kLogindManager, "PrepareForSleep", kLogindPath, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, &Listener::onSignal, this, nullptr);
            // The bus handles requests in order: once this reply is in, the
            // match rule of the subscription is too.
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetId", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            if (reply != nullptr) g_variant_unref(reply);
            watching = true;
        }
        // Made even without a connection, since the destructor unrefs it in either case, and
        // before the promise is set, since the destructor may use it from then on.
        loop_ = g_main_loop_new(context, FALSE);
        ready.set_value();
        if (connection != nullptr) g_main_loop_run(loop_);
        if (connection != nullptr) {
            g_dbus_connection_signal_unsubscribe(connection, subscription);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        // Callbacks still queued for the subscription run before the
        // context goes.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    }

    GDBusConnection* connect() {
        return openPrivateBusConnection(G_BUS_TYPE_SYSTEM, address_, failure);
    }

    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data) {
        // PrepareForSleep(false) follows the wake-up; only the way down counts.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        // A gboolean rather than a bool, because g_variant_get writes a whole int through the
        // pointer.
        gboolean start = FALSE;
        g_variant_get(parameters, "(b)", &start);
        if (start) static_cast<Listener*>(data)->aboutToSleep_();
    }

    std::function<void()> aboutToSleep_;
    std::optional<std::string> address_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
};

SleepWatcher::SleepWatcher(std::function<void()> aboutToSleep,
                           std::optional<std::string> systemAddress)
    : listener_(std::make_unique<Listener>(std::move(aboutToSleep), std::move(systemAddress))) {}

SleepWatcher::~SleepWatcher() = default;

bool SleepWatcher::isWatching() const { return listener_->watching; }

const std::string& SleepWatcher::failure() const { return listener_->failure; }

}  // namespace mirl::platform::system
