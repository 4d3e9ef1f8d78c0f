/*
 * Keeps the desktop from going idle by way of two D-Bus services. The public methods only change
 * what is wanted; Apply() then compares that with what is held and takes or gives back the
 * difference. The screen saver's part is asynchronous: InhibitScreenSaver() sends the call,
 * OnScreenSaverReply() unpacks the cookie, and OnScreenSaverCookie() stores it and runs Apply()
 * again. A cookie must be returned with UnInhibit to end its inhibition, so each path that
 * receives one either stores it or returns it.
 */
#include "services/device/wake_lock/wake_lock.h"

#include <gio/gio.h>

#include <utility>

#include "base/command_line.h"
#include "base/logging.h"
#include "dbus/bus_connection.h"
#include "dbus/login_inhibitor.h"

namespace device {

namespace {

constexpr char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
constexpr char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";
constexpr char kScreenSaverInterface[] = "org.freedesktop.ScreenSaver";

// Travels with the Inhibit call and may outlive the lock. The bus is kept beside the weak pointer
// so that a cookie can still be returned after the lock is gone.
struct PendingCall {
  base::WeakPtr<WakeLock> lock;
  GDBusConnection* bus;
};

// Who the locks are for, as the desktop shows it: the program's name.
std::string ApplicationName() {
  if (!base::CommandLine::InitializedForCurrentProcess())
    return "kestrune";
  return base::CommandLine::ForCurrentProcess()->GetProgram().BaseName().value();
}

void UnInhibit(GDBusConnection* bus, uint32_t cookie) {
  // Sent without a callback: nothing here depends on the answer, and a failure goes unnoticed.
  g_dbus_connection_call(bus, kScreenSaverService, kScreenSaverPath,
                         kScreenSaverInterface, "UnInhibit",
                         g_variant_new("(u)", cookie), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace

// The idle lock is built from the members, which are declared before it and thus already set; the
// description parameter has been moved from by then.
WakeLock::WakeLock(WakeLockType type,
                   WakeLockReason reason,
                   std::string description,
                   GDBusConnection* system_bus,
                   GDBusConnection* session_bus)
    : type_(type),
      description_(std::move(description)),
      application_(ApplicationName()),
      session_bus_(session_bus),
      idle_lock_(std::make_unique<dbus::LoginInhibitor>(
          system_bus, "idle", application_, description_, "block")) {}

// A call still in flight is not cancelled. Its weak pointer turns null and OnScreenSaverReply()
// returns the cookie.
WakeLock::~WakeLock() {
  if (screen_saver_cookie_)
    UnInhibit(session_bus_, *screen_saver_cookie_);
}

void WakeLock::ChangeType(WakeLockType type,
                          base::OnceCallback<void(bool)> callback) {
  type_ = type;
  Apply();
  if (callback)
    std::move(callback).Run(true);
}

void WakeLock::RequestWakeLock() {
  requested_ = true;
  Apply();
}

void WakeLock::CancelWakeLock() {
  requested_ = false;
  Apply();
}

void WakeLock::Apply() {
  if (requested_)
    idle_lock_->Take();
  else
    idle_lock_->Release();

  const bool want_screen_saver =
      requested_ && type_ == WakeLockType::kPreventDisplaySleep;
  // The pending check keeps a second Inhibit from starting; its cookie would overwrite the first,
  // which could then never be returned.
  if (want_screen_saver && !screen_saver_cookie_ && !screen_saver_pending_)
    InhibitScreenSaver();
  // While a call is pending there is no cookie to return yet; OnScreenSaverCookie() comes back
  // here once it has arrived.
  if (!want_screen_saver && screen_saver_cookie_) {
    UnInhibit(session_bus_, *screen_saver_cookie_);
    screen_saver_cookie_.reset();
  }
}

void WakeLock::InhibitScreenSaver() {
  if (!session_bus_)
    return;
  screen_saver_pending_ = true;
  // A reply of any type but "(u)" is reported as an error. The PendingCall is freed by
  // OnScreenSaverReply().
  g_dbus_connection_call(
      session_bus_, kScreenSaverService, kScreenSaverPath,
      kScreenSaverInterface, "Inhibit",
      g_variant_new("(ss)", application_.c_str(), description_.c_str()),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      &WakeLock::OnScreenSaverReply,
      new PendingCall{weak_factory_.GetWeakPtr(), session_bus_});
}

// static
void WakeLock::OnScreenSaverReply(GObject* source,
                                  GAsyncResult* result,
                                  gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  std::optional<uint32_t> cookie;
  if (reply) {
    uint32_t value = 0;
    g_variant_get(reply, "(u)", &value);
    cookie = value;
    g_variant_unref(reply);
  } else {
    VLOG(1) << "The screen saver refused: "
            << (error ? error->message : "unknown error");
    g_clear_error(&error);
  }
  if (call->lock) {
    call->lock->OnScreenSaverCookie(cookie);
  } else if (cookie) {
    UnInhibit(call->bus, *cookie);
  }
}

void WakeLock::OnScreenSaverCookie(std::optional<uint32_t> cookie) {
  // Cleared even on refusal, so a later Apply() that still wants the inhibition can ask again; the
  // refusal itself triggers no retry.
  screen_saver_pending_ = false;
  if (!cookie)
    return;
  // Stored before Apply() so that it can be returned: if the lock was cancelled while cookie 7 was
  // under way, Apply() finds it unwanted, sends UnInhibit(7) and resets it.
  screen_saver_cookie_ = cookie;
  // Cancelled or changed while the reply was on its way.
  Apply();
}

// static
std::unique_ptr<WakeLock> WakeLockProvider::GetWakeLockWithoutContext(
    WakeLockType type,
    WakeLockReason reason,
    const std::string& description) {
  return std::make_unique<WakeLock>(type, reason, description,
                                    dbus::GetSystemBus(),
                                    dbus::GetSessionBus());
}

}  // namespace device
