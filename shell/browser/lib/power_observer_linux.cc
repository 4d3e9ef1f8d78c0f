/*
 * Turns the login manager's sleep and shutdown signals into calls to the suspend observer and the
 * shutdown handler, and holds delay locks so that these calls can finish first. The constructor
 * creates the locks and then the signal subscription; the owner callback takes the sleep lock, and
 * retakes the shutdown lock if it is wanted. A signal is checked in OnSignal(), posted as a task,
 * and handled in OnPrepareForSleep() or OnPrepareForShutdown(), which let go of the lock once the
 * listeners have run. Without a bus the locks and the subscription stay null.
 */
#include "shell/browser/lib/power_observer_linux.h"

#include <gio/gio.h>

#include <utility>

#include "base/command_line.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/power_monitor/power_monitor.h"
#include "base/task/single_thread_task_runner.h"
#include "dbus/bus_connection.h"
#include "dbus/login_inhibitor.h"
#include "dbus/name_owned_signals.h"

namespace kestrune {

namespace {

constexpr char kPrepareForSleep[] = "PrepareForSleep";
constexpr char kPrepareForShutdown[] = "PrepareForShutdown";

std::string GetExecutableBaseName() {
  return base::CommandLine::ForCurrentProcess()
      ->GetProgram()
      .BaseName()
      .value();
}

// The warning is given here, so the constructor that receives the null can go inert silently.
GDBusConnection* SystemBus() {
  GDBusConnection* bus = dbus::GetSystemBus();
  if (!bus)
    LOG(WARNING) << "Failed to get system bus connection";
  return bus;
}

}  // namespace

PowerObserverLinux::PowerObserverLinux(
    base::PowerSuspendObserver* suspend_observer)
    : PowerObserverLinux(suspend_observer, SystemBus()) {}

PowerObserverLinux::PowerObserverLinux(
    base::PowerSuspendObserver* suspend_observer,
    GDBusConnection* bus)
    : suspend_observer_(suspend_observer),
      lock_owner_name_(GetExecutableBaseName()) {
  if (!bus)
    return;  // Inert: no signals, no locks.
  sleep_lock_ = std::make_unique<dbus::LoginInhibitor>(
      bus, "sleep", lock_owner_name_, "Application cleanup before suspend",
      "delay");
  // Only created here: a handler set through SetShutdownVetoHandler() is what first takes it.
  shutdown_lock_ = std::make_unique<dbus::LoginInhibitor>(
      bus, "shutdown", lock_owner_name_, "Ensure a clean shutdown", "delay");
  // Made after both locks, because its callbacks use shutdown_lock_ without a null check. The weak
  // pointers turn callbacks that come after destruction into no-ops.
  signals_ = std::make_unique<dbus::NameOwnedSignals>(
      bus, dbus::kLoginServiceName, dbus::kLoginObjectPath,
      dbus::kLoginManagerInterface,
      base::BindRepeating(&PowerObserverLinux::OnLoginServiceOwner,
                          weak_factory_.GetWeakPtr()),
      base::BindRepeating(&PowerObserverLinux::OnSignal,
                          weak_factory_.GetWeakPtr()));
}

PowerObserverLinux::~PowerObserverLinux() = default;

// Only a change between no handler and some handler touches the lock: setting A takes it,
// replacing A with B keeps it, and clearing B lets it go. The old handler is compared first, so
// the assignment has to stay last.
void PowerObserverLinux::SetShutdownVetoHandler(ShutdownHandler handler) {
  if (handler && !should_shutdown_)
    RequestShutdownDelay();
  else if (!handler && should_shutdown_)
    CancelShutdownDelay();
  should_shutdown_ = std::move(handler);
}

void PowerObserverLinux::RequestSleepDelay() {
  if (sleep_lock_)
    sleep_lock_->Take();
}

void PowerObserverLinux::CancelSleepDelay() {
  if (sleep_lock_)
    sleep_lock_->Release();
}

void PowerObserverLinux::RequestShutdownDelay() {
  if (!shutdown_lock_)
    return;
  // Asking twice is logged and otherwise ignored.
  if (shutdown_lock_->wanted()) {
    LOG(WARNING) << "Trying to subscribe to shutdown multiple times";
    return;
  }
  shutdown_lock_->Take();
}

void PowerObserverLinux::CancelShutdownDelay() {
  if (!shutdown_lock_)
    return;
  if (!shutdown_lock_->wanted()) {
    LOG(WARNING) << "Trying to unsubscribe to shutdown without being "
                    "subscribed";
    return;
  }
  shutdown_lock_->Release();
}

// The loss of the owner is logged only if none was ever seen; a later loss, as in a restart of the
// service, passes silently until a new owner appears.
void PowerObserverLinux::OnLoginServiceOwner(bool has_owner) {
  if (!has_owner) {
    if (!login_service_seen_)
      LOG(WARNING) << dbus::kLoginServiceName << " not available";
    return;
  }
  login_service_seen_ = true;
  // Locks of an earlier owner died with it: take them anew.
  CancelSleepDelay();
  RequestSleepDelay();
  // The sleep lock is always renewed, but this one only if it was wanted; otherwise shutdowns
  // would be delayed with no handler to ask.
  if (shutdown_lock_->wanted()) {
    shutdown_lock_->Release();
    shutdown_lock_->Take();
  }
}

void PowerObserverLinux::OnSignal(const std::string& signal,
                                  GVariant* params) {
  if (signal != kPrepareForSleep && signal != kPrepareForShutdown)
    return;
  // g_variant_get() needs a value that matches its format string, so other shapes must be turned
  // away before it.
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(b)"))) {
    gchar* printed = g_variant_print(params, TRUE);
    LOG(ERROR) << "Invalid signal: " << signal << " " << printed;
    g_free(printed);
    return;
  }
  // A gboolean is an int, wider than a C++ bool, and g_variant_get() writes a whole one; the cast
  // comes afterwards.
  gboolean value = FALSE;
  g_variant_get(params, "(b)", &value);
  // Listeners run script: from a task of their own, not from inside the
  // D-Bus dispatch; tasks keep the signals' order.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(signal == kPrepareForSleep
                         ? &PowerObserverLinux::OnPrepareForSleep
                         : &PowerObserverLinux::OnPrepareForShutdown,
                     weak_factory_.GetWeakPtr(), static_cast<bool>(value)));
}

void PowerObserverLinux::OnPrepareForSleep(bool going_to_sleep) {
  if (going_to_sleep) {
    // The listeners run now, then the system may sleep.
    suspend_observer_->OnSuspend();
    CancelSleepDelay();
  } else {
    // Taken again before the listeners hear of the resume, so that a suspend following closely is
    // delayed too.
    RequestSleepDelay();
    suspend_observer_->OnResume();
  }
}

void PowerObserverLinux::OnPrepareForShutdown(bool shutting_down) {
  if (!shutting_down)
    return;  // A cancelled shutdown; the lock is not taken again.
  // A handler that returns false keeps the lock, and the delay with it; true, or no handler, lets
  // the shutdown go on. The null test must come first, since a null callback cannot be run.
  if (!should_shutdown_ || should_shutdown_.Run())
    shutdown_lock_->Release();
}

}  // namespace kestrune
