#ifndef UI_GFX_NATIVE_WIDGET_TYPES_H_
#define UI_GFX_NATIVE_WIDGET_TYPES_H_

#include <stdint.h>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace gfx {

// The toolkit's handles of a top-level window: the GTK window itself (as a
// widget for the native view), and the id of its platform window (the X11
// window id on X11, 0 where the platform has no such number).
using NativeView = GtkWidget*;
using NativeWindow = GtkWindow*;
using AcceleratedWidget = uint64_t;
inline constexpr AcceleratedWidget kNullAcceleratedWidget = 0;

}  // namespace gfx

#endif  // UI_GFX_NATIVE_WIDGET_TYPES_H_
