/*
 * Opens a GDBus connection that belongs to the caller alone and turns GLib errors into strings.
 * The address is resolved first and the connection made from it second; a failure at either step
 * goes through takeGErrorMessage into `failure`.
 */
#include "platform/system/private_bus_connection.h"

namespace mirl::platform::system {

std::string takeGErrorMessage(GError* error) {
    std::string message = error != nullptr && error->message != nullptr ? error->message : "";
    // Clears only this copy of the pointer, so the caller's own pointer dangles and must not be
    // used again.
    g_clear_error(&error);
    return message;
}

GDBusConnection* openPrivateBusConnection(GBusType type, const std::optional<std::string>& address,
                                          std::string& failure) {
    GError* error = nullptr;
    // Both branches give an allocated string, which g_free releases below.
    gchar* resolved = address ? g_strdup(address->c_str())
                              : g_dbus_address_get_for_bus_sync(type, nullptr, &error);
    if (resolved == nullptr) {
        failure = takeGErrorMessage(error);
        return nullptr;
    }
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        resolved,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(resolved);
    if (connection == nullptr) {
        failure = takeGErrorMessage(error);
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

}  // namespace mirl::platform::system
