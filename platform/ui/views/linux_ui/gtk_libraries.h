#ifndef UI_VIEWS_LINUX_UI_GTK_LIBRARIES_H_
#define UI_VIEWS_LINUX_UI_GTK_LIBRARIES_H_

namespace ui {

// The dynamic-linker handles of the GTK 3 and gdk-pixbuf libraries the UI
// runs on, for code that looks up entry points at run time. Opened on the
// first call; the process ends when they cannot be.
void* GetGtkLibraryHandle();
void* GetGdkPixbufLibraryHandle();

}  // namespace ui

#endif  // UI_VIEWS_LINUX_UI_GTK_LIBRARIES_H_
