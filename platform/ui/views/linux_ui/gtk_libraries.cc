/*
 * Opens the two libraries with dlopen, once each through a function-local static, so later calls
 * return the same handle, which is not closed here.
 */
#include "ui/views/linux_ui/gtk_libraries.h"

#include <dlfcn.h>

#include "base/check.h"

namespace ui {

namespace {

void* Open(const char* name) {
  void* handle = dlopen(name, RTLD_LAZY);
  CHECK(handle) << "cannot open " << name << ": " << dlerror();
  return handle;
}

}  // namespace

void* GetGtkLibraryHandle() {
  static void* const handle = Open("libgtk-3.so.0");
  return handle;
}

void* GetGdkPixbufLibraryHandle() {
  static void* const handle = Open("libgdk_pixbuf-2.0.so.0");
  return handle;
}

}  // namespace ui
