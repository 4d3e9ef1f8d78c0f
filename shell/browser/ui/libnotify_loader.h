#ifndef SHELL_BROWSER_UI_LIBNOTIFY_LOADER_H_
#define SHELL_BROWSER_UI_LIBNOTIFY_LOADER_H_

#include <glib.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

// libnotify's types, as far as the loader needs them; the library is
// opened at run time and its headers are not needed to build.
typedef struct _NotifyNotification NotifyNotification;
typedef void (*NotifyActionCallback)(NotifyNotification* notification,
                                     char* action,
                                     gpointer user_data);
typedef enum {
  NOTIFY_URGENCY_LOW,
  NOTIFY_URGENCY_NORMAL,
  NOTIFY_URGENCY_CRITICAL,
} NotifyUrgency;

// The entry points of libnotify, found with dlsym when the library is
// loaded. All twelve or none: a library that lacks one is closed again.
class LibnotifyLoader {
 public:
  LibnotifyLoader();
  LibnotifyLoader(const LibnotifyLoader&) = delete;
  LibnotifyLoader& operator=(const LibnotifyLoader&) = delete;
  ~LibnotifyLoader();

  // False, doing nothing, when a library is loaded already; false, with
  // everything cleared, when `library_name` does not open or lacks an
  // entry point.
  bool Load(const char* library_name);
  void Unload();
  bool loaded() const { return loaded_; }

  gboolean (*notify_is_initted)() = nullptr;
  gboolean (*notify_init)(const char* app_name) = nullptr;
  GList* (*notify_get_server_caps)() = nullptr;
  gboolean (*notify_get_server_info)(char** name,
                                     char** vendor,
                                     char** version,
                                     char** spec_version) = nullptr;
  NotifyNotification* (*notify_notification_new)(const char* summary,
                                                 const char* body,
                                                 const char* icon) = nullptr;
  void (*notify_notification_add_action)(NotifyNotification* notification,
                                         const char* action,
                                         const char* label,
                                         NotifyActionCallback callback,
                                         gpointer user_data,
                                         GFreeFunc free_func) = nullptr;
  void (*notify_notification_set_image_from_pixbuf)(
      NotifyNotification* notification,
      GdkPixbuf* pixbuf) = nullptr;
  void (*notify_notification_set_timeout)(NotifyNotification* notification,
                                          gint timeout) = nullptr;
  void (*notify_notification_set_urgency)(NotifyNotification* notification,
                                          NotifyUrgency urgency) = nullptr;
  void (*notify_notification_set_hint_string)(NotifyNotification* notification,
                                              const char* key,
                                              const char* value) = nullptr;
  gboolean (*notify_notification_show)(NotifyNotification* notification,
                                       GError** error) = nullptr;
  gboolean (*notify_notification_close)(NotifyNotification* notification,
                                        GError** error) = nullptr;

 private:
  void Clear();

  void* library_ = nullptr;
  bool loaded_ = false;
};

// The process's loader; unloaded at exit.
LibnotifyLoader& GetLibnotifyLoader();

#endif  // SHELL_BROWSER_UI_LIBNOTIFY_LOADER_H_
