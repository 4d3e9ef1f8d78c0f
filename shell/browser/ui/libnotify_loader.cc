/*
 * Opens libnotify at run time and fills one process-wide table of function pointers for callers to
 * go through. Load() opens the library, looks up the entry points and keeps them only if the whole
 * set was found; Unload() closes the library and empties the table. A pointer may be called only
 * while loaded() is true.
 */
#include "shell/browser/ui/libnotify_loader.h"

#include <dlfcn.h>

namespace {

// Made during static initialisation, unloaded by its destructor at exit.
LibnotifyLoader g_libnotify_loader;

// F is deduced from the member passed in, so dlsym's untyped result takes on that member's
// function type; the header's declaration must match the library's function.
template <typename F>
bool Resolve(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  return *out != nullptr;
}

}  // namespace

LibnotifyLoader& GetLibnotifyLoader() {
  return g_libnotify_loader;
}

LibnotifyLoader::LibnotifyLoader() = default;

LibnotifyLoader::~LibnotifyLoader() {
  Unload();
}

bool LibnotifyLoader::Load(const char* library_name) {
  if (loaded_)
    return false;
  library_ = dlopen(library_name, RTLD_LAZY);
  if (!library_)
    return false;
  // The chain stops at the first missing symbol, leaving the pointers before it set and the later
  // ones null.
  const bool all =
      Resolve(library_, "notify_is_initted", &notify_is_initted) &&
      Resolve(library_, "notify_init", &notify_init) &&
      Resolve(library_, "notify_get_server_caps", &notify_get_server_caps) &&
      Resolve(library_, "notify_get_server_info", &notify_get_server_info) &&
      Resolve(library_, "notify_notification_new", &notify_notification_new) &&
      Resolve(library_, "notify_notification_add_action",
              &notify_notification_add_action) &&
      Resolve(library_, "notify_notification_set_image_from_pixbuf",
              &notify_notification_set_image_from_pixbuf) &&
      Resolve(library_, "notify_notification_set_timeout",
              &notify_notification_set_timeout) &&
      Resolve(library_, "notify_notification_set_urgency",
              &notify_notification_set_urgency) &&
      Resolve(library_, "notify_notification_set_hint_string",
              &notify_notification_set_hint_string) &&
      Resolve(library_, "notify_notification_show",
              &notify_notification_show) &&
      Resolve(library_, "notify_notification_close",
              &notify_notification_close);
  if (!all) {
    dlclose(library_);
    // Without this, the pointers found before the missing one would still lead into the closed
    // library.
    Clear();
    return false;
  }
  loaded_ = true;
  return true;
}

void LibnotifyLoader::Unload() {
  if (loaded_ && library_)
    dlclose(library_);
  // Runs even when nothing is loaded, so a repeated Unload() changes nothing.
  Clear();
}

void LibnotifyLoader::Clear() {
  notify_is_initted = nullptr;
  notify_init = nullptr;
  notify_get_server_caps = nullptr;
  notify_get_server_info = nullptr;
  notify_notification_new = nullptr;
  notify_notification_add_action = nullptr;
  notify_notification_set_image_from_pixbuf = nullptr;
  notify_notification_set_timeout = nullptr;
  notify_notification_set_urgency = nullptr;
  notify_notification_set_hint_string = nullptr;
  notify_notification_show = nullptr;
  notify_notification_close = nullptr;
  library_ = nullptr;
  loaded_ = false;
}
