#ifndef DBUS_NAME_OWNED_SIGNALS_H_
#define DBUS_NAME_OWNED_SIGNALS_H_

#include <string>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace dbus {

// The signals of one object of a service, taken only from the connection
// that owns the service's well-known name at the time. The bus routes
// broadcast signals by the name, but a signal sent straight to us, or one
// sent while the name changes hands, could come from anyone; checking the
// sender against the owner we track keeps another client from speaking
// for the service. Also tells when the name gains or loses its owner.
// Callbacks run on the thread that made the object (UI thread), never
// after it is gone.
class NameOwnedSignals {
 public:
  // `params` is borrowed for the call.
  using SignalCallback =
      base::RepeatingCallback<void(const std::string& signal, GVariant* params)>;
  // True when the name got an owner, false when it has none; the first call
  // comes once the bus has answered.
  using OwnerCallback = base::RepeatingCallback<void(bool has_owner)>;

  // Does nothing when `bus` is null.
  NameOwnedSignals(GDBusConnection* bus,
                   const std::string& service,
                   const std::string& path,
                   const std::string& interface,
                   OwnerCallback on_owner,
                   SignalCallback on_signal);
  NameOwnedSignals(const NameOwnedSignals&) = delete;
  NameOwnedSignals& operator=(const NameOwnedSignals&) = delete;
  ~NameOwnedSignals();

  // The owner's unique name; empty while the name has none.
  const std::string& owner() const { return owner_; }

 private:
  static void OnNameAppeared(GDBusConnection* connection,
                             const char* name,
                             const char* owner,
                             void* data);
  static void OnNameVanished(GDBusConnection* connection,
                             const char* name,
                             void* data);
  static void OnSignal(GDBusConnection* connection,
                       const char* sender,
                       const char* path,
                       const char* interface,
                       const char* signal,
                       GVariant* params,
                       void* data);

  GDBusConnection* const bus_;
  OwnerCallback on_owner_;
  SignalCallback on_signal_;
  std::string owner_;
  unsigned watch_id_ = 0;
  unsigned subscription_id_ = 0;
  base::WeakPtrFactory<NameOwnedSignals> weak_factory_{this};
};

}  // namespace dbus

#endif  // DBUS_NAME_OWNED_SIGNALS_H_
