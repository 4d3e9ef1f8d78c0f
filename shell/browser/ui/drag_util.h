#ifndef SHELL_BROWSER_UI_DRAG_UTIL_H_
#define SHELL_BROWSER_UI_DRAG_UTIL_H_

#include <vector>

#include "base/files/file_path.h"
#include "ui/gfx/image/image_skia.h"
#include "ui/gfx/native_widget_types.h"

namespace kestrune {

// Starts a system drag of `files` (at least one) from `view`, a page's
// native view, with `icon` (not empty) as the drag image; the files may
// be copied or moved. Nothing when the view is in no window that can
// start a drag. Targets get the files as a list of file URLs. UI thread.
void DragFileItems(const std::vector<base::FilePath>& files,
                   const gfx::ImageSkia& icon,
                   gfx::NativeView view);

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_DRAG_UTIL_H_
