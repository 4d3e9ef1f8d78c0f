#ifndef SERVICES_DEVICE_WAKE_LOCK_WAKE_LOCK_H_
#define SERVICES_DEVICE_WAKE_LOCK_WAKE_LOCK_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;
typedef void* gpointer;

namespace dbus {
class LoginInhibitor;
}

namespace device {

// The values wake-lock callers rely on.
enum class WakeLockType {
  kPreventAppSuspension = 0,
  kPreventDisplaySleep = 1,
};
enum class WakeLockReason {
  kAudioPlayback = 0,
  kVideoPlayback = 1,
  kOther = 2,
};

// A wake lock on the Linux desktop. While requested it holds an "idle"
// block lock of the login manager (the system does not suspend for lack of
// input) and, for kPreventDisplaySleep, an inhibition of the freedesktop
// screen saver (the display does not blank). Requests and cancellations
// may cross their replies: whatever is no longer wanted when a reply comes
// is given back at once. Without a bus the corresponding part does
// nothing. UI thread.
class WakeLock {
 public:
  WakeLock(WakeLockType type,
           WakeLockReason reason,
           std::string description,
           GDBusConnection* system_bus,
           GDBusConnection* session_bus);
  WakeLock(const WakeLock&) = delete;
  WakeLock& operator=(const WakeLock&) = delete;
  ~WakeLock();

  // Calls `callback` with true (the change is applied to a requested lock
  // at once).
  void ChangeType(WakeLockType type, base::OnceCallback<void(bool)> callback);
  void RequestWakeLock();
  void CancelWakeLock();

  WakeLockType type() const { return type_; }
  bool requested() const { return requested_; }

 private:
  void Apply();
  void InhibitScreenSaver();
  static void OnScreenSaverReply(GObject* source,
                                 GAsyncResult* result,
                                 gpointer data);
  void OnScreenSaverCookie(std::optional<uint32_t> cookie);

  WakeLockType type_;
  const std::string description_;
  const std::string application_;
  GDBusConnection* const session_bus_;
  bool requested_ = false;
  std::unique_ptr<dbus::LoginInhibitor> idle_lock_;
  // The screen saver's cookie while inhibited, and whether an Inhibit call
  // is on its way.
  std::optional<uint32_t> screen_saver_cookie_;
  bool screen_saver_pending_ = false;
  base::WeakPtrFactory<WakeLock> weak_factory_{this};
};

// The device service's provider: a wake lock not tied to any page, on the
// process's buses.
class WakeLockProvider {
 public:
  static std::unique_ptr<WakeLock> GetWakeLockWithoutContext(
      WakeLockType type,
      WakeLockReason reason,
      const std::string& description);
};

}  // namespace device

#endif  // SERVICES_DEVICE_WAKE_LOCK_WAKE_LOCK_H_
