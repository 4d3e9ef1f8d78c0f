#ifndef UI_BASE_GLIB_SCOPED_GSIGNAL_H_
#define UI_BASE_GLIB_SCOPED_GSIGNAL_H_

#include <glib-object.h>

namespace ui {

// One connection of a GObject signal that ends with this object: the
// handler is disconnected on destruction, unless the instance went first.
// A connection that cannot be made is logged ("Failed to connect to "
// followed by the signal) and leaves the object unconnected.
class ScopedGSignal {
 public:
  ScopedGSignal();
  // Connects `handler` (a function of the signal's signature, which gets
  // `data` as its last argument) to `detailed_signal` of `instance`.
  ScopedGSignal(gpointer instance,
                const char* detailed_signal,
                GCallback handler,
                gpointer data,
                GConnectFlags flags = static_cast<GConnectFlags>(0));
  ScopedGSignal(ScopedGSignal&& other) noexcept;
  ScopedGSignal& operator=(ScopedGSignal&& other) noexcept;
  ScopedGSignal(const ScopedGSignal&) = delete;
  ScopedGSignal& operator=(const ScopedGSignal&) = delete;
  ~ScopedGSignal();

  bool Connected() const { return instance_ && handler_id_; }
  void Reset();

 private:
  void Watch();
  void Unwatch();

  gpointer instance_ = nullptr;
  gulong handler_id_ = 0;
};

}  // namespace ui

#endif  // UI_BASE_GLIB_SCOPED_GSIGNAL_H_
