/*
 * Ties a signal handler's lifetime to this object, while a GObject weak pointer covers the case
 * that the instance goes first. That weak pointer is registered on the address of instance_
 * itself, so a move or Reset must call Unwatch while instance_ still holds the old value, and a
 * move must then call Watch for the new address.
 */
#include "ui/base/glib/scoped_gsignal.h"

#include <utility>

#include "base/logging.h"

namespace ui {

ScopedGSignal::ScopedGSignal() = default;

ScopedGSignal::ScopedGSignal(gpointer instance,
                             const char* detailed_signal,
                             GCallback handler,
                             gpointer data,
                             GConnectFlags flags) {
  if (!instance || !handler) {
    LOG(ERROR) << "Failed to create GClosure";
    return;
  }
  handler_id_ =
      g_signal_connect_data(instance, detailed_signal, handler, data, nullptr,
                            flags);
  if (!handler_id_) {
    LOG(ERROR) << "Failed to connect to " << detailed_signal;
    return;
  }
  instance_ = instance;
  Watch();
}

ScopedGSignal::ScopedGSignal(ScopedGSignal&& other) noexcept {
  *this = std::move(other);
}

ScopedGSignal& ScopedGSignal::operator=(ScopedGSignal&& other) noexcept {
  if (this == &other)
    return *this;
  Reset();
  other.Unwatch();
  instance_ = std::exchange(other.instance_, nullptr);
  handler_id_ = std::exchange(other.handler_id_, 0);
  Watch();
  return *this;
}

ScopedGSignal::~ScopedGSignal() {
  Reset();
}

void ScopedGSignal::Reset() {
  // The handler may already have been disconnected elsewhere, and GLib warns when asked to
  // disconnect an unknown id. After finalization instance_ is null, so the dead instance is not
  // touched.
  if (instance_ && handler_id_ &&
      g_signal_handler_is_connected(instance_, handler_id_)) {
    g_signal_handler_disconnect(instance_, handler_id_);
  }
  Unwatch();
  instance_ = nullptr;
  handler_id_ = 0;
}

void ScopedGSignal::Watch() {
  // The pointer turns null when the instance is finalized.
  if (instance_)
    g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
}

void ScopedGSignal::Unwatch() {
  if (instance_)
    g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
}

}  // namespace ui
