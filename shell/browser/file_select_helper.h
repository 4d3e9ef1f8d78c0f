#ifndef SHELL_BROWSER_FILE_SELECT_HELPER_H_
#define SHELL_BROWSER_FILE_SELECT_HELPER_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/memory/ref_counted.h"
#include "base/memory/weak_ptr.h"
#include "content/public/browser/file_select_listener.h"
#include "shell/common/ui/file_dialog_settings.h"

namespace content {
class RenderFrameHost;
class WebContents;
}  // namespace content

namespace kestrune {

namespace api {
class WebContents;
}

// Answers a page's file chooser requests and folder enumerations: the
// page's accept types become the chooser's filters, the chooser opens for
// the page's window, a chosen folder is listed recursively, and the
// listener is answered exactly once (files or cancelled).
class FileSelectHelper : public base::RefCountedThreadSafe<FileSelectHelper> {
 public:
  static void RunFileChooser(content::RenderFrameHost* frame,
                             scoped_refptr<content::FileSelectListener> listener,
                             const blink::mojom::FileChooserParams& params);
  static void EnumerateDirectory(
      content::WebContents* contents,
      scoped_refptr<content::FileSelectListener> listener,
      const base::FilePath& path);

  // The chooser's filters for the page's accept types (blocking: reads
  // the shared MIME table): none without a usable type, else one group of
  // extensions and the every-file choice.
  static file_dialog::Filters FiltersForAcceptTypes(
      const std::vector<std::string>& accept_types);
  // The file name extensions the shared MIME table gives `mime_type`
  // ("image/*" for every image type), without dots, sorted.
  static std::vector<std::string> ExtensionsForMimeType(
      const std::string& mime_type);

 private:
  friend class base::RefCountedThreadSafe<FileSelectHelper>;
  FileSelectHelper(api::WebContents* contents,
                   scoped_refptr<content::FileSelectListener> listener,
                   blink::mojom::FileChooserMode mode);
  ~FileSelectHelper();

  void ShowDialog(const std::string& title,
                  const std::string& default_file_name,
                  file_dialog::Filters filters);
  void OnDialogClosed(bool accepted, std::vector<base::FilePath> paths);
  void StartEnumeration(const base::FilePath& folder);
  void OnEnumerated(std::vector<base::FilePath> files);
  void Notify(const std::vector<base::FilePath>& paths);
  void Cancel();

  base::WeakPtr<api::WebContents> contents_;
  scoped_refptr<content::FileSelectListener> listener_;
  blink::mojom::FileChooserMode mode_;
  base::FilePath base_dir_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_FILE_SELECT_HELPER_H_
