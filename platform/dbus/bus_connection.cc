#include "dbus/bus_connection.h"

#include <gio/gio.h>

#include "base/logging.h"

namespace dbus {

namespace {

struct CachedBus {
  bool tried = false;
  GDBusConnection* connection = nullptr;
};

GDBusConnection* Get(CachedBus* cached, GBusType type, const char* name) {
  if (!cached->tried) {
    cached->tried = true;
    GError* error = nullptr;
    cached->connection = g_bus_get_sync(type, nullptr, &error);
    if (cached->connection) {
      // GLib's shared connections end the process when the bus goes away
      // (a restarted bus daemon, say); an application outlives that, and
      // the calls on the dead connection simply fail.
      g_dbus_connection_set_exit_on_close(cached->connection, FALSE);
    } else {
      LOG(WARNING) << "Cannot connect to the " << name << " bus: "
                   << (error ? error->message : "unknown error");
      g_clear_error(&error);
    }
  }
  return cached->connection;
}

}  // namespace

GDBusConnection* GetSystemBus() {
  static CachedBus bus;
  return Get(&bus, G_BUS_TYPE_SYSTEM, "system");
}

GDBusConnection* GetSessionBus() {
  static CachedBus bus;
  return Get(&bus, G_BUS_TYPE_SESSION, "session");
}

}  // namespace dbus
