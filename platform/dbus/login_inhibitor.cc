/*
 * Asks the login manager for one inhibitor lock and keeps the descriptor that stands for it.
 * Take() starts an asynchronous call, OnReply() turns the answer into an owned descriptor, and
 * OnLock() keeps or drops it according to wanted_. At most one call is in flight: Release() then
 * Take() before the reply sends no second request, and the first reply serves the renewed wish.
 */
#include "dbus/login_inhibitor.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <memory>
#include <utility>

#include "base/logging.h"

namespace dbus {

namespace {

// What a reply is delivered to: the inhibitor while it lives.
struct PendingCall {
  // Weak because the call is not cancelled on destruction, so its reply can arrive after the
  // inhibitor is gone.
  base::WeakPtr<LoginInhibitor> inhibitor;
};

}  // namespace

LoginInhibitor::LoginInhibitor(GDBusConnection* bus,
                               std::string what,
                               std::string who,
                               std::string why,
                               std::string mode)
    : bus_(bus),
      what_(std::move(what)),
      who_(std::move(who)),
      why_(std::move(why)),
      mode_(std::move(mode)) {}

LoginInhibitor::~LoginInhibitor() = default;

void LoginInhibitor::Take() {
  wanted_ = true;
  if (held() || pending_ || !bus_)
    return;
  pending_ = true;
  auto* call = new PendingCall{weak_factory_.GetWeakPtr()};
  g_dbus_connection_call_with_unix_fd_list(
      bus_, kLoginServiceName, kLoginObjectPath, kLoginManagerInterface,
      "Inhibit",
      g_variant_new("(ssss)", what_.c_str(), who_.c_str(), why_.c_str(),
                    mode_.c_str()),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
      &LoginInhibitor::OnReply, call);
}

void LoginInhibitor::Release() {
  wanted_ = false;
  fd_.reset();
}

// static
void LoginInhibitor::OnReply(GObject* source,
                             GAsyncResult* result,
                             gpointer data) {
  // Takes back the PendingCall that Take() allocated, so it is freed on every path.
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GUnixFDList* fds = nullptr;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_finish(
      G_DBUS_CONNECTION(source), &fds, result, &error);
  base::ScopedFD fd;
  if (reply) {
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    // The reply carries an index into the descriptor list, not a descriptor. The getter duplicates
    // the entry, so ours stays open when the list is released below.
    if (fds && index >= 0 && index < g_unix_fd_list_get_length(fds))
      fd.reset(g_unix_fd_list_get(fds, index, nullptr));
    g_variant_unref(reply);
  }
  if (fds)
    g_object_unref(fds);
  if (error) {
    VLOG(1) << "Inhibit failed: " << error->message;
    g_error_free(error);
  }
  // With the inhibitor gone the descriptor closes here.
  if (call->inhibitor)
    call->inhibitor->OnLock(std::move(fd));
}

void LoginInhibitor::OnLock(base::ScopedFD fd) {
  // Cleared on failure too, when fd is invalid, so that a later Take() can ask again.
  pending_ = false;
  if (wanted_)
    fd_ = std::move(fd);
}

}  // namespace dbus
