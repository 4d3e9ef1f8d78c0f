#ifndef CONTENT_PUBLIC_BROWSER_FILE_SELECT_LISTENER_H_
#define CONTENT_PUBLIC_BROWSER_FILE_SELECT_LISTENER_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/memory/ref_counted.h"
#include "blink/public/mojom/choosers/file_chooser.mojom.h"

namespace content {

// One file of an answer to a page's file chooser.
struct FileChooserFileInfo {
  base::FilePath path;
  // The name the page sees; empty for the path's base name.
  std::u16string display_name;
};

// Who waits for the answer to a page's file chooser request (or a
// directory enumeration). Answer exactly once.
class FileSelectListener : public base::RefCounted<FileSelectListener> {
 public:
  virtual void FileSelected(std::vector<FileChooserFileInfo> files,
                            const base::FilePath& base_dir,
                            blink::mojom::FileChooserMode mode) = 0;
  virtual void FileSelectionCanceled() = 0;

 protected:
  friend class base::RefCounted<FileSelectListener>;
  virtual ~FileSelectListener() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_FILE_SELECT_LISTENER_H_
