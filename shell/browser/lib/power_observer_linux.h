#ifndef SHELL_BROWSER_LIB_POWER_OBSERVER_LINUX_H_
#define SHELL_BROWSER_LIB_POWER_OBSERVER_LINUX_H_

#include <memory>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace base {
class PowerSuspendObserver;
}

namespace dbus {
class LoginInhibitor;
class NameOwnedSignals;
}  // namespace dbus

namespace kestrune {

// Talks to the login manager (org.freedesktop.login1) on the system bus:
// holds a "delay" sleep lock so that "suspend" listeners run before the
// machine sleeps, and, while a shutdown handler is installed, a "delay"
// shutdown lock that the handler may keep. Signals count only when they
// come from the connection owning the login manager's name. Locks taken
// and let go before the login manager answered are closed as soon as the
// answer comes. UI thread.
class PowerObserverLinux {
 public:
  // Answers whether the shutdown may go ahead.
  using ShutdownHandler = base::RepeatingCallback<bool()>;

  // `suspend_observer` (not owned) is told of suspend and resume.
  explicit PowerObserverLinux(base::PowerSuspendObserver* suspend_observer);
  // On `bus` (null: no system bus), for tests.
  PowerObserverLinux(base::PowerSuspendObserver* suspend_observer,
                     GDBusConnection* bus);
  PowerObserverLinux(const PowerObserverLinux&) = delete;
  PowerObserverLinux& operator=(const PowerObserverLinux&) = delete;
  ~PowerObserverLinux();

  void SetShutdownVetoHandler(ShutdownHandler handler);

 private:
  void RequestSleepDelay();
  void CancelSleepDelay();
  void RequestShutdownDelay();
  void CancelShutdownDelay();

  void OnLoginServiceOwner(bool has_owner);
  void OnSignal(const std::string& signal, GVariant* params);
  void OnPrepareForSleep(bool going_to_sleep);
  void OnPrepareForShutdown(bool shutting_down);

  ShutdownHandler should_shutdown_;
  base::PowerSuspendObserver* const suspend_observer_;
  const std::string lock_owner_name_;
  std::unique_ptr<dbus::LoginInhibitor> sleep_lock_;
  std::unique_ptr<dbus::LoginInhibitor> shutdown_lock_;
  std::unique_ptr<dbus::NameOwnedSignals> signals_;
  bool login_service_seen_ = false;
  base::WeakPtrFactory<PowerObserverLinux> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_LIB_POWER_OBSERVER_LINUX_H_
