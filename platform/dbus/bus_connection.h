#ifndef DBUS_BUS_CONNECTION_H_
#define DBUS_BUS_CONNECTION_H_

typedef struct _GDBusConnection GDBusConnection;

namespace dbus {

// The process's connections to the system and the session bus (GDBus
// singletons, so DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS
// choose them), made on first use; null, with a warning the first time,
// when the bus cannot be reached. Losing a bus later does not end the
// process (as GLib's default would): calls on it fail. Their method replies and signals are
// delivered to the main context of the thread that asks for them, so use
// them on the UI thread. Blocks while connecting.
GDBusConnection* GetSystemBus();
GDBusConnection* GetSessionBus();

}  // namespace dbus

#endif  // DBUS_BUS_CONNECTION_H_
