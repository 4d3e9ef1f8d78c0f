#ifndef CHROME_BROWSER_ICON_LOADER_H_
#define CHROME_BROWSER_ICON_LOADER_H_

#include <string>

#include "base/files/file_path.h"
#include "ui/gfx/image/image.h"

// The desktop's icon for a file: the themed icon of its type (GIO's content
// type, read from the file's name and, when it can be read, its first
// bytes), as the GTK icon theme draws it.
class IconLoader {
 public:
  enum IconSize {
    SMALL = 0,  // 16 pixels at scale 1
    NORMAL,     // 32 pixels
    LARGE,      // 48 pixels
  };

  IconLoader() = delete;

  static int IconSizeToPixels(IconSize size);

  // The file's content type ("text/plain", "application/x-executable"...);
  // a file that cannot be read is typed by its name. Blocks; any thread.
  static std::string ReadContentType(const base::FilePath& path);

  // The theme's icon for `content_type` at `size` and `scale`; empty when
  // the theme has none or there is no display. UI thread (GTK).
  static gfx::Image LoadIconForContentType(const std::string& content_type,
                                           IconSize size,
                                           float scale);
};

#endif  // CHROME_BROWSER_ICON_LOADER_H_
