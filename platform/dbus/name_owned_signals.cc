/*
 * Follows the owner of a bus name and passes on an object's signals only when their sender is that
 * owner. The constructor sets up a signal subscription and a name watch; the watch keeps owner_
 * current, and OnSignal() compares each sender with it. Until the first owner is reported owner_
 * is empty, so signals arriving before that are dropped.
 */
#include "dbus/name_owned_signals.h"

#include <gio/gio.h>

#include <utility>

namespace dbus {

namespace {

using WeakHolder = base::WeakPtr<NameOwnedSignals>;

// GLib calls this once for each registration when it no longer needs the user data, which may be
// after the destructor has returned.
void DeleteHolder(void* data) {
  delete static_cast<WeakHolder*>(data);
}

}  // namespace

NameOwnedSignals::NameOwnedSignals(GDBusConnection* bus,
                                   const std::string& service,
                                   const std::string& path,
                                   const std::string& interface,
                                   OwnerCallback on_owner,
                                   SignalCallback on_signal)
    : bus_(bus),
      on_owner_(std::move(on_owner)),
      on_signal_(std::move(on_signal)) {
  if (!bus_)
    return;
  // Our own reference keeps the connection alive until the destructor has removed both
  // registrations from it.
  g_object_ref(bus_);
  subscription_id_ = g_dbus_connection_signal_subscribe(
      bus_, service.c_str(), interface.c_str(), nullptr, path.c_str(),
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &NameOwnedSignals::OnSignal,
      new WeakHolder(weak_factory_.GetWeakPtr()), &DeleteHolder);
  // A second holder, since each registration frees its own; sharing one would delete it twice.
  watch_id_ = g_bus_watch_name_on_connection(
      bus_, service.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
      &NameOwnedSignals::OnNameAppeared, &NameOwnedSignals::OnNameVanished,
      new WeakHolder(weak_factory_.GetWeakPtr()), &DeleteHolder);
}

NameOwnedSignals::~NameOwnedSignals() {
  if (!bus_)
    return;
  g_bus_unwatch_name(watch_id_);
  g_dbus_connection_signal_unsubscribe(bus_, subscription_id_);
  g_object_unref(bus_);
}

// static
void NameOwnedSignals::OnNameAppeared(GDBusConnection* connection,
                                      const char* name,
                                      const char* owner,
                                      void* data) {
  NameOwnedSignals* self = static_cast<WeakHolder*>(data)->get();
  if (!self)
    return;
  // Set before the callback runs, so that owner() already gives the new name inside it.
  self->owner_ = owner ? owner : "";
  self->on_owner_.Run(true);
}

// static
void NameOwnedSignals::OnNameVanished(GDBusConnection* connection,
                                      const char* name,
                                      void* data) {
  NameOwnedSignals* self = static_cast<WeakHolder*>(data)->get();
  if (!self)
    return;
  self->owner_.clear();
  self->on_owner_.Run(false);
}

// static
void NameOwnedSignals::OnSignal(GDBusConnection* connection,
                                const char* sender,
                                const char* path,
                                const char* interface,
                                const char* signal,
                                GVariant* params,
                                void* data) {
  NameOwnedSignals* self = static_cast<WeakHolder*>(data)->get();
  // The sender is a unique name such as ":1.42", so it is compared with the tracked owner and not
  // with the well-known name.
  if (!self || self->owner_.empty() || !sender || self->owner_ != sender)
    return;
  self->on_signal_.Run(signal, params);
}

}  // namespace dbus
