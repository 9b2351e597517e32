/*
 * Takes one inhibition at a time and keeps it in a Held object, whose destructor gives it back.
 * inhibit() drops the old Held, then tries throughScreenSaver or throughLogind, which return a
 * filled Held, or null with a failure text. It throws only when neither a D-Bus service nor the X
 * hold accepted. A screen saver inhibition lives as long as its connection and a logind one as
 * long as its file descriptor, so Held stores whichever applies.
 */
#include "platform/system/sleep_inhibitor.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <utility>

#include "platform/system/private_bus_connection.h"
#include "platform/system/x_screen_saver_hold.h"

namespace mirl::platform::system {

namespace {

constexpr const char* kScreenSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

// Closes before dropping the reference, so the peer sees the client go at once even if something
// else still refers to the object.
struct ConnectionDeleter {
    void operator()(GDBusConnection* connection) const {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
};
using Connection = std::unique_ptr<GDBusConnection, ConnectionDeleter>;

// A private connection: the screen saver drops a client's inhibitions
// when its connection closes, and closing it never ends the process (the
// shared bus connection of GLib would exit on a lost bus).
Connection connect(GBusType type, const std::optional<std::string>& address, std::string& failure) {
    return Connection(openPrivateBusConnection(type, address, failure));
}

// GDBus takes its timeout as an int in milliseconds: the default of 2 seconds becomes 2000.
int timeoutOf(std::chrono::milliseconds timeout) { return static_cast<int>(timeout.count()); }

}  // namespace

// Releases on destruction whatever its fields say is held. A Held with default fields, as
// inhibit() makes when only the X hold succeeded, has no connection and descriptor -1, so its
// destructor makes no D-Bus call and closes no descriptor.
class SleepInhibitor::Held {
  public:
    Kind kind;
    std::string through;  // the D-Bus service; empty when none accepted
    std::unique_ptr<XScreenSaverHold> xScreenSaver;
    Connection connection;  // the screen saver's; kept while held
    guint32 cookie = 0;
    int logindDescriptor = -1;
    std::chrono::milliseconds timeout{};

    ~Held() {
        if (connection) {
            // Blocks for up to `timeout`. The connection is still open here, because members are
            // destroyed after this body.
            GVariant* reply = g_dbus_connection_call_sync(
                connection.get(), kScreenSaverName, kScreenSaverPath, kScreenSaverName, "UnInhibit",
                g_variant_new("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutOf(timeout),
                nullptr, nullptr);
            if (reply != nullptr) g_variant_unref(reply);
            // Closing the connection releases the inhibition even when the
            // call above failed.
        }
        if (logindDescriptor >= 0) {
            // Logind ends the inhibition when the last copy of this descriptor is closed.
            close(logindDescriptor);
        }
    }
};

namespace {

std::unique_ptr<SleepInhibitor::Held> throughScreenSaver(const std::string& application,
                                                         std::string_view reason,
                                                         const SleepInhibitor::Buses& buses,
                                                         std::string& failure) {
    Connection connection = connect(G_BUS_TYPE_SESSION, buses.sessionAddress, failure);
    if (!connection) return nullptr;
    GError* error = nullptr;
    std::string why(reason);
    // The expected type "(u)" turns a reply of another shape into an error, so the g_variant_get
    // below can rely on one 32-bit number.
    GVariant* reply = g_dbus_connection_call_sync(
        connection.get(), kScreenSaverName, kScreenSaverPath, kScreenSaverName, "Inhibit",
        g_variant_new("(ss)", application.c_str(), why.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, timeoutOf(buses.callTimeout), nullptr, &error);
    if (reply == nullptr) {
        failure = takeGErrorMessage(error);
        return nullptr;
    }
    auto held = std::make_unique<SleepInhibitor::Held>();
    g_variant_get(reply, "(u)", &held->cookie);
    g_variant_unref(reply);
    held->through = kScreenSaverName;
    // The connection has to move into the result: closing it on return would end the inhibition
    // just obtained.
    held->connection = std::move(connection);
    held->timeout = buses.callTimeout;
    return held;
}

std::unique_ptr<SleepInhibitor::Held> throughLogind(const char* what,
                                                    const std::string& application,
                                                    std::string_view reason,
                                                    const SleepInhibitor::Buses& buses,
                                                    std::string& failure) {
    // This connection closes when the function returns, on success too; the lock hangs on the
    // descriptor, not on the connection.
    Connection connection = connect(G_BUS_TYPE_SYSTEM, buses.systemAddress, failure);
    if (!connection) return nullptr;
    GError* error = nullptr;
    GUnixFDList* descriptors = nullptr;
    std::string why(reason);
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        connection.get(), kLogindName, kLogindPath, kLogindManager, "Inhibit",
        g_variant_new("(ssss)", what, application.c_str(), why.c_str(), "block"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, timeoutOf(buses.callTimeout), nullptr,
        &descriptors, nullptr, &error);
    if (reply == nullptr) {
        failure = takeGErrorMessage(error);
        return nullptr;
    }
    // The "h" in the reply is an index into the descriptor list, not a descriptor.
    // g_unix_fd_list_get returns a duplicate that the caller owns, so the list can be released
    // right after.
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    int descriptor = descriptors != nullptr ? g_unix_fd_list_get(descriptors, index, &error) : -1;
    if (descriptors != nullptr) g_object_unref(descriptors);
    if (descriptor < 0) {
        failure = error != nullptr ? takeGErrorMessage(error) : "logind returned no descriptor";
        return nullptr;
    }
    auto held = std::make_unique<SleepInhibitor::Held>();
    held->through = kLogindName;
    held->logindDescriptor = descriptor;
    held->timeout = buses.callTimeout;
    return held;
}

}  // namespace

SleepInhibitor::SleepInhibitor(std::string applicationName)
    : SleepInhibitor(std::move(applicationName), Buses{}) {}

SleepInhibitor::SleepInhibitor(std::string applicationName, Buses buses)
    : applicationName_(std::move(applicationName)), buses_(std::move(buses)) {}

// Defaulted here, where Held is complete, because unique_ptr needs the full type to delete it.
SleepInhibitor::~SleepInhibitor() = default;

void SleepInhibitor::inhibit(Kind kind, std::string_view reason) {
    // The old inhibition goes first, so a throw below leaves nothing held.
    release();
    std::string screenSaverFailure;
    std::string logindFailure;
    std::unique_ptr<Held> held;
    if (kind == Kind::displayAndSystem) {
        held = throughScreenSaver(applicationName_, reason, buses_, screenSaverFailure);
        if (!held) {
            held = throughLogind("idle:sleep", applicationName_, reason, buses_, logindFailure);
        }
    } else {
        held = throughLogind("sleep", applicationName_, reason, buses_, logindFailure);
    }
    std::unique_ptr<XScreenSaverHold> xScreenSaver;
    if (kind == Kind::displayAndSystem && buses_.holdXScreenSaver) {
        xScreenSaver = XScreenSaverHold::start(buses_.xDisplay);
        // The X hold alone counts as success; the empty Held then only carries it, and
        // heldThrough() lists just "X screen saver".
        if (xScreenSaver && !held) held = std::make_unique<Held>();
    }
    if (!held) {
        // For displayAndSystem this gives "Cannot keep the system awake: screen saver: A; logind:
        // B"; for systemOnly the screen saver part is left out, as it was not tried.
        std::string message = "Cannot keep the system awake:";
        if (kind == Kind::displayAndSystem) {
            message += " screen saver: " + screenSaverFailure + ";";
        }
        message += " logind: " + logindFailure;
        throw SleepInhibitError(message);
    }
    held->kind = kind;
    held->xScreenSaver = std::move(xScreenSaver);
    held_ = std::move(held);
}

void SleepInhibitor::release() { held_.reset(); }

std::optional<SleepInhibitor::Kind> SleepInhibitor::heldKind() const {
    if (!held_) return std::nullopt;
    return held_->kind;
}

std::vector<std::string> SleepInhibitor::heldThrough() const {
    std::vector<std::string> through;
    if (!held_) return through;
    if (!held_->through.empty()) through.push_back(held_->through);
    if (held_->xScreenSaver) through.push_back("X screen saver");
    return through;
}

}  // namespace mirl::platform::system
