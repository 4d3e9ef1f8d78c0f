/*
 * Shows desktop notifications through libnotify, which is loaded at run time and called through a
 * shared loader. Initialize has to succeed first, since the other methods call through that
 * loader. Show builds the notification, sets its hints and sends it; the "closed" signal and the
 * action come back to static callbacks, which get the object as user data and pass on to the base
 * class. A failed close calls Destroy, while one that succeeds leaves the rest to the "closed"
 * signal.
 */
#include "shell/browser/notifications/linux/libnotify_notification.h"

#include <glib-object.h>

#include <cstdlib>
#include <set>

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "shell/browser/notifications/notification_delegate.h"
#include "shell/browser/ui/gtk_util.h"
#include "shell/common/application_info.h"
#include "shell/common/platform_util.h"

namespace kestrune {

namespace {

// Asked of the server once, or again while it has named none.
std::set<std::string>& ServerCapabilities() {
  static std::set<std::string> capabilities;
  return capabilities;
}

// Takes over the error and frees it, so the caller must not use it afterwards; it must not be
// null.
void LogAndClearError(GError* error, const char* context) {
  LOG(ERROR) << context << ": domain=" << error->domain
             << " code=" << error->code << " message=\"" << error->message
             << '"';
  g_error_free(error);
}

}  // namespace

// static
bool LibnotifyNotification::Initialize() {
  LibnotifyLoader& loader = GetLibnotifyLoader();
  if (!loader.Load("libnotify.so.4") && !loader.Load("libnotify.so.5") &&
      !loader.Load("libnotify.so.1") && !loader.Load("libnotify.so")) {
    LOG(WARNING) << "Unable to find libnotify; notifications disabled";
    return false;
  }
  // libnotify's state is per process, so once it is set up a further call returns here without
  // another notify_init.
  if (loader.notify_is_initted())
    return true;
  if (!loader.notify_init(GetApplicationName().c_str())) {
    LOG(WARNING) << "Unable to initialize libnotify; notifications disabled";
    return false;
  }
  return true;
}

// static
bool LibnotifyNotification::HasCapability(const std::string& capability) {
  std::set<std::string>& capabilities = ServerCapabilities();
  if (capabilities.empty()) {
    // The caller owns both the list and its strings, so each string is copied into the set before
    // it is freed, and the list goes last.
    GList* list = GetLibnotifyLoader().notify_get_server_caps();
    for (GList* item = list; item; item = item->next) {
      capabilities.insert(static_cast<const char*>(item->data));
      g_free(item->data);
    }
    g_list_free(list);
  }
  return capabilities.count(capability) > 0;
}

LibnotifyNotification::LibnotifyNotification(NotificationDelegate* delegate,
                                             NotificationPresenter* presenter)
    : DesktopNotification(delegate, presenter) {}

LibnotifyNotification::~LibnotifyNotification() {
  if (notification_) {
    // The notification lives on if anything else holds a reference, so signal handlers that carry
    // this object go before its own reference is dropped.
    g_signal_handlers_disconnect_matched(notification_, G_SIGNAL_MATCH_DATA, 0,
                                         0, nullptr, nullptr, this);
    g_object_unref(notification_);
  }
}

void LibnotifyNotification::Show(const NotificationOptions& options) {
  LibnotifyLoader& loader = GetLibnotifyLoader();
  notification_ = loader.notify_notification_new(
      base::UTF16ToUTF8(options.title).c_str(),
      base::UTF16ToUTF8(options.message).c_str(), nullptr);
  closed_signal_ = ui::ScopedGSignal(
      notification_, "closed", G_CALLBACK(OnNotificationClosed), this);

  // Any value, even an empty one, asks for no actions.
  if (!std::getenv("KESTRUNE_USE_UBUNTU_NOTIFIER") &&
      HasCapability("actions")) {
    // "default" is the action servers invoke for a click on the notification itself. The last
    // argument is null because the library must not free this object.
    loader.notify_notification_add_action(notification_, "default", "View",
                                          OnNotificationView, this, nullptr);
  }

  NotifyUrgency urgency = NOTIFY_URGENCY_NORMAL;
  if (options.urgency == u"critical")
    urgency = NOTIFY_URGENCY_CRITICAL;
  else if (options.urgency == u"low")
    urgency = NOTIFY_URGENCY_LOW;
  loader.notify_notification_set_urgency(notification_, urgency);

  if (options.icon.pixel_width() > 0 && options.icon.pixel_height() > 0 &&
      options.icon.pixels()) {
    if (GdkPixbuf* pixbuf = gtk_util::PixbufFromBitmap(options.icon)) {
      loader.notify_notification_set_image_from_pixbuf(notification_, pixbuf);
      g_object_unref(pixbuf);
    }
  }

  // 0 means never expire, and -1 leaves the time to the server.
  loader.notify_notification_set_timeout(
      notification_, options.timeout_type == u"never" ? 0 : -1);

  // One tag, one id: the server replaces the earlier notification.
  if (!options.tag.empty()) {
    // A quark is the same number for the same string as long as the process runs, so a tag used
    // twice gives the same id. The null ends the property list.
    g_object_set(G_OBJECT(notification_), "id",
                 static_cast<gint>(g_quark_from_string(options.tag.c_str())),
                 nullptr);
  }

  if (HasCapability("append")) {
    loader.notify_notification_set_hint_string(notification_, "append",
                                               "true");
  } else if (HasCapability("x-canonical-append")) {
    loader.notify_notification_set_hint_string(notification_,
                                               "x-canonical-append", "true");
  }

  const std::string app_id = platform_util::GetXdgAppId();
  if (!app_id.empty()) {
    loader.notify_notification_set_hint_string(notification_, "desktop-entry",
                                               app_id.c_str());
  }

  // GLib wants the error pointer to start as null; it is set only on failure.
  GError* error = nullptr;
  loader.notify_notification_show(notification_, &error);
  if (error) {
    LogAndClearError(error, "notify_notification_show");
    NotificationFailed(std::string());  // Deletes this.
    return;
  }
  if (delegate())
    delegate()->NotificationDisplayed();
}

void LibnotifyNotification::Dismiss() {
  // Nothing was sent, so no "closed" signal will come to end the object.
  if (!notification_) {
    Destroy();
    return;
  }
  GError* error = nullptr;
  GetLibnotifyLoader().notify_notification_close(notification_, &error);
  if (error) {
    LogAndClearError(error, "notify_notification_close");
    // After a failed close the signal cannot be counted on, so the object is ended here.
    Destroy();
  }
}

// static
void LibnotifyNotification::OnNotificationClosed(NotifyNotification*,
                                                 gpointer self) {
  static_cast<LibnotifyNotification*>(self)->NotificationDismissed(true);
}

// static
void LibnotifyNotification::OnNotificationView(NotifyNotification*,
                                               char*,
                                               gpointer self) {
  // self is the pointer Show passed when it added the action.
  static_cast<LibnotifyNotification*>(self)->NotificationClicked();
}

}  // namespace kestrune
